#pragma once
#include "plist/plistDict.h"

#include <QString>
#include <QStringList>
#include <memory>

class plistLineReader;

// One XML property-list file: its header lines, the tree of nodes under the
// root dict, and the error state that the nodes report to.
//
// Loading never throws for a missing or unreadable file; `error` and
// `errorMessage` tell how it went, and `root` exists in every case.
// A binary property list is converted to its XML text in memory and read from
// that; one that does not convert loads as "Not a plist file". The binary file
// itself is never replaced: its save goes to the temporary copy's name.
class plist {
public:
    // Loads file.
    explicit plist(const QString& file);
    // Loads file, or secondFile when file does not exist; saving always
    // writes file.
    plist(const QString& file, const QString& secondFile);
    ~plist();
    plist(const plist&) = delete;
    plist& operator=(const plist&) = delete;

    // When true, every error that a node records is also shown in a message box.
    bool debug = false;
    bool error = false;
    QString errorMessage;
    // The place of the last match of Find / FindNext. foundDict points into
    // the tree and is only valid while that node is.
    plistDict* foundDict = nullptr;
    QString foundKey;
    QString foundType;
    QString foundValue;
    // The lines of the file up to and including the root's "<dict>" line.
    QStringList headers;
    bool isBinary = false;
    QString lastSearch;
    // The source file, when it was a binary property list.
    QString org;
    std::unique_ptr<plistDict> root;
    // The file that Save writes.
    QString savePath;

    // Removes the temporary copy of a binary file.
    void Cleanup();
    // Clears the search marks of node and everything below it.
    void ClearSearch(plistDict* node);
    // Replaces the clipboard text with the text of the file.
    void Dump();
    bool Find(const QString& text);
    bool FindNext(const QString& text);
    void Load(const QString& file, const QString& secondFile = QString());
    void Save();
    // Writes the file; with cleanup true, Cleanup follows.
    void Save(bool cleanup);

    // The four header lines of a new property list.
    static QStringList newFileHeaders();
    // The temporary copy of a binary file: its name with " temp" appended.
    static QString temporaryCopyPath(const QString& file);

private:
    bool ReadStructure(plistDict* node, const QString& text, const QString& mode);
    void readText(plistLineReader& reader);
};
