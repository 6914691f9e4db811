#include "platform/Dictionary.h"
#include "platform/Exceptions.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "TestSupport.h" // readable Qt values in failure messages

#include <cmath>
#include <functional>
#include <limits>

using platform::Dictionary;

namespace {

QStringList keyTexts(const Dictionary& d)
{
    QStringList out;
    for (const QVariant& k : d.Keys())
        out << k.toString();
    return out;
}

// Every position agrees with every lookup: Key(i)/ValueAt(i) and Value(Key(i)).
void expectConsistent(const Dictionary& d)
{
    ASSERT_EQ(d.Keys().size(), d.Count());
    ASSERT_EQ(d.Values().size(), d.Count());
    for (qint64 i = 0; i < d.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Dictionary::normalizedKey(d.Key(i)), Dictionary::normalizedKey(d.Keys()[i]));
        EXPECT_EQ(d.ValueAt(i), d.Values()[i]);
        EXPECT_TRUE(d.HasKey(d.Key(i)));
        EXPECT_EQ(d.Value(d.Key(i)), d.ValueAt(i));
    }
}

TEST(Dictionary, KeepsInsertionOrderAndTheFirstKeyForm)
{
    Dictionary d;
    d.setValue(QStringLiteral("zeta"), 1);
    d.setValue(QStringLiteral("Alpha"), 2);
    d.setValue(7, 3);
    d.setValue(QStringLiteral("mid"), 4);
    d.setValue(QStringLiteral("ALPHA"), 20); // replaces, keeps place and the key as first written
    d.setValue(7.0, 30);                      // the same number
    EXPECT_EQ(d.Count(), 4);
    EXPECT_EQ(keyTexts(d), (QStringList{QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("7"), QStringLiteral("mid")}));
    EXPECT_EQ(d.Values(), (QVector<QVariant>{1, 20, 30, 4}));
    expectConsistent(d);
}

TEST(Dictionary, WhichKeysAreTheSame)
{
    struct Case {
        const char* what;
        QVariant first;
        QVariant second;
        bool same;
    };
    const Case cases[] = {
        {"text in another case", QStringLiteral("Activity"), QStringLiteral("aCTIVITY"), true},
        {"accented text in another case", QStringLiteral("Ärger"), QStringLiteral("äRGER"), true},
        {"text differs", QStringLiteral("abc"), QStringLiteral("abd"), false},
        {"text with a trailing blank", QStringLiteral("abc"), QStringLiteral("abc "), false},
        {"empty text and nil", QString(), QVariant(), false},
        {"int and int64", 5, qint64(5), true},
        {"int and whole double", 5, 5.0, true},
        {"double and double", 0.1, 0.1, true},
        {"close doubles", 0.1, 0.1 + 1e-16, false},
        {"number and its text", 5, QStringLiteral("5"), false},
        {"true and 1", true, 1, false},
        {"true and \"True\"", true, QStringLiteral("True"), false},
        {"huge opposite doubles", 1e300, -1e300, false},
        {"huge double and the largest int64", 1e300, std::numeric_limits<qint64>::max(), false},
        {"2^63 and the smallest int64", 9223372036854775808.0, std::numeric_limits<qint64>::min(), false},
        {"-2^63 as double and as int64", -9223372036854775808.0, std::numeric_limits<qint64>::min(), true},
        {"NaN and the smallest int64", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<qint64>::min(), false},
        {"infinities", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), false},
        {"two different dictionaries", QVariant::fromValue(Dictionary()), QVariant::fromValue(Dictionary()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dictionary d;
        d.setValue(c.first, QStringLiteral("first"));
        d.setValue(c.second, QStringLiteral("second"));
        EXPECT_EQ(d.Count(), c.same ? 1 : 2);
        EXPECT_EQ(d.Value(c.first).toString(), c.same ? QStringLiteral("second") : QStringLiteral("first"));
        EXPECT_TRUE(d.HasKey(c.second));
        expectConsistent(d);
    }
}

TEST(Dictionary, ADictionaryKeyIsFoundThroughAnotherHandleToTheSameTable)
{
    Dictionary inner;
    Dictionary d;
    d.setValue(QVariant::fromValue(inner), 1);
    Dictionary alias = inner;
    alias.setValue(QStringLiteral("changed"), true);
    EXPECT_TRUE(d.HasKey(QVariant::fromValue(alias)));
    EXPECT_FALSE(d.HasKey(QVariant::fromValue(Dictionary())));
}

TEST(Dictionary, CopiesShareOneTable)
{
    Dictionary a;
    Dictionary b = a;
    b.setValue(QStringLiteral("k"), 1);
    EXPECT_EQ(a.Value(QStringLiteral("K")), QVariant(1));
    EXPECT_TRUE(a.sameTable(b));

    // Through a QVariant, as values of other dictionaries travel.
    Dictionary outer;
    outer.setValue(QStringLiteral("inner"), QVariant::fromValue(a));
    Dictionary fetched = outer.Value(QStringLiteral("inner")).value<Dictionary>();
    fetched.setValue(QStringLiteral("added"), 2);
    fetched.Remove(QStringLiteral("k"));
    EXPECT_EQ(keyTexts(a), QStringList{QStringLiteral("added")});

    a.Clear();
    EXPECT_EQ(b.Count(), 0);
    EXPECT_FALSE(Dictionary().sameTable(Dictionary())) << "each new dictionary is its own table";
}

TEST(Dictionary, RemovalKeepsPositionsAndLookupsInStep)
{
    const QStringList start{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("D"), QStringLiteral("e")};
    struct Case {
        std::vector<const char*> remove;
        QStringList left;
    };
    const Case cases[] = {
        {{"A"}, {"B", "c", "D", "e"}},
        {{"c"}, {"a", "B", "D", "e"}},
        {{"E"}, {"a", "B", "c", "D"}},
        {{"b", "d"}, {"a", "c", "e"}},
        {{"a", "b", "c", "d", "e"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringList(c.left).join(',').toStdString());
        Dictionary d;
        for (qsizetype i = 0; i < start.size(); ++i)
            d.setValue(start[i], start[i] + QStringLiteral("-value"));
        for (const char* key : c.remove)
            d.Remove(QString::fromLatin1(key));
        EXPECT_EQ(keyTexts(d), c.left);
        expectConsistent(d);
        for (const QString& k : c.left)
            EXPECT_EQ(d.Value(k.toLower()).toString(), k + QStringLiteral("-value"));

        // A key removed and added again goes to the end.
        d.setValue(QString::fromLatin1(c.remove.front()), QStringLiteral("again"));
        EXPECT_EQ(d.Key(d.Count() - 1).toString(), QString::fromLatin1(c.remove.front()));
        EXPECT_EQ(d.ValueAt(d.Count() - 1).toString(), QStringLiteral("again"));
        expectConsistent(d);
    }
}

TEST(Dictionary, MissingKeysAndBadIndexes)
{
    Dictionary d;
    d.setValue(QStringLiteral("only"), 1);
    EXPECT_THROW(d.Value(QStringLiteral("other")), platform::KeyNotFoundException);
    EXPECT_THROW(d.Remove(QStringLiteral("other")), platform::KeyNotFoundException);
    EXPECT_FALSE(d.removeIfPresent(QStringLiteral("other")));
    EXPECT_EQ(d.Lookup(QStringLiteral("other"), 42), QVariant(42));
    EXPECT_EQ(d.Lookup(QStringLiteral("ONLY"), 42), QVariant(1));
    for (qint64 i : {qint64(-1), qint64(1), std::numeric_limits<qint64>::max()}) {
        EXPECT_THROW(d.Key(i), platform::OutOfBoundsException) << i;
        EXPECT_THROW(d.ValueAt(i), platform::OutOfBoundsException) << i;
    }
    EXPECT_EQ(d.Count(), 1);
    EXPECT_TRUE(d.removeIfPresent(QStringLiteral("ONLY")));
    EXPECT_EQ(d.Count(), 0);
}

TEST(Dictionary, Nil)
{
    Dictionary nil = Dictionary::nil();
    EXPECT_TRUE(nil.isNil());
    EXPECT_FALSE(static_cast<bool>(nil));
    EXPECT_FALSE(Dictionary().isNil());
    Dictionary copy = nil;
    EXPECT_TRUE(copy.isNil());

    // Questions that have an answer without a table.
    EXPECT_EQ(nil.Count(), 0);
    EXPECT_FALSE(nil.HasKey(QStringLiteral("x")));
    EXPECT_EQ(nil.Lookup(QStringLiteral("x"), 3), QVariant(3));
    EXPECT_TRUE(nil.Keys().isEmpty());
    EXPECT_FALSE(nil.removeIfPresent(QStringLiteral("x")));

    // Everything else is a nil-object failure, not a crash.
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"Value", [&] { nil.Value(QStringLiteral("x")); }},
        {"setValue", [&] { nil.setValue(QStringLiteral("x"), 1); }},
        {"Remove", [&] { nil.Remove(QStringLiteral("x")); }},
        {"Clear", [&] { nil.Clear(); }},
        {"Key", [&] { nil.Key(0); }},
        {"ValueAt", [&] { nil.ValueAt(0); }},
    };
    for (const auto& [name, op] : ops)
        EXPECT_THROW(op(), platform::NilObjectException) << name;
}

} // namespace

TEST(Dictionary, DeepNestingIsFreedWithoutRecursion)
{
    // A chain far deeper than the stack could unwind recursively.
    Dictionary kept;
    kept.setValue(QStringLiteral("alive"), 1);
    {
        Dictionary outer;
        Dictionary current = outer;
        for (int i = 0; i < 300000; ++i) {
            Dictionary next;
            current.setValue(QStringLiteral("child"), QVariant::fromValue(next));
            current = next;
        }
        // A table that someone else still holds survives its holder.
        current.setValue(QStringLiteral("shared"), QVariant::fromValue(kept));
    }
    EXPECT_EQ(kept.Value(QStringLiteral("alive")).toInt(), 1);
    EXPECT_EQ(kept.Count(), 1);
}
