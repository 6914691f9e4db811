#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/AppInfo.h"
#include "app/VIRariva.h"
#include "platform/DebugLog.h"
#include "ui/UiHooks.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

namespace {

QString joined(const QStringList& lines)
{
    QString s;
    for (const QString& l : lines)
        s += l + QLatin1Char('\n');
    return s;
}

void waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(5);
    }
}

} // namespace

class KsLogTest : public UiFixture {
protected:
    void addLines(int n, const QString& stem = QStringLiteral("line "))
    {
        for (int i = 0; i < n; ++i)
            engine().Log(QStringLiteral("APP"), stem + QString::number(i), false);
    }
};

TEST_F(KsLogTest, NewWindowIsOpenMarkedAndShowsTheWholeLog)
{
    addLines(3);
    ksLog* w = ksLog::Instance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ksLog::Instance(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wexmoor Zoruvudiror - Log"));
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksLog")));
    EXPECT_EQ(analytics->views(), QStringList{QStringLiteral("Log")});
    EXPECT_EQ(w->tRefresh()->interval(), 10000);
    EXPECT_TRUE(w->tRefresh()->isActive());
    EXPECT_FALSE(w->chkAutoScroll()->isChecked());
    EXPECT_TRUE(w->txtLog()->isReadOnly());

    w->RenderLog();
    const QString text = w->txtLog()->toPlainText();
    EXPECT_EQ(text, joined(engine().AppLog.snapshot()));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(text.startsWith(QLatin1Char('[')));
}

TEST_F(KsLogTest, EmptyLogWritesNothing)
{
    ksLog* w = ksLog::Instance();
    QSignalSpy changes(w->txtLog()->document(), &QTextDocument::contentsChanged);
    w->RenderLog();
    EXPECT_EQ(w->txtLog()->toPlainText(), QString());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(KsLogTest, RendersOnlyWhatWasAddedAndLeavesAQuietLogAlone)
{
    addLines(5);
    ksLog* w = ksLog::Instance();
    w->RenderLog();
    QSignalSpy changes(w->txtLog()->document(), &QTextDocument::contentsChanged);
    w->RenderLog();
    EXPECT_EQ(changes.count(), 0);

    addLines(2, QStringLiteral("more "));
    w->RenderLog();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(w->txtLog()->toPlainText(), joined(engine().AppLog.snapshot()));

    // A window made for another engine's log starts from that log's first line.
    app->Engine = std::make_unique<Engine>();
    engine().Log(QStringLiteral("APP"), QStringLiteral("fresh"), false);
    w->RenderLog();
    EXPECT_EQ(w->txtLog()->toPlainText(), joined(engine().AppLog.snapshot()));
}

TEST_F(KsLogTest, AutoScrollAndBottom)
{
    addLines(400);
    ksLog* w = ksLog::Instance();
    QScrollBar* bar = w->txtLog()->verticalScrollBar();
    w->RenderLog();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0); // unchecked: new text, no scrolling

    addLines(5, QStringLiteral("b "));
    w->chkAutoScroll()->setChecked(true);
    w->RenderLog();
    EXPECT_EQ(bar->value(), bar->maximum());

    // Without new lines a refresh leaves the user's position alone.
    bar->setValue(3);
    w->RenderLog();
    EXPECT_EQ(bar->value(), 3);

    // "Bottom" scrolls even when nothing changed, whatever the check box says.
    w->chkAutoScroll()->setChecked(false);
    w->btnBottom()->click();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(KsLogTest, BannerOncePerRunAfterTheErrorLine)
{
    engine().Log(QStringLiteral("APP"), QStringLiteral("the error"), false);
    ksLog::Instance()->ShowAndScrollToBottom();
    const QStringList lines = engine().AppLog.snapshot();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] the error")));
    const QString stars(40, QLatin1Char('*'));
    const QStringList messages = {QString(), QString(), stars,
                                  QStringLiteral("   The application has run into an unexpected error."), QString(),
                                  QStringLiteral("   Please send the full contents of this window to:"),
                                  QStringLiteral("   ") + AppInfo::kSupportEmail, stars, QString(), QString()};
    for (int i = 0; i < 10; ++i) {
        const QString& line = lines[i + 1];
        ASSERT_TRUE(line.startsWith(QLatin1Char('['))) << line.toStdString();
        const qsizetype close = line.indexOf(QStringLiteral("] "));
        ASSERT_GT(close, 0);
        EXPECT_EQ(line.mid(close + 2), messages[i]) << i;
    }
    ksLog* w = ksLog::Existing();
    EXPECT_EQ(w->txtLog()->toPlainText(), joined(lines));
    EXPECT_EQ(w->txtLog()->verticalScrollBar()->value(), w->txtLog()->verticalScrollBar()->maximum());

    // Later calls, also in a new window, add nothing.
    w->ShowAndScrollToBottom();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ksLog::Existing(), nullptr);
    ksLog::Instance()->ShowAndScrollToBottom();
    EXPECT_EQ(engine().AppLog.size(), 11);
    EXPECT_TRUE(ksLog::BannerWritten());
}

TEST_F(KsLogTest, ShowFromTheTrayWritesNoBanner)
{
    addLines(2);
    ksLog::Instance()->Show();
    EXPECT_EQ(engine().AppLog.size(), 2);
    EXPECT_FALSE(ksLog::BannerWritten());
}

TEST_F(KsLogTest, ClosingClearsTheMarkAndReturnsToBackground)
{
    ksLog* w = ksLog::Instance();
    EXPECT_TRUE(engine().WindowIsOpen(QStringLiteral("ksLog")));
    ASSERT_FALSE(transforms.empty());
    EXPECT_EQ(transforms.back(), 1);
    EXPECT_TRUE(w->menuHandlers().Has(QStringLiteral("CloseWindow")));
    EXPECT_TRUE(w->menuHandlers().Has(QStringLiteral("FileClose")));
    EXPECT_FALSE(w->menuHandlers().Has(QStringLiteral("EditCopy")));
    EXPECT_TRUE(w->menuHandlers().Handle(QStringLiteral("FileClose")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ksLog::Existing(), nullptr);
    EXPECT_FALSE(engine().WindowIsOpen(QStringLiteral("ksLog")));
    EXPECT_EQ(transforms.back(), 4);
}

TEST_F(KsLogTest, ToolWindowMenuCloseItemClosesTheWindow)
{
    ksLog* w = ksLog::Instance();
    auto* bar = qobject_cast<QMenuBar*>(w->menuWidget());
    ASSERT_NE(bar, nullptr);
    QAction* copy = bar->findChild<QAction*>(QStringLiteral("EditCopy"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_NE(ksLog::Existing(), nullptr);
    QAction* close = bar->findChild<QAction*>(QStringLiteral("CloseWindow"));
    ASSERT_NE(close, nullptr);
    close->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ksLog::Existing(), nullptr);
}

TEST_F(KsLogTest, ControlsFollowTheWindowSize)
{
    FakeArea screen(QRect(0, 0, 1920, 1080)); // room for the designed size
    ksLog* w = ksLog::Instance();
    QCoreApplication::processEvents();
    QWidget* content = w->centralWidget();
    ASSERT_EQ(content->size(), QSize(492, 644));
    EXPECT_EQ(w->txtLog()->geometry(), QRect(0, 0, 492, 624));
    w->resize(w->width() + 100, w->height() + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->txtLog()->geometry(), QRect(0, 0, 592, 674));
    EXPECT_EQ(w->chkAutoScroll()->geometry(), QRect(0, 674, 100, 20));
    EXPECT_EQ(w->btnBottom()->geometry(), QRect(512, 674, 80, 20));
}

TEST_F(KsLogTest, EngineLogWithShowBringsUpTheWindowAndABox)
{
    testsupport::RecordingPrompter prompter;
    ui::InstallEngineHooks(engine());
    engine().Log(QStringLiteral("APP"), QStringLiteral("disk full"), true);
    ASSERT_NE(ksLog::Existing(), nullptr);
    EXPECT_TRUE(ksLog::Existing()->isVisible());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("disk full")});
    EXPECT_EQ(engine().AppLog.size(), 11);
    EXPECT_TRUE(engine().AppLog.at(0).endsWith(QStringLiteral("disk full")));
}

TEST_F(KsLogTest, DebugLogShowsOnlyWithItsFlag)
{
    testsupport::RecordingPrompter prompter;
    platform::DebugLogCapture capture;
    ui::InstallEngineHooks(engine());
    VIRariva::DebugLog(QStringLiteral("quiet"), false);
    EXPECT_EQ(ksLog::Existing(), nullptr);
    EXPECT_TRUE(prompter.messages().isEmpty());
    VIRariva::DebugLog(QStringLiteral("loud"), true);
    ASSERT_NE(ksLog::Existing(), nullptr);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("DebugLog message:\n\nloud")});
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("quiet")));
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("loud")));
    // The message itself never reaches the application log; only the banner does.
    EXPECT_EQ(engine().AppLog.size(), 10);
    VIRariva::setShowHook(nullptr);
}

TEST_F(KsLogTest, LogWithShowFromAWorkerThreadIsCarriedToTheMainThread)
{
    testsupport::RecordingPrompter prompter;
    ui::InstallEngineHooks(engine());
    Engine* e = &engine();
    QThread* worker = QThread::create([e] { e->Log(QStringLiteral("APP"), QStringLiteral("from worker"), true); });
    worker->start();
    waitFor([&] { return worker->isFinished() && ksLog::Existing() != nullptr; });
    worker->wait();
    delete worker;
    ASSERT_NE(ksLog::Existing(), nullptr);
    EXPECT_EQ(ksLog::Existing()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("from worker")});
}

// Once the log passes its bound, its oldest lines go and a note stands at the
// top. The window follows: a line count that happens to match what it showed
// before must not hide the change.
TEST_F(KsLogTest, FollowsTheLogWhenOlderLinesAreDropped)
{
    AppLogList& log = engine().AppLog;
    int next = 0;
    auto fill = [&](int n) {
        for (int i = 0; i < n; ++i, ++next) {
            // Some lines span several text lines, as failure reports do.
            if (next % 997 == 0)
                log.append(QStringLiteral("[t] report %1\r\n\nStack:\rframe\n").arg(next));
            else
                log.append(QStringLiteral("[t] line %1").arg(next));
        }
    };
    fill(96000);
    ksLog* w = ksLog::Instance();
    w->chkAutoScroll()->setChecked(true);
    w->RenderLog();
    ASSERT_EQ(log.dropped(), 0);

    struct Step {
        const char* name;
        int add;
    };
    const Step steps[] = {
        {"first drop, more lines than before", 4100},
        {"a quiet refresh", 0},
        {"a few lines, no drop", 3},
        {"the next drop", 4096},
        {"more than the whole bound at once", 120000},
    };
    qint64 droppedBefore = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        fill(step.add);
        w->RenderLog();
        const QStringList snap = log.snapshot();
        // The text area shows CR LF and a lone CR as line breaks.
        const QString expected = joined(snap).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
        ASSERT_EQ(w->txtLog()->toPlainText(), expected);
        EXPECT_TRUE(snap[0].endsWith(QStringLiteral(" older log lines were dropped")));
        EXPECT_GE(log.dropped(), droppedBefore);
        droppedBefore = log.dropped();
        QScrollBar* bar = w->txtLog()->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    EXPECT_GT(droppedBefore, 120000);
}

TEST_F(KsLogTest, OpensWithinASmallScreen)
{
    // 1600 x 1000 at scale factor 2: 800 x 500 points.
    FakeArea screen(QRect(0, 0, 800, 500));
    ksLog* w = ksLog::Instance();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(QRect(0, 0, 800, 500).contains(w->frameGeometry()));
    // The bottom row stays in the window.
    EXPECT_LE(w->btnBottom()->geometry().bottom(), w->centralWidget()->height() - 1);
}
