#include "PlistTestUtil.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

using plisttest::EmptyPlist;

namespace {

QString entry(plistDict& node, const QString& key)
{
    return node.types.Lookup(key, QStringLiteral("<none>")).toString() + u':'
        + node.values.Lookup(key, QStringLiteral("<none>")).toString();
}

} // namespace

TEST(PlistTyped, GettersStoreTheirDefaultForAMissingKey)
{
    EmptyPlist f;
    plistDict& n = f.root();
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 7, 2));

    EXPECT_TRUE(n.GetBoolean(QStringLiteral("b1")));
    EXPECT_FALSE(n.GetBoolean(QStringLiteral("b2"), false));
    EXPECT_EQ(n.GetString(QStringLiteral("s1")), QString());
    EXPECT_EQ(n.GetString(QStringLiteral("s2"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(n.GetData(QStringLiteral("d1"), QStringLiteral("raw")), QStringLiteral("raw"));
    EXPECT_EQ(n.GetInteger(QStringLiteral("i1")), 0);
    EXPECT_EQ(n.GetInteger(QStringLiteral("i2"), -9007199254740993LL), -9007199254740993LL);
    EXPECT_EQ(n.GetDouble(QStringLiteral("r1"), 2.25), 2.25);
    EXPECT_EQ(n.GetReal(QStringLiteral("r2")), 0.0);
    EXPECT_EQ(n.GetColor(QStringLiteral("c1"), plistColor{5, 16, 255}), (plistColor{5, 16, 255}));
    EXPECT_EQ(n.GetColor(QStringLiteral("c2")), plistColor());
    EXPECT_EQ(n.GetDate(QStringLiteral("t1"), date), date);

    const struct {
        const char* key;
        const char* stored;
    } expected[] = {
        {"b1", "boolean:true"},   {"b2", "boolean:false"}, {"s1", "string:"},
        {"s2", "string:dflt"},    {"d1", "string:raw"},    {"i1", "integer:0"},
        {"i2", "integer:-9007199254740993"},               {"r1", "real:2.25"},
        {"r2", "real:0"},         {"c1", "string:0510FF"}, {"c2", "string:000000"},
        {"t1", "date:2024-03-05T09:07:02Z"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(entry(n, QString::fromLatin1(e.key)), QString::fromLatin1(e.stored)) << e.key;
    EXPECT_FALSE(f.file->error);

    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = n.GetDate(QStringLiteral("t2"));
    EXPECT_LE(std::llabs(now.secsTo(before)), 1);
    EXPECT_EQ(now.time().msec(), 0);
}

TEST(PlistTyped, GettersConvertStoredTexts)
{
    auto root = plisttest::loadNode(QStringLiteral(
        "<key>t</key><string>TRUE</string>\n<key>bt</key><true/>\n<key>bu</key><boolean>TRUE</boolean>\n"
        "<key>by</key><boolean>yes</boolean>\n<key>i</key><integer>7.9</integer>\n<key>n</key><integer>-7.9</integer>\n"
        "<key>s</key><string>12</string>\n<key>big</key><integer>9223372036854775807</integer>\n"
        "<key>junk</key><integer>abc</integer>\n<key>dbl</key><double>0.1</double>\n<key>c</key><string>FF8000</string>\n"
        "<key>lc</key><string>ff8000</string>\n<key>d</key><date>2024-03-05T09:07:02Z</date>\n"
        "<key>dz</key><date>2024-03-05T09:07:02</date>\n<key>day</key><date>2024-03-05</date>\n"
        "<key>bad</key><date>yesterday</date>\n"
        "</dict>\n"));
    plistDict& n = *root;
    EXPECT_TRUE(n.GetBoolean(QStringLiteral("bt")));
    EXPECT_TRUE(n.GetBoolean(QStringLiteral("bu")));
    EXPECT_FALSE(n.GetBoolean(QStringLiteral("by")));
    EXPECT_EQ(n.GetInteger(QStringLiteral("i")), 7);
    EXPECT_EQ(n.GetInteger(QStringLiteral("n")), -7);
    EXPECT_EQ(n.GetInteger(QStringLiteral("s")), 12);
    EXPECT_EQ(n.GetInteger(QStringLiteral("big")), 9223372036854775807LL);
    EXPECT_EQ(n.GetInteger(QStringLiteral("junk")), 0);
    EXPECT_DOUBLE_EQ(n.GetDouble(QStringLiteral("dbl")), 0.1);
    EXPECT_DOUBLE_EQ(n.GetReal(QStringLiteral("i")), 7.9);
    EXPECT_EQ(n.GetColor(QStringLiteral("c")), (plistColor{255, 128, 0}));
    EXPECT_EQ(n.GetColor(QStringLiteral("lc")), (plistColor{255, 128, 0}));
    const QDateTime expected(QDate(2024, 3, 5), QTime(9, 7, 2));
    EXPECT_EQ(n.GetDate(QStringLiteral("d")), expected);
    EXPECT_EQ(n.GetDate(QStringLiteral("dz")), expected);
    EXPECT_EQ(n.GetDate(QStringLiteral("day")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(n.GetString(QStringLiteral("bt")), QStringLiteral("true"));
    EXPECT_FALSE(n.GetDate(QStringLiteral("bad")).isValid());
}

TEST(PlistTyped, GettersRefuseUnsuitableEntries)
{
    EmptyPlist f;
    plistDict& n = f.root();
    n.SetString(QStringLiteral("s"), QStringLiteral("text"));
    n.SetDate(QStringLiteral("d"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    n.AddChild(QStringLiteral("settings"));
    n.SetInteger(QStringLiteral("i"), 3);
    n.SetString(QStringLiteral("odd"), QStringLiteral("2024-13-45"));

    struct Case {
        std::function<void()> read;
        QString message;
    };
    const Case cases[] = {
        {[&] { EXPECT_FALSE(n.GetBoolean(QStringLiteral("s"))); }, QStringLiteral("Type Mismatch: s is a string")},
        {[&] { EXPECT_EQ(n.GetColor(QStringLiteral("i")), plistColor()); }, QStringLiteral("Type Mismatch: i is a integer")},
        {[&] { EXPECT_EQ(n.GetDouble(QStringLiteral("d")), -1.0); }, QStringLiteral("Type Mismatch: d is a date")},
        {[&] { EXPECT_EQ(n.GetInteger(QStringLiteral("d")), -1); }, QStringLiteral("Type Mismatch: d is a date")},
        {[&] { EXPECT_EQ(n.GetReal(QStringLiteral("d")), -1.0); }, QStringLiteral("Type Mismatch: d is a date")},
        {[&] { EXPECT_EQ(n.GetInteger(QStringLiteral("settings")), 0); }, QStringLiteral("Illegal Type: settings is a dict")},
        {[&] { EXPECT_FALSE(n.GetDate(QStringLiteral("settings")).isValid()); }, QStringLiteral("Illegal Type: settings is a dict")},
        {[&] { EXPECT_EQ(n.GetValue(QStringLiteral("settings")), QString()); }, QStringLiteral("Key settings does not exist")},
        {[&] { EXPECT_FALSE(n.GetDate(QStringLiteral("odd")).isValid()); },
         QStringLiteral("Could not create date object from odd(2024-13-45)")},
    };
    for (const Case& c : cases) {
        f.file->error = false;
        c.read();
        EXPECT_TRUE(f.file->error);
        EXPECT_EQ(f.file->errorMessage, c.message);
    }
    // Refusals change nothing.
    EXPECT_EQ(entry(n, QStringLiteral("s")), QStringLiteral("string:text"));
    EXPECT_EQ(n.GetType(QStringLiteral("settings")), QStringLiteral("dict"));

    // A successful read clears the error state, except GetBoolean on an existing entry.
    n.GetString(QStringLiteral("s"));
    EXPECT_FALSE(f.file->error);
    n.SetBoolean(QStringLiteral("b"), true);
    n.GetBoolean(QStringLiteral("s"));
    EXPECT_TRUE(n.GetBoolean(QStringLiteral("b")));
    EXPECT_TRUE(f.file->error);
}

TEST(PlistTyped, SettersKeepTheTypeAKeyWasFirstGiven)
{
    EmptyPlist f;
    plistDict& n = f.root();
    n.SetString(QStringLiteral("s"), QStringLiteral("text"));
    n.SetBoolean(QStringLiteral("s"), true);
    EXPECT_EQ(f.file->errorMessage, QStringLiteral("Type Mismatch: s is a string"));
    EXPECT_EQ(entry(n, QStringLiteral("s")), QStringLiteral("string:text"));
    EXPECT_FALSE(n.searched.Value(QStringLiteral("s")).toBool());

    n.SetReal(QStringLiteral("r"), 1.5);
    n.SetDouble(QStringLiteral("r"), 2.5);
    EXPECT_EQ(entry(n, QStringLiteral("r")), QStringLiteral("real:2.5"));
    EXPECT_FALSE(f.file->error);

    n.SetInteger(QStringLiteral("i"), -3);
    EXPECT_EQ(entry(n, QStringLiteral("i")), QStringLiteral("integer:-3"));
    n.SetInteger(QStringLiteral("i"), 2.4);
    EXPECT_EQ(entry(n, QStringLiteral("i")), QStringLiteral("integer:2"));
    n.SetInteger(QStringLiteral("i"), -0.4);
    EXPECT_EQ(entry(n, QStringLiteral("i")), QStringLiteral("integer:0"));

    n.SetData(QStringLiteral("i"), QStringLiteral("raw"));
    EXPECT_EQ(entry(n, QStringLiteral("i")), QStringLiteral("data:raw"));

    n.SetColor(QStringLiteral("c"), plistColor{5, 16, 255});
    EXPECT_EQ(n.GetColor(QStringLiteral("c")), (plistColor{5, 16, 255}));

    n.SetDate(QStringLiteral("t"), QDateTime(QDate(87, 3, 5), QTime(9, 7, 2)));
    EXPECT_EQ(entry(n, QStringLiteral("t")), QStringLiteral("date:87-03-05T09:07:02Z"));
    EXPECT_THROW(n.SetDate(QStringLiteral("t"), QDateTime()), platform::NilObjectException);

    // Reals that older files hold as "double" elements take new values.
    auto old = plisttest::loadNode(QStringLiteral("<key>x</key><double>1</double>\n</dict>\n"));
    old->SetDouble(QStringLiteral("x"), 3.5);
    EXPECT_EQ(old->GetDouble(QStringLiteral("x")), 3.5);
}

TEST(PlistTyped, Lists)
{
    EmptyPlist f;
    plistDict& n = f.root();
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    n.SetList(QStringLiteral("l"), abc, 0, 1);
    QStringList out{QStringLiteral("stale")};
    n.GetList(QStringLiteral("l"), out, 0);
    EXPECT_EQ(out, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    n.GetList(QStringLiteral("l"), out, 1);
    EXPECT_EQ(out, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")}));

    n.SetList(QStringLiteral("l"), abc, 7, 99);
    n.GetList(QStringLiteral("l"), out, 0);
    EXPECT_EQ(out, abc);
    n.SetList(QStringLiteral("e"), QStringList(), 0, 0);
    EXPECT_EQ(n.child(QStringLiteral("e"))->count(), 0);

    // A dict under the key is replaced whole by the array.
    n.child(QStringLiteral("d"))->child(QStringLiteral("deep"))->SetString(QStringLiteral("x"), QStringLiteral("y"));
    n.SetList(QStringLiteral("d"), abc, 0, 2);
    EXPECT_TRUE(n.child(QStringLiteral("d"))->isArray);
    EXPECT_EQ(n.child(QStringLiteral("d"))->index(0), nullptr);

    // A key that looks like a number is replaced like any other.
    n.SetString(QStringLiteral("7"), QStringLiteral("leaf"));
    n.SetList(QStringLiteral("7"), abc, 0, 0);
    EXPECT_FALSE(f.file->error);
    EXPECT_EQ(n.GetType(QStringLiteral("7")), QStringLiteral("array"));

    // A missing key gives an empty list and an empty dict entry.
    n.GetList(QStringLiteral("missing"), out, 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(n.GetType(QStringLiteral("missing")), QStringLiteral("dict"));

    // The read is bounded by the count at its start, even where a missing
    // index is added on the way.
    plistDict* holes = n.child(QStringLiteral("holes"));
    holes->SetString(QStringLiteral("0"), QStringLiteral("zero"));
    holes->SetString(QStringLiteral("5"), QStringLiteral("five"));
    n.GetList(QStringLiteral("holes"), out, 0);
    EXPECT_EQ(out, (QStringList{QStringLiteral("zero"), QString()}));

    // A leaf under the key: the nil-object failure, the caller's list unchanged.
    n.SetString(QStringLiteral("leaf"), QStringLiteral("x"));
    out = QStringList{QStringLiteral("kept")};
    EXPECT_THROW(n.GetList(QStringLiteral("leaf"), out, 0), platform::NilObjectException);
    EXPECT_EQ(out, QStringList{QStringLiteral("kept")});
}
