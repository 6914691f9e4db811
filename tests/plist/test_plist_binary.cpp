// Binary property lists: made by Python's plistlib (or built byte by byte
// where a file must be damaged or crafted), loaded through the file object
// and compared with the same content in XML.
#include "PlistTestUtil.h"
#include "plist/plistBinary.h"
#include "plist/plistHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

using plisttest::LogCapture;
using plisttest::readFile;
using plisttest::writeFile;
using plisttest::writeNode;

namespace {

// Writes one value with plistlib into dir as "binary.plist" (FMT_BINARY) and
// "text.plist" (FMT_XML), keys in the order given. Empty when it worked,
// otherwise what went wrong.
QString makeWithPlistlib(const QString& dir, const QString& value)
{
    const QString script = QStringLiteral(
        "import datetime, plistlib, sys, os\n"
        "value = %1\n"
        "for name, fmt in (('binary.plist', plistlib.FMT_BINARY), ('text.plist', plistlib.FMT_XML)):\n"
        "    with open(os.path.join(sys.argv[1], name), 'wb') as f:\n"
        "        plistlib.dump(value, f, fmt=fmt, sort_keys=False)\n")
                               .arg(value);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, dir});
    if (!python.waitForFinished(120000))
        return QStringLiteral("python3 did not run: ") + python.errorString();
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString();
}

// A description with every kind of value: text beyond Latin-1 (plistlib
// stores it as UTF-16), nested dicts and arrays, empty ones, dates, data,
// integers beyond 32 bits and reals.
const QString kEveryKind = QStringLiteral(
    "{'name': 'Gr\\u00fc\\u00dfe \\u2013 \\u65e5\\u672c\\u8a9e \\U0001F600 <tag> & more',"
    " 'uuid': '6F1B3D0C-9E0E-4C52-9A53-0C0F3E2B1A77',"
    " 'big': 2**40 + 5, 'negative': -(2**35), 'largest': 2**63 - 1, 'unsigned': 2**64 - 1, 'small': 7,"
    " 'real': 1.25, 'on': True, 'off': False,"
    " 'when': datetime.datetime(2024, 2, 29, 13, 45, 7), 'early': datetime.datetime(1965, 1, 2, 3, 4, 5),"
    " 'blob': bytes(range(256)), 'nothing': b'',"
    " 'settings': {'Workspace': '', 'Project Name': 'd\\u00e9faut',"
    "              'nested': {'deep': [1, 'two', {'three': 3}, [], {}, [[['\\u00e9']]]]}},"
    " 'hooks': {'entry:publish': 'scripts/publish.xojo_script'},"
    " 'list': ['a', 2**33, [True, False], {'k': 'v'}],"
    " 'emptyDict': {}, 'emptyArray': []}");

// Builds a binary property list object by object (offsets and references
// 4 bytes wide), for files that plistlib would not write.
class BinaryBuilder {
public:
    int ascii(const QByteArray& text) { return add(header(0x50, text.size()) + text); }
    int array(const std::vector<int>& refs) { return add(header(0xa0, qsizetype(refs.size())) + references(refs)); }
    int dict(const std::vector<int>& keys, const std::vector<int>& values)
    {
        return add(header(0xd0, qsizetype(keys.size())) + references(keys) + references(values));
    }
    // Reserves an object to be filled later (for containers that refer
    // forward or to themselves).
    int reserve() { return add(QByteArray()); }
    void set(int index, const QByteArray& object) { m_objects[size_t(index)] = object; }
    QByteArray arrayObject(const std::vector<int>& refs) const
    {
        return header(0xa0, qsizetype(refs.size())) + references(refs);
    }

    QByteArray build(int top) const
    {
        QByteArray out("bplist00");
        std::vector<quint32> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.push_back(quint32(out.size()));
            out += object;
        }
        const quint32 table = quint32(out.size());
        for (quint32 offset : offsets)
            out += be(offset, 4);
        out += QByteArray(6, '\0');
        out += char(4);
        out += char(4);
        out += be(m_objects.size(), 8);
        out += be(quint64(top), 8);
        out += be(table, 8);
        return out;
    }

private:
    static QByteArray be(quint64 value, int width)
    {
        QByteArray out(width, '\0');
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            out[i] = char(value & 0xff);
        return out;
    }
    static QByteArray header(int marker, qsizetype count)
    {
        if (count < 15)
            return QByteArray(1, char(marker | int(count)));
        return QByteArray(1, char(marker | 0x0f)) + char(0x12) + be(quint64(count), 4);
    }
    static QByteArray references(const std::vector<int>& refs)
    {
        QByteArray out;
        for (int ref : refs)
            out += be(quint64(ref), 4);
        return out;
    }
    int add(const QByteArray& object)
    {
        m_objects.push_back(object);
        return int(m_objects.size()) - 1;
    }

    std::vector<QByteArray> m_objects;
};

// A root dict whose "d" holds dicts nested levels deep ({"k": {"k": ...}}).
QByteArray nestedDicts(int levels)
{
    BinaryBuilder b;
    const int key = b.ascii("k");
    int inner = b.dict({}, {});
    for (int i = 1; i < levels; ++i)
        inner = b.dict({key}, {inner});
    const int top = b.dict({b.ascii("d")}, {inner});
    return b.build(top);
}

} // namespace

TEST(PlistBinary, ReadsWhatPlistlibWritesAsItsXmlTwin)
{
    QTemporaryDir dir;
    const QString made = makeWithPlistlib(dir.path(), kEveryKind);
    ASSERT_TRUE(made.isEmpty()) << qPrintable(made);
    const QString binaryPath = dir.filePath(QStringLiteral("binary.plist"));
    const QString textPath = dir.filePath(QStringLiteral("text.plist"));
    const QByteArray original = readFile(binaryPath);
    ASSERT_TRUE(original.startsWith("bplist00"));
    const QDateTime modified = QFileInfo(binaryPath).lastModified();

    LogCapture log;
    plist binary(binaryPath);
    plist text(textPath);
    EXPECT_FALSE(binary.error) << qPrintable(binary.errorMessage);
    EXPECT_FALSE(text.error) << qPrintable(text.errorMessage);
    EXPECT_TRUE(log.lines.isEmpty()) << qPrintable(log.lines.join(u'\n'));
    EXPECT_TRUE(binary.isBinary);
    EXPECT_FALSE(text.isBinary);
    EXPECT_EQ(binary.org, QFileInfo(binaryPath).absoluteFilePath());
    EXPECT_EQ(binary.savePath, plist::temporaryCopyPath(binaryPath));

    // The same tree: every key, type, value and order, as the writer gives it.
    const QString fromBinary = writeNode(*binary.root);
    EXPECT_EQ(fromBinary, writeNode(*text.root));
    EXPECT_EQ(binary.headers.size(), 4);
    EXPECT_EQ(binary.headers.last(), QStringLiteral("<dict>"));

    // And the values read through the typed getters as a bundle reads them.
    plistDict& root = *binary.root;
    EXPECT_EQ(root.GetString(QStringLiteral("name")),
              QString::fromUtf8("Grüße – 日本語 😀 <tag> &amp; more"));
    EXPECT_EQ(root.GetString(QStringLiteral("uuid")), QStringLiteral("6F1B3D0C-9E0E-4C52-9A53-0C0F3E2B1A77"));
    EXPECT_EQ(root.GetInteger(QStringLiteral("big")), (qint64(1) << 40) + 5);
    EXPECT_EQ(root.GetInteger(QStringLiteral("negative")), -(qint64(1) << 35));
    EXPECT_EQ(root.GetInteger(QStringLiteral("largest")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(root.GetValue(QStringLiteral("unsigned")), QStringLiteral("18446744073709551615"));
    EXPECT_DOUBLE_EQ(root.GetDouble(QStringLiteral("real")), 1.25);
    EXPECT_TRUE(root.GetBoolean(QStringLiteral("on")));
    EXPECT_FALSE(root.GetBoolean(QStringLiteral("off"), true));
    const QDateTime when = root.GetDate(QStringLiteral("when"));
    EXPECT_EQ(when.date(), QDate(2024, 2, 29));
    EXPECT_EQ(when.time(), QTime(13, 45, 7));
    EXPECT_EQ(root.GetDate(QStringLiteral("early")).date(), QDate(1965, 1, 2));
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    EXPECT_EQ(root.GetData(QStringLiteral("blob")), QString::fromLatin1(bytes.toBase64()));
    EXPECT_EQ(root.GetType(QStringLiteral("nothing")), QStringLiteral("data"));
    plistDict* settings = root.child(QStringLiteral("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetString(QStringLiteral("Project Name")), QStringLiteral("défaut"));
    EXPECT_TRUE(settings->Exists(QStringLiteral("Workspace")));
    plistDict* deep = settings->child(QStringLiteral("nested"))->child(QStringLiteral("deep"));
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(deep->isArray);
    EXPECT_EQ(deep->count(), 6);
    EXPECT_EQ(deep->index(2)->GetInteger(QStringLiteral("three")), 3);
    EXPECT_EQ(deep->index(5)->index(0)->index(0)->GetString(QStringLiteral("0")), QStringLiteral("é"));
    EXPECT_EQ(root.child(QStringLiteral("hooks"))->GetString(QStringLiteral("entry:publish")),
              QStringLiteral("scripts/publish.xojo_script"));
    EXPECT_EQ(root.child(QStringLiteral("emptyDict"))->count(), 0);
    EXPECT_TRUE(root.child(QStringLiteral("emptyArray"))->isArray);

    // The binary file is untouched and nothing was written beside it.
    EXPECT_EQ(readFile(binaryPath), original);
    EXPECT_EQ(QFileInfo(binaryPath).lastModified(), modified);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("binary.plist"), QStringLiteral("text.plist")}));

    // Saving writes the text under the temporary copy's name and never
    // replaces the binary file; a save with cleanup removes the copy.
    root.SetString(QStringLiteral("name"), QStringLiteral("changed"));
    binary.Save();
    EXPECT_FALSE(binary.error);
    EXPECT_EQ(readFile(binaryPath), original);
    plist copy(binary.savePath);
    EXPECT_FALSE(copy.error);
    EXPECT_EQ(copy.root->GetString(QStringLiteral("name")), QStringLiteral("changed"));
    EXPECT_EQ(copy.root->GetInteger(QStringLiteral("big")), (qint64(1) << 40) + 5);
    binary.Save(true);
    EXPECT_FALSE(QFileInfo::exists(binary.savePath));
    EXPECT_EQ(readFile(binaryPath), original);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("is left unchanged"))) << qPrintable(log.lines[0]);
}

TEST(PlistBinary, DamagedOrCraftedFilesAreNotAPlistFileAndSayWhy)
{
    QTemporaryDir dir;
    const QString made = makeWithPlistlib(dir.path(), QStringLiteral("{'name': 'Sample', 'list': [1, 2, 3]}"));
    ASSERT_TRUE(made.isEmpty()) << qPrintable(made);
    const QByteArray good = readFile(dir.filePath(QStringLiteral("binary.plist")));

    QByteArray badOffset = good;
    badOffset.replace(badOffset.size() - 8, 8, QByteArray(8, char(0xff))); // the offset table lies past the end
    QByteArray badTop = good;
    badTop[badTop.size() - 9] = char(0x7f); // the top object does not exist

    // An array that holds itself, and one string referenced 20000 times:
    // a small file that would expand without end or to gigabytes of text.
    BinaryBuilder cycle;
    const int self = cycle.reserve();
    cycle.set(self, cycle.arrayObject({self}));
    const int cycleTop = cycle.dict({cycle.ascii("d")}, {self});
    BinaryBuilder bomb;
    const int big = bomb.ascii(QByteArray(100000, 'x'));
    const int many = bomb.array(std::vector<int>(20000, big));
    const int bombTop = bomb.dict({bomb.ascii("a")}, {many});

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"header only", QByteArray("bplist00"), "too short"},
        {"capital letters and garbage", QByteArray("BPLIST00\xd1\x01\x02Tname\x00\x01\n<dict>\n", 22), "version 00"},
        {"after a byte-order mark", QByteArray("\xEF\xBB\xBF") + good, ""},
        {"other version", QByteArray("bplist15") + good.mid(8), "version 00"},
        {"cut in half", good.left(good.size() / 2), ""},
        {"offset table outside", badOffset, "trailer"},
        {"missing top object", badTop, "trailer"},
        {"nested far too deep", nestedDicts(200000), "deeper than 256"},
        {"nested one level too deep", nestedDicts(plistBinary::kMaxDepth), "deeper than 256"},
        {"holds itself", cycle.build(cycleTop), "deeper than 256"},
        {"one text referenced 20000 times", bomb.build(bombTop), "expand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("info.plist"));
        writeFile(path, c.bytes);
        LogCapture log;
        plist file(path);
        EXPECT_TRUE(file.isBinary);
        EXPECT_TRUE(file.error);
        EXPECT_EQ(file.errorMessage, QStringLiteral("Not a plist file"));
        EXPECT_EQ(file.root->count(), 0);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("Cannot read the binary property list ")
                                             + QFileInfo(path).absoluteFilePath()))
            << qPrintable(log.lines[0]);
        EXPECT_TRUE(log.lines[0].contains(QString::fromLatin1(c.why))) << qPrintable(log.lines[0]);
        EXPECT_EQ(readFile(path), c.bytes);
    }

    // Just within the depth the reader reads, a nested file loads whole.
    const QString path = dir.filePath(QStringLiteral("deep.plist"));
    writeFile(path, nestedDicts(plistBinary::kMaxDepth - 1));
    plist deep(path);
    EXPECT_FALSE(deep.error) << qPrintable(deep.errorMessage);
    plistDict* node = deep.root->child(QStringLiteral("d"));
    int levels = 0;
    while (node && node->Exists(QStringLiteral("k"))) {
        node = node->child(QStringLiteral("k"));
        ++levels;
    }
    EXPECT_EQ(levels, plistBinary::kMaxDepth - 2);
}

TEST(PlistBinary, EveryCutAndFlippedByteEndsInAResult)
{
    // Each shortened or altered form of a real file either converts or is
    // refused with a reason; none brings the program down.
    QTemporaryDir dir;
    const QString made = makeWithPlistlib(dir.path(), kEveryKind);
    ASSERT_TRUE(made.isEmpty()) << qPrintable(made);
    const QByteArray good = readFile(dir.filePath(QStringLiteral("binary.plist")));
    QByteArray xml;
    QString why;
    ASSERT_TRUE(plistBinary::toXml(good, &xml, &why)) << qPrintable(why);

    int refused = 0;
    for (qsizetype length = 0; length < good.size(); ++length) {
        if (!plistBinary::toXml(good.left(length), &xml, &why)) {
            EXPECT_FALSE(why.isEmpty());
            ++refused;
        }
    }
    EXPECT_EQ(refused, good.size());
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (char mask : {char(0xff), char(0x01), char(0x80)}) {
            QByteArray altered = good;
            altered[at] = char(altered[at] ^ mask);
            if (!plistBinary::toXml(altered, &xml, &why)) {
                EXPECT_FALSE(why.isEmpty());
            }
        }
    }
}
