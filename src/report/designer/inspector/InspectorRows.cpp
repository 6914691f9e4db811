#include "report/designer/inspector/InspectorRows.h"

#include "platform/LenientReaders.h"
#include "platform/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "platform/json/JSONItem.h"
#include "report/common/modGlobals.h"
#include "report/design/LineItem.h"
#include "report/design/PrintField.h"
#include "report/texts/TextConstants.h"
#include "report/designer/inspector/IInspectorHost.h"
#include "report/designer/inspector/OXB_PropertyListCC.h"
#include "report/designer/inspector/RowFitting.h"

#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QtDebug>
#include <cmath>

namespace OXB_PropertyListKit {

namespace {

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

std::optional<double> numberOf(const QVariant& v)
{
    if (platform::isNumericVariant(v))
        return v.toDouble();
    // Typed the way the style editor and the margins read it: a decimal
    // comma is the point, never a thousands separator.
    if (isText(v))
        return platform::readTypedDecimal(v.toString());
    return std::nullopt;
}

// Set while a box says why a value was refused. The box takes the focus
// from the inline editor, which commits the same text again: that second
// refusal is not said twice.
bool g_tellingRefusal = false;

void tellRefusal(const QString& message, const QString& explanation)
{
    if (g_tellingRefusal)
        return;
    g_tellingRefusal = true;
    struct Reset {
        ~Reset() { g_tellingRefusal = false; }
    } reset;
    modGlobals::MessageBox(message, explanation);
}

bool isNumberKind(OXB_PrintKit::PropertyKind kind)
{
    return kind == OXB_PrintKit::PropertyKind::Integer || kind == OXB_PrintKit::PropertyKind::Double;
}

// Whether every object that has the property holds a number in it.
bool numberRowFor(const QVector<OXB_PrintKit::PrintItemPtr>& objects, const QString& caption)
{
    bool any = false;
    for (const OXB_PrintKit::PrintItemPtr& obj : objects) {
        if (!obj)
            continue;
        const OXB_PrintKit::ItemProperty* p = obj->Properties().find(caption);
        if (!p)
            continue;
        if (!isNumberKind(p->kind))
            return false;
        any = true;
    }
    return any;
}

// Whether a value converts to a property of that kind without losing what the
// user meant: letters or an empty text are no number and no colour.
bool converts(OXB_PrintKit::PropertyKind kind, const QVariant& v)
{
    using OXB_PrintKit::PropertyKind;
    switch (kind) {
    case PropertyKind::Boolean:
        if (v.typeId() == QMetaType::Bool || platform::isNumericVariant(v))
            return true;
        if (isText(v)) {
            const QString t = v.toString().trimmed();
            return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || numberOf(v).has_value();
        }
        return false;
    case PropertyKind::Integer:
    case PropertyKind::Double:
        if (v.typeId() == QMetaType::Bool)
            return true;
        if (const auto d = numberOf(v))
            return std::isfinite(*d);
        return false;
    case PropertyKind::Color: return platform::colorFromVariant(v).has_value();
    case PropertyKind::String: return !platform::JSONItem::isItem(v);
    case PropertyKind::Object: return true;
    }
    return false;
}

bool sameCaption(const QString& caption, const char* name)
{
    return caption.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isPlacementRow(const QString& caption)
{
    for (const char* name : {"Left", "Top", "Width", "Height", "X2", "Y2"})
        if (sameCaption(caption, name))
            return true;
    return false;
}

// Whether an object of a band can take this position or size: its box (a
// line, its two ends) stays inside the band, as the canvas keeps the items it
// moves, and a size is more than nothing. An object outside any band is not
// on a page yet and only needs a finite number.
bool placeable(const OXB_PrintKit::PrintItem& obj, const QString& caption, double v)
{
    if (!std::isfinite(v))
        return false;
    const OXB_PrintKit::PrintItemPtr band = obj.Band();
    if (!band || obj.isBand())
        return true;
    constexpr double slack = 1e-9;
    const double w = band->Width(), h = band->Height();
    const auto within = [](double low, double x, double high) { return x >= low - slack && x <= high + slack; };
    if (obj.isLine()) {
        if (sameCaption(caption, "Left") || sameCaption(caption, "X2"))
            return within(0, v, w);
        if (sameCaption(caption, "Top") || sameCaption(caption, "Y2"))
            return within(0, v, h);
        return true;
    }
    if (sameCaption(caption, "Left"))
        return within(0, v, w - obj.Width());
    if (sameCaption(caption, "Top"))
        return within(0, v, h - obj.Height());
    if (sameCaption(caption, "Width"))
        return v > 0 && v <= w - obj.Left() + slack;
    if (sameCaption(caption, "Height"))
        return v > 0 && v <= h - obj.Top() + slack;
    return true;
}

} // namespace

bool ValuesEqual(const QVariant& a, const QVariant& b, bool caseMatters)
{
    const bool aNull = !a.isValid() || (a.isNull() && !isText(a));
    const bool bNull = !b.isValid() || (b.isNull() && !isText(b));
    if (aNull || bNull) {
        const QString other = aNull ? platform::variantToText(b) : platform::variantToText(a);
        return (aNull && bNull) || other.isEmpty();
    }
    if (isText(a) && isText(b))
        return a.toString().compare(b.toString(), caseMatters ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    if (a.typeId() == QMetaType::QColor || b.typeId() == QMetaType::QColor) {
        const auto ca = platform::colorFromVariant(a), cb = platform::colorFromVariant(b);
        return ca && cb && ca->rgba() == cb->rgba();
    }
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return platform::variantToBoolean(a) == platform::variantToBoolean(b);
    const auto na = numberOf(a), nb = numberOf(b);
    if (na && nb)
        return *na == *nb;
    return platform::variantToText(a).compare(platform::variantToText(b), Qt::CaseInsensitive) == 0;
}

ListItem::~ListItem() = default;

void ListItem::Draw(platform::Graphics&, qint64) {}

bool ListItem::acceptedByAll(const QVariant& v, QString* refusal, bool* numberRefused) const
{
    for (const OXB_PrintKit::PrintItemPtr& obj : PropertyObjects) {
        if (!obj)
            continue;
        const OXB_PrintKit::ItemProperty* p = obj->Properties().find(Caption);
        if (!p)
            continue; // objects without the property are passed over
        if (!p->set || !converts(p->kind, v)) {
            *refusal = obj->UID().isEmpty() ? obj->ClassName() : obj->UID();
            if (numberRefused)
                *numberRefused = p->set && isNumberKind(p->kind);
            return false;
        }
    }
    return true;
}

void ListItem::Update(const QVariant& typed)
{
    QVariant v = typed;
    // A case-only change of a text is a change: the text rows compare texts exactly.
    const bool textRow = kind() == Kind::Text;
    if (ValuesEqual(v, Value, textRow))
        return;
    if (textRow) {
        const auto* t = static_cast<const TextProperty*>(this);
        const QString newText = platform::variantToText(v);
        if (newText == platform::variantToText(Value))
            return;
        if (newText.isEmpty() && !t->BlankAllowed)
            return;
    }
    QString refusal;
    bool numberRefused = false;
    if (!acceptedByAll(v, &refusal, &numberRefused)) {
        qInfo().noquote() << QStringLiteral("Property inspector: \"%1\" cannot take the value \"%2\" (%3); nothing changed.")
                                 .arg(Caption, platform::variantToText(v), refusal);
        if (numberRefused && isText(v)) {
            // Said as the style editor says it of its number fields.
            const QString text = v.toString().trimmed();
            const QString kept = platform::variantToText(Value);
            const QString stays = kept.isEmpty() ? QStringLiteral("it stays as it was.")
                                                 : QStringLiteral("it stays %1.").arg(kept);
            tellRefusal(text.isEmpty() ? QStringLiteral("%1 was left empty; %2").arg(Caption, stays)
                                       : QStringLiteral("%1 does not hold a number (\u201C%2\u201D); %3")
                                             .arg(Caption, text, stays),
                        QStringLiteral("Nothing was changed."));
        }
        return;
    }
    // A number typed with a decimal comma reaches the objects with the
    // point, which is how they read a number from a text.
    if (isText(v) && numberRowFor(PropertyObjects, Caption)) {
        if (numberOf(v))
            if (const std::optional<QString> pointed = platform::decimalCommaAsPoint(v.toString().trimmed()))
                v = *pointed;
    }
    if (isPlacementRow(Caption)) {
        const double number = numberOf(v).value_or(0.0);
        for (const OXB_PrintKit::PrintItemPtr& obj : PropertyObjects) {
            if (!obj || !obj->Properties().find(Caption) || placeable(*obj, Caption, number))
                continue;
            qInfo().noquote() << QStringLiteral("Property inspector: \"%1\" = \"%2\" does not fit %3 in its band; nothing changed.")
                                     .arg(Caption, platform::variantToText(v),
                                          obj->UID().isEmpty() ? obj->ClassName() : obj->UID());
            tellRefusal(mStrings::Validation_Error(), mStrings::Item_does_not_fit_its_ba());
            return;
        }
    }
    Value = v;
    UpdatePropertyObject();
    if (kind() == Kind::Enum) {
        const auto* e = static_cast<const EnumProperty*>(this);
        if (e->ItemsDict)
            Value = e->ItemsDict.Lookup(v, v);
    }
}

void ListItem::UpdatePropertyObject()
{
    bool undoRecorded = false;
    IInspectorHost* host = Parent ? Parent->ParentContainer : nullptr;
    const qsizetype count = PropertyObjects.size();
    for (qsizetype i = 0; i < count; ++i) {
        const OXB_PrintKit::PrintItemPtr obj = PropertyObjects.at(i);
        if (!obj)
            continue;
        const OXB_PrintKit::ItemProperty* p = obj->Properties().find(Caption);
        if (!p)
            continue;
        if (!undoRecorded && obj->Designer() && host) {
            host->UndoAdd(obj->Designer(), Caption);
            undoRecorded = true;
        }
        const QVariant old = obj->PropertyValue(QString::fromLatin1(p->name));
        obj->SetPropertyValue(QString::fromLatin1(p->name), Value);
        if (Caption.compare(QLatin1String("FieldName"), Qt::CaseInsensitive) == 0) {
            if (auto* f = dynamic_cast<OXB_PrintKit::PrintField*>(obj.get())) {
                const QString text = platform::variantToText(Value);
                f->Alias = text;
                if (f->Data.compare(platform::variantToText(old), Qt::CaseInsensitive) == 0)
                    f->Data = text;
            }
        }
    }
    if (Parent)
        Parent->TriggerPropertyChanged(Caption);
}

// ---- drawing

void ListItem::drawCaption(platform::Graphics& g, qint64 y) const
{
    const double mid = g.Width() / 2.0;
    const QString caption = Caption + QLatin1Char(':');
    g.DrawString(caption, mid - g.StringWidth(caption) - 4, y + g.TextAscent(), 0);
}

void ListItem::DrawTriangle(platform::Graphics& g, qint64 y)
{
    const QColor was = g.ForeColor();
    const int w = g.Width();
    g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
    g.FillRect(w - 19, y - 1, 20, 17);
    g.setForeColor(QColor(0x8C, 0x8C, 0x8C));
    QPolygonF tri;
    tri << QPointF(w - 16, y + 3) << QPointF(w - 6, y + 3) << QPointF(w - 11, y + 11);
    g.FillPolygon(tri);
    g.setForeColor(was);
}

void SectionProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(true);
    g.setForeColor(QColor(0xDB, 0xDF, 0xFF));
    g.FillRect(0, y, g.Width(), 14);
    g.setForeColor(QColor(0, 0, 0));
    g.DrawString(Caption, 4, y + g.TextAscent(), 0);
}

static bool drawFittedValue(platform::Graphics& g, qint64 y, const QVariant& value)
{
    const double mid = g.Width() / 2.0;
    const int valueWidth = static_cast<int>(mid - 8);
    const FittedValue fit = FitValue(g, value, valueWidth);
    if (!fit.cutNumber.isEmpty())
        g.DrawString(fit.cutNumber, mid + 4, y + g.TextAscent(), valueWidth);
    else
        g.DrawString(fit.text, mid + 4, y + g.TextAscent(), 0);
    return fit.cut;
}

void TextProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(false);
    drawCaption(g, y);
    if (drawFittedValue(g, y, Value))
        IsTextArea = true;
    if (IsTextArea && !ReadOnly) {
        const int w = g.Width();
        const qint64 t = y + 3;
        g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
        g.FillRect(w - 16, t - 3, 13, 16);
        g.setForeColor(QColor(0xA4, 0xA4, 0xA4));
        g.FillOval(w - 14, t, 10, 10);
        g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
        g.DrawString(QStringLiteral("..."), w - 14, t + 6, 0);
        g.setForeColor(QColor(0, 0, 0));
    }
}

void DateProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(false);
    drawCaption(g, y);
    if (drawFittedValue(g, y, Value))
        IsTextArea = true;
    DrawTriangle(g, y);
}

void MenuProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(false);
    drawCaption(g, y);
    g.DrawString(platform::variantToText(Value), g.Width() / 2.0 + 4, y + g.TextAscent(), 0);
    if (oMenu && !oMenu->children.empty())
        DrawTriangle(g, y);
}

void EnumProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(false);
    drawCaption(g, y);
    QVariant shown = Value;
    if (ItemsDict && ItemsDict.HasKey(Value))
        shown = ItemsDict.Value(Value);
    g.DrawString(platform::variantToText(shown), g.Width() / 2.0 + 4, y + g.TextAscent(), 0);
    DrawTriangle(g, y);
}

void ColorProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(false);
    drawCaption(g, y);
    const double mid = g.Width() / 2.0;
    g.setForeColor(platform::colorFromVariant(Value).value_or(QColor(0, 0, 0)));
    g.FillRect(mid + 4, y, mid - 8, 12);
    g.setForeColor(QColor(0, 0, 0));
}

void CheckboxProperty::Draw(platform::Graphics& g, qint64 y)
{
    g.setBold(false);
    drawCaption(g, y);
    const QImage& box = platform::variantToBoolean(Value) ? ChkSmallCheckedWin() : ChkSmallWin();
    g.DrawPicture(box, std::trunc(g.Width() / 2.0 + 4), y + 4);
}

// ---- pictures

namespace {

QImage checkBox(bool checked)
{
    QImage img(11, 11, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.drawRect(0, 0, 10, 10);
    if (checked) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0), 1.6));
        p.drawPolyline(QPolygonF() << QPointF(2.5, 5.5) << QPointF(4.5, 8) << QPointF(8.5, 2.5));
    }
    return img;
}

} // namespace

const QImage& ChkSmallCheckedWin()
{
    static const QImage img = checkBox(true);
    return img;
}

const QImage& ChkSmallWin()
{
    static const QImage img = checkBox(false);
    return img;
}

const QImage& picGradient()
{
    static const QImage img = [] {
        QImage i(4, 15, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&i);
        QLinearGradient grad(0, 0, 0, 15);
        grad.setColorAt(0, QColor(0xFA, 0xFA, 0xFA));
        grad.setColorAt(1, QColor(0xDD, 0xDD, 0xDD));
        p.fillRect(i.rect(), grad);
        return i;
    }();
    return img;
}

} // namespace OXB_PropertyListKit
