#pragma once
// Starting the real program from a test or benchmark: always inside a network
// namespace of its own that has only loopback, so that nothing the program
// does can reach a host outside this machine. Local sockets (the X server,
// D-Bus) are files and reach it as before.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// The command line that runs program with arguments in such a namespace:
// "unshare -n" (as root) or "unshare -rn" (a user namespace) with loopback
// brought up. The process started keeps the program's own id.
inline QStringList isolatedCommand(const QString& program, const QStringList& arguments, bool userNamespace)
{
    QStringList command{userNamespace ? QStringLiteral("-rn") : QStringLiteral("-n"), QStringLiteral("--"),
                        QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("ip link set lo up 2>/dev/null || true; exec \"$0\" \"$@\""), program};
    return command + arguments;
}

// Whether this machine lets a test make such a namespace; why says what is
// missing when not. Tried once per process.
inline bool isolationAvailable(QString* why = nullptr, bool* userNamespace = nullptr)
{
    struct Result {
        bool ok = false;
        bool user = false;
        QString why;
    };
    static const Result result = [] {
        Result r;
        for (const bool user : {false, true}) {
            QProcess p;
            p.start(QStringLiteral("unshare"), isolatedCommand(QStringLiteral("true"), {}, user));
            if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
                r.ok = true;
                r.user = user;
                return r;
            }
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(2000);
            }
            r.why = p.error() == QProcess::FailedToStart ? QStringLiteral("unshare (util-linux) is not installed")
                                                          : QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        }
        r.why = QStringLiteral("the program is only started in a network namespace with loopback alone, and this "
                               "machine does not permit one (unshare -n, unshare -rn): ")
                + r.why;
        return r;
    }();
    if (why)
        *why = result.why;
    if (userNamespace)
        *userNamespace = result.user;
    return result.ok;
}

// Starts program in its namespace; false (and nothing started) when no
// namespace can be made here.
inline bool startIsolated(QProcess& process, const QString& program, const QStringList& arguments = {})
{
    bool user = false;
    if (!isolationAvailable(nullptr, &user))
        return false;
    process.start(QStringLiteral("unshare"), isolatedCommand(program, arguments, user));
    return true;
}

} // namespace testsupport
