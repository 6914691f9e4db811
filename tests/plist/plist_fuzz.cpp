// Fuzz entry point for the property-list reader: reads the input as the file
// object does, then writes, re-reads, dumps and reads back every value.
#include "plist/plistDict.h"
#include "plist/plistLineReader.h"

#include <QByteArray>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

namespace {

void readEverything(plistDict& node, plistDict& scratch, int depth)
{
    const qint64 n = node.count();
    for (qint64 i = 0; i < n && i < node.count(); ++i) {
        const QString key = node.types.Key(i).toString();
        const QString type = node.GetType(key);
        if (type.compare(QLatin1String("dict"), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String("array"), Qt::CaseInsensitive) == 0) {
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plistLineReader reader = plistLineReader::fromUtf8(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    while (!reader.atEnd()) {
        if (reader.readLine().compare(QLatin1String("<dict>"), Qt::CaseInsensitive) == 0)
            break;
    }
    plistDict root;
    root.Load(&reader, QStringLiteral("root"), false, nullptr, nullptr, true);

    QString text;
    {
        QTextStream out(&text);
        root.Write(out, 1);
    }
    plistLineReader again(text);
    plistDict copy;
    copy.Load(&again, QStringLiteral("root"), false, nullptr, nullptr, true);
    (void)copy.DumpText(1);

    plistDict scratch;
    scratch.isArray = true;
    readEverything(root, scratch, 0);
    return 0;
}
