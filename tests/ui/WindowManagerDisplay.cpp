#include "WindowManagerDisplay.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wmtest {
namespace {

bool g_running = false;

// Runs a program and returns what it printed (plain POSIX: this also runs
// before the application object exists).
QString run(const QString& program, const QStringList& args)
{
    QString command = program;
    for (const QString& a : args)
        command += QStringLiteral(" '") + a + QLatin1Char('\'');
    command += QStringLiteral(" 2>/dev/null");
    FILE* pipe = ::popen(command.toLocal8Bit().constData(), "r");
    if (!pipe)
        return QString();
    QByteArray out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, qsizetype(n));
    ::pclose(pipe);
    return QString::fromLocal8Bit(out);
}

// Starts a program with its output thrown away (or, with a log path, kept
// there); with a pipe end in extraFd it is the program's descriptor 3. The
// process id, 0 when it did not start.
int spawn(const QStringList& args, int extraFd = -1, const QByteArray& log = QByteArray())
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* out = log.isEmpty() ? "/dev/null" : log.constData();
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? int(pid) : 0;
}

// Whether the process has ended; one that has is reaped and forgotten (0).
bool exited(int& pid)
{
    int status = 0;
    if (pid != 0 && ::waitpid(pid, &status, WNOHANG) == pid)
        pid = 0;
    return pid == 0;
}

void end(int& pid)
{
    if (pid == 0)
        return;
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(10000);
    while (!exited(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    if (pid == 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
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
    // A display whose window manager gives up at once (seen once in a full
    // run under load, openbox ending within a fifth of a second) is started
    // again; the message names what each try saw.
    QStringList tries;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QString why;
        if (startOnce(width, height, &why))
            return true;
        tries << QStringLiteral("try %1: %2").arg(attempt).arg(why);
    }
    *error = tries.join(QStringLiteral("; "));
    return false;
}

bool WindowManagerDisplay::startOnce(int width, int height, QString* error)
{
    // The server picks a free display itself and writes its number once it
    // accepts connections, so displays started together never clash.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("no pipe for the display number");
        return false;
    }
    m_server = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")},
                     fds[1]);
    ::close(fds[1]);
    if (m_server == 0) {
        ::close(fds[0]);
        *error = QStringLiteral("Xvfb does not start (is it installed?)");
        return false;
    }
    QByteArray number;
    QDeadlineTimer deadline(30000);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (!number.endsWith('\n') && !deadline.hasExpired() && !exited(m_server)) {
        char c = 0;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n == 1)
            number.append(c);
        else if (n == 0)
            break;
        else
            QThread::msleep(20);
    }
    ::close(fds[0]);
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    if (!ok || n < 0) {
        end(m_server);
        *error = QStringLiteral("no free X display");
        return false;
    }
    m_name = QStringLiteral(":%1").arg(n);
    qputenv("DISPLAY", m_name.toLatin1());
    char logName[] = "/tmp/ks-wm-openbox.XXXXXX";
    const int logFd = ::mkstemp(logName);
    if (logFd >= 0)
        ::close(logFd);
    const QByteArray log = logFd >= 0 ? QByteArray(logName) : QByteArray();
    m_manager = spawn({QStringLiteral("openbox")}, -1, log);
    if (m_manager == 0) {
        *error = QStringLiteral("openbox does not start (is it installed?)");
        stop();
        return false;
    }
    // openbox manages the screen once it names itself on the root window and
    // has told the work area.
    const bool managed = waitFor(
        [&] {
            return exited(m_manager)
                || (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .contains(QLatin1String("window id"))
                    && !workArea().isEmpty());
        },
        60000);
    const bool gone = exited(m_manager);
    QString said;
    if (!log.isEmpty()) {
        if (FILE* f = std::fopen(log.constData(), "r")) {
            char buffer[2048];
            const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
            std::fclose(f);
            said = QString::fromLocal8Bit(buffer, qsizetype(n)).trimmed();
        }
        // openbox has the file open for as long as it runs; the name goes now.
        ::unlink(log.constData());
    }
    if (!managed || gone) {
        *error = QStringLiteral("openbox does not manage the display %1 (%2%3)")
                     .arg(m_name, gone ? QStringLiteral("openbox ended") : QStringLiteral("openbox runs"),
                          said.isEmpty() ? QString() : QStringLiteral(", it said: ") + said);
        stop();
        return false;
    }
    return true;
}

void WindowManagerDisplay::stop()
{
    end(m_manager);
    end(m_server);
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
