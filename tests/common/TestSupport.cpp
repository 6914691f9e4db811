#include "TestSupport.h"

#include <QDir>
#include <QStandardPaths>

namespace testsupport {

RecordingPrompter::RecordingPrompter()
{
    m_previous = platform::setPrompter(this);
}

RecordingPrompter::~RecordingPrompter()
{
    platform::setPrompter(m_previous);
}

void RecordingPrompter::MessageBox(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_messages << text;
    m_messageIcons << m_nextIcon;
    m_nextIcon = platform::MessageDialogSpec::Icon::None;
}

void RecordingPrompter::ErrorBox(const QString& text, platform::MessageDialogSpec::Icon icon)
{
    {
        QMutexLocker lock(&m_mutex);
        m_nextIcon = icon;
    }
    // Through MessageBox, so prompters built on this one see error boxes too.
    MessageBox(text);
}

QList<platform::MessageDialogSpec::Icon> RecordingPrompter::messageIcons() const
{
    QMutexLocker lock(&m_mutex);
    return m_messageIcons;
}

platform::DialogButton RecordingPrompter::MessageDialog(const platform::MessageDialogSpec& spec)
{
    QMutexLocker lock(&m_mutex);
    m_dialogs << spec;
    if (m_answers.empty())
        return platform::DialogButton::None;
    const auto answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QString RecordingPrompter::InputBox(const platform::InputBoxRequest& request)
{
    QMutexLocker lock(&m_mutex);
    m_inputBoxes << request;
    if (m_inputAnswers.empty())
        return QString();
    const QString answer = m_inputAnswers.front();
    m_inputAnswers.pop_front();
    return answer;
}

QList<platform::InputBoxRequest> RecordingPrompter::inputBoxes() const
{
    QMutexLocker lock(&m_mutex);
    return m_inputBoxes;
}

void RecordingPrompter::queueInputAnswer(const QString& answer)
{
    QMutexLocker lock(&m_mutex);
    m_inputAnswers.push_back(answer);
}

QString RecordingPrompter::SaveFileDialog(const platform::SaveFileRequest& request)
{
    QMutexLocker lock(&m_mutex);
    m_saveDialogs << request;
    if (m_saveAnswers.empty())
        return QString();
    const QString answer = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return answer;
}

QList<platform::SaveFileRequest> RecordingPrompter::saveDialogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_saveDialogs;
}

void RecordingPrompter::queueSaveAnswer(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_saveAnswers.push_back(path);
}

QStringList RecordingPrompter::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QList<platform::MessageDialogSpec> RecordingPrompter::dialogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_dialogs;
}

void RecordingPrompter::queueAnswer(platform::DialogButton answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back(answer);
}

FakeClock::FakeClock(const QDateTime& start) : m_now(start)
{
    m_previous = platform::setClock(this);
}

FakeClock::~FakeClock()
{
    platform::setClock(m_previous);
}

QDateTime FakeClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

double FakeClock::microseconds() const
{
    QMutexLocker lock(&m_mutex);
    return m_us;
}

void FakeClock::sleep(double seconds)
{
    advance(seconds);
}

void FakeClock::advance(double seconds)
{
    QMutexLocker lock(&m_mutex);
    m_now = m_now.addMSecs(static_cast<qint64>(seconds * 1000));
    m_us += seconds * 1e6;
}

void FakeClock::setMicroseconds(double us)
{
    QMutexLocker lock(&m_mutex);
    m_us = us;
}

TempAppData::TempAppData()
{
    m_hadValue = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_oldValue = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
}

TempAppData::~TempAppData()
{
    if (m_hadValue)
        qputenv("XDG_DATA_HOME", m_oldValue);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString TempAppData::appDataFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("Kestrome"));
}

} // namespace testsupport
