#include "capture/SaveFailureLog.h"

namespace capture {

QString momentText(const QTime& time)
{
    return time.toString(QStringLiteral("H:mm:ss"));
}

void SaveFailureLog::notSaved(const QString& path, const QTime& time, const QString& reason)
{
    if (m_files++ == 0) {
        m_moments = 1;
        m_first = m_last = time;
        m_log(QStringLiteral("ERROR: Couldn't save image ") + path + QStringLiteral(" (") + reason
              + QStringLiteral("); more screenshots may not be saved until the disk takes them again"));
        return;
    }
    if (time != m_last)
        ++m_moments;
    m_last = time;
}

void SaveFailureLog::saved()
{
    if (m_files == 0)
        return;
    const QString text = QStringLiteral("Screenshots are saved again: ") + QString::number(m_files)
                         + (m_files == 1 ? QStringLiteral(" screenshot of ") : QStringLiteral(" screenshots of "))
                         + QString::number(m_moments)
                         + (m_moments == 1 ? QStringLiteral(" capture moment") : QStringLiteral(" capture moments"))
                         + QStringLiteral(" could not be saved (") + momentText(m_first)
                         + (m_moments == 1 ? QString() : QStringLiteral(" to ") + momentText(m_last)) + QStringLiteral(")");
    m_files = 0;
    m_moments = 0;
    m_log(text);
}

} // namespace capture
