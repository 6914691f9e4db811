#include "report/design/PrintText.h"

#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextLayout.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintConstant.h"
#include "report/design/PrintField.h"
#include "report/design/ItemStyles.h"
#include "report/design/TextWrap.h"
#include "report/design/ShapeItemSupport.h"

#include <algorithm>
#include <cmath>

namespace OXB_PrintKit {

namespace {

const QColor kHatchBlue(208, 215, 255);

qint64 trunc64(double v) { return static_cast<qint64>(std::trunc(v)); }

qint64 alignmentOf(const QString& name)
{
    static const char* const names[] = {"Left", "Center", "Right", "Justify"};
    for (int i = 0; i < 4; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

} // namespace

#define KS_TEXT_PROPERTY(NAME, KIND, TYPE)                                                                   \
    ItemProperty                                                                                             \
    {                                                                                                        \
        #NAME, PropertyKind::KIND,                                                                           \
            [](const PrintItem& i) { return QVariant::fromValue(static_cast<const PrintText&>(i).NAME); },  \
            [](PrintItem& i, const QVariant& v) { static_cast<PrintText&>(i).NAME = v.value<TYPE>(); }       \
    }

const PropertyTable& PrintText::ClassProperties()
{
    static const PropertyTable table(PrintItem::ClassProperties(),
        {
            KS_TEXT_PROPERTY(Alignment, Integer, qint64),
            KS_TEXT_PROPERTY(Bold, Boolean, bool),
            KS_TEXT_PROPERTY(Border, Boolean, bool),
            KS_TEXT_PROPERTY(BorderColor, Color, QColor),
            KS_TEXT_PROPERTY(BorderDouble, Boolean, bool),
            KS_TEXT_PROPERTY(BorderType, Integer, qint64),
            KS_TEXT_PROPERTY(BorderWeight, Integer, qint64),
            KS_TEXT_PROPERTY(CanGrow, Boolean, bool),
            KS_TEXT_PROPERTY(Data, String, QString),
            KS_TEXT_PROPERTY(Format, String, QString),
            KS_TEXT_PROPERTY(Italic, Boolean, bool),
            KS_TEXT_PROPERTY(MaxLines, Integer, qint64),
            KS_TEXT_PROPERTY(VorlenStyle, String, QString),
            KS_TEXT_PROPERTY(TextFont, String, QString),
            KS_TEXT_PROPERTY(TextSize, Integer, qint64),
            KS_TEXT_PROPERTY(Underline, Boolean, bool),
            KS_TEXT_PROPERTY(WrapLines, Boolean, bool),
        });
    return table;
}

#undef KS_TEXT_PROPERTY

PrintText::PrintText(IDesigner* canvas, Unstyled) : PrintItem(canvas) {}

PrintText::PrintText(IDesigner* canvas) : PrintItem(canvas)
{
    ApplyStyle(LookupItemStyle(QStringLiteral("DefaultStyle")));
}

PrintText::PrintText(const platform::JSONItem& record, IDesigner* canvas) : PrintItem(canvas)
{
    Border = recordBool(record, QStringLiteral("Border"), false);
    CanGrow = recordBool(record, QStringLiteral("canGrow"), false);
    Data = recordString(record, QStringLiteral("data"), QString());
    Format = recordString(record, QStringLiteral("Format"), QString());
    setLocked(recordBool(record, QStringLiteral("Locked"), false));
    setVisible(recordBool(record, QStringLiteral("visible"), true));
    WrapLines = recordBool(record, QStringLiteral("WrapLines"), false);
    setUID(recordString(record, QStringLiteral("uid"), QString()));
    ApplyStyle(LookupItemStyle(recordString(record, QStringLiteral("style"), QStringLiteral("DefaultStyle"))));
    BorderColor = recordColor(record, QStringLiteral("BorderColor"), QColor(0, 0, 0));
    BorderDouble = recordBool(record, QStringLiteral("BorderDouble"), false);
    BorderType = recordInteger(record, QStringLiteral("BorderType"), 0);
    BorderWeight = recordInteger(record, QStringLiteral("BorderWeight"), 1);
    ReadFramePosition(record, true);
}

QString PrintText::TypeName() const
{
    switch (Class()) {
    case ItemClass::Field: return QStringLiteral("field");
    case ItemClass::Constant: return QStringLiteral("constant");
    default: return QStringLiteral("text");
    }
}

void PrintText::ApplyStyle(const PrintStylePtr& style)
{
    if (!style)
        throw platform::NilObjectException(QStringLiteral("No style to apply"));
    TextFont = style->TextFont;
    TextSize = style->TextSize;
    Bold = style->Bold;
    Italic = style->Italic;
    Underline = style->Underline;
    Alignment = alignmentOf(style->TextAlign);
    setForeColor(style->TextColor);
    setFillColor(style->FillColor);
    VorlenStyle = style->Name;
}

void PrintText::Clone(const PrintItem& source)
{
    PrintItem::Clone(source);
    const auto* text = dynamic_cast<const PrintText*>(&source);
    if (!text)
        return;
    Alignment = text->Alignment;
    Bold = text->Bold;
    Border = text->Border;
    BorderColor = text->BorderColor;
    BorderDouble = text->BorderDouble;
    BorderType = text->BorderType;
    BorderWeight = text->BorderWeight;
    CanGrow = text->CanGrow;
    Data = text->Data;
    Format = text->Format;
    Italic = text->Italic;
    MaxLines = text->MaxLines;
    VorlenStyle = text->VorlenStyle;
    TextFont = text->TextFont;
    TextSize = text->TextSize;
    Underline = text->Underline;
    WrapLines = text->WrapLines;
}

PrintItemPtr PrintText::MakeClone() const
{
    std::shared_ptr<PrintText> copy(new PrintText(Designer(), Unstyled{}));
    copy->Clone(*this);
    return copy;
}

platform::JSONItem PrintText::SerializeJSON() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("Border"), Border);
    record.setValue(QStringLiteral("canGrow"), CanGrow);
    record.setValue(QStringLiteral("data"), Data);
    record.setValue(QStringLiteral("Format"), Format);
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("WrapLines"), WrapLines);
    record.setValue(QStringLiteral("BorderColor"), platform::colorToText(BorderColor));
    record.setValue(QStringLiteral("BorderDouble"), BorderDouble);
    record.setValue(QStringLiteral("BorderType"), BorderType);
    record.setValue(QStringLiteral("BorderWeight"), BorderWeight);
    record.setValue(QStringLiteral("style"), VorlenStyle);
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    return record;
}

platform::Dictionary PrintText::BorderTypes()
{
    platform::Dictionary d;
    d.setValue(qint64(0), QStringLiteral("Top"));
    d.setValue(qint64(1), QStringLiteral("Bottom"));
    d.setValue(qint64(2), QStringLiteral("Square"));
    return d;
}

ItemLook PrintText::StyleLook() const
{
    ItemLook look;
    look.kind = StyleItemKind::Text;
    look.fillColor = FillColor();
    look.foreColor = ForeColor();
    look.textFont = TextFont;
    look.textSize = TextSize;
    look.bold = Bold;
    look.italic = Italic;
    look.underline = Underline;
    look.alignment = Alignment;
    return look;
}

// ---- measuring

void PrintText::setMeasuringFont(platform::Graphics& g) const
{
    g.setBold(Bold);
    g.setItalic(Italic);
    g.setUnderline(Underline);
    g.setTextFont(TextFont);
    g.setTextSize(static_cast<double>(TextSize));
}

PrintText::WrapFigures PrintText::wrapFigures(platform::Graphics& g, bool needWidest) const
{
    setMeasuringFont(g);
    const qint64 width = trunc64(Width());
    WrapMemo& m = m_wrapMemo;
    if (m.valid && (m.hasWidest || !needWidest) && m.width == width && m.size == TextSize && m.bold == Bold
        && m.italic == Italic && m.underline == Underline && m.data == Data && m.font == TextFont)
        return m.figures;

    const QStringList lines = GetWrapLines(g, Data, width, -1);
    WrapFigures f;
    f.lines = lines.size();
    f.lineHeight = g.TextHeight();
    if (needWidest && !lines.isEmpty()) {
        f.widest = 0;
        for (const QString& line : lines)
            f.widest = std::max<qint64>(f.widest, trunc64(g.StringWidth(line)));
    }
    m.valid = true;
    m.hasWidest = needWidest;
    m.data = Data;
    m.width = width;
    m.font = TextFont;
    m.size = TextSize;
    m.bold = Bold;
    m.italic = Italic;
    m.underline = Underline;
    m.figures = f;
    return f;
}

qint64 PrintText::CalcHeight(platform::Graphics& g) const
{
    const WrapFigures f = wrapFigures(g, false);
    const double n = static_cast<double>(std::min<qint64>(f.lines, MaxLines));
    const double L = f.lineHeight;
    if (CanGrow)
        return trunc64(std::max(L, L * n));
    if (Height() > L * n)
        return trunc64(L * n);
    return trunc64(std::max(Height(), L));
}

qint64 PrintText::CalcWidth(platform::Graphics& g) const
{
    const WrapFigures f = wrapFigures(g, true);
    return f.lines == 0 ? -1 : f.widest;
}

// ---- design drawing

bool PrintText::isPlainWhite(const QColor& c)
{
    const quint32 v = platform::colorToValue(c);
    return v == 0x00FFFFFFu || v == 0xFFFFFFFFu;
}

void PrintText::drawHatching(platform::Graphics& c, const platform::Graphics& parent, double originX, double originY)
{
    const double cw = c.Width();
    const double ch = c.Height();
    // Nothing of the item shows: nothing to hatch.
    if (originY > parent.Height() || originY + ch < 0 || originX > parent.Width() || originX + cw < 0)
        return;
    // The part of the item's width that lies on the parent, in item units;
    // lines wholly outside it are skipped, so a huge item costs no more than
    // the visible part.
    const double visL = std::max(0.0, -originX);
    const double visR = std::min(cw, parent.Width() - originX);
    c.setForeColor(kHatchBlue);
    double x = std::max(0.0, std::floor((visL - 10) / 10) * 10);
    for (; x <= cw - 10 && x <= visR; x += 10)
        c.DrawLine(x, 0, x + 10, ch);
    x = std::max(10.0, std::floor(visL / 10) * 10);
    for (; x <= cw && x <= visR + 10; x += 10)
        c.DrawLine(x, 0, x - 10, ch);
}

bool PrintText::cutsLines() const
{
    return !WrapLines && !CanGrow;
}

QStringList PrintText::cutLines(const QString& text) const
{
    // Cut at the unscaled size, as the preview cuts it.
    platform::TextStyle style;
    style.family = TextFont;
    style.size = static_cast<double>(static_cast<float>(TextSize));
    style.bold = Bold;
    style.italic = Italic;
    style.underline = Underline;
    return platform::TextLayout::CutLines(text, style, Width());
}

void PrintText::drawLine(platform::Graphics& c, QString line, double baseline, double scale, bool justifyAsRight) const
{
    const double width = Width();
    const double w = c.StringWidth(line);
    // Drop characters from the front until the line fits (the smallest cut
    // found by halving; widths shrink as characters go).
    if (!line.isEmpty() && w > width) {
        qsizetype lo = 1, hi = line.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (c.StringWidth(line.mid(mid)) > width)
                lo = mid + 1;
            else
                hi = mid;
        }
        line = line.mid(lo);
    }
    // Placed as the preview places a line, by its width before any trimming,
    // in a box of whole units: a right-aligned line ends within a unit of
    // the right edge, a line wider than the box starts at the left edge.
    const bool centre = Alignment == 2;
    const bool left = Alignment == 0 || Alignment == 1 || (Alignment == 4 && !justifyAsRight);
    const double box = std::ceil(scale * width);
    double x = 0;
    if (centre)
        x = std::round(box / 2 - w / 2);
    else if (!left)
        x = box - std::ceil(w);
    c.DrawString(line, std::max(x, 0.0), baseline);
}

double PrintText::fitLines(platform::Graphics& c, QStringList& lines, double scale)
{
    double h = scale * Height();
    const double L = c.TextHeight();
    if (L > h) {
        h = L;
        setHeight(L);
    }
    const qint64 fit = L > 0 ? trunc64(h / L) : lines.size();
    if (fit < lines.size())
        lines = lines.mid(0, std::max<qint64>(fit, 0));
    return L;
}

void PrintText::paintLines(platform::Graphics& c, const QStringList& lines, double lineHeight, double scale,
                           bool justifyAsRight) const
{
    if (!isPlainWhite(FillColor())) {
        c.setForeColor(FillColor());
        c.FillRect(0, 0, c.Width() * scale, c.Height() * scale);
        c.setForeColor(ForeColor());
    }
    const double b0 = static_cast<double>(trunc64(c.TextAscent()));
    for (qsizetype k = 0; k < lines.size(); ++k)
        drawLine(c, lines[k], static_cast<double>(trunc64(static_cast<double>(k) * lineHeight + b0)), scale,
                 justifyAsRight);
}

void PrintText::Draw(platform::Graphics& g, double scale)
{
    std::unique_ptr<platform::Graphics> c = g.Clip(Left(), Top(), Width(), Height());
    if (!Visible()) {
        drawHatching(*c, g, Left(), Top());
    } else {
        c->setBold(Bold);
        c->setItalic(Italic);
        c->setUnderline(Underline);
        c->setTextFont(TextFont);
        c->setTextSize(static_cast<double>(TextSize) * scale);
        c->setForeColor(ForeColor());
        QString t = Data;
        const bool drawText = !(t.isEmpty() && Class() == ItemClass::Constant);
        if (drawText) {
            if (t.isEmpty())
                t = UID();
            QStringList lines;
            if (cutsLines()) {
                lines = cutLines(t);
            } else {
                lines = GetWrapLines(*c, t, trunc64(scale * Width()), -1);
                if (lines.isEmpty() || (lines.size() == 1 && lines.first().isEmpty()))
                    lines = QStringList{t};
            }
            const double L = fitLines(*c, lines, scale);
            paintLines(*c, lines, L, scale, false);
            if (Border) {
                g.setForeColor(BorderColor);
                g.setPenWidth(static_cast<double>(BorderWeight));
                g.setPenHeight(static_cast<double>(BorderWeight));
                const double l = Left(), t0 = Top(), r = Right(), b = Bottom();
                switch (BorderType) {
                case 0:
                    g.DrawLine(l, t0 - 1, r - 1, t0 - 1);
                    if (BorderDouble)
                        g.DrawLine(l, t0 - 3, r - 1, t0 - 3);
                    break;
                case 1:
                    g.DrawLine(l, b, r - 1, b);
                    if (BorderDouble)
                        g.DrawLine(l, b + 2, r - 1, b + 2);
                    break;
                case 2:
                    g.DrawRect(l - 1, t0 - 1, Width() + 2, Height() + 2);
                    if (BorderDouble)
                        g.DrawRect(l - 3, t0 - 3, Width() + 6, Height() + 6);
                    break;
                default: break;
                }
            }
        }
    }
    c.reset();
    PrintItem::Draw(g, scale);
}

// ---- factory

void RegisterTextItemKinds()
{
    ItemFactory::RegisterKind<PrintField>(QStringLiteral("field"));
    ItemFactory::RegisterKind<PrintText>(QStringLiteral("text"));
    ItemFactory::RegisterKind<PrintConstant>(QStringLiteral("constant"));
}

} // namespace OXB_PrintKit
