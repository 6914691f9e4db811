#include "report/designer/inspector/OXB_PropertyListCC.h"

#include "platform/LocaleDates.h"
#include "platform/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Graphics.h"
#include "report/designer/inspector/IInspectorHost.h"
#include "report/designer/inspector/winEditTextProperty.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace OXB_PropertyListKit {

// The grid's canvas: as tall as the whole list while it scrolls, moved up by
// the scroll offset.
class OXB_PropertyListCC::Canvas : public QWidget {
public:
    explicit Canvas(OXB_PropertyListCC* grid) : QWidget(grid), m_grid(grid)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        platform::Graphics g(&p, width(), height());
        m_grid->PaintRows(g);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint pos = e->position().toPoint();
        m_grid->PropList_MouseDown(pos.x(), pos.y(), e->globalPosition().toPoint());
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // A notch moves the list by one row.
        const int notches = -e->angleDelta().y() / 120;
        m_grid->PropList_MouseWheel(notches * kRowHeight);
        e->ignore();
    }

private:
    OXB_PropertyListCC* m_grid;
};

OXB_PropertyListCC::OXB_PropertyListCC(QWidget* parent) : QWidget(parent)
{
    resize(200, 200);
    m_canvas = new Canvas(this);
    m_canvas->setGeometry(0, 0, 200, 200);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setGeometry(212, 0, 15, 200);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(20);
    m_scroll->setTracking(true);
    // The list starts as an empty list that fits.
    m_scroll->setEnabled(false);
    m_scroll->setRange(0, 0);
    connect(m_scroll, &QScrollBar::valueChanged, this, &OXB_PropertyListCC::sbVert_ValueChanged);
    m_entry = new QLineEdit(this);
    m_entry->setGeometry(0, -34, 80, 22);
    m_entry->setVisible(false);
    QFont f = m_entry->font();
    f.setPointSize(10);
    m_entry->setFont(f);
    m_entry->installEventFilter(this);
}

OXB_PropertyListCC::~OXB_PropertyListCC() = default;

QWidget* OXB_PropertyListCC::PropList() const { return m_canvas; }

void OXB_PropertyListCC::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        GenerateDateFormatsMenu();
        Q_EMIT Open();
    }
}

MenuPtr OXB_PropertyListCC::DateFormatsMenu()
{
    if (!m_mnuDateFormats)
        GenerateDateFormatsMenu();
    return m_mnuDateFormats;
}

void OXB_PropertyListCC::GenerateDateFormatsMenu()
{
    const QDateTime first = QDateTime::currentDateTime();
    const QDateTime second = QDateTime::currentDateTime();
    m_mnuDateFormats = BuildDateFormatsMenu(first, second, QLocale());
}

MenuPtr OXB_PropertyListCC::BuildDateFormatsMenu(const QDateTime& sqlMoment, const QDateTime& localeMoment,
                                                 const QLocale& locale)
{
    using platform::DateStyle;
    auto menu = std::make_shared<MenuItem>();
    auto entry = [&](const QString& name, const QString& example) {
        AddRowAndTag(*menu, name + QStringLiteral("   {") + example + QLatin1Char('}'), name);
    };
    const QString stamp = platform::sqlDateTimeText(sqlMoment);
    entry(QStringLiteral("SQL_Date"), platform::sqlDateText(sqlMoment));
    entry(QStringLiteral("SQL_Time"), stamp.right(8));
    entry(QStringLiteral("SQL_Timestamp"), stamp);
    menu->children.push_back(MenuItem(QStringLiteral("-")));
    struct Style {
        const char* name;
        DateStyle date, time;
    };
    static const Style styles[] = {
        {"TS_FullMedium", DateStyle::Full, DateStyle::Medium},   {"TS_FullShort", DateStyle::Full, DateStyle::Short},
        {"D_FullNone", DateStyle::Full, DateStyle::None},        {"TS_LongMedium", DateStyle::Long, DateStyle::Medium},
        {"TS_LongShort", DateStyle::Long, DateStyle::Short},     {"D_LongNone", DateStyle::Long, DateStyle::None},
        {"TS_MediumMedium", DateStyle::Medium, DateStyle::Medium}, {"TS_MediumShort", DateStyle::Medium, DateStyle::Short},
        {"D_MediumNone", DateStyle::Medium, DateStyle::None},    {"TS_ShortMedium", DateStyle::Short, DateStyle::Medium},
        {"TS_ShortShort", DateStyle::Short, DateStyle::Short},   {"D_ShortNone", DateStyle::Short, DateStyle::None},
        {"T_NoneMedium", DateStyle::None, DateStyle::Medium},    {"T_NoneShort", DateStyle::None, DateStyle::Short},
    };
    for (const Style& s : styles)
        entry(QString::fromLatin1(s.name), platform::formatLocaleDateTime(localeMoment, s.date, s.time, locale));
    return menu;
}

void OXB_PropertyListCC::TriggerPropertyChanged(const QString& name) { Q_EMIT PropertyChanged(name); }

void OXB_PropertyListCC::Update(const std::optional<RowList>& rows)
{
    hideTextEntry();
    const qsizetype before = m_items.size();
    RowList keep = m_items; // the old rows live until this call ends
    m_items = rows ? *rows : RowList();
    applyScrollGeometry();
    if (m_items.size() != before)
        m_scroll->setValue(m_scroll->minimum());
    m_canvas->update();
}

void OXB_PropertyListCC::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScrollGeometry();
}

void OXB_PropertyListCC::applyScrollGeometry()
{
    const int W = width();
    const int H = height();
    m_scroll->resize(15, H);
    if (m_items.isEmpty()) {
        // "No Selection": the canvas keeps what the last list set, stretched
        // to the control.
        m_canvas->resize(m_scroll->x() < W ? W - 15 : W, std::max<qint64>(H, m_canvas->height()));
        return;
    }
    miListHeight = kRowHeight * (m_items.size() + 1);
    if (miListHeight < H) {
        m_scroll->setEnabled(false);
        m_scroll->setMinimum(0);
        m_scroll->setMaximum(0);
        m_scroll->setValue(0);
        m_scroll->move(W + 12, 0);
        miOffset = 0;
        m_canvas->setGeometry(0, 0, W, H);
        m_canvas->update();
    } else {
        m_scroll->move(W - 15, 0);
        m_canvas->resize(W - 15, static_cast<int>(miListHeight));
        m_scroll->setEnabled(true);
        m_scroll->setMinimum(H);
        m_scroll->setMaximum(static_cast<int>(miListHeight));
        miOffset = m_scroll->value() - H;
        m_canvas->move(0, static_cast<int>(-miOffset));
        m_canvas->update();
    }
}

void OXB_PropertyListCC::sbVert_ValueChanged(int value)
{
    if (!m_scroll->isEnabled())
        return;
    miOffset = value - height();
    m_canvas->move(0, static_cast<int>(-miOffset));
    m_canvas->update();
    if (m_entry->isVisible()) {
        hideTextEntry();
        UpdateText();
    }
}

bool OXB_PropertyListCC::PropList_MouseWheel(int deltaY)
{
    m_scroll->setValue(m_scroll->value() + deltaY);
    return false;
}

// ---- painting

void OXB_PropertyListCC::PaintRows(platform::Graphics& g)
{
    g.setTextFont(font().family());
    g.setTextSize(11);
    g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
    g.FillRect(0, 0, g.Width(), g.Height());
    if (m_items.isEmpty()) {
        DrawHeader(g);
        DrawMessage(g, QStringLiteral("No Selection"));
        return;
    }
    qint64 y = kRowHeight;
    const RowList rows = m_items; // a row may be replaced while it draws
    for (const ListItemPtr& row : rows) {
        row->Parent = this;
        row->Draw(g, y);
        y += kRowHeight;
    }
    DrawHeader(g);
}

void OXB_PropertyListCC::DrawHeader(platform::Graphics& g)
{
    const double off = static_cast<double>(miOffset);
    const double w = g.Width();
    const QImage& grad = picGradient();
    g.DrawPicture(grad, 1, off + 1, w - 2, 15, 0, 0, grad.width(), grad.height());
    g.setForeColor(QColor(0xBD, 0xBD, 0xBD));
    g.DrawRect(0, off, w, 17);
    g.DrawLine(w / 2, off, w / 2, off + 16);
    g.setForeColor(QColor(0, 0, 0));
    const QString property = QStringLiteral("Property");
    g.DrawString(property, w / 2 - g.StringWidth(property) - 4, off + 12, 0);
    g.DrawString(QStringLiteral("Value"), w / 2 + 4, off + 12, 0);
}

void OXB_PropertyListCC::DrawMessage(platform::Graphics& g, const QString& text)
{
    g.setForeColor(QColor(0x88, 0x88, 0x88));
    const double width = std::trunc(g.StringWidth(text));
    g.DrawString(text, (g.Width() - width) / 2, 150, g.Width() - 50);
}

// ---- mouse and keys

bool OXB_PropertyListCC::ValidateClick(int x, int y) const
{
    const int r = y / kRowHeight;
    return r >= 1 && r - 1 <= m_items.size() - 1 && x >= std::trunc(width() / 2.0) - 4;
}

void OXB_PropertyListCC::UpdateListItem(const ListItemPtr& row, const QVariant& value)
{
    const ListItemPtr keep = row; // the host may replace the rows while the row writes
    keep->Parent = this;
    keep->Update(value);
}

bool OXB_PropertyListCC::PropList_MouseDown(int x, int y, const QPoint& globalPos)
{
    // The inline editor commits into the row it was opened on before anything
    // else happens.
    if (m_entry->isVisible())
        TextEntry_LostFocus();
    if (QWidget* w = window())
        w->setFocus();
    if (!ValidateClick(x, y))
        return false;
    miCurrentRow = y / kRowHeight - 1;
    const ListItemPtr row = m_items.at(miCurrentRow);
    switch (row->kind()) {
    case ListItem::Kind::Checkbox:
        UpdateListItem(row, !platform::variantToBoolean(row->Value));
        break;
    case ListItem::Kind::Color: {
        const QColor start = platform::colorFromVariant(row->Value).value_or(QColor(0, 0, 0));
        UpdateListItem(row, SelectColor(start));
        break;
    }
    case ListItem::Kind::Menu: {
        const auto* m = static_cast<MenuProperty*>(row.get());
        if (!m->oMenu)
            break;
        const MenuPtr menu = m->oMenu;
        const MenuItem* chosen = PopUp(*menu, globalPos);
        if (!chosen)
            break;
        QVariant value;
        if (!chosen->Name.isEmpty())
            value = chosen->Name;
        else if (!TagText(*chosen).isEmpty())
            value = TagText(*chosen);
        else
            value = chosen->Text;
        UpdateListItem(row, value);
        break;
    }
    case ListItem::Kind::Enum: {
        const auto* e = static_cast<EnumProperty*>(row.get());
        MenuItem menu;
        QVector<QVariant> keys;
        if (!e->ItemsDict || e->ItemsDict.Count() == 0) {
            menu.children.push_back(MenuItem(QString()));
        } else {
            keys = e->ItemsDict.Keys();
            for (const QVariant& k : keys)
                menu.children.push_back(MenuItem(platform::variantToText(e->ItemsDict.Value(k))));
        }
        const MenuItem* chosen = PopUp(menu, globalPos);
        if (!chosen)
            break;
        const qsizetype index = chosen - menu.children.data();
        // The blank entry of an empty choice list has no key: nothing to store.
        if (index >= 0 && index < keys.size())
            UpdateListItem(row, keys.at(index));
        break;
    }
    case ListItem::Kind::Date: {
        const MenuPtr menu = DateFormatsMenu();
        const MenuItem* chosen = PopUp(*menu, globalPos);
        if (chosen && !TagText(*chosen).isEmpty() && chosen->Name != QLatin1String("-"))
            UpdateListItem(row, TagText(*chosen));
        break;
    }
    case ListItem::Kind::Text: {
        const auto* t = static_cast<TextProperty*>(row.get());
        if (t->ReadOnly)
            return false;
        if (t->IsTextArea || ShiftDown()) {
            const QString text = EditLongText(platform::variantToText(row->Value), row->Caption);
            UpdateListItem(row, text);
        } else {
            PositionAndSelectTextEdit(platform::variantToText(row->Value));
        }
        break;
    }
    case ListItem::Kind::Section: break;
    }
    m_canvas->update();
    return false;
}

void OXB_PropertyListCC::PositionAndSelectTextEdit(const QString& text)
{
    const int top = m_canvas->y() + kRowHeight * static_cast<int>(miCurrentRow + 1) - 2;
    const int left = static_cast<int>(m_canvas->x() + m_canvas->width() / 2.0 + 4);
    const int w = static_cast<int>(m_canvas->width() / 2.0 - 6);
    m_entry->setGeometry(left, top, w, 17);
    m_entry->setText(text);
    m_entry->setVisible(true);
    m_entry->raise();
    m_entry->selectAll();
    m_entry->setFocus();
}

void OXB_PropertyListCC::hideTextEntry()
{
    // Hidden with the keyboard focus, the editor would hand the focus on to
    // the window's next control (a toolbar button): the grid keeps it.
    if (m_entry->hasFocus()) {
        m_movingFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_movingFocus = false;
    }
    m_entry->setVisible(false);
}

void OXB_PropertyListCC::UpdateText()
{
    if (miCurrentRow < 0 || miCurrentRow >= m_items.size())
        return;
    UpdateListItem(m_items.at(miCurrentRow), m_entry->text());
}

void OXB_PropertyListCC::TextEntry_LostFocus()
{
    if (!m_entry->isVisible())
        return;
    m_entry->setVisible(false);
    UpdateText();
}

bool OXB_PropertyListCC::IsInlineTextItem(const ListItem& row)
{
    if (row.kind() != ListItem::Kind::Text)
        return false;
    const auto& t = static_cast<const TextProperty&>(row);
    return !t.ReadOnly && !t.IsTextArea;
}

bool OXB_PropertyListCC::TextEntry_KeyDown(int code)
{
    switch (code) {
    case 3:
    case 13: UpdateText(); return true;
    case 9:
    case 25: {
        hideTextEntry();
        UpdateText();
        const int step = (code == 25 || ShiftDown()) ? -1 : 1;
        for (qint64 i = miCurrentRow + step; i >= 0 && i < m_items.size(); i += step) {
            if (IsInlineTextItem(*m_items.at(i))) {
                miCurrentRow = i;
                QTimer::singleShot(50, this, &OXB_PropertyListCC::HandleTabFocus);
                break;
            }
        }
        return true;
    }
    default: return false;
    }
}

void OXB_PropertyListCC::HandleTabFocus()
{
    if (miCurrentRow >= 0 && miCurrentRow < m_items.size())
        PositionAndSelectTextEdit(platform::variantToText(m_items.at(miCurrentRow)->Value));
}

bool OXB_PropertyListCC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            int code = 0;
            switch (k->key()) {
            case Qt::Key_Enter: code = 3; break;
            case Qt::Key_Return: code = 13; break;
            case Qt::Key_Tab: code = (k->modifiers() & Qt::ShiftModifier) ? 25 : 9; break;
            case Qt::Key_Backtab: code = 25; break;
            default: break;
            }
            if (code && TextEntry_KeyDown(code))
                return true;
        } else if (event->type() == QEvent::FocusOut && !m_movingFocus) {
            TextEntry_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- seams

const MenuItem* OXB_PropertyListCC::PopUp(const MenuItem& menu, const QPoint& globalPos)
{
    return PopUpMenu(menu, globalPos.isNull() ? QCursor::pos() : globalPos, this);
}

QColor OXB_PropertyListCC::SelectColor(const QColor& start)
{
    const QColor c = QColorDialog::getColor(start, this, QStringLiteral("Select a Color"));
    return c.isValid() ? c : start;
}

bool OXB_PropertyListCC::ShiftDown() const
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

QString OXB_PropertyListCC::EditLongText(const QString& text, const QString& name)
{
    winEditTextProperty w(window());
    std::shared_ptr<OXB_DatabaseKit::DBWrapper> source;
    QVector<std::shared_ptr<OXB_PrintKit::PrintBand>> bands;
    if (ParentContainer) {
        source = ParentContainer->DataSource();
        bands = ParentContainer->Bands();
    }
    return w.EditText(source, bands, text, name);
}

} // namespace OXB_PropertyListKit
