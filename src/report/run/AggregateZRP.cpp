#include "report/run/AggregateZRP.h"

#include "platform/Variant.h"
#include "platform/script/Format.h"

#include <QDateTime>
#include <algorithm>

QString AggregateZRP::GetAggregateType() const
{
    switch (AggregateType) {
    case Sum: return QStringLiteral("sum");
    case Count_: return QStringLiteral("count");
    case Average: return QStringLiteral("avg");
    case Minimum: return QStringLiteral("min");
    case Maximum: return QStringLiteral("max");
    default: return QString();
    }
}

QString AggregateZRP::GetReportValue(const QString& format) const
{
    double number = 0;
    switch (AggregateType) {
    case Average:
        number = ToDouble(Value) / static_cast<double>(Count);
        break;
    case Count_:
        if (format.isEmpty())
            return platform::numberToText(Count);
        number = static_cast<double>(Count);
        break;
    case Sum:
    case Minimum:
    case Maximum:
        number = ToDouble(Value);
        break;
    default:
        return QString();
    }
    if (!format.isEmpty())
        return platform::Format(number, format);
    return platform::numberToText(number);
}

void AggregateZRP::Feed(const QVariant& value)
{
    vLastValue = value;
    const double v = ToDouble(value);
    // setValue writes a double over a double in place.
    if (Count == 0) {
        Value.setValue(v);
    } else {
        const double cur = ToDouble(Value);
        switch (AggregateType) {
        case Sum:
        case Average: Value.setValue(cur + v); break;
        case Minimum: Value.setValue(std::min(cur, v)); break;
        case Maximum: Value.setValue(std::max(cur, v)); break;
        default: break;
        }
    }
    ++Count;
}

qint64 AggregateZRP::KindFromText(const QString& text)
{
    const QString& t = text;
    if (t.compare(QLatin1String("Sum"), Qt::CaseInsensitive) == 0)
        return Sum;
    if (t.compare(QLatin1String("Avg"), Qt::CaseInsensitive) == 0)
        return Average;
    if (t.compare(QLatin1String("Min"), Qt::CaseInsensitive) == 0)
        return Minimum;
    if (t.compare(QLatin1String("Max"), Qt::CaseInsensitive) == 0)
        return Maximum;
    if (t.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0)
        return Count_;
    return Sum;
}

double AggregateZRP::ToDouble(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString: return platform::textToNumber(value.toString());
    case QMetaType::QByteArray: return platform::textToNumber(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QDateTime: return static_cast<double>(value.toDateTime().toSecsSinceEpoch());
    default: break;
    }
    if (platform::isNumericVariant(value))
        return NumericValue(value);
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

double AggregateZRP::NumericValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong: return static_cast<double>(value.toLongLong());
    case QMetaType::Int: return static_cast<double>(value.toInt());
    default: return value.toDouble();
    }
}
