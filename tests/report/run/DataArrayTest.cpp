#include "platform/Exceptions.h"
#include "report/run/DataArrayZRP.h"

#include <gtest/gtest.h>

using platform::Dictionary;
using ReportRun::DataArrayZRP;
using ReportRun::RecordArray;
using ReportRun::RecordArrayPtr;

namespace {

Dictionary record(const QString& name, const QVariant& amount)
{
    Dictionary d;
    d.setValue(QStringLiteral("Name"), name);
    d.setValue(QStringLiteral("Amount"), amount);
    return d;
}

RecordArrayPtr threeRecords()
{
    auto records = std::make_shared<RecordArray>();
    records->append(record(QStringLiteral("first"), 1));
    records->append(record(QStringLiteral("second"), 2));
    records->append(record(QStringLiteral("third"), 3));
    return records;
}

QString nameAtCursor(DataArrayZRP& set)
{
    return set.Field(QStringLiteral("Name"))->StringValue();
}

} // namespace

TEST(DataArrayZRP, CursorStatesFollowTheMoves)
{
    DataArrayZRP empty;
    EXPECT_TRUE(empty.BOF());
    EXPECT_TRUE(empty.EOF_());
    EXPECT_TRUE(empty.CurrentRecord().isNil());
    empty.MoveLast();
    EXPECT_EQ(empty.Cursor(), -1);
    EXPECT_TRUE(empty.BOF() && empty.EOF_());

    const Dictionary appended = record(QStringLiteral("only"), 5);
    empty.Append(appended);
    EXPECT_FALSE(empty.BOF());
    EXPECT_FALSE(empty.EOF_());
    EXPECT_TRUE(empty.CurrentRecord().sameTable(appended));

    DataArrayZRP set(threeRecords());
    EXPECT_EQ(set.Cursor(), 0);
    EXPECT_EQ(set.RecordCount(), 3u);
    set.MoveNext();
    set.MoveNext();
    set.MoveNext();
    EXPECT_TRUE(set.EOF_());
    EXPECT_FALSE(set.BOF());
    EXPECT_TRUE(set.CurrentRecord().isNil());
    EXPECT_THROW(set.Field(QStringLiteral("Name")), platform::NilObjectException);
    EXPECT_THROW(set.FieldCount(), platform::NilObjectException);
    EXPECT_THROW(set.IdxField(0), platform::NilObjectException);
    set.MovePrevious();
    EXPECT_EQ(nameAtCursor(set), QStringLiteral("third"));

    set.MoveFirst();
    set.MovePrevious();
    EXPECT_TRUE(set.BOF() && set.EOF_());
    set.MovePrevious(); // -2: neither end, and no record to read
    EXPECT_FALSE(set.BOF());
    EXPECT_FALSE(set.EOF_());
    EXPECT_THROW(set.CurrentRecord(), platform::OutOfBoundsException);
    EXPECT_THROW(set.DeleteRecord(), platform::OutOfBoundsException);
    EXPECT_EQ(set.RecordCount(), 3u);

    DataArrayZRP none(std::make_shared<RecordArray>());
    EXPECT_FALSE(none.BOF());
    EXPECT_TRUE(none.EOF_());
    EXPECT_EQ(none.RecordCount(), 0u);
    EXPECT_TRUE(none.CurrentRecord().isNil());
}

TEST(DataArrayZRP, AppendAndDeleteKeepTheCursorWhereItStands)
{
    auto records = threeRecords();
    DataArrayZRP set(records);
    set.MoveNext();
    set.DeleteRecord();
    EXPECT_EQ(set.Cursor(), 1);
    EXPECT_EQ(set.RecordCount(), 2u);
    EXPECT_EQ(nameAtCursor(set), QStringLiteral("third"));
    EXPECT_EQ(records->size(), 2); // the shared array itself changed

    set.MoveNext(); // one past the last
    EXPECT_TRUE(set.EOF_());
    set.Append(record(QStringLiteral("fourth"), 4));
    EXPECT_EQ(nameAtCursor(set), QStringLiteral("fourth"));

    set.MoveNext();
    EXPECT_THROW(set.DeleteRecord(), platform::OutOfBoundsException);
    EXPECT_EQ(set.RecordCount(), 3u);
}

TEST(DataArrayZRP, SharesTheCallersArrayAndNeverEmptiesIt)
{
    auto records = threeRecords();
    DataArrayZRP set(records);
    // The creator's later changes show at once.
    records->append(record(QStringLiteral("late"), 9));
    EXPECT_EQ(set.RecordCount(), 4u);
    set.MoveLast();
    EXPECT_EQ(nameAtCursor(set), QStringLiteral("late"));

    // The same array again: still held, still whole, cursor back on the first.
    set.SetDataSource(records);
    EXPECT_EQ(records->size(), 4);
    EXPECT_EQ(set.RecordCount(), 4u);
    EXPECT_EQ(nameAtCursor(set), QStringLiteral("first"));

    // Another array: the earlier one stays the caller's, untouched.
    auto other = std::make_shared<RecordArray>();
    other->append(record(QStringLiteral("other"), 7));
    set.SetDataSource(other);
    EXPECT_EQ(records->size(), 4);
    EXPECT_EQ(nameAtCursor(set), QStringLiteral("other"));

    // No array: whatever reads the records says so; a new array mends it.
    set.SetDataSource(nullptr);
    EXPECT_TRUE(!set.BOF());
    EXPECT_THROW(set.EOF_(), platform::NilObjectException);
    EXPECT_THROW(set.RecordCount(), platform::NilObjectException);
    EXPECT_THROW(set.Append(Dictionary()), platform::NilObjectException);
    EXPECT_THROW(set.MoveLast(), platform::NilObjectException);
    EXPECT_THROW(set.Field(QStringLiteral("Name")), platform::NilObjectException);
    set.SetDataSource(other);
    EXPECT_EQ(set.RecordCount(), 1u);

    // The current record is the shared record itself.
    set.CurrentRecord().setValue(QStringLiteral("Name"), QStringLiteral("renamed"));
    EXPECT_EQ(other->at(0).Value(QStringLiteral("Name")).toString(), QStringLiteral("renamed"));
}

TEST(DataArrayZRP, FieldsAreDetachedCopiesByNameOrPosition)
{
    auto records = std::make_shared<RecordArray>();
    Dictionary row;
    row.setValue(QStringLiteral("Name"), QStringLiteral("Tea"));
    row.setValue(QStringLiteral(""), 1);
    row.setValue(QStringLiteral("When"), QStringLiteral("2024-03-07 14:05:09"));
    records->append(row);
    DataArrayZRP set(records);

    EXPECT_EQ(set.FieldCount(), 3u);
    auto byName = set.Field(QStringLiteral("name")); // matched as the record matches its keys
    EXPECT_EQ(byName->Name(), QStringLiteral("name"));
    EXPECT_EQ(byName->Value().toString(), QStringLiteral("Tea"));
    EXPECT_FALSE(set.Field(QStringLiteral("missing"))->Value().isValid());

    EXPECT_EQ(set.IdxField(0)->Name(), QStringLiteral("Name")); // 0 is the first key
    EXPECT_EQ(set.IdxField(1), nullptr);                          // an empty key
    EXPECT_EQ(set.IdxField(2)->DateValue(), QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
    EXPECT_THROW(set.IdxField(3), platform::OutOfBoundsException);

    // Two reads are two objects, and a setter changes the field only.
    auto again = set.Field(QStringLiteral("Name"));
    EXPECT_NE(again.get(), byName.get());
    byName->setStringValue(QStringLiteral("Coffee"));
    EXPECT_EQ(again->StringValue(), QStringLiteral("Tea"));
    EXPECT_EQ(row.Value(QStringLiteral("Name")).toString(), QStringLiteral("Tea"));
}

TEST(DataArrayZRP, FieldConversionsFollowTheVariantRules)
{
    ReportRun::DataArrayFieldZRP f;
    struct Case {
        QVariant value;
        bool boolean;
        double number;
        qint64 whole;
        qint64 currency;
        QString text;
    };
    const Case cases[] = {
        {QVariant(), false, 0.0, 0, 0, QString()},
        {QVariant(true), true, 1.0, 1, 10000, QStringLiteral("True")},
        {QVariant(2.75), true, 2.75, 2, 27500, QStringLiteral("2.75")},
        {QVariant(-2.75), true, -2.75, -2, -27500, QStringLiteral("-2.75")},
        {QVariant(QStringLiteral("12.34567")), true, 12.34567, 12, 123457, QStringLiteral("12.34567")},
        {QVariant(QStringLiteral("true")), true, 0.0, 0, 0, QStringLiteral("true")},
        {QVariant(QStringLiteral("abc")), false, 0.0, 0, 0, QStringLiteral("abc")},
        {QVariant::fromValue<qint64>(9007199254740993LL), true, 9007199254740992.0, 9007199254740993LL,
         (std::numeric_limits<qint64>::max() / 10000) * 10000, QStringLiteral("9007199254740993")},
        {QVariant(QStringLiteral("9007199254740993")), true, 9007199254740992.0, 9007199254740993LL,
         std::numeric_limits<qint64>::max(), QStringLiteral("9007199254740993")},
    };
    for (const Case& c : cases) {
        f.setValue(c.value);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(f.BooleanValue(), c.boolean);
        EXPECT_DOUBLE_EQ(f.DoubleValue(), c.number);
        EXPECT_EQ(f.Int64Value(), c.whole);
        EXPECT_EQ(f.IntegerValue(), c.whole);
        if (c.currency != std::numeric_limits<qint64>::max()) {
            EXPECT_EQ(f.CurrencyValue(), c.currency);
        }
        EXPECT_EQ(f.StringValue(), c.text);
    }

    f.setCurrencyValue(123456); // 12.3456
    EXPECT_EQ(f.CurrencyValue(), 123456);
    EXPECT_EQ(f.StringValue(), QStringLiteral("12.3456"));
    f.setInt64Value(-7);
    EXPECT_EQ(f.Value().toLongLong(), -7);
    EXPECT_EQ(f.StringValue(), QStringLiteral("-7"));
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 30));
    f.setDateValue(when);
    EXPECT_EQ(f.DateValue(), when);
    f.setValue(QStringLiteral("2024-03-07"));
    EXPECT_EQ(f.DateValue(), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    f.setValue(QStringLiteral("not a date"));
    EXPECT_TRUE(f.DateValue().isNull());
    f.setBooleanValue(false);
    EXPECT_EQ(f.StringValue(), QStringLiteral("False"));
}

TEST(DataArrayZRP, DateValuesReadTheSqlForms)
{
    ReportRun::DataArrayFieldZRP f;
    const struct {
        QVariant value;
        QDateTime date;
    } cases[] = {
        {QStringLiteral("2024-03-07"), QDateTime(QDate(2024, 3, 7), QTime(0, 0))},
        {QStringLiteral("2024-03-07 14:05"), QDateTime(QDate(2024, 3, 7), QTime(14, 5))},
        {QStringLiteral("2024-03-07T14:05:09"), QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))},
        {QStringLiteral(" 2024-03-07 14:05:09.250 "), QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9, 250))},
        {QDate(2024, 3, 7), QDateTime(QDate(2024, 3, 7), QTime(0, 0))},
        {QStringLiteral("2024-02-30"), QDateTime()},
        {QStringLiteral("2024-03-07 25:00"), QDateTime()},
        {QStringLiteral("07.03.2024"), QDateTime()},
        {QStringLiteral(""), QDateTime()},
        {QVariant(20240307), QDateTime()},
        {QVariant(), QDateTime()},
    };
    for (const auto& c : cases) {
        f.setValue(c.value);
        EXPECT_EQ(f.DateValue(), c.date) << c.value.toString().toStdString();
    }
}
