#include "AppTestSupport.h"
#include "DiagnosticsTestSupport.h"
#include "app/AppInfo.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QStringList detailLines(const BugReporter& w)
{
    return w.iDetails.split(QLatin1Char('\n'));
}

// The index of the line that starts with prefix, or -1.
qsizetype indexOfPrefix(const QStringList& lines, const QString& prefix)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix))
            return i;
    return -1;
}

} // namespace

TEST(BugReportContents, FormatMemoryThresholds)
{
    struct Case {
        double bytes;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 Bytes"},
        {1499, "1499 Bytes"},
        {1500, "1 KB"},
        {1500.0 * 1024 - 1, "1500 KB"},
        {1500.0 * 1024, "1 MB"},
        {8.0 * 1024 * 1024 * 1024, "8192 MB"},
        {-5, "-5 Bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BugReporter::FormatMemory(c.bytes), QString::fromLatin1(c.expected)) << c.bytes;
}

TEST(BugReportContents, DateStringIsSqlFormOrNa)
{
    EXPECT_EQ(BugReporter::DateString(QDateTime()), QStringLiteral("n/a"));
    EXPECT_EQ(BugReporter::DateString(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1))), QStringLiteral("2024-03-07 09:05:01"));
}

TEST(BugReportContents, DetailsHoldEveryBlockInOrder)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    platform::DebugLogCapture debug;
    BugReporter w;
    w.ReasonText = QStringLiteral("Feature Request");
    w.SetDetails(nullptr);
    const QStringList lines = detailLines(w);

    EXPECT_EQ(lines.value(0), QStringLiteral("Feature Request"));
    EXPECT_EQ(lines.value(1), QString());
    EXPECT_EQ(lines.value(2), QStringLiteral("Current date: 2024-03-07 09:30:00"));
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(lines.value(4), QStringLiteral("Executable Name: ") + exe);
    EXPECT_TRUE(lines.contains(QStringLiteral("Version: 1.3.2.162")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Short Version: 1.3.2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Package Info: Kestrome")));

    // The labels appear in this order.
    const char* order[] = {"Executable Name: ", "Executable Path: ", "Executable Size: ", "Executable Modification Date: ",
                           "Executable Creation Date: ", "Version: ", "Long Version: ", "Short Version: ", "Package Info: ",
                           "User name: alice", "Computer name: alice-pc", "OS Name: Debian", "OS Version: 12",
                           "ProcessorCount: 8", "CommandLine: /usr/bin/kestrome --flag", "PhysicalRAM: 16384 MB",
                           "Runtime.MemoryUsed: 2 MB", "Runtime.ObjectCount: 77",
                           "Available Page File Memory: 1024 Bytes", "Available Physical Memory: 3000 MB",
                           "Available Virtual Memory: 5000 MB", "Memoryload: 45%", "Total Page File Memory: 2048 MB",
                           "Total Physical Memory: 16384 MB", "Total Virtual Memory: 18432 MB", "Page Fault Count: 1234",
                           "Peak Working Set Size: 200 MB", "Working Set Size: 200 MB", "Quota Peak Paged Pool Usage: ",
                           "Quota Paged Pool Usage: ", "Quota Peak Non Paged Pool Usage: ", "Quota Non Paged Pool Usage: ",
                           "Pagefile Usage: ", "Peak Pagefile Usage: ", "Network Intefaces:"};
    qsizetype previous = -1;
    for (const char* label : order) {
        const qsizetype at = indexOfPrefix(lines, QString::fromUtf8(label));
        EXPECT_GT(at, previous) << label;
        previous = at;
    }
    // The network block: an empty line before the heading, one line per interface, an empty line.
    const qsizetype net = indexOfPrefix(lines, QStringLiteral("Network Intefaces:"));
    EXPECT_EQ(lines.value(net - 1), QString());
    EXPECT_EQ(lines.value(net + 1), sys.interfaces[0]);
    EXPECT_EQ(lines.value(net + 2), sys.interfaces[1]);
    EXPECT_EQ(lines.value(net + 3), QString());
    EXPECT_EQ(indexOfPrefix(lines, QStringLiteral("Exception Type: ")), -1);
    EXPECT_EQ(indexOfPrefix(lines, QStringLiteral("This may be a crash")), -1);
    // It ends with the application state and an empty line.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("-not used-"));
    EXPECT_EQ(lines.last(), QString());
    // Every line also went to the debug log.
    EXPECT_TRUE(debug.lines().contains(QStringLiteral("Memoryload: 45%")));
}

TEST(BugReportContents, MemoryWarningAboveOneGibibyteOnly)
{
    FakeSystemInfo sys;
    for (double ws : {1073741824.0, 1073741825.0}) {
        sys.workingSet = ws;
        BugReporter w;
        w.SetDetails(nullptr);
        const QStringList lines = detailLines(w);
        const qsizetype warning = lines.indexOf(QStringLiteral("This may be a crash due to heavy memory usage!"));
        if (ws > 1073741824.0) {
            ASSERT_GT(warning, 0);
            EXPECT_EQ(lines[warning - 1], QString());
            EXPECT_TRUE(lines[warning - 2].startsWith(QStringLiteral("Peak Pagefile Usage: ")));
        } else {
            EXPECT_EQ(warning, -1);
        }
    }
}

TEST(BugReportContents, WithoutTheApplicationObjectTheProgramBlocksAreLeftOut)
{
    FakeSystemInfo sys;
    ASSERT_EQ(App(), nullptr);
    BugReporter w;
    w.SetDetails(nullptr);
    const QStringList lines = detailLines(w);
    EXPECT_EQ(lines.value(0), QString());
    EXPECT_EQ(lines.value(1), QString());
    EXPECT_EQ(indexOfPrefix(lines, QStringLiteral("Executable ")), -1);
    EXPECT_EQ(indexOfPrefix(lines, QStringLiteral("Version: ")), -1);
    EXPECT_EQ(lines.value(4), QStringLiteral("User name: alice"));
    EXPECT_TRUE(w.iProduct()->text().isEmpty());
}

TEST(BugReportContents, ExceptionBlockAndCustomData)
{
    FakeSystemInfo sys;
    BugReporter::SetCustomData(QStringLiteral("custom state"));
    platform::NilObjectException e(QStringLiteral("nothing there"), 17);
    e.setStack({QStringLiteral("frame one"), QStringLiteral("frame two")});
    BugReporter w;
    w.SetDetails(&e);
    BugReporter::SetCustomData(QString());
    const QStringList lines = detailLines(w);
    const qsizetype type = lines.indexOf(QStringLiteral("Exception Type: NilObjectException"));
    ASSERT_GT(type, 0);
    const QStringList expected = {QStringLiteral("Exception Type: NilObjectException"), QStringLiteral("Message: nothing there"),
                                  QStringLiteral("Error Number: 17"), QString(), QStringLiteral("Linux Backtrace:"),
                                  QStringLiteral("frame one"), QStringLiteral("frame two"), QString(),
                                  QStringLiteral("-not used-"), QString(), QStringLiteral("custom state"), QString()};
    EXPECT_EQ(lines.mid(type), expected);

    // A standard exception is named by its C++ type.
    std::runtime_error plain("plain failure");
    BugReporter w2;
    w2.SetDetails(&plain);
    EXPECT_TRUE(detailLines(w2).contains(QStringLiteral("Exception Type: std::runtime_error")));
    EXPECT_TRUE(detailLines(w2).contains(QStringLiteral("Message: plain failure")));
}

TEST(BugReportContents, ReportTextFromTheFormAndTheLog)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    fx.engine().Log(QStringLiteral("APP"), QStringLiteral("first line"), false);
    fx.engine().Log(QStringLiteral("APP"), QStringLiteral("publish target password=hunter2 user=bob"), false);
    BugReporter w;
    w.SetClassificationBugReport();
    w.Reason()->setText(QStringLiteral("Why"));
    w.iCompany()->setText(QStringLiteral("ACME"));
    w.iEmail()->setText(QStringLiteral("a@b.c"));
    w.iDescription()->setPlainText(QStringLiteral("one\r\ntwo\rthree\nfour"));
    w.iSteps()->setPlainText(QStringLiteral("step"));
    w.iComment()->setPlainText(QString());
    w.iDetails = QStringLiteral("d1\nd2");
    const QStringList report = w.MakeReport();

    const QStringList head = {QStringLiteral("Reason: Why"), QStringLiteral("Name: alice"), QStringLiteral("Company: ACME"),
                              QStringLiteral("Email: a@b.c"), QStringLiteral("Computer: alice-pc"),
                              QStringLiteral("Product: ") + AppInfo::kLongVersion, QStringLiteral("Classification: "),
                              QString(), QStringLiteral("Description:"), QStringLiteral("one"), QStringLiteral("two"),
                              QStringLiteral("three"), QStringLiteral("four"), QString(), QStringLiteral("Steps:"),
                              QStringLiteral("step"), QString(), QStringLiteral("Comment:"), QString(), QString(),
                              QStringLiteral("Details:"), QStringLiteral("d1"), QStringLiteral("d2"), QString(),
                              QStringLiteral("Log: ")};
    ASSERT_GE(report.size(), head.size() + 3);
    EXPECT_EQ(report.mid(0, head.size()), head);
    const QStringList log = fx.engine().AppLog.snapshot();
    EXPECT_EQ(report[head.size()], log[0]);
    EXPECT_TRUE(report[head.size() + 1].endsWith(QStringLiteral("publish target password=******** user=bob")));
    EXPECT_FALSE(report.join(QLatin1Char('\n')).contains(QStringLiteral("hunter2")));
    EXPECT_EQ(report.size(), head.size() + 3);
    EXPECT_EQ(report.last(), QString());
}

// A log past its bound: the report carries what is kept, the note about the
// dropped lines first.
TEST(BugReportContents, AFullLogGivesTheKeptLinesAfterTheNote)
{
    EngineFixture fx;
    for (int i = 0; i < 105000; ++i)
        fx.engine().AppLog.append(QStringLiteral("[t] line %1").arg(i));
    BugReporter w;
    const QStringList report = w.MakeReport();
    const qsizetype logStart = report.indexOf(QStringLiteral("Log: ")) + 1;
    ASSERT_GT(logStart, 0);
    const QStringList kept = fx.engine().AppLog.snapshot();
    ASSERT_LE(kept.size(), 100000);
    EXPECT_EQ(report.mid(logStart, kept.size()), kept);
    EXPECT_EQ(report[logStart], QStringLiteral("[t] %1 older log lines were dropped").arg(fx.engine().AppLog.dropped()));
    EXPECT_EQ(report[report.size() - 2], QStringLiteral("[t] line 104999"));
    EXPECT_EQ(report.last(), QString());
}

TEST(BugReportContents, EmptyLogEndsWithOneEmptyLine)
{
    EngineFixture fx;
    BugReporter w;
    const QStringList report = w.MakeReport();
    ASSERT_GE(report.size(), 2);
    EXPECT_EQ(report[report.size() - 2], QStringLiteral("Log: "));
    EXPECT_EQ(report.last(), QString());
}

TEST(BugReportContents, SecretsAreMaskedInLogLines)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"password=hunter2", "password=********"},
        {"GA: v=\"1\" api_key=\"abc\\\"def\" t=\"event\"", "GA: v=\"1\" api_key=\"********\" t=\"event\""},
        {"{\"token\": \"s3cr3t\", \"name\": \"x\"}", "{\"token\": \"********\", \"name\": \"x\"}"},
        {"Authorization: Bearer abc.def.ghi", "Authorization: ********"},
        {"url?access_token=xyz&page=2", "url?access_token=********&page=2"},
        {"ClientSecret: 'q w'", "ClientSecret: '********'"},
        {"nothing to hide here", "nothing to hide here"},
        {"the password was wrong", "the password was wrong"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BugReporter::MaskSecrets(QString::fromUtf8(c.line)), QString::fromUtf8(c.expected)) << c.line;
}
