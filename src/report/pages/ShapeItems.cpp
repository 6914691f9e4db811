#include "report/pages/ShapeItems.h"

#include "report/pages/Render.h"
#include "report/pages/StyleSet.h"

namespace ZRP_Vorlen {

void checkSize(double width, double height)
{
    if (width < 0)
        throw platform::RuntimeException();
    if (height < 0)
        throw platform::RuntimeException();
}

bool keyIs(const QString& name, const char* key)
{
    return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

static bool commonKey(const QString& name, QVariant& value, const QVariant& metadata, const QVariant& style)
{
    if (keyIs(name, "metadata")) {
        value = metadata;
        return true;
    }
    if (keyIs(name, "style")) {
        value = style;
        return true;
    }
    return false;
}

#define KS_RENDER_AS(Class, Operation)                                      \
    void Class::Render(IRenderer* renderer, const View& view) const        \
    {                                                                       \
        if (!renderer)                                                      \
            throw platform::NilObjectException();                           \
        renderer->Operation(*this, view);                                   \
    }

// ---- BoxItem

BoxItem::BoxItem(StylePtr style, double left, double top, double width, double height)
    : Item(std::move(style))
{
    checkSize(width, height);
    m_dLeft = left;
    m_dTop = top;
    m_dWidth = width;
    m_dHeight = height;
}

BoxItem::BoxItem(const BoxItem& other)
    : Item(NoStyle{})
    , IPlaced()
    , m_dHeight(other.m_dHeight)
    , m_dLeft(other.m_dLeft)
    , m_dTop(other.m_dTop)
    , m_dWidth(other.m_dWidth)
{
}

Rect BoxItem::Bounds() const
{
    return Rect(m_dLeft, m_dTop, m_dWidth, m_dHeight);
}

// ---- RectItem

RectItem::RectItem(double left, double top, double width, double height)
    : RectItem(left, top, width, height, std::make_shared<StyleSet>())
{
}

RectItem::RectItem(double left, double top, double width, double height, StylePtr style)
    : BoxItem(std::move(style), left, top, width, height)
{
}

RectItem::RectItem(const RectItem& other)
    : BoxItem(other)
{
    shareFrom(other);
}

ItemPtr RectItem::Clone() const { return std::make_shared<RectItem>(*this); }
KS_RENDER_AS(RectItem, Rect)

QStringList RectItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("left"), QStringLiteral("top"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("metadata"), QStringLiteral("style")};
    return keys;
}

bool RectItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("rect");
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "width")) value = m_dWidth;
    else if (keyIs(name, "height")) value = m_dHeight;
    else return commonKey(name, value, metadataValue(), styleValue());
    return true;
}

// ---- OvalItem

OvalItem::OvalItem(double left, double top, double width, double height)
    : OvalItem(left, top, width, height, std::make_shared<StyleSet>())
{
}

OvalItem::OvalItem(double left, double top, double width, double height, StylePtr style)
    : BoxItem(std::move(style), left, top, width, height)
{
}

OvalItem::OvalItem(const OvalItem& other)
    : BoxItem(other)
{
    shareFrom(other);
}

ItemPtr OvalItem::Clone() const { return std::make_shared<OvalItem>(*this); }
KS_RENDER_AS(OvalItem, Oval)

QStringList OvalItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("left"), QStringLiteral("top"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("metadata"), QStringLiteral("style")};
    return keys;
}

bool OvalItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("oval");
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "width")) value = m_dWidth;
    else if (keyIs(name, "height")) value = m_dHeight;
    else return commonKey(name, value, metadataValue(), styleValue());
    return true;
}

// ---- RoundRectItem

RoundRectItem::RoundRectItem(double left, double top, double width, double height, double cornerWidth,
    double cornerHeight)
    : RoundRectItem(left, top, width, height, cornerWidth, cornerHeight, std::make_shared<StyleSet>())
{
}

RoundRectItem::RoundRectItem(double left, double top, double width, double height, double cornerWidth,
    double cornerHeight, StylePtr style)
    : BoxItem(std::move(style), left, top, width, height)
{
    m_dCornerWidth = cornerWidth;
    m_dCornerHeight = cornerHeight;
}

RoundRectItem::RoundRectItem(const RoundRectItem& other)
    : BoxItem(other)
    , m_dCornerHeight(other.m_dCornerHeight)
    , m_dCornerWidth(other.m_dCornerWidth)
{
    shareFrom(other);
}

ItemPtr RoundRectItem::Clone() const { return std::make_shared<RoundRectItem>(*this); }
KS_RENDER_AS(RoundRectItem, RoundRect)

QStringList RoundRectItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("left"), QStringLiteral("top"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("corner-width"),
        QStringLiteral("corner-height"), QStringLiteral("metadata"), QStringLiteral("style")};
    return keys;
}

bool RoundRectItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("round-rect");
    else if (keyIs(name, "left")) value = m_dLeft;
    else if (keyIs(name, "top")) value = m_dTop;
    else if (keyIs(name, "width")) value = m_dWidth;
    else if (keyIs(name, "height")) value = m_dHeight;
    else if (keyIs(name, "corner-width")) value = m_dCornerWidth;
    else if (keyIs(name, "corner-height")) value = m_dCornerHeight;
    else return commonKey(name, value, metadataValue(), styleValue());
    return true;
}

// ---- LineItem

LineItem::LineItem(double x1, double y1, double x2, double y2)
    : LineItem(x1, y1, x2, y2, std::make_shared<StyleSet>())
{
}

LineItem::LineItem(double x1, double y1, double x2, double y2, StylePtr style)
    : Item(std::move(style))
    , m_dX1(x1)
    , m_dX2(x2)
    , m_dY1(y1)
    , m_dY2(y2)
{
}

LineItem::LineItem(const LineItem& other)
    : Item(NoStyle{})
    , IPlaced()
    , m_dX1(other.m_dX1)
    , m_dX2(other.m_dX2)
    , m_dY1(other.m_dY1)
    , m_dY2(other.m_dY2)
{
    shareFrom(other);
}

ItemPtr LineItem::Clone() const { return std::make_shared<LineItem>(*this); }

Rect LineItem::Bounds() const
{
    const auto [x1, x2] = m_dX1 > m_dX2 ? std::pair(m_dX2, m_dX1) : std::pair(m_dX1, m_dX2);
    const auto [y1, y2] = m_dY1 > m_dY2 ? std::pair(m_dY2, m_dY1) : std::pair(m_dY1, m_dY2);
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

KS_RENDER_AS(LineItem, Line)

void LineItem::setLeft(double v)
{
    if (AlmostEqual(v, m_dX1))
        return;
    const double d = v - m_dX1;
    m_dX1 += d;
    m_dX2 += d;
    ItemChanged(*this);
}

void LineItem::setTop(double v)
{
    if (AlmostEqual(v, m_dY1))
        return;
    const double d = v - m_dY1;
    m_dY1 += d;
    m_dY2 += d;
    ItemChanged(*this);
}

QStringList LineItem::Keys() const
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("x1"), QStringLiteral("y1"),
        QStringLiteral("x2"), QStringLiteral("y2"), QStringLiteral("metadata"), QStringLiteral("style")};
    return keys;
}

bool LineItem::LookupProperty(const QString& name, QVariant& value) const
{
    if (keyIs(name, "type")) value = QStringLiteral("line");
    else if (keyIs(name, "x1")) value = m_dX1;
    else if (keyIs(name, "y1")) value = m_dY1;
    else if (keyIs(name, "x2")) value = m_dX2;
    else if (keyIs(name, "y2")) value = m_dY2;
    else return commonKey(name, value, metadataValue(), styleValue());
    return true;
}

} // namespace ZRP_Vorlen
