#include "browser/BrowserToolbar.h"
#include "browser/ksBrowserModel.h"
#include "browser/ksTimelineMoments.h"

#include "TestSupport.h"
#include "platform/Variant.h"
#include "ui/modVisualBasic.h"

#include <QAction>
#include <QColor>
#include <QRegularExpression>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

using namespace ksBrowserModel;

namespace {

QStringList g_log;
const LogFn kLog = [](const QString& line) { g_log << line; };

QVector<ImageSet> group(const QStringList& names)
{
    g_log.clear();
    return GroupMoments(names, QStringLiteral("2024"), QStringLiteral("3"), QStringLiteral("7"), kLog);
}

ImageSet moment(int h, int m, int s = 0)
{
    ImageSet set;
    set.Time = QDateTime(QDate(2024, 3, 7), QTime(h, m, s));
    set.Images << QStringLiteral("x.jpg");
    set.Displays << 1;
    set.Positions << ImageSet::Point{0, 0};
    return set;
}

qint64 minuteOf(int h, int m)
{
    return ksSlider::MinuteNumber(ksSlider::TotalSeconds(QDateTime(QDate(2024, 3, 7), QTime(h, m))));
}

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// One moment at index 1 with the displays given as (number, x, y, w, h).
struct MomentDisplay {
    qint64 number, x, y;
    int w, h;
};
void makeMoment(const QVector<MomentDisplay>& displays, QVector<ImageSet>* images, QVector<QImage>* pictures)
{
    images->resize(1);
    ImageSet set;
    set.Time = QDateTime(QDate(2024, 3, 7), QTime(9, 0));
    pictures->clear();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    int i = 0;
    for (const MomentDisplay& d : displays) {
        set.Images << QStringLiteral("f.jpg");
        set.Displays << d.number;
        set.Positions << ImageSet::Point{d.x, d.y};
        *pictures << solid(d.w, d.h, colours[i++ % 4]);
    }
    *images << set;
}

} // namespace

TEST(GroupMoments, FilesOfOneTimeFormOneMomentInFileOrder)
{
    const auto images = group({"13-5-00_disp-1_pos0x0.jpg", "13-5-00_disp-2_pos1920x0.jpg", "13-6-00_disp-1_pos0x0.jpg"});
    ASSERT_EQ(images.size(), 3); // the empty slot and two moments
    EXPECT_TRUE(images[0].Images.isEmpty());
    EXPECT_EQ(images[1].Images, (QVector<QString>{"13-5-00_disp-1_pos0x0.jpg", "13-5-00_disp-2_pos1920x0.jpg"}));
    EXPECT_EQ(images[1].Displays, (QVector<qint64>{1, 2}));
    EXPECT_EQ(images[1].Positions[1].X, 1920);
    EXPECT_EQ(images[1].Positions[1].Y, 0);
    EXPECT_EQ(images[1].Time, QDateTime(QDate(2024, 3, 7), QTime(13, 5, 0)));
    EXPECT_EQ(images[2].Images.size(), 1);
    EXPECT_EQ(images[2].Time, QDateTime(QDate(2024, 3, 7), QTime(13, 6, 0)));
    EXPECT_TRUE(g_log.isEmpty());
}

TEST(GroupMoments, CaseOfExtensionAndDisplayMarkIsIgnored)
{
    const auto images = group({"9-0-00_DISP-1_POS0x0.JPG", "9-0-00_Disp-2_pos10X5.Jpg", "notes.txt", "9-1-00_disp-1_pos0x0.png"});
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].Displays, (QVector<qint64>{1, 2}));
    EXPECT_EQ(images[1].Positions[1].X, 10);
    EXPECT_EQ(images[1].Positions[1].Y, 5);
    EXPECT_TRUE(g_log.isEmpty()); // names without ".jpg" are passed over silently
}

TEST(GroupMoments, MalformedNamesAreLoggedAndLeftOut)
{
    const auto images = group({"13-5-00_disp-1_pos0x0.jpg", "13-5-00_disp-2_pos-1920x0.jpg", "disp-x.jpg"});
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].Images.size(), 1);
    EXPECT_EQ(g_log, (QStringList{"Incorrect filename format: 13-5-00_disp-2_pos-1920x0.jpg",
                                  "Incorrect filename format: disp-x.jpg"}));
}

TEST(GroupMoments, RepeatedTimeTextAfterAnotherStartsANewMoment)
{
    const auto images = group({"9-5-00_disp-1_pos0x0.jpg", "9-6-00_disp-1_pos0x0.jpg", "9-5-00_disp-2_pos0x0.jpg",
                               "09-05-00_disp-1_pos0x0.jpg"});
    ASSERT_EQ(images.size(), 5);
    EXPECT_EQ(images[3].Displays, (QVector<qint64>{2}));
    // Differently written time texts are different moments, at the same time.
    EXPECT_EQ(images[4].Time, images[1].Time);
}

TEST(GroupMoments, JpegWithoutDisplayMarkIsAMomentOfItsOwn)
{
    const auto images = group({"9-5-00_disp-1_pos0x0.jpg", "holiday.jpg", "9-5-00_disp-2_pos0x0.jpg"});
    ASSERT_EQ(images.size(), 4);
    EXPECT_EQ(images[2].Images, (QVector<QString>{"holiday.jpg"}));
    EXPECT_EQ(images[2].Displays, (QVector<qint64>{1}));
    EXPECT_FALSE(images[2].Time.isValid());
    EXPECT_EQ(images[3].Displays, (QVector<qint64>{2})); // not merged with the first
}

TEST(GroupMoments, NumbersBeyondThirtyTwoBitsBecomeTheSmallestInteger)
{
    const auto images = group({"9-5-00_disp-99999999999_pos0x4294967296.jpg"});
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].Displays[0], -2147483648LL);
    EXPECT_EQ(images[1].Positions[0].Y, -2147483648LL);
}

TEST(GroupMoments, NoFilesGiveOnlyTheEmptySlot)
{
    EXPECT_EQ(group({}).size(), 1);
}

namespace {

// The day's moments made the plain way: each name searched with the regular
// expression and each moment's time made as a local date-time of its own.
QVector<ImageSet> plainGrouping(const QStringList& names, const QString& year, const QString& month,
                                const QString& day, QStringList* log)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+-\\d+-\\d+)_disp-(\\d+)_pos(\\d+)x(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto number = [](const QString& text) { return qint64(std::trunc(platform::textToNumber(text))); };
    const auto integer = [](const QString& digits) { return modVisualBasic::Int(QVariant(digits)); };
    QVector<ImageSet> images(1);
    QString current;
    for (const QString& name : names) {
        if (!name.contains(QLatin1String(".jpg"), Qt::CaseInsensitive))
            continue;
        if (!name.contains(QLatin1String("disp-"), Qt::CaseInsensitive)) {
            ImageSet set;
            set.Images << name;
            set.Displays << 1;
            set.Positions << ImageSet::Point{0, 0};
            images << set;
            current.clear();
            continue;
        }
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch()) {
            *log << QStringLiteral("Incorrect filename format: ") + name;
            continue;
        }
        if (m.captured(1) != current) {
            current = m.captured(1);
            ImageSet set;
            const QDate date(int(number(year)), int(number(month)), int(number(day)));
            const QStringList hms = current.split(QLatin1Char('-'));
            const qint64 h = number(hms[0]), mi = number(hms[1]), sec = number(hms[2]);
            if (!date.isValid() || h > 1e9 || mi > 1e9 || sec > 1e9)
                set.Time = QDateTime();
            else if (h < 24 && mi < 60 && sec < 60)
                set.Time = QDateTime(date, QTime(int(h), int(mi), int(sec)));
            else
                set.Time = QDateTime(date, QTime(0, 0)).addSecs(h * 3600 + mi * 60 + sec);
            images << set;
        }
        images.last().Images << name;
        images.last().Displays << integer(m.captured(2));
        images.last().Positions << ImageSet::Point{integer(m.captured(3)), integer(m.captured(4))};
    }
    return images;
}

using testsupport::TimeZoneScope;

} // namespace

TEST(GroupMoments, ListsTheSameMomentsAsThePlainWayForOddNamesZonesAndDays)
{
    const QStringList names = {
        "0-0-00_disp-1_pos0x0.jpg", "0-0-00_disp-2_pos1920x0.jpg",
        "9-05-00_DISP-1_POS0X0.JPG", "9-05-00_Disp-2_pos1920x0.Jpg", // case
        "09-05-00_disp-1_pos0x0.jpg",                                 // the same time written otherwise
        "notes.txt", "9-5-30_disp-1_pos0x0.png",                      // not pictures
        "holiday.jpg", "Holiday.JPG",                                 // a moment of its own each
        "9-6-00_disp-1_pos0x0.jpg", "9-6-00_disp-x_pos0x0.jpg",      // a malformed one among them
        "9-6-00_disp-2_pos-1920x0.jpg",                               // a negative position does not read
        "x1-2-3-4_disp-1_pos5x6.jpg",                                 // the match starts at "2"
        "1-2-3_disp-_pos0x0 then 9-7-00_disp-3_pos7x8.jpg",           // the first candidate fails
        "9-8-00_disp-1_pos0x0 (copy).jpg", "9-8-00_disp-1_pos0x0.jpg.bak",
        "9-9-00_disp-99999999999_pos0x4294967296.jpg",                // beyond 32 bits
        "25-70-99_disp-1_pos0x0.jpg",                                 // past the day's end
        "23-59-59_disp-1_pos0x0.jpg",
        "2-30-00_disp-1_pos0x0.jpg", "2-30-00_disp-2_pos0x0.jpg",     // in a skipped or repeated hour
        "3-0-00_disp-1_pos0x0.jpg",
        QString::fromUtf8("\u0661\u0662-\u0663-\u0660\u0660_disp-\u0661_pos0x0.jpg"), // Arabic-Indic digits
        QString::fromUtf8("10-0-00_di\u017Fp-1_pos0x0.jpg"),          // a long s folds to s
        QString::fromUtf8("10-1-00_disp-1_pos\uFF11x0.jpg"),          // a fullwidth digit
        QString::fromUtf8("Ünïcode 10-2-00_disp-2_pos3x4.jpg"),
        "10-3-000000000001_disp-1_pos0x0.jpg",                        // a long run of zeros
        "", "disp-.jpg", "_disp-1_pos0x0.jpg",
    };
    struct Day {
        const char* zone; // nullptr: the machine's own
        const char *year, *month, *day;
    };
    const Day days[] = {
        {nullptr, "2024", "3", "7"},
        {"Europe/Berlin", "2024", "3", "7"},   // an hour east of UTC all day
        {"Europe/Berlin", "2024", "3", "31"},  // the clock skips 2:00 to 3:00
        {"Europe/Berlin", "2024", "10", "27"}, // the clock goes back from 3:00 to 2:00
        {"America/St_Johns", "2023", "11", "5"},
        {"Australia/Lord_Howe", "2024", "4", "7"}, // half an hour back
        {"UTC", "2024", "2", "30"},            // no such day
        {"UTC", "2024", "02", "029"},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(testing::Message() << (d.zone ? d.zone : "local") << " " << d.year << "-" << d.month << "-" << d.day);
        TimeZoneScope zone(d.zone);
        const QString year = QString::fromLatin1(d.year), month = QString::fromLatin1(d.month),
                      day = QString::fromLatin1(d.day);
        QStringList expectedLog;
        const QVector<ImageSet> expected = plainGrouping(names, year, month, day, &expectedLog);
        const QVector<ImageSet> got = GroupMoments(names, year, month, day, kLog);
        g_log.clear();
        GroupMoments(names, year, month, day, kLog);
        EXPECT_EQ(g_log, expectedLog);
        EXPECT_EQ(got.size(), expected.size());
        if (got.size() != expected.size())
            continue;
        for (qsizetype i = 0; i < got.size(); ++i) [&] { // an ASSERT ends this moment's check only
            SCOPED_TRACE(testing::Message() << "moment " << i);
            EXPECT_EQ(got[i].Images, expected[i].Images);
            EXPECT_EQ(got[i].Displays, expected[i].Displays);
            ASSERT_EQ(got[i].Positions.size(), expected[i].Positions.size());
            for (qsizetype k = 0; k < got[i].Positions.size(); ++k) {
                EXPECT_EQ(got[i].Positions[k].X, expected[i].Positions[k].X);
                EXPECT_EQ(got[i].Positions[k].Y, expected[i].Positions[k].Y);
            }
            ASSERT_EQ(got[i].Time.isValid(), expected[i].Time.isValid());
            if (!expected[i].Time.isValid()) {
                EXPECT_FALSE(MomentSeconds(got[i]));
                return;
            }
            // The same instant, the same wall-clock time and the same entry key.
            EXPECT_EQ(got[i].Time.toMSecsSinceEpoch(), expected[i].Time.toMSecsSinceEpoch());
            EXPECT_EQ(got[i].Time.date(), expected[i].Time.date());
            EXPECT_EQ(got[i].Time.time(), expected[i].Time.time());
            EXPECT_EQ(SqlDateTime(got[i].Time), SqlDateTime(expected[i].Time));
            ASSERT_TRUE(MomentSeconds(got[i]));
            EXPECT_EQ(*MomentSeconds(got[i]), ksSlider::TotalSeconds(expected[i].Time));
        }();
    }
}

TEST(MomentLookup, ValueShowsTheLastMomentNotPastIt)
{
    const QVector<ImageSet> images = {ImageSet(), moment(9, 0), moment(9, 1), moment(9, 5)};
    EXPECT_EQ(MomentForValue(images, minuteOf(9, 3)), 2);
    EXPECT_EQ(MomentForValue(images, minuteOf(9, 5)), 3);
    EXPECT_EQ(MomentForValue(images, minuteOf(9, 59)), 3);
    EXPECT_EQ(MomentForValue(images, minuteOf(8, 59)), 0);
    const auto range = MinuteRange(images);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, minuteOf(9, 0));
    EXPECT_EQ(range->second, minuteOf(9, 5));
}

TEST(MomentLookup, MomentsBetweenMinutesNeedTheNextMinute)
{
    const QVector<ImageSet> images = {ImageSet(), moment(9, 0, 0), moment(9, 0, 40)};
    EXPECT_EQ(MomentForValue(images, minuteOf(9, 0)), 1);
    EXPECT_EQ(MomentForValue(images, minuteOf(9, 1)), 2);
    // Loading 9:00:40 puts the timeline on 9:01 by rounding.
    EXPECT_EQ(std::llround(*MinuteNumber(images[2])), minuteOf(9, 1));
}

TEST(MomentLookup, MomentsWithoutTimeArePassedOver)
{
    ImageSet noTime;
    noTime.Images << QStringLiteral("holiday.jpg");
    const QVector<ImageSet> images = {ImageSet(), noTime, moment(9, 0), noTime};
    EXPECT_EQ(MomentForValue(images, minuteOf(10, 0)), 2);
    const auto range = MinuteRange(images);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, range->second);
    EXPECT_FALSE(MinuteRange({ImageSet(), noTime}));
}

TEST(StepIndex, StepsStayWithinTheDay)
{
    struct Case {
        qint64 index, last, delta;
        std::optional<qint64> expected;
    } cases[] = {
        {25, 30, 10, 30}, {30, 30, 10, std::nullopt}, {7, 30, -10, 1},  {1, 30, -1, std::nullopt},
        {1, 40, 50, 40},  {40, 40, -50, 1},           {37, 40, 50, 40}, {30, 40, -50, 1},
        {1, 1, 1, std::nullopt}, {1, 1, -1, std::nullopt}, {1, 0, 1, std::nullopt}, {0, -1, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepIndex(c.index, c.last, c.delta), c.expected) << c.index << " " << c.last << " " << c.delta;
}

TEST(EntryTexts, DurationAndEntryKeyTexts)
{
    EXPECT_EQ(DurationText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(DurationText(0), QString());
    EXPECT_EQ(DurationText(-1), QString());
    EXPECT_EQ(SqlDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30))), QStringLiteral("2024-03-05 14:07:30"));
}

TEST(DrawImageSet, SizesOfComposedMoments)
{
    struct Case {
        const char* what;
        QVector<MomentDisplay> displays;
        qint64 showDisplay, width, height;
        QSize expected;
    } cases[] = {
        {"side by side", {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}}, 0, 1000, 500, {1000, 281}},
        {"truncated, not rounded", {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}}, 0, 980, 620, {979, 275}},
        {"stacked", {{1, 0, 0, 1920, 1080}, {2, 0, 1080, 1280, 1024}}, 0, 1000, 800, {730, 800}},
        // The box holds the wide display that starts further left.
        {"bounding box", {{1, 0, 1080, 3840, 2160}, {2, 1000, 0, 1920, 1080}}, 0, 1000, 800, {948, 800}},
        {"enlarged", {{1, 0, 0, 1280, 720}}, 0, 3000, 2000, {3000, 1687}},
        {"one display chosen", {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1280, 1024}}, 2, 1000, 1000, {1000, 800}},
        {"negative choice draws nothing", {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}}, -1, 1000, 500, {1000, 281}},
    };
    for (const Case& c : cases) {
        QVector<ImageSet> images;
        QVector<QImage> pictures;
        makeMoment(c.displays, &images, &pictures);
        const Composed out = DrawImageSet(images, 1, pictures, c.showDisplay, c.width, c.height);
        EXPECT_TRUE(out.error.isEmpty()) << c.what << ": " << out.error.toStdString();
        EXPECT_EQ(out.picture.size(), c.expected) << c.what;
    }
}

TEST(DrawImageSet, DisplaysLieWhereTheyStoodAndTheRestIsBlack)
{
    QVector<ImageSet> images;
    QVector<QImage> pictures;
    makeMoment({{1, 0, 0, 1920, 1080}, {2, 0, 1080, 1280, 1024}}, &images, &pictures);
    const QImage all = DrawImageSet(images, 1, pictures, 0, 1000, 800).picture;
    EXPECT_EQ(QColor(all.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(all.pixel(10, 415)), QColor(Qt::green)); // second display from top 410
    EXPECT_EQ(QColor(all.pixel(600, 600)), QColor(Qt::black)); // right of the narrower display

    // The wide display that starts left of the other one is drawn whole.
    makeMoment({{1, 0, 1080, 3840, 2160}, {2, 1000, 0, 1920, 1080}}, &images, &pictures);
    const QImage wide = DrawImageSet(images, 1, pictures, 0, 1000, 800).picture;
    EXPECT_EQ(QColor(wide.pixel(945, 790)), QColor(Qt::red));

    // A chosen display is drawn alone from the top-left corner.
    makeMoment({{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1280, 1024}}, &images, &pictures);
    const QImage one = DrawImageSet(images, 1, pictures, 2, 1000, 1000).picture;
    EXPECT_EQ(QColor(one.pixel(5, 5)), QColor(Qt::green));
    EXPECT_EQ(QColor(one.pixel(995, 795)), QColor(Qt::green));

    const QImage none = DrawImageSet(images, 1, pictures, -1, 1000, 500).picture;
    EXPECT_EQ(QColor(none.pixel(10, 10)), QColor(Qt::black));
}

TEST(DrawImageSet, FilesWithoutPositionsAreNeitherMeasuredNorDrawn)
{
    QVector<ImageSet> images;
    QVector<QImage> pictures;
    makeMoment({{1, 0, 0, 1000, 500}}, &images, &pictures);
    pictures << solid(4000, 4000, Qt::white); // a second picture with no position entry
    const Composed out = DrawImageSet(images, 1, pictures, 0, 1000, 1000);
    EXPECT_EQ(out.picture.size(), QSize(1000, 500));
    EXPECT_EQ(QColor(out.picture.pixel(500, 250)), QColor(Qt::red));
}

TEST(DrawImageSet, FailuresGiveTheFailurePicture)
{
    QVector<ImageSet> images;
    QVector<QImage> pictures;
    makeMoment({{1, 0, 0, 1920, 1080}}, &images, &pictures);

    const Composed outside = DrawImageSet(images, 5, pictures, 0, 800, 600);
    EXPECT_TRUE(outside.error.startsWith(QStringLiteral("RuntimeException at line "))) << outside.error.toStdString();
    EXPECT_TRUE(outside.error.contains(QStringLiteral(" of DrawImageSet: OutOfBoundsException")));
    EXPECT_EQ(outside.picture.size(), QSize(800, 600));
    EXPECT_TRUE(outside.picture.hasAlphaChannel());

    const Composed small = DrawImageSet(images, 5, pictures, 0, 60, 40);
    EXPECT_EQ(small.picture.size(), QSize(100, 100));

    // A display number the moment does not have: nothing to measure.
    const Composed absent = DrawImageSet(images, 1, pictures, 3, 800, 600);
    EXPECT_FALSE(absent.error.isEmpty());
    EXPECT_EQ(absent.picture.size(), QSize(800, 600));

    // A target too small for one pixel.
    const Composed empty = DrawImageSet(images, 1, pictures, 0, 0, 600);
    EXPECT_FALSE(empty.error.isEmpty());

    // A moment whose displays lack a picture (one file was not found).
    makeMoment({{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}}, &images, &pictures);
    pictures.removeLast();
    EXPECT_TRUE(DrawImageSet(images, 1, pictures, 0, 1000, 500).error.isEmpty());
    EXPECT_TRUE(DrawImageSet(images, 1, pictures, 2, 1000, 500).error.contains(QStringLiteral("OutOfBoundsException")));
}

// On a screen scaled above 1 the view's pixels are larger than the
// screen's: the moment is composed for the view's size in device pixels and
// carries the ratio, so it shows at the view's size, scaled once.
TEST(DrawImageSet, AtADevicePixelRatioTheMomentIsComposedInDevicePixels)
{
    struct Case {
        const char* what;
        QVector<MomentDisplay> displays;
        qint64 width, height;
        qreal ratio;
        QSize expected;     // device pixels
        QPoint secondAt;    // where the second display starts, in device pixels
    } cases[] = {
        {"one display at 1.5", {{1, 0, 0, 1920, 1080}}, 1000, 500, 1.5, {1333, 750}, {}},
        {"side by side at 2", {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}}, 1000, 500, 2, {2000, 562}, {1000, 0}},
        {"side by side at 1.25", {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}}, 980, 620, 1.25, {1225, 344}, {612, 0}},
        {"stacked at 1.75", {{1, 0, 0, 1920, 1080}, {2, 0, 1080, 1280, 1024}}, 1000, 800, 1.75, {1277, 1400}, {0, 718}},
        {"no ratio is ratio 1", {{1, 0, 0, 1920, 1080}}, 1000, 500, 0, {888, 500}, {}},
        {"nor is a negative one", {{1, 0, 0, 1920, 1080}}, 1000, 500, -2, {888, 500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<ImageSet> images;
        QVector<QImage> pictures;
        makeMoment(c.displays, &images, &pictures);
        const Composed out = DrawImageSet(images, 1, pictures, 0, c.width, c.height, c.ratio);
        ASSERT_TRUE(out.error.isEmpty()) << out.error.toStdString();
        EXPECT_EQ(out.picture.size(), c.expected);
        EXPECT_EQ(out.picture.devicePixelRatio(), c.ratio > 0 ? c.ratio : 1.0);
        // Never larger than the view.
        EXPECT_LE(out.picture.deviceIndependentSize().width(), c.width);
        EXPECT_LE(out.picture.deviceIndependentSize().height(), c.height);
        if (c.displays.size() > 1) {
            EXPECT_EQ(QColor(out.picture.pixel(c.secondAt)), QColor(Qt::green));
            const QPoint before = c.secondAt.x() ? c.secondAt - QPoint(1, 0) : c.secondAt - QPoint(0, 1);
            EXPECT_EQ(QColor(out.picture.pixel(before)), QColor(Qt::red));
        }
    }
    EXPECT_EQ(DevicePixels(100, 1.15), 115); // not 114: the product falls a hair short
    EXPECT_EQ(DevicePixels(965, 1.5), 1447);
    EXPECT_EQ(DevicePixels(0, 2), 0);
    EXPECT_EQ(DevicePixels(-5, 2), -5);
    EXPECT_EQ(DevicePixels(10, std::numeric_limits<qreal>::quiet_NaN()), 10);

    // The failure picture too: its box and text keep their places in the
    // view's pixels, and its bounds hold for the device pixels.
    QVector<ImageSet> images;
    QVector<QImage> pictures;
    makeMoment({{1, 0, 0, 1920, 1080}}, &images, &pictures);
    const struct {
        qint64 width, height;
        qreal ratio;
        QSize expected;
    } failures[] = {
        {800, 600, 2, {1600, 1200}},
        {60, 40, 1.5, {150, 150}},
        {8000, 100, 2, {8000, 200}},
    };
    for (const auto& f : failures) {
        const Composed out = DrawImageSet(images, 7, pictures, 0, f.width, f.height, f.ratio);
        EXPECT_FALSE(out.error.isEmpty());
        EXPECT_EQ(out.picture.size(), f.expected) << f.width << "x" << f.height << " at " << f.ratio;
        EXPECT_EQ(out.picture.devicePixelRatio(), f.ratio);
    }
    const QImage failure = DrawImageSet(images, 7, pictures, 0, 800, 600, 2).picture;
    // The white box starts 45 pixels in and 20 above the middle of the view.
    EXPECT_EQ(QColor(failure.pixel(2 * 50, 2 * (300 - 17))), QColor(Qt::white));
    EXPECT_EQ(qAlpha(failure.pixel(2 * 40, 2 * (300 - 17))), 0);
}

TEST(ScaleImage, FitsTheBoxKeepingProportions)
{
    const struct {
        QSize source;
        qint64 w, h;
        QSize expected;
    } cases[] = {
        {{1920, 1080}, 1000, 700, {1000, 562}},
        {{800, 600}, 1600, 1600, {1600, 1200}},
        {{1000, 700}, 1000, 490, {700, 489}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleImage(solid(c.source.width(), c.source.height(), Qt::gray), c.w, c.h).size(), c.expected);
}

TEST(BrowserToolbar, HoldsItsTenItemsInOrder)
{
    BrowserToolbar bar;
    const QList<QAction*> items = bar.actions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), bar.tiYear);
    EXPECT_EQ(items.first()->text(), QStringLiteral("Year"));
    EXPECT_EQ(items.last(), bar.tiNavigation);
    EXPECT_EQ(items.last()->text(), QStringLiteral("Navigation"));
    EXPECT_EQ(BrowserToolbar::ItemStyle(bar.ToolItem4), BrowserToolbar::FlexibleSpace);
    EXPECT_EQ(BrowserToolbar::ItemStyle(bar.ToolItem7), BrowserToolbar::FixedSpace);
    EXPECT_EQ(bar.tiDisplayLabel->text(), QStringLiteral("Display:"));
    for (QAction* a : items) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->toolTip().isEmpty() || a->toolTip() == a->text());
    }
}

// The day as the browser lists it: ascending on the timeline, and on the
// night the clock goes back, the second pass over the repeated span after
// the first, each moment at a minute of its own.
TEST(DayMoments, AscendingWithTheRepeatedSpanLaidOutAfterTheFirstPass)
{
    struct Case {
        const char* what;
        const char* zone;
        QDate day;
        QStringList names;      // in file order
        QStringList expected;   // first name of each moment, as listed
        QList<int> minutes;     // of each moment, counted from the day's wall-clock 0:00; -1 without a time
        QList<int> offsets;     // hours from UTC of each moment's Time; 0 to leave unchecked
    };
    const Case cases[] = {
        {"ordinary day, files out of order", "Europe/Berlin", QDate(2024, 3, 7),
         {"9-1-00_disp-1_pos0x0.jpg", "holiday.jpg", "9-0-00_disp-1_pos0x0.jpg", "9-0-00_disp-2_pos9x0.jpg",
          "9-2-00_disp-1_pos0x0.jpg"},
         {"9-0-00_disp-1_pos0x0.jpg", "holiday.jpg", "9-1-00_disp-1_pos0x0.jpg", "9-2-00_disp-1_pos0x0.jpg"},
         {540, -1, 541, 542}, {1, 0, 1, 1}},
        {"the clock goes back", "Europe/Berlin", QDate(2024, 10, 27),
         {"1-59-00_disp-1_pos0x0.jpg", "2-0-00_disp-1_pos0x0.jpg", "2-10-00_disp-1_pos0x0.jpg",
          "2-5-1_disp-1_pos0x0.jpg", "2-30-00_disp-1_pos0x0.jpg", "3-0-00_disp-1_pos0x0.jpg"},
         {"1-59-00_disp-1_pos0x0.jpg", "2-0-00_disp-1_pos0x0.jpg", "2-10-00_disp-1_pos0x0.jpg",
          "2-5-1_disp-1_pos0x0.jpg", "2-30-00_disp-1_pos0x0.jpg", "3-0-00_disp-1_pos0x0.jpg"},
         {119, 120, 130, 185, 210, 240}, {2, 2, 2, 1, 1, 1}},
        {"the second pass begins past the first pass's last minute", "Europe/Berlin", QDate(2024, 10, 27),
         {"2-10-00_disp-1_pos0x0.jpg", "2-30-00_disp-1_pos0x0.jpg", "3-5-00_disp-1_pos0x0.jpg"},
         {"2-10-00_disp-1_pos0x0.jpg", "2-30-00_disp-1_pos0x0.jpg", "3-5-00_disp-1_pos0x0.jpg"},
         {130, 150, 245}, {0, 0, 1}},
        {"half an hour back", "Australia/Lord_Howe", QDate(2024, 4, 7),
         {"1-45-00_disp-1_pos0x0.jpg", "1-40-1_disp-1_pos0x0.jpg", "2-0-00_disp-1_pos0x0.jpg"},
         {"1-45-00_disp-1_pos0x0.jpg", "1-40-1_disp-1_pos0x0.jpg", "2-0-00_disp-1_pos0x0.jpg"},
         {105, 130, 150}, {0, 0, 0}},
        {"the clock skips an hour", "Europe/Berlin", QDate(2024, 3, 31),
         {"1-59-00_disp-1_pos0x0.jpg", "3-0-00_disp-1_pos0x0.jpg"},
         {"1-59-00_disp-1_pos0x0.jpg", "3-0-00_disp-1_pos0x0.jpg"}, {119, 180}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeZoneScope zone(c.zone);
        const QVector<ImageSet> got = DayMoments(c.names, QString::number(c.day.year()), QString::number(c.day.month()),
                                                 QString::number(c.day.day()), kLog);
        ASSERT_EQ(got.size(), c.expected.size() + 1);
        const double dayStart = ksSlider::TotalSeconds(QDateTime(c.day, QTime(0, 0)));
        for (qsizetype i = 1; i < got.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "moment " << i);
            EXPECT_EQ(got[i].Images.value(0), c.expected[i - 1]);
            const std::optional<double> seconds = MomentSeconds(got[i]);
            EXPECT_EQ(seconds ? int((*seconds - dayStart) / 60) : -1, c.minutes[i - 1]);
            if (c.offsets[i - 1]) {
                EXPECT_EQ(got[i].Time.offsetFromUtc(), c.offsets[i - 1] * 3600);
            }
        }
        // Every timed moment is what its minute on the slider shows.
        for (qsizetype i = 1; i < got.size(); ++i)
            if (const std::optional<double> m = MinuteNumber(got[i])) {
                EXPECT_EQ(MomentForValue(got, qint64(std::ceil(*m))), i) << i;
            }
    }
}
