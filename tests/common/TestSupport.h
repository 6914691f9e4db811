#pragma once
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QByteArray>
#include <QString>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <deque>

#include "platform/db/SQLiteDatabase.h"
#include <gtest/gtest.h>

namespace testsupport {

// Answers every dialog without showing it and remembers what was asked.
class RecordingPrompter : public platform::Prompter {
public:
    RecordingPrompter();
    ~RecordingPrompter() override;
    void MessageBox(const QString& text) override;
    // Recorded among the messages; its icon in messageIcons.
    void ErrorBox(const QString& text, platform::MessageDialogSpec::Icon icon) override;
    platform::DialogButton MessageDialog(const platform::MessageDialogSpec& spec) override;
    QString InputBox(const platform::InputBoxRequest& request) override;

    QStringList messages() const;
    // The icon of each message in turn: None for a plain box.
    QList<platform::MessageDialogSpec::Icon> messageIcons() const;
    QList<platform::MessageDialogSpec> dialogs() const;
    // Answers given to MessageDialog in turn; None once they are used up.
    void queueAnswer(platform::DialogButton answer);
    // Input boxes asked so far, and the answers given to them in turn (the
    // empty text, as Cancel, once they are used up).
    QList<platform::InputBoxRequest> inputBoxes() const;
    void queueInputAnswer(const QString& answer);
    // Save dialogs asked so far, and the paths given to them in turn (the
    // empty text, as Cancel, once they are used up).
    QString SaveFileDialog(const platform::SaveFileRequest& request) override;
    QList<platform::SaveFileRequest> saveDialogs() const;
    void queueSaveAnswer(const QString& path);

private:
    mutable QMutex m_mutex;
    QStringList m_messages;
    QList<platform::MessageDialogSpec::Icon> m_messageIcons;
    platform::MessageDialogSpec::Icon m_nextIcon = platform::MessageDialogSpec::Icon::None;
    QList<platform::MessageDialogSpec> m_dialogs;
    std::deque<platform::DialogButton> m_answers;
    QList<platform::InputBoxRequest> m_inputBoxes;
    std::deque<QString> m_inputAnswers;
    QList<platform::SaveFileRequest> m_saveDialogs;
    std::deque<QString> m_saveAnswers;
    platform::Prompter* m_previous = nullptr;
};

// A clock that stands still unless told to move; sleeping advances it.
class FakeClock : public platform::Clock {
public:
    explicit FakeClock(const QDateTime& start = QDateTime(QDate(2024, 3, 7), QTime(9, 30, 0)));
    ~FakeClock() override;
    QDateTime now() const override;
    qint64 msecsSinceEpoch() const override { return now().toMSecsSinceEpoch(); }
    double microseconds() const override;
    void sleep(double seconds) override;
    void advance(double seconds);
    void setMicroseconds(double us);

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
    double m_us = 1000.0;
    platform::Clock* m_previous = nullptr;
};

// A private XDG_DATA_HOME for the lifetime of the object, so the program's
// application-data folder lands in a temporary folder.
class TempAppData {
public:
    TempAppData();
    ~TempAppData();
    QString root() const { return m_dir.path(); }
    // <root>/Kestrome
    QString appDataFolder() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldValue;
    bool m_hadValue = false;
};

// Sets an environment variable for the life of the object (nullptr unsets
// it), and puts back what was there before.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Sets the process's time zone (TZ) for the life of the object; nullptr
// stands for the machine's own zone.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) : m_tz("TZ", zone) { tzset(); }

private:
    // Members end in reverse order: TZ is put back first, then read again.
    struct Reread {
        ~Reread() { tzset(); }
    } m_reread;
    EnvScope m_tz;
};

// Makes an SQLite file with the given statements (each run on its own); a
// statement that fails fails the test that asked for the file.
inline QString makeDatabase(const QTemporaryDir& dir, const QString& name, const QStringList& statements)
{
    const QString path = dir.filePath(name);
    auto db = platform::db::Database::create();
    db->DatabaseFile = path;
    if (!db->CreateDatabaseFile())
        ADD_FAILURE() << db->ErrorMessage().toStdString();
    for (const QString& s : statements) {
        db->SQLExecute(s);
        if (db->Error())
            ADD_FAILURE() << s.toStdString() << ": " << db->ErrorMessage().toStdString();
    }
    db->Close();
    return path;
}

} // namespace testsupport

#include <ostream>

// Readable QString values in GoogleTest messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
