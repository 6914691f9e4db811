#include "app/NamedStrings.h"
#include "app/VIRariva.h"
#include "platform/DebugLog.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Entries = QVector<QPair<QString, QString>>;

// The entries of a store in enumeration order.
Entries entriesOf(NamedStrings& store)
{
    Entries out;
    platform::Dictionary items = store.Items();
    for (qint64 i = 0; i < items.Count(); ++i)
        out.append({items.Key(i).toString(), items.ValueAt(i).toString()});
    return out;
}

class NamedStringsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }

    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<unreadable>");
        return f.readAll();
    }

    QTemporaryDir dir;
};

// ---- reading the file format ----------------------------------------------

struct ReadCase {
    const char* name;
    QByteArray file;
    Entries expected;
};

TEST_F(NamedStringsFile, ReadsTheFileFormat)
{
    const QVector<ReadCase> cases = {
        {"CR LF", "a\t1\r\nb\t2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"CR alone", "a\t1\rb\t2\r", {{"a", "1"}, {"b", "2"}}},
        {"LF alone", "a\t1\nb\t2\n", {{"a", "1"}, {"b", "2"}}},
        {"mixed line ends", "a\t1\r\nb\t2\rc\t3\nd\t4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        {"LF CR is two line ends", "a\t1\n\rb\t2", {{"a", "1"}, {"b", "2"}}},
        {"no final line end", "a\t1", {{"a", "1"}}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\n\r", {}},
        {"empty lines skipped", "\n\na\t1\n\n\nb\t2\n\n", {{"a", "1"}, {"b", "2"}}},
        {"comment line", "#\tnote\na\t1\n", {{"a", "1"}}},
        {"hash without tab", "# a note\n", {}},
        {"longer hash key is an entry", "#x\tv\n", {{"#x", "v"}}},
        {"line without tab", "lonely\n", {}},
        {"line starting with tab", "\tvalue\n\t\n", {}},
        {"further tabs belong to the value", "k\ta\tb\n", {{"k", "a\tb"}}},
        {"trailing tab in value", "k\ta\t\n", {{"k", "a\t"}}},
        {"value of tabs only", "k\t\t\t\n", {{"k", "\t\t"}}},
        {"spaces kept", " k \t v \n", {{" k ", " v "}}},
        {"last duplicate wins", "Interval\t60\ninterval\t5\n", {{"Interval", "5"}}},
        {"empty value removes an earlier line", "k\tv\nx\t1\nK\t\n", {{"x", "1"}}},
        {"empty value of a new key", "k\t\n", {}},
        {"entry again after removal", "k\t1\nk\t\nK\t2\n", {{"K", "2"}}},
        {"UTF-8 text", "Gr\xc3\xbc\xc3\x9f" "e\t\xc3\x84\n", {{QString::fromUtf8("Grüße"), QString::fromUtf8("Ä")}}},
        {"byte-order mark skipped", "\xef\xbb\xbf" "a\t1\n", {{"a", "1"}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        NamedStrings store(write(QStringLiteral("in.txt"), c.file));
        EXPECT_FALSE(store.ReadFailed());
        EXPECT_EQ(entriesOf(store), c.expected);
    }
}

TEST_F(NamedStringsFile, ReadReplacesTheWholeContents)
{
    NamedStrings store;
    store.Set(QStringLiteral("old"), QStringLiteral("1"));
    store.Read(write(QStringLiteral("p.txt"), "new\t2\n"));
    EXPECT_EQ(entriesOf(store), (Entries{{"new", "2"}}));
    EXPECT_EQ(store.LastFileUsed(), path(QStringLiteral("p.txt")));
}

TEST_F(NamedStringsFile, MissingFileIsEmptyAndRememberedForSave)
{
    platform::DebugLogCapture log;
    const QString file = path(QStringLiteral("Kestrome.preferences"));
    NamedStrings store(file);
    EXPECT_EQ(store.Items().Count(), 0);
    EXPECT_FALSE(store.ReadFailed());
    EXPECT_EQ(store.LastFileUsed(), file);

    store.Set(QStringLiteral("interval"), 60.0);
    store.Save();
    EXPECT_EQ(contents(file), QByteArray("interval\t60\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(NamedStringsFile, StoreWithoutFileSavesNothing)
{
    platform::DebugLogCapture log;
    NamedStrings store;
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    store.Save();
    EXPECT_TRUE(store.LastFileUsed().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(NamedStringsFile, ReadFailedOnlyForAnExistingUnreadableFile)
{
    const QString folder = path(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkpath(folder));

    NamedStrings store;
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    store.Read(folder);
    EXPECT_TRUE(store.ReadFailed());
    EXPECT_EQ(store.Items().Count(), 0);
    EXPECT_EQ(store.LastFileUsed(), folder);

    store.Read(write(QStringLiteral("ok.txt"), "a\t1\n"));
    EXPECT_FALSE(store.ReadFailed());
    store.Read(path(QStringLiteral("missing.txt")));
    EXPECT_FALSE(store.ReadFailed());
    store.Read(folder);
    store.Read(QString());
    EXPECT_FALSE(store.ReadFailed());
}

TEST_F(NamedStringsFile, FilesThatAreNoSettingsFileAreDamagedAndGiveNoEntries)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
        qint64 withoutTab;
    };
    QByteArray atLimit = "a\t1\n";
    atLimit += QByteArray(NamedStrings::kMaxFileSize - atLimit.size() - 1, 'x');
    atLimit += '\n';
    const Case cases[] = {
        {"entries with BOM and CR LF", "\xEF\xBB\xBF" "a\t1\r\nb\t2\r\n", false, 0},
        {"a line without a tab", "a\t1\nloose words\nb\t2\n", false, 1},
        {"exactly the largest size", atLimit, false, 1},
        {"one byte over the largest size", atLimit + "y", true, 0},
        {"a NUL byte", QByteArray("a\t1\n\0b\t2\n", 9), true, 0},
        {"bytes that are not UTF-8", "a\t1\nb\t\x80\x81\n", true, 0},
    };
    for (const Case& c : cases) {
        NamedStrings store;
        store.Read(write(QStringLiteral("settings.txt"), c.bytes));
        EXPECT_EQ(store.ReadDamaged(), c.damaged) << c.name;
        EXPECT_FALSE(store.ReadFailed()) << c.name;
        EXPECT_EQ(store.LinesWithoutTab(), c.withoutTab) << c.name;
        EXPECT_EQ(store.Get(QStringLiteral("a"), QString()), c.damaged ? QString() : QStringLiteral("1")) << c.name;
        if (c.damaged) {
            EXPECT_EQ(store.Items().Count(), 0) << c.name;
        }
    }
}

// ---- saving ----------------------------------------------------------------

TEST_F(NamedStringsFile, SaveWritesOneLinePerEntryInOrderAndReadsBack)
{
    NamedStrings store;
    store.Set(QStringLiteral("b"), QStringLiteral("2"));
    store.Set(QStringLiteral("a"), QStringLiteral("1 with spaces"));
    store.Set(QStringLiteral("list"), QStringList{"x", "", "z"});
    store.Set(QStringLiteral("B"), QStringLiteral("3"));  // replaces "b" in place
    store.Set(QStringLiteral("tabbed"), QStringLiteral("x\ty"));  // stored as the empty text
    store.Set(QString(), QStringLiteral("under the empty key"));
    store.Set(QStringLiteral("umlaut"), QString::fromUtf8("Äpfel"));

    const QString file = path(QStringLiteral("out.txt"));
    store.Save(file);
    EXPECT_EQ(store.LastFileUsed(), file);
    EXPECT_EQ(contents(file), QByteArray("b\t3\n"
                                         "a\t1 with spaces\n"
                                         "list\tx\t\tz\n"
                                         "tabbed\t\n"
                                         "\tunder the empty key\n"
                                         "umlaut\t\xc3\x84pfel\n"));

    NamedStrings back(file);
    EXPECT_EQ(entriesOf(back), (Entries{{"b", "3"}, {"a", "1 with spaces"}, {"list", "x\t\tz"},
                                        {"umlaut", QString::fromUtf8("Äpfel")}}));
    back.Save();
    NamedStrings again(file);
    EXPECT_EQ(entriesOf(again), entriesOf(back));
}

TEST_F(NamedStringsFile, SaveKeepsEveryEntryOnItsOwnLine)
{
    // Entries put into the key table directly bypass the storing rule; the file
    // must still hold one entry per line.
    NamedStrings store;
    store.Set(QStringLiteral("good"), QStringLiteral("1"));
    store.Items().setValue(QStringLiteral("multi"), QStringLiteral("line1\nforged\tvalue"));
    store.Items().setValue(QStringLiteral("key\nforged"), QStringLiteral("v"));
    store.Items().setValue(QStringLiteral("key\tpart"), QStringLiteral("v"));
    const QString file = path(QStringLiteral("out.txt"));
    store.Save(file);
    EXPECT_EQ(contents(file), QByteArray("good\t1\nmulti\t\n"));
}

TEST_F(NamedStringsFile, FailedSaveIsReportedAndLeavesFileAndStoreAlone)
{
    platform::DebugLogCapture log;
    QStringList shown;
    VIRariva::setShowHook([&shown](const QString& m) { shown << m; });

    // A path below a regular file cannot be created, not even by root.
    const QString blocker = write(QStringLiteral("plain-file"), "x");
    const QString file = blocker + QStringLiteral("/Kestrome.preferences");
    NamedStrings store;
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    store.Save(file);

    const QString expected = QStringLiteral("Can't create the text file \"") + file + QLatin1Char('"');
    EXPECT_EQ(log.lines(), QStringList{expected});
    EXPECT_EQ(shown, QStringList{expected});
    EXPECT_EQ(entriesOf(store), (Entries{{"a", "1"}}));
    EXPECT_EQ(store.LastFileUsed(), file);
    EXPECT_EQ(contents(blocker), QByteArray("x"));

    // The report names the absolute path also for a relative file.
    log.clear();
    shown.clear();
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    store.Save(QStringLiteral("plain-file/rel.preferences"));
    QDir::setCurrent(cwd);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Can't create the text file \"") + dir.path()
                                 + QStringLiteral("/plain-file/rel.preferences\"")});

    VIRariva::setShowHook({});
}

TEST_F(NamedStringsFile, SaveThatCannotFinishKeepsTheOldFile)
{
    // A limit on the file size makes the write fail part-way, as a full disk would.
    const QString file = write(QStringLiteral("Kestrome.preferences"), "interval\t60\n");
    NamedStrings store(file);
    store.Set(QStringLiteral("big"), QString(64 * 1024, u'x'));

    platform::DebugLogCapture log;
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    store.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(contents(file), QByteArray("interval\t60\n"));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Can't create the text file \"") + file + QLatin1Char('"')});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Kestrome.preferences")});
    EXPECT_EQ(store.Items().Count(), 2);
}

TEST_F(NamedStringsFile, TypedValuesSurviveTheFile)
{
    const QString file = path(QStringLiteral("typed.txt"));
    const QDateTime when(QDate(2018, 6, 1), QTime(14, 5, 9));
    {
        NamedStrings store;
        store.Set(QStringLiteral("flag"), true);
        store.Set(QStringLiteral("colour"), QColor(255, 128, 0));
        store.Set(QStringLiteral("interval"), 300.0);
        store.Set(QStringLiteral("ratio"), 0.1);
        store.Set(QStringLiteral("ids"), QVector<qint64>{10, -20, 30});
        store.Set(QStringLiteral("names"), QStringList{"", "b"});
        store.SetFolderItem(QStringLiteral("folder"), dir.path());
        store.Set(QStringLiteral("when"), when);
        store.Save(file);
    }
    NamedStrings store(file);
    bool flag = false;
    QColor colour;
    qint64 interval = 0;
    double ratio = 0;
    QVector<qint64> ids;
    QStringList names;
    QString folder;
    QDateTime date;
    store.Get(QStringLiteral("FLAG"), flag);
    store.Get(QStringLiteral("colour"), colour);
    store.Get(QStringLiteral("interval"), interval);
    store.Get(QStringLiteral("ratio"), ratio);
    store.Get(QStringLiteral("ids"), ids);
    store.Get(QStringLiteral("names"), names);
    store.GetFolderItem(QStringLiteral("folder"), folder);
    store.Get(QStringLiteral("when"), date);
    EXPECT_TRUE(flag);
    EXPECT_EQ(colour, QColor(255, 128, 0));
    EXPECT_EQ(interval, 300);
    EXPECT_EQ(ratio, 0.1);
    EXPECT_EQ(ids, (QVector<qint64>{10, -20, 30}));
    EXPECT_EQ(names, (QStringList{"", "b"}));
    EXPECT_EQ(folder, QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(date, when);
}

// ---- text values -----------------------------------------------------------

TEST(NamedStrings, StoringRuleOfText)
{
    struct Case {
        const char* name;
        QString value;
        bool present;
        QString stored;
    };
    const QVector<Case> cases = {
        {"plain", QStringLiteral("60"), true, QStringLiteral("60")},
        {"empty removes", QString(), false, QString()},
        {"tab", QStringLiteral("a\tb"), true, QString()},
        {"carriage return", QStringLiteral("a\rb"), true, QString()},
        {"line feed", QStringLiteral("a\nb"), true, QString()},
        {"spaces", QStringLiteral("  "), true, QStringLiteral("  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedStrings store;
        store.Set(QStringLiteral("k"), QStringLiteral("before"));
        store.Set(QStringLiteral("k"), c.value);
        EXPECT_EQ(store.Items().HasKey(QStringLiteral("k")), c.present);
        EXPECT_EQ(store.Get(QStringLiteral("k"), QStringLiteral("default")),
                  c.present ? c.stored : QStringLiteral("default"));
    }
}

TEST(NamedStrings, KeysIgnoreCase)
{
    NamedStrings store;
    store.Set(QStringLiteral("interval"), QStringLiteral("60"));
    store.Set(QStringLiteral("INTERVAL"), QStringLiteral("5"));
    EXPECT_EQ(store.Items().Count(), 1);
    EXPECT_EQ(store.Get(QStringLiteral("Interval"), QString()), QStringLiteral("5"));
    store.Clear(QStringLiteral("iNtErVaL"));
    EXPECT_EQ(store.Items().Count(), 0);
}

TEST(NamedStrings, GettersOfTextLeaveMissingKeysAlone)
{
    NamedStrings store;
    store.Set(QStringLiteral("empty"), QStringLiteral("x\ty"));  // present with the empty text
    QString s = QStringLiteral("keep");
    store.Get(QStringLiteral("missing"), s);
    EXPECT_EQ(s, QStringLiteral("keep"));
    store.Get(QStringLiteral("empty"), s);
    EXPECT_EQ(s, QString());
    EXPECT_EQ(store.Get(QStringLiteral("empty"), QStringLiteral("default")), QString());
    EXPECT_EQ(store.Get(QStringLiteral("missing"), QStringLiteral("default")), QStringLiteral("default"));

    // Every typed getter leaves its variable alone for the empty text.
    bool b = true;
    double d = 7;
    qint64 i = 7;
    QColor c(1, 2, 3);
    QStringList list{"x"};
    store.Get(QStringLiteral("empty"), b);
    store.Get(QStringLiteral("empty"), d);
    store.Get(QStringLiteral("empty"), i);
    store.Get(QStringLiteral("empty"), c);
    store.Get(QStringLiteral("empty"), list);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(c, QColor(1, 2, 3));
    EXPECT_EQ(list, QStringList{"x"});
}

TEST(NamedStrings, ClearReleasesTheTable)
{
    NamedStrings store;
    store.Read(QStringLiteral("/nonexistent/file"));
    platform::Dictionary before = store.Items();
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    store.Clear();
    platform::Dictionary after = store.Items();
    EXPECT_FALSE(after.sameTable(before));
    EXPECT_EQ(after.Count(), 0);
    EXPECT_EQ(before.Count(), 1);  // an old holder keeps the released table
    EXPECT_EQ(store.LastFileUsed(), QStringLiteral("/nonexistent/file"));
    EXPECT_TRUE(store.Items().sameTable(after));
}

TEST(NamedStrings, StringListSetter)
{
    struct Case {
        const char* name;
        QStringList list;
        bool present;
        QString stored;
    };
    const QVector<Case> cases = {
        {"two", {"a", "b"}, true, "a\tb"},
        {"empty first", {"", "b"}, true, "\tb"},
        {"tab in the middle", {"a", "x\ty", "c"}, true, "a\tc"},
        {"tab first", {"x\ty", "b"}, true, "\tb"},
        {"carriage return", {"a", "x\ry"}, true, "a"},
        {"line feed", {"x\ny", "b"}, true, "\tb"},
        {"only element has a tab", {"x\ty"}, true, ""},
        {"one empty element", {""}, false, ""},
        {"no element", {}, false, ""},
        {"two empty elements", {"", ""}, true, "\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedStrings store;
        store.Set(QStringLiteral("k"), QStringLiteral("before"));
        store.Set(QStringLiteral("k"), c.list);
        EXPECT_EQ(store.Items().HasKey(QStringLiteral("k")), c.present);
        if (c.present) {
            EXPECT_EQ(store.Get(QStringLiteral("k"), QString()), c.stored);
        }
    }
}

TEST(NamedStrings, StringListGetter)
{
    NamedStrings store;
    QStringList list{"keep"};
    store.Get(QStringLiteral("k"), list);
    EXPECT_EQ(list, QStringList{"keep"});

    store.Set(QStringLiteral("k"), QStringList{"x\ty", "b"});
    store.Get(QStringLiteral("k"), list);
    EXPECT_EQ(list, (QStringList{"", "b"}));

    store.Set(QStringLiteral("k"), QStringList{"a", "x\ty", "c"});
    store.Get(QStringLiteral("k"), list);
    EXPECT_EQ(list, (QStringList{"a", "c"}));

    store.Set(QStringLiteral("k"), QStringLiteral("single"));
    store.Get(QStringLiteral("k"), list);
    EXPECT_EQ(list, QStringList{"single"});
}

// ---- typed values ----------------------------------------------------------

TEST(NamedStrings, Booleans)
{
    NamedStrings store;
    store.Set(QStringLiteral("b"), true);
    EXPECT_EQ(store.Get(QStringLiteral("b"), QString()), QStringLiteral("true"));
    store.Set(QStringLiteral("b"), false);
    EXPECT_FALSE(store.Items().HasKey(QStringLiteral("b")));
    for (bool initial : {true, false}) {
        bool v = initial;
        store.Get(QStringLiteral("b"), v);
        EXPECT_EQ(v, initial);
    }

    const QVector<QPair<QString, bool>> texts = {
        {"true", true}, {"TRUE", true}, {"True", true}, {"1", false}, {"yes", false},
        {"false", false}, {"true ", false}};
    for (const auto& [text, expected] : texts) {
        SCOPED_TRACE(text.toStdString());
        store.Set(QStringLiteral("b"), text);
        bool v = !expected;
        store.Get(QStringLiteral("b"), v);
        EXPECT_EQ(v, expected);
    }
}

TEST(NamedStrings, Colours)
{
    NamedStrings store;
    const QVector<QPair<QColor, QString>> stored = {
        {QColor(255, 128, 0), "FF8000"},
        {QColor(1, 2, 171), "0102AB"},
        {QColor(0, 0, 0), "000000"},
        {QColor(18, 52, 86, 10), "123456"},  // alpha is not stored
    };
    for (const auto& [colour, text] : stored) {
        store.Set(QStringLiteral("c"), colour);
        EXPECT_EQ(store.Get(QStringLiteral("c"), QString()), text);
    }
    QColor back;
    store.Get(QStringLiteral("c"), back);
    EXPECT_EQ(back, QColor(18, 52, 86));
    EXPECT_EQ(back.alpha(), 255);

    const QColor keep(9, 9, 9);
    const QVector<QPair<QString, QColor>> read = {
        {"ff8000", QColor(255, 128, 0)},
        {"aBcDeF", QColor(0xAB, 0xCD, 0xEF)},
        {"FF800", keep},
        {"FF80000", keep},
        {"FF80G0", keep},
        {"#FF800", keep},
        {QString::fromUtf8("FF80Ä0"), keep},
    };
    for (const auto& [text, expected] : read) {
        SCOPED_TRACE(text.toStdString());
        store.Set(QStringLiteral("c"), text);
        QColor v = keep;
        store.Get(QStringLiteral("c"), v);
        EXPECT_EQ(v, expected);
    }
}

TEST(NamedStrings, NumberToText)
{
    const QVector<QPair<double, QString>> cases = {
        {60.0, "60"},
        {-1.0, "-1"},
        {0.0, "0"},
        {14400000.0, "14400000"},
        {1e6, "1000000"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.5e-7, "1.5e-07"},
        {1e300, "1e+300"},
        {9007199254740993.0, "9007199254740992"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NamedStrings::NumberToText(value), text);
        EXPECT_EQ(NamedStrings::TextToNumber(text), value) << text.toStdString();
    }
    for (double v : {3.141592653589793, 1.0 / 3.0, 2.2250738585072014e-308, 1.7976931348623157e308, -123.456e-20})
        EXPECT_EQ(NamedStrings::TextToNumber(NamedStrings::NumberToText(v)), v);
}

TEST(NamedStrings, TextToNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QVector<QPair<QString, double>> cases = {
        {"12abc", 12}, {"abc", 0}, {"-2.5", -2.5}, {"+3", 3}, {".5", 0.5}, {"5.", 5},
        {"-.25x", -0.25}, {"1e3", 1000}, {"1E+3", 1000}, {"2e-2", 0.02}, {"1e", 1}, {"1e+", 1},
        {"1.5.5", 1.5}, {"1,5", 1}, {"-", 0}, {".", 0}, {"-.", 0}, {" 7", 7}, {"0x10", 0},
        {"inf", 0}, {"nan", 0}, {"007", 7}, {"1e400", inf}, {"-1e400", -inf}, {"1e-400", 0},
        {"0.000000000000000000000000000001e-300", 0}, {"100000000000000000000000000000e300", inf},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NamedStrings::TextToNumber(text), expected) << text.toStdString();
}

TEST(NamedStrings, Numbers)
{
    NamedStrings store;
    store.Set(QStringLiteral("n"), 60.0);
    EXPECT_EQ(store.Get(QStringLiteral("n"), QString()), QStringLiteral("60"));

    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        QString text;
        double asDouble;
        qint64 asInt;
    };
    const QVector<Case> cases = {
        {"1.9", 1.9, 1}, {"-1.9", -1.9, -1}, {"-2.5", -2.5, -2}, {"abc", 0, 0},
        {"12abc", 12, 12}, {"1e30", 1e30, max}, {"-1e30", -1e30, min}, {"1e400", std::numeric_limits<double>::infinity(), max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        store.Set(QStringLiteral("n"), c.text);
        double d = 99;
        qint64 i = 99;
        store.Get(QStringLiteral("n"), d);
        store.Get(QStringLiteral("N"), i);
        EXPECT_EQ(d, c.asDouble);
        EXPECT_EQ(i, c.asInt);
    }
}

TEST(NamedStrings, NumberLists)
{
    NamedStrings store;
    store.Set(QStringLiteral("l"), QVector<qint64>{10, 20, 30});
    EXPECT_EQ(store.Get(QStringLiteral("l"), QString()), QStringLiteral("10\t20\t30"));
    store.Set(QStringLiteral("l"), QVector<float>{0.5f, 2.0f, -3.0f});
    EXPECT_EQ(store.Get(QStringLiteral("l"), QString()), QStringLiteral("0.5\t2\t-3"));
    store.Set(QStringLiteral("l"), QVector<double>{0.25, -1});
    EXPECT_EQ(store.Get(QStringLiteral("l"), QString()), QStringLiteral("0.25\t-1"));

    store.Set(QStringLiteral("l"), QVector<double>{});
    EXPECT_FALSE(store.Items().HasKey(QStringLiteral("l")));
    QVector<double> doubles{1, 2, 3};
    QVector<qint64> ints{4, 5};
    store.Get(QStringLiteral("l"), doubles);
    store.Get(QStringLiteral("l"), ints);
    EXPECT_EQ(doubles, (QVector<double>{1, 2, 3}));
    EXPECT_EQ(ints, (QVector<qint64>{4, 5}));

    const QVector<QPair<QString, QVector<qint64>>> read = {
        {"100\tx", {100, 0}},
        {"\t5", {0, 5}},
        {"1.9\t-1.9\t", {1, -1, 0}},
        {"7", {7}},
    };
    for (const auto& [text, expected] : read) {
        SCOPED_TRACE(text.toStdString());
        store.Set(QStringLiteral("l"), text.split(u'\t'));
        QVector<qint64> i{9, 9, 9, 9, 9};
        QVector<double> d{9};
        store.Get(QStringLiteral("l"), i);
        store.Get(QStringLiteral("l"), d);
        EXPECT_EQ(i, expected);
        ASSERT_EQ(d.size(), expected.size());
    }
}

TEST(NamedStrings, FolderItems)
{
    NamedStrings store;
    const QString folder = QString::fromUtf8("/tmp/Grüße folder/file.txt");
    store.SetFolderItem(QStringLiteral("f"), folder);
    EXPECT_EQ(store.Get(QStringLiteral("f"), QString()), QString::fromLatin1(folder.toUtf8().toBase64()));
    QString back;
    store.GetFolderItem(QStringLiteral("f"), back);
    EXPECT_EQ(back, folder);

    // A relative path is stored in its absolute form.
    store.SetFolderItem(QStringLiteral("f"), QStringLiteral("relative/name"));
    store.GetFolderItem(QStringLiteral("f"), back);
    EXPECT_EQ(back, QDir::current().absoluteFilePath(QStringLiteral("relative/name")));

    // Information that names no item gives no item.
    for (const QString& text : {QStringLiteral("!!not base64!!"), QString::fromLatin1(QByteArray("relative").toBase64())}) {
        store.Set(QStringLiteral("f"), text);
        back = QStringLiteral("/previous");
        store.GetFolderItem(QStringLiteral("f"), back);
        EXPECT_TRUE(back.isEmpty()) << text.toStdString();
    }

    store.SetFolderItem(QStringLiteral("f"), QString());
    EXPECT_FALSE(store.Items().HasKey(QStringLiteral("f")));
    back = QStringLiteral("/previous");
    store.GetFolderItem(QStringLiteral("f"), back);
    EXPECT_EQ(back, QStringLiteral("/previous"));
}

TEST(NamedStrings, Dates)
{
    NamedStrings store;
    const QDateTime when(QDate(2018, 6, 1), QTime(14, 5, 9));
    store.Set(QStringLiteral("d"), when);
    EXPECT_EQ(store.Get(QStringLiteral("d"), QString()), QStringLiteral("2018-06-01 14:05:09"));

    QDateTime none;
    store.Get(QStringLiteral("d"), none);
    EXPECT_EQ(none, when);
    QDateTime other(QDate(2000, 1, 1), QTime(0, 0));
    store.Get(QStringLiteral("d"), other);
    EXPECT_EQ(other, when);

    store.Set(QStringLiteral("d"), QStringLiteral("2019-12-24"));
    store.Get(QStringLiteral("d"), other);
    EXPECT_EQ(other, QDateTime(QDate(2019, 12, 24), QTime(0, 0)));

    // A text that is no date fails, after the empty variable became a date.
    store.Set(QStringLiteral("d"), QStringLiteral("yesterday"));
    QDateTime fresh;
    EXPECT_THROW(store.Get(QStringLiteral("d"), fresh), platform::UnsupportedFormatException);
    EXPECT_TRUE(fresh.isValid());

    store.Set(QStringLiteral("d"), QDateTime());
    EXPECT_FALSE(store.Items().HasKey(QStringLiteral("d")));
    QDateTime keep = when;
    store.Get(QStringLiteral("d"), keep);
    EXPECT_EQ(keep, when);
}

TEST(NamedStrings, WindowPositions)
{
    NamedStrings store;
    QWidget source;
    source.setGeometry(100, 50, 800, 600);
    store.SetWindowPos(QStringLiteral("browser"), &source);
    EXPECT_EQ(store.Get(QStringLiteral("browser_LeftTopWidthHeight"), QString()),
              QStringLiteral("100\t50\t800\t600"));

    QWidget target;
    target.setGeometry(10, 20, 300, 200);
    store.GetWindowPos(QStringLiteral("BROWSER"), &target);
    EXPECT_EQ(target.geometry(), QRect(100, 50, 300, 200));

    // The client area stays where it was put once the window has a frame.
    target.show();
    EXPECT_EQ(target.geometry(), QRect(100, 50, 300, 200));
    store.Set(QStringLiteral("browser_LeftTopWidthHeight"), QStringLiteral("40"));
    store.GetWindowPos(QStringLiteral("browser"), &target);
    EXPECT_EQ(target.geometry(), QRect(40, 50, 300, 200));

    store.Clear(QStringLiteral("browser_LeftTopWidthHeight"));
    store.GetWindowPos(QStringLiteral("browser"), &target);
    EXPECT_EQ(target.geometry(), QRect(40, 50, 300, 200));

    store.SetWindowPos(QStringLiteral("none"), nullptr);
    store.GetWindowPos(QStringLiteral("browser"), nullptr);
    EXPECT_FALSE(store.Items().HasKey(QStringLiteral("none_LeftTopWidthHeight")));
}

TEST(NamedStrings, WindowPositionLeavesTheNaturalSizeAlone)
{
    // A window that was never sized gets its natural size when shown, also
    // after its position was restored.
    NamedStrings store;
    store.Set(QStringLiteral("w_LeftTopWidthHeight"), QVector<qint64>{30, 40, 2000, 1500});
    QLabel plain(QStringLiteral("Some text"));
    QLabel restored(QStringLiteral("Some text"));
    store.GetWindowPos(QStringLiteral("w"), &restored);
    plain.show();
    restored.show();
    EXPECT_EQ(restored.geometry(), QRect(QPoint(30, 40), plain.size()));
}

TEST(VIRariva, DebugLogShowsOnlyWhenAsked)
{
    platform::DebugLogCapture log;
    QStringList shown;
    VIRariva::DebugLog(QStringLiteral("quiet"), true);  // no hook: only the debug log
    VIRariva::setShowHook([&shown](const QString& m) { shown << m; });
    VIRariva::DebugLog(QStringLiteral("hidden"), false);
    VIRariva::DebugLog(QStringLiteral("shown"), true);
    VIRariva::setShowHook({});
    EXPECT_EQ(log.lines(), (QStringList{"quiet", "hidden", "shown"}));
    EXPECT_EQ(shown, QStringList{"shown"});
}

} // namespace
