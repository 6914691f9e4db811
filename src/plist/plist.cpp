#include "plist/plist.h"
#include "plist/plistBinary.h"
#include "plist/plistHooks.h"
#include "plist/plistLineReader.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isContainerType(const QString& type)
{
    return same(type, QStringLiteral("dict")) || same(type, QStringLiteral("array"));
}

const QString kValueSearch = QStringLiteral("valueSearch");

// Whether the file's first line starts with "bplist" (in any case), the mark
// of a binary property list. A UTF-8 byte-order mark before it is passed
// over, as the text reader passes over it.
bool startsAsBinary(const QByteArray& bytes)
{
    const qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return bytes.size() - at >= 6 && qstrnicmp(bytes.constData() + at, "bplist", 6) == 0;
}

} // namespace

plist::plist(const QString& file)
{
    Load(file);
}

plist::plist(const QString& file, const QString& secondFile)
{
    Load(file, secondFile);
}

plist::~plist() = default;

QStringList plist::newFileHeaders()
{
    return {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
        QStringLiteral("<plist version=\"1.0\">"),
        QStringLiteral("<dict>"),
    };
}

QString plist::temporaryCopyPath(const QString& file)
{
    const QFileInfo info(file);
    return info.absolutePath() + u'/' + info.fileName() + QStringLiteral(" temp");
}

void plist::Load(const QString& file, const QString& secondFile)
{
    root = std::make_unique<plistDict>();
    savePath = file;
    headers.clear();
    isBinary = false;
    org.clear();
    foundDict = nullptr;

    QString readPath = file;
    if (!QFileInfo::exists(file) && !secondFile.isEmpty())
        readPath = secondFile;

    const QFileInfo info(readPath);
    if (readPath.isEmpty() || !info.exists()) {
        error = true;
        errorMessage = info.absoluteFilePath() + QStringLiteral(" does not exist");
        headers = newFileHeaders();
        root->Load(nullptr, QStringLiteral("root"), false, nullptr, this, false);
        return;
    }

    QFile in(readPath);
    if (!info.isFile() || !in.open(QIODevice::ReadOnly)) {
        error = true;
        errorMessage = info.absoluteFilePath() + QStringLiteral(" could not be opened for reading");
        plistLog(QStringLiteral("Could not open the property list ") + info.absoluteFilePath() + QStringLiteral(": ")
                 + in.errorString());
        return;
    }
    const QByteArray bytes = in.readAll();
    in.close();

    QByteArray xml;
    if (startsAsBinary(bytes)) {
        // A binary property list: converted to its XML text in memory and
        // read from that. Nothing is written beside the file (the folder may
        // be a bundle's, or not ours to write), and the file itself is never
        // replaced: a save goes to the temporary copy's name.
        isBinary = true;
        org = info.absoluteFilePath();
        savePath = temporaryCopyPath(readPath);
        QString why;
        if (!plistBinary::toXml(bytes, &xml, &why)) {
            plistLog(QStringLiteral("Cannot read the binary property list ") + org + QStringLiteral(": ") + why
                     + u'.');
            error = true;
            errorMessage = QStringLiteral("Not a plist file");
            return;
        }
    }
    // Only text is split into lines: the binary file's XML form, else the file.
    plistLineReader reader = plistLineReader::fromUtf8(isBinary ? xml : bytes);
    readText(reader);
}

void plist::readText(plistLineReader& reader)
{
    bool found = false;
    while (!reader.atEnd()) {
        const QString line = reader.readLine();
        headers.append(line);
        if (same(line, QStringLiteral("<dict>"))) {
            found = true;
            break;
        }
    }
    if (!found) {
        error = true;
        errorMessage = QStringLiteral("Not a plist file");
        return;
    }
    root->Load(&reader, QStringLiteral("root"), false, nullptr, this, true);
}

void plist::Save()
{
    Save(false);
}

void plist::Save(bool cleanup)
{
    QString text;
    {
        QTextStream out(&text);
        for (const QString& line : std::as_const(headers))
            out << line << '\n';
        root->Write(out, 1);
        out << "</dict>\n"
            << "</plist>\n";
    }

    // An existing file keeps its permissions; a new one is private to the user.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (QFileInfo::exists(savePath))
        permissions = QFile::permissions(savePath);

    QString why;
    if (!platform::writeFileAtomically(savePath, text.toUtf8(), &why, permissions)) {
        error = true;
        errorMessage = QStringLiteral("Could not open file for saving");
        plistLog(QStringLiteral("Could not save the property list ") + savePath + QStringLiteral(": ") + why);
    } else if (isBinary) {
        plistLog(QStringLiteral("The binary property list ") + org
                 + QStringLiteral(" is left unchanged; its text was written to ") + savePath + u'.');
    }
    if (cleanup)
        Cleanup();
}

void plist::Cleanup()
{
    if (isBinary && !savePath.isEmpty())
        QFile::remove(savePath);
}

void plist::ClearSearch(plistDict* node)
{
    if (!node)
        return;
    node->MoveFirst();
    while (!node->eof) {
        const QString key = node->CurrentKey();
        if (node->eof)
            break;
        if (isContainerType(node->GetType(key)))
            ClearSearch(node->child(key));
        else
            node->searched.setValue(key, false);
        node->MoveNext();
    }
}

bool plist::ReadStructure(plistDict* node, const QString& text, const QString& mode)
{
    if (!node)
        return false;
    node->MoveFirst();
    while (!node->eof) {
        const QString key = node->CurrentKey();
        if (node->eof)
            break;
        const QString type = node->GetType(key);
        if (isContainerType(type)) {
            if (ReadStructure(node->child(key), text, mode))
                return true;
        } else {
            const QString value = node->GetValue(key);
            if (mode == kValueSearch && value.contains(text, Qt::CaseInsensitive)) {
                if (!node->searched.HasKey(key))
                    node->searched.setValue(key, false);
                if (!node->searched.Value(key).toBool()) {
                    foundDict = node;
                    foundKey = key;
                    foundType = type;
                    foundValue = value;
                    node->searched.setValue(key, true);
                    return true;
                }
            }
        }
        node->MoveNext();
    }
    return false;
}

bool plist::Find(const QString& text)
{
    foundDict = nullptr;
    foundKey.clear();
    foundValue.clear();
    foundType.clear();
    ClearSearch(root.get());
    lastSearch = text;
    return ReadStructure(root.get(), text, kValueSearch);
}

bool plist::FindNext(const QString& text)
{
    if (!same(text, lastSearch))
        ClearSearch(root.get());
    return ReadStructure(root.get(), text, kValueSearch);
}

void plist::Dump()
{
    QString text;
    for (const QString& line : std::as_const(headers)) {
        text += line;
        text += u'\r';
    }
    setPlistClipboardText(text);
    root->Dump(1);
    setPlistClipboardText(plistClipboardText() + QStringLiteral("</dict>\r</plist>\r"));
}
