#include "WindowManagerDisplay.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace wmtest {
namespace {

bool g_running = false;

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<long> numbersAfterEquals(const QString& text)
{
    QList<long> numbers;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return numbers;
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    for (auto it = number.globalMatch(text.mid(eq + 1)); it.hasNext();)
        numbers << it.next().captured().toLong();
    return numbers;
}

QString hex(unsigned long window) { return QStringLiteral("0x") + QString::number(window, 16); }

// Polls until ready() holds or the time is up (a loaded machine is slow to
// start an X server).
template <typename F>
bool waitFor(F ready, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

WindowManagerDisplay::~WindowManagerDisplay() { stop(); }

bool WindowManagerDisplay::start(int width, int height, QString* error)
{
    for (int n = 150; n < 200; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        const QString name = QStringLiteral(":%1").arg(n);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp")});
        if (!m_server.waitForStarted(20000)) {
            *error = QStringLiteral("Xvfb does not start (is it installed?)");
            return false;
        }
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!waitFor([&] { return QFile::exists(socket) || m_server.state() == QProcess::NotRunning; }, 30000)
            || m_server.state() == QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
            continue; // taken meanwhile: the next one
        }
        m_name = name;
        break;
    }
    if (m_name.isEmpty()) {
        *error = QStringLiteral("no free X display");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    m_manager.setProcessEnvironment(env);
    m_manager.setStandardOutputFile(QProcess::nullDevice());
    m_manager.setStandardErrorFile(QProcess::nullDevice());
    m_manager.start(QStringLiteral("openbox"), {});
    if (!m_manager.waitForStarted(20000)) {
        *error = QStringLiteral("openbox does not start (is it installed?)");
        stop();
        return false;
    }
    qputenv("DISPLAY", m_name.toLatin1());
    // openbox manages the screen once it names itself on the root window.
    const bool managed = waitFor(
        [&] {
            return m_manager.state() == QProcess::NotRunning
                || run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                       .contains(QLatin1String("window id"));
        },
        60000);
    if (!managed || m_manager.state() == QProcess::NotRunning) {
        *error = QStringLiteral("openbox does not manage the display");
        stop();
        return false;
    }
    return true;
}

void WindowManagerDisplay::stop()
{
    for (QProcess* p : {&m_manager, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

bool displayRunning() { return g_running; }
void setDisplayRunning(bool running) { g_running = running; }

std::optional<QMargins> frameExtentsOf(unsigned long window)
{
    const QList<long> n = numbersAfterEquals(
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), hex(window), QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (n.size() < 4)
        return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(n[0]), int(n[2]), int(n[1]), int(n[3]));
}

std::optional<QRect> frameOf(unsigned long window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex(window)});
    if (!info.contains(QLatin1String("IsViewable")))
        return std::nullopt;
    const std::optional<QMargins> extents = frameExtentsOf(window);
    if (!extents)
        return std::nullopt;
    auto field = [&](const char* label) -> std::optional<int> {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        const QRegularExpressionMatch m = re.match(info);
        if (!m.hasMatch())
            return std::nullopt;
        return m.captured(1).toInt();
    };
    const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
    const auto w = field("Width"), h = field("Height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h).marginsAdded(*extents);
}

QRect workArea()
{
    const QList<long> n = numbersAfterEquals(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    if (n.size() < 4)
        return QRect();
    return QRect(int(n[0]), int(n[1]), int(n[2]), int(n[3]));
}

unsigned long transientFor(unsigned long window)
{
    const QString text = run(QStringLiteral("xprop"), {QStringLiteral("-id"), hex(window), QStringLiteral("WM_TRANSIENT_FOR")});
    static const QRegularExpression id(QStringLiteral("#\\s*(0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch m = id.match(text);
    return m.hasMatch() ? m.captured(1).toULong(nullptr, 16) : 0;
}

} // namespace wmtest
