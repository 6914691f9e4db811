#pragma once
#include <QList>
#include <QString>

// The current user's login items: on this platform the XDG autostart entries,
// one ".desktop" file each in the autostart folder of the user's configuration
// folder. Every call sets LastError: 0 on success, otherwise -1.
class LoginItems {
public:
    struct Item {
        QString entryFile; // the .desktop file
    };

    // The folder of the autostart entries.
    static QString AutostartFolder();
    // The entry file this program registers.
    static QString OwnEntryFile();

    // The entries in file-name order; none when the folder is missing.
    QList<Item> Snapshot();
    // The program file the entry starts (the first word of its Exec line),
    // or the empty text when it names none.
    QString Resolve(const Item& item);
    // Registers the program file under the display name. The Exec line holds
    // the program's path quoted, so blanks and special characters in it are
    // never read as further arguments.
    void InsertFile(const QString& displayName, const QString& programFile);
    void Remove(const Item& item);

    qint64 LastError() const { return m_lastError; }

    // Whether a program file's name is one of this program's.
    static bool IsOwnProgramName(const QString& fileName);

    // The quoted Exec value for a program path (desktop entry rules), or the
    // empty text for a path that an entry cannot hold (a line break in it).
    static QString ExecValue(const QString& programFile);

private:
    qint64 m_lastError = 0;
};
