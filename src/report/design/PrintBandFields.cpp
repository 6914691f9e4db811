// What the bands tell the report query, the report run and the designer's
// table lists about the database fields and tables a report uses.
#include "report/design/PrintBand.h"

#include "platform/Exceptions.h"
#include "report/design/ItemFactory.h"

#include <QRegularExpression>

namespace OXB_PrintKit {

namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Adds the text unless the list holds it already (case ignored).
void addOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text, Qt::CaseInsensitive))
        list.append(text);
}

bool isField(const PrintItemPtr& item) { return item && item->Class() == ItemClass::Field; }

// A field item's properties, read through its property table.
QString text(const PrintItem& item, const char* name) { return item.PropertyValue(QLatin1String(name)).toString(); }
QString fieldName(const PrintItem& f) { return text(f, "FieldName"); }
QString alias(const PrintItem& f) { return text(f, "Alias"); }
QString aggregate(const PrintItem& f) { return text(f, "Aggregate"); }
bool isImage(const PrintItem& f) { return f.PropertyValue(QStringLiteral("IsImage")).toBool(); }

// One SELECT list entry: the column expression, a blank and the alias.
QString columnText(const PrintItem& f, bool odbc, bool informix)
{
    const QString q = QStringLiteral("\"");
    const QString agg = aggregate(f);
    if (!agg.isEmpty())
        return agg + QStringLiteral("(") + fieldName(f) + QStringLiteral(") ") + q + alias(f) + q;
    if (odbc && isImage(f))
        return QStringLiteral("GetAs(") + fieldName(f) + QStringLiteral(", 'FILE')") + QStringLiteral(" ") + q
            + alias(f) + q;
    if (informix)
        return fieldName(f) + QStringLiteral(" ") + alias(f);
    return fieldName(f) + QStringLiteral(" ") + q + alias(f) + q;
}

} // namespace

QStringList PrintBand::ExtractFieldNamesFromBand(bool isODBC, bool isInformix, QStringList* fieldNames) const
{
    QStringList local;
    QStringList& list = fieldNames ? *fieldNames : local;
    for (const PrintItemPtr& item : maroItems)
        if (isField(item))
            addOnce(list, columnText(*item, isODBC, isInformix));
    if ((same(m_bandType, QStringLiteral("Break")) || same(m_bandType, QStringLiteral("Trailing")))
        && !list.contains(m_groupBy, Qt::CaseInsensitive))
        list.prepend(m_groupBy);
    return list;
}

QStringList PrintBand::ExtractFieldNamesFromBand(const QString& databaseKind, QStringList* fieldNames) const
{
    return ExtractFieldNamesFromBand(same(databaseKind, QStringLiteral("ODBC")),
                                     same(databaseKind, QStringLiteral("Informix")), fieldNames);
}

PrintItemList PrintBand::ExtractPrintFields(const BandList& bands) const
{
    PrintItemList out;
    for (const PrintItemPtr& item : maroItems)
        if (isField(item))
            out.append(item);
    if (!same(m_bandType, QStringLiteral("Break")))
        return out;
    if (!m_groupBy.isEmpty()) {
        const bool shown = std::any_of(out.cbegin(), out.cend(),
                                       [this](const PrintItemPtr& f) { return same(fieldName(*f), m_groupBy); });
        if (!shown) {
            PrintItemPtr made = ItemFactory::Create(QStringLiteral("field"), nullptr);
            made->SetPropertyValue(QStringLiteral("FieldName"), m_groupBy);
            const QStringList parts = m_groupBy.split(QLatin1Char('.'));
            made->SetPropertyValue(QStringLiteral("Alias"), parts.size() > 1 ? parts[1] : QString());
            out.append(std::move(made));
        }
    }
    if (const BandPtr trailing = GetTrailingBand(bands, *this))
        for (const PrintItemPtr& item : trailing->Items())
            if (isField(item))
                out.append(item);
    return out;
}

PrintItemList PrintBand::GetAggregateFields() const
{
    PrintItemList out;
    for (const PrintItemPtr& item : maroItems)
        if (isField(item) && !aggregate(*item).isEmpty())
            out.append(item);
    return out;
}

bool PrintBand::HasAggregates() const
{
    return std::any_of(maroItems.cbegin(), maroItems.cend(), [](const PrintItemPtr& item) {
        return isField(item) && !aggregate(*item).isEmpty();
    });
}

QString PrintBand::CheckGroupByFields() const
{
    QStringList list{m_groupBy};
    for (const PrintItemPtr& item : maroItems)
        if (isField(item) && aggregate(*item).isEmpty())
            addOnce(list, fieldName(*item));
    return list.join(QLatin1Char(','));
}

bool PrintBand::AliasExists(const QString& name, const PrintItemList* fields) const
{
    if (!fields)
        return false;
    for (const PrintItemPtr& f : *fields) {
        if (!f)
            throw platform::NilObjectException(QStringLiteral("PrintBand.AliasExists: no field at a place"));
        if (same(alias(*f), name))
            return true;
    }
    return false;
}

QStringList PrintBand::ExtractTablesFromBand(const QStringList& texts, const QString& excludedTable,
                                             const QString& extraText)
{
    // A word boundary, a run of word characters, then a point.
    static const QRegularExpression re(QStringLiteral("\\b(\\w*?)\\."),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::MultilineOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    QStringList all = texts;
    all << extraText;
    for (const QString& text : all) {
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const QString word = it.next().captured(1);
            if (!same(word, excludedTable))
                addOnce(out, word);
        }
    }
    return out;
}

QStringList ExtractReportTables(const BandList* bands)
{
    QStringList out;
    if (!bands)
        return out;
    for (const BandPtr& b : *bands) {
        if (!b)
            throw platform::NilObjectException(QStringLiteral("ExtractReportTables: no band at a place"));
        for (const PrintItemPtr& item : b->Items())
            if (isField(item))
                addOnce(out, fieldName(*item).section(QLatin1Char('.'), 0, 0));
    }
    return out;
}

} // namespace OXB_PrintKit
