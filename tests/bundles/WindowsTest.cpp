#include "BundleTestSupport.h"
#include "bundles/ksBundleManager.h"
#include "bundles/ksBundleThread.h"
#include "bundles/wBundle.h"
#include "bundles/wBundleManager.h"
#include "ui/SpellChecker.h"
#include "LayoutChecks.h"
#include "ui/WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QApplication>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kListJobs = QStringLiteral("entry:listJobs");

class ProgressWindowTest : public BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        wBundle::ResetCascadeForTesting();
        activities = std::make_unique<QListWidget>();
        wBundle::ActivitiesList = [this] { return activities.get(); };
    }
    void TearDown() override
    {
        for (auto& w : windows)
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wBundle::ActivitiesList = nullptr;
        BundleFixture::TearDown();
    }
    wBundle* open()
    {
        auto* w = new wBundle();
        windows.push_back(w);
        return w;
    }
    std::shared_ptr<ksBundleThread> idleThread(const ksBundlePtr& b)
    {
        return std::make_shared<ksBundleThread>(b, kListJobs, true, QString());
    }
    std::unique_ptr<QListWidget> activities;
    std::vector<QPointer<wBundle>> windows;
};

TEST_F(ProgressWindowTest, OpensCascadedAndClosedUp)
{
    // A screen with room for the whole cascade.
    layoutcheck::FakeArea roomy(QRect(0, 0, 1920, 1080));
    const int expected[] = {50, 100, 150, 200, 250, 300, 50};
    for (int e : expected) {
        wBundle* w = open();
        EXPECT_EQ(w->pos(), QPoint(e, e));
        EXPECT_EQ(w->height(), wBundle::kClosedHeight);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Bundle Running..."));
        EXPECT_EQ(w->LastOutLine, -1);
        EXPECT_TRUE(w->tThreadWatcher()->isActive());
        EXPECT_FALSE(w->tCloseTimer()->isActive());
        EXPECT_TRUE(w->chkAutoClose()->isChecked());
    }
    wBundle* w = windows.front();
    w->resize(600, 180);
    w->DisclosureTriangle1()->setChecked(true);
    EXPECT_EQ(w->size(), QSize(600, wBundle::kOpenHeight));
    w->DisclosureTriangle1()->setChecked(false);
    EXPECT_EQ(w->height(), wBundle::kClosedHeight);

    // On a screen the cascade would leave, the window stays on it.
    layoutcheck::FakeArea smallScreen(QRect(0, 0, 640, 360));
    wBundle::ResetCascadeForTesting();
    for (int i = 0; i < 6; ++i) {
        wBundle* shown = open();
        const QRect frame = shown->frameGeometry();
        EXPECT_TRUE(QRect(0, 0, 640, 360).contains(frame))
            << i << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

TEST_F(ProgressWindowTest, ShowsEveryLineAndReleasesTheActivitiesListOnCompletion)
{
    auto b = scriptBundle(QStringLiteral("P"), kListJobs, QStringLiteral("Status(\"step 1\")\nStatus(\"step 2\")\nPrint \"J\"\n"));
    b->Status(QStringLiteral("old line")); // from an earlier run
    app->Engine->MakeForeground(true, QStringLiteral("ksPreferences"));

    wBundle* w = open();
    w->tThreadWatcher_Action(); // no thread yet: nothing
    EXPECT_TRUE(activities->isEnabled());
    EXPECT_TRUE(w->TextArea1()->toPlainText().isEmpty());

    auto t = idleThread(b);
    w->BundleThread = t;
    w->tThreadWatcher_Action();
    EXPECT_FALSE(activities->isEnabled());
    EXPECT_EQ(w->TextArea1()->toPlainText(), QStringLiteral("[Script] old line\n"));
    EXPECT_EQ(w->LastOutLine, 0);
    w->tThreadWatcher_Action(); // no new line: nothing changes
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("[Script] old line"));

    t->start();
    ASSERT_TRUE(t->wait(30000));
    w->tThreadWatcher_Action();
    EXPECT_EQ(w->TextArea1()->toPlainText(),
              QStringLiteral("[Script] old line\n[Script] step 1\n[Script] step 2\nentry:listJobs done\n"));
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("entry:listJobs done"));
    EXPECT_FALSE(w->tThreadWatcher()->isActive());
    EXPECT_TRUE(w->tCloseTimer()->isActive());
    EXPECT_TRUE(activities->isEnabled());
}

TEST_F(ProgressWindowTest, PreferencesClosedLeavesTheListAlone)
{
    auto b = scriptBundle(QStringLiteral("P"), kListJobs, QStringLiteral("Print \"J\"\n"));
    int asked = 0;
    wBundle::ActivitiesList = [&] {
        ++asked;
        return activities.get();
    };
    wBundle* w = open();
    w->BundleThread = idleThread(b);
    w->tThreadWatcher_Action();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(activities->isEnabled());
}

TEST_F(ProgressWindowTest, ClosingBeforeCompletionGivesTheListBack)
{
    auto b = scriptBundle(QStringLiteral("P"), kListJobs, QStringLiteral("Print \"J\"\n"));
    app->Engine->MakeForeground(true, QStringLiteral("ksPreferences"));
    wBundle* w = open();
    w->BundleThread = idleThread(b);
    w->tThreadWatcher_Action();
    EXPECT_FALSE(activities->isEnabled());
    w->close();
    EXPECT_TRUE(activities->isEnabled());
}

TEST_F(ProgressWindowTest, CountdownClosesOnTheSixthTick)
{
    QPointer<wBundle> w = open();
    QStringList captions;
    for (int tick = 0; tick < 6 && w; ++tick) {
        w->tCloseTimer_Action();
        if (w)
            captions << w->chkAutoClose()->text();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Auto close in 5 seconds..."), QStringLiteral("Auto close in 4 seconds..."),
                                     QStringLiteral("Auto close in 3 seconds..."), QStringLiteral("Auto close in 2 seconds..."),
                                     QStringLiteral("Auto close in 1 seconds..."), QStringLiteral("Auto close in 0 seconds...")}));
    EXPECT_TRUE(w.isNull());

    // A new window counts from 5 again; unticking stops the countdown.
    wBundle* second = open();
    EXPECT_EQ(second->countdown(), 5);
    second->tCloseTimer()->start();
    second->tCloseTimer_Action();
    second->chkAutoClose()->setChecked(false);
    second->tCloseTimer_Action();
    EXPECT_EQ(second->chkAutoClose()->text(), QStringLiteral("Auto close when complete"));
    EXPECT_FALSE(second->tCloseTimer()->isActive());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(ProgressWindowTest, EndToEndThroughTheTimers)
{
    auto b = scriptBundle(QStringLiteral("E"), kListJobs, QStringLiteral("Status(\"working\")\nPrint \"J\"\n"));
    wBundle* w = open();
    auto t = idleThread(b);
    w->BundleThread = t;
    t->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->tThreadWatcher()->isActive(); }, 30000));
    EXPECT_EQ(w->TextArea1()->toPlainText(), QStringLiteral("[Script] working\nentry:listJobs done\n"));
}

class ManagerWindowTest : public BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        writeFile(path(QStringLiteral("app/kestrome")), "x");
        const QString bundles = path(QStringLiteral("data/Bundles"));
        makeBundle(QDir(bundles).filePath(QStringLiteral("A.ksbundle")), QStringLiteral("Alpha"),
                   {{QStringLiteral("entry:publish"), QStringLiteral("scripts/publish.xs")},
                    {QStringLiteral("app:startup"), QStringLiteral("start.xs")},
                    {QStringLiteral("entry:missing"), QStringLiteral("nothere.xs")},
                    {QStringLiteral("entry:deep"), QStringLiteral("no/such/dir.xs")},
                    {QStringLiteral("entry:up"), QStringLiteral("../../outside.xs")}},
                   {{QStringLiteral("scripts/publish.xs"), QStringLiteral("Print \"publish\"\r\n")},
                    {QStringLiteral("start.xs"), QStringLiteral("Print \"start\"\n")}});
        makeBundle(QDir(bundles).filePath(QStringLiteral("B.ksbundle")), QStringLiteral("Beta"));
        writeFile(path(QStringLiteral("data/outside.xs")), "secret");
        manager = std::make_unique<ksBundleManager>(path(QStringLiteral("app/kestrome")), path(QStringLiteral("data")));
        wBundleManager::ManagerSource = [this] { return manager.get(); };
    }
    void TearDown() override
    {
        if (wBundleManager* w = wBundleManager::Existing())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wBundleManager::ManagerSource = nullptr;
        BundleFixture::TearDown();
    }
    void choose(wBundleManager* w, int row)
    {
        w->lstBundles()->clearSelection();
        if (row >= 0)
            w->lstBundles()->topLevelItem(row)->setSelected(true);
    }
    void chooseHook(wBundleManager* w, const QString& hook)
    {
        const int i = w->cboHooks()->findText(hook);
        ASSERT_GE(i, 0);
        w->cboHooks()->setCurrentIndex(i);
        QMetaObject::invokeMethod(w->cboHooks(), "activated", Q_ARG(int, i));
    }
    std::unique_ptr<ksBundleManager> manager;
};

TEST_F(ManagerWindowTest, OpensOnceWithTheBundleList)
{
    wBundleManager* w = wBundleManager::Instance();
    EXPECT_EQ(wBundleManager::Instance(), w);
    EXPECT_EQ(analytics->pageViews(), QStringList{QStringLiteral("Bundle Manager")});
    EXPECT_TRUE(app->Engine->WindowIsOpen(QStringLiteral("wBundleManager")));
    ASSERT_EQ(w->lstBundles()->topLevelItemCount(), 2);
    EXPECT_EQ(w->lstBundles()->topLevelItem(0)->text(0), QStringLiteral("Alpha"));
    EXPECT_EQ(w->lstBundles()->topLevelItem(1)->text(0), QStringLiteral("Beta"));
    EXPECT_EQ(w->cboHooks()->count(), 0);
    EXPECT_TRUE(w->txtHandler()->toPlainText().isEmpty());
    EXPECT_FALSE(w->Loading);
    w->close();
    EXPECT_FALSE(app->Engine->WindowIsOpen(QStringLiteral("wBundleManager")));
}

TEST_F(ManagerWindowTest, ChoosingBundlesAndHooks)
{
    wBundleManager* w = wBundleManager::Instance();
    choose(w, 0);
    ASSERT_NE(w->SelectedBundle, nullptr);
    EXPECT_EQ(w->SelectedBundle->Name, QStringLiteral("Alpha"));
    ASSERT_EQ(w->cboHooks()->count(), 5);
    EXPECT_EQ(w->cboHooks()->itemText(0), QStringLiteral("entry:publish"));
    EXPECT_EQ(w->cboHooks()->itemData(0).toString(), QStringLiteral("scripts/publish.xs"));
    EXPECT_TRUE(w->txtHandler()->toPlainText().isEmpty());

    chooseHook(w, QStringLiteral("entry:publish"));
    EXPECT_EQ(w->txtHandler()->toPlainText(), QStringLiteral("Print \"publish\"\n"));
    EXPECT_FALSE(w->HandlerDirty);

    w->cboHooks()->setEditText(QStringLiteral("APP:STARTUP"));
    EXPECT_EQ(w->txtHandler()->toPlainText(), QStringLiteral("Print \"start\"\n"));
    w->cboHooks()->setEditText(QStringLiteral("no such hook"));
    EXPECT_EQ(w->txtHandler()->toPlainText(), QStringLiteral("Print \"start\"\n"));

    w->txtHandler()->insertPlainText(QStringLiteral("edit"));
    EXPECT_TRUE(w->HandlerDirty);
    // Missing file, a missing folder on the way and a path out of the bundle:
    // an empty text, no failure.
    for (const QString& hook : {QStringLiteral("entry:missing"), QStringLiteral("entry:deep"), QStringLiteral("entry:up")}) {
        w->txtHandler()->setPlainText(QStringLiteral("old"));
        chooseHook(w, hook);
        EXPECT_TRUE(w->txtHandler()->toPlainText().isEmpty()) << hook.toStdString();
        EXPECT_FALSE(w->HandlerDirty);
    }

    w->txtHandler()->insertPlainText(QStringLiteral("edit"));
    choose(w, 1);
    EXPECT_EQ(w->SelectedBundle->Name, QStringLiteral("Beta"));
    EXPECT_EQ(w->cboHooks()->count(), 0);
    EXPECT_TRUE(w->txtHandler()->toPlainText().isEmpty());
    EXPECT_TRUE(w->HandlerDirty);

    choose(w, -1);
    EXPECT_EQ(w->SelectedBundle, nullptr);
    EXPECT_EQ(w->cboHooks()->count(), 0);
}

} // namespace

namespace {

TEST_F(ProgressWindowTest, ClosingWhileTheHookWaitsForTheUserDoesNotBlock)
{
    GatePrompter gate;
    auto b = scriptBundle(QStringLiteral("W"), kListJobs, QStringLiteral("Print Input(\"job?\")\n"));
    QPointer<wBundle> w = open();
    std::weak_ptr<ksBundleThread> watch;
    {
        auto t = idleThread(b);
        watch = t;
        w->BundleThread = t;
        t->start();
    }
    ASSERT_TRUE(gate.entered.tryAcquire(1, 30000));
    // The window holds the last reference; closing it must not wait here for
    // a hook that waits for the user.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(watch.expired());
    gate.gate.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.expired(); }, 30000));
    EXPECT_EQ(b->StatusLines().last(), QStringLiteral("entry:listJobs done"));
}

} // namespace

TEST_F(ManagerWindowTest, ShowsItsMenuBarChecksSpellingAndClosesWithEscapeOrCtrlW)
{
    wBundleManager* w = wBundleManager::Instance();
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->geometry().bottom(), w->lstBundles()->mapTo(w, QPoint(0, 0)).y());
    EXPECT_TRUE(w->menuHandlers().Has(QStringLiteral("CloseWindow")));
    // The controls keep their designed places below the bar.
    EXPECT_EQ(w->txtHandler()->geometry(), QRect(167, 95, 434, 332));
    EXPECT_NE(ui::SpellChecker::of(w->txtHandler()), nullptr);

    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
        SCOPED_TRACE(key.toString().toStdString());
        w = wBundleManager::Instance();
        choose(w, 0);
        chooseHook(w, QStringLiteral("entry:publish"));
        w->txtHandler()->setFocus();
        QTest::keyClicks(w->txtHandler(), QStringLiteral("edited"));
        ASSERT_TRUE(w->HandlerDirty);
        QApplication::setActiveWindow(w);
        // Closing asks nothing, whatever was typed.
        QTest::keySequence(w->txtHandler(), key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(wBundleManager::Existing(), nullptr);
        EXPECT_FALSE(app->Engine->WindowIsOpen(QStringLiteral("wBundleManager")));
    }
}

// 1280 x 720 at scale 2 (640 x 360): the progress window closed up and open,
// and the Bundle Manager with a bundle and a hook chosen: no control on
// another, none off its area, no text cut.
TEST_F(ProgressWindowTest, NoControlCoversAnotherOnASmallScreen)
{
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    wBundle* w = open();
    QCoreApplication::sendPostedEvents();
    for (bool disclosed : {false, true}) {
        SCOPED_TRACE(disclosed ? "open" : "closed up");
        w->DisclosureTriangle1()->setChecked(disclosed);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(area.contains(w->frameGeometry()));
        layoutcheck::ExpectNoControlCoversAnother(w);
    }
}

TEST_F(ManagerWindowTest, NoControlCoversAnotherOnASmallScreen)
{
    const QRect area(0, 0, 640, 360);
    layoutcheck::FakeArea screen(area);
    wBundleManager* w = wBundleManager::Instance();
    QCoreApplication::sendPostedEvents();
    choose(w, 0);
    chooseHook(w, QStringLiteral("entry:publish"));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    layoutcheck::ExpectNoControlCoversAnother(w);
}
