#pragma once
#include "report/design/PrintItem.h"
#include "report/design/PrintStyle.h"

namespace OXB_PrintKit {

// A straight line from its start point (Left, Top) to its end point (X2, Y2),
// in band coordinates, drawn in LineColor with a pen of LineWidth. The ends
// come in no required order. Width and Height are computed from the ends and
// hide the base's stored pair, which code holding the line as a PrintItem
// still reaches (and which nothing here reads or writes). Its record is
// "line", with the two end points in "position".
class PrintLine : public PrintItem {
public:
    // Both ends at (0, 0), black, width 1.
    explicit PrintLine(IDesigner* canvas = nullptr);
    PrintLine(double x1, double y1, double x2, double y2, IDesigner* canvas);
    // Reads an item record. Styles are looked up with LookupItemStyle; a "position"
    // that is not an array of four numbers and values of the wrong kind throw.
    PrintLine(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintLine"); }
    ItemClass Class() const override { return ItemClass::Line; }
    QString TypeName() const override { return QStringLiteral("line"); }

    // |Top - Y2|; setting it changes nothing.
    double Height() const;
    void setHeight(double) {}
    // |Left - X2|; what is set lands in a field nothing reads.
    double Width() const;
    void setWidth(double w) { m_mWidth = w; }
    double Y2() const { return m_mY2; }
    void setY2(double y) { m_mY2 = y; }

    QColor LineColor = QColor(0, 0, 0);
    double LineWidth = 1.0;
    QString VorlenStyle;
    double X2 = 0.0;

    QPointF LineEndPoint() const override { return QPointF(X2, Y2()); }

    // The style's line colour and width, fill and name.
    void ApplyStyle(const PrintStyle& style);
    // TypeMismatchException (after the base's properties) for a source that
    // is no line.
    void Clone(const PrintItem& source) override;
    void Draw(platform::Graphics& g, double scale) override;
    // A point in band coordinates near either end (3 units, inclusive) or near
    // the straight line through both ends (IsBetween).
    bool InItem(qint64 x, qint64 y) const;
    // Both ends by the base's formulas, each on its own.
    void Move(const QString& direction, qint64 step, qint64 bound) override;
    // "LineLeft" (the start point), "LineRight" (the end point) or empty, for
    // a canvas point; empty without a band.
    QString OnItemSizingHandle(qint64 x, qint64 y) const override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

private:
    double m_mHeight = 0.0;
    double m_mWidth = 0.0;
    double m_mY2 = 0.0;
};

} // namespace OXB_PrintKit
