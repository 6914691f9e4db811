#include "report/design/PrintBand.h"

#include "platform/DebugLog.h"
#include "platform/Exceptions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/common/modGlobals.h"
#include "report/design/ItemFactory.h"
#include "report/design/PrintText.h"
#include "report/texts/TextConstants.h"

#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace OXB_PrintKit {

namespace {

bool same(const QString& a, QLatin1String b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isGroupKind(const QString& type) { return same(type, QLatin1String("Break")) || same(type, QLatin1String("Trailing")); }

// Whole numbers of the band's sizing, cut toward zero.
qint64 whole(double v) { return static_cast<qint64>(std::trunc(v)); }

PrintBand& band(PrintItem& item) { return static_cast<PrintBand&>(item); }
const PrintBand& band(const PrintItem& item) { return static_cast<const PrintBand&>(item); }

const QColor kHatch(0xD0, 0xD7, 0xFF);
const QColor kSelectedFill(0xEF, 0xED, 0xFF);
const QColor kLabelStrip(0xD2, 0xB4, 0x8C);
const QColor kBlack(0, 0, 0);
constexpr double kStrip = 10.0;
constexpr int kHatchStep = 20;

QString systemFontFamily()
{
    static const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

} // namespace

PrintBand::PrintBand(IDesigner* canvas) : PrintItem(canvas) {}

PrintBand::~PrintBand() = default;

QString PrintBand::ClassName() const { return QStringLiteral("OXB_PrintKit.PrintBand"); }

void PrintBand::setScript(const QString& script)
{
    QString s = script.trimmed();
    s.replace(QChar(0x201C), QLatin1Char('"'));
    s.replace(QChar(0x201D), QLatin1Char('"'));
    mScript = s;
}

qint64 PrintBand::PaddingTop() const
{
    double top = 10000.0;
    for (const PrintItemPtr& item : maroItems)
        top = std::min(top, item->Top());
    return whole(top);
}

const PropertyTable& PrintBand::ClassProperties()
{
    static const PropertyTable table(
        PrintItem::ClassProperties(),
        {
            {"Alternate", PropertyKind::Boolean, [](const PrintItem& i) { return QVariant(band(i).Alternate); },
             [](PrintItem& i, const QVariant& v) { band(i).Alternate = v.toBool(); }},
            {"AlternateColor", PropertyKind::Color, [](const PrintItem& i) { return QVariant(band(i).AlternateColor); },
             [](PrintItem& i, const QVariant& v) { band(i).AlternateColor = v.value<QColor>(); }},
            {"BandType", PropertyKind::String, [](const PrintItem& i) { return QVariant(band(i).BandType()); },
             [](PrintItem& i, const QVariant& v) { band(i).setBandType(v.toString()); }},
            {"BorderBottom", PropertyKind::Boolean, [](const PrintItem& i) { return QVariant(band(i).BorderBottom); },
             [](PrintItem& i, const QVariant& v) { band(i).BorderBottom = v.toBool(); }},
            {"BorderTop", PropertyKind::Boolean, [](const PrintItem& i) { return QVariant(band(i).BorderTop); },
             [](PrintItem& i, const QVariant& v) { band(i).BorderTop = v.toBool(); }},
            {"DesignerStartY", PropertyKind::Integer, [](const PrintItem& i) { return QVariant(band(i).DesignerStartY); },
             [](PrintItem& i, const QVariant& v) { band(i).DesignerStartY = v.toLongLong(); }},
            {"GroupBy", PropertyKind::String, [](const PrintItem& i) { return QVariant(band(i).GroupBy()); },
             [](PrintItem& i, const QVariant& v) { band(i).setGroupBy(v.toString()); }},
            {"Index", PropertyKind::Integer, [](const PrintItem& i) { return QVariant(band(i).Index); },
             [](PrintItem& i, const QVariant& v) { band(i).Index = v.toLongLong(); }},
            {"Limit", PropertyKind::Integer, [](const PrintItem& i) { return QVariant(band(i).Limit()); },
             [](PrintItem& i, const QVariant& v) { band(i).setLimit(v.toLongLong()); }},
            {"MinimumHeight", PropertyKind::Double, [](const PrintItem& i) { return QVariant(band(i).MinimumHeight); },
             [](PrintItem& i, const QVariant& v) { band(i).MinimumHeight = v.toDouble(); }},
            {"OrderBy", PropertyKind::String, [](const PrintItem& i) { return QVariant(band(i).OrderBy()); },
             [](PrintItem& i, const QVariant& v) { band(i).setOrderBy(v.toString()); }},
            {"PaddingBottom", PropertyKind::Integer, [](const PrintItem& i) { return QVariant(band(i).PaddingBottom()); },
             nullptr},
            {"PaddingTop", PropertyKind::Integer, [](const PrintItem& i) { return QVariant(band(i).PaddingTop()); },
             nullptr},
            {"PageBreak", PropertyKind::Boolean, [](const PrintItem& i) { return QVariant(band(i).PageBreak); },
             [](PrintItem& i, const QVariant& v) { band(i).PageBreak = v.toBool(); }},
            {"RepeatEachPage", PropertyKind::Boolean, [](const PrintItem& i) { return QVariant(band(i).RepeatEachPage); },
             [](PrintItem& i, const QVariant& v) { band(i).RepeatEachPage = v.toBool(); }},
            {"Script", PropertyKind::String, [](const PrintItem& i) { return QVariant(band(i).Script()); },
             [](PrintItem& i, const QVariant& v) { band(i).setScript(v.toString()); }},
            {"SelectionSearch", PropertyKind::Boolean, [](const PrintItem& i) { return QVariant(band(i).SelectionSearch); },
             [](PrintItem& i, const QVariant& v) { band(i).SelectionSearch = v.toBool(); }},
        });
    return table;
}

// ---- items

void PrintBand::AppendItem(const PrintItemPtr& item)
{
    if (!item)
        throw platform::NilObjectException(QStringLiteral("PrintBand.AppendItem: no item"));
    maroItems.append(item);
    item->setBand(shared_from_this());
}

bool PrintBand::RemoveItem(const PrintItemPtr& item)
{
    for (qint64 i = 0; i < maroItems.size(); ++i) {
        if (maroItems[i].get() == item.get() && item) {
            maroItems.removeAt(i);
            return true;
        }
    }
    return false;
}

PrintItemPtr PrintBand::ItemAtIndex(qint64 index) const
{
    if (index < 0 || index >= maroItems.size())
        throw platform::OutOfBoundsException(QStringLiteral("PrintBand.ItemAtIndex: %1 is outside the %2 items")
                                                 .arg(index)
                                                 .arg(maroItems.size()));
    return maroItems[index];
}

bool PrintBand::IsHeaderFooter() const
{
    return same(m_bandType, QLatin1String("Header")) || same(m_bandType, QLatin1String("ReportHeader"))
        || same(m_bandType, QLatin1String("Footer")) || same(m_bandType, QLatin1String("ReportFooter"));
}

qint64 PrintBand::Compare(const PrintBand* other) const
{
    if (!other)
        return -1;
    if (!same(m_bandType, other->BandType()) || !same(m_groupBy, other->GroupBy()) || !same(OrderBy(), other->OrderBy()))
        return -1;
    return 0;
}

void PrintBand::copySettingsFrom(const PrintBand& source)
{
    PrintItem::Clone(source);
    AlternateColor = source.AlternateColor;
    Alternate = source.Alternate;
    m_bandType = source.m_bandType;
    BorderBottom = source.BorderBottom;
    BorderTop = source.BorderTop;
    PageBreak = source.PageBreak;
    RepeatEachPage = source.RepeatEachPage;
    m_groupBy = source.m_groupBy;
    setOrderBy(source.OrderBy());
    Index = source.Index;
    MinimumHeight = source.MinimumHeight;
    setScript(source.Script());
    m_limit = source.m_limit;
}

BandPtr PrintBand::Clone() const
{
    auto copy = std::make_shared<PrintBand>(Designer());
    copy->copySettingsFrom(*this);
    copy->maroItems.reserve(maroItems.size());
    for (const PrintItemPtr& item : maroItems) {
        if (!item)
            throw platform::NilObjectException(QStringLiteral("PrintBand.Clone: a band holds no item at a place"));
        if (!IsItemCopyable(item)) {
            const QString text = QStringLiteral("Unknown object OXB_PrintKit.PrintBand.Constructor");
            if (OnMainThread())
                modGlobals::MessageBox(text, QString());
            else
                platform::DebugLog(text + QStringLiteral(": ") + item->ClassName());
            continue;
        }
        copy->maroItems.append(item->MakeClone());
    }
    const PrintItemPtr self = copy;
    for (const PrintItemPtr& item : copy->maroItems)
        item->setBand(self);
    return copy;
}

// ---- band lists

BandPtr PrintBand::GetTrailingBand(const BandList& bands, const PrintBand& band)
{
    for (const BandPtr& b : bands) {
        if (!b)
            throw platform::NilObjectException(QStringLiteral("PrintBand.GetTrailingBand: no band at a place"));
        if (same(b->BandType(), QLatin1String("Trailing")) && same(b->GroupBy(), band.GroupBy()))
            return b;
    }
    return nullptr;
}

void PrintBand::SortBandsByTop(BandList& bands)
{
    std::stable_sort(bands.begin(), bands.end(),
                     [](const BandPtr& a, const BandPtr& b) { return whole(a->Top()) < whole(b->Top()); });
}

// ---- what the data kit and the style sheet read

QStringList PrintBand::FieldItemNames() const
{
    QStringList names;
    for (const PrintItemPtr& item : maroItems)
        if (item && item->Class() == ItemClass::Field)
            names << item->PropertyValue(QStringLiteral("FieldName")).toString();
    return names;
}

QVector<StyledItemPtr> PrintBand::StyledItems() const
{
    QVector<StyledItemPtr> out;
    for (const PrintItemPtr& item : maroItems)
        if (auto styled = std::dynamic_pointer_cast<IStyledItem>(item))
            out << styled;
    return out;
}

PrintBandList AsDataBands(const BandList& bands)
{
    PrintBandList out;
    out.reserve(bands.size());
    for (const BandPtr& b : bands)
        out << b;
    return out;
}

// ---- JSON form

platform::JSONItem PrintBand::SerializeJSON() const
{
    platform::JSONItem o;
    platform::JSONItem items;
    o.setValue(QStringLiteral("type"), m_bandType);
    o.setValue(QStringLiteral("index"), QVariant(Index));
    o.setValue(QStringLiteral("left"), Left());
    o.setValue(QStringLiteral("top"), Top());
    o.setValue(QStringLiteral("height"), Height());
    o.setValue(QStringLiteral("borderTop"), BorderTop);
    o.setValue(QStringLiteral("borderBottom"), BorderBottom);
    o.setValue(QStringLiteral("fillcolor"), platform::colorToText(FillColor()));
    o.setValue(QStringLiteral("alternate"), Alternate);
    o.setValue(QStringLiteral("alternateColor"), platform::colorToText(AlternateColor));
    o.setValue(QStringLiteral("groupBy"), m_groupBy);
    o.setValue(QStringLiteral("orderBy"), OrderBy());
    o.setValue(QStringLiteral("Locked"), Locked());
    o.setValue(QStringLiteral("visible"), Visible());
    o.setValue(QStringLiteral("pageBreak"), PageBreak);
    o.setValue(QStringLiteral("repeatEachPage"), RepeatEachPage);
    o.setValue(QStringLiteral("script"), Script());
    o.setValue(QStringLiteral("limit"), QVariant(m_limit));
    bool any = false;
    for (const PrintItemPtr& item : maroItems) {
        if (!IsItemCopyable(item))
            continue;
        if (!any) {
            items = platform::JSONItem::newArray();
            any = true;
        }
        items.Append(QVariant::fromValue(item->SerializeJSON()));
    }
    o.setValue(QStringLiteral("Items"), QVariant::fromValue(items));
    if (maroItems.isEmpty())
        o.setValue(QStringLiteral("visible"), false);
    return o;
}

BandPtr PrintBand::FromJSON(const platform::JSONItem& json, IDesigner* canvas, const platform::Dictionary& details)
{
    auto b = std::make_shared<PrintBand>(canvas);
    if (!details.isNil())
        b->dDetails = details;
    b->m_bandType = recordString(json, QStringLiteral("type"), QString());
    b->setLeft(double(whole(recordDouble(json, QStringLiteral("left"), 0.0))));
    b->setTop(double(whole(recordDouble(json, QStringLiteral("top"), 0.0))));
    b->setWidth(double(whole(recordDouble(json, QStringLiteral("width"), 100.0))));
    b->setHeight(double(whole(recordDouble(json, QStringLiteral("height"), 40.0))));
    b->BorderTop = recordBool(json, QStringLiteral("borderTop"), false);
    b->BorderBottom = recordBool(json, QStringLiteral("borderBottom"), false);
    const QColor unset = platform::colorFromValue(0xFFFFFFFFu);
    b->setFillColor(recordColor(json, QStringLiteral("fillcolor"), unset));
    b->Alternate = recordBool(json, QStringLiteral("alternate"), false);
    b->AlternateColor = recordColor(json, QStringLiteral("alternateColor"), unset);
    b->m_groupBy = recordString(json, QStringLiteral("groupBy"), QString());
    b->setOrderBy(recordString(json, QStringLiteral("orderBy"), QString()));
    b->setLocked(recordBool(json, QStringLiteral("Locked"), false));
    b->setVisible(recordBool(json, QStringLiteral("visible"), true));
    b->PageBreak = recordBool(json, QStringLiteral("pageBreak"), false);
    b->RepeatEachPage = recordBool(json, QStringLiteral("repeatEachPage"), false);
    b->Index = whole(recordDouble(json, QStringLiteral("index"), -1.0));
    b->setScript(recordString(json, QStringLiteral("script"), QString()));
    b->m_limit = whole(recordDouble(json, QStringLiteral("limit"), 0.0));
    PrintItemList items = b->readItems(json.Lookup(QStringLiteral("Items"), QVariant()));
    b->appendRead(std::move(items), canvas, 0, false, true);
    return b;
}

PrintItemList PrintBand::readItems(const QVariant& value) const
{
    PrintItemList out;
    if (!value.isValid())
        return out; // a band object without "Items" holds no items
    if (!platform::JSONItem::isItem(value))
        throw platform::UnsupportedFormatException(
            QStringLiteral("The \"Items\" of a \"%1\" band are not a list of report items.").arg(m_bandType));
    const platform::JSONItem list = platform::JSONItem::fromVariant(value);
    if (list.IsObject()) {
        if (list.Count() == 0)
            return out;
        throw platform::UnsupportedFormatException(
            QStringLiteral("The \"Items\" of a \"%1\" band are not a list of report items.").arg(m_bandType));
    }
    const qint64 n = list.Count();
    out.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        const QVariant element = list.ValueAt(i);
        if (!platform::JSONItem::isItem(element) || platform::JSONItem::fromVariant(element).IsArray())
            throw platform::UnsupportedFormatException(
                QStringLiteral("Item %1 of a \"%2\" band is not a report item record.").arg(i + 1).arg(m_bandType));
        const platform::JSONItem record = platform::JSONItem::fromVariant(element);
        const QString type = recordString(record, QStringLiteral("type"), QString());
        if (!ItemFactory::IsKnown(type))
            throw platform::UnsupportedFormatException(
                QStringLiteral("Item %1 of a \"%2\" band has the unknown type \"%3\"; the band is not loaded.")
                    .arg(i + 1)
                    .arg(m_bandType, type));
        PrintItemPtr item = ItemFactory::FromJSON(record, Designer());
        if (!item)
            throw platform::UnsupportedFormatException(
                QStringLiteral("Item %1 of a \"%2\" band could not be read.").arg(i + 1).arg(m_bandType));
        out.append(std::move(item));
    }
    return out;
}

void PrintBand::appendRead(PrintItemList items, IDesigner* canvas, qint64 offset, bool selected, bool shiftOldMargin)
{
    double oldMargin = 0.0;
    bool shift = false;
    if (shiftOldMargin && !dDetails.isNil()) {
        const double version = dDetails.Lookup(QStringLiteral("VorlenVersion"), 2.0).toDouble();
        if (version < 2.0) {
            shift = true;
            oldMargin = dDetails.Lookup(QStringLiteral("OldLeftMargin"), 0.0).toDouble();
        }
    }
    const PrintItemPtr self = shared_from_this();
    for (const PrintItemPtr& item : items) {
        item->setBand(self);
        if (offset > 0) {
            item->setTop(item->Top() + double(offset));
            item->setLeft(item->Left() + double(offset));
        }
        item->setSelected(selected);
        if (canvas && !item->UID().isEmpty() && !canvas->IsUniqueName(item.get(), item->UID()))
            item->setUID(canvas->GetUniqueName(item.get(), item->UID()));
        if (shift) {
            item->setLeft(item->Left() - oldMargin);
            if (item->Class() == ItemClass::Line)
                item->SetPropertyValue(QStringLiteral("X2"),
                                       item->PropertyValue(QStringLiteral("X2")).toDouble() - oldMargin);
        }
        maroItems.append(item);
    }
}

void PrintBand::DeserializeItems(const QVariant& items, IDesigner* canvas, qint64 offset, bool selected)
{
    // Pasted items come in the coordinates of the layout as it is now, so the
    // old-margin shift of a file being opened does not apply to them.
    appendRead(readItems(items), canvas, offset, selected, false);
}

// ---- sizing and drawing

double PrintBand::visibleWidth(const platform::Graphics& g) const
{
    return std::clamp(double(g.Width()) - Left(), 0.0, std::max(0.0, Width()));
}

std::unique_ptr<platform::Graphics> PrintBand::openClip(platform::Graphics& g, double dy) const
{
    // The band's box with its label strip, cut to the context it is drawn in
    // (what lies outside is clipped away in any case).
    const double top = Top() + dy;
    const double h = std::clamp(double(g.Height()) - top, 0.0, std::max(0.0, Height() + kStrip));
    return g.Clip(Left(), top, visibleWidth(g), h);
}

void PrintBand::DrawPass1(platform::Graphics& g, double scale, bool offset)
{
    PrintItem::Draw(g, scale);
    IDesigner* canvas = Designer();
    if (!canvas)
        throw platform::NilObjectException(QStringLiteral("PrintBand.DrawPass1: the band has no design canvas"));
    setLeft(canvas->LeftMargin());
    setWidth(canvas->GetWidth() - canvas->LeftMargin() - canvas->RightMargin());

    const double dy = offset ? kStrip * double(Index) : 0.0;
    const auto clip = openClip(g, dy);
    // Only the part of the band inside the context is painted, however wide
    // the band claims to be.
    const qint64 W = whole(visibleWidth(g));
    const qint64 H = whole(std::max(0.0, Height() + kStrip));
    const double area = double(H) - kStrip;

    if (!Visible()) {
        clip->setForeColor(kHatch);
        for (qint64 x = 0; x <= W; x += kHatchStep)
            clip->DrawLine(double(x), 0.0, double(x + kHatchStep), area);
        for (qint64 x = kHatchStep; x <= W + kHatchStep; x += kHatchStep)
            clip->DrawLine(double(x), 0.0, double(x - kHatchStep), area);
        return;
    }
    if (Selected()) {
        clip->setForeColor(kSelectedFill);
        clip->FillRect(0.0, 0.0, double(W), area);
        return;
    }
    const quint32 value = platform::colorToValue(FillColor());
    const quint32 alpha = value >> 24;
    if ((value & 0xFFFFFFu) == 0xFFFFFFu && (alpha == 0x00 || alpha == 0xFF))
        return;
    clip->setForeColor(FillColor());
    clip->FillRect(0.0, 0.0, double(W), area);
}

void PrintBand::DrawPass2(platform::Graphics& g, double scale, bool offset)
{
    PrintItem::Draw(g, scale);
    const double dy = offset ? kStrip * double(Index) : 0.0;
    const auto clip = openClip(g, dy);
    const double W = double(whole(std::max(0.0, Width())));
    const double H = double(whole(std::max(0.0, Height() + kStrip)));
    const double drawRight = std::min(W, visibleWidth(g));

    if (BorderTop) {
        clip->setForeColor(kBlack);
        clip->DrawLine(0.0, 0.0, drawRight, 0.0);
    }
    platform::TextStyle style = clip->textStyle();
    style.family = systemFontFamily();
    style.size = 10.0;
    style.bold = false;
    style.italic = false;
    style.underline = false;
    clip->setTextStyle(style);
    clip->setForeColor(kLabelStrip);
    clip->FillRect(0.0, Height(), drawRight, kStrip);

    double s = 1.0;
    if (QPainter* p = g.painter())
        s = p->worldTransform().m22();
    QString label = m_bandType;
    if (isGroupKind(m_bandType))
        label += QStringLiteral(" (") + m_groupBy + QStringLiteral(")");
    clip->setForeColor(kBlack);
    clip->DrawString(label, 4.0, H - s);
    if (!mScript.isEmpty()) {
        const QString marker = QStringLiteral("(") + mStrings::Band_Script().toLower() + QStringLiteral(")");
        const double w = double(whole(g.StringWidth(marker)));
        clip->DrawString(marker, W - w, H - s);
    }
    if (BorderBottom) {
        clip->setForeColor(kBlack);
        clip->DrawLine(0.0, Height() - 1.0, drawRight, Height() - 1.0);
    }
    IDesigner* canvas = Designer();
    for (const PrintItemPtr& item : maroItems) {
        if (item->Visible() || (canvas && canvas->ShowInvisibleItems()))
            item->Draw(*clip, scale);
    }
}

void PrintBand::UpdateMinimumHeight()
{
    MinimumHeight = 10.0;
    for (const PrintItemPtr& item : maroItems)
        MinimumHeight = std::max(MinimumHeight, double(whole(item->Top() + item->Height())));
}

void PrintBand::CalcHeight(platform::Graphics& g)
{
    if (maroItems.isEmpty())
        return;
    setTop(100000.0);
    qint64 bottom = 0;
    for (const PrintItemPtr& item : maroItems) {
        setTop(std::min(Top(), item->Top()));
        setLeft(std::min(Left(), item->Left()));
        double candidate;
        if (item->isText()) {
            const qint64 h = static_cast<const PrintText&>(*item).CalcHeight(g);
            item->setHeight(double(h));
            candidate = item->Top() + double(h);
        } else {
            candidate = item->Top() + item->Height();
        }
        bottom = whole(std::max(double(bottom), candidate));
    }
    setHeight(double(bottom) - Top());
}

void PrintBand::CalcWidth()
{
    if (maroItems.isEmpty())
        return;
    setLeft(10000.0);
    qint64 right = 0;
    for (const PrintItemPtr& item : maroItems) {
        setLeft(std::min(item->Left(), Left()));
        right = whole(std::max(double(right), item->Right()));
    }
    setWidth(double(right) - Left());
}

} // namespace OXB_PrintKit
