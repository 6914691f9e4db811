// The Reports window under a real window manager (openbox): where File › New
// puts the new window's frame, as the X server reports it.
#include "ReportsTestSupport.h"
#include "WindowManagerDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace reportstest;

namespace {

constexpr int kWait = 60000; // a loaded machine maps windows slowly

unsigned long xid(const QWidget* w) { return static_cast<unsigned long>(w->winId()); }

std::string text(const std::optional<QRect>& r)
{
    if (!r)
        return "no frame";
    return QStringLiteral("%1,%2 %3x%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height()).toStdString();
}

// The window's frame once the window manager has framed it and the frame has
// kept its place and size for a while (a window is fitted again once
// framed); the last frame seen when it never settles.
std::optional<QRect> settledFrame(const QWidget* w)
{
    std::optional<QRect> frame;
    std::optional<QRect> last;
    QElapsedTimer still;
    const bool settled = QTest::qWaitFor(
        [&] {
            frame = wmtest::frameOf(xid(w));
            if (frame != last) {
                last = frame;
                still.start();
            }
            return frame && still.elapsed() >= 700;
        },
        kWait);
    (void)settled; // the caller judges the frame itself
    return frame;
}

ksReports* newestWindow(qint64 after)
{
    for (QWidget* tl : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ksReports*>(tl); r && r->WindowID > after)
            return r;
    return nullptr;
}

} // namespace

// File › New from a window at its designed size at the top of the screen (as
// the program opens one, beside a tray strip, or in the corner): the new
// window's frame lies 10 px right of and below the frame of the window that
// made it, whole within the screen's work area, title bar included. From a
// window at the right edge, or at its smallest in the bottom right corner,
// there is no room for that: the new window stays whole on the screen. Either
// way it keeps its designed size, less at most the 10 px.
TEST(ReportsUnderAWindowManager, ANewWindowOpensJustBelowAndRightOfItsMakerWholeOnTheScreen)
{
    if (!wmtest::displayRunning())
        GTEST_FAIL() << "Xvfb with openbox did not start; tools/install-deps.sh installs them";
    const QRect area = wmtest::workArea();
    ASSERT_EQ(area, QRect(0, 0, 1280, 720));
    // A Reports window's frame at its designed size, as far as the screen
    // holds it.
    std::optional<QRect> designed;
    {
        ReportsFixture f;
        ksReports* w = f.open();
        w->move(0, 0);
        w->show();
        designed = settledFrame(w);
        ASSERT_TRUE(designed && area.contains(*designed)) << text(designed);
    }
    const struct {
        const char* what;
        QPoint place;  // where the maker's frame is put
        QSize size;    // the maker's size; empty: its designed size
        bool offset;   // the new frame is 10 px right and below
    } cases[] = {
        {"at the top, beside a tray strip", QPoint(30, 0), QSize(), true},
        {"in the top left corner", QPoint(0, 0), QSize(), true},
        {"at the right edge", QPoint(area.right() + 1 - designed->width(), 0), QSize(), false},
        {"at its smallest in the bottom right corner", QPoint(1280 - 502, 720 - 421), QSize(500, 400), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportsFixture f;
        ksReports* maker = f.open();
        if (c.size.isValid())
            maker->resize(c.size);
        maker->move(c.place);
        maker->show();
        const std::optional<QRect> makerFrame = settledFrame(maker);
        ASSERT_TRUE(makerFrame && area.contains(*makerFrame)) << text(makerFrame);
        if (c.offset) {
            ASSERT_EQ(makerFrame->topLeft(), c.place) << text(makerFrame);
        }

        // File › New (Ctrl+N).
        const qint64 before = ksReports::LastReportWindowID();
        ASSERT_TRUE(maker->RunMenuItem(QStringLiteral("FileNew")));
        ksReports* made = newestWindow(before);
        ASSERT_NE(made, nullptr);
        f.windows.push_back(made);
        const std::optional<QRect> frame = settledFrame(made);
        ASSERT_TRUE(frame.has_value()) << "the new window was never framed";
        EXPECT_TRUE(area.contains(*frame)) << text(frame) << " outside " << text(area) << "; maker " << text(makerFrame);
        if (c.offset) {
            EXPECT_EQ(frame->topLeft(), makerFrame->topLeft() + QPoint(10, 10))
                << text(frame) << "; maker " << text(makerFrame);
        }
        EXPECT_GE(frame->width(), designed->width() - 10) << text(frame);
        EXPECT_GE(frame->height(), designed->height() - 10) << text(frame);
        EXPECT_LE(frame->width(), designed->width()) << text(frame);
        EXPECT_LE(frame->height(), designed->height()) << text(frame);
    }
}
