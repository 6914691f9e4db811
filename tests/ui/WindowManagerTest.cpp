// Windows and dialogs under a real window manager (openbox): where their
// frames land, as the X server reports them.
#include "WindowManagerDisplay.h"
#include "platform/Prompter.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using wmtest::frameOf;

namespace {

constexpr int kWait = 60000; // a loaded machine maps windows slowly

// Skipped only where no X server or openbox could be started; the project's
// scripts install both.
#define REQUIRE_WINDOW_MANAGER()                                                                 \
    do {                                                                                         \
        if (!wmtest::displayRunning())                                                           \
            GTEST_FAIL() << "Xvfb with openbox did not start; tools/install-deps.sh installs them"; \
    } while (0)

unsigned long xid(const QWidget* w) { return static_cast<unsigned long>(w->winId()); }

// Waits until the window manager has framed the window and its frame lies
// within area; returns the frame it saw last.
std::optional<QRect> waitForFrameWithin(const QWidget* w, const QRect& area)
{
    std::optional<QRect> frame;
    const bool within = QTest::qWaitFor(
        [&] {
            frame = frameOf(xid(w));
            return frame && area.contains(*frame);
        },
        kWait);
    (void)within; // the caller looks at the frame itself
    return frame;
}

std::string text(const std::optional<QRect>& r)
{
    if (!r)
        return "no frame";
    return QStringLiteral("%1,%2 %3x%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height()).toStdString();
}

// A window that fits itself as it shows, as the program's windows do.
class FittingWindow : public QWidget {
protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        ui::FitToScreen(this);
    }
};

// Is the frame centred over the other one (within a pixel of rounding)?
bool centredOver(const QRect& frame, const QRect& over)
{
    const QPoint d = frame.center() - over.center();
    return qAbs(d.x()) <= 1 && qAbs(d.y()) <= 1;
}

} // namespace

TEST(UnderAWindowManager, AWindowsWholeFrameLiesOnTheScreen)
{
    REQUIRE_WINDOW_MANAGER();
    const QRect area = wmtest::workArea();
    ASSERT_FALSE(area.isEmpty());
    const struct {
        const char* what;
        QPoint place; // where the program puts the window's frame before it shows
        QSize size;
        bool placed;
    } cases[] = {
        {"at the top of the screen, not placed", QPoint(), QSize(500, 300), false},
        {"at the top of the screen", QPoint(200, 0), QSize(500, 300), true},
        {"above the screen", QPoint(100, -60), QSize(500, 300), true},
        {"off the bottom right", QPoint(1000, 600), QSize(500, 300), true},
        {"taller than the screen", QPoint(50, 10), QSize(600, 1000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FittingWindow w;
        w.resize(c.size);
        if (c.placed)
            w.move(c.place);
        w.show();
        const std::optional<QRect> frame = waitForFrameWithin(&w, area);
        EXPECT_TRUE(frame && area.contains(*frame)) << text(frame) << " outside " << text(area);
        // The title bar is part of the frame: the frame is more than the client.
        const std::optional<QMargins> extents = wmtest::frameExtentsOf(xid(&w));
        ASSERT_TRUE(extents.has_value());
        EXPECT_GT(extents->top(), 0);
        // And it stays there.
        QTest::qWait(300);
        const std::optional<QRect> later = frameOf(xid(&w));
        EXPECT_TRUE(later && area.contains(*later)) << text(later);
    }
}

TEST(UnderAWindowManager, ADialogOpensCentredOverItsWindowAndTransientForIt)
{
    REQUIRE_WINDOW_MANAGER();
    const QRect area = wmtest::workArea();
    FittingWindow owner;
    owner.resize(800, 500);
    owner.move(300, 150);
    owner.show();
    const std::optional<QRect> ownerFrame = waitForFrameWithin(&owner, area);
    ASSERT_TRUE(ownerFrame.has_value());

    QDialog dialog(&owner);
    dialog.resize(300, 200);
    dialog.show();
    std::optional<QRect> frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame = frameOf(xid(&dialog));
            return frame && centredOver(*frame, *ownerFrame);
        },
        kWait))
        << text(frame) << " not centred over " << text(ownerFrame);
    EXPECT_EQ(wmtest::transientFor(xid(&dialog)), xid(&owner));
    dialog.hide();

    // Without a window of its own: centred on the screen.
    QDialog alone;
    alone.resize(300, 200);
    alone.show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame = frameOf(xid(&alone));
            return frame && centredOver(*frame, area);
        },
        kWait))
        << text(frame) << " not centred on " << text(area);
}

TEST(UnderAWindowManager, AMessageBoxWithAParentOpensOverItModalWithinIt)
{
    REQUIRE_WINDOW_MANAGER();
    const QRect area = wmtest::workArea();
    FittingWindow owner;
    owner.resize(700, 400);
    owner.move(40, 250);
    owner.show();
    const std::optional<QRect> ownerFrame = waitForFrameWithin(&owner, area);
    ASSERT_TRUE(ownerFrame.has_value());

    std::optional<QRect> boxFrame;
    unsigned long boxTransientFor = 0;
    Qt::WindowModality modality = Qt::NonModal;
    bool seen = false;
    auto* poll = new QTimer;
    auto started = std::make_shared<QDeadlineTimer>(kWait);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll, started] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            boxFrame = frameOf(xid(box));
            if (boxFrame && !centredOver(*boxFrame, *ownerFrame) && !started->hasExpired())
                return; // placed once painted: look again
            if (!boxFrame && !started->hasExpired())
                return;
            seen = true;
            boxTransientFor = wmtest::transientFor(xid(box));
            modality = box->windowModality();
            box->accept();
            poll->deleteLater();
            return;
        }
        if (started->hasExpired()) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            poll->deleteLater();
        }
    });
    poll->start(50);
    platform::MessageDialogSpec spec;
    spec.message = QStringLiteral("The report could not be saved.");
    spec.explanation = QStringLiteral("The folder is not writable.");
    spec.parent = &owner;
    platform::prompter().MessageDialog(spec);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(boxFrame && centredOver(*boxFrame, *ownerFrame)) << text(boxFrame) << " over " << text(ownerFrame);
    EXPECT_EQ(boxTransientFor, xid(&owner));
    EXPECT_EQ(modality, Qt::WindowModal);
}
