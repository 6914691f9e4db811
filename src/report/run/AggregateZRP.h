#pragma once
#include <QString>
#include <QVariant>
#include <memory>

// One running aggregate of one field over the rows of a group or the report.
class AggregateZRP {
public:
    enum eAggregateType : qint64 { Sum = 0, Count_ = 1, Average = 2, Minimum = 3, Maximum = 4 };

    qint64 AggregateType = Sum;
    qint64 Count = 0;
    QString FieldName;
    QVariant Value;
    QVariant vLastValue;

    // "sum", "count", "avg", "min", "max"; empty for any other kind.
    QString GetAggregateType() const;
    // The result as text, through the pattern formatter when format is not empty.
    QString GetReportValue(const QString& format) const;

    // Feeds one value (a NULL counts and reads as 0).
    void Feed(const QVariant& value);

    // The kind named by a design aggregate text ("Sum", "Avg", "Min", "Max",
    // "Count", any case); sum for any other text.
    static qint64 KindFromText(const QString& text);
    // The number a row value stands for: numbers as they are, numeric text by
    // its leading number, booleans as 1 or 0, NULL and anything else as 0.
    static double ToDouble(const QVariant& value);
    // toDouble of a numeric variant; whole numbers are read as such and
    // widened, which skips the general conversion.
    static double NumericValue(const QVariant& value);
};
using AggregatePtr = std::shared_ptr<AggregateZRP>;
