#include "report/run/AggregateZRP.h"

#include <gtest/gtest.h>

namespace {

AggregateZRP fed(qint64 kind, const QList<QVariant>& values)
{
    AggregateZRP a;
    a.AggregateType = kind;
    for (const QVariant& v : values)
        a.Feed(v);
    return a;
}

TEST(AggregateTest, GroupOfTwoNullSevenGivesEveryKind)
{
    const QList<QVariant> values{QVariant(2), QVariant(), QVariant(7)};
    struct Case {
        qint64 kind;
        const char* text;
    } cases[] = {{AggregateZRP::Sum, "9"}, {AggregateZRP::Count_, "3"}, {AggregateZRP::Average, "3"},
                 {AggregateZRP::Minimum, "0"}, {AggregateZRP::Maximum, "7"}};
    for (const Case& c : cases) {
        const AggregateZRP a = fed(c.kind, values);
        EXPECT_EQ(a.GetReportValue(QString()), QString::fromLatin1(c.text)) << c.kind;
        EXPECT_EQ(a.Count, 3);
        EXPECT_FALSE(a.vLastValue.isNull() && a.vLastValue.isValid());
        EXPECT_EQ(a.vLastValue.toInt(), 7);
    }
}

TEST(AggregateTest, RunningValueFollowsTheKind)
{
    EXPECT_EQ(fed(AggregateZRP::Average, {1, 2}).GetReportValue(QString()), QStringLiteral("1.5"));
    AggregateZRP min = fed(AggregateZRP::Minimum, {5, 3, 8});
    EXPECT_EQ(min.Value.toDouble(), 3.0);
    EXPECT_EQ(min.vLastValue.toInt(), 8);
    AggregateZRP count = fed(AggregateZRP::Count_, {10, 20, 30});
    EXPECT_EQ(count.Value.toDouble(), 10.0); // set by the first value and kept
    EXPECT_EQ(count.GetReportValue(QStringLiteral("0.00")), QStringLiteral("3.00"));
    EXPECT_EQ(fed(AggregateZRP::Minimum, {42}).Value.toDouble(), 42.0);
    EXPECT_EQ(fed(AggregateZRP::Sum, {QStringLiteral("1.5"), QStringLiteral("abc"), true}).Value.toDouble(), 2.5);
}

TEST(AggregateTest, KindsOutsideTheTableGiveNoText)
{
    AggregateZRP a = fed(7, {1, 2});
    EXPECT_EQ(a.GetAggregateType(), QString());
    EXPECT_EQ(a.GetReportValue(QStringLiteral("#")), QString());
    EXPECT_EQ(AggregateZRP().GetReportValue(QString()), QStringLiteral("0"));
    AggregateZRP count;
    count.AggregateType = AggregateZRP::Count_;
    EXPECT_EQ(count.GetReportValue(QString()), QStringLiteral("0"));
}

TEST(AggregateTest, KindFromDesignTextIgnoresCase)
{
    EXPECT_EQ(AggregateZRP::KindFromText(QStringLiteral("SUM")), AggregateZRP::Sum);
    EXPECT_EQ(AggregateZRP::KindFromText(QStringLiteral("avg")), AggregateZRP::Average);
    EXPECT_EQ(AggregateZRP::KindFromText(QStringLiteral("Min")), AggregateZRP::Minimum);
    EXPECT_EQ(AggregateZRP::KindFromText(QStringLiteral("MAX")), AggregateZRP::Maximum);
    EXPECT_EQ(AggregateZRP::KindFromText(QStringLiteral("count")), AggregateZRP::Count_);
    EXPECT_EQ(AggregateZRP::KindFromText(QStringLiteral("Median")), AggregateZRP::Sum);
}

} // namespace
