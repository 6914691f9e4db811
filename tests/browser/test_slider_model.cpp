#include "SliderTestSupport.h"

#include <QSignalSpy>
#include <QToolTip>
#include <gtest/gtest.h>

TEST(SliderModel, ConstructionDefaults)
{
    ksTimelineSlider s;
    EXPECT_EQ(s.Minimum(), 0);
    EXPECT_EQ(s.Maximum(), 100);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(s.LargeChange(), 20);
    EXPECT_EQ(s.SmallChange(), 0);
    EXPECT_EQ(s.Style(), ksTimelineSlider::Styles::IndieDark);
    EXPECT_EQ(s.Type(), ksTimelineSlider::Types::Single);
    EXPECT_FALSE(s.UseDefaultColors());
    EXPECT_EQ(s.SliderBGColor(), QColor(0, 0, 0));
    EXPECT_EQ(s.GraphicsWidth, 0);
    EXPECT_FALSE(s.Images);
    EXPECT_EQ(s.focusPolicy(), Qt::NoFocus);
}

TEST(SliderModel, RangeBoundsStayApartAndPushLowHighSilently)
{
    ksTimelineSlider s;
    QSignalSpy changes(&s, &ksTimelineSlider::ValueChange);
    s.SetMinimum(5);
    s.SetMaximum(3);
    EXPECT_EQ(s.Maximum(), 6);
    s.SetMaximum(100);
    s.SetMinimum(100);
    EXPECT_EQ(s.Minimum(), 99);

    s.SetMinimum(0);
    s.SetValueLow(20);
    s.SetValueHigh(80);
    changes.clear();
    s.SetMaximum(50);
    EXPECT_EQ(s.ValueHigh(), 50);
    s.SetMinimum(30);
    EXPECT_EQ(s.ValueLow(), 30);
    EXPECT_EQ(changes.count(), 0);
}

TEST(SliderModel, ValueIsClampedAndEverySetRaisesValueChange)
{
    ksTimelineSlider s;
    QSignalSpy changes(&s, &ksTimelineSlider::ValueChange);
    const std::vector<std::pair<qint64, qint64>> cases = {{150, 100}, {-5, 0}, {42, 42}, {42, 42}};
    for (auto [in, stored] : cases) {
        s.SetValue(in);
        EXPECT_EQ(s.Value(), stored) << in;
    }
    EXPECT_EQ(changes.count(), 4);

    // A later change of the range does not move the value.
    s.SetValue(50);
    s.SetMinimum(60);
    EXPECT_EQ(s.Value(), 50);
    s.SetValue(50);
    EXPECT_EQ(s.Value(), 60);
}

TEST(SliderModel, ValueChangeRunsInsideTheSetter)
{
    ksTimelineSlider s;
    qint64 seen = -1;
    QObject::connect(&s, &ksTimelineSlider::ValueChange, [&] { seen = s.Value(); });
    s.SetValue(33);
    EXPECT_EQ(seen, 33);
    seen = -1;
    s.SetType(ksTimelineSlider::Types::Single);
    EXPECT_EQ(seen, 33);
}

TEST(SliderModel, LowAndHighClamping)
{
    struct Case {
        qint64 high, minimum, setLow, expectLow;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 40, 40}, {30, 0, 40, 30}, {30, 35, 40, 35}}) {
        ksTimelineSlider s;
        s.SetMinimum(c.minimum);
        // Put ValueHigh in place without the setter's lower bound getting in the way.
        s.SetValueHigh(c.high);
        s.SetValueLow(c.setLow);
        EXPECT_EQ(s.ValueLow(), c.expectLow) << c.high << "/" << c.minimum;
    }

    ksTimelineSlider s;
    s.SetValueLow(25);
    s.SetValueHigh(10);
    EXPECT_EQ(s.ValueHigh(), 25);
    s.SetValueHigh(200);
    EXPECT_EQ(s.ValueHigh(), 100);

    // ValueLow above Maximum: ValueHigh still ends at Maximum.
    ksTimelineSlider t;
    t.SetValueLow(150);
    t.SetValueHigh(120);
    EXPECT_EQ(t.ValueHigh(), 100);
}

TEST(SliderModel, StyleNamesAndUncheckedEnumerations)
{
    ksTimelineSlider s;
    EXPECT_EQ(s.StyleCount(), 9);
    const QStringList names = {"IndieDark",    "Soft",          "AquaRound",  "GraphiteRound", "AquaPoint",
                               "GraphitePoint", "LightHandles", "ModernDark", "BlueSky"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(s.StyleName(i), names[i]);
    EXPECT_EQ(s.StyleName(9), QString());
    EXPECT_EQ(s.StyleName(-1), QString());

    s.SetStyle(static_cast<ksTimelineSlider::Styles>(42));
    EXPECT_EQ(qint64(s.Style()), 42);
    s.SetType(static_cast<ksTimelineSlider::Types>(-3));
    EXPECT_EQ(qint64(s.Type()), -3);
}

TEST(SliderModel, ValueTooltipFollowsTheKind)
{
    ksTimelineSlider s;
    s.resize(246, 22);
    s.show();
    s.ShowValueInTooltip = true;
    // A marker text shows whether a set put up a tooltip of its own.
    const auto mark = [&s] { QToolTip::showText(QPoint(0, 0), QStringLiteral("marker"), &s); };
    mark();
    s.SetValue(7);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("7%"));

    mark();
    s.SetValueLow(20); // one knob: no tooltip for the low value
    EXPECT_EQ(QToolTip::text(), QStringLiteral("marker"));

    s.SetType(ksTimelineSlider::Types::Range);
    mark();
    s.SetValueHigh(80);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("20% - 80%"));
    mark();
    s.SetValueLow(20);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("20% - 80%"));
    mark();
    s.SetValue(5); // a range: no tooltip for Value
    EXPECT_EQ(QToolTip::text(), QStringLiteral("marker"));

    s.ShowValueInTooltip = false;
    mark();
    s.SetValueLow(30);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("marker"));
    QToolTip::hideText();
}

// ---------------------------------------------------------------- FindValue

namespace {

// A browser-like day: 1000 .. 1480 minutes, a moment every 10 minutes.
struct Day {
    TestSlider slider;
    std::shared_ptr<TestMoments> moments;

    explicit Day(double sf) : slider(sf)
    {
        slider.resize(246, 22);
        moments = slider.moments();
        for (qint64 m = 1000; m <= 1480; m += 10)
            moments->addMinute(m, 20);
        slider.SetMaximum(1480);
        slider.SetMinimum(1000);
        slider.SetValue(1000);
        slider.paint(); // the track records its width
    }

    // The pointer x (points) at which the tick of minute m starts.
    double pointerAt(qint64 m) const
    {
        const double bw = slider.picBuffer->Width();
        const double p = qint64(double(slider.GraphicsWidth) / 480.0 * double(m - 1000));
        return 5.0 + p * (246.0 - 10.0) / bw;
    }
};

} // namespace

TEST(SliderFindValue, WithoutATrackWidthNothingHappens)
{
    TestSlider s;
    auto m = s.moments();
    m->addMinute(10);
    QSignalSpy changes(&s, &ksTimelineSlider::ValueChange);
    s.FindValue(50);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(s.Value(), 0);
}

TEST(SliderFindValue, TheWholeDayIsReachableAtEveryScaleFactor)
{
    for (double sf : {1.0, 1.25, 2.0}) {
        Day day(sf);
        EXPECT_EQ(day.slider.GraphicsWidth, qint64(246 * sf)) << sf;
        for (qint64 m : {1010, 1200, 1300, 1470}) {
            // Just left of a moment's tick selects that moment.
            day.slider.FindValue(qint64(day.pointerAt(m)) - 1);
            EXPECT_EQ(day.slider.Value(), m) << "sf " << sf << " minute " << m;
        }
        // Beyond every moment: the day's last moment.
        day.slider.FindValue(240);
        EXPECT_EQ(day.slider.Value(), 1480) << sf;
        day.slider.FindValue(1000);
        EXPECT_EQ(day.slider.Value(), 1480) << sf;
        // Left of the track: the first moment.
        day.slider.FindValue(-20);
        EXPECT_EQ(day.slider.Value(), 1000) << sf;
    }
}

TEST(SliderFindValue, ThirdsOfTheDayLandInTheirThird)
{
    // At scale factor 2 the pointer's points map onto the track's pixels.
    Day day(2.0);
    day.slider.FindValue(5 + 236 / 2);
    EXPECT_NEAR(double(day.slider.Value()), 1240.0, 10.0);
    day.slider.FindValue(5 + 236 * 3 / 4);
    EXPECT_NEAR(double(day.slider.Value()), 1360.0, 10.0);
}

TEST(SliderFindValue, SameTargetDoesNothingAndDriftIsLogged)
{
    Day day(1.0);
    day.slider.FindValue(-20);
    ASSERT_EQ(day.slider.Value(), 1000);
    QSignalSpy changes(&day.slider, &ksTimelineSlider::ValueChange);
    day.slider.FindValue(-20);
    EXPECT_EQ(changes.count(), 0);

    // A moment outside the range is clamped, and the drift is logged.
    SliderLog log;
    day.moments->seconds.assign({std::nullopt, 1600.0 * 60});
    day.slider.FindValue(100);
    EXPECT_EQ(day.slider.Value(), 1480);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], QStringLiteral("Timeline scrubbing: value drifted from 1600 to 1480 = -120 difference"));
}

TEST(SliderFindValue, MomentsWithoutTimeAreSkippedAndAnEmptyDayChangesNothing)
{
    Day day(1.0);
    day.slider.SetValue(1200);
    day.moments->seconds.assign({std::nullopt});
    day.moments->addWithoutTime();
    day.moments->addMinute(1300);
    day.moments->addWithoutTime();
    day.slider.FindValue(10);
    EXPECT_EQ(day.slider.Value(), 1300);

    day.moments->seconds.assign({std::nullopt});
    QSignalSpy changes(&day.slider, &ksTimelineSlider::ValueChange);
    day.slider.FindValue(10);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(day.slider.Value(), 1300);
}

TEST(SliderMoments, MinuteNumbersCountFrom1904InLocalTime)
{
    EXPECT_DOUBLE_EQ(ksSlider::TotalSeconds(QDateTime(QDate(1904, 1, 1), QTime(0, 1, 30))), 90.0);
    EXPECT_DOUBLE_EQ(ksSlider::TotalSeconds(QDateTime(QDate(1904, 1, 2), QTime(0, 0))), 86400.0);
    EXPECT_EQ(ksSlider::MinuteNumber(90.0), 1);
    EXPECT_EQ(ksSlider::MinuteNumber(119.9), 1);

    // A UTC time counts by the local wall clock it shows.
    const QDateTime local(QDate(2026, 3, 2), QTime(9, 15));
    EXPECT_DOUBLE_EQ(ksSlider::TotalSeconds(local.toUTC()), ksSlider::TotalSeconds(local));

    struct Record {
        QDateTime Time;
    };
    std::vector<Record> list;
    const auto timeOf = [](const Record& r) { return r.Time; };
    ksTimelineMomentsView view(list, timeOf);
    EXPECT_EQ(view.LastIndex(), -1);
    list.push_back({});
    list.push_back({local});
    list.push_back({});
    EXPECT_EQ(view.LastIndex(), 2); // the view follows the list it refers to
    EXPECT_FALSE(view.TotalSecondsAt(0));
    EXPECT_DOUBLE_EQ(*view.TotalSecondsAt(1), ksSlider::TotalSeconds(local));
    EXPECT_FALSE(view.TotalSecondsAt(2));
    EXPECT_FALSE(view.TotalSecondsAt(3));
}
