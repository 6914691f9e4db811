#include "report/run/DataArrayZRP.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"

namespace ReportRun {

// ---- DataArrayFieldZRP ----

bool DataArrayFieldZRP::BooleanValue() const { return platform::variantToBoolean(mvValue); }
void DataArrayFieldZRP::setBooleanValue(bool value) { mvValue = QVariant(value); }
qint64 DataArrayFieldZRP::CurrencyValue() const { return platform::variantToCurrency(mvValue); }
void DataArrayFieldZRP::setCurrencyValue(qint64 tenThousandths) { mvValue = platform::currencyToVariant(tenThousandths); }
QDateTime DataArrayFieldZRP::DateValue() const { return platform::variantToDate(mvValue); }
void DataArrayFieldZRP::setDateValue(const QDateTime& value) { mvValue = QVariant(value); }
double DataArrayFieldZRP::DoubleValue() const { return platform::variantToDouble(mvValue); }
void DataArrayFieldZRP::setDoubleValue(double value) { mvValue = QVariant(value); }
qint64 DataArrayFieldZRP::Int64Value() const { return platform::variantToInt64(mvValue); }
void DataArrayFieldZRP::setInt64Value(qint64 value) { mvValue = QVariant::fromValue<qint64>(value); }
QString DataArrayFieldZRP::StringValue() const { return platform::variantToText(mvValue); }
void DataArrayFieldZRP::setStringValue(const QString& value) { mvValue = QVariant(value); }

// ---- DataArrayZRP ----

DataArrayZRP::DataArrayZRP() : mardictRecords(std::make_shared<RecordArray>()) {}

DataArrayZRP::DataArrayZRP(RecordArrayPtr records) : mardictRecords(std::make_shared<RecordArray>())
{
    // Not a virtual call here: a subclass's override is not in place yet.
    DataArrayZRP::SetDataSource(std::move(records));
}

const RecordArray& DataArrayZRP::records() const
{
    if (!mardictRecords)
        throw platform::NilObjectException(QStringLiteral("The record set has no records."));
    return *mardictRecords;
}

RecordArray& DataArrayZRP::records()
{
    if (!mardictRecords)
        throw platform::NilObjectException(QStringLiteral("The record set has no records."));
    return *mardictRecords;
}

void DataArrayZRP::Append(const platform::Dictionary& record)
{
    records().append(record);
    if (miCurrentDictionary == -1)
        miCurrentDictionary = 0;
}

platform::Dictionary DataArrayZRP::CurrentRecord() const
{
    const RecordArray& all = records();
    if (miCurrentDictionary < -1)
        throw platform::OutOfBoundsException(QStringLiteral("The record index %1 is out of bounds.").arg(miCurrentDictionary));
    if (miCurrentDictionary == -1 || miCurrentDictionary >= all.size())
        return platform::Dictionary::nil();
    return all.at(miCurrentDictionary);
}

void DataArrayZRP::DeleteRecord()
{
    RecordArray& all = records();
    if (miCurrentDictionary < 0 || miCurrentDictionary >= all.size())
        throw platform::OutOfBoundsException(QStringLiteral("The record index %1 is out of bounds.").arg(miCurrentDictionary));
    all.removeAt(miCurrentDictionary);
}

bool DataArrayZRP::EOF_() const
{
    return miCurrentDictionary == -1 || miCurrentDictionary >= records().size();
}

platform::db::DatabaseFieldPtr DataArrayZRP::Field(const QString& name)
{
    const platform::Dictionary record = CurrentRecord();
    if (record.isNil())
        throw platform::NilObjectException(QStringLiteral("There is no current record."));
    auto field = std::make_shared<DataArrayFieldZRP>();
    field->setName(name);
    field->setValue(record.Lookup(name, QVariant()));
    return field;
}

quint32 DataArrayZRP::FieldCount()
{
    const platform::Dictionary record = CurrentRecord();
    if (record.isNil())
        throw platform::NilObjectException(QStringLiteral("There is no current record."));
    return quint32(record.Count());
}

platform::db::DatabaseFieldPtr DataArrayZRP::IdxField(quint32 position)
{
    const platform::Dictionary record = CurrentRecord();
    if (record.isNil())
        throw platform::NilObjectException(QStringLiteral("There is no current record."));
    const QVector<QVariant> keys = record.Keys();
    if (qsizetype(position) >= keys.size())
        throw platform::OutOfBoundsException(QStringLiteral("The field position %1 is out of bounds.").arg(position));
    const QString key = platform::variantToText(keys.at(position));
    if (key.isEmpty())
        return nullptr;
    return Field(key);
}

void DataArrayZRP::MoveLast()
{
    miCurrentDictionary = records().size() - 1;
}

quint64 DataArrayZRP::RecordCount()
{
    return quint64(records().size());
}

void DataArrayZRP::SetDataSource(RecordArrayPtr records)
{
    // The array held so far is only let go, never emptied (see the header), so
    // a record set left without records takes new ones here.
    mardictRecords = std::move(records);
    miCurrentDictionary = 0;
}

} // namespace ReportRun
