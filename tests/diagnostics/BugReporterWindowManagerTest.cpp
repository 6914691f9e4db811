// The report window under a real window manager (openbox): where its frame
// lands when the tray menu opens it, as the X server reports it.
#include "WindowManagerDisplay.h"
#include "diagnostics/BugReporter.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

constexpr int kWait = 60000; // a loaded machine maps windows slowly

std::string text(const std::optional<QRect>& r)
{
    if (!r)
        return "no frame";
    return QStringLiteral("%1,%2 %3x%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height()).toStdString();
}

// Within a few pixels of the screen's centre (rounding, and the frame's
// border that the window manager adds on one side or the other).
bool centredOn(const QRect& frame, const QRect& area)
{
    const QPoint d = frame.center() - area.center();
    return qAbs(d.x()) <= 3 && qAbs(d.y()) <= 3;
}

BugReporter* shownReporter()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<BugReporter*>(w); r && r->isVisible())
            return r;
    return nullptr;
}

} // namespace

// Tray > "Report Bug..." and "Request Feature...": with a tray host docked at
// the screen's left edge (its strip is no longer part of the work area) and
// chosen from a pop-up menu beside it, the form opens centred on the screen,
// its frame whole within the work area.
TEST(UnderAWindowManager, TheReportFormsOpenCentredOnTheScreen)
{
    if (!wmtest::displayRunning())
        GTEST_FAIL() << "Xvfb with openbox did not start; tools/install-deps.sh installs them";
    const QRect screen(0, 0, 1280, 720);
    ASSERT_EQ(wmtest::workArea(), screen);
    QProcess dock;
    dock.start(QStringLiteral("wmdocker"), QStringList());
    ASSERT_TRUE(dock.waitForStarted()) << "wmdocker does not start; tools/install-deps.sh installs it";
    const bool docked = QTest::qWaitFor([] { return wmtest::workArea().left() > 0; }, kWait);
    const QRect area = wmtest::workArea();
    ASSERT_TRUE(docked) << text(area);
    const struct {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"Report Bug...", [] { BugReporter::showBugReport(); }},
        {"Request Feature...", [] { BugReporter::showFeatureRequest(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMenu tray;
        QAction* item = tray.addAction(QString::fromLatin1(c.what));
        QObject::connect(item, &QAction::triggered, item, c.show);
        // The frame as the window manager has it, once it has stayed put for
        // a while (a frame that is not centred gets longer to move there).
        // At the deadline the form is cancelled however far it got, so that
        // the modal form never outlives the test.
        std::optional<QRect> frame;
        QElapsedTimer still;
        bool seen = false;
        bool framed = false;
        QTimer poll;
        QDeadlineTimer deadline(kWait);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            BugReporter* form = shownReporter();
            if (!form || seen)
                return;
            const std::optional<QRect> now = wmtest::frameOf(static_cast<unsigned long>(form->winId()));
            if (now && now != frame) {
                frame = now;
                still.start();
            }
            if (!deadline.hasExpired()
                && (!frame || still.elapsed() < (centredOn(*frame, screen) ? 500 : 2000)))
                return; // not framed yet, or not settled
            seen = true;
            framed = frame.has_value();
            form->CancelButton()->click();
        });
        poll.start(50);
        tray.popup(QPoint(30, 15));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));
        // A click on the item: the menu closes, then the form opens (and
        // runs modal until it is cancelled).
        QTest::mouseClick(&tray, Qt::LeftButton, Qt::NoModifier, tray.actionGeometry(item).center());
        poll.stop();
        ASSERT_TRUE(seen) << "the form did not show";
        ASSERT_TRUE(framed) << "the window manager did not frame the form within " << kWait / 1000 << " s";
        EXPECT_TRUE(frame && centredOn(*frame, screen)) << text(frame) << " not centred on " << text(screen);
        EXPECT_TRUE(frame && area.contains(*frame)) << text(frame) << " outside " << text(area);
    }
    dock.terminate();
    dock.waitForFinished();
}
