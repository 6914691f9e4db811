#pragma once
#include <QColor>
#include <QString>
#include <QVector>
#include <memory>

// What the style sheet reads and writes of a report's items and bands. The
// report item and band classes implement these; the style functions change
// nothing on an item but its style name.
namespace OXB_PrintKit {

// The item kinds that carry a style. Field and constant items are text items.
enum class StyleItemKind { Other, Text, Rect, Oval };

// The look of an item as far as styles go, with the new-item defaults.
struct ItemLook {
    StyleItemKind kind = StyleItemKind::Other;
    QColor fillColor = QColor(255, 255, 255);  // every item
    QColor foreColor = QColor(0, 0, 0);        // every item; the text colour
    // text items
    QString textFont = QStringLiteral("Arial");
    qint64 textSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    qint64 alignment = 0;  // 0 default, 1 left, 2 centre, 3 right, 4 justify
    // rectangles and ovals (corners: rectangles only)
    QColor lineColor = QColor(0, 0, 0);
    double lineWidth = 1.0;
    double cornerWidth = 0.0;
    double cornerHeight = 0.0;
};

class IStyledItem {
public:
    virtual ~IStyledItem() = default;
    virtual ItemLook StyleLook() const = 0;
    // The item's VorlenStyle: the name of its style.
    virtual QString StyleName() const = 0;
    virtual void setStyleName(const QString& name) = 0;
};
using StyledItemPtr = std::shared_ptr<IStyledItem>;

class IStyledBand {
public:
    virtual ~IStyledBand() = default;
    // The band's own items, in band order (null entries are passed over).
    virtual QVector<StyledItemPtr> StyledItems() const = 0;
    // The band's script source as stored.
    virtual QString StyleScript() const = 0;
};
using StyledBandPtr = std::shared_ptr<IStyledBand>;
using StyledBandList = QVector<StyledBandPtr>;

} // namespace OXB_PrintKit
