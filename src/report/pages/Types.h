#pragma once
#include "platform/Exceptions.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The page model: the finished output of a report run. Documents hold pages,
// pages hold placed items in drawing order, and every object carries a
// shared style set whose missing keys inherit from the enclosing containers.
// Pages are built on a worker thread and read on the main thread once handed
// over; nothing here takes a lock or touches a widget.
namespace ZRP_Vorlen {

class Base;
class Document;
class Page;
class Item;
class GroupItem;
class TextItem;
class RectItem;
class RoundRectItem;
class OvalItem;
class LineItem;
class ImageItem;
class BarcodeItem;
class StyleSet;
class IRenderer;
class View;

using ItemPtr = std::shared_ptr<Item>;
using ItemList = QList<ItemPtr>;
using StylePtr = std::shared_ptr<StyleSet>;
using PagePtr = std::shared_ptr<Page>;
using DocumentPtr = std::shared_ptr<Document>;
using GroupPtr = std::shared_ptr<GroupItem>;
using PicturePtr = std::shared_ptr<const class QImage>;

// An object was of another kind than the operation needs.
KS_DECLARE_EXCEPTION(IllegalCastException, platform::RuntimeException)

// Two doubles within one unit in the last place count as equal.
bool AlmostEqual(double a, double b);

// An immutable bounds record in points.
class Rect {
public:
    Rect() = default;
    Rect(double left, double top, double width, double height)
        : m_dLeft(left), m_dTop(top), m_dWidth(width), m_dHeight(height) {}
    double Left() const { return m_dLeft; }
    double Top() const { return m_dTop; }
    double Width() const { return m_dWidth; }
    double Height() const { return m_dHeight; }
    bool operator==(const Rect&) const = default;

private:
    double m_dLeft = 0;
    double m_dTop = 0;
    double m_dWidth = 0;
    double m_dHeight = 0;
};

// A name and a value.
struct Pair {
    QVariant Left;
    QVariant Right;
};

// Properties by name; names compare without regard to case.
class INameLookup {
public:
    virtual ~INameLookup() = default;
    virtual bool HasKey(const QString& name) const = 0;
    virtual QStringList Keys() const = 0;
    virtual QVariant Lookup(const QString& name, const QVariant& defaultValue) const = 0;
    // Throws KeyNotFoundException for a name the object does not answer to.
    virtual QVariant Value(const QString& name) const = 0;
};

// The placed part of an item, in its container's coordinates.
class IPlaced {
public:
    virtual ~IPlaced() = default;
    virtual Rect Bounds() const = 0;
    virtual double Left() const = 0;
    virtual void setLeft(double value) = 0;
    virtual double Top() const = 0;
    virtual void setTop(double value) = 0;
};

// What renderers and the viewer need of a page.
class IPage {
public:
    virtual ~IPage() = default;
    virtual double Height() const = 0;
    virtual StylePtr Style() const = 0;
    virtual double Width() const = 0;
};

// A page or a group: children with 0-based indexes, Items() as a copy.
class IContainer {
public:
    virtual ~IContainer() = default;
    virtual ItemPtr Item(qint64 index) const = 0;
    virtual ItemList Items() const = 0;
    virtual qint64 Ubound() const = 0;
};

class IMetadata {
public:
    virtual ~IMetadata() = default;
    virtual std::shared_ptr<IMetadata> AddMetadata(const QList<Pair>& pairs) const = 0;
};

using MetadataPtr = std::shared_ptr<IMetadata>;

} // namespace ZRP_Vorlen

Q_DECLARE_METATYPE(ZRP_Vorlen::StylePtr)
Q_DECLARE_METATYPE(ZRP_Vorlen::MetadataPtr)
Q_DECLARE_METATYPE(ZRP_Vorlen::PicturePtr)
Q_DECLARE_METATYPE(std::shared_ptr<ZRP_Vorlen::ItemList>)
