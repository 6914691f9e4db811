#include "report/common/ScrollCanvas.h"
#include "report/common/ccOKCancel.h"
#include "report/common/imSplitter.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// ---- ccOKCancel ---------------------------------------------------------

TEST(ccOKCancel, LayoutCaptionsAndRoles)
{
    QDialog dialog;
    auto* bar = new ccOKCancel(&dialog);
    EXPECT_EQ(bar->size(), QSize(172, 27));
    EXPECT_EQ(bar->pbLeft()->geometry(), QRect(0, 4, 80, 20));
    EXPECT_EQ(bar->pbRight()->geometry(), QRect(92, 4, 80, 20));
    EXPECT_EQ(bar->DefaultButtonCaption(), QStringLiteral("OK"));
    EXPECT_EQ(bar->CancelButtonCaption(), QStringLiteral("Cancel"));
    EXPECT_TRUE(bar->pbLeft()->isDefault());
    EXPECT_FALSE(bar->pbRight()->isDefault());
    EXPECT_EQ(ccOKCancel::kOK(u"xx"), QStringLiteral("OK"));
    EXPECT_EQ(ccOKCancel::kCancel(u"xx"), QStringLiteral("Cancel"));

    QSignalSpy opened(bar, &ccOKCancel::Open);
    dialog.show();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_TRUE(bar->pbRight()->isVisible());

    bar->setCancelButtonCaption(QString());
    EXPECT_FALSE(bar->pbRight()->isVisible());
    bar->setCancelButtonCaption(QStringLiteral("Abort"));
    EXPECT_TRUE(bar->pbRight()->isVisible());
    EXPECT_EQ(bar->pbRight()->text(), QStringLiteral("Abort"));

    bar->setDefaultButtonCaption(QString());
    EXPECT_TRUE(bar->pbLeft()->isVisible());
    EXPECT_TRUE(bar->pbLeft()->isDefault());
    dialog.hide();
    dialog.show();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(bar->CancelButtonCaption(), QStringLiteral("Abort"));  // written after opening: stays
}

TEST(ccOKCancel, ReturnAndEscapeRaiseTheirEventOnceAndLeaveTheDialogOpen)
{
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* bar = new ccOKCancel(&dialog);
    bar->move(200, 200);
    dialog.resize(400, 250);
    QSignalSpy ok(bar, &ccOKCancel::OKClicked);
    QSignalSpy cancel(bar, &ccOKCancel::CancelClicked);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    field->setFocus();

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(cancel.count(), 0);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_TRUE(dialog.isVisible());

    QTest::mouseClick(bar->pbRight(), Qt::LeftButton);
    QTest::mouseClick(bar->pbLeft(), Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 2);
    EXPECT_EQ(ok.count(), 2);
    EXPECT_TRUE(dialog.isVisible());
}

// ---- ScrollCanvas ---------------------------------------------------------

namespace {
struct CanvasHost {
    QWidget host;
    ScrollCanvas* canvas;
    SCScrollBar* h;
    SCScrollBar* v;
    CanvasHost(const QString& hName = "HScroll", const QString& vName = "VScroll")
    {
        host.resize(400, 400);
        canvas = new ScrollCanvas(&host);
        canvas->setGeometry(0, 0, 312, 285);
        h = new SCScrollBar(Qt::Horizontal, &host);
        h->setObjectName("HScroll");
        v = new SCScrollBar(Qt::Vertical, &host);
        v->setObjectName("VScroll");
        canvas->HScrollBarName = hName;
        canvas->VScrollBarName = vName;
    }
};
} // namespace

TEST(ScrollCanvas, RangesAndClamping)
{
    CanvasHost w;
    QSignalSpy opened(w.canvas, &ScrollCanvas::Open);
    w.canvas->OpenCanvas();
    EXPECT_EQ(opened.count(), 1);
    ASSERT_EQ(w.canvas->horizontalBar(), w.h);
    ASSERT_EQ(w.canvas->verticalBar(), w.v);
    EXPECT_EQ(w.h->client, w.canvas);

    w.canvas->SetExtent(900, 700);
    EXPECT_EQ(w.h->maximum(), 588);
    EXPECT_EQ(w.v->maximum(), 415);

    struct Case { qint64 x, y, px, py; };
    const Case cases[] = {{700, 600, 588, 415}, {-50, -50, 0, 0}, {100, 20, 100, 20}, {588, 415, 588, 415}, {589, 416, 588, 415}};
    for (const Case& c : cases) {
        w.canvas->ScrollTo(c.x, c.y);
        EXPECT_EQ(w.canvas->xOrigin, -c.px) << c.x;
        EXPECT_EQ(w.canvas->yOrigin, -c.py) << c.y;
        EXPECT_EQ(w.h->value(), c.px);
        EXPECT_EQ(w.v->value(), c.py);
    }

    // A new extent that ends before the position clamps it back.
    w.canvas->ScrollTo(500, 400);
    w.canvas->SetExtent(600, 300);
    EXPECT_EQ(w.canvas->xOrigin, -288);
    EXPECT_EQ(w.canvas->yOrigin, -15);
    EXPECT_EQ(w.h->maximum(), 288);
    EXPECT_EQ(w.v->maximum(), 15);

    // An extent no larger than the view leaves that axis at 0.
    w.canvas->SetExtent(100, 2000);
    w.canvas->ScrollTo(50, 10);
    EXPECT_EQ(w.canvas->xOrigin, 0);
    EXPECT_EQ(w.h->maximum(), 0);
    w.canvas->ScrollBy(0, 3);
    EXPECT_EQ(w.canvas->yOrigin, -13);
}

TEST(ScrollCanvas, BarsDriveTheCanvasWithoutEchoing)
{
    CanvasHost w;
    w.canvas->OpenCanvas();
    w.canvas->SetExtent(900, 700);
    auto* child = new QWidget(w.canvas);
    child->setGeometry(10, 10, 20, 20);

    w.h->setValue(120);  // as the user moves the bar
    EXPECT_EQ(w.canvas->xOrigin, -120);
    EXPECT_EQ(child->pos(), QPoint(-110, 10));  // children scroll with the content
    w.host.show();
    w.h->setValue(20);
    EXPECT_EQ(child->pos(), QPoint(-10, 10));  // also when shown, through QWidget::scroll
    w.h->setValue(120);
    w.v->setValue(30);
    EXPECT_EQ(w.canvas->yOrigin, -30);
    EXPECT_EQ(w.canvas->xOrigin, -120);

    // SetValues never calls back into the canvas.
    w.h->SetValues(50, 588);
    EXPECT_EQ(w.canvas->xOrigin, -120);
    EXPECT_FALSE(w.h->noReportChange);

    // A bar that no canvas bound ignores its changes.
    SCScrollBar loose(Qt::Horizontal);
    loose.setMaximum(100);
    loose.setValue(40);
    EXPECT_EQ(w.canvas->xOrigin, -120);
}

TEST(ScrollCanvas, BindingByNameIgnoresCaseAndNeedsAnSCScrollBar)
{
    {
        CanvasHost w(QStringLiteral("hscroll"), QStringLiteral("VSCROLL"));
        w.canvas->OpenCanvas();
        EXPECT_EQ(w.canvas->horizontalBar(), w.h);
        EXPECT_EQ(w.canvas->verticalBar(), w.v);
    }
    {
        // Only a vertical bar: every change of it brings the view back to x = 0.
        CanvasHost w(QStringLiteral("NoSuchBar"), QStringLiteral("VScroll"));
        w.canvas->OpenCanvas();
        EXPECT_EQ(w.canvas->horizontalBar(), nullptr);
        w.canvas->SetExtent(900, 700);
        w.canvas->ScrollTo(300, 0);
        w.v->setValue(40);
        EXPECT_EQ(w.canvas->xOrigin, 0);
        EXPECT_EQ(w.canvas->yOrigin, -40);
    }
    {
        // An ordinary scroll bar with the right name is not bound; of two
        // bars of one name the first is.
        QWidget host;
        auto* plain = new QScrollBar(Qt::Horizontal, &host);
        plain->setObjectName("HScroll");
        auto* canvas = new ScrollCanvas(&host);
        auto* first = new SCScrollBar(Qt::Vertical, &host);
        first->setObjectName("VScroll");
        auto* second = new SCScrollBar(Qt::Vertical, &host);
        second->setObjectName("vscroll");
        canvas->HScrollBarName = "HScroll";
        canvas->VScrollBarName = "VScroll";
        canvas->OpenCanvas();
        EXPECT_EQ(canvas->horizontalBar(), nullptr);
        EXPECT_EQ(canvas->verticalBar(), first);
        EXPECT_EQ(second->client, nullptr);
        // Names changed after opening bind nothing.
        canvas->HScrollBarName = "Other";
        canvas->OpenCanvas();
        EXPECT_EQ(canvas->verticalBar(), first);
    }
}

TEST(ScrollCanvas, WheelScrollsAndIsPassedOnAtTheEndOfTheRange)
{
    CanvasHost w;
    w.canvas->OpenCanvas();
    w.canvas->SetExtent(900, 700);
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.canvas, &down);
    EXPECT_EQ(w.canvas->yOrigin, -QApplication::wheelScrollLines() * 20);
    EXPECT_TRUE(down.isAccepted());
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 480), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.canvas, &up);
    EXPECT_EQ(w.canvas->yOrigin, 0);
    EXPECT_TRUE(up.isAccepted());
    // Already at the top: the parent gets the turn.
    up.setAccepted(false);
    QCoreApplication::sendEvent(w.canvas, &up);
    EXPECT_FALSE(up.isAccepted());
}

// ---- imSplitter -------------------------------------------------------------

namespace {
class TestSplitter : public imSplitter {
public:
    using imSplitter::imSplitter;
    QPoint pointer;
protected:
    QPoint pointerScreenPosition() const override { return pointer; }
};

struct SplitterHost {
    QWidget parent;
    TestSplitter* s;
    QWidget* before;
    QWidget* after;
    QStringList events;
    SplitterHost(int left = 230)
    {
        parent.resize(1000, 600);
        before = new QWidget(&parent);
        before->setGeometry(0, 0, left, 600);
        s = new TestSplitter(&parent);
        s->setGeometry(left, 0, 10, 600);
        after = new QWidget(&parent);
        after->setGeometry(left + 10, 0, 1000 - left - 10, 600);
        s->OpenSplitter();
        s->AddControl(before, true);
        s->AddControl(after, false);
        s->MinBeforeArea = 40;
        s->MinAfterArea = 400;
        QObject::connect(s, &imSplitter::SplitterMoved, [this](int l, int) { events << QStringLiteral("moved %1").arg(l); });
        QObject::connect(s, &imSplitter::Docked, [this](bool b) { events << (b ? "docked before" : "docked after"); });
        QObject::connect(s, &imSplitter::Undocked, [this](bool b) { events << (b ? "undocked before" : "undocked after"); });
        QObject::connect(s, &imSplitter::DoubleClick, [this](int, int) { events << "double-click"; });
        QObject::connect(s, &imSplitter::MouseDrag, [this](int, int) { events << "drag"; });
    }
};
} // namespace

TEST(imSplitter, Orientation)
{
    QWidget parent;
    struct Case { QSize size; bool horizontal; Qt::CursorShape cursor; };
    const Case cases[] = {{{10, 600}, false, Qt::SplitHCursor}, {{600, 10}, true, Qt::SplitVCursor}, {{20, 20}, false, Qt::SplitHCursor}};
    for (const Case& c : cases) {
        imSplitter s(&parent);
        s.resize(c.size);
        QSignalSpy opened(&s, &imSplitter::Open);
        s.OpenSplitter();
        EXPECT_EQ(s.IsHorizontalSplitter(), c.horizontal);
        EXPECT_EQ(s.cursor().shape(), c.cursor);
        EXPECT_EQ(s.IsDockedPosition(), imSplitter::NotDocked);
        EXPECT_EQ(opened.count(), 1);
    }
}

TEST(imSplitter, DragRespectsTheBoundsAndCarriesThePanes)
{
    SplitterHost w;
    w.s->pointer = QPoint(500, 300);
    w.s->HandleMouseDown(5, 5);
    w.s->pointer = QPoint(300, 300);  // 200 left: Left 30 is below MinBeforeArea
    w.s->HandleMouseDrag(5, 5);
    EXPECT_EQ(w.s->x(), 230);
    EXPECT_EQ(w.events, QStringList{"drag"});
    w.s->pointer = QPoint(370, 300);  // 130 left of the press: measured from the last accepted position
    w.s->HandleMouseDrag(5, 5);
    EXPECT_EQ(w.s->x(), 100);
    EXPECT_EQ(w.before->geometry(), QRect(0, 0, 100, 600));
    EXPECT_EQ(w.after->geometry(), QRect(110, 0, 890, 600));
    EXPECT_EQ(w.events, (QStringList{"drag", "moved 100", "drag"}));
    w.s->HandleMouseDrag(5, 5);  // no movement since: nothing
    EXPECT_EQ(w.events.size(), 4);
    EXPECT_EQ(w.s->x(), 100);

    // Both bounds are allowed, one past the after bound is not.
    w.s->MoveSplitter(-60, 1);
    EXPECT_EQ(w.s->x(), 40);
    w.s->MoveSplitter(560, 1);
    EXPECT_EQ(w.s->x(), 600);
    w.s->MoveSplitter(1, 1);
    EXPECT_EQ(w.s->x(), 600);
}

TEST(imSplitter, ReleaseInADockingZoneDocks)
{
    struct Case { int left; qint64 minBefore; bool docks; bool before; int endLeft; };
    const Case cases[] = {{39, 0, true, true, 0}, {40, 0, false, false, 40}, {961, 0, true, false, 600}, {960, 0, false, false, 960}};
    for (const Case& c : cases) {
        SplitterHost w(c.left);
        w.s->MinBeforeArea = c.minBefore;
        w.s->HandleMouseUp(1, 1);
        EXPECT_EQ(w.s->IsDocked(), c.docks) << c.left;
        if (c.docks) {
            EXPECT_EQ(w.s->IsDockedPosition(), c.before ? imSplitter::DockedBefore : imSplitter::DockedAfter);
        }
        EXPECT_EQ(w.s->x(), c.endLeft) << c.left;
    }
}

TEST(imSplitter, DockingUndockingAndDoubleClick)
{
    SplitterHost w;
    w.s->DoubleClickAction = 2;
    w.s->HandleDoubleClick(1, 1);
    EXPECT_EQ(w.events, (QStringList{"moved 600", "docked after", "double-click"}));
    EXPECT_EQ(w.after->geometry(), QRect(610, 0, 390, 600));
    w.events.clear();
    w.s->HandleDoubleClick(1, 1);  // docked: nothing
    w.s->Dock(true);               // docked: nothing
    EXPECT_TRUE(w.events.isEmpty());
    EXPECT_EQ(w.s->IsDockedPosition(), imSplitter::DockedAfter);

    // The first accepted move undocks, after SplitterMoved and before the panes move.
    bool dockedDuringUndock = true;
    int afterLeftDuringUndock = 0;
    QObject::connect(w.s, &imSplitter::Undocked, [&](bool) {
        dockedDuringUndock = w.s->IsDocked();
        afterLeftDuringUndock = w.after->x();
    });
    w.s->MoveSplitter(-100, 1);
    EXPECT_EQ(w.events, (QStringList{"moved 500", "undocked after"}));
    EXPECT_FALSE(dockedDuringUndock);
    EXPECT_EQ(afterLeftDuringUndock, 610);
    EXPECT_EQ(w.s->IsDockedPosition(), imSplitter::NotDocked);

    // Docking where it already stands moves nothing.
    w.events.clear();
    w.s->MoveSplitter(-460, 1);
    w.events.clear();
    w.s->Dock(true);
    EXPECT_EQ(w.events, QStringList{"docked before"});
    EXPECT_EQ(w.s->x(), 40);
}

TEST(imSplitter, TooSmallParentStillMarksDockedAndRegistrationsAdd)
{
    SplitterHost w;
    w.parent.resize(300, 600);  // smaller than both minimum areas
    w.s->Dock(false);
    EXPECT_TRUE(w.s->IsDocked());
    EXPECT_EQ(w.s->x(), 230);
    EXPECT_EQ(w.events, QStringList{"docked after"});

    SplitterHost t;
    auto* extra = new QWidget(&t.parent);
    extra->setGeometry(500, 10, 100, 100);
    auto* tag = new QWidget(&t.parent);
    tag->setGeometry(5, 5, 10, 10);
    t.s->AddControl(extra, false);
    t.s->AddControl(extra, false);
    t.s->AddControlNoResize(tag, true);
    t.s->MoveSplitter(20, 1);
    EXPECT_EQ(extra->geometry(), QRect(540, 10, 60, 100));  // twice the delta
    EXPECT_EQ(tag->geometry(), QRect(25, 5, 10, 10));
}
