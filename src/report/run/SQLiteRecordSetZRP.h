#pragma once
#include "platform/db/RecordSetInterface.h"
#include "report/data/ReportCursor.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>

namespace ReportRun {

// The record set of a report's statement on SQLite: rows are read one at a
// time from the data kit's cursor (nothing is held but the current row), so
// moving on is forward only. Field positions count from 0.
class SQLiteRecordSetZRP : public platform::db::RecordSetInterface {
public:
    // Takes the cursor and moves to its first row.
    explicit SQLiteRecordSetZRP(std::unique_ptr<OXB_DatabaseKit::ReportCursor> cursor);

    bool BOF() const override { return m_row == 0; }
    void Close() override;
    int ColumnType(quint32 column) const override;
    void DeleteRecord() override;
    void Edit() override;
    bool EOF_() const override { return m_eof; }
    platform::db::DatabaseFieldPtr Field(const QString& name) override;
    quint32 FieldCount() override { return static_cast<quint32>(m_names.size()); }
    platform::db::DatabaseFieldPtr IdxField(quint32 position) override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    // The rows read so far (a forward-only cursor does not know the rest).
    quint64 RecordCount() override { return m_row; }
    void Update() override;

    // The current row's value of a column, an invalid variant for NULL or an
    // unknown name.
    QVariant value(const QString& name) const;
    int columnIndex(const QString& name) const;
    const QStringList& columnNames() const { return m_names; }
    std::shared_ptr<const QStringList> sharedColumnNames() const { return m_sharedNames; }
    const QVector<QVariant>& currentValues() const { return m_values; }
    // The cursor's error, empty while reading goes well.
    QString ErrorMessage() const;

private:
    void fetch();

    std::unique_ptr<OXB_DatabaseKit::ReportCursor> m_cursor;
    QStringList m_names;
    std::shared_ptr<const QStringList> m_sharedNames;
    QHash<QString, int> m_index; // case-folded name -> the last column of that name
    QHash<QString, int> m_exact; // the same by the name as the statement gives it
    // Names asked for before, by their text's storage: the items of a band ask
    // with the same texts on every row.
    struct Asked {
        QString name;
        int index;
    };
    mutable QVector<Asked> m_asked;
    QVector<QVariant> m_values;
    quint64 m_row = 0;
    bool m_eof = true;
};

// A detached field of a record: its name and value, converted on reading.
class ValueField : public platform::db::DatabaseFieldInterface {
public:
    ValueField(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}
    bool BooleanValue() const override;
    void setBooleanValue(bool value) override { m_value = value; }
    qint64 CurrencyValue() const override;
    void setCurrencyValue(qint64 tenThousandths) override { m_value = double(tenThousandths) / 10000.0; }
    QDateTime DateValue() const override;
    void setDateValue(const QDateTime& value) override { m_value = value; }
    double DoubleValue() const override;
    void setDoubleValue(double value) override { m_value = value; }
    qint64 Int64Value() const override;
    void setInt64Value(qint64 value) override { m_value = value; }
    QString Name() const override { return m_name; }
    QString StringValue() const override;
    void setStringValue(const QString& value) override { m_value = value; }
    QVariant Value() const override { return m_value; }
    void setValue(const QVariant& value) override { m_value = value; }

private:
    QString m_name;
    QVariant m_value;
};

// Reading of row values shared by the record set and the report run.
bool VariantToBool(const QVariant& value);
// A date from a date value or from an SQL date text ("yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss", ISO 8601); an invalid date when it does not read.
QDateTime VariantToDate(const QVariant& value);

} // namespace ReportRun
