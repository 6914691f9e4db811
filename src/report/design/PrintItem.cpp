#include "report/design/PrintItem.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/common/modGlobals.h"
#include "report/texts/TextConstants.h"
#include "report/design/ShapeItemSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>

namespace OXB_PrintKit {

namespace {

const QColor kBoundaryGrey(167, 167, 167);
const QColor kHandleBlue(47, 38, 250);

QString lineEndsEscaped(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

QString propertyText(PropertyKind kind, const QVariant& value)
{
    switch (kind) {
    case PropertyKind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case PropertyKind::Integer: return platform::numberToText(value.toLongLong());
    case PropertyKind::Double: return platform::numberToText(value.toDouble());
    case PropertyKind::Color: return platform::colorToText(value.value<QColor>());
    case PropertyKind::String: return lineEndsEscaped(value.toString());
    case PropertyKind::Object: break;
    }
    return QString();
}

[[noreturn]] void mismatch(const QString& what)
{
    throw platform::TypeMismatchException(QStringLiteral("Type mismatch: %1").arg(what));
}

bool variantToBool(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (platform::isNumericVariant(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
        return platform::textToNumber(t) != 0.0;
    }
    mismatch(QStringLiteral("expected a Boolean value"));
}

qint64 variantToInteger(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (platform::isNumericVariant(v))
        return static_cast<qint64>(std::trunc(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return static_cast<qint64>(std::trunc(platform::textToNumber(v.toString())));
    mismatch(QStringLiteral("expected a number"));
}

QString variantToString(const QVariant& v)
{
    if (platform::JSONItem::isItem(v))
        mismatch(QStringLiteral("expected a text value"));
    return platform::variantToText(v);
}

QColor variantToColor(const QVariant& v)
{
    if (auto c = platform::colorFromVariant(v))
        return *c;
    mismatch(QStringLiteral("expected a colour"));
}

} // namespace

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// ---- property tables

PropertyTable::PropertyTable(std::initializer_list<ItemProperty> own) : m_list(own) {}

PropertyTable::PropertyTable(const PropertyTable& base, std::initializer_list<ItemProperty> own)
    : m_list(base.m_list)
{
    for (const ItemProperty& p : own) {
        bool replaced = false;
        for (ItemProperty& q : m_list) {
            if (QString::fromLatin1(q.name).compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                q = p;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_list.push_back(p);
    }
}

const ItemProperty* PropertyTable::find(QStringView name) const
{
    for (const ItemProperty& p : m_list)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const PropertyTable& PrintItem::ClassProperties()
{
    using K = PropertyKind;
    static const PropertyTable table{
        {"Band", K::Object, [](const PrintItem& i) { return QVariant::fromValue(i.Band()); }, nullptr},
        {"Bottom", K::Double, [](const PrintItem& i) { return QVariant(i.Bottom()); }, nullptr},
        {"Designer", K::Object,
         [](const PrintItem& i) { return i.Designer() ? QVariant::fromValue(static_cast<void*>(i.Designer())) : QVariant(); },
         nullptr},
        {"FillColor", K::Color, [](const PrintItem& i) { return QVariant(i.FillColor()); },
         [](PrintItem& i, const QVariant& v) { i.setFillColor(v.value<QColor>()); }},
        {"ForeColor", K::Color, [](const PrintItem& i) { return QVariant(i.ForeColor()); },
         [](PrintItem& i, const QVariant& v) { i.setForeColor(v.value<QColor>()); }},
        {"Height", K::Double, [](const PrintItem& i) { return QVariant(i.Height()); },
         [](PrintItem& i, const QVariant& v) { i.setHeight(v.toDouble()); }},
        {"Left", K::Double, [](const PrintItem& i) { return QVariant(i.Left()); },
         [](PrintItem& i, const QVariant& v) { i.setLeft(v.toDouble()); }},
        {"Locked", K::Boolean, [](const PrintItem& i) { return QVariant(i.Locked()); },
         [](PrintItem& i, const QVariant& v) { i.setLocked(v.toBool()); }},
        {"ParentID", K::Integer, [](const PrintItem& i) { return QVariant(i.ParentID()); },
         [](PrintItem& i, const QVariant& v) { i.setParentID(v.toLongLong()); }},
        {"Right", K::Double, [](const PrintItem& i) { return QVariant(i.Right()); }, nullptr},
        {"Selected", K::Boolean, [](const PrintItem& i) { return QVariant(i.Selected()); },
         [](PrintItem& i, const QVariant& v) { i.setSelected(v.toBool()); }},
        {"Top", K::Double, [](const PrintItem& i) { return QVariant(i.Top()); },
         [](PrintItem& i, const QVariant& v) { i.setTop(v.toDouble()); }},
        {"UID", K::String, [](const PrintItem& i) { return QVariant(i.UID()); },
         [](PrintItem& i, const QVariant& v) { i.setUID(v.toString()); }},
        {"Visible", K::Boolean, [](const PrintItem& i) { return QVariant(i.Visible()); },
         [](PrintItem& i, const QVariant& v) { i.setVisible(v.toBool()); }},
        {"Width", K::Double, [](const PrintItem& i) { return QVariant(i.Width()); },
         [](PrintItem& i, const QVariant& v) { i.setWidth(v.toDouble()); }},
    };
    return table;
}

QVariant PrintItem::PropertyValue(const QString& name) const
{
    const ItemProperty* p = Properties().find(name);
    if (!p)
        throw platform::KeyNotFoundException(QStringLiteral("Key: ") + name);
    return p->get(*this);
}

void PrintItem::SetPropertyValue(const QString& name, const QVariant& value)
{
    const ItemProperty* p = Properties().find(name);
    if (!p)
        throw platform::KeyNotFoundException(QStringLiteral("Key: ") + name);
    if (!p->set)
        throw platform::UnsupportedOperationException(QStringLiteral("The property %1 is read-only").arg(name));
    switch (p->kind) {
    case PropertyKind::Boolean: p->set(*this, variantToBool(value)); break;
    case PropertyKind::Integer: p->set(*this, variantToInteger(value)); break;
    case PropertyKind::Double: p->set(*this, toDouble(value)); break;
    case PropertyKind::Color: p->set(*this, variantToColor(value)); break;
    case PropertyKind::String: p->set(*this, variantToString(value)); break;
    case PropertyKind::Object: p->set(*this, value); break;
    }
}

// ---- base

PrintItem::PrintItem(IDesigner* canvas) : m_designer(canvas) {}

PrintItem::~PrintItem() = default;

QString PrintItem::ClassName() const { return QStringLiteral("OXB_PrintKit.PrintItem"); }

void PrintItem::setUID(const QString& name)
{
    if (!OnMainThread()) {
        m_uid = name;
        return;
    }
    if (name.isEmpty() && !isBand()) {
        modGlobals::MessageBox(mStrings::UID_Cannot_be_Blank(), mStrings::UIDs_must_have_a_name());
        return;
    }
    if (name.isEmpty() || m_uid.isEmpty() || name.compare(m_uid, Qt::CaseInsensitive) == 0) {
        m_uid = name;
        return;
    }
    // Without a canvas there is nobody to ask: the name is stored.
    if (!m_designer || m_designer->IsUniqueName(this, name)) {
        m_uid = name;
        return;
    }
    modGlobals::MessageBox(mStrings::UID_is_not_Unique(), mStrings::That_UID_is_not_unique());
}

void PrintItem::Clone(const PrintItem& source)
{
    m_designer = source.Designer();
    setFillColor(source.FillColor());
    setForeColor(source.ForeColor());
    setHeight(source.Height());
    setLeft(source.Left());
    setLocked(source.Locked());
    m_band = source.m_band;
    setParentID(source.ParentID());
    setSelected(source.Selected());
    setTop(source.Top());
    setWidth(source.Width());
    setVisible(source.Visible());
    // A copy takes the name as it is: copying is no rename, so neither the
    // blank-name message nor the uniqueness question belongs here.
    m_uid = source.UID();
}

PrintItemPtr PrintItem::MakeClone() const
{
    auto copy = std::make_shared<PrintItem>(m_designer);
    copy->Clone(*this);
    return copy;
}

bool PrintItem::InBand(const PrintItem& band) const
{
    return band.Left() < Left() && band.Top() < Top() && Right() < band.Right() && Bottom() < band.Bottom();
}

QRect PrintItem::GetRect() const
{
    return QRect(static_cast<int>(std::trunc(Left())), static_cast<int>(std::trunc(Top())),
                 static_cast<int>(std::trunc(Width())), static_cast<int>(std::trunc(Height())));
}

bool IsItemCopyable(const PrintItem* item)
{
    if (!item)
        return false;
    switch (item->Class()) {
    case ItemClass::Barcode:
    case ItemClass::Constant:
    case ItemClass::Field:
    case ItemClass::Image:
    case ItemClass::Line:
    case ItemClass::Oval:
    case ItemClass::Rect:
    case ItemClass::Text: return true;
    default: return false;
    }
}

// ---- hit tests, handles and moving

bool PrintItem::InSelection(const std::optional<QRectF>& rect) const
{
    if (!rect)
        return false;
    const double rl = std::trunc(rect->left());
    const double rt = std::trunc(rect->top());
    const double rr = std::trunc(rect->left() + rect->width());
    const double rb = std::trunc(rect->top() + rect->height());
    auto contains = [&](double x, double y) { return rl <= x && x < rr && rt <= y && y < rb; };
    if (contains(Left(), Top()) || contains(Right(), Top()) || contains(Left(), Bottom())
        || contains(Right(), Bottom()))
        return true;
    const double l = std::max(Left(), rect->left());
    const double t = std::max(Top(), rect->top());
    const double r = std::min(Left() + Width(), rect->left() + rect->width());
    const double b = std::min(Top() + Height(), rect->top() + rect->height());
    return r - l > 0 && b - t > 0;
}

bool PrintItem::IsBetween(const QPointF& a, const QPointF& b, const QPointF& c) const
{
    if (std::abs(a.x() - b.x()) <= 2)
        return std::abs(c.x() - a.x()) <= 2 || std::abs(c.x() - b.x()) <= 2;
    const double m = (b.y() - a.y()) / (b.x() - a.x());
    return std::abs(c.y() - (a.y() + (c.x() - a.x()) * m)) <= 2;
}

QString PrintItem::OnItemSizingHandle(qint64 x, qint64 y) const
{
    const PrintItemPtr band = Band();
    if (!band)
        return QString();
    const double bx = std::trunc(static_cast<double>(x) - band->Left());
    const double by = std::trunc(static_cast<double>(y) - band->Top() - 10.0 * static_cast<double>(band->BandIndex()));
    auto near = [](double v, double edge) { return edge - 3 <= v && v <= edge + 3; };
    const bool upper = near(by, Top());
    const bool lower = near(by, Top() + Height());
    if (near(bx, Left()))
        return upper ? QStringLiteral("UpperLeft") : lower ? QStringLiteral("LowerLeft") : QString();
    if (near(bx, Left() + Width()))
        return upper ? QStringLiteral("UpperRight") : lower ? QStringLiteral("LowerRight") : QString();
    return QString();
}

void PrintItem::Move(const QString& direction, qint64 step, qint64 bound)
{
    const double s = static_cast<double>(step);
    const double b = static_cast<double>(bound);
    if (direction.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        setLeft(std::min(Left() + s, Left() + b));
    else if (direction.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
        setLeft(std::max(Left() + s, Left() - b));
    else if (direction.compare(QLatin1String("Down"), Qt::CaseInsensitive) == 0)
        setTop(std::min(Top() + s, Top() + b));
    else if (direction.compare(QLatin1String("Up"), Qt::CaseInsensitive) == 0)
        setTop(std::max(Top() + s, b));
}

bool PrintItem::CanMoveBack(const PrintItemList& items) const
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return i > 0;
    return false;
}

bool PrintItem::CanMoveForward(const PrintItemList& items) const
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return i < items.size() - 1;
    return false;
}

// ---- design drawing

void PrintItem::Draw(platform::Graphics& g, double scale)
{
    if (Selected()) {
        DrawSelectionRect(g, scale);
        return;
    }
    if (isLine())
        return;
    const bool show = m_designer && m_designer->ShowBoundaries();
    if (show || isSelectionRect())
        DrawBoundaryRect(g, scale);
}

void PrintItem::DrawBoundaryRect(platform::Graphics& g, double scale)
{
    const QColor before = g.ForeColor();
    if (!isBand() && !isRect()) {
        g.setPenWidth(1);
        g.setPenHeight(1);
        g.setForeColor(kBoundaryGrey);
        g.DrawRect(Left() * scale, Top() * scale, Width() * scale, Height() * scale);
    }
    g.setForeColor(before);
}

void PrintItem::fillHandle(platform::Graphics& g, double x, double y, int side)
{
    if (side > 0)
        g.FillRect(x, y, side, side);
}

void PrintItem::DrawSelectionRect(platform::Graphics& g, double scale)
{
    if (!Selected() || isBand())
        return;
    const int side = static_cast<int>(std::trunc(6 * scale));
    const int offset = static_cast<int>(std::trunc(3 * scale));
    if (isLine()) {
        const QPointF end = LineEndPoint();
        const double x2 = end.x();
        const double y2 = end.y();
        g.setForeColor(kHandleBlue);
        fillHandle(g, std::trunc(Left()) * scale - offset, std::trunc(Top()) * scale - offset, side);
        fillHandle(g, std::trunc(x2) * scale - offset, std::trunc(y2) * scale - offset, side);
        return;
    }
    if (!isRect()) {
        g.setPenWidth(1);
        g.setPenHeight(1);
        g.setForeColor(Qt::black);
        g.DrawRect(Left() * scale, Top() * scale, Width() * scale, Height() * scale);
    }
    if (Locked())
        return;
    g.setForeColor(kHandleBlue);
    const double l = Left() * scale - offset;
    const double t = Top() * scale - offset;
    const double r = Left() * scale + Width() * scale - offset;
    const double b = Top() * scale + Height() * scale - offset;
    fillHandle(g, l, t, side);
    fillHandle(g, l, b, side);
    fillHandle(g, r, t, side);
    fillHandle(g, r, b, side);
}

QString PrintItem::Output(const QString& prefix) const
{
    QString head = ClassName();
    if (!prefix.isEmpty())
        head = prefix + QLatin1Char('&') + head;
    QStringList parts;
    for (const ItemProperty& p : Properties().list()) {
        if (p.kind == PropertyKind::Object)
            continue;
        parts << QString::fromLatin1(p.name) + QStringLiteral("^^") + propertyText(p.kind, p.get(*this));
    }
    return head + QStringLiteral("||") + parts.join(QStringLiteral("__"));
}

void PrintItem::Print(platform::Graphics& g) { (void)g; }

// ---- record frame

void PrintItem::ReadFrameFlags(const platform::JSONItem& record)
{
    setLocked(recordBool(record, QStringLiteral("Locked"), false));
    setVisible(recordBool(record, QStringLiteral("visible"), true));
    setUID(recordString(record, QStringLiteral("uid"), QString()));
}

void PrintItem::ReadFramePosition(const platform::JSONItem& record, bool positionRequired)
{
    const QVariant position = record.Lookup(QStringLiteral("position"), QVariant());
    if (!position.isValid() || position.isNull()) {
        if (positionRequired)
            throw platform::KeyNotFoundException(QStringLiteral("Key: position"));
        return;
    }
    if (!platform::JSONItem::isItem(position))
        mismatch(QStringLiteral("\"position\" is not an array"));
    const platform::JSONItem box = platform::JSONItem::fromVariant(position);
    if (!box.IsArray())
        mismatch(QStringLiteral("\"position\" is not an array"));
    const double l = toDouble(box.ValueAt(0));
    const double t = toDouble(box.ValueAt(1));
    const double w = toDouble(box.ValueAt(2));
    const double h = toDouble(box.ValueAt(3));
    setLeft(l);
    setTop(t);
    setWidth(w);
    setHeight(h);
}

platform::JSONItem PrintItem::WriteFrame() const
{
    platform::JSONItem record;
    record.setValue(QStringLiteral("type"), TypeName());
    record.setValue(QStringLiteral("uid"), UID());
    record.setValue(QStringLiteral("Locked"), Locked());
    record.setValue(QStringLiteral("visible"), Visible());
    record.setValue(QStringLiteral("position"), PositionArray(Left(), Top(), Width(), Height()).toVariant());
    return record;
}

platform::JSONItem PrintItem::SerializeJSON() const { return WriteFrame(); }

double PrintItem::toDouble(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (platform::isNumericVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return platform::textToNumber(v.toString());
    mismatch(QStringLiteral("expected a number"));
}

bool PrintItem::recordBool(const platform::JSONItem& record, const QString& key, bool fallback)
{
    const QVariant v = record.Lookup(key, QVariant());
    return v.isValid() && !v.isNull() ? variantToBool(v) : fallback;
}

double PrintItem::recordDouble(const platform::JSONItem& record, const QString& key, double fallback)
{
    const QVariant v = record.Lookup(key, QVariant());
    return v.isValid() && !v.isNull() ? toDouble(v) : fallback;
}

qint64 PrintItem::recordInteger(const platform::JSONItem& record, const QString& key, qint64 fallback)
{
    const QVariant v = record.Lookup(key, QVariant());
    return v.isValid() && !v.isNull() ? variantToInteger(v) : fallback;
}

QString PrintItem::recordString(const platform::JSONItem& record, const QString& key, const QString& fallback)
{
    const QVariant v = record.Lookup(key, QVariant());
    return v.isValid() && !v.isNull() ? variantToString(v) : fallback;
}

QColor PrintItem::recordColor(const platform::JSONItem& record, const QString& key, const QColor& fallback)
{
    const QVariant v = record.Lookup(key, QVariant());
    return v.isValid() && !v.isNull() ? variantToColor(v) : fallback;
}

} // namespace OXB_PrintKit
