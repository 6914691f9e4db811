#include "platform/Clock.h"
#include "platform/Exceptions.h"

#include "TestSupport.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;

TEST(Exceptions, EachTypeNamesItselfWhenCaughtAsTheBase)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"RuntimeException", [] { throw RuntimeException(QStringLiteral("m"), 7); }},
        {"NilObjectException", [] { throw NilObjectException(QStringLiteral("m"), 7); }},
        {"OutOfBoundsException", [] { throw OutOfBoundsException(QStringLiteral("m"), 7); }},
        {"TypeMismatchException", [] { throw TypeMismatchException(QStringLiteral("m"), 7); }},
        {"UnsupportedOperationException", [] { throw UnsupportedOperationException(QStringLiteral("m"), 7); }},
        {"UnsupportedFormatException", [] { throw UnsupportedFormatException(QStringLiteral("m"), 7); }},
        {"KeyNotFoundException", [] { throw KeyNotFoundException(QStringLiteral("m"), 7); }},
        {"IOException", [] { throw IOException(QStringLiteral("m"), 7); }},
        {"InvalidArgumentException", [] { throw InvalidArgumentException(QStringLiteral("m"), 7); }},
        {"OutOfMemoryException", [] { throw OutOfMemoryException(QStringLiteral("m"), 7); }},
        {"DatabaseException", [] { throw DatabaseException(QStringLiteral("m"), 7, QStringLiteral("SELECT 1")); }},
    };
    for (const auto& [name, raise] : cases) {
        SCOPED_TRACE(name);
        try {
            raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& outer) {
            EXPECT_STREQ(outer.what(), "m");
            // Rethrown and caught by the base, as the unhandled-exception path does.
            try {
                throw;
            } catch (const RuntimeException& e) {
                EXPECT_EQ(e.TypeName(), QString::fromLatin1(name));
                EXPECT_EQ(e.Message(), QStringLiteral("m"));
                EXPECT_EQ(e.ErrorNumber(), 7);
                EXPECT_FALSE(e.Stack().isEmpty());
                for (const QString& frame : e.Stack())
                    EXPECT_FALSE(frame.isEmpty());
            }
        }
    }
}

TEST(Exceptions, DatabaseExceptionCarriesCodeAndSQL)
{
    try {
        throw DatabaseException(QStringLiteral("no such table: nope"), 1, QStringLiteral("SELECT * FROM nope"));
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.SQL(), QStringLiteral("SELECT * FROM nope"));
        EXPECT_EQ(e.Message(), QStringLiteral("no such table: nope"));
    }
}

TEST(Exceptions, MessageTextSurvivesCopiesAndChanges)
{
    const QString text = QStringLiteral("Größe – ☃");
    RuntimeException original(text);
    RuntimeException copy = original;
    EXPECT_EQ(QString::fromUtf8(copy.what()), text);
    copy.setMessage(QStringLiteral("changed"));
    EXPECT_STREQ(copy.what(), "changed");
    EXPECT_EQ(copy.Message(), QStringLiteral("changed"));
    EXPECT_EQ(QString::fromUtf8(original.what()), text) << "the original keeps its own text";
    EXPECT_EQ(copy.Stack(), original.Stack());
}

TEST(Exceptions, StackIsCapturedWhereTheExceptionIsMade)
{
    const QStringList shallow = RuntimeException().Stack();
    const std::function<QStringList(int)> deeper = [&](int n) {
        if (n == 0)
            return RuntimeException().Stack();
        volatile int notATailCall = n;
        QStringList inner = deeper(n - 1);
        notATailCall = notATailCall + 1;
        return inner;
    };
    const QStringList deep = deeper(5);
    EXPECT_GT(deep.size(), shallow.size());
    EXPECT_FALSE(captureStack().isEmpty());
}

TEST(Clock, SqlDateTime)
{
    const std::pair<QDateTime, const char*> cases[] = {
        {QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)), "2024-03-07 09:05:03"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)), "2024-12-31 23:59:59"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "2000-01-01 00:00:00"},
        {QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0)), "2024-02-29 12:00:00"},
        {QDateTime(QDate(2024, 7, 1), QTime(18, 30), QTimeZone::utc()), "2024-07-01 18:30:00"},
    };
    const QLocale previous;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        for (const auto& [dt, text] : cases)
            EXPECT_EQ(sqlDateTime(dt), QString::fromLatin1(text)) << text << " in " << locale.name().toStdString();
    }
    QLocale::setDefault(previous);
}

TEST(Clock, TestsCanInstallTheirOwnClock)
{
    const QDateTime start(QDate(2024, 3, 7), QTime(9, 30));
    {
        testsupport::FakeClock fake(start);
        EXPECT_EQ(platform::clock().now(), start);
        platform::clock().sleep(90);
        EXPECT_EQ(platform::clock().now(), start.addSecs(90));
    }
    // The system clock is back.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_LE(qAbs(platform::clock().now().secsTo(now)), 5);
    const double a = platform::clock().microseconds();
    const double b = platform::clock().microseconds();
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0);
}

} // namespace
