#pragma once
#include "report/pages/Page.h"
#include "report/pages/Render.h"

#include "ui/ScrollSteps.h"

#include <QPointer>
#include <QWidget>
#include <functional>

#include <QScrollBar>
class QTimer;

namespace platform { class Graphics; }

// The on-screen page viewer: shows the first of its visible pages at a zoom,
// centred across when it fits, on a grey backdrop in a thin frame; scrolls
// with two scroll bars that its host hands over; reports the item under a
// click. Repaints asked for by other operations are deferred through a short
// single-shot timer so that several requests paint once.
class ZRP_VorlenBaseViewer : public QWidget {
    Q_OBJECT
public:
    using PageRef = std::shared_ptr<ZRP_Vorlen::IPage>;

    explicit ZRP_VorlenBaseViewer(QWidget* parent = nullptr);
    ~ZRP_VorlenBaseViewer() override;

    // The viewer's own list: changing what the getter returns changes what is shown.
    QList<PageRef>& VisiblePages() { return m_aroVisiblePage; }
    // Copies the pages into the viewer's list; schedules no repaint.
    void setVisiblePages(const QList<PageRef>& pages);

    // The view of the last placement (paint or click); null before the first.
    std::shared_ptr<ZRP_Vorlen::View> View() const { return m_oPageView; }

    // Device pixels per point. Zero, negative and non-finite values are ignored.
    double Scale() const { return m_dScale; }
    void setScale(double scale);

    QScrollBar* HorizontalScrollbar() const { return m_hScroll; }
    void setHorizontalScrollbar(QScrollBar* bar);
    QScrollBar* VerticalScrollbar() const { return m_vScroll; }
    void setVerticalScrollbar(QScrollBar* bar);

    // The placed items of the first visible page under a point of the viewer,
    // by the view of the last paint or click.
    virtual QList<std::shared_ptr<ZRP_Vorlen::IPlaced>> ItemsAtPoint(qint64 x, qint64 y);

    // The host's wheel handler, given the pixels the turn would scroll: return
    // true to take the wheel over.
    using MouseWheelHandler = std::function<bool(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)>;
    void setMouseWheelHandler(MouseWheelHandler handler) { m_onMouseWheel = std::move(handler); }
    // The host's drawing over the page, run during every paint.
    using PaintHandler = std::function<void(platform::Graphics& g)>;
    void setPaintHandler(PaintHandler handler) { m_onPaint = std::move(handler); }

    // True while a deferred repaint is pending.
    bool updatePending() const;

Q_SIGNALS:
    void ObjectSelected(const ZRP_Vorlen::ItemPtr& item, const ZRP_Vorlen::GroupPtr& group);
    // Raised once, when the control first opens; hosts hand over their bars here.
    void Open();

protected:
    // Schedules one deferred repaint; does nothing before the control opened.
    void Update();
    virtual void Handle_MouseHit(qint64 x, qint64 y);

    // The mouse handlers behind the Qt events.
    bool Event_MouseDown(qint64 x, qint64 y);
    void Event_MouseUp(qint64 x, qint64 y);
    bool Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Layout of the visible pages at the zoom, margin included.
    double LayoutWidth() const;
    double LayoutHeight() const;
    // The part of the control not covered by the scroll bars.
    qint64 ViewWidth() const;
    qint64 ViewHeight() const;

private:
    static void LayoutSize(const QList<PageRef>& pages, double scale, double& width, double& height);
    void Render(platform::Graphics& g);
    void RenderSinglePage(platform::Graphics& g, const PageRef& page);
    std::shared_ptr<ZRP_Vorlen::View> placePage() const;
    void UpdateTimer_Action();
    void PlaceScrollbars();
    void UpdateVerticalScrollbar();
    void UpdateHorizontalScrollbar();
    static void UpdateScrollbarPosition(QScrollBar* bar, int left, int top, int width, int height);
    static void UpdateScrollbarValues(QScrollBar* bar, bool enabled, qint64 value, qint64 maximum);

    QList<PageRef> m_aroVisiblePage;
    double m_dScale = 1.0;
    QPointer<QScrollBar> m_hScroll;
    qint64 m_iScrollX = 0;
    qint64 m_iScrollY = 0;
    std::shared_ptr<ZRP_Vorlen::View> m_oPageView;
    QTimer* m_tmrUpdate = nullptr;
    QPointer<QScrollBar> m_vScroll;
    QMetaObject::Connection m_hConnection;
    QMetaObject::Connection m_vConnection;
    MouseWheelHandler m_onMouseWheel;
    PaintHandler m_onPaint;
    ui::WheelSteps m_wheelSteps;
};
