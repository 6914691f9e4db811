// Drags at a fractional scale factor, where the pointer's positions are
// fractions of a unit of the page. CTest runs this executable under
// QT_SCALE_FACTOR 1.5 and 1.75 (see CMakeLists.txt).
#include "CanvasTestSupport.h"

#include <QTest>
#include <QWindow>
#include <cmath>
#include <vector>

using namespace canvastest;

namespace {

// A gesture: the pointer's positions after the press, in physical pixels
// from the press; the release comes at the last one.
struct Gesture {
    std::vector<QPoint> path;
};

class CanvasScaleDrag : public CanvasFixture {
protected:
    qreal factor() const { return window->windowHandle()->devicePixelRatio(); }

    // Through the window system layer with a position in physical pixels of
    // the window, as the desktop hands it over: the widget gets it divided by
    // the scale factor, fractions kept.
    void sendPhysical(QEvent::Type type, QPointF physical, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local = physical / factor();
        // Far apart in time, so that no press counts as a double click.
        m_stamp += 1000;
        qt_handleMouseEvent(window->windowHandle(), local, window->mapToGlobal(local), buttons, button, type,
                            Qt::NoModifier, m_stamp);
        QCoreApplication::processEvents();
    }
    // Hover, press, the moves, release; the pointer stays where it let go.
    void drag(const Gesture& g)
    {
        sendPhysical(QEvent::MouseMove, m_pointer, Qt::NoButton, Qt::NoButton);
        sendPhysical(QEvent::MouseButtonPress, m_pointer, Qt::LeftButton, Qt::LeftButton);
        QPointF at = m_pointer;
        for (QPoint step : g.path) {
            at = m_pointer + QPointF(step);
            sendPhysical(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        }
        sendPhysical(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        m_pointer = at;
    }
    // The pointer comes from elsewhere to that point of the canvas (Qt
    // passes on no move to where the pointer already is).
    void placePointer(QPoint canvasPoint)
    {
        sendPhysical(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton);
        m_pointer = QPointF(canvas->mapTo(window.get(), canvasPoint)) * factor();
    }
    QPointF pointer() const { return m_pointer; }

private:
    QPointF m_pointer;
    int m_stamp = 1000;
};

bool fractionalScale(qreal f) { return std::abs(f - std::round(f)) > 0.01; }

// Each gesture moves the item by the whole units the pointer went, counted
// from the press: the item never lags or gains a unit on the pointer, and
// the same way back puts it where it was. A press whose pointer goes less
// than a unit moves nothing and records no step.
TEST_F(CanvasScaleDrag, TheItemFollowsThePointerAndTheWayBackEndsWhereItBegan)
{
    ASSERT_TRUE(fractionalScale(factor())) << "runs under QT_SCALE_FACTOR 1.5 or 1.75 (its CTest registrations)";
    struct Case {
        const char* name;
        std::vector<Gesture> gestures;
    };
    const Case cases[] = {
        {"three drags of 10 px right, one of 30 px left",
         {{{{10, 0}}}, {{{10, 0}}}, {{{10, 0}}}, {{{-30, 0}}}}},
        {"several moves in each drag, down and up",
         {{{{0, 3}, {0, 7}, {0, 10}}}, {{{0, 4}, {0, 11}}}, {{{0, -8}, {0, -21}}}}},
        {"diagonal there and back in one drag", {{{{7, 5}, {13, 11}, {25, 19}, {9, 4}, {0, 0}}}}},
        {"diagonal out in small drags, back in one",
         {{{{3, 2}}}, {{{5, 3}}}, {{{7, 5}}}, {{{11, 7}}}, {{{-26, -17}}}}},
        {"a pixel of shake at the press", {{{{1, 0}}}, {{{0, 1}}}, {{{1, 1}, {-1, 1}, {1, -1}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->aroUndo.clear();
        for (const PrintItemPtr& i : body->Items())
            body->RemoveItem(i);
        const PrintItemPtr item = add(body, QStringLiteral("rect"), 390, 30, 60, 30, QStringLiteral("R"));
        canvas->ClearSelections();
        paint();
        placePointer(at(body, 400, 40));
        const QPointF start = pointer();
        const double f = factor();
        int steps = 0;
        bool shook = false;
        for (std::size_t n = 0; n < c.gestures.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "after drag " << n + 1);
            const Gesture& g = c.gestures[n];
            const double left = item->Left(), top = item->Top();
            drag(g);
            EXPECT_EQ(item->Left(), std::trunc(item->Left()));
            EXPECT_EQ(item->Top(), std::trunc(item->Top()));
            // A drag whose pointer never went a unit from its press.
            bool wentAUnit = false;
            for (QPoint p : g.path)
                wentAUnit = wentAUnit || std::abs(p.x() / f) >= 1.0 || std::abs(p.y() / f) >= 1.0;
            if (wentAUnit) {
                ++steps;
            } else {
                EXPECT_EQ(item->Left(), left);
                EXPECT_EQ(item->Top(), top);
                shook = true;
            }
            if (!shook) {
                // Where the pointer's whole way from the first press puts
                // the item, in units of the page.
                const QPointF travel = (pointer() - start) / f;
                EXPECT_LT(std::abs(item->Left() - (390 + travel.x())), 1.0) << item->Left();
                EXPECT_LT(std::abs(item->Top() - (30 + travel.y())), 1.0) << item->Top();
            }
        }
        if (pointer() == start && !shook) {
            EXPECT_EQ(item->Left(), 390);
            EXPECT_EQ(item->Top(), 30);
        }
        EXPECT_EQ(canvas->aroUndo.size(), steps);
        for (const QString& name : undoNames())
            EXPECT_EQ(name, QStringLiteral("Move Item(s)"));
    }
}

} // namespace
