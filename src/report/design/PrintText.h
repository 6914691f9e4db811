#pragma once
#include "platform/Dictionary.h"
#include "report/design/PrintItem.h"
#include "report/design/PrintStyle.h"
#include "report/design/StyledItems.h"

namespace OXB_PrintKit {

// The text item: a box on a band that shows Data in a font, with an optional
// fill and border, styled by a named style. The base of the field and the
// constant items. Font, size, alignment and colours travel in the named style
// (VorlenStyle), not in the item record.
class PrintText : public PrintItem, public IStyledItem {
public:
    // A new item styled by "DefaultStyle" (NilObjectException without a
    // style sheet).
    explicit PrintText(IDesigner* canvas);
    // The item of a record ("position" is required).
    PrintText(const platform::JSONItem& record, IDesigner* canvas);

    QString ClassName() const override { return QStringLiteral("OXB_PrintKit.PrintText"); }
    ItemClass Class() const override { return ItemClass::Text; }
    QString TypeName() const override;

    // 0 "Default", 1 "Left", 2 "Center", 3 "Right", 4 "Justify".
    qint64 Alignment = 0;
    bool Bold = false;
    bool Border = false;
    QColor BorderColor = QColor(0, 0, 0);
    bool BorderDouble = false;
    qint64 BorderType = 0;  // 0 "Top", 1 "Bottom", 2 "Square"
    qint64 BorderWeight = 0;
    bool CanGrow = false;
    QString Data;
    QString Format;
    bool Italic = false;
    qint64 MaxLines = 100;
    QString VorlenStyle;
    QString TextFont = QStringLiteral("Arial");
    qint64 TextSize = 12;
    bool Underline = false;
    bool WrapLines = false;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

    // Font, size, flags, alignment, colours and the name of the style.
    // NilObjectException for none.
    void ApplyStyle(const PrintStylePtr& style);
    // The height the text needs in the item's width (see CanGrow, MaxLines).
    virtual qint64 CalcHeight(platform::Graphics& g) const;
    // The width of the widest wrapped line; -1 when there is none.
    virtual qint64 CalcWidth(platform::Graphics& g) const;
    void Clone(const PrintItem& source) override;
    void Draw(platform::Graphics& g, double scale) override;
    platform::JSONItem SerializeJSON() const override;
    PrintItemPtr MakeClone() const override;

    // 0 "Top", 1 "Bottom", 2 "Square", a new dictionary on every call.
    static platform::Dictionary BorderTypes();

    // IStyledItem
    ItemLook StyleLook() const override;
    QString StyleName() const override { return VorlenStyle; }
    void setStyleName(const QString& name) override { VorlenStyle = name; }

protected:
    struct Unstyled {};
    PrintText(IDesigner* canvas, Unstyled);

    void setMeasuringFont(platform::Graphics& g) const;
    // The wrapped lines of Data in Width (GetWrapLines with no height limit)
    // as CalcHeight and CalcWidth need them: their number, the widest line's
    // width (-1 for none) and the line height. Measuring depends on nothing
    // but the text, the whole width and the font, so the figures of the last
    // call are kept and reused while those stay the same. Sets g's font as
    // measuring does.
    struct WrapFigures {
        qint64 lines = 0;
        qint64 widest = -1;
        double lineHeight = 0;  // g.TextHeight() in the font
    };
    WrapFigures wrapFigures(platform::Graphics& g, bool needWidest) const;
    // The light-blue cross-hatch of a hidden item over c, an item context
    // whose origin lies at (originX, originY) of parent. Only lines that
    // cross the parent's drawable area are drawn.
    static void drawHatching(platform::Graphics& c, const platform::Graphics& parent, double originX, double originY);
    static bool isPlainWhite(const QColor& c);

    // Whether the report cuts this text's lines to the width instead of
    // wrapping them: neither WrapLines nor CanGrow.
    bool cutsLines() const;
    // The text's lines cut to Width in the item's font, as the preview, the
    // printer and the PDF show a text that does not wrap.
    QStringList cutLines(const QString& text) const;
    // One line drawn as the design drawing places it: trimmed from the front
    // until it fits Width, then aligned as the preview aligns it.
    // justifyAsRight: alignment 4 goes right.
    void drawLine(platform::Graphics& c, QString line, double baseline, double scale, bool justifyAsRight) const;
    // Cuts the wrapped lines to as many as the box holds at c's line height,
    // growing the box to one line when it is lower; returns the line height.
    double fitLines(platform::Graphics& c, QStringList& lines, double scale);
    // The fill (unless plain white), then the lines one line height apart
    // from the first baseline down.
    void paintLines(platform::Graphics& c, const QStringList& lines, double lineHeight, double scale,
                    bool justifyAsRight) const;

private:
    // What wrapFigures measured last, and for which text, width and font.
    // Items are never measured from two threads at once (a report run works
    // on its own copies), so the memo takes no lock.
    struct WrapMemo {
        bool valid = false;
        bool hasWidest = false;
        QString data;
        qint64 width = 0;
        QString font;
        qint64 size = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        WrapFigures figures;
    };
    mutable WrapMemo m_wrapMemo;
};

using PrintTextPtr = std::shared_ptr<PrintText>;

// Registers "text", "field" and "constant" with the item factory.
void RegisterTextItemKinds();

} // namespace OXB_PrintKit
