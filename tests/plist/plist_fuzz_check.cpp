// The checks of the property-list fuzz entry points (plist_fuzz.cpp for the
// XML text, plist_binary_fuzz.cpp for binary lists), shared with the corpus
// tests. The text is read as the file object reads it, written out and read
// back: the second tree must hold exactly what the first one held, and
// writing it again must give the same text; then every value is read back
// through the typed getters. A tree the writer refuses passes when it is
// refused with the writer's own failures.
#include "plist/plistBinary.h"
#include "plist/plistDict.h"
#include "plist/plistLineReader.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QTextStream>


namespace {

bool isContainer(const QString& type)
{
    return type.compare(QLatin1String("dict"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("array"), Qt::CaseInsensitive) == 0;
}

// The first difference between two trees, or an empty text.
QString difference(plistDict& a, plistDict& b, const QString& path, int depth)
{
    if (a.isArray != b.isArray)
        return path + QStringLiteral(": a dict on one side, an array on the other");
    if (a.types.Count() != b.types.Count())
        return path + QStringLiteral(": %1 entries against %2").arg(a.types.Count()).arg(b.types.Count());
    for (qint64 i = 0; i < a.types.Count(); ++i) {
        const QString key = a.types.Key(i).toString();
        const QString where = path + QLatin1Char('/') + key;
        // Array keys are positions, given out once per line read, so a
        // blank line or two elements on one line leave gaps that writing
        // closes up; only the order of the elements counts there.
        if (!a.isArray && b.types.Key(i).toString() != key)
            return where + QStringLiteral(": read back as ") + b.types.Key(i).toString();
        const QString keyB = b.types.Key(i).toString();
        const QString type = a.types.ValueAt(i).toString();
        // Element names read in any case and are written as the writer
        // spells them, so only the letters count.
        if (b.types.ValueAt(i).toString().compare(type, Qt::CaseInsensitive) != 0)
            return where + QStringLiteral(": type ") + type + QStringLiteral(" read back as ") + b.types.ValueAt(i).toString();
        if (isContainer(type)) {
            plistDict* ca = a.child(key);
            if (!ca)
                return where + QStringLiteral(": a container entry without its node");
            plistDict* cb = b.child(keyB);
            if (!cb)
                return where + QStringLiteral(": the container is missing after the round trip");
            if (depth < plistDict::kMaxLoadDepth + 8) {
                const QString inner = difference(*ca, *cb, where, depth + 1);
                if (!inner.isEmpty())
                    return inner;
            }
            continue;
        }
        const QString va = a.values.Lookup(key, QString()).toString();
        const QString vb = b.values.Lookup(keyB, QString()).toString();
        // The writer writes a boolean as what it means, "<true/>" for "true"
        // in any case and "<false/>" for every other text, as the getter
        // reads it.
        if (type.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0) {
            const auto truth = [](const QString& v) { return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; };
            if (truth(va) != truth(vb))
                return where + QStringLiteral(": boolean \"") + va + QStringLiteral("\" read back as \"") + vb + QLatin1Char('"');
            continue;
        }
        if (va != vb)
            return where + QStringLiteral(": value \"") + va + QStringLiteral("\" read back as \"") + vb + QLatin1Char('"');
    }
    return QString();
}

QString written(plistDict& node)
{
    QString text;
    QTextStream out(&text);
    node.Write(out, 1);
    out.flush();
    return text;
}

void readEverything(plistDict& node, plistDict& scratch, int depth)
{
    const qint64 n = node.count();
    for (qint64 i = 0; i < n && i < node.count(); ++i) {
        const QString key = node.types.Key(i).toString();
        const QString type = node.GetType(key);
        if (isContainer(type)) {
            if (plistDict* c = node.child(key); c && depth < 64)
                readEverything(*c, scratch, depth + 1);
            continue;
        }
        node.GetValue(key);
        node.GetInteger(key);
        node.GetDouble(key);
        node.GetBoolean(key);
        node.GetColor(key);
        node.GetDate(key, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        node.Copy(key, &scratch);
    }
}

} // namespace

// What goes wrong with this input, or an empty text when nothing does.
QString plistFuzzCheck(const QByteArray& bytes)
{
    plistLineReader reader = plistLineReader::fromUtf8(bytes);
    while (!reader.atEnd()) {
        if (reader.readLine().compare(QLatin1String("<dict>"), Qt::CaseInsensitive) == 0)
            break;
    }
    plistDict root;
    root.Load(&reader, QStringLiteral("root"), false, nullptr, nullptr, true);

    // A tree that cannot be written as it was read (a leaf without a value,
    // a type name that is no element name) is refused by the writer with one
    // of its two failures; whatever else it holds must still read through
    // the getters.
    QString text;
    bool refused = false;
    try {
        text = written(root);
    } catch (const platform::KeyNotFoundException&) {
        refused = true;
    } catch (const platform::UnsupportedFormatException&) {
        refused = true;
    }
    if (refused) {
        plistDict scratch;
        scratch.isArray = true;
        readEverything(root, scratch, 0);
        return QString();
    }
    plistLineReader again(text);
    plistDict copy;
    copy.Load(&again, QStringLiteral("root"), false, nullptr, nullptr, true);
    if (const QString diff = difference(root, copy, QStringLiteral("root"), 0); !diff.isEmpty())
        return QStringLiteral("written and read back, the tree differs at ") + diff + QStringLiteral("\nwritten:\n")
               + text.left(2000) + QStringLiteral("\nlisted:\n") + root.DumpText(1).left(2000);
    if (written(copy) != text)
        return QStringLiteral("the tree read back writes a different text");
    if (copy.DumpText(1) != root.DumpText(1))
        return QStringLiteral("the tree read back dumps a different listing");

    plistDict scratch;
    scratch.isArray = true;
    readEverything(root, scratch, 0);
    return QString();
}

// A binary property list converted as the file object converts it; what
// converts must then read, write and read back as any text does.
QString plistBinaryFuzzCheck(const QByteArray& bytes)
{
    QByteArray xml;
    QString why;
    if (!plistBinary::toXml(bytes, &xml, &why)) {
        if (why.isEmpty())
            return QStringLiteral("refused without a reason");
        return QString();
    }
    if (const QString fault = plistFuzzCheck(xml); !fault.isEmpty())
        return QStringLiteral("converted to XML, then ") + fault + QStringLiteral("\nXML:\n")
               + QString::fromUtf8(xml.left(2000));
    return QString();
}
