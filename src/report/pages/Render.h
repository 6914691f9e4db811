#pragma once
#include "report/pages/Types.h"

namespace ZRP_Vorlen {

// The output back end that a render walk calls for every container and item
// in drawing order. Begin and End calls nest properly and each End receives
// the object of its Begin. Renderers keep their own style stack (document,
// page, groups; outermost first) and group offset from these calls.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void Barcode(const BarcodeItem& item, const View& view) = 0;
    virtual void BeginDocument(const Document& document, const View& view) = 0;
    virtual void BeginGroup(const GroupItem& group, const View& view) = 0;
    virtual void BeginPage(const IPage& page, const View& view) = 0;
    virtual void EndDocument(const Document& document, const View& view) = 0;
    virtual void EndGroup(const GroupItem& group, const View& view) = 0;
    virtual void EndPage(const IPage& page, const View& view) = 0;
    virtual void Image(const ImageItem& item, const View& view) = 0;
    virtual void Line(const LineItem& item, const View& view) = 0;
    virtual void Oval(const OvalItem& item, const View& view) = 0;
    virtual void PlainText(const TextItem& item, const View& view) = 0;
    virtual void Rect(const RectItem& item, const View& view) = 0;
    virtual void RoundRect(const RoundRectItem& item, const View& view) = 0;
    // Between BeginDocument and EndDocument: a back end that walks the pages
    // itself (the PDF writer, on several threads) does so and answers true;
    // otherwise the document walks them in order.
    virtual bool RenderPages(const Document&, const View&) { return false; }
};

// Maps page points to device units. A plain value holder: whoever makes it
// sets the fields (Scale must not be 0) and the walk never changes them.
class View {
public:
    double Scale = 0;        // device units per point
    qint64 ViewHeight = 0;   // output area, for the code that sets up the view
    qint64 ViewLeft = 0;     // device x of page x 0
    qint64 ViewTop = 0;      // device y of page y 0
    qint64 ViewWidth = 0;

    virtual ~View() = default;
    virtual double ViewHFromHeight(double height) const { return height * Scale; }
    virtual double ViewWFromWidth(double width) const { return width * Scale; }
    virtual double ViewXFromX(double x) const { return double(ViewLeft) + x * Scale; }
    virtual double ViewYFromY(double y) const { return double(ViewTop) + y * Scale; }
    virtual double XFromViewX(double viewX) const { return (viewX - double(ViewLeft)) / Scale; }
    virtual double YFromViewY(double viewY) const { return (viewY - double(ViewTop)) / Scale; }
};

// The single-page walk of the page viewer: BeginPage, the items of a copy of
// the page's list in order, EndPage; no document calls. Throws
// NilObjectException for a missing renderer or page, IllegalCastException for
// a page that is not a container. Exceptions end the walk.
void Render(const IPage* page, IRenderer* renderer, const View& view);

// Every item of the page whose bounds hold the point, groups entered, in
// drawing order and depth first.
ItemList ItemsAtPoint(const IPage* page, double x, double y);
void FindItemsAtPoint(const ItemPtr& item, double x, double y, ItemList& result);

} // namespace ZRP_Vorlen
