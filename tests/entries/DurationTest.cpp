#include "entries/DurationCalc.h"
#include "entries/DurationText.h"
#include "TestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <limits>

using namespace entries;

TEST(DurationText, ReadsDecimalHoursAndHoursMinutes)
{
    const struct {
        const char* text;
        qint64 expected;
    } cases[] = {
        {"", 0},          {"Auto", 0},       {"abc1", 0},       {".", 0},         {"0", 0},
        {"1.5", 15000},   {"1.5x", 15000},   {"  2", 20000},    {"0.75", 7500},   {".5", 5000},
        {"3.", 30000},    {"1.23456", 12346}, {"-0.5", -5000},  {"+1", 10000},    {"1e1", 100000},
        {"1e", 10000},    {"1,5", 10000},    {"1:30", 15000},   {"0:20", 3333},   {"0:40", 6667},
        {"2:05", 20833},  {"10:00", 100000}, {"1:5", 10833},    {"-1:30", -15000}, {"1:30 h", 15000},
        {"1:60", 10000},  {"1:", 10000},     {"1:300", 10000},  {":30", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDurationText(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(ParseDurationHours("1:45"), 1.75);
}

TEST(DurationText, FieldReadingRefusesWhatDoesNotReadAndMoreThanADay)
{
    constexpr qint64 kNo = std::numeric_limits<qint64>::min();
    const struct {
        const char* text;
        qint64 expected; // kNo: refused
    } cases[] = {
        {"", 0},           {"   ", 0},        {"1.5", 15000},     {"1.5h", 15000},   {" 2 ", 20000},   {".5", 5000},
        {"1:30", 15000},   {"0:20", 3333},    {"24", 240000},     {"24:00", 240000}, {"23:59", 239833}, {"1e1", kNo},
        {"-1:30", kNo},    {"-24", kNo},      {"abc", kNo},        {"x1", kNo},        {"Auto", kNo},     {".", kNo},
        {":30", kNo},       {"1:75", kNo},      {"1:300", kNo},      {"1.5:30", kNo},    {"24.0001", kNo},  {"24:01", kNo},
        {"25", kNo},        {"99999999", kNo},  {"1e5", kNo},        {"-24:01", kNo},    {"-", kNo},
        {"99999999999999999999999", kNo}, {"-99999999999999999999999", kNo}, {"0000000000000000000001.5", 15000},
        // No negative time and no exponent; a minus zero is no time at all.
        {"-1", kNo},       {"-0.0001", kNo},  {"1E1", kNo},       {"1.5e0", kNo},    {"-0", 0},        {"-0:00", 0},
        {"+1", 10000},
        // Only an hours sign may follow the number: the rest is no duration.
        {"1.5x", kNo},     {"1:30x", kNo},    {"2h3", kNo},       {"1.5 h", 15000},  {"2 hours", kNo},
        // A single comma is a decimal point; more than one separator does not read.
        {"1,5", 15000},    {"0,5", 5000},     {"1,25", 12500},    {",5", 5000},      {"1,5h", 15000},  {"24,0", 240000},
        {"1,2,5", kNo},    {"1,5.5", kNo},    {"1.5,5", kNo},     {"1,5:30", kNo},   {"1:30,5", kNo},  {"24,01", kNo},
        {",", kNo},        {"1,,5", kNo},     {"-0,5", kNo},
    };
    for (const auto& c : cases) {
        const auto read = ReadDurationText(QString::fromUtf8(c.text));
        if (c.expected == kNo)
            EXPECT_FALSE(read.has_value()) << c.text;
        else
            EXPECT_EQ(read, std::optional<qint64>(c.expected)) << c.text;
    }
    EXPECT_TRUE(DurationRefusedMessage(" 1:75 ").contains("\"1:75\""));
}

TEST(DurationText, FormatsWithoutTrailingZerosAndReadsBack)
{
    EXPECT_EQ(FormatDurationText(0), "0");
    EXPECT_EQ(FormatDurationText(7500), "0.75");
    EXPECT_EQ(FormatDurationText(10000), "1");
    EXPECT_EQ(FormatDurationText(3333), "0.3333");
    EXPECT_EQ(FormatDurationText(1), "0.0001");
    EXPECT_EQ(FormatDurationText(-5000), "-0.5");
    EXPECT_EQ(FormatDurationText(12345678901), "1234567.8901");
    for (qint64 v : {qint64(0), qint64(1), qint64(999), qint64(1667), qint64(-1), qint64(250000), qint64(99999999)})
        EXPECT_EQ(ParseDurationText(FormatDurationText(v)), v) << v;
    // The locale plays no part.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatDurationText(7500), "0.75");
    EXPECT_EQ(ParseDurationText("0.75"), 7500);
    QLocale::setDefault(old);
}

TEST(DurationCalc, StepOutsideOneTo480FallsBackTo15)
{
    for (qint64 s : {qint64(0), qint64(-5), qint64(481), qint64(100000)})
        EXPECT_EQ(EffectiveRoundStep(s), 15) << s;
    for (qint64 s : {qint64(1), qint64(10), qint64(15), qint64(480)})
        EXPECT_EQ(EffectiveRoundStep(s), s);
    // 40 minutes with a step of 0 round as with 15: three steps.
    EXPECT_EQ(RoundedDuration(40 * 60000, 0), 7500);
    EXPECT_EQ(RoundedDuration(40 * 60000, 481), 7500);
}

TEST(DurationCalc, RoundsUpToWholeSteps)
{
    const qint64 min = 60000;
    EXPECT_EQ(RoundedDuration(40 * min, 15), 7500);         // 09:00 to 09:40
    EXPECT_EQ(RoundedDuration(15 * min, 15), 2500);         // exactly one step
    EXPECT_EQ(RoundedDuration(15 * min + 1000, 15), 5000);  // one second over
    EXPECT_EQ(RoundedDuration(15 * min + 1, 15), 5000);     // one millisecond over
    EXPECT_EQ(RoundedDuration(0, 15), 0);
    EXPECT_EQ(RoundedDuration(1, 480), 80000);
    EXPECT_EQ(RoundedDuration(61 * 1000, 1), 333);          // two minutes
    EXPECT_EQ(RoundedDuration(-40 * min, 15), -5000);       // an end before the start: ceiling toward zero
    EXPECT_EQ(RoundedDuration(-10 * min, 15), 0);
    // Ten-minute steps: exact multiples stay exact (no extra step from rounded intermediates).
    const struct {
        qint64 minutes;
        qint64 expected;
    } tens[] = {{10, 1667}, {40, 6667}, {70, 11667}, {100, 16667}, {130, 21667}};
    for (const auto& t : tens)
        EXPECT_EQ(RoundedDuration(t.minutes * min, 10), t.expected) << t.minutes;
}

TEST(DurationCalc, ExactStepsAndOneSecondOverForEveryStep)
{
    // Worked out by hand: k steps of s minutes are k * s / 60 hours, to four
    // places; one second more is one step more.
    const struct {
        qint64 step, k, exact, over;
    } cases[] = {
        {1, 1, 167, 333},           {1, 7, 1167, 1333},         {7, 1, 1167, 2333},       {7, 3, 3500, 4667},
        {10, 2, 3333, 5000},        {13, 2, 4333, 6500},        {15, 3, 7500, 10000},     {45, 2, 15000, 22500},
        {50, 1, 8333, 16667},       {120, 7, 140000, 160000},   {479, 1, 79833, 159667},  {480, 3, 240000, 320000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundedDuration(c.k * c.step * 60000, c.step), c.exact) << c.step << " x " << c.k;
        EXPECT_EQ(RoundedDuration(c.k * c.step * 60000 + 1000, c.step), c.over) << c.step << " x " << c.k << " + 1 s";
    }
    // For every step: one second over k steps is exactly k + 1 steps, and
    // the durations grow with k.
    for (qint64 step = 1; step <= 480; ++step) {
        qint64 previous = 0;
        for (qint64 k : {1, 2, 3, 7}) {
            const qint64 exact = RoundedDuration(k * step * 60000, step);
            ASSERT_GT(exact, previous) << step << " x " << k;
            ASSERT_EQ(RoundedDuration(k * step * 60000 + 1000, step), RoundedDuration((k + 1) * step * 60000, step))
                << step << " x " << k << " + 1 s";
            previous = exact;
        }
    }
}

TEST(DurationCalc, ScreenshotNameTimes)
{
    const struct {
        const char* name;
        const char* time; // nullptr: no capture moment
    } cases[] = {
        {"15-19-0_disp-1_pos0x0.jpg", "15:19:00"},     {"9-5-7_disp-2_pos1920x0.jpg", "09:05:07"},
        {"23-59-59_DISP-1_POS0X0.JPG", "23:59:59"},   {"0-0-0_disp-1_pos0x0.jpg", "00:00:00"},
        {"copy of 8-30-15_disp-1_pos0x0.jpg", "08:30:15"},
        {"24-0-0_disp-1_pos0x0.jpg", nullptr},        {"10-60-0_disp-1_pos0x0.jpg", nullptr},
        {"10-0-60_disp-1_pos0x0.jpg", nullptr},       {"10-0-0_disp-1_pos0x0.png", nullptr},
        {"10-0-0.jpg", nullptr},                      {"copied", nullptr},
        {"10-0_disp-1_pos0x0.jpg", nullptr},          {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto t = ScreenshotNameTime(QString::fromUtf8(c.name));
        if (!c.time)
            EXPECT_FALSE(t.has_value()) << c.name;
        else
            EXPECT_EQ(t.value_or(QTime()).toString("HH:mm:ss"), c.time) << c.name;
    }
}

TEST(DurationCalc, DayFolderEndIsTheLatestMomentTheNamesShow)
{
    const QDate day(2024, 3, 5);
    EXPECT_FALSE(DayFolderEnd(day, {}).has_value());
    EXPECT_FALSE(DayFolderEnd(day, {"/d/copied", "/d/notes.txt"}).has_value());
    EXPECT_FALSE(DayFolderEnd(QDate(), {"/d/9-0-0_disp-1_pos0x0.jpg"}).has_value());
    // The latest moment, in whatever order the items come, whatever else the
    // folder holds; the files need not exist: only names are read.
    const auto end = DayFolderEnd(day, {"/d/15-19-0_disp-1_pos0x0.jpg", "/d/15-19-0_disp-2_pos1920x0.jpg", "/d/copied",
                                        "/d/9-0-0_disp-1_pos0x0.jpg", "/d/15-18-50_disp-1_pos0x0.jpg"});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, QDateTime(day, QTime(15, 19, 0)));
}
