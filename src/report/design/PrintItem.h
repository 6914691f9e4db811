#pragma once
#include "platform/json/JSONItem.h"
#include "report/design/IDesigner.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Graphics;
}

namespace OXB_PrintKit {

class PrintItem;
using PrintItemPtr = std::shared_ptr<PrintItem>;
using PrintItemList = QVector<PrintItemPtr>;

// The class of an item, for the type tests of drawing, copying and the band
// reader. Field and constant items are text items as well (isText).
enum class ItemClass { Item, Text, Field, Constant, Image, Rect, Oval, Line, Barcode, Band, SelectionRect };

// ---- properties by name
// Every item class has a static table of its public properties, the base's
// first, so the property inspector, band scripts and the report run reach
// them by name. A class may hide a base property by declaring one of the same
// name; the new entry takes the old one's place.
enum class PropertyKind { Boolean, Integer, Double, Color, String, Object };

struct ItemProperty {
    const char* name;
    PropertyKind kind;
    QVariant (*get)(const PrintItem&);
    // Null for a read-only property. The value is already of the property's
    // kind (SetPropertyValue converts).
    void (*set)(PrintItem&, const QVariant&);
};

class PropertyTable {
public:
    PropertyTable(std::initializer_list<ItemProperty> own);
    PropertyTable(const PropertyTable& base, std::initializer_list<ItemProperty> own);
    const std::vector<ItemProperty>& list() const { return m_list; }
    // The entry of that name (case ignored), or null.
    const ItemProperty* find(QStringView name) const;

private:
    std::vector<ItemProperty> m_list;
};

// The base of everything that lies on a report layout: the item kinds, the
// band and the canvas's rubber-band rectangle. Geometry is in layout units in
// the coordinates of the item's band. Items are shared objects; the band owns
// its items, and an item's Band and Designer are back-references.
class PrintItem : public std::enable_shared_from_this<PrintItem> {
public:
    explicit PrintItem(IDesigner* canvas = nullptr);
    virtual ~PrintItem();
    PrintItem(const PrintItem&) = delete;
    PrintItem& operator=(const PrintItem&) = delete;

    // ---- class
    // The full class name, "OXB_PrintKit.PrintItem" for the base.
    virtual QString ClassName() const;
    virtual ItemClass Class() const { return ItemClass::Item; }
    // The "type" of the item record ("text", "rect" ...); empty for classes
    // that have no record of their own (the base, bands, the selection rect).
    virtual QString TypeName() const { return QString(); }
    bool isBand() const { return Class() == ItemClass::Band; }
    bool isLine() const { return Class() == ItemClass::Line; }
    bool isRect() const { return Class() == ItemClass::Rect; }
    bool isSelectionRect() const { return Class() == ItemClass::SelectionRect; }
    bool isText() const
    {
        const ItemClass c = Class();
        return c == ItemClass::Text || c == ItemClass::Field || c == ItemClass::Constant;
    }

    // ---- properties
    PrintItemPtr Band() const { return m_band.lock(); }
    void setBand(const PrintItemPtr& band) { m_band = band; }
    double Bottom() const { return Top() + m_height; }
    IDesigner* Designer() const { return m_designer; }
    void setDesigner(IDesigner* canvas) { m_designer = canvas; }
    QColor FillColor() const { return m_fillColor; }
    void setFillColor(const QColor& c) { m_fillColor = c; }
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor& c) { m_foreColor = c; }
    double Height() const { return m_height; }
    void setHeight(double h) { m_height = h; }
    double Left() const { return m_left; }
    void setLeft(double l) { m_left = l; }
    bool Locked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    qint64 ParentID() const { return m_parentID; }
    void setParentID(qint64 id) { m_parentID = id; }
    double Right() const { return m_left + m_width; }
    bool Selected() const { return m_selected; }
    void setSelected(bool on) { m_selected = on; }
    double Top() const { return m_top; }
    void setTop(double t) { m_top = t; }
    QString UID() const { return m_uid; }
    // The UID rule. Off the main thread the name is stored as it is. On the
    // main thread an empty name is refused with a message (bands excepted),
    // and a new name is stored when the current one is empty, equals it
    // (case ignored) or the canvas finds it unique; otherwise a message says
    // so and the old name stays. An item without a canvas stores the name.
    void setUID(const QString& name);
    bool Visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    double Width() const { return m_width; }
    void setWidth(double w) { m_width = w; }

    // The stacking index when this object is a band (the band's Index); 0 for
    // anything else.
    virtual qint64 BandIndex() const { return 0; }
    // The second end of a line item (its first end is Left, Top), where the
    // selection drawing puts the second handle. The line item answers it.
    virtual QPointF LineEndPoint() const { return QPointF(Right(), Bottom()); }

    static const PropertyTable& ClassProperties();
    // The table of the object's own class.
    virtual const PropertyTable& Properties() const { return ClassProperties(); }
    // KeyNotFoundException for a name the class does not have.
    QVariant PropertyValue(const QString& name) const;
    // Converts the value to the property's kind (TypeMismatchException when it
    // does not convert). KeyNotFoundException for an unknown name,
    // UnsupportedOperationException for a read-only property.
    void SetPropertyValue(const QString& name, const QVariant& value);

    // ---- operations of the class table
    virtual bool CanMoveBack(const PrintItemList& items) const;
    virtual bool CanMoveForward(const PrintItemList& items) const;
    // Copies the common properties of source into this item (see the UID
    // rule: a fresh item takes its source's name). Kinds copy their own after.
    virtual void Clone(const PrintItem& source);
    virtual void Draw(platform::Graphics& g, double scale);
    virtual void DrawBoundaryRect(platform::Graphics& g, double scale);
    virtual void DrawSelectionRect(platform::Graphics& g, double scale);
    // Strictly inside the band's rectangle (touching an edge is outside).
    virtual bool InBand(const PrintItem& band) const;
    // Whether the rectangle (band coordinates) covers a corner of the box or
    // overlaps it; False for none.
    virtual bool InSelection(const std::optional<QRectF>& rect) const;
    bool Intersects(const std::optional<QRectF>& rect) const { return InSelection(rect); }
    // c on the straight line through a and b, within 2 units.
    virtual bool IsBetween(const QPointF& a, const QPointF& b, const QPointF& c) const;
    // "Right", "Left", "Down", "Up" (case ignored), by step, limited by bound.
    virtual void Move(const QString& direction, qint64 step, qint64 bound);
    // The sizing handle under a canvas point: "UpperLeft", "UpperRight",
    // "LowerLeft", "LowerRight" or empty.
    virtual QString OnItemSizingHandle(qint64 x, qint64 y) const;
    // The class name and the simple properties as text.
    virtual QString Output(const QString& prefix) const;
    virtual void Print(platform::Graphics& g);

    // ---- model
    // The item record; the base writes the common frame only.
    virtual platform::JSONItem SerializeJSON() const;
    // A new object of the same class with the same canvas, filled by Clone.
    virtual PrintItemPtr MakeClone() const;

protected:
    // The integer rectangle of the box, each edge cut toward zero.
    QRect GetRect() const;

    // The common keys of a record, read in the order "Locked", "visible",
    // "uid"; "position" when present (a JSON null counts as missing unless
    // positionRequired, which fails on it like on a missing one). Styled
    // kinds read "style" between "uid" and "position" themselves.
    void ReadFrameFlags(const platform::JSONItem& record);
    void ReadFramePosition(const platform::JSONItem& record, bool positionRequired);
    // A new record holding "type", "uid", "Locked", "visible" and "position".
    platform::JSONItem WriteFrame() const;

    // Record values in the platform's conversions: numbers and their texts,
    // Booleans, texts, colours in their text forms. A missing member or null
    // gives the fallback; a value of another kind throws TypeMismatchException.
    static bool recordBool(const platform::JSONItem& record, const QString& key, bool fallback);
    static double recordDouble(const platform::JSONItem& record, const QString& key, double fallback);
    static qint64 recordInteger(const platform::JSONItem& record, const QString& key, qint64 fallback);
    static QString recordString(const platform::JSONItem& record, const QString& key, const QString& fallback);
    static QColor recordColor(const platform::JSONItem& record, const QString& key, const QColor& fallback);
    static double toDouble(const QVariant& value);

    // Fills the square handle of the drawing.
    static void fillHandle(platform::Graphics& g, double x, double y, int side);

private:
    IDesigner* m_designer = nullptr;
    std::weak_ptr<PrintItem> m_band;
    QColor m_fillColor = QColor(255, 255, 255);
    QColor m_foreColor = QColor(0, 0, 0);
    double m_height = 14.0;
    double m_left = 0.0;
    bool m_locked = false;
    double m_top = 0.0;
    QString m_uid;
    qint64 m_parentID = 0;
    bool m_selected = false;
    bool m_visible = true;
    double m_width = 100.0;
};

// True for the eight item kinds (barcode, constant, field, image, line, oval,
// rectangle, text); False for bands, the selection rectangle and the base.
bool IsItemCopyable(const PrintItem* item);
inline bool IsItemCopyable(const PrintItemPtr& item) { return IsItemCopyable(item.get()); }

// Whether the code runs on the application's main thread.
bool OnMainThread();

} // namespace OXB_PrintKit
