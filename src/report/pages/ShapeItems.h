#pragma once
#include "report/pages/Item.h"

namespace ZRP_Vorlen {

// A rectangle. The constructors refuse a negative width or height (width
// first); the setters store any value. Copies share the style set and the
// metadata object; Aggregate, FieldName, Formatting and Tag are not copied.
class RectItem : public BoxItem {
public:
    RectItem(double left, double top, double width, double height);
    RectItem(double left, double top, double width, double height, StylePtr style);
    RectItem(const RectItem& other);

    ItemPtr Clone() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;


protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
};

// An oval given by its bounding rectangle. Not a RectItem, although it keeps
// the same fields and rules.
class OvalItem : public BoxItem {
public:
    OvalItem(double left, double top, double width, double height);
    OvalItem(double left, double top, double width, double height, StylePtr style);
    OvalItem(const OvalItem& other);

    ItemPtr Clone() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;


protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
};

// A rectangle with rounded corners; the corner sizes are not tested.
class RoundRectItem : public BoxItem {
public:
    RoundRectItem(double left, double top, double width, double height, double cornerWidth, double cornerHeight);
    RoundRectItem(double left, double top, double width, double height, double cornerWidth, double cornerHeight,
        StylePtr style);
    RoundRectItem(const RoundRectItem& other);

    ItemPtr Clone() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;

    double CornerWidth() const { return m_dCornerWidth; }
    void setCornerWidth(double v) { changeValue(m_dCornerWidth, v); }
    double CornerHeight() const { return m_dCornerHeight; }
    void setCornerHeight(double v) { changeValue(m_dCornerHeight, v); }

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
    double m_dCornerHeight = 0;
    double m_dCornerWidth = 0;
};

// A straight line between two end points. Left and Top are the first end
// point; assigning them moves both ends.
class LineItem : public Item, public IPlaced {
public:
    LineItem(double x1, double y1, double x2, double y2);
    LineItem(double x1, double y1, double x2, double y2, StylePtr style);
    LineItem(const LineItem& other);

    ItemPtr Clone() const override;
    // The rectangle spanned by the end points, never of negative size.
    Rect Bounds() const override;
    void Render(IRenderer* renderer, const View& view) const override;
    QStringList Keys() const override;

    double Left() const override { return m_dX1; }
    void setLeft(double v) override;
    double Top() const override { return m_dY1; }
    void setTop(double v) override;
    double X1() const { return m_dX1; }
    void setX1(double v) { changeValue(m_dX1, v); }
    double X2() const { return m_dX2; }
    void setX2(double v) { changeValue(m_dX2, v); }
    double Y1() const { return m_dY1; }
    void setY1(double v) { changeValue(m_dY1, v); }
    double Y2() const { return m_dY2; }
    void setY2(double v) { changeValue(m_dY2, v); }

protected:
    bool LookupProperty(const QString& name, QVariant& value) const override;

private:
    double m_dX1 = 0;
    double m_dX2 = 0;
    double m_dY1 = 0;
    double m_dY2 = 0;
};

// Shared by the item kinds: refuses a negative width, then a negative height.
void checkSize(double width, double height);
bool keyIs(const QString& name, const char* key);

} // namespace ZRP_Vorlen
