#include "report/render/ZRP_VorlenBaseViewer.h"

#include "platform/DebugLog.h"
#include "platform/graphics/Graphics.h"
#include "report/pages/GroupItem.h"
#include "report/render/GraphicsRenderer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

using namespace ZRP_Vorlen;

namespace {

// Exceptions never leave a Qt event: they end up in the debug log.
template <typename F>
void guarded(const char* where, F&& f)
{
    try {
        f();
    } catch (const platform::RuntimeException& e) {
        platform::DebugLog(QStringLiteral("Page viewer: %1 failed: %2 %3").arg(QLatin1String(where), e.TypeName(), e.Message()));
    } catch (const std::exception& e) {
        platform::DebugLog(QStringLiteral("Page viewer: %1 failed: %2").arg(QLatin1String(where), QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

ZRP_VorlenBaseViewer::ZRP_VorlenBaseViewer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ZRP_VorlenBaseViewer::~ZRP_VorlenBaseViewer() = default;

void ZRP_VorlenBaseViewer::setVisiblePages(const QList<PageRef>& pages)
{
    m_aroVisiblePage.clear();
    for (const PageRef& page : pages)
        m_aroVisiblePage.append(page);
}

void ZRP_VorlenBaseViewer::setScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    if (AlmostEqual(scale, m_dScale))
        return;
    m_dScale = scale;
    Update();
}

void ZRP_VorlenBaseViewer::setVerticalScrollbar(QScrollBar* bar)
{
    if (bar == m_vScroll)
        return;
    if (m_vScroll) {
        disconnect(m_vConnection);
        ui::PassWheelToView(m_vScroll, nullptr);
    }
    m_vScroll = bar;
    if (!bar)
        return;
    bar->setParent(this);
    bar->hide();
    ui::PassWheelToView(bar, this);
    m_vConnection = connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        m_iScrollY = value;
        update();
    });
}

void ZRP_VorlenBaseViewer::setHorizontalScrollbar(QScrollBar* bar)
{
    if (bar == m_hScroll)
        return;
    if (m_hScroll) {
        disconnect(m_hConnection);
        ui::PassWheelToView(m_hScroll, nullptr);
    }
    m_hScroll = bar;
    if (!bar)
        return;
    bar->setParent(this);
    bar->hide();
    ui::PassWheelToView(bar, this);
    m_hConnection = connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        m_iScrollX = value;
        update();
    });
}

bool ZRP_VorlenBaseViewer::updatePending() const
{
    return m_tmrUpdate && m_tmrUpdate->isActive();
}

void ZRP_VorlenBaseViewer::Update()
{
    if (m_tmrUpdate && !m_tmrUpdate->isActive())
        m_tmrUpdate->start();
}

void ZRP_VorlenBaseViewer::UpdateTimer_Action()
{
    update();
}

void ZRP_VorlenBaseViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_tmrUpdate)
        return;
    m_tmrUpdate = new QTimer(this);
    m_tmrUpdate->setInterval(10);
    m_tmrUpdate->setSingleShot(true);
    connect(m_tmrUpdate, &QTimer::timeout, this, &ZRP_VorlenBaseViewer::UpdateTimer_Action);
    Q_EMIT Open();
}

void ZRP_VorlenBaseViewer::LayoutSize(const QList<PageRef>& pages, double scale, double& width, double& height)
{
    width = 0;
    height = 0;
    if (pages.isEmpty())
        return;
    for (const PageRef& page : pages) {
        if (!page)
            continue;
        width = std::max(width, std::ceil(page->Width() * scale));
        height = std::max(height, std::ceil(page->Height() * scale));
    }
    width += 10;
    height += 10;
}

double ZRP_VorlenBaseViewer::LayoutWidth() const
{
    double w, h;
    LayoutSize(m_aroVisiblePage, m_dScale, w, h);
    return w;
}

double ZRP_VorlenBaseViewer::LayoutHeight() const
{
    double w, h;
    LayoutSize(m_aroVisiblePage, m_dScale, w, h);
    return h;
}

qint64 ZRP_VorlenBaseViewer::ViewWidth() const
{
    return m_vScroll ? m_vScroll->x() : width();
}

qint64 ZRP_VorlenBaseViewer::ViewHeight() const
{
    return m_hScroll ? m_hScroll->y() : height();
}

std::shared_ptr<View> ZRP_VorlenBaseViewer::placePage() const
{
    auto view = std::make_shared<ZRP_Vorlen::View>();
    const double layoutWidth = LayoutWidth();
    const double viewWidth = double(ViewWidth());
    if (layoutWidth <= viewWidth)
        view->ViewLeft = qint64(std::max(viewWidth / 2 - layoutWidth / 2, 10.0) - double(m_iScrollX));
    else
        view->ViewLeft = 10 - m_iScrollX;
    view->ViewTop = 10 - m_iScrollY;
    view->Scale = m_dScale;
    return view;
}

void ZRP_VorlenBaseViewer::RenderSinglePage(platform::Graphics& g, const PageRef& page)
{
    if (!page)
        return;
    m_oPageView = placePage();
    const ZRP_Vorlen::View& view = *m_oPageView;
    GraphicsRenderer renderer(g);
    // The walk of ZRP_Vorlen::Render, with each item guarded: an item that
    // fails is logged and the rest of the page is still drawn.
    guarded("drawing the page", [&] { renderer.BeginPage(*page, view); });
    const auto* container = dynamic_cast<const IContainer*>(page.get());
    if (!container) {
        platform::DebugLog(QStringLiteral("Page viewer: the page holds no items"));
        return;
    }
    const qsizetype depth = renderer.NestingDepth();
    for (const ItemPtr& item : container->Items()) {
        guarded("drawing an item", [&] {
            if (!item)
                throw platform::NilObjectException();
            item->Render(&renderer, view);
        });
        renderer.UnwindTo(depth);
    }
    guarded("drawing the page", [&] { renderer.EndPage(*page, view); });
}

void ZRP_VorlenBaseViewer::Render(platform::Graphics& g)
{
    // Both bars are placed before either range is worked out, so that the
    // first paint already knows the visible area in both directions.
    PlaceScrollbars();
    UpdateVerticalScrollbar();
    UpdateHorizontalScrollbar();
    g.setForeColor(QColor(0x7F, 0x7F, 0x7F));
    g.FillRect(0, 0, width(), height());
    if (!m_aroVisiblePage.isEmpty())
        RenderSinglePage(g, m_aroVisiblePage.first());
    if (m_onPaint)
        guarded("the host's drawing", [&] { m_onPaint(g); });
    if (m_vScroll && m_hScroll && m_vScroll->isVisible() && m_hScroll->isVisible()) {
        const int x0 = m_vScroll->x(), y0 = m_hScroll->y();
        g.setForeColor(QColor(0xC5, 0xC5, 0xC5));
        g.FillRect(x0, y0, width() - x0, height() - y0);
    }
    g.setForeColor(QColor(0xC5, 0xC5, 0xC5));
    g.setPenWidth(1);
    g.setPenHeight(1);
    g.DrawRect(0, 0, width(), height());
}

void ZRP_VorlenBaseViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::Graphics g(&painter, width(), height());
    guarded("painting", [&] { Render(g); });
}

void ZRP_VorlenBaseViewer::UpdateScrollbarPosition(QScrollBar* bar, int left, int top, int width, int height)
{
    const QRect wanted(left, top, width, height);
    if (bar->geometry() != wanted)
        bar->setGeometry(wanted);
}

void ZRP_VorlenBaseViewer::UpdateScrollbarValues(QScrollBar* bar, bool enabled, qint64 value, qint64 maximum)
{
    // The maximum goes first: a Qt scroll bar clamps a value to its present range.
    const int max = int(std::clamp<qint64>(maximum, 0, INT_MAX));
    if (bar->maximum() != max)
        bar->setMaximum(max);
    const int v = int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
    if (bar->value() != v)
        bar->setValue(v);
    if (bar->isEnabled() != enabled)
        bar->setEnabled(enabled);
}

void ZRP_VorlenBaseViewer::PlaceScrollbars()
{
    if (QScrollBar* bar = m_vScroll) {
        const int h = height() - 2 - (m_hScroll ? m_hScroll->height() : 0);
        UpdateScrollbarPosition(bar, width() - bar->width() - 1, 1, bar->width(), std::max(0, h));
    }
    if (QScrollBar* bar = m_hScroll) {
        const int w = width() - 2 - (m_vScroll ? m_vScroll->width() : 0);
        UpdateScrollbarPosition(bar, 1, height() - bar->height() - 1, std::max(0, w), bar->height());
    }
}

void ZRP_VorlenBaseViewer::UpdateVerticalScrollbar()
{
    QScrollBar* bar = m_vScroll;
    if (!bar)
        return;
    const qint64 layout = qint64(LayoutHeight());
    const qint64 visible = ViewHeight();
    ui::SetScrollSteps(bar, int(std::clamp<qint64>(visible, 0, INT_MAX)));
    if (visible < layout) {
        UpdateScrollbarValues(bar, true, m_iScrollY, layout - visible + 10);
    } else {
        if (m_iScrollY != 0) {
            m_iScrollY = 0;
            Update();
        }
        UpdateScrollbarValues(bar, false, 0, 0);
    }
    if (!bar->isVisible())
        bar->show();
}

void ZRP_VorlenBaseViewer::UpdateHorizontalScrollbar()
{
    QScrollBar* bar = m_hScroll;
    if (!bar)
        return;
    const qint64 layout = qint64(LayoutWidth());
    const qint64 visible = ViewWidth();
    ui::SetScrollSteps(bar, int(std::clamp<qint64>(visible, 0, INT_MAX)));
    if (visible < layout) {
        UpdateScrollbarValues(bar, true, m_iScrollX, layout - visible + 10);
    } else {
        if (m_iScrollX != 0) {
            m_iScrollX = 0;
            Update();
        }
        UpdateScrollbarValues(bar, false, 0, 0);
    }
    if (!bar->isVisible())
        bar->show();
}

bool ZRP_VorlenBaseViewer::Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)
{
    if (m_onMouseWheel && m_onMouseWheel(x, y, deltaX, deltaY))
        return true;
    if (deltaY != 0 && m_vScroll && m_vScroll->isVisible())
        m_vScroll->setValue(int(std::clamp<qint64>(m_vScroll->value() + deltaY, INT_MIN, INT_MAX)));
    if (deltaX != 0 && m_hScroll && m_hScroll->isVisible())
        m_hScroll->setValue(int(std::clamp<qint64>(m_hScroll->value() + deltaX, INT_MIN, INT_MAX)));
    return true;
}

void ZRP_VorlenBaseViewer::wheelEvent(QWheelEvent* event)
{
    // A notch moves the page by the desktop's wheel lines, a touchpad by its
    // pixels; Shift turns the wheel sideways.
    const QPoint delta = m_wheelSteps.Take(*event);
    const QPoint at = event->position().toPoint();
    bool handled = true;
    if (!delta.isNull())
        guarded("the wheel", [&] { handled = Event_MouseWheel(at.x(), at.y(), delta.x(), delta.y()); });
    event->setAccepted(handled);
}

void ZRP_VorlenBaseViewer::keyPressEvent(QKeyEvent* event)
{
    const std::optional<ui::ScrollKey> key = ui::ScrollKeyFor(*event);
    QScrollBar* bar = !key ? nullptr : key->orientation == Qt::Vertical ? m_vScroll.data() : m_hScroll.data();
    if (!bar || !bar->isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    bar->triggerAction(key->action);
    event->accept();
}

bool ZRP_VorlenBaseViewer::Event_MouseDown(qint64, qint64)
{
    return true;
}

void ZRP_VorlenBaseViewer::Event_MouseUp(qint64 x, qint64 y)
{
    Handle_MouseHit(x, y);
}

void ZRP_VorlenBaseViewer::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    event->setAccepted(Event_MouseDown(at.x(), at.y()));
}

void ZRP_VorlenBaseViewer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    guarded("the click", [&] { Event_MouseUp(at.x(), at.y()); });
    event->accept();
}

void ZRP_VorlenBaseViewer::Handle_MouseHit(qint64 x, qint64 y)
{
    m_oPageView = placePage();
    const qint64 px = qint64((double(x) - double(m_oPageView->ViewLeft)) / m_dScale);
    const qint64 py = qint64((double(y) - double(m_oPageView->ViewTop)) / m_dScale);
    if (m_aroVisiblePage.isEmpty())
        return;
    const auto page = std::dynamic_pointer_cast<ZRP_Vorlen::Page>(m_aroVisiblePage.first());
    if (!page)
        throw IllegalCastException();
    GroupPtr group;
    const ItemPtr item = page->HitItem(px, py, group);
    if (item || group)
        Q_EMIT ObjectSelected(item, group);
}

QList<std::shared_ptr<IPlaced>> ZRP_VorlenBaseViewer::ItemsAtPoint(qint64 x, qint64 y)
{
    QList<std::shared_ptr<IPlaced>> result;
    if (m_aroVisiblePage.isEmpty())
        return result;
    if (!m_oPageView)
        throw platform::NilObjectException();
    const double px = m_oPageView->XFromViewX(double(x));
    const double py = m_oPageView->YFromViewY(double(y));
    for (const ItemPtr& item : ZRP_Vorlen::ItemsAtPoint(m_aroVisiblePage.first().get(), px, py)) {
        if (auto placed = std::dynamic_pointer_cast<IPlaced>(item))
            result.append(placed);
    }
    return result;
}
