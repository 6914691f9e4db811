#include "ParamTestSupport.h"

#include "platform/Exceptions.h"
#include "report/preview/ccDate.h"
#include "report/preview/ccDynamicDateTime.h"
#include "report/preview/ccTime.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QTest>

using namespace paramtest;

namespace {

class DateTimeRowTest : public ParamTest {
protected:
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
    // Clicks the day of the month the calendar shows.
    void pickDay(ccDynamicDateTime& row, int day)
    {
        ccDate* cal = row.ccDate1();
        click(cal->LC(cal->PreviousMonth() + day - 1));
    }
    void stepMonths(ccDynamicDateTime& row, int months)
    {
        for (int i = 0; i < std::abs(months); ++i)
            click(months > 0 ? row.ccDate1()->lblMonth_Next() : row.ccDate1()->lblMonth_Prev());
    }
    // The time picker in its 12-hour form: hour 1..12, minute, PM or not.
    void pickTime(ccDynamicDateTime& row, int hour12, int minute, bool pm)
    {
        ccTime* t = row.ccTime1();
        t->pmHour()->setCurrentIndex(hour12 % 12);
        t->pmMinutes()->setCurrentIndex(minute);
        t->pmAMPM()->setCurrentIndex(pm ? 1 : 0);
    }
    OXB_DatabaseKit::QueryConditionPtr dateCondition(const char* type, const char* min, const char* max,
                                                     const char* value = "?")
    {
        auto c = condition("Default", QString::fromUtf8(type), QString::fromUtf8(value), QStringLiteral("When"));
        c->sMin = QString::fromUtf8(min);
        c->sMax = QString::fromUtf8(max);
        return c;
    }
    QString less(const char* m) const
    {
        return QStringLiteral("Validation Error | The value entered is less than the minimum value (%1)")
            .arg(QString::fromUtf8(m));
    }
    QString greater(const char* m) const
    {
        return QStringLiteral("Validation Error | The value entered is greater than the minimum value (%1)")
            .arg(QString::fromUtf8(m));
    }
};

} // namespace

TEST_F(DateTimeRowTest, DateLimitsAreWholeDays)
{
    ccDynamicDateTime row;
    row.show();
    auto cond = dateCondition("sqlite|Date", "2020-03-01", "2020-03-31", "2020-03-15");
    row.Load(cond, nullptr);
    EXPECT_EQ(row.lblPrompt()->text(), QStringLiteral("When"));
    EXPECT_EQ(row.lblInstructions()->text(),
              QStringLiteral("Min Value: 2020-03-01 00:00:00, Max Value: 2020-03-31 23:59:59"));
    EXPECT_FALSE(row.ccDate1()->isHidden());
    EXPECT_TRUE(row.ccTime1()->isHidden());
    EXPECT_EQ(row.ccDate1()->PickedDate().date(), QDate(2020, 3, 15));

    struct Step { int months; int day; bool ok; QString box; };
    const Step steps[] = {
        {0, 1, true, {}},
        {0, 31, true, {}},
        {-1, 29, false, less("2020-03-01")},   // 29 February 2020
        {2, 1, false, greater("2020-03-31")},  // 1 April 2020
        {-1, 15, true, {}},
    };
    for (const Step& s : steps) {
        prompter.boxes.clear();
        stepMonths(row, s.months);
        pickDay(row, s.day);
        EXPECT_EQ(row.Validate(), s.ok) << s.day;
        EXPECT_EQ(row.bError(), !s.ok) << s.day;
        if (s.box.isEmpty())
            EXPECT_TRUE(prompter.boxes.isEmpty());
        else
            EXPECT_EQ(prompter.boxes, QStringList{s.box});
        EXPECT_EQ(cond->Tag, QVariant(QStringLiteral("2020-03-15")));
    }

    // Save writes the picked day in SQL form.
    stepMonths(row, 3);
    pickDay(row, 3);
    row.Save();
    EXPECT_EQ(cond->Tag, QVariant(QStringLiteral("2020-06-03")));
    EXPECT_EQ(cond->TagHumanReadable, QVariant(QStringLiteral("2020-06-03")));
}

TEST_F(DateTimeRowTest, InstructionTextAndOpeningDay)
{
    struct Case { const char* type; const char* min; const char* max; const char* value; bool nilTag;
                  const char* text; QDateTime opens; };
    const QDateTime now = clock.at;
    const Case cases[] = {
        {"sqlite|Date", "", "2020-03-31", "2020-01-02", false, "Max Value: 2020-03-31 23:59:59",
         QDateTime(QDate(2020, 1, 2), QTime(0, 0))},
        {"sqlite|Date", "", "", "?", false, "", now},
        {"sqlite|Date", "2019-05-06", "", "", true, "Min Value: 2019-05-06 00:00:00",
         QDateTime(QDate(2019, 5, 6), QTime(0, 0))},
        {"sqlite|Date", "", "", "", true, "", now},
        {"sqlite|DateTime", "2020-03-01 08:30:00", "", "", true, "Min Value: 2020-03-01 08:30:00",
         QDateTime(QDate(2020, 3, 1), QTime(8, 30))},
        {"sqlite|DateTime", "2020-03-01", "2020-04-01 12:00", "?", false,
         "Min Value: 2020-03-01 00:00:00, Max Value: 2020-04-01 12:00:00", now},
        {"sqlite|Timestamp", "", "", "2021-07-08 21:05:09", false, "", QDateTime(QDate(2021, 7, 8), QTime(21, 5, 9))},
    };
    for (const Case& c : cases) {
        ccDynamicDateTime row;
        auto cond = dateCondition(c.type, c.min, c.max, c.value);
        if (c.nilTag)
            cond->Tag = QVariant();
        row.Load(cond, nullptr);
        EXPECT_EQ(row.lblInstructions()->text(), QString::fromUtf8(c.text)) << c.type << c.min << c.max;
        EXPECT_EQ(row.ccDate1()->PickedDate(), c.opens) << c.type << c.value;
    }
}

TEST_F(DateTimeRowTest, DateTimeKindsUseTheTimePicker)
{
    for (const char* type : {"sqlite|DateTime", "sqlite|Timestamp", "sqlite|TIMESTAMP", "sqlite|timeStamp"}) {
        ccDynamicDateTime row;
        row.Load(dateCondition(type, "", ""), nullptr);
        EXPECT_FALSE(row.ccTime1()->isHidden()) << type;
        // "?" is not a date: the pickers open on now.
        qint64 h = -1, m = -1;
        row.ccTime1()->GetTime(h, m);
        EXPECT_EQ(h, 10);
        EXPECT_EQ(m, 15);
        EXPECT_FALSE(row.ccTime1()->bIs24Hour);
        EXPECT_EQ(row.ccDate1()->PickedDate().date(), QDate(2020, 6, 15));
    }
}

TEST_F(DateTimeRowTest, DateTimeLimitsCountTheSeconds)
{
    ccDynamicDateTime row;
    row.show();
    auto cond = dateCondition("sqlite|DateTime", "", "2020-03-01 17:00:00");
    row.Load(cond, nullptr);
    // Opened on now (10:15:42): 1 March 2020 at 5 PM is 17:00:42, after the maximum.
    stepMonths(row, -3);
    pickDay(row, 1);
    pickTime(row, 5, 0, true);
    EXPECT_EQ(row.Value(), QDateTime(QDate(2020, 3, 1), QTime(17, 0, 42)));
    EXPECT_FALSE(row.Validate());
    EXPECT_TRUE(row.bError());
    EXPECT_EQ(prompter.boxes, QStringList{greater("2020-03-01 17:00:00")});
    pickTime(row, 4, 59, true);
    EXPECT_TRUE(row.Validate());
    EXPECT_FALSE(row.bError());

    row.Save();
    const QDateTime saved(QDate(2020, 3, 1), QTime(16, 59, 42));
    EXPECT_EQ(cond->Tag.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(cond->Tag.toDateTime(), saved);
    const QLocale locale;
    EXPECT_EQ(cond->TagHumanReadable, QVariant(locale.toString(saved.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                               + locale.toString(saved.time(), QLocale::ShortFormat)));
}

TEST_F(DateTimeRowTest, OpeningOnTheMinimumPasses)
{
    ccDynamicDateTime row;
    auto cond = dateCondition("sqlite|DateTime", "2020-03-01 08:30:00", "");
    cond->Tag = QVariant();
    row.Load(cond, nullptr);
    EXPECT_EQ(row.ccDate1()->PickedDate().date(), QDate(2020, 3, 1));
    EXPECT_EQ(row.ccTime1()->pmHour()->currentText(), QStringLiteral("8"));
    EXPECT_EQ(row.ccTime1()->pmAMPM()->currentIndex(), 0);
    EXPECT_TRUE(row.Validate());
    EXPECT_TRUE(prompter.boxes.isEmpty());
}

TEST_F(DateTimeRowTest, MinimumAfterMaximumRejectsEverything)
{
    for (const char* type : {"sqlite|Date", "sqlite|DateTime"}) {
        prompter.boxes.clear();
        ccDynamicDateTime row;
        row.Load(dateCondition(type, "2020-05-01", "2020-04-01", "2020-01-01"), nullptr);
        EXPECT_FALSE(row.Validate());
        EXPECT_EQ(prompter.boxes, QStringList{less("2020-05-01")}) << type;
    }
}

TEST_F(DateTimeRowTest, UnreadableLimitsRaiseAClearError)
{
    struct Case { const char* type; const char* min; const char* max; const char* message; };
    const Case cases[] = {
        {"sqlite|Date", "March 1", "", "The min value is not a recognized date format.  Use SQLDate format YYYY-MM-DD."},
        {"sqlite|Date", "", "2020-02-30", "The max value is not a recognized date format.  Use SQLDate format YYYY-MM-DD."},
        {"sqlite|DateTime", "2020-03-01 25:00:00", "",
         "The min value is not a recognized date format.  Use SQLDate format YYYY-MM-DD HH:MM:SS."},
        {"sqlite|Timestamp", "", "?",
         "The max value is not a recognized date format.  Use SQLDate format YYYY-MM-DD HH:MM:SS."},
    };
    for (const Case& c : cases) {
        ccDynamicDateTime row;
        try {
            row.Load(dateCondition(c.type, c.min, c.max), nullptr);
            ADD_FAILURE() << "no error for " << c.min << c.max;
        } catch (const platform::UnsupportedFormatException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}
