#include "report/preview/ccDate.h"

#include "platform/Clock.h"
#include "report/texts/ReportTexts.h"
#include "ui/Anchors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

// ---------------------------------------------------------------------------
// Canvases

ccDateCanvas::ccDateCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ccDateCanvas::setBackdrop(const QImage& picture)
{
    m_backdrop = picture;
    update();
}

void ccDateCanvas::paintEvent(QPaintEvent*)
{
    if (m_backdrop.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_backdrop);
}

void ccDateCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT MouseDown(int(event->position().x()), int(event->position().y()));
}

void ccDateCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT DoubleClick(int(event->position().x()), int(event->position().y()));
}

ccDateLC::ccDateLC(int index, QWidget* parent) : ccDateCanvas(parent), m_index(index) {}

// ---------------------------------------------------------------------------
// Pictures

namespace {

const QColor kArrowGrey(0x50, 0x50, 0x50);

QImage newPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A triangle pointing left or right, its tip at tipX, within the picture's height.
void drawTriangle(QPainter& p, qreal tipX, qreal backX, qreal h)
{
    QPainterPath path;
    path.moveTo(tipX, h / 2);
    path.lineTo(backX, h / 2 - 5);
    path.lineTo(backX, h / 2 + 5);
    path.closeSubpath();
    p.fillPath(path, kArrowGrey);
}

QImage arrowPicture(int w, int triangles, bool left)
{
    QImage img = newPicture(w, 18);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int t = 0; t < triangles; ++t) {
        const qreal start = (w - 6.0 * triangles) / 2 + 6.0 * t;
        if (left)
            drawTriangle(p, start, start + 6, 18);
        else
            drawTriangle(p, start + 6, start, 18);
    }
    return img;
}

QImage diamondPicture()
{
    QImage img = newPicture(20, 18);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(10, 4);
    path.lineTo(15, 9);
    path.lineTo(10, 14);
    path.lineTo(5, 9);
    path.closeSubpath();
    p.fillPath(path, kArrowGrey);
    return img;
}

QImage panelPicture()
{
    QImage img(370, 180, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1));
    p.drawRoundedRect(QRectF(7.5, 8.5, 207, 163), 6, 6);
    // A desk calendar, right of the panel.
    p.setPen(QPen(kArrowGrey, 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(250, 40, 90, 90));
    p.fillRect(QRectF(250, 40, 90, 22), QColor(0xCC, 0x33, 0x33));
    return img;
}

// The picture of one day cell: the day number centred on the baseline 17.
QImage cellPicture(const QString& text, const QColor& colour, bool bold)
{
    QImage img = newPicture(30, 22);
    QPainter p(&img);
    QFont font = p.font();
    font.setPointSize(10);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    const int w = QFontMetrics(font, &img).horizontalAdvance(text);
    p.drawText((30 - w) / 2, 17, text);
    return img;
}

const QColor kPickedColour(0x00, 0x00, 0xFF);
const QColor kTodayColour(0xFF, 0x00, 0x00);
const QColor kDayColour(0x00, 0x00, 0x00);
const QColor kOtherMonthColour(0xCC, 0xCC, 0xCC);

} // namespace

// ---------------------------------------------------------------------------
// The picker

ccDate::ccDate(QWidget* parent) : QWidget(parent)
{
    Layout();
    CreateControls();
    Event_Open();
}

ccDate::~ccDate() = default;

const QString& ccDate::daylangage(QStringView language)
{
    static const QString key = QStringLiteral("ccDate.daylangage");
    return reporttexts::GetLocalizedString(key, reporttexts::Text(key), language);
}

const QString& ccDate::monthlangage(QStringView language)
{
    static const QString key = QStringLiteral("ccDate.monthlangage");
    return reporttexts::GetLocalizedString(key, reporttexts::Text(key), language);
}

void ccDate::Layout()
{
    resize(222, 201);
    setFocusPolicy(Qt::NoFocus);
}

void ccDate::CreateControls()
{
    m_anchors = new ui::Anchors(this);
    const int fixed = ui::LockLeft | ui::LockTop;

    auto label = [&](const QString& text, const QRect& r, int points, bool bold, int locks) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setWordWrap(false);
        QFont f = l->font();
        if (points > 0)
            f.setPointSize(points);
        f.setBold(bold);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        m_anchors->place(l, r, locks);
        return l;
    };

    m_lblMonth = label(QStringLiteral("Month"), QRect(120, 8, 90, 18), 10, true, fixed);
    m_lblMonth->setObjectName(QStringLiteral("lblMonth"));
    const char* dayNames[7] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    for (int c = 0; c < 7; ++c) {
        m_lblday[c] = label(QString::fromLatin1(dayNames[c]), QRect(9 + 29 * c, 22, 30, 22), 9, false, fixed);
        m_lblday[c]->setObjectName(QStringLiteral("lblday%1").arg(c + 1));
    }

    auto canvas = [&](const char* name, const QRect& r, bool (ccDate::*handler)()) {
        auto* c = new ccDateCanvas(this);
        c->setObjectName(QString::fromLatin1(name));
        m_anchors->place(c, r, fixed);
        connect(c, &ccDateCanvas::MouseDown, this, [this, handler] { (this->*handler)(); });
        return c;
    };
    m_lblYear_Prev = canvas("lblYear_Prev", QRect(9, 8, 20, 18), &ccDate::lblYear_Prev_MouseDown);
    m_lblMonth_Prev = canvas("lblMonth_Prev", QRect(28, 8, 15, 18), &ccDate::lblMonth_Prev_MouseDown);
    m_lblToday = canvas("lblToday", QRect(42, 8, 20, 18), &ccDate::lblToday_MouseDown);
    m_lblMonth_Next = canvas("lblMonth_Next", QRect(61, 8, 15, 18), &ccDate::lblMonth_Next_MouseDown);
    m_lblYaer_Next = canvas("lblYaer_Next", QRect(75, 8, 20, 18), &ccDate::lblYaer_Next_MouseDown);

    // The cells are made column by column from the right, top to bottom.
    for (int c = 6; c >= 0; --c) {
        for (int r = 0; r < 6; ++r) {
            const int i = r * 7 + c;
            auto* cell = new ccDateLC(i, this);
            cell->setObjectName(QStringLiteral("LC"));
            m_anchors->place(cell, QRect(8 + 29 * c, 44 + 21 * r, 30, 22), fixed);
            connect(cell, &ccDateCanvas::MouseDown, this, [this, cell] { LC_MouseDown(cell); });
            connect(cell, &ccDateCanvas::DoubleClick, this, [this, cell] { LC_DoubleClick(cell); });
            m_LC[i] = cell;
        }
    }

    m_scrollBar1 = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    m_scrollBar1->setRange(kMinMonthIndex, kMaxMonthIndex);
    m_scrollBar1->setValue(0);
    m_scrollBar1->setSingleStep(1);
    m_scrollBar1->setPageStep(20);
    m_scrollBar1->setTracking(true);
    m_scrollBar1->setFocusPolicy(Qt::ClickFocus);
    m_anchors->place(m_scrollBar1, QRect(9, 214, 204, 15), fixed);
    m_scrollBar1->setVisible(false);
    connect(m_scrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1_ValueChanged(); });

    m_lblDate = label(QStringLiteral("Sans_titre"), QRect(0, 177, 222, 24), 0, false, fixed | ui::LockRight);
    m_lblDate->setObjectName(QStringLiteral("lblDate"));
}

void ccDate::Event_Open()
{
    // The weekday captions' colours: weekdays green, Saturday orange, Sunday red.
    for (int c = 0; c < 7; ++c) {
        const QColor colour = c < 5 ? QColor(0x00, 0xCC, 0x33) : c == 5 ? QColor(0xFF, 0x66, 0x00) : QColor(0xFF, 0x00, 0x00);
        QPalette pal = m_lblday[c]->palette();
        pal.setColor(QPalette::WindowText, colour);
        m_lblday[c]->setPalette(pal);
    }
    m_lblYear_Prev->setBackdrop(arrowPicture(20, 2, true));
    m_lblMonth_Prev->setBackdrop(arrowPicture(15, 1, true));
    m_lblToday->setBackdrop(diamondPicture());
    m_lblMonth_Next->setBackdrop(arrowPicture(15, 1, false));
    m_lblYaer_Next->setBackdrop(arrowPicture(20, 2, false));

    m_months = monthlangage().split(u',');
    m_days = daylangage().split(u',');
    // A short list leaves the missing names empty.
    while (m_days.size() < 8)
        m_days.append(QString());
    while (m_months.size() < 13)
        m_months.append(QString());
    for (int c = 0; c < 7; ++c)
        m_lblday[c]->setText(m_days[c + 1]);
    SizeMonthCaption();
    m_backdrop = panelPicture();
    update();
}

void ccDate::SizeMonthCaption()
{
    // As wide as its longest caption (the longest month name with the widest
    // year), centred where it was designed, between the navigation arrows
    // and the right edge. Where even that room is too small, a smaller type.
    const int designCentre = 120 + 90 / 2;
    const int roomLeft = m_lblYaer_Next->geometry().right() + 2;
    const int roomRight = width() - 2;
    QFont font = m_lblMonth->font();
    int needed = 0;
    for (;;) {
        const QFontMetrics metrics(font);
        int month = 0, year = 0;
        for (int m = 1; m <= 12; ++m)
            month = std::max(month, metrics.horizontalAdvance(m_months.value(m)));
        for (int y = 1980 + kMinMonthIndex / 12; y <= 1980 + kMaxMonthIndex / 12; ++y)
            year = std::max(year, metrics.horizontalAdvance(QStringLiteral(" ") + QString::number(y)));
        needed = month + year + 2 * m_lblMonth->margin() + 4;
        if (needed <= roomRight - roomLeft || font.pointSizeF() <= 6)
            break;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    m_lblMonth->setFont(font);
    const int w = std::max(90, needed);
    int left = designCentre - w / 2;
    left = std::min(left, roomRight - w);
    left = std::max(left, roomLeft);
    m_anchors->setGeometry(m_lblMonth, QRect(left, 8, w, 18));
}

void ccDate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_backdrop);
}

void ccDate::DidShow()
{
    const QDateTime clockNow = platform::clock().now();
    m_dateDuJour = clockNow.date();
    m_pickedDate = OpenDate && OpenDate->isValid() ? *OpenDate : clockNow;
    OpenDate.reset();
    // A date outside the picker's range opens on the nearer end of the range.
    m_scrollBar1->setValue(std::clamp(MonthIndexOf(m_pickedDate.date()), kMinMonthIndex, kMaxMonthIndex));
    m_pickedDay = m_pickedDate.date().day();
    m_pickedMonth = m_pickedDate.date().month();
    m_pickedYear = m_pickedDate.date().year();
    CalendarPicker_draw_Select_Canvas();
}

void ccDate::ScrollBar1_ValueChanged()
{
    CalendarPicker_draw_Select_Canvas();
}

void ccDate::CalendarPicker_draw_Select_Canvas()
{
    for (ccDateLC* cell : m_LC)
        cell->setName(QString());

    const int v = m_scrollBar1->value();
    const int month = v % 12 + 1;
    const int year = 1980 + v / 12;
    const QDate first(year, month, 1);
    m_lblMonth->setText(m_months.value(month) + u' ' + QString::number(year));

    const int firstCell = first.dayOfWeek() - 1;  // Monday 0 .. Sunday 6
    const int length = first.daysInMonth();
    const QDate picked = m_pickedDate.date();
    for (int d = 1; d <= length; ++d) {
        ccDateLC* cell = m_LC[firstCell + d - 1];
        const QDate day(year, month, d);
        const QString text = QString::number(d);
        cell->setName(text);
        if (day == picked)
            cell->setBackdrop(cellPicture(text, kPickedColour, true));
        else if (day == m_dateDuJour)
            cell->setBackdrop(cellPicture(text, kTodayColour, true));
        else
            cell->setBackdrop(cellPicture(text, kDayColour, false));
        cell->setDayEnabled(true);
    }

    m_previousMonth = firstCell;
    const int before = first.addMonths(-1).daysInMonth();
    for (int i = firstCell - 1; i >= 0; --i) {
        const QString text = QString::number(before - (firstCell - 1 - i));
        m_LC[i]->setName(text);
        m_LC[i]->setBackdrop(cellPicture(text, kOtherMonthColour, false));
        m_LC[i]->setDayEnabled(false);
    }

    m_nextMonth = firstCell + length - 1;
    for (int i = m_nextMonth + 1, d = 1; i < 42; ++i, ++d) {
        const QString text = QString::number(d);
        m_LC[i]->setName(text);
        m_LC[i]->setBackdrop(cellPicture(text, kOtherMonthColour, false));
        m_LC[i]->setDayEnabled(false);
    }

    m_pickedMonth = month;
    m_pickedYear = year;
    // The working date is the kept day number in the displayed month; a day the
    // month does not have (the 31st while April is shown) stays on its last day.
    m_now = QDate(year, month, std::clamp(m_pickedDay, 1, length));
    m_lblDate->setText(QLocale().toString(m_now, QLocale::ShortFormat));
}

bool ccDate::lblYear_Prev_MouseDown()
{
    const int v = m_scrollBar1->value();
    if (v > m_scrollBar1->minimum())
        m_scrollBar1->setValue(std::max(v - 12, m_scrollBar1->minimum()));
    return true;
}

bool ccDate::lblMonth_Prev_MouseDown()
{
    const int v = m_scrollBar1->value();
    if (v > m_scrollBar1->minimum())
        m_scrollBar1->setValue(v - 1);
    return true;
}

bool ccDate::lblToday_MouseDown()
{
    const int index = MonthIndexOf(platform::clock().now().date());
    m_scrollBar1->setValue(std::clamp(index, m_scrollBar1->minimum(), m_scrollBar1->maximum()));
    return true;
}

bool ccDate::lblMonth_Next_MouseDown()
{
    const int v = m_scrollBar1->value();
    if (v < m_scrollBar1->maximum())
        m_scrollBar1->setValue(v + 1);
    return true;
}

bool ccDate::lblYaer_Next_MouseDown()
{
    const int v = m_scrollBar1->value();
    if (v < m_scrollBar1->maximum())
        m_scrollBar1->setValue(std::min(v + 12, m_scrollBar1->maximum()));
    return true;
}

void ccDate::setPickedDay(const QDate& date)
{
    // The date is set whole, so no step passes through a day the month lacks.
    if (m_pickedDate.isValid())
        m_pickedDate.setDate(date);
    else
        m_pickedDate = QDateTime(date, QTime(0, 0));
}

bool ccDate::LC_MouseDown(ccDateLC* cell)
{
    if (cell->Name().isEmpty())
        return false;
    bool ok = false;
    const int day = cell->Name().toInt(&ok);
    if (!ok)
        return false;
    m_pickedDay = day;
    const int i = cell->Index();
    const QDate shown(m_pickedYear, m_pickedMonth, 1);
    if (i >= m_previousMonth && i <= m_nextMonth) {
        setPickedDay(QDate(m_pickedYear, m_pickedMonth, day));
        CalendarPicker_draw_Select_Canvas();
    } else if (i < m_previousMonth) {
        const QDate before = shown.addMonths(-1);
        setPickedDay(QDate(before.year(), before.month(), day));
        if (m_scrollBar1->value() > m_scrollBar1->minimum())
            m_scrollBar1->setValue(m_scrollBar1->value() - 1);
    } else {
        const QDate after = shown.addMonths(1);
        setPickedDay(QDate(after.year(), after.month(), day));
        if (m_scrollBar1->value() < m_scrollBar1->maximum())
            m_scrollBar1->setValue(m_scrollBar1->value() + 1);
    }
    return true;
}

void ccDate::LC_DoubleClick(ccDateLC*)
{
    meclose = true;
    Q_EMIT NewDate(m_pickedDate);
}
