#pragma once
#include "report/pages/Render.h"

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <memory>

namespace platform { class Graphics; }

namespace ZRP_Vorlen {

class Base;

// The screen and printer back end: draws pages and their items onto the
// Graphics it is given, under the view's transform. It keeps the style stack
// (document, page, groups) and the group offset from the walk's Begin and End
// calls and resolves every attribute through ResolveStyle. Boxes are turned
// into whole device units with their edges rounded outwards; text is laid out
// line by line here and drawn through a context clipped to its box.
class GraphicsRenderer : public IRenderer {
public:
    explicit GraphicsRenderer(platform::Graphics& g);
    ~GraphicsRenderer() override;

    // Drawn with libzint as vectors; data that does not encode draws a grey
    // box with the reason.
    void Barcode(const BarcodeItem& item, const View& view) override;
    void BeginDocument(const Document& document, const View& view) override;
    void BeginGroup(const GroupItem& group, const View& view) override;
    // Fills the page's rectangle white, then pushes the page's style set.
    void BeginPage(const IPage& page, const View& view) override;
    void EndDocument(const Document& document, const View& view) override;
    void EndGroup(const GroupItem& group, const View& view) override;
    void EndPage(const IPage& page, const View& view) override;
    void Image(const ImageItem& item, const View& view) override;
    void Line(const LineItem& item, const View& view) override;
    void Oval(const OvalItem& item, const View& view) override;
    void PlainText(const TextItem& item, const View& view) override;
    void Rect(const RectItem& item, const View& view) override;
    void RoundRect(const RoundRectItem& item, const View& view) override;

    // How many containers are open. After a failed item the caller can close
    // what the item left open, so the rest of the page draws in the right
    // place and style.
    qsizetype NestingDepth() const { return m_frames.size(); }
    void UnwindTo(qsizetype depth);

    // The text helpers, public for the tests. Widths are in g's units.
    // The text's lines cut to the width in g's text style
    // (platform::TextLayout::CutLines), joined with LF. The PDF renderer
    // cuts unwrapped texts with it too, so that both show the same text.
    static QString FitTextToWidth(const platform::Graphics& g, const QString& text, double width);
    // Spreads the words of one line over the width (y is the baseline).
    static void TextJustify(platform::Graphics& g, const QString& text, qint64 x, qint64 y, qint64 width);

private:
    struct Frame {
        bool pushedStyle = false;
        QPointF offset;      // group offset in points added by this frame
    };
    void begin(const StylePtr& style, QPointF offset);
    void end();
    QVariant resolve(const Base& item, QStringView key, const QVariant& fallback) const;
    // The rectangle in whole device units, edges rounded outwards.
    void OutputBounds(const View& view, const ZRP_Vorlen::Rect& rect, qint64& left, qint64& top, qint64& width,
        qint64& height) const;
    void ApplyLineStyle(const View& view, platform::Graphics& target, const Item& item);
    void ApplyTextStyle(platform::Graphics& target, const Base& item) const;
    void shape(const Item& item, const View& view, const ZRP_Vorlen::Rect& bounds, int kind, double cornerW = 0,
        double cornerH = 0);

    platform::Graphics& m_g;
    QList<StylePtr> m_styles;   // the style stack, outermost first
    QList<Frame> m_frames;
    QPointF m_offset;           // the group offset in points
    std::unique_ptr<QImage> m_pict;                 // 1 x 1 measuring picture, made on first use
    std::unique_ptr<platform::Graphics> m_measure;  // its context
};

} // namespace ZRP_Vorlen
