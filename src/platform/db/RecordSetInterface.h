#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>

namespace platform::db {

// One field of the current record of a record set: a name and a value, read
// through the platform's variant conversions. A field is detached: setting a
// value changes the field object only, never the record it was read from.
class DatabaseFieldInterface {
public:
    virtual ~DatabaseFieldInterface() = default;

    virtual bool BooleanValue() const = 0;
    virtual void setBooleanValue(bool value) = 0;
    // Currency as a whole number of ten-thousandths (four fixed decimals).
    virtual qint64 CurrencyValue() const = 0;
    virtual void setCurrencyValue(qint64 tenThousandths) = 0;
    virtual QDateTime DateValue() const = 0;
    virtual void setDateValue(const QDateTime& value) = 0;
    virtual double DoubleValue() const = 0;
    virtual void setDoubleValue(double value) = 0;
    virtual qint64 Int64Value() const = 0;
    virtual void setInt64Value(qint64 value) = 0;
    qint64 IntegerValue() const { return Int64Value(); }
    void setIntegerValue(qint64 value) { setInt64Value(value); }
    virtual QString Name() const = 0;
    virtual QString StringValue() const = 0;
    virtual void setStringValue(const QString& value) = 0;
    // The value unconverted; an invalid QVariant for NULL.
    virtual QVariant Value() const = 0;
    virtual void setValue(const QVariant& value) = 0;
};
using DatabaseFieldPtr = std::shared_ptr<DatabaseFieldInterface>;

// The framework's record-set interface, which the report run walks whether its
// rows come from a database or from memory. Positions given to IdxField count
// from 0 here (the in-memory record set's rule); an implementation says so
// where its own numbering differs.
class RecordSetInterface {
public:
    virtual ~RecordSetInterface() = default;

    virtual bool BOF() const = 0;
    virtual void Close() = 0;
    virtual int ColumnType(quint32 column) const = 0;
    virtual void DeleteRecord() = 0;
    virtual void Edit() = 0;
    virtual bool EOF_() const = 0;
    // A new field object for the current record; none when the name is unknown
    // to an implementation that cannot answer with a Nil value.
    virtual DatabaseFieldPtr Field(const QString& name) = 0;
    virtual quint32 FieldCount() = 0;
    virtual DatabaseFieldPtr IdxField(quint32 position) = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrevious() = 0;
    virtual quint64 RecordCount() = 0;
    virtual void Update() = 0;
};
using RecordSetInterfacePtr = std::shared_ptr<RecordSetInterface>;

} // namespace platform::db
