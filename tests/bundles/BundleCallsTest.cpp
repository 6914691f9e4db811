#include "BundleCallsSupport.h"

#include <QFile>
#include <QSet>

using platform::Dictionary;
using platform::JSONItem;

namespace {

using HandleTest = CallsFixture;
using RunnerTest = CallsFixture;
using DictTest = CallsFixture;
using JsonTest = CallsFixture;
using IterTest = CallsFixture;
using TimeTest = CallsFixture;
using ActivityTest = CallsFixture;
using FileTest = CallsFixture;
using SmallCallsTest = CallsFixture;

TEST_F(HandleTest, FamiliesNumberApartAndReuseTheLowestFreeSlot)
{
    auto b = bundle();
    EXPECT_EQ(b->DictionaryCreate(-1), 0);
    EXPECT_EQ(b->JsonCreate(-1), 0);
    EXPECT_EQ(b->IterCreateOverJson(-1, 0), 0);
    EXPECT_EQ(b->NextHandle(), 1); // file handles start at 1
    EXPECT_EQ(b->DictionaryCreate(-1), 1);
    EXPECT_EQ(b->DictionaryCreate(-1), 2);
    b->DictionaryClose(0);
    b->DictionaryClose(5); // never used: nothing, no log line
    EXPECT_EQ(b->DictionaryCreate(-1), 0);
    EXPECT_EQ(b->DictionaryCreate(-1), 3);

    // A requested number leaves the slots below it free.
    auto c = bundle(QString(), {}, QStringLiteral("Other"));
    EXPECT_EQ(c->DictionaryCreate(5), 5);
    for (qint64 expected : {0, 1, 2, 3, 4, 6})
        EXPECT_EQ(c->DictionaryCreate(-1), expected);

    // Creating into a used slot replaces the object; a parent keeps the old one.
    const qint64 parent = c->DictionaryCreate(-1);
    c->DictionarySetString(5, QStringLiteral("k"), QStringLiteral("old"));
    c->DictionarySetDictionary(parent, QStringLiteral("child"), 5);
    EXPECT_EQ(c->DictionaryCreate(5), 5);
    EXPECT_EQ(c->DictionaryCount(5), 0);
    const qint64 kept = c->DictionaryGetDictionary(parent, QStringLiteral("child"));
    EXPECT_EQ(c->DictionaryGetString(kept, QStringLiteral("k")), QStringLiteral("old"));

    // Numbers below -1 and far beyond the table are errors, not allocations.
    EXPECT_THROW(c->DictionaryCreate(-2), platform::OutOfBoundsException);
    EXPECT_THROW(c->JsonCreate(1'000'000'000), platform::OutOfBoundsException);
    EXPECT_THROW(c->HttpCreateFromSetting(ksHandleTable<int>::kMaxGrowth + 100, QStringLiteral("x")),
                 platform::OutOfBoundsException);
    EXPECT_EQ(c->JsonCreate(1000), 1000);
    EXPECT_EQ(c->JsonCreate(-1), 0);
    EXPECT_EQ(c->JsonCreate(-1), 1);
}

TEST_F(HandleTest, AFarHandleEndsTheScriptWithARuntimeError)
{
    EXPECT_EQ(run(QStringLiteral("Print \"a\"\nDim h As Integer = DictionaryCreate(99999999)\nPrint \"b\"\n"), true),
              QStringLiteral("a\n"));
    bool logged = false;
    for (const QString& line : log())
        logged = logged || (line.startsWith(QStringLiteral("Script runtime error ")) && line.contains(QStringLiteral("99999999")));
    EXPECT_TRUE(logged);
}

TEST_F(RunnerTest, DeclarationsAndConstantsAreReplacedAsText)
{
    const QString out = run(QStringLiteral("#declare HOST example\n"
                                           "  #DECLARE GONE\n"
                                           "#declarenot x\n"
                                           "Print \"HOST\"\n"
                                           "Print \"[GONE]\"\n"
                                           "Print Str(kAny) + Str(KNOERROR) + Str(kSilentError) + Str(kError)\n"));
    EXPECT_EQ(out, QStringLiteral("example\n[]\n-10-11\n"));
    // The file itself is untouched; a script with no directives compiles as is.
    EXPECT_EQ(run(QStringLiteral("Print \"plain\"\n")), QStringLiteral("plain\n"));
    // A directive without a name is left alone.
    EXPECT_EQ(run(QStringLiteral("#declare\nPrint \"x\"\n")), QStringLiteral("x\n"));
}

TEST_F(RunnerTest, CacheKeyIsTheHexMd5AndCachedRunsDoNotRun)
{
    auto b = bundle(QStringLiteral("Print \"run\"\n"));
    const QString begin = QStringLiteral("[Script] Calls[entry:publish] BEGIN");
    EXPECT_EQ(ksBundle::HookCacheKey(kHook, QStringLiteral("abc")),
              kHook + QStringLiteral("=900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(b->RunHook(kHook, true, QStringLiteral("abc")), QStringLiteral("run\n"));
    EXPECT_EQ(b->GetHookCache(kHook, true, QStringLiteral("abc")), QStringLiteral("run\n"));
    EXPECT_EQ(b->GetHookCache(kHook, false, QStringLiteral("abc")), QString());
    EXPECT_EQ(b->RunHook(kHook, true, QStringLiteral("abc")), QStringLiteral("run\n"));
    EXPECT_EQ(logCount(begin), 1);
    EXPECT_EQ(logCount(QStringLiteral("[Script] Calls[entry:publish] END")), 1);
    b->RunHook(kHook, true, QStringLiteral("other"));
    b->RunHook(kHook, false, QStringLiteral("abc"));
    EXPECT_EQ(logCount(begin), 3);
    // A hook the bundle lacks passes the input through and caches nothing.
    EXPECT_EQ(b->RunHook(QStringLiteral("entry:listJobs"), true, QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(b->GetHookCache(QStringLiteral("entry:listJobs"), true, QStringLiteral("abc")), QString());
}

TEST_F(RunnerTest, SingleRunGuardAndExitCodeOfEachRun)
{
    auto b = bundle(QStringLiteral("Print \"[\" + RunHook(\"entry:publish\", False, \"\") + \"]\"\nScriptComplete(kNoError)\n"));
    EXPECT_EQ(b->ExitCode, 1);
    EXPECT_EQ(b->RunHook(kHook, false, QString()), QStringLiteral("[]\n"));
    EXPECT_EQ(b->ExitCode, 0);
    const QString refusal = QStringLiteral("Error: Script is already running for bundle 'Calls', cannot run another one until complete.");
    EXPECT_TRUE(log().contains(refusal));
    EXPECT_TRUE(prompter.messages().contains(refusal));

    // The next run that never reports does not inherit the earlier success.
    QFile f(b->HookScriptFile(kHook));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Print \"quiet\"\n");
    f.close();
    b->RunHook(kHook, false, QString());
    EXPECT_EQ(b->ExitCode, 1);
}

TEST_F(RunnerTest, OnlyScriptCallsAreRegistered)
{
    const auto& methods = ksBundle::scriptBinding().methods();
    EXPECT_EQ(methods.size(), 75u);
    QSet<QString> names;
    for (const auto& m : methods)
        names.insert(m.name);
    for (const char* hostOnly : {"DictionaryLookup", "JsonLookup", "IterLookup", "HttpLookup", "SetSettings", "IterCreate",
                                 "Constructor"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(hostOnly))) << hostOnly;
    for (const char* call : {"DictionaryCreate", "JsonCreate", "EOF", "EOL", "TimeAdd", "TranslateJob", "MsgBox2", "Base64_2"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(call))) << call;
    run(QStringLiteral("Dim d As Variant = DictionaryLookup(0)\n"), true);
    run(QStringLiteral("Dim h As Integer = DictionaryCreate(-1, 0)\n"), true);
}

TEST_F(DictTest, KeysIgnoreCaseAndBadHandlesLogTheirLine)
{
    auto b = bundle();
    const qint64 h = b->DictionaryCreate(-1);
    b->DictionarySetString(h, QStringLiteral("Name"), QStringLiteral("a"));
    EXPECT_EQ(b->DictionaryGetString(h, QStringLiteral("NAME")), QStringLiteral("a"));
    b->DictSetStr(h, QStringLiteral("name"), QStringLiteral("b"));
    EXPECT_EQ(b->DictionaryCount(h), 1);
    EXPECT_EQ(b->DictGetStr(h, QStringLiteral("missing")), QString());
    EXPECT_EQ(b->DictGetDict(h, QStringLiteral("name")), -1); // text, not a dictionary

    const qsizetype before = log().size();
    b->DictionaryClose(h);
    struct Case {
        std::function<void()> call;
        QString line;
    };
    const QList<Case> cases = {
        {[&] { EXPECT_EQ(b->DictionaryCount(h), 0); }, QStringLiteral("Tried to count on an invalid dictionary number: 0")},
        {[&] { EXPECT_EQ(b->DictionaryGetString(h, "k"), QString()); }, QStringLiteral("Tried to get a key from an invalid dictionary number: 0")},
        {[&] { EXPECT_EQ(b->DictionaryGetDictionaryAt(-3, 0), -1); }, QStringLiteral("Tried to get a key from an invalid dictionary number: -3")},
        {[&] { b->DictionarySetString(7, "k", "v"); }, QStringLiteral("Tried to set a key on an invalid dictionary number: 7")},
        {[&] { b->DictionaryRemoveAt(h, 0); }, QStringLiteral("Tried to remove item from an invalid dictionary number: 0")},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(log().last(), c.line);
    }
    EXPECT_EQ(b->DictionaryToJson(h), -1);
    EXPECT_EQ(log().size(), before + cases.size()); // ToJson logs nothing

    const qint64 d = b->DictionaryCreate(-1);
    b->DictionarySetDictionary(d, QStringLiteral("x"), 40);
    EXPECT_EQ(log().last(), QStringLiteral("Tried to set a key on a dictionary to another dictionary with an invalid number: 40"));
    EXPECT_EQ(b->DictionaryCount(d), 0);
    b->DictionaryRemoveAt(d, 0); // out of range: nothing, no log
    EXPECT_EQ(log().size(), before + cases.size() + 1);
}

TEST_F(DictTest, NestedHandlesShareOneDictionaryAndToJsonIsOneLevelDeep)
{
    auto b = bundle();
    const qint64 parent = b->DictionaryCreate(-1);
    const qint64 child = b->DictionaryCreate(-1);
    b->DictionarySetDictionary(parent, QStringLiteral("c"), child);
    const qint64 one = b->DictionaryGetDictionary(parent, QStringLiteral("C"));
    const qint64 two = b->DictionaryGetDictionaryAt(parent, 0);
    EXPECT_NE(one, two);
    b->DictionarySetString(one, QStringLiteral("v"), QStringLiteral("1"));
    EXPECT_EQ(b->DictionaryGetString(two, QStringLiteral("v")), QStringLiteral("1"));
    EXPECT_EQ(b->DictionaryGetString(child, QStringLiteral("v")), QStringLiteral("1"));
    b->DictionaryClose(one);
    EXPECT_EQ(b->DictionaryGetString(two, QStringLiteral("v")), QStringLiteral("1"));
    EXPECT_EQ(b->DictionaryGetDictionaryAt(parent, 1), -1);

    b->DictionarySetString(parent, QStringLiteral("s"), QStringLiteral("a/b"));
    const qint64 json = b->DictionaryToJson(parent);
    b->DictionarySetString(parent, QStringLiteral("later"), QStringLiteral("x")); // not in the copy
    b->DictionarySetString(child, QStringLiteral("w"), QStringLiteral("2"));     // seen through the nested one
    EXPECT_EQ(b->JsonToString(json), QStringLiteral(R"({"c":{"v":"1","w":"2"},"s":"a\/b"})"));
    b->DictionaryRemoveAt(parent, 0);
    EXPECT_EQ(b->DictionaryCount(parent), 2);

    // A dictionary inside itself is allowed; writing it out is a bounded error.
    const qint64 self = b->DictionaryCreate(-1);
    b->DictionarySetDictionary(self, QStringLiteral("me"), self);
    const qint64 loop = b->DictionaryToJson(self);
    EXPECT_THROW(b->JsonToString(loop), platform::OutOfBoundsException);
    b->DictionaryRemoveAt(self, 0);
}

TEST_F(JsonTest, TypeCodesCountsAndReads)
{
    auto b = bundle();
    const qint64 a = b->JsonParse(-1, QStringLiteral(R"([1,"t",null,2.5,true,{},3000000000])"));
    const qint64 expected[] = {2, 8, 0, 5, 11, 9, 3, 0};
    for (qint64 i = 0; i < 8; ++i)
        EXPECT_EQ(b->JsonTypeAt(a, i), expected[i]) << i;
    EXPECT_EQ(b->JsonTypeAt(a, -1), 0);
    EXPECT_EQ(b->JsonType(a), 42);
    EXPECT_TRUE(b->JsonIsArray(a));
    EXPECT_EQ(b->JsonCount(a), 7);
    EXPECT_EQ(b->JsonGetElementAt(a, 7), -1);
    EXPECT_THROW(b->JsonGetElementAt(a, 0), platform::TypeMismatchException); // a number is no JSON value
    EXPECT_THROW(b->JsonGetString(a, QStringLiteral("x")), platform::TypeMismatchException);

    const qint64 o = b->JsonParse(-1, QStringLiteral(R"({"a":1,"s":"x","d":2.9,"t":true,"n":null,"o":{"k":1}})"));
    EXPECT_EQ(b->JsonType(o), 43);
    EXPECT_EQ(b->JsonCount(o), 0);
    EXPECT_FALSE(b->JsonIsArray(o));
    EXPECT_EQ(b->JsonGetNumber(o, QStringLiteral("a")), 1);
    EXPECT_EQ(b->JsonGetNumber(o, QStringLiteral("A")), 0);
    EXPECT_EQ(b->JsonGetNumber(o, QStringLiteral("d")), 2);
    EXPECT_EQ(b->JsonGetString(o, QStringLiteral("s")), QStringLiteral("x"));
    EXPECT_EQ(b->JsonGetString(o, QStringLiteral("t")), QStringLiteral("true"));
    EXPECT_EQ(b->JsonGetString(o, QStringLiteral("o")), QStringLiteral(R"({"k":1})"));
    EXPECT_EQ(b->JsonGetElement(o, QStringLiteral("n")), -1);
    EXPECT_EQ(b->JsonGetElement(o, QStringLiteral("missing")), -1);
    EXPECT_THROW(b->JsonGetElement(o, QStringLiteral("s")), platform::TypeMismatchException);
    EXPECT_THROW(b->JsonTypeAt(o, 0), platform::TypeMismatchException);
    EXPECT_EQ(b->JsonType(b->JsonParse(-1, QStringLiteral("{}"))), 0);
    EXPECT_EQ(b->JsonGetDictionary(o), 0);

    // Bad handles: neutral answers, no log lines.
    const qsizetype before = log().size();
    EXPECT_EQ(b->JsonCount(99), -1);
    EXPECT_EQ(b->JsonType(-1), 0);
    EXPECT_EQ(b->JsonToString(99), QString());
    EXPECT_EQ(b->JsonToDictionary(99), -1);
    b->JsonSetString(99, QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(log().size(), before);
}

TEST_F(JsonTest, ElementHandlesWriteThroughAndParseErrorsFreeTheirSlot)
{
    auto b = bundle();
    const qint64 root = b->JsonParse(-1, QStringLiteral(R"({"user":{"id":1},"items":[{"n":1}]})"));
    const qint64 user = b->JsonGetElement(root, QStringLiteral("user"));
    b->JsonSetString(user, QStringLiteral("name"), QStringLiteral("A/B"));
    const qint64 items = b->JsonGetElement(root, QStringLiteral("items"));
    const qint64 first = b->JsonGetElementAt(items, 0);
    b->JsonSetNumber(first, QStringLiteral("n"), 5'000'000'000);
    EXPECT_EQ(b->JsonToString(root), QStringLiteral(R"({"user":{"id":1,"name":"A\/B"},"items":[{"n":5000000000}]})"));
    EXPECT_EQ(b->JsonTypeAt(items, 0), 9);

    const qint64 made = b->JsonCreate(-1);
    EXPECT_EQ(b->JsonToString(made), QStringLiteral("{}"));
    b->JsonSetString(made, QStringLiteral("a"), QStringLiteral("b"));
    b->JsonSetNumber(made, QStringLiteral("n"), 7);
    EXPECT_EQ(b->JsonToString(made), QStringLiteral(R"({"a":"b","n":7})"));

    // Members differing in case fall onto one dictionary entry, the later value.
    const qint64 cased = b->JsonParse(-1, QStringLiteral(R"({"id":5,"name":"x","Name":"y","m":{"k":1}})"));
    const qint64 d = b->JsonToDictionary(cased);
    EXPECT_EQ(b->DictionaryCount(d), 3);
    EXPECT_EQ(b->DictionaryGetString(d, QStringLiteral("name")), QStringLiteral("y"));
    EXPECT_EQ(b->DictionaryGetString(d, QStringLiteral("id")), QStringLiteral("5"));
    EXPECT_EQ(b->DictionaryGetDictionary(d, QStringLiteral("m")), -1); // still a JSON item
    EXPECT_EQ(b->DictionaryCount(b->JsonToDictionary(items)), 0);

    const qint64 free = b->JsonCreate(-1);
    b->JsonClose(free);
    EXPECT_EQ(b->JsonParse(-1, QStringLiteral("{nope")), -1);
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("Script could not parse JSON: ")));
    EXPECT_EQ(lines.last(), QStringLiteral("Attempted JSON parse source: {nope"));
    EXPECT_EQ(b->JsonCreate(-1), free);
    // A deep text is refused by the parser, not by the stack.
    EXPECT_EQ(b->JsonParse(-1, QString(100000, QLatin1Char('['))), -1);
}

TEST_F(IterTest, WalksObjectsArraysAndStopsAtTheEnd)
{
    auto b = bundle();
    EXPECT_EQ(b->IterCreateOverJson(-1, 42), -1);
    const qint64 o = b->JsonParse(-1, QStringLiteral(R"({"a":{"x":1},"b":{"x":2},"c":"text"})"));
    const qint64 it = b->IterCreateOverJson(-1, o);
    EXPECT_THROW(b->IterGetKey(it), platform::OutOfBoundsException); // before the first step
    EXPECT_THROW(b->IterGetDictionary(it), platform::OutOfBoundsException);
    QList<qint64> steps;
    QStringList keys;
    for (int i = 0; i < 5; ++i) {
        steps << b->IterNext(it);
        keys << b->IterGetKey(it);
    }
    EXPECT_EQ(steps, (QList<qint64>{0, 1, 2, -1, -1}));
    EXPECT_EQ(keys, (QStringList{"a", "b", "c", "c", "c"}));
    EXPECT_THROW(b->IterGetDictionary(it), platform::TypeMismatchException); // "text" is no dictionary

    const qint64 second = b->IterCreateOverJson(-1, o);
    b->IterNext(second);
    const qint64 d1 = b->IterGetDictionary(second);
    const qint64 d2 = b->IterGetDictionary(second);
    EXPECT_NE(d1, d2);
    EXPECT_EQ(b->DictionaryGetString(d1, QStringLiteral("x")), QStringLiteral("1"));

    const qint64 arr = b->JsonParse(-1, QStringLiteral(R"([{"n":1},{"n":2}])"));
    const qint64 ai = b->IterCreateOverJson(-1, arr);
    EXPECT_EQ(b->IterNext(ai), 0);
    EXPECT_EQ(b->IterGetKey(ai), QString());
    EXPECT_EQ(b->DictionaryGetString(b->IterGetDictionary(ai), QStringLiteral("n")), QStringLiteral("1"));
    EXPECT_EQ(b->IterNext(ai), 1);
    EXPECT_EQ(b->IterNext(ai), -1);
    EXPECT_EQ(b->IterNext(b->IterCreateOverJson(-1, b->JsonCreate(-1))), -1); // empty object

    // Reuse of iterator numbers; closes of unknown numbers do nothing.
    b->IterClose(0);
    b->IterClose(-1);
    b->IterClose(1000);
    EXPECT_EQ(b->IterCreateOverJson(-1, o), 0);
    EXPECT_EQ(b->IterCreateOverJson(-1, o), 4);
    EXPECT_EQ(b->IterNext(77), -1);
    EXPECT_EQ(b->IterGetKey(77), QString());
    EXPECT_EQ(b->IterGetDictionary(77), -1);
}

TEST_F(TimeTest, AddsIntervalsAndTellsWhenTheDayWasLeft)
{
    auto b = bundle();
    struct Case {
        const char* time;
        const char* interval;
        const char* result;
        bool overflowed;
    };
    const Case cases[] = {
        {"08:00:00", "1.5 hours", "09:30:00", false}, {"08:00:00", "2 hours", "10:00:00", false},
        {"08:00:00", "1.0 hours", "09:00:00", false}, {"08:00:00", "0.5 minutes", "08:00:30", false},
        {"08:00:00", "90 second", "08:01:30", false}, {"08:00:00", "1 HOURS", "09:00:00", false},
        {"08:00", "15 Minute extra", "08:15:00", false}, {"23:30:00", "1 hours", "00:30:00", true},
        {"00:10:00", "-15 minutes", "23:55:00", true},  {"12:00:00", "48 hours", "12:00:00", true},
        {"00:00:00", "-0.25 hours", "23:45:00", true},  {"08:00:00", "2 days", "08:00:00", false},
        {"08:00:00", "1 hrs", "08:00:00", false},       {"08:00:00", "1  hours", "08:00:00", false},
    };
    for (const Case& c : cases) {
        b->TimeAdd(QStringLiteral("23:00:00"), QStringLiteral("2 hours")); // leaves the flag set before each case
        EXPECT_EQ(b->TimeAdd(QString::fromLatin1(c.time), QString::fromLatin1(c.interval)), QString::fromLatin1(c.result))
            << c.time << " + " << c.interval;
        EXPECT_EQ(b->TimeAddOverflowed(), c.overflowed) << c.time << " + " << c.interval;
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Invalid date interval from script: 2 days")));
    EXPECT_TRUE(log().contains(QStringLiteral("Invalid date interval from script: 1  hours")));

    EXPECT_THROW(b->TimeAdd(QStringLiteral("25:00:00"), QStringLiteral("1 hours")), platform::UnsupportedFormatException);
    EXPECT_FALSE(b->TimeAddOverflowed());
    EXPECT_THROW(b->TimeAdd(QStringLiteral("08:00:00"), QStringLiteral("5")), platform::OutOfBoundsException);
    EXPECT_THROW(b->TimeAdd(QStringLiteral("08:00:00"), QStringLiteral("abc hours")), platform::UnsupportedFormatException);
    EXPECT_THROW(b->TimeAdd(QStringLiteral("08:00:00"), QStringLiteral("1e300 hours")), platform::UnsupportedFormatException);
    EXPECT_THROW(b->TimeAdd(QStringLiteral("08:00:00"), QStringLiteral("99999999999999999 hours")), platform::OutOfBoundsException);
}

TEST_F(TimeTest, RecordCallsWithoutRecords)
{
    auto b = bundle();
    EXPECT_EQ(b->RecordCount(), 0);
    EXPECT_THROW(b->FirstRecord(), platform::NilObjectException);
    EXPECT_THROW(b->FieldValue(QStringLiteral("id")), platform::NilObjectException);

    b->Records = std::make_shared<platform::db::RecordSet>(QStringList{"dateTime", "duration"},
                                                           QVector<QVector<QVariant>>{{"2024-03-05 08:00:00", 1.5},
                                                                                      {"2024-03-05 09:00:00", 2}});
    b->Records->MoveLast();
    b->Records->MoveNext(); // as the entry browser leaves it: past the last row
    EXPECT_EQ(b->RecordCount(), 2);
    EXPECT_FALSE(b->FirstRecord());
    EXPECT_EQ(b->FieldValue(QStringLiteral("dateTime")), QStringLiteral("2024-03-05 08:00:00"));
    EXPECT_EQ(b->FieldValue(QStringLiteral("duration")), QStringLiteral("1.5"));
    EXPECT_EQ(b->FieldValue(QStringLiteral("nope")), QString());
    EXPECT_FALSE(b->NextRecord());
    EXPECT_TRUE(b->NextRecord());
    b->Records = std::make_shared<platform::db::RecordSet>(QStringList{"id"}, QVector<QVector<QVariant>>{});
    EXPECT_TRUE(b->FirstRecord());
}

class ActivityFixture : public CallsFixture {
protected:
    void SetUp() override
    {
        CallsFixture::SetUp();
        app->Engine->SetActivities(QStringLiteral(
            R"([{"id":101,"name":"Coding","publish":true,"mappings":{"Work:Calls":"DEV-1","work:Calls":"lower"}},)"
            R"({"id":102,"name":"Mail","publish":false,"mappings":{"Work:Calls":"ADM-2"}},)"
            R"({"id":103,"name":"Calls","publish":true},)"
            R"({"id":104,"name":"Dup","publish":true,"mappings":{"Other:Calls":"X"}},)"
            R"({"id":104,"name":"Dup2","publish":true,"mappings":{"Work:Calls":"SECOND"}}])"));
        b = bundle(QString(), {{QStringLiteral("publishTargetName"), QStringLiteral("Work")}});
    }
    ksBundlePtr b;
};

TEST_F(ActivityFixture, MappingsPublishFlagAndFallbacks)
{
    EXPECT_EQ(b->GetActivity(101, QStringLiteral("name")), QStringLiteral("DEV-1"));
    EXPECT_EQ(b->GetActivity(101, QStringLiteral("NAME")), QStringLiteral("DEV-1"));
    EXPECT_EQ(b->GetActivityEx(101, QStringLiteral("name"), false), QStringLiteral("Coding"));
    EXPECT_EQ(b->GetActivityEx(101, QStringLiteral("id"), false), QStringLiteral("101"));
    EXPECT_EQ(b->GetActivityEx(101, QStringLiteral("publish"), false), QStringLiteral("true"));
    EXPECT_EQ(b->TranslateJob(101), QStringLiteral("DEV-1"));

    EXPECT_EQ(b->TranslateJob(102), QString()); // not published
    EXPECT_EQ(b->GetActivity(102, QStringLiteral("name")), QStringLiteral("ADM-2"));

    const qsizetype before = log().size();
    EXPECT_EQ(b->TranslateJob(103), QString()); // no mapping: empty, no log line
    EXPECT_EQ(log().size(), before);
    EXPECT_EQ(b->GetActivity(103, QStringLiteral("name")), QStringLiteral("Calls"));
    EXPECT_THROW(b->GetActivity(103, QStringLiteral("NAME")), platform::KeyNotFoundException);
    EXPECT_THROW(b->GetActivityEx(103, QStringLiteral("colour"), false), platform::KeyNotFoundException);

    // TranslateJob goes on to a later element with the id; GetActivityEx stops at the first.
    EXPECT_EQ(b->TranslateJob(104), QStringLiteral("SECOND"));
    EXPECT_EQ(b->GetActivity(104, QStringLiteral("name")), QStringLiteral("Dup"));

    for (qint64 id : {0, 999})
        EXPECT_EQ(b->TranslateJob(id) + b->GetActivity(id, "name") + b->GetActivityEx(id, "name", false), QString());

    // The destination name matches exactly.
    b->Settings.setValue(QStringLiteral("publishTargetName"), QStringLiteral("WORK"));
    EXPECT_EQ(b->TranslateJob(101), QString());
    b->Settings.Remove(QStringLiteral("publishTargetName"));
    EXPECT_EQ(b->TranslateJob(101), QString());
    EXPECT_THROW(b->GetActivity(101, QStringLiteral("name")), platform::KeyNotFoundException);
}

TEST_F(ActivityFixture, BrokenActivitiesText)
{
    app->Engine->SetActivities(QStringLiteral("[{\"id\":1,\"publish\":true,\"mappings\":{\"Work:Calls\":\"J\"}},"
                                              "{\"name\":\"no id\"},{\"id\":2,\"publish\":true}]"));
    EXPECT_EQ(b->TranslateJob(1), QStringLiteral("J")); // found before the walk reaches the bad element
    EXPECT_THROW(b->TranslateJob(2), platform::KeyNotFoundException); // the walk meets the element without id
    EXPECT_THROW(b->TranslateJob(3), platform::KeyNotFoundException);

    app->Engine->SetActivities(QStringLiteral("[{\"id\":1}]"));
    EXPECT_THROW(b->TranslateJob(1), platform::KeyNotFoundException); // no "publish"

    app->Engine->SetActivities(QStringLiteral("not json"));
    EXPECT_EQ(b->TranslateJob(7), QString());
    EXPECT_EQ(log().last(), QStringLiteral("Error trying to look up activityId 7 -- activities cannot be parsed"));
    const qsizetype before = log().size();
    EXPECT_EQ(b->GetActivity(7, QStringLiteral("name")), QString());
    EXPECT_EQ(log().size(), before);
}

TEST_F(FileTest, NewFilesOnlyWithExactBytes)
{
    auto b = bundle(QString(), {{QStringLiteral("exportName"), QStringLiteral("week.csv")}}, QStringLiteral("Files"));
    const QString existing = path(QStringLiteral("existing.txt"));
    writeFile(existing, "keep me");
    const QString target = path(QStringLiteral("out.txt"));
    prompter.queueSaveAnswer(existing);
    prompter.queueSaveAnswer(target);

    const qint64 h = b->Open(QStringLiteral("exportName"), QStringLiteral("SaveAs"));
    EXPECT_EQ(h, 1);
    const auto dialogs = prompter.saveDialogs();
    ASSERT_EQ(dialogs.size(), 2); // asked again after the existing file
    EXPECT_EQ(dialogs[0].suggestedName, QStringLiteral("week.csv"));
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Bundle 'Files'"));
    EXPECT_EQ(dialogs[0].prompt, QStringLiteral("The bundle 'Files' would like to save a file. Click Cancel to abort saving."));
    const QString refusal = QStringLiteral("File could not be created. \n\nBundle scripts are not allowed to replace files. "
                                           "Please try again and enter a new filename.");
    EXPECT_TRUE(log().contains(refusal));
    EXPECT_TRUE(prompter.messages().contains(refusal));

    EXPECT_EQ(b->WriteLn(h, QStringLiteral("a,b")), h);
    EXPECT_EQ(b->WriteLn(h, QString()), h);
    EXPECT_EQ(b->WriteLn(h, QStringLiteral("\u00e9")), h);
    QFile read(target);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("a,b\n\n\xc3\xa9\n")); // flushed line by line
    EXPECT_TRUE(b->EOF_(h));
    EXPECT_EQ(b->Input(h, QStringLiteral("?")), QString());
    EXPECT_EQ(b->EOL(), QStringLiteral("\n"));
    EXPECT_EQ(b->Close(h), h);
    EXPECT_EQ(b->Close(h), -1);
    EXPECT_EQ(log().last(), QStringLiteral("Tried to close invalid handle: 1"));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));

    // Mode, cancel and bad handles.
    EXPECT_EQ(b->Open(QStringLiteral("exportName"), QStringLiteral("save")), -1);
    EXPECT_EQ(prompter.saveDialogs().size(), 2);
    EXPECT_EQ(b->Open(QStringLiteral("missing"), QStringLiteral("saveas")), -1); // cancelled
    EXPECT_EQ(prompter.saveDialogs().last().suggestedName, QString());
    struct Bad {
        std::function<void()> call;
        QString line;
    };
    const QList<Bad> bad = {
        {[&] { EXPECT_EQ(b->Close(0), -1); }, QStringLiteral("Tried to close invalid handle: 0")},
        {[&] { EXPECT_EQ(b->WriteLn(-1, "x"), -1); }, QStringLiteral("Tried to write to invalid handle: -1")},
        {[&] { EXPECT_TRUE(b->EOF_(9)); }, QStringLiteral("Tried to read status of invalid handle: 9")},
        {[&] { EXPECT_EQ(b->Input(1, "p"), QString()); }, QStringLiteral("Tried to get input from invalid handle: 1")},
    };
    for (const Bad& c : bad) {
        c.call();
        EXPECT_EQ(log().last(), c.line);
    }
}

TEST_F(FileTest, HandlesAreReusedAndOpenFilesCloseWithTheBundle)
{
    auto b = bundle(QString(), {}, QStringLiteral("Files"));
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"})
        prompter.queueSaveAnswer(path(QString::fromLatin1(name)));
    EXPECT_EQ(b->Open(QString(), QStringLiteral("saveas")), 1);
    EXPECT_EQ(b->Open(QString(), QStringLiteral("saveas")), 2);
    EXPECT_EQ(b->NextHandle(), 3);
    b->Close(1);
    EXPECT_EQ(b->NextHandle(), 1);
    EXPECT_EQ(b->Open(QString(), QStringLiteral("SAVEAS")), 1);
    EXPECT_EQ(b->Open(QString(), QStringLiteral("saveAs")), 3);
    b->WriteLn(3, QStringLiteral("last"));
    b.reset();
    QFile f(path(QStringLiteral("4.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("last\n"));

    // A folder that cannot take the file: the reason is logged and shown.
    auto c = bundle(QString(), {}, QStringLiteral("Files2"));
    prompter.queueSaveAnswer(path(QStringLiteral("no/such/folder/x.txt")));
    EXPECT_EQ(c->Open(QString(), QStringLiteral("saveas")), -1);
    EXPECT_TRUE(log().last().startsWith(QStringLiteral("File could not be created. \n\n")));
}

TEST_F(SmallCallsTest, ParamsSettingsBase64AndMessages)
{
    auto b = bundle(QString(), {{QStringLiteral("empty"), QString()}, {QStringLiteral("Token"), QStringLiteral("t0k")}});
    b->Params.setValue(QStringLiteral("startDate"), QStringLiteral("2024-03-04"));
    b->Params.setValue(QStringLiteral("blank"), QString());
    EXPECT_EQ(b->Param(QStringLiteral("STARTDATE")), QStringLiteral("2024-03-04"));
    EXPECT_EQ(b->Param2(QStringLiteral("blank"), QStringLiteral("d")), QString());
    EXPECT_EQ(b->Param2(QStringLiteral("none"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(b->Setting2(QStringLiteral("empty"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(b->Setting(QStringLiteral("token")), QStringLiteral("t0k"));

    const QString text = QString(100, QLatin1Char('x'));
    const QString one = b->Base64_2(text, 0);
    EXPECT_FALSE(one.contains(QLatin1Char('\n')));
    EXPECT_EQ(b->Base64(text), one.left(76) + QStringLiteral("\r\n") + one.mid(76));
    EXPECT_EQ(b->Base64_2(QStringLiteral("abcdef"), 4), QStringLiteral("YWJj\r\nZGVm"));
    EXPECT_EQ(b->Base64Decode(b->Base64(text)), text.toUtf8());
    EXPECT_EQ(b->Base64Decode(b->Base64_2(QStringLiteral("\u00e9!"), 2)), QStringLiteral("\u00e9!").toUtf8());

    b->MsgBoxShown = false;
    EXPECT_EQ(b->MsgBox2(QStringLiteral("hello")), 0);
    EXPECT_TRUE(b->MsgBoxShown);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("hello"));
    EXPECT_EQ(b->StatusLines().last(), QStringLiteral("[Script] hello"));

    Dictionary other;
    other.setValue(QStringLiteral("k"), QStringLiteral("v"));
    b->SetSettings(other);
    other.setValue(QStringLiteral("k2"), QStringLiteral("v2"));
    EXPECT_EQ(b->Setting(QStringLiteral("k2")), QStringLiteral("v2")); // the same table

    // The calls are reachable from a script under their names.
    EXPECT_EQ(run(QStringLiteral("Dim d As Integer = DictionaryCreate(kAny)\nDictSetStr(d, \"a\", \"1\")\n"
                                 "Dim j As Integer = DictionaryToJson(d)\nPrint JsonToString(j)\n"
                                 "Print Str(JsonType(j)) + \" \" + Str(NextHandle()) + \" \" + EOL() + TimeAdd(\"10:00:00\", \"30 minutes\")\n"
                                 "Print Str(EOF(1)) + \" \" + Str(MsgBox2(\"m\"))\n")),
              QStringLiteral("{\"a\":\"1\"}\n43 1 \n10:30:00\nTrue 0\n"));
}

} // namespace

namespace {

// Nested tables are freed recursively, so chains of dictionaries are kept
// to a bounded depth however they are built; cycles add no depth.
TEST_F(DictTest, NestingDepthIsBoundedWhicheverWayAChainGrows)
{
    auto b = bundle();
    // Top down: each new dictionary goes below the last one.
    const qint64 top = b->DictionaryCreate(-1);
    qint64 leaf = top;
    int added = 0;
    try {
        for (; added < 5000; ++added) {
            const qint64 next = b->DictionaryCreate(-1);
            b->DictionarySetDictionary(leaf, QStringLiteral("c"), next);
            b->DictionaryClose(next == top ? -1 : leaf == top ? -1 : leaf);
            leaf = next;
        }
    } catch (const platform::OutOfBoundsException&) {
    }
    EXPECT_GT(added, 1000);
    EXPECT_LT(added, 1100);
    EXPECT_THROW(b->JsonToString(b->DictionaryToJson(top)), platform::OutOfBoundsException); // deeper than the writer goes

    // Bottom up: each new dictionary takes the chain so far.
    qint64 chain = b->DictionaryCreate(-1);
    EXPECT_THROW(
        for (int i = 0; i < 5000; ++i) {
            const qint64 up = b->DictionaryCreate(-1);
            b->DictionarySetDictionary(up, QStringLiteral("c"), chain);
            b->DictionaryClose(chain);
            chain = up;
        },
        platform::OutOfBoundsException);

    // Putting a deep chain below another deep one is refused as well.
    EXPECT_THROW(b->DictionarySetDictionary(chain, QStringLiteral("other"), top), platform::OutOfBoundsException);

    // Cycles are allowed and add nothing.
    const qint64 self = b->DictionaryCreate(-1);
    for (int i = 0; i < 3000; ++i)
        b->DictionarySetDictionary(self, QStringLiteral("me"), self);
    const qint64 a = b->DictionaryCreate(-1);
    const qint64 c = b->DictionaryCreate(-1);
    for (int i = 0; i < 2000; ++i) {
        b->DictionarySetDictionary(a, QStringLiteral("c"), c);
        b->DictionarySetDictionary(c, QStringLiteral("a"), a);
    }
    b->DictionaryRemoveAt(self, 0);
    b->DictionaryRemoveAt(a, 0);
    b.reset(); // the chains tear down without exhausting the stack
}

TEST_F(DictTest, TooDeepNestingIsARuntimeErrorOfTheScript)
{
    EXPECT_EQ(run(QStringLiteral("Dim leaf As Integer = DictionaryCreate(kAny)\n"
                                 "For i As Integer = 1 To 100000\n"
                                 "  Dim n As Integer = DictionaryCreate(kAny)\n"
                                 "  DictSetDict(leaf, \"c\", n)\n"
                                 "  leaf = n\n"
                                 "Next\n"
                                 "Print \"unreached\"\n"),
                  true),
              QString());
}

} // namespace
