#include "platform/Exceptions.h"
#include "platform/LocaleDates.h"
#include "report/run/DateFormats.h"

#include <QLocale>
#include <gtest/gtest.h>

using ReportRun::DateFormatLocale;

namespace {

// Sets the application's locale for one test and puts the old one back.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// ICU puts a narrow no-break space before "PM"; compare with plain blanks.
QString plain(QString text)
{
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

const QDateTime kMarch7(QDate(2024, 3, 7), QTime(14, 5, 9, 870));

} // namespace

TEST(DateFormatLocale, SqlCodesAreTheSameInEveryLocale)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Japanese, QLocale::Japan)}) {
        LocaleScope scope(locale);
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_EQ(DateFormatLocale(QStringLiteral("SQL_Date"), kMarch7), QStringLiteral("2024-03-07"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("sql_date"), kMarch7), QStringLiteral("2024-03-07"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("SQL_Time"), kMarch7), QStringLiteral("14:05:09"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("SQL_TIMESTAMP"), kMarch7), QStringLiteral("2024-03-07 14:05:09"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("SQL_Time"), QDateTime(QDate(2024, 3, 7), QTime(9, 30))),
                  QStringLiteral("09:30:00"));
    }
    // A date in UTC keeps its own wall clock.
    EXPECT_EQ(DateFormatLocale(QStringLiteral("SQL_Timestamp"), QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59), Qt::UTC)),
              QStringLiteral("2024-03-07 23:59:59"));
}

TEST(DateFormatLocale, StyleCodesFollowTheCurrentLocale)
{
    {
        LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
        const struct {
            const char* code;
            const char* text;
        } cases[] = {
            {"D_FullNone", "Thursday, March 7, 2024"},
            {"D_LongNone", "March 7, 2024"},
            {"D_MediumNone", "Mar 7, 2024"},
            {"D_ShortNone", "3/7/24"},
            {"T_NoneMedium", "2:05:09 PM"},
            {"T_NoneShort", "2:05 PM"},
            {"TS_ShortShort", "3/7/24, 2:05 PM"},
            {"ts_mediummedium", "Mar 7, 2024, 2:05:09 PM"},
            {"TS_LongShort", "March 7, 2024 at 2:05 PM"},
            {"TS_FullMedium", "Thursday, March 7, 2024 at 2:05:09 PM"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(plain(DateFormatLocale(QString::fromLatin1(c.code), kMarch7)), QString::fromUtf8(c.text)) << c.code;
    }
    {
        LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("D_FullNone"), kMarch7), QStringLiteral("Donnerstag, 7. März 2024"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("D_MediumNone"), kMarch7), QStringLiteral("07.03.2024"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("T_NoneShort"), kMarch7), QStringLiteral("14:05"));
        EXPECT_EQ(DateFormatLocale(QStringLiteral("TS_ShortMedium"), kMarch7), QStringLiteral("07.03.24, 14:05:09"));
    }
}

TEST(DateFormatLocale, UnknownCodesGiveNothingAndNoDateFails)
{
    for (const char* code : {"", "SQL_", "SQL_Dat", "D_Full", "TS_FullLong", "T_NoneLong", "#,##0.00", "D_FullNone "})
        EXPECT_EQ(DateFormatLocale(QString::fromLatin1(code), kMarch7), QString()) << code;

    EXPECT_THROW(DateFormatLocale(QStringLiteral("SQL_Date"), QDateTime()), platform::NilObjectException);
    EXPECT_THROW(DateFormatLocale(QStringLiteral("nothing"), QDateTime()), platform::NilObjectException);
    EXPECT_THROW(DateFormatLocale(QStringLiteral("SQL_Date"), QDateTime(QDate(2024, 2, 30), QTime(1, 0))),
                 platform::NilObjectException);
    // A year with five digits has no SQL text to read back, whatever the code.
    EXPECT_THROW(DateFormatLocale(QStringLiteral("nothing"), QDateTime(QDate(10000, 1, 1), QTime(0, 0))),
                 platform::UnsupportedFormatException);
}

TEST(LocaleDates, StylesCoverEveryPairAndNoneLeavesAHalfOut)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    using platform::DateStyle;
    EXPECT_EQ(platform::formatLocaleDateTime(kMarch7, DateStyle::None, DateStyle::None, us), QString());
    EXPECT_EQ(platform::formatLocaleDateTime(QDateTime(), DateStyle::Full, DateStyle::Full, us), QString());
    // The long and full time styles name the zone; they are never empty and
    // always longer than the medium one.
    const QString medium = platform::formatLocaleDateTime(kMarch7, DateStyle::None, DateStyle::Medium, us);
    const QString full = platform::formatLocaleDateTime(kMarch7, DateStyle::None, DateStyle::Full, us);
    EXPECT_TRUE(full.startsWith(medium)) << full.toStdString();
    EXPECT_GT(full.size(), medium.size());
    // The C locale reads as plain English.
    EXPECT_EQ(platform::formatLocaleDateTime(kMarch7, DateStyle::Long, DateStyle::None, QLocale::c()),
              QStringLiteral("March 7, 2024"));
    EXPECT_EQ(platform::sqlDateTimeText(kMarch7), QStringLiteral("2024-03-07 14:05:09"));
    EXPECT_EQ(platform::sqlDateText(kMarch7), QStringLiteral("2024-03-07"));
}
