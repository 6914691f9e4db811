#include "AppTestSupport.h"
#include "app/NamedStrings.h"

#include <QThread>
#include <algorithm>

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

TEST(EngineLog, HasErrorsReportsALineOnceAlsoWhenOlderLinesAreDropped)
{
    EngineFixture f;
    for (qsizetype i = 1; i < AppLogList::kMaxLines; ++i)
        f.engine().Log(QStringLiteral("APP"), QStringLiteral("fine"), false);
    f.engine().Log(QStringLiteral("APP"), QStringLiteral("ScriptError in hook"), false);
    EXPECT_TRUE(f.engine().HasErrors());
    const qint64 droppedBefore = f.engine().AppLog.dropped();
    f.engine().Log(QStringLiteral("APP"), QStringLiteral("fine"), false);
    ASSERT_GT(f.engine().AppLog.dropped(), droppedBefore); // the oldest lines went, the error is still among the newest
    EXPECT_FALSE(f.engine().HasErrors());
    f.engine().Log(QStringLiteral("APP"), QStringLiteral("another ScriptError"), false);
    EXPECT_TRUE(f.engine().HasErrors());
}

// The log keeps its newest lines within a bound of lines and bytes and says
// once, in its first line, how many older ones went.
TEST(AppLog, KeepsTheNewestLinesWithinItsBound)
{
    struct Case {
        const char* name;
        qsizetype maxLines, maxBytes;
        int lines, lineBytes;
    };
    const Case cases[] = {
        {"under both bounds", 100, 1 << 20, 99, 40},
        {"by lines, within one block", 50, 1 << 20, 120, 40},
        {"by lines, over many blocks", 10000, 1 << 30, 30000, 40},
        {"by bytes", 1 << 20, 200 * 1000, 20000, 100},
        {"one line larger than the bound", 100, 500, 3, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppLogList log(c.maxLines, c.maxBytes);
        QStringList all;
        for (int i = 0; i < c.lines; ++i) {
            QString line = QStringLiteral("[Mar 7, 2024 9:30:%1 AM] %2 ").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
            line += QString(c.lineBytes - line.size(), QLatin1Char('x'));
            all << line;
            log.append(line);
        }
        const QStringList snap = log.snapshot();
        ASSERT_EQ(snap.size(), log.size());
        const qint64 dropped = log.dropped();
        const qsizetype kept = dropped > 0 ? snap.size() - 1 : snap.size();
        EXPECT_EQ(dropped + kept, c.lines);
        // The newest lines, in order, with nothing lost in between.
        EXPECT_EQ(snap.mid(snap.size() - kept), all.mid(c.lines - kept));
        qsizetype bytes = 0;
        for (const QString& l : snap.mid(snap.size() - kept))
            bytes += l.toUtf8().size();
        if (kept > 1) {
            EXPECT_LE(bytes, c.maxBytes);
        }
        EXPECT_LE(snap.size(), std::max<qsizetype>(c.maxLines, 2));
        if (c.lines <= c.maxLines && qsizetype(c.lines) * c.lineBytes <= c.maxBytes) {
            EXPECT_EQ(dropped, 0);
            continue;
        }
        ASSERT_GT(dropped, 0);
        // The note carries the time of the newest dropped line, so the log
        // still reads in time order.
        const QString& newestDropped = all[int(dropped) - 1];
        const QString stamp = newestDropped.left(newestDropped.indexOf(QStringLiteral("] ")) + 2);
        EXPECT_EQ(snap[0], stamp + QString::number(dropped) + QStringLiteral(" older log lines were dropped"));
        EXPECT_EQ(log.at(0), snap[0]);
        EXPECT_EQ(log.at(1), snap[1]);
        EXPECT_EQ(log.linesFrom(1), snap.mid(1));
        EXPECT_EQ(log.linesFrom(snap.size() - 2), snap.mid(snap.size() - 2));
        EXPECT_EQ(log.joinedFrom(snap.size() - 1), snap.last() + QLatin1Char('\n'));
        EXPECT_EQ(snap.filter(QStringLiteral("older log lines were dropped")).size(), 1);

        // A follower sees the same thing by line numbers.
        const AppLogList::Tail all0 = log.tailFrom(0);
        EXPECT_EQ(all0.dropped, dropped);
        EXPECT_EQ(all0.end, c.lines);
        EXPECT_EQ(all0.note, snap[0]);
        EXPECT_EQ(all0.lines, snap.mid(1));
        EXPECT_EQ(log.tailFrom(c.lines - 1).lines, QStringList{all.last()});
        EXPECT_TRUE(log.tailFrom(c.lines).lines.isEmpty());
    }
}

TEST(AppLog, TheEnginesLogStopsAtOneHundredThousandLines)
{
    EngineFixture f;
    for (int i = 0; i < 100000; ++i)
        f.engine().AppLog.append(QStringLiteral("[x] line %1").arg(i));
    EXPECT_EQ(f.engine().AppLog.size(), 100000);
    EXPECT_EQ(f.engine().AppLog.dropped(), 0);
    f.engine().Log(QStringLiteral("APP"), QStringLiteral("one more"), false);
    const QStringList snap = f.engine().AppLog.snapshot();
    EXPECT_LE(snap.size(), 100000);
    EXPECT_TRUE(snap.last().endsWith(QStringLiteral("] one more")));
    EXPECT_EQ(snap[0], QStringLiteral("[x] %1 older log lines were dropped").arg(f.engine().AppLog.dropped()));
    EXPECT_EQ(snap[1], QStringLiteral("[x] line %1").arg(f.engine().AppLog.dropped()));

    // 32 MB of long lines is the other bound.
    const QString kilobyte(1024, QLatin1Char('k'));
    for (int i = 0; i < 40 * 1024; ++i)
        f.engine().AppLog.append(kilobyte);
    qint64 bytes = 0;
    const QStringList big = f.engine().AppLog.snapshot();
    for (const QString& l : big.mid(1))
        bytes += l.size();
    EXPECT_LE(bytes, 32 * 1024 * 1024);
    EXPECT_GT(bytes, 27 * 1024 * 1024); // whole blocks of 4096 lines go at a time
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
