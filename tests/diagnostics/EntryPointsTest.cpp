#include "AppTestSupport.h"
#include "DiagnosticsTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/crash/CrashHandler.h"

#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What a shown window held at the moment it was shown.
struct Shown {
    QString reasonText;
    QString reasonCaption;
    QString staticText4;
    QStringList classifications;
    bool stepsHidden = false;
    bool autoSendActive = false;
    QString details;
    bool onMainThread = false;
};

void recordShown(ReporterSeams& seams, QList<Shown>& out)
{
    seams.onShow = [&out](BugReporter& w) {
        Shown s;
        s.reasonText = w.ReasonText;
        s.reasonCaption = w.Reason()->text();
        s.staticText4 = w.StaticText4()->text();
        for (int i = 0; i < w.iClassification()->count(); ++i)
            s.classifications << w.iClassification()->itemText(i);
        s.stepsHidden = w.iSteps()->isHidden();
        s.autoSendActive = w.AutoSendTimer()->isActive();
        s.details = w.iDetails;
        s.onMainThread = QThread::currentThread() == qApp->thread();
        out << s;
    };
}

} // namespace

TEST(BugReporterEntry, BugReportFromTheMenu)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    seams.online();
    QList<Shown> shown;
    recordShown(seams, shown);
    BugReporter::showBugReport();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].reasonText, QString());
    EXPECT_EQ(shown[0].reasonCaption, BugReporter::kReasonBugReport());
    EXPECT_EQ(shown[0].classifications.value(1), QStringLiteral("Not set"));
    EXPECT_FALSE(shown[0].stepsHidden);
    EXPECT_TRUE(shown[0].autoSendActive);
    EXPECT_TRUE(shown[0].details.startsWith(QStringLiteral("\n\nCurrent date: ")));
    EXPECT_EQ(seams.looked.size(), 5) << "the connectivity check ran";
    EXPECT_TRUE(seams.exitCodes.isEmpty());
}

TEST(BugReporterEntry, FeatureRequestFromTheMenu)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    QList<Shown> shown;
    recordShown(seams, shown);
    BugReporter::showFeatureRequest();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].reasonText, QStringLiteral("Feature Request"));
    EXPECT_EQ(shown[0].reasonCaption, BugReporter::kReasonFeature());
    EXPECT_EQ(shown[0].staticText4, QStringLiteral("Feature request:"));
    EXPECT_EQ(shown[0].classifications.value(1), QStringLiteral("Wish"));
    EXPECT_TRUE(shown[0].stepsHidden);
    EXPECT_FALSE(shown[0].autoSendActive) << "a feature request never sends on its own";
    EXPECT_TRUE(shown[0].details.startsWith(QStringLiteral("Feature Request\n\n")));
}

TEST(BugReporterEntry, HookReportCarriesTheDummyException)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    QList<Shown> shown;
    recordShown(seams, shown);
    const std::terminate_handler previousTerminate = std::get_terminate();
    BugReporter::init();
    EXPECT_NE(std::get_terminate(), previousTerminate);
    platform::crash::uninstallCrashHandler();
    std::set_terminate(previousTerminate);
    EXPECT_TRUE(BugReporter::HasReserve());
    BugReporter::CppExceptionHookFired();
    EXPECT_FALSE(BugReporter::HasReserve());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].reasonText, QStringLiteral("C++ exception"));
    EXPECT_EQ(shown[0].reasonCaption, BugReporter::kReasonException() + QStringLiteral("C++ exception"));
    EXPECT_TRUE(shown[0].details.contains(QStringLiteral("\nException Type: RuntimeException\n")));
    EXPECT_TRUE(shown[0].details.contains(QStringLiteral("\nMessage: Dummy Exception to get stack trace.\n")));
    const qsizetype stack = shown[0].details.indexOf(QStringLiteral("\nLinux Backtrace:\n"));
    ASSERT_GT(stack, 0);
    EXPECT_NE(shown[0].details.mid(stack + 18, 1), QStringLiteral("\n")) << "the stack of the reporting code follows";
    EXPECT_EQ(seams.exitCodes, QList<int>{1});
}

TEST(BugReporterEntry, UnhandledExceptionOnTheMainThreadAsksToQuitOrContinue)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    QList<Shown> shown;
    recordShown(seams, shown);

    fx.prompter.queueAnswer(platform::DialogButton::Alternate);
    EXPECT_TRUE(BugReporter::UnhandledException(platform::NilObjectException(QStringLiteral("no object"))));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].reasonText, QStringLiteral("NilObjectException"));
    EXPECT_EQ(shown[0].reasonCaption, BugReporter::kReasonException() + QStringLiteral(" NilObjectException"));
    EXPECT_TRUE(shown[0].reasonCaption.contains(QStringLiteral(":  NilObjectException")));
    EXPECT_TRUE(shown[0].details.startsWith(QStringLiteral("NilObjectException\n")));
    EXPECT_TRUE(shown[0].details.contains(QStringLiteral("\nMessage: no object\n")));
    EXPECT_TRUE(fx.debugLog.lines().contains(QStringLiteral("NilObjectException")));
    EXPECT_TRUE(fx.debugLog.lines().contains(QStringLiteral("no object")));
    ASSERT_EQ(fx.prompter.dialogs().size(), 1);
    const platform::MessageDialogSpec spec = fx.prompter.dialogs()[0];
    EXPECT_EQ(spec.icon, platform::MessageDialogSpec::Icon::Caution);
    EXPECT_EQ(spec.actionCaption, QStringLiteral("Quit"));
    EXPECT_EQ(spec.alternateCaption, QStringLiteral("Continue"));
    EXPECT_TRUE(spec.alternateVisible);
    EXPECT_FALSE(spec.cancelVisible);
    EXPECT_EQ(spec.message, BugReporter::kContinueQuestion());
    EXPECT_EQ(spec.explanation, BugReporter::kContinueExplanation());
    EXPECT_TRUE(seams.exitCodes.isEmpty());

    fx.prompter.queueAnswer(platform::DialogButton::Action);
    EXPECT_TRUE(BugReporter::UnhandledException(std::runtime_error("boom")));
    EXPECT_EQ(seams.exitCodes, QList<int>{1});
    EXPECT_EQ(shown.last().reasonText, QStringLiteral("std::runtime_error"));
}

TEST(BugReporterEntry, WorkerThreadExceptionIsReportedOnTheMainThread)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    QList<Shown> shown;
    recordShown(seams, shown);
    fx.prompter.queueAnswer(platform::DialogButton::Alternate);

    bool results[2] = {false, false};
    std::thread worker([&] {
        results[0] = BugReporter::UnhandledException(platform::OutOfBoundsException(QStringLiteral("first")));
        results[1] = BugReporter::UnhandledException(platform::TypeMismatchException(QStringLiteral("second"), 5));
    });
    worker.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_TRUE(shown.isEmpty()) << "no window until the main thread's event loop runs";

    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(shown.size(), 1) << "only the later exception is reported";
    EXPECT_TRUE(shown[0].onMainThread);
    EXPECT_EQ(shown[0].reasonText, QStringLiteral("TypeMismatchException"));
    EXPECT_TRUE(shown[0].details.contains(QStringLiteral("\nMessage: second\nError Number: 5\n")));
    EXPECT_EQ(fx.prompter.dialogs().size(), 1);
}

TEST(BugReporterEntry, CrashOfThePreviousRunIsOfferedAtTheNextStart)
{
    EngineFixture fx;
    FakeSystemInfo sys;
    ReporterSeams seams;
    QList<Shown> shown;
    recordShown(seams, shown);
    QTemporaryDir dir;
    const QString record = QDir(dir.path()).filePath(QStringLiteral("LastCrash.record"));

    // The previous run: a process that really crashes.
    const QByteArray path = QFile::encodeName(record);
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const char* args[] = {KS_CRASH_CHILD, "segv", path.constData(), nullptr};
        execv(KS_CRASH_CHILD, const_cast<char* const*>(args));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFile::exists(record));

    // This run.
    const std::terminate_handler previousTerminate = std::get_terminate();
    BugReporter::settings().crashRecordPath = record;
    BugReporter::init();
    EXPECT_TRUE(platform::crash::crashHandlerInstalled());
    EXPECT_FALSE(QFile::exists(record)) << "taken, so it is offered once";
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }, 5000));
    EXPECT_EQ(shown[0].reasonText, QStringLiteral("SIGSEGV at 0"));
    EXPECT_EQ(shown[0].reasonCaption, BugReporter::kReasonException() + QStringLiteral("SIGSEGV at 0"));
    EXPECT_TRUE(shown[0].details.contains(QStringLiteral("\nException Type: RuntimeException\n")));
    EXPECT_TRUE(shown[0].details.contains(QStringLiteral("ks_crash_child"))) << "the crashed program's stack";
    EXPECT_TRUE(seams.exitCodes.isEmpty());

    // A second init arms again but finds nothing more to offer.
    BugReporter::init();
    EXPECT_FALSE(BugReporter::OfferCrashRecord());
    QTest::qWait(20);
    EXPECT_EQ(shown.size(), 1);

    platform::crash::uninstallCrashHandler();
    std::set_terminate(previousTerminate);
}
