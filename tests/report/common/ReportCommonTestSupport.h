#pragma once
#include "platform/Prompter.h"
#include "report/common/CredentialStore.h"
#include "report/common/PreferencesModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace reporttest {

// A credential store in memory, with or without a working desktop store.
// With `held` set, every call waits until the test lets it answer (release),
// as a desktop store that is slow to answer does.
class FakeCredentialStore : public reportcommon::CredentialStore {
public:
    bool available = true;
    QMap<QString, QString> entries;  // "service/account" -> secret
    int writes = 0;
    std::atomic<bool> held{false};
    std::atomic<int> callsWaiting{0};
    std::atomic<int> answers{0};

    void release(int calls = 1) { m_gate.release(calls); }

    Result read(const QString& service, const QString& account, QString* secret) override
    {
        hold();
        QMutexLocker l(&m_lock);
        ++answers;
        if (!available)
            return Result::Unavailable;
        const auto it = entries.constFind(service + u'/' + account);
        if (it == entries.cend())
            return Result::NotFound;
        *secret = *it;
        return Result::Ok;
    }
    Result write(const QString& service, const QString& account, const QString& secret) override
    {
        hold();
        QMutexLocker l(&m_lock);
        ++answers;
        ++writes;
        if (!available)
            return Result::Unavailable;
        entries.insert(service + u'/' + account, secret);
        return Result::Ok;
    }

private:
    void hold()
    {
        if (!held)
            return;
        ++callsWaiting;
        m_gate.tryAcquire(1, 60000);
        --callsWaiting;
    }
    QMutex m_lock;
    QSemaphore m_gate;
};

// Records every dialog and answers with the buttons queued in `answers`
// (None once they run out).
class FakePrompter : public platform::Prompter {
public:
    std::vector<QString> boxes;
    // The icon of each box: None for the plain one.
    std::vector<platform::MessageDialogSpec::Icon> boxIcons;
    std::vector<platform::MessageDialogSpec> dialogs;
    std::vector<platform::DialogButton> answers;

    void MessageBox(const QString& text) override
    {
        boxes.push_back(text);
        boxIcons.push_back(platform::MessageDialogSpec::Icon::None);
    }
    void ErrorBox(const QString& text, platform::MessageDialogSpec::Icon icon) override
    {
        boxes.push_back(text);
        boxIcons.push_back(icon);
    }
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override
    {
        dialogs.push_back(spec);
        if (answers.empty())
            return platform::DialogButton::None;
        const platform::DialogButton b = answers.front();
        answers.erase(answers.begin());
        return b;
    }
};

// A fresh run of the report settings in a private data folder.
class ReportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        m_oldName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("Kestrome"));
        m_oldStore = reportcommon::setCredentialStore(&store);
        m_oldPrompter = platform::setPrompter(&prompter);
        PreferencesModule::ResetForTesting();
    }
    void TearDown() override
    {
        // No call of this test's store may still be on its way.
        if (store.held) {
            store.held = false;
            store.release(100);
        }
        EXPECT_TRUE(reportcommon::waitForCredentialThread(60000));
        PreferencesModule::ResetForTesting();
        platform::setPrompter(m_oldPrompter);
        reportcommon::setCredentialStore(m_oldStore);
        QCoreApplication::setApplicationName(m_oldName);
        qputenv("XDG_DATA_HOME", m_oldXdg);
    }

    // Starts a new run: the store is loaded again from the file.
    void restart() { PreferencesModule::ResetForTesting(); }
    // Lets the credential store answer what was asked of it so far, and the
    // main thread take the answers.
    static void settle()
    {
        ASSERT_TRUE(reportcommon::waitForCredentialThread(60000));
        QCoreApplication::sendPostedEvents();
    }
    // Starts the settings' first use and waits for the password's read.
    static void loadAndSettle()
    {
        (void)PreferencesModule::PasswordKnown();
        settle();
        ASSERT_TRUE(PreferencesModule::PasswordKnown());
    }

    QString dataFolder() const { return QDir(m_home.path()).filePath(QStringLiteral("Kestrome")); }
    QString prefsPath() const { return QDir(dataFolder()).filePath(QStringLiteral("Kestrome Preferences.json")); }
    QByteArray prefsText() const
    {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writePrefsText(const QByteArray& text)
    {
        QDir().mkpath(dataFolder());
        QFile f(prefsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    FakeCredentialStore store;
    FakePrompter prompter;

private:
    QTemporaryDir m_home;
    QByteArray m_oldXdg;
    QString m_oldName;
    reportcommon::CredentialStore* m_oldStore = nullptr;
    platform::Prompter* m_oldPrompter = nullptr;
};

} // namespace reporttest
