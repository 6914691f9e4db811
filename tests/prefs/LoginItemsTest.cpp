#include "PrefsTestSupport.h"

#include "prefs/LoginItems.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

TEST(LoginItemsExec, ProgramPathIsQuoted)
{
    EXPECT_EQ(LoginItems::ExecValue(QStringLiteral("/opt/Kestrome/Kestrome")), QStringLiteral("\"/opt/Kestrome/Kestrome\""));
    EXPECT_EQ(LoginItems::ExecValue(QStringLiteral("/home/a b/$x`y\"z%1")),
              QStringLiteral("\"/home/a b/\\\\$x\\\\`y\\\\\"z%%1\""));
    EXPECT_EQ(LoginItems::ExecValue(QStringLiteral("/bad\npath")), QString());
}

TEST_F(PrefsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    ksPreferences* w = open();
    EXPECT_FALSE(w->chkLaunchAtLogin()->isChecked());
    clearEvents();
    w->chkLaunchAtLogin()->setChecked(true);

    const QString entry = QDir(config.path()).filePath(QStringLiteral("autostart/Kestrome.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QStringLiteral("\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Name=Wexmoor Zoruvudiror\n")));
    EXPECT_EQ(f->messages().last(), QStringLiteral("OK"));
    EXPECT_EQ(events(), QStringList{QStringLiteral("event|Launch At Login|App|1|Preferences-Button")});

    LoginItems items;
    const auto snapshot = items.Snapshot();
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(items.Resolve(snapshot[0]), QCoreApplication::applicationFilePath());

    // The next window opens ticked; unticking removes the entry.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = open();
    EXPECT_TRUE(w->chkLaunchAtLogin()->isChecked());
    w->chkLaunchAtLogin()->setChecked(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(f->messages().contains(QStringLiteral("Searching existing items:")));
    EXPECT_EQ(f->messages().last(), QStringLiteral("Removed"));
    EXPECT_TRUE(f->prompter.messages().isEmpty());

    // Unticking with no entry of ours: the failure event and the message.
    {
        QDir().mkpath(QDir(config.path()).filePath(QStringLiteral("autostart")));
        QFile other(QDir(config.path()).filePath(QStringLiteral("autostart/other.desktop")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/other --flag\n");
    }
    w->chkLaunchAtLogin()->setChecked(true);
    QFile::remove(entry);
    clearEvents();
    w->chkLaunchAtLogin()->setChecked(false);
    EXPECT_TRUE(f->messages().contains(QStringLiteral("other")));
    EXPECT_EQ(events(), (QStringList{QStringLiteral("event|Launch At Login|App|0|Preferences-Button"),
                                     QStringLiteral("event|Launch At Login Failed|App|2|Error")}));
    ASSERT_EQ(f->prompter.messages().size(), 1);
    EXPECT_TRUE(f->prompter.messages()[0].startsWith(
        QStringLiteral("We could not automatically remove the app from the login items list.\n\nTo do this manually:\n")));
    EXPECT_TRUE(QFile::exists(QDir(config.path()).filePath(QStringLiteral("autostart/other.desktop"))));
}

TEST_F(PrefsTest, LaunchAtLoginFailureShowsTheRegistrationMessage)
{
    // The autostart folder cannot be made: a file stands in its place.
    {
        QFile blocker(QDir(config.path()).filePath(QStringLiteral("autostart")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ksPreferences* w = open();
    clearEvents();
    w->chkLaunchAtLogin()->setChecked(true);
    EXPECT_EQ(f->messages().last(), QStringLiteral("Failed: -1"));
    EXPECT_EQ(events(), (QStringList{QStringLiteral("event|Launch At Login|App|1|Preferences-Button"),
                                     QStringLiteral("event|Launch At Login Failed|App|1|Error")}));
    ASSERT_EQ(f->prompter.messages().size(), 1);
    EXPECT_TRUE(f->prompter.messages()[0].endsWith(QStringLiteral("  5. Find Kestrome in your Applications folder\n  6. Click Add")));
    EXPECT_TRUE(w->chkLaunchAtLogin()->isChecked());
}
