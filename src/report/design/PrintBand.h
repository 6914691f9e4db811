#pragma once
#include "platform/Dictionary.h"
#include "platform/json/JSONItem.h"
#include "report/data/ReportBand.h"
#include "report/design/IScriptBand.h"
#include "report/design/PrintItem.h"
#include "report/design/StyledItems.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace OXB_PrintKit {

class PrintBand;
using BandPtr = std::shared_ptr<PrintBand>;
using BandList = QVector<BandPtr>;

// One horizontal strip of a report layout: its kind ("ReportHeader", "Header",
// "Break", "Body", "Trailing", "Footer", "ReportFooter"), grouping, ordering,
// row limit, page behaviour, borders, alternating row colours, script and its
// items in drawing order (the first lies at the back).
//
// Bands are made with make_shared (Create, FromJSON, Clone): their items point
// back at them through weak references. A "Break" band and its "Trailing" band
// refer to each other weakly too, so neither keeps the other alive.
class PrintBand : public PrintItem, public IPrintBand, public IStyledBand, public IScriptBand {
public:
    explicit PrintBand(IDesigner* canvas = nullptr);
    ~PrintBand() override;

    static BandPtr Create(IDesigner* canvas = nullptr) { return std::make_shared<PrintBand>(canvas); }
    // Reads a band object of a report file. With a canvas, each item's UID
    // is checked against the canvas's other items; with load details of a
    // file older than version 2, items move left by the old left margin.
    // A band object whose "Items" is not a list of item records, or that holds
    // an item of an unknown "type", fails as a whole (UnsupportedFormatException,
    // or whatever the item's reader throws): no half-read band is returned.
    static BandPtr FromJSON(const platform::JSONItem& band, IDesigner* canvas = nullptr,
                                 const platform::Dictionary& details = platform::Dictionary::nil());

    // ---- class
    QString ClassName() const override;
    ItemClass Class() const override { return ItemClass::Band; }
    qint64 BandIndex() const override { return Index; }

    // ---- properties
    QString BandType() const override { return m_bandType; }
    void setBandType(const QString& type) { m_bandType = type; }
    QString GroupBy() const override { return m_groupBy; }
    void setGroupBy(const QString& field) { m_groupBy = field; }
    // Stored and read unchanged.
    QString OrderBy() const override { return mOrderBy; }
    void setOrderBy(const QString& order) { mOrderBy = order; }
    QString Script() const { return mScript; }
    // Trims white space from both ends and straightens curly double quotes.
    void setScript(const QString& script);
    qint64 Limit() const override { return m_limit; }
    void setLimit(qint64 limit) { m_limit = limit; }

    qint64 Index = 0;
    double MinimumHeight = 0.0;
    bool PageBreak = false;
    bool RepeatEachPage = false;
    bool BorderTop = false;
    bool BorderBottom = false;
    bool Alternate = false;
    QColor AlternateColor = QColor(255, 255, 255);
    // Declared for the property inspector's sake; nothing reads them.
    qint64 DesignerStartY = 0;
    bool SelectionSearch = false;

    // Set by a report run only: the group's trailing band (on a "Break"
    // band) and the group's header band (on a "Trailing" band).
    BandPtr TrailingBand() const { return oTrailingBand.lock(); }
    void setTrailingBand(const BandPtr& band) { oTrailingBand = band; }
    BandPtr HeaderBand() const { return oHeaderBand.lock(); }
    void setHeaderBand(const BandPtr& band) { oHeaderBand = band; }

    // The load details the band was read with (nil for other bands).
    platform::Dictionary Details() const { return dDetails; }

    // The smallest item Top (at most 10000), cut to a whole number.
    qint64 PaddingTop() const;
    // The band's Height cut to a whole number.
    qint64 PaddingBottom() const { return static_cast<qint64>(Height()); }

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

    // ---- items
    // Appends the item on top of the others and makes this band its Band.
    // Neither checks for a duplicate nor takes it out of another band.
    // NilObjectException for none.
    void AppendItem(const PrintItemPtr& item);
    // Removes this very object (its first entry) and answers whether it was
    // there; the item's Band is left as it is.
    bool RemoveItem(const PrintItemPtr& item);
    // OutOfBoundsException outside 0 to count - 1.
    PrintItemPtr ItemAtIndex(qint64 index) const;
    // The band's own list: what a caller changes in it changes the band.
    PrintItemList& Items() { return maroItems; }
    const PrintItemList& Items() const { return maroItems; }

    bool IsHeaderFooter() const;
    // 0 when the other band has the same BandType, GroupBy and OrderBy (case
    // ignored); -1 otherwise and for none. Gives no order.
    qint64 Compare(const PrintBand* other) const;
    qint64 Compare(const BandPtr& other) const { return Compare(other.get()); }

    // A copy with its own settings and new copies of its items (same UIDs,
    // same canvas); the links to other bands and the load details are not
    // copied. Items of a class the band cannot copy are left out; on the main
    // thread a message says so, on other threads the debug log.
    BandPtr Clone() const;
    using PrintItem::Clone;
    PrintItemPtr MakeClone() const override { return Clone(); }
    void Debug_ListItemsInBand() const {}

    // ---- JSON form
    platform::JSONItem SerializeJSON() const override;
    // Reads an array of item records (an empty object counts as an empty
    // array) and appends the items, moved right and down by offset when it is
    // above 0 and selected as given. With a canvas, a UID another item of the
    // canvas already has is replaced by the canvas's next free name. Every
    // record is read before the first item is appended, so a failure leaves
    // the band as it was.
    void DeserializeItems(const QVariant& items, IDesigner* canvas, qint64 offset, bool selected);

    // ---- sizing and drawing on the design canvas
    // Stretches the band between the page margins and paints its background.
    // NilObjectException for a band without a canvas.
    void DrawPass1(platform::Graphics& g, double scale, bool offset);
    // Border lines, the label strip with the band's name and script marker,
    // then the items.
    void DrawPass2(platform::Graphics& g, double scale, bool offset);
    // MinimumHeight: the lowest item bottom, whole, at least 10.
    void UpdateMinimumHeight();
    // Fits Top, Left and Height around the items after letting every text
    // item take the height its text needs. A band without items is left as
    // it is.
    void CalcHeight(platform::Graphics& g);
    // Fits Left and Width around the items; a band without items is left as
    // it is.
    void CalcWidth();

    // ---- fields, aggregates and tables (the lists hold field items only)
    QStringList ExtractFieldNamesFromBand(bool isODBC, bool isInformix, QStringList* fieldNames = nullptr) const;
    QStringList ExtractFieldNamesFromBand(const QString& databaseKind, QStringList* fieldNames = nullptr) const;
    // The band's field items; for a "Break" band then a made field for its
    // group column when no item shows it, and the trailing band's field items.
    PrintItemList ExtractPrintFields(const BandList& bands) const;
    PrintItemList GetAggregateFields() const;
    bool HasAggregates() const;
    QString CheckGroupByFields() const;
    // The words directly before a point in the texts and in extraText, each
    // once (case ignored), leaving out excludedTable.
    static QStringList ExtractTablesFromBand(const QStringList& texts, const QString& excludedTable,
                                             const QString& extraText);

    // ---- band lists
    // The first "Trailing" band of the list with the band's GroupBy (case
    // ignored), or null.
    static BandPtr GetTrailingBand(const BandList& bands, const PrintBand& band);
    // Sorts the list in place by Top cut to a whole number, lowest first;
    // bands with the same key keep their order.
    static void SortBandsByTop(BandList& bands);

    // ---- what the data kit and the style sheet read
    QStringList FieldItemNames() const override;
    QVector<StyledItemPtr> StyledItems() const override;
    QString StyleScript() const override { return mScript; }

    // ---- what the script editor reads
    PrintItemList ScriptItems() const override { return maroItems; }

private:
    void copySettingsFrom(const PrintBand& source);
    double visibleWidth(const platform::Graphics& g) const;
    std::unique_ptr<platform::Graphics> openClip(platform::Graphics& g, double dy) const;
    void appendRead(PrintItemList items, IDesigner* canvas, qint64 offset, bool selected, bool shiftOldMargin);
    PrintItemList readItems(const QVariant& items) const;
    bool AliasExists(const QString& alias, const PrintItemList* fields) const;

    QString m_bandType;
    QString m_groupBy;
    QString mOrderBy;
    QString mScript;
    qint64 m_limit = 0;
    PrintItemList maroItems;
    std::weak_ptr<PrintBand> oTrailingBand;
    std::weak_ptr<PrintBand> oHeaderBand;
    platform::Dictionary dDetails = platform::Dictionary::nil();
};

// The tables the bands' field items use: the text of each FieldName before
// its first point, each once (case ignored), in the order of first use.
QStringList ExtractReportTables(const BandList* bands);
inline QStringList ExtractReportTables(const BandList& bands) { return ExtractReportTables(&bands); }

// The bands as the data kit reads them.
PrintBandList AsDataBands(const BandList& bands);

} // namespace OXB_PrintKit
