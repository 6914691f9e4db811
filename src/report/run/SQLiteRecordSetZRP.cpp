#include "report/run/SQLiteRecordSetZRP.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "report/run/AggregateZRP.h"

#include <QTimeZone>
#include <cmath>

namespace ReportRun {

SQLiteRecordSetZRP::SQLiteRecordSetZRP(std::unique_ptr<OXB_DatabaseKit::ReportCursor> cursor)
    : m_cursor(std::move(cursor))
{
    if (!m_cursor)
        throw platform::NilObjectException(QStringLiteral("A record set needs a cursor."));
    m_names = m_cursor->ColumnNames();
    m_sharedNames = std::make_shared<const QStringList>(m_names);
    for (int i = 0; i < m_names.size(); ++i)
        m_index.insert(m_names[i].toCaseFolded(), i);
    for (int i = 0; i < m_names.size(); ++i)
        m_exact.insert(m_names[i], m_index.value(m_names[i].toCaseFolded()));
    m_values.resize(m_names.size());
    fetch();
}

void SQLiteRecordSetZRP::fetch()
{
    if (m_cursor && m_cursor->Next()) {
        // A fresh list: the band instances of the row before share the old one.
        const qsizetype n = m_values.size();
        QVector<QVariant> values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.append(m_cursor->Value(i));
        m_values = std::move(values);
        m_eof = false;
    } else {
        m_eof = true;
        for (QVariant& v : m_values)
            v = QVariant();
    }
}

void SQLiteRecordSetZRP::Close()
{
    m_cursor.reset();
    m_eof = true;
}

int SQLiteRecordSetZRP::ColumnType(quint32 column) const
{
    if (column >= static_cast<quint32>(m_values.size()))
        throw platform::OutOfBoundsException(QStringLiteral("Column %1 is out of bounds.").arg(column));
    return m_values[column].typeId();
}

void SQLiteRecordSetZRP::DeleteRecord()
{
    throw platform::UnsupportedOperationException(QStringLiteral("A report's record set is read-only."));
}

void SQLiteRecordSetZRP::Edit()
{
    throw platform::UnsupportedOperationException(QStringLiteral("A report's record set is read-only."));
}

void SQLiteRecordSetZRP::Update()
{
    throw platform::UnsupportedOperationException(QStringLiteral("A report's record set is read-only."));
}

int SQLiteRecordSetZRP::columnIndex(const QString& name) const
{
    for (const Asked& a : m_asked)
        if (a.name.constData() == name.constData() && a.name.size() == name.size())
            return a.index;
    int index = -1;
    auto it = m_exact.constFind(name);
    if (it != m_exact.constEnd())
        index = *it;
    else
        index = m_index.value(name.toCaseFolded(), -1);
    if (m_asked.size() < 64 && !name.isEmpty())
        m_asked.append({name, index});
    return index;
}

QVariant SQLiteRecordSetZRP::value(const QString& name) const
{
    const int i = columnIndex(name);
    return i < 0 ? QVariant() : m_values[i];
}

platform::db::DatabaseFieldPtr SQLiteRecordSetZRP::Field(const QString& name)
{
    const int i = columnIndex(name);
    if (i < 0)
        return nullptr;
    return std::make_shared<ValueField>(m_names[i], m_values[i]);
}

platform::db::DatabaseFieldPtr SQLiteRecordSetZRP::IdxField(quint32 position)
{
    if (position >= static_cast<quint32>(m_names.size()))
        throw platform::OutOfBoundsException(QStringLiteral("Column %1 is out of bounds.").arg(position));
    return std::make_shared<ValueField>(m_names[position], m_values[position]);
}

void SQLiteRecordSetZRP::MoveNext()
{
    if (m_eof)
        return;
    ++m_row;
    fetch();
}

void SQLiteRecordSetZRP::MoveFirst()
{
    if (m_row != 0)
        throw platform::UnsupportedOperationException(QStringLiteral("A report's record set reads forward only."));
}

void SQLiteRecordSetZRP::MoveLast()
{
    while (!m_eof)
        MoveNext();
}

void SQLiteRecordSetZRP::MovePrevious()
{
    throw platform::UnsupportedOperationException(QStringLiteral("A report's record set reads forward only."));
}

QString SQLiteRecordSetZRP::ErrorMessage() const
{
    return m_cursor ? m_cursor->ErrorMessage() : QString();
}

// ---- fields

bool VariantToBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
        return platform::textToNumber(t) != 0.0;
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return AggregateZRP::ToDouble(value) != 0.0;
}

QDateTime VariantToDate(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QDateTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return QDateTime();
    for (const char* form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss.zzz"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(form));
        if (d.isValid())
            return d;
    }
    const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return day.startOfDay();
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (iso.isValid())
        return iso.toLocalTime();
    return QDateTime();
}

bool ValueField::BooleanValue() const { return VariantToBool(m_value); }
qint64 ValueField::CurrencyValue() const { return std::llround(AggregateZRP::ToDouble(m_value) * 10000.0); }
QDateTime ValueField::DateValue() const { return VariantToDate(m_value); }
double ValueField::DoubleValue() const { return AggregateZRP::ToDouble(m_value); }
qint64 ValueField::Int64Value() const { return static_cast<qint64>(AggregateZRP::ToDouble(m_value)); }
QString ValueField::StringValue() const { return platform::variantToText(m_value); }

} // namespace ReportRun
