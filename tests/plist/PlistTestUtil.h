#pragma once
#include "plist/plist.h"
#include "plist/plistDict.h"
#include "plist/plistHooks.h"
#include "plist/plistLineReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

namespace plisttest {

// Reads the entries of one node from text, as the file object does after the
// root's "<dict>" line.
inline std::unique_ptr<plistDict> loadNode(const QString& body, plist* owner = nullptr, bool array = false)
{
    auto node = std::make_unique<plistDict>();
    plistLineReader reader(body);
    node->Load(&reader, QStringLiteral("root"), array, nullptr, owner, true);
    return node;
}

inline QString writeNode(plistDict& node, qint64 depth = 1)
{
    QString text;
    QTextStream out(&text);
    node.Write(out, depth);
    out.flush();
    return text;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Collects the property-list log lines while it lives.
struct LogCapture {
    QStringList lines;
    plistLogHook previous;
    LogCapture() { previous = setPlistLogHook([this](const QString& l) { lines << l; }); }
    ~LogCapture() { setPlistLogHook(previous); }
};

// A file object over a file that does not exist yet: an empty, owned root.
struct EmptyPlist {
    QTemporaryDir dir;
    std::unique_ptr<plist> file;
    EmptyPlist()
    {
        file = std::make_unique<plist>(dir.filePath(QStringLiteral("info.plist")));
        file->error = false;
        file->errorMessage.clear();
    }
    plistDict& root() { return *file->root; }
    QString path() const { return dir.filePath(QStringLiteral("info.plist")); }
};

} // namespace plisttest
