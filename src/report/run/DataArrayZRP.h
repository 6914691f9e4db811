#pragma once
#include "platform/Dictionary.h"
#include "platform/db/RecordSetInterface.h"

#include <QVector>
#include <memory>

namespace ReportRun {

// The records of an in-memory record set, in order. The array is shared: the
// record set holds the very array its creator handed over, so the creator's
// later changes show in the record set at once.
using RecordArray = QVector<platform::Dictionary>;
using RecordArrayPtr = std::shared_ptr<RecordArray>;

// A detached field of an in-memory record: one name and one value. Setting a
// value changes the field only, never the record it was read from.
class DataArrayFieldZRP : public platform::db::DatabaseFieldInterface {
public:
    bool BooleanValue() const override;
    void setBooleanValue(bool value) override;
    qint64 CurrencyValue() const override;
    void setCurrencyValue(qint64 tenThousandths) override;
    QDateTime DateValue() const override;
    void setDateValue(const QDateTime& value) override;
    double DoubleValue() const override;
    void setDoubleValue(double value) override;
    qint64 Int64Value() const override;
    void setInt64Value(qint64 value) override;
    QString Name() const override { return msName; }
    void setName(const QString& name) { msName = name; }
    QString StringValue() const override;
    void setStringValue(const QString& value) override;
    QVariant Value() const override { return mvValue; }
    void setValue(const QVariant& value) override { mvValue = value; }

private:
    QString msName;
    QVariant mvValue;
};

// A record set over an array of records held in memory, each record a
// Dictionary from field name to value, walked with a cursor. The cursor is the
// index of the current record; -1 stands before the first record, and the
// moves put no bound on it.
//
// One record set belongs to one report run and is used on that run's thread.
class DataArrayZRP : public platform::db::RecordSetInterface {
public:
    // An empty record set of its own, the cursor before the first record.
    DataArrayZRP();
    // The given records (shared, not copied), the cursor on the first one.
    explicit DataArrayZRP(RecordArrayPtr records);
    ~DataArrayZRP() override = default;

    // Adds a record after the last one; a cursor of -1 becomes 0.
    virtual void Append(const platform::Dictionary& record);
    bool BOF() const override { return miCurrentDictionary == -1; }
    void Close() override {}
    int ColumnType(quint32 column) const override { return 0; }
    // The record at the cursor, the shared object itself; nil when EOF_().
    // Throws OutOfBoundsException when the cursor stands at -2 or less.
    virtual platform::Dictionary CurrentRecord() const;
    // Removes the record at the cursor, which then stands on the record that
    // followed (or past the end). OutOfBoundsException when the cursor is on
    // no record.
    void DeleteRecord() override;
    void Edit() override {}
    // True past the last record and at -1.
    bool EOF_() const override;
    // A new field of that name with the current record's value, Nil when the
    // record lacks the name. NilObjectException when there is no current record.
    platform::db::DatabaseFieldPtr Field(const QString& name) override;
    quint32 FieldCount() override;
    // The field of the key at that position (from 0) of the current record;
    // none for an empty key, OutOfBoundsException past the last key.
    platform::db::DatabaseFieldPtr IdxField(quint32 position) override;
    void MoveFirst() override { miCurrentDictionary = 0; }
    void MoveLast() override;
    void MoveNext() override { ++miCurrentDictionary; }
    void MovePrevious() override { --miCurrentDictionary; }
    quint64 RecordCount() override;
    // Holds the given array from now on, the cursor on its first record. The
    // array held so far is let go and never emptied: it may be the caller's
    // (even the very array given again), and its records belong to the caller.
    // Nil leaves the record set without records: everything that reads them
    // then throws NilObjectException.
    virtual void SetDataSource(RecordArrayPtr records);
    void Update() override {}

    qint64 Cursor() const { return miCurrentDictionary; }

private:
    const RecordArray& records() const;
    RecordArray& records();

    RecordArrayPtr mardictRecords;
    qint64 miCurrentDictionary = -1;
};

} // namespace ReportRun
