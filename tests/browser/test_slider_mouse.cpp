#include "SliderTestSupport.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void enter(QWidget& w)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w.mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(&w, &e);
}

void leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

// The browser's slider over a day with a moment every 10 minutes.
struct Scrubber {
    TestSlider s;
    std::shared_ptr<TestMoments> moments;

    Scrubber()
    {
        s.resize(246, 22);
        moments = s.moments();
        for (qint64 m = 1000; m <= 1480; m += 10)
            moments->addMinute(m);
        s.SetMaximum(1480);
        s.SetMinimum(1000);
        s.SetValue(1000);
        s.show();
        s.paint();
        enter(s);
    }

    // The minute that FindValue picks for pointer x, worked out independently.
    qint64 minuteAt(int x) const
    {
        const double px = (x - 5.0) * 246.0 / 236.0;
        for (qint64 m = 1000; m <= 1480; m += 10)
            if (px < double(qint64(246.0 / 480.0 * double(m - 1000))))
                return m;
        return 1480;
    }
};

} // namespace

TEST(SliderMouse, ClickOnTheTrackJumpsAtTheRelease)
{
    Scrubber sc;
    QSignalSpy changes(&sc.s, &ksTimelineSlider::ValueChange);
    QTest::mousePress(&sc.s, Qt::LeftButton, {}, QPoint(120, 11));
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseRelease(&sc.s, Qt::LeftButton, {}, QPoint(120, 11));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(sc.s.Value(), sc.minuteAt(120));
    EXPECT_FALSE(sc.s.MouseOnKnob);
    EXPECT_EQ(sc.s.MouseDownTicks, 0);
}

TEST(SliderMouse, KnobPressAndDragFollowThePointer)
{
    Scrubber sc;
    QSignalSpy changes(&sc.s, &ksTimelineSlider::ValueChange);
    // The knob stands at the left end: 0..8 by 6..16 points.
    QTest::mousePress(&sc.s, Qt::LeftButton, {}, QPoint(4, 11));
    EXPECT_TRUE(sc.s.MouseOnKnob);
    QTest::mouseRelease(&sc.s, Qt::LeftButton, {}, QPoint(4, 11));
    EXPECT_EQ(changes.count(), 0);

    QTest::mousePress(&sc.s, Qt::LeftButton, {}, QPoint(4, 11));
    QTest::mouseMove(&sc.s, QPoint(150, 11));
    EXPECT_EQ(sc.s.Value(), sc.minuteAt(150));
    const int afterDrag = changes.count();
    EXPECT_GE(afterDrag, 1);
    // A drag event at the same place changes nothing.
    QMouseEvent same(QEvent::MouseMove, QPointF(150, 11), sc.s.mapToGlobal(QPointF(150, 11)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sc.s, &same);
    EXPECT_EQ(changes.count(), afterDrag);
    // Dragging left of the control counts as x = 0.
    QTest::mouseMove(&sc.s, QPoint(-30, 11));
    EXPECT_EQ(sc.s.Value(), 1000);
    QTest::mouseRelease(&sc.s, Qt::LeftButton, {}, QPoint(-30, 11));
    EXPECT_EQ(sc.s.Value(), 1000);
}

TEST(SliderMouse, HeldPressStepsFromATimerAndTheReleaseAddsNothing)
{
    Scrubber sc;
    QTest::mousePress(&sc.s, Qt::LeftButton, {}, QPoint(100, 11));
    // Within the first sixth of a second nothing happens.
    sc.s.HeldPressStep();
    EXPECT_EQ(sc.s.Value(), 1000);
    QTest::qWait(450);
    EXPECT_TRUE(sc.s.DidSmallChange);
    EXPECT_EQ(sc.s.Value(), sc.minuteAt(100));

    QTest::mouseMove(&sc.s, QPoint(200, 11));
    QTest::qWait(400);
    EXPECT_EQ(sc.s.Value(), sc.minuteAt(200));

    QSignalSpy changes(&sc.s, &ksTimelineSlider::ValueChange);
    QTest::mouseRelease(&sc.s, Qt::LeftButton, {}, QPoint(60, 11));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(sc.s.DidSmallChange);
    // No more steps after the release.
    QTest::qWait(250);
    EXPECT_EQ(changes.count(), 0);
}

TEST(SliderMouse, OutsideTheControlDragsChangeNothingButTheClickStillSteps)
{
    Scrubber sc;
    QTest::mousePress(&sc.s, Qt::LeftButton, {}, QPoint(4, 11));
    leave(sc.s);
    QTest::mouseMove(&sc.s, QPoint(150, 11));
    EXPECT_EQ(sc.s.Value(), 1000);
    QTest::mouseRelease(&sc.s, Qt::LeftButton, {}, QPoint(150, 11));
    EXPECT_EQ(sc.s.Value(), 1000); // the knob was held

    QTest::mouseClick(&sc.s, Qt::LeftButton, {}, QPoint(150, 11));
    EXPECT_EQ(sc.s.Value(), sc.minuteAt(150));
}

TEST(SliderMouse, ContextualClickRecordsNothingAndKeysAreIgnored)
{
    Scrubber sc;
    QTest::mousePress(&sc.s, Qt::RightButton, {}, QPoint(4, 11));
    EXPECT_FALSE(sc.s.MouseOnKnob);
    EXPECT_EQ(sc.s.MouseDownTicks, 0);
    QTest::mouseRelease(&sc.s, Qt::RightButton, {}, QPoint(4, 11));

    const qint64 before = sc.s.Value();
    QTest::keyClick(&sc.s, Qt::Key_Right);
    QTest::keyClick(&sc.s, Qt::Key_PageDown);
    EXPECT_EQ(sc.s.Value(), before);
}

namespace {

// A range slider whose knob bounds are set by hand (no moments, so no paint
// touches them).
struct RangeSlider {
    TestSlider s;
    explicit RangeSlider(QSize size, qint64 maximum)
    {
        s.resize(size);
        s.SetType(ksTimelineSlider::Types::Range);
        s.SetMaximum(maximum);
        s.SetValueLow(20);
        s.SetValueHigh(qMin<qint64>(80, maximum));
        s.SetLargeChange(5);
        s.SetSmallChange(1);
        s.show();
        enter(s);
    }
};

} // namespace

TEST(SliderMouse, RangeKnobsFollowTheirShareOfTheControl)
{
    RangeSlider r(QSize(200, 22), 100);
    r.s.SliderXHigh = 140;
    r.s.SliderX = 40;
    r.s.SliderW = 10;
    r.s.SliderH = 22;
    QTest::mousePress(&r.s, Qt::LeftButton, {}, QPoint(145, 11));
    ASSERT_TRUE(r.s.MouseOnKnobHigh);
    for (auto [x, expected] : std::vector<std::pair<int, qint64>>{{150, 75}, {199, 99}, {250, 100}}) {
        QTest::mouseMove(&r.s, QPoint(x, 11));
        EXPECT_EQ(r.s.ValueHigh(), expected) << x;
    }
    QTest::mouseRelease(&r.s, Qt::LeftButton, {}, QPoint(250, 11));

    RangeSlider v(QSize(40, 100), 50);
    v.s.SliderX = 0;
    v.s.SliderY = 80;
    v.s.SliderW = 40;
    v.s.SliderH = 10;
    QTest::mousePress(&v.s, Qt::LeftButton, {}, QPoint(20, 85));
    ASSERT_TRUE(v.s.MouseOnKnob);
    QTest::mouseMove(&v.s, QPoint(20, 20));
    EXPECT_EQ(v.s.ValueLow(), 40);
    QTest::mouseRelease(&v.s, Qt::LeftButton, {}, QPoint(20, 20));
}

TEST(SliderMouse, RangeClicksStepTheNearerKnob)
{
    struct Case {
        int x;
        qint64 low, high;
    };
    for (const Case& c : std::vector<Case>{{160, 20, 85}, {100, 20, 75}, {20, 15, 80}, {60, 25, 80}, {90, 20, 80}}) {
        RangeSlider r(QSize(200, 22), 100);
        r.s.SliderX = 40;
        r.s.SliderXHigh = 140;
        r.s.SliderW = 10;
        r.s.SliderY = 0;
        r.s.SliderYHigh = 0;
        r.s.SliderH = 5; // presses at y 11 miss the knobs
        QTest::mouseClick(&r.s, Qt::LeftButton, {}, QPoint(c.x, 11));
        EXPECT_EQ(r.s.ValueLow(), c.low) << c.x;
        EXPECT_EQ(r.s.ValueHigh(), c.high) << c.x;
    }

    // A held press on the track steps by SmallChange, towards the pointer.
    RangeSlider r(QSize(200, 22), 100);
    r.s.SliderX = 40;
    r.s.SliderXHigh = 140;
    r.s.SliderW = 10;
    r.s.SliderH = 5;
    QTest::mousePress(&r.s, Qt::LeftButton, {}, QPoint(160, 11));
    QTest::qWait(450);
    QTest::mouseRelease(&r.s, Qt::LeftButton, {}, QPoint(160, 11));
    EXPECT_GT(r.s.ValueHigh(), 80);
    EXPECT_LT(r.s.ValueHigh(), 85);
}

TEST(SliderMouse, OtherKindsDragLikeARangeButClicksChangeNothing)
{
    RangeSlider r(QSize(200, 22), 100);
    r.s.SetType(static_cast<ksTimelineSlider::Types>(2));
    r.s.SliderX = 40;
    r.s.SliderW = 10;
    r.s.SliderH = 22;
    QTest::mousePress(&r.s, Qt::LeftButton, {}, QPoint(45, 11));
    QTest::mouseMove(&r.s, QPoint(60, 11));
    EXPECT_EQ(r.s.ValueLow(), 30);
    QTest::mouseRelease(&r.s, Qt::LeftButton, {}, QPoint(60, 11));
    QTest::mouseClick(&r.s, Qt::LeftButton, {}, QPoint(190, 11));
    EXPECT_EQ(r.s.ValueLow(), 30);
    EXPECT_EQ(r.s.ValueHigh(), 80);
}
