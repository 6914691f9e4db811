#include "AppTestSupport.h"
#include "app/NamedStrings.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(EngineLog, LineFormatAndCategories)
{
    EngineFixture f;
    Engine& e = f.engine();
    const QString prefix = QLatin1Char('[') + Engine::logTimeStamp(f.clock.now()) + QStringLiteral("] ");

    e.Log(QStringLiteral("app"), QStringLiteral("hello"), false);
    ASSERT_EQ(e.AppLog.size(), 1);
    EXPECT_EQ(e.AppLog.at(0), prefix + QStringLiteral("hello"));
    EXPECT_EQ(f.debugLog.lines(), QStringList{prefix + QStringLiteral("hello")});

    // Any other category is a bad stream: an error line first, then the line;
    // the debug log gets only the line.
    f.debugLog.clear();
    e.Log(QStringLiteral("SQL"), QStringLiteral("select"), false);
    ASSERT_EQ(e.AppLog.size(), 3);
    EXPECT_EQ(e.AppLog.at(1), prefix + QStringLiteral("ERROR: Bad Log Stream SQL"));
    EXPECT_EQ(e.AppLog.at(2), prefix + QStringLiteral("select"));
    EXPECT_EQ(f.debugLog.lines(), QStringList{prefix + QStringLiteral("select")});

    e.Log(QStringLiteral("APP"), QString(), false);
    EXPECT_EQ(e.AppLog.at(3), prefix);
    EXPECT_TRUE(e.AppLog.at(3).endsWith(QStringLiteral("] ")));

    EXPECT_EQ(f.logWindowShown, 0);
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

TEST(EngineLog, ShowOpensLogWindowThenMessageWithoutPrefix)
{
    EngineFixture f;
    f.engine().Log(QStringLiteral("APP"), QStringLiteral("Something failed"), true);
    EXPECT_EQ(f.engine().AppLog.size(), 1);
    EXPECT_EQ(f.logWindowShown, 1);
    EXPECT_EQ(f.prompter.messages(), QStringList{QStringLiteral("Something failed")});
}

TEST(EngineLog, AppendsFromManyThreadsKeepEveryLine)
{
    EngineFixture f;
    constexpr int kThreads = 4, kLines = 2000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&f, t] {
            for (int i = 0; i < kLines; ++i)
                f.engine().Log(QStringLiteral("APP"), QStringLiteral("t%1 line %2").arg(t).arg(i), false);
        }));
        threads.back()->start();
    }
    for (auto& th : threads)
        th->wait();
    EXPECT_EQ(f.engine().AppLog.size(), kThreads * kLines);
    EXPECT_EQ(f.engine().AppLog.linesFrom(kThreads * kLines - 5).size(), 5);
}

TEST(EngineLog, HasErrorsLooksAtNewestElevenLines)
{
    struct Case {
        const char* name;
        QList<int> errorLines; // indices of "ScriptError" lines among 12
        QList<bool> calls;
    };
    const Case cases[] = {
        {"oldest line is out of reach", {0}, {false}},
        {"one error is reported once", {5}, {true, false, false}},
        {"two errors alternate", {3, 9}, {true, true, true, true}},
        {"index 1 is the lowest examined", {1}, {true, false}},
        {"no error", {}, {false}},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        for (int i = 0; i < 12; ++i)
            f.engine().Log(QStringLiteral("APP"), c.errorLines.contains(i) ? QStringLiteral("scripterror in hook") : QStringLiteral("fine"), false);
        for (int k = 0; k < c.calls.size(); ++k)
            EXPECT_EQ(f.engine().HasErrors(), c.calls[k]) << c.name << " call " << k;
    }
    EngineFixture empty;
    EXPECT_FALSE(empty.engine().HasErrors());
}

TEST(EngineMarks, ModeSwitchesOnlyOnFirstOpenAndLastClose)
{
    EngineFixture f;
    Engine& e = f.engine();
    e.ForegroundFlags = std::make_unique<NamedStrings>();

    e.MakeForeground(true, QStringLiteral("ksBrowser"));
    e.MakeForeground(true, QStringLiteral("ksLog"));
    e.MakeForeground(false, QStringLiteral("ksBrowser"));
    EXPECT_EQ(f.modes, (QList<int>{1}));
    EXPECT_EQ(e.CountForegroundWindows(), 1);
    e.MakeForeground(false, QStringLiteral("KSLOG")); // same mark in another case
    EXPECT_EQ(f.modes, (QList<int>{1, 4}));
    EXPECT_EQ(e.CountForegroundWindows(), 0);
    EXPECT_EQ(f.broughtToFront, 2);

    // The same name twice: one switch, brought to the front twice.
    f.modes.clear();
    f.broughtToFront = 0;
    e.MakeForeground(true, QStringLiteral("ksAbout"));
    e.MakeForeground(true, QStringLiteral("ksabout"));
    EXPECT_EQ(f.modes, (QList<int>{1}));
    EXPECT_EQ(f.broughtToFront, 2);
    EXPECT_TRUE(e.WindowIsOpen(QStringLiteral("KSABOUT")));
    e.MakeForeground(false, QStringLiteral("ksAbout"));

    // Closing a name never opened stores "0" and asks for the background mode again.
    f.modes.clear();
    e.MakeForeground(false, QStringLiteral("ksReports3"));
    EXPECT_EQ(f.modes, (QList<int>{4}));
    EXPECT_EQ(e.ForegroundFlags->Get(QStringLiteral("ksReports3"), QStringLiteral("missing")), QStringLiteral("0"));
    EXPECT_FALSE(e.WindowIsOpen(QStringLiteral("ksPreferences")));
}

TEST(EngineMarks, FailedSwitchIsLoggedAndMarkStillSet)
{
    EngineFixture f;
    f.transformResult = -50;
    Engine& e = f.engine();
    e.ForegroundFlags = std::make_unique<NamedStrings>();
    e.MakeForeground(true, QStringLiteral("ksLog"));
    EXPECT_TRUE(e.WindowIsOpen(QStringLiteral("ksLog")));
    EXPECT_EQ(f.broughtToFront, 1);
    e.MakeForeground(false, QStringLiteral("ksLog"));
    EXPECT_EQ(f.messages(), (QStringList{QStringLiteral("Transform to Foreground failed"), QStringLiteral("Transform to UIElement failed")}));
}

} // namespace
