// The whole program in a real X display with a tray host: it starts, puts its
// icon in the tray, writes its first-start files and ends cleanly on SIGTERM;
// a second copy refuses to run; a kill at any moment of the first start leaves
// files that the next start completes; a default start sends nothing and looks
// no host up. Every start is inside a network namespace with loopback alone.
#include "IsolatedStart.h"
#include "WaylandDesktopRun.h"

#include <QColor>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// The processes that process started (a wrapper's child: the program it
// traces); none once it has ended.
QList<pid_t> childPids(const QProcess& process)
{
    QList<pid_t> pids;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(process.processId()));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray& pid : children.readAll().simplified().split(' '))
            if (pid.toInt() > 0)
                pids << pid.toInt();
    return pids;
}

// The processes of that process group, each as "pid (name)".
QStringList processesOfGroup(pid_t group)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...; the name may hold spaces and ")".
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group)
            found << QString::fromLatin1(line.left(close + 1));
    }
    return found;
}

// The last step of the start-up is the update check, which says so first; a
// build without an update feed says that it has none.
const char* const kStartedLine = KS_BUILD_HAS_UPDATE_FEED ? "UpdateChecker: ExecuteAsync" : "No update check at start";

// One run of the program over an application-data home.
class Program {
public:
    explicit Program(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Whatever the program would post goes nowhere.
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            // A wrapper's child (the traced program) goes first.
            for (const pid_t pid : childPids(process))
                ::kill(pid, SIGKILL);
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Starts the program, or wrapper with the program as its last argument.
    bool start(const QStringList& wrapper = {})
    {
        const QString binary = QStringLiteral(KESTROME_BINARY);
        const bool started = wrapper.isEmpty() ? testsupport::startIsolated(process, binary)
                                               : testsupport::startIsolated(process, wrapper.first(), wrapper.mid(1) << binary);
        return started && process.waitForStarted(10000);
    }
    QByteArray& read()
    {
        output += process.readAll();
        return output;
    }
    bool waitForOutput(const QByteArray& text, int timeoutMs)
    {
        return waitFor([&] {
            process.waitForReadyRead(20);
            return read().contains(text);
        }, timeoutMs);
    }
    QProcess process;
    QByteArray output;
};

QString folderOf(const QTemporaryDir& home)
{
    return QDir(home.path()).filePath(QStringLiteral("Kestrome"));
}

void writeNoAnalyticsPrefs(const QString& folder)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("Kestrome.preferences")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("appAnalyticsEnabled\t-1\n");
}

// Analytics and the update check at start off: the program sends nothing and
// no message of the check can take the keys.
void writeNothingToSendPrefs(const QString& folder)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("Kestrome.preferences")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("appAnalyticsEnabled\t-1\ncheckForUpdates\t-1\n");
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList tablesOf(const QString& dbPath)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Why the real program cannot be started here; empty when it can.
std::string cannotStart()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return "needs an X display with a tray host (tools/with-tray-display.sh)";
    QString why;
    if (!testsupport::isolationAvailable(&why))
        return why.toStdString();
    return std::string();
}

TEST(Program, StartsInTheTrayAndQuitsOnSigterm)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    QTemporaryDir home;
    // Usage analytics off, so the program sends nothing anywhere; the file has
    // nothing else, so every other setting starts from its default.
    const QString folder = folderOf(home);
    writeNoAnalyticsPrefs(folder);
    Program program(home.path());
    ASSERT_TRUE(program.start());

    const bool inTray = program.waitForOutput("Tray icon is in the system tray", 20000);
    EXPECT_TRUE(inTray) << program.output.constData();

    const QString prefs = QDir(folder).filePath(QStringLiteral("Kestrome.preferences"));
    EXPECT_TRUE(waitFor([&] {
        QFile f(prefs);
        return QFile::exists(QDir(folder).filePath(QStringLiteral("time.db"))) && f.open(QIODevice::ReadOnly)
            && f.readAll().contains("firstRun\t0\n");
    }, 20000)) << program.output.constData();

    program.process.terminate(); // SIGTERM: the system asks the program to end, no question asked
    ASSERT_TRUE(program.process.waitForFinished(15000)) << program.output.constData();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

// Libraries a session may never need are opened at their first use, so an idle
// program does not carry their pages (network, archive, crypto and PipeWire).
TEST(Program, IdleProgramHasNotMappedTheLibrariesItOpensOnUse)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    QTemporaryDir home;
    const QString folder = folderOf(home);
    writeNothingToSendPrefs(folder);
    Program program(home.path());
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Update check at start is turned off", 20000)) << program.output.constData();
    ASSERT_TRUE(program.waitForOutput("Tray icon is in the system tray", 20000)) << program.output.constData();

    const QByteArray maps = contents(QStringLiteral("/proc/%1/maps").arg(program.process.processId()));
    ASSERT_TRUE(maps.contains("libQt6Core")) << maps.constData();
    for (const char* library : {"libcurl", "libcrypto", "libssl", "libzip", "libQt6Network", "libpipewire"})
        EXPECT_FALSE(maps.contains(library)) << library << " is mapped";
}

// What a trace of the program shows that reaches beyond the machine: every
// connection or datagram to an address other than loopback, a local socket
// other than the X server's or D-Bus's (also the session bus the environment
// names), anything to port 53, and every file a name lookup reads. Empty when
// there is none.
QStringList outsideReach(const QByteArray& trace)
{
    static const QRegularExpression inet(QStringLiteral("sin_port=htons\\((\\d+)\\), sin_addr=inet_addr\\(\"([^\"]*)\"\\)"));
    static const QRegularExpression inet6(QStringLiteral("sin6_port=htons\\((\\d+)\\).*inet_pton\\(AF_INET6, \"([^\"]*)\""));
    static const QRegularExpression unixPath(QStringLiteral("sun_path=(@?\"[^\"]*\")"));
    QStringList found;
    for (const QByteArray& raw : trace.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.contains(QStringLiteral("openat(")) || line.contains(QStringLiteral("open("))) {
            for (const char* file : {"\"/etc/hosts\"", "\"/etc/resolv.conf\"", "\"/etc/gai.conf\""})
                if (line.contains(QLatin1String(file)))
                    found << QStringLiteral("name lookup: ") + line;
            continue;
        }
        if (!line.contains(QStringLiteral("sa_family=")))
            continue; // a send on a connected socket, or no address at all
        if (line.contains(QStringLiteral("sa_family=AF_NETLINK")) || line.contains(QStringLiteral("sa_family=AF_UNSPEC")))
            continue; // the kernel itself
        if (line.contains(QStringLiteral("sa_family=AF_UNIX"))) {
            const QString path = unixPath.match(line).captured(1);
            if (path.contains(QStringLiteral("/tmp/.X11-unix/X")) || path.contains(QStringLiteral("dbus")))
                continue;
            // The session bus the environment names, wherever it lies.
            if (const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
                bus.startsWith("unix:path=") && path == u'"' + QString::fromLocal8Bit(bus.mid(10).split(',').value(0)) + u'"')
                continue;
            // The name-service cache is asked for user names too; a host
            // lookup shows itself by the files it reads and port 53.
            if (path == QStringLiteral("\"/var/run/nscd/socket\"") || path == QStringLiteral("\"/run/nscd/socket\""))
                continue;
            found << QStringLiteral("local socket: ") + line;
            continue;
        }
        QRegularExpressionMatch m = inet.match(line);
        if (!m.hasMatch())
            m = inet6.match(line);
        if (!m.hasMatch()) {
            found << QStringLiteral("unknown address: ") + line;
            continue;
        }
        const int port = m.captured(1).toInt();
        const QString address = m.captured(2);
        const bool loopback = address.startsWith(QStringLiteral("127.")) || address == QStringLiteral("::1")
                              || address.startsWith(QStringLiteral("::ffff:127."));
        if (port == 53)
            found << QStringLiteral("name lookup: ") + line;
        else if (!loopback)
            found << QStringLiteral("outside address: ") + line;
    }
    return found;
}

// Sends SIGTERM to the traced program (strace's child) and waits for both.
bool endTracedProgram(Program& traced)
{
    for (const pid_t pid : childPids(traced.process))
        ::kill(pid, SIGTERM);
    if (traced.process.waitForFinished(30000))
        return true;
    traced.process.kill();
    traced.process.waitForFinished(5000);
    return false;
}

// A default start (no settings file: usage analytics on) of a build that
// names no analytics or bug-report host: nothing connects or sends anywhere
// but loopback, the X server and D-Bus, no host name is looked up, and the
// log says why. Then the program crashes, and the next start opens the bug
// reporter with the crash: it looks up nothing either.
TEST(Program, ADefaultStartSendsNothingAndLooksNothingUp)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "needs strace (tools/install-deps.sh)";
    if (KS_BUILD_NAMES_OUTSIDE_HOSTS || KS_BUILD_HAS_UPDATE_FEED)
        GTEST_SKIP() << "this build names analytics, bug-report or update hosts of its own";
    QTemporaryDir home;
    QTemporaryDir traces;
    const QString folder = folderOf(home);
    auto strace = [&](const QString& name) {
        return QStringList{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-s"),
                           QStringLiteral("256"), QStringLiteral("-e"),
                           QStringLiteral("trace=connect,sendto,sendmsg,sendmmsg,open,openat"), QStringLiteral("-o"),
                           QDir(traces.path()).filePath(name)};
    };

    {
        Program program(home.path());
        ASSERT_TRUE(program.start(strace(QStringLiteral("first.trace"))));
        ASSERT_TRUE(program.waitForOutput(kStartedLine, 60000)) << program.output.constData();
        // The hits of a first start are queued by now; give the sender
        // several of its rounds and the capture timer its first tick.
        QThread::msleep(8000);
        program.read();
        EXPECT_TRUE(program.output.contains("No usage analytics: this build names no analytics property"))
            << program.output.constData();
        EXPECT_TRUE(program.output.contains("Bug reports are not sent: this build has no bug-report address"))
            << program.output.constData();
        EXPECT_FALSE(program.output.contains("GA: ")) << program.output.constData();
        // A crash: the next start offers its report.
        const QList<pid_t> children = childPids(program.process);
        ASSERT_FALSE(children.isEmpty());
        ::kill(children.first(), SIGSEGV);
        ASSERT_TRUE(program.process.waitForFinished(30000));
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("LastCrash.record"))));
    {
        Program program(home.path());
        ASSERT_TRUE(program.start(strace(QStringLiteral("second.trace"))));
        ASSERT_TRUE(program.waitForOutput(kStartedLine, 60000)) << program.output.constData();
        // The report window opens as soon as the event loop runs.
        EXPECT_TRUE(waitFor([] {
            QProcess p;
            p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("BugReporter")});
            return p.waitForFinished(10000) && !p.readAllStandardOutput().trimmed().isEmpty();
        }, 30000)) << "the bug reporter did not open\n" << program.read().constData();
        QThread::msleep(3000);
        EXPECT_TRUE(endTracedProgram(program)) << program.read().constData();
    }
    for (const char* name : {"first.trace", "second.trace"}) {
        const QByteArray trace = contents(QDir(traces.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(trace.contains("connect(")) << name << ": the trace holds no connection at all (not even X)";
        const QStringList reach = outsideReach(trace);
        EXPECT_TRUE(reach.isEmpty()) << name << ":\n" << reach.join(u'\n').toStdString();
    }
}

// Runs xdotool with the arguments; its standard output, trimmed.
QString xdotool(const QStringList& args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(Program, TrayCommandReportsOpensTheReportsWindow)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool (tools/install-deps.sh)";
    QTemporaryDir home;
    const QString folder = folderOf(home);
    writeNothingToSendPrefs(folder);
    Program program(home.path());
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Tray icon is in the system tray", 20000)) << program.output.constData();
    ASSERT_TRUE(program.waitForOutput("Update check at start is turned off", 20000)) << program.output.constData();

    // The tray icon is the program's only window at this point.
    const QString pid = QString::number(program.process.processId());
    QString icon;
    ASSERT_TRUE(waitFor([&] {
        icon = xdotool({QStringLiteral("search"), QStringLiteral("--pid"), pid, QStringLiteral("--class"), QStringLiteral("kestrome")})
                   .section(QLatin1Char('\n'), 0, 0);
        return !icon.isEmpty();
    }, 10000));
    // Its context menu, then the third command ("Reports", tag 113). Under
    // load the menu may take a while to map: wait for it before the keys go.
    auto visibleWindows = [&] {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                        QStringLiteral("--name"), QStringLiteral("")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    };
    auto reportsShown = [&] {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Wexmoor Zoruvudiror - Reports$")}).isEmpty();
    };
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        const int before = visibleWindows();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), icon, QStringLiteral("12"),
                 QStringLiteral("12")});
        xdotool({QStringLiteral("click"), QStringLiteral("--window"), icon, QStringLiteral("3")});
        if (!waitFor([&] { return visibleWindows() > before; }, 10000))
            continue;
        QThread::msleep(300);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Return")});
        opened = waitFor(reportsShown, 10000);
        if (!opened)
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }
    EXPECT_TRUE(opened) << program.read().constData();

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(15000)) << program.output.constData();
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The panel's side of a StatusNotifier desktop, on a private session bus: the
// watcher that items register with, with one host registered. Items register
// by their bus name (Qt's way) or by an object path on the caller's name.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    QStringList registeredStatusNotifierItems() const { return items; }
    int protocolVersion() const { return 0; }
    QStringList items;
public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        items << (service.startsWith(QLatin1Char('/')) ? message.service() + service : service);
        emit StatusNotifierItemRegistered(items.constLast());
    }
    void RegisterStatusNotifierHost(const QString&) {}
signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
};

// A private session bus (its socket a file, so that a program in a network
// namespace of its own reaches it) with the watcher on it.
class StatusNotifierDesktop {
public:
    StatusNotifierDesktop()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_program";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv); // QtDBus answers calls through its event loop
        }
        address = QStringLiteral("unix:path=") + QDir(dir.path()).filePath(QStringLiteral("bus"));
        bus.setProcessChannelMode(QProcess::SeparateChannels);
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--address=") + address, QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted(10000) || !waitFor([&] {
                bus.waitForReadyRead(50);
                return bus.canReadLine();
            }, 10000))
            return;
        connection = QDBusConnection::connectToBus(address, QStringLiteral("status-notifier-desktop"));
        ready = connection.isConnected() && connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))
                && connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                                 | QDBusConnection::ExportAllSignals);
    }
    ~StatusNotifierDesktop()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("status-notifier-desktop"));
        bus.terminate();
        if (!bus.waitForFinished(5000))
            bus.kill();
        bus.waitForFinished(2000);
    }
    // Runs the bus's calls until condition holds.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (condition())
                return true;
            QThread::msleep(20);
        }
        return condition();
    }
    // A call to the item's program, answering the bus's calls meanwhile.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
        m.setArguments(arguments);
        return connection.call(m, QDBus::BlockWithGui, 20000);
    }
    QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, name});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().constFirst().value<QDBusVariant>().variant()
                   : QVariant();
    }

    QTemporaryDir dir;
    QString address;
    QProcess bus;
    QDBusConnection connection{QString()};
    StatusNotifierWatcher watcher;
    bool ready = false;
};

// One entry of a com.canonical.dbusmenu layout, with its children.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;
};

MenuNode menuNode(const QDBusArgument& argument)
{
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children << menuNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// The tray menu on a StatusNotifier panel (KDE, GNOME with its extension, a
// Wayland desktop's bar): the item names its menu, the panel reads its
// entries over D-Bus and shows it itself, and what the panel sends runs the
// commands. A host that asks the item for its context menu instead gets no
// pop-up placed by the program: on Wayland that would open as a window.
TEST(Program, TheTrayMenuIsTheItemsOwnMenuOnAStatusNotifierPanel)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    for (const char* tool : {"dbus-daemon", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "needs " << tool << " (tools/install-deps.sh)";
    StatusNotifierDesktop desktop;
    ASSERT_TRUE(desktop.ready) << desktop.bus.readAllStandardError().constData();
    QTemporaryDir home;
    const QString folder = folderOf(home);
    writeNothingToSendPrefs(folder);
    Program program(home.path());
    QProcessEnvironment env = program.process.processEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.address);
    program.process.setProcessEnvironment(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(desktop.waitFor([&] {
        program.read();
        return !desktop.watcher.items.isEmpty();
    }, 30000)) << program.read().constData();
    const QString item = desktop.watcher.items.constFirst();
    const QString itemPath = QStringLiteral("/StatusNotifierItem");
    const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
    EXPECT_TRUE(program.waitForOutput("Tray icon is in the system tray", 20000)) << program.output.constData();

    // The item names a menu, and the menu's entries are the tray menu's.
    const QString menuPath = desktop.property(item, itemPath, itemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    EXPECT_NE(menuPath.toStdString(), "/NO_DBUSMENU");
    const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
    const QDBusMessage aboutToShow = desktop.call(item, menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
    EXPECT_EQ(aboutToShow.type(), QDBusMessage::ReplyMessage) << aboutToShow.errorMessage().toStdString();
    const QDBusMessage layout = desktop.call(item, menuPath, menuInterface, QStringLiteral("GetLayout"),
                                             {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    ASSERT_EQ(layout.arguments().size(), 2);
    const MenuNode root = menuNode(layout.arguments().at(1).value<QDBusArgument>());
    QStringList entries;
    QMap<QString, int> ids;
    for (const MenuNode& entry : root.children) {
        if (!entry.properties.value(QStringLiteral("visible"), true).toBool())
            continue;
        const bool separator = entry.properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
        const QString label = separator ? QStringLiteral("-") : entry.properties.value(QStringLiteral("label")).toString();
        entries << label;
        ids.insert(label, entry.id);
    }
    EXPECT_EQ(entries, (QStringList{"Show Screenshot Browser", "Show Entry Browser", "Reports", "Show Log", "Preferences...",
                                    "Open Bundles Manager", "-", "About...", "Visit Website...", "Check for updates...",
                                    "Report Bug...", "Request Feature...", "-", "Exit"}));

    const QString pid = QString::number(program.process.processId());
    auto shownWindows = [&] {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                        QStringLiteral("--name"), QStringLiteral("")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    auto shown = [&](const QString& title) {
        return desktop.waitFor([&] {
            return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
                        .isEmpty();
        }, 20000);
    };

    // A host that asks for the context menu: nothing of the program's own
    // opens (the next call is answered after this one is handled).
    const QStringList before = shownWindows();
    desktop.call(item, itemPath, itemInterface, QStringLiteral("ContextMenu"), {10, 10});
    desktop.property(item, itemPath, itemInterface, QStringLiteral("Menu"));
    QThread::msleep(500);
    EXPECT_EQ(shownWindows(), before);

    // The panel's click on the icon opens the screenshot browser; its click
    // on "Reports" in the menu opens a Reports window.
    desktop.call(item, itemPath, itemInterface, QStringLiteral("Activate"), {10, 10});
    EXPECT_TRUE(shown(QStringLiteral("Wexmoor Zoruvudiror - Browser"))) << program.read().constData();
    ASSERT_TRUE(ids.contains(QStringLiteral("Reports")));
    const QDBusMessage clicked = desktop.call(item, menuPath, menuInterface, QStringLiteral("Event"),
                                              {ids.value(QStringLiteral("Reports")), QStringLiteral("clicked"),
                                               QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    EXPECT_TRUE(shown(QStringLiteral("Wexmoor Zoruvudiror - Reports"))) << program.read().constData();

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(15000)) << program.output.constData();
    EXPECT_EQ(program.process.exitCode(), 0) << program.output.constData();
}

TEST(Program, SecondCopyRefusesAndTouchesNoFile)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    QTemporaryDir home;
    const QString folder = folderOf(home);
    writeNoAnalyticsPrefs(folder);
    const QString prefs = QDir(folder).filePath(QStringLiteral("Kestrome.preferences"));
    const QString db = QDir(folder).filePath(QStringLiteral("time.db"));

    Program first(home.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput(kStartedLine, 20000)) << first.output.constData();
    const QByteArray prefsBefore = contents(prefs);
    const QByteArray dbBefore = contents(db);

    Program second(home.path());
    ASSERT_TRUE(second.start());
    // It says so (and shows the same text in a message box, which waits).
    EXPECT_TRUE(second.waitForOutput("Kestrome is already running.", 20000)) << second.output.constData();
    QThread::msleep(500);
    EXPECT_EQ(contents(prefs), prefsBefore);
    EXPECT_EQ(contents(db), dbBefore);
    EXPECT_FALSE(second.read().contains("== Wexmoor Zoruvudiror ==")) << "the second copy started up";
    second.process.terminate();
    ASSERT_TRUE(second.process.waitForFinished(15000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.process.exitCode(), 0);

    // The first copy runs on as before.
    EXPECT_EQ(first.process.state(), QProcess::Running);
    first.process.terminate();
    ASSERT_TRUE(first.process.waitForFinished(15000));
    EXPECT_EQ(first.process.exitCode(), 0);

    // Another process holding the lock of an empty folder: the program makes
    // nothing there, neither settings nor time.db nor screenshots.
    QTemporaryDir otherHome;
    const QString otherFolder = folderOf(otherHome);
    QDir().mkpath(otherFolder);
    QLockFile held(QDir(otherFolder).filePath(QStringLiteral("Kestrome.lock")));
    ASSERT_TRUE(held.tryLock(0));
    Program third(otherHome.path());
    ASSERT_TRUE(third.start());
    EXPECT_TRUE(third.waitForOutput("Kestrome is already running.", 20000)) << third.output.constData();
    QThread::msleep(500);
    EXPECT_EQ(QDir(otherFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Kestrome.lock")});
    third.process.terminate();
    ASSERT_TRUE(third.process.waitForFinished(15000));
    EXPECT_NE(third.process.exitCode(), 0);
}

// Kills the program at random moments of its first start, then starts it
// again over what the kill left: that start must end with the three tables
// of time.db, private files and no error in its log. KESTROME_KILL_ROUNDS
// sets the number of kills (tools/kill-first-start.sh runs many), and
// KESTROME_KILL_SEED repeats a run.
TEST(Program, KillDuringFirstStartLeavesFilesTheNextStartCompletes)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    const int rounds = qEnvironmentVariableIsSet("KESTROME_KILL_ROUNDS") ? qEnvironmentVariableIntValue("KESTROME_KILL_ROUNDS") : 30;
    // The seed is read as the 64-bit unsigned number it is printed as; one
    // that fits in 32 bits seeds the engine directly, as every printed seed
    // did, a larger one whole through a seed sequence.
    std::uint64_t seed = std::random_device{}();
    if (qEnvironmentVariableIsSet("KESTROME_KILL_SEED")) {
        bool ok = false;
        seed = qgetenv("KESTROME_KILL_SEED").trimmed().toULongLong(&ok);
        ASSERT_TRUE(ok) << "KESTROME_KILL_SEED is not a seed: " << qgetenv("KESTROME_KILL_SEED").constData();
    }
    std::mt19937 random{static_cast<std::uint32_t>(seed)};
    if (seed > std::numeric_limits<std::uint32_t>::max()) {
        std::seed_seq whole{std::uint32_t(seed), std::uint32_t(seed >> 32)};
        random.seed(whole);
    }
    std::cout << "kill rounds: " << rounds << ", seed: " << seed << std::endl;

    // How long a first start takes here, to spread the kills over all of it.
    qint64 startUpMs = 0;
    {
        QTemporaryDir home;
        Program program(home.path());
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(kStartedLine, 30000)) << program.output.constData();
        startUpMs = t.elapsed();
        program.process.kill();
        program.process.waitForFinished(5000);
    }

    int killedAfterDb = 0;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        const QString folder = folderOf(home);
        const QString db = QDir(folder).filePath(QStringLiteral("time.db"));
        QString plan;
        {
            Program victim(home.path());
            ASSERT_TRUE(victim.start());
            if (round % 2 == 0) {
                // Anywhere in the start-up.
                const int ms = std::uniform_int_distribution<int>(0, int(startUpMs))(random);
                plan = QStringLiteral("%1 ms after the start").arg(ms);
                QThread::msleep(ms);
            } else {
                // Shortly after time.db appears, while its tables are made.
                const int us = std::uniform_int_distribution<int>(0, 20000)(random);
                plan = QStringLiteral("%1 us after time.db appeared").arg(us);
                QElapsedTimer t;
                t.start();
                while (!QFileInfo::exists(db) && t.elapsed() < 30000 && victim.process.state() == QProcess::Running)
                    QThread::usleep(200);
                QThread::usleep(us);
            }
            victim.process.kill();
            ASSERT_TRUE(victim.process.waitForFinished(10000));
            if (QFileInfo::exists(db))
                ++killedAfterDb;
        }

        Program next(home.path());
        ASSERT_TRUE(next.start());
        const bool started = next.waitForOutput(kStartedLine, 30000);
        next.process.terminate();
        next.process.waitForFinished(15000);
        next.read();
        const std::string context = "round " + std::to_string(round) + ", killed " + plan.toStdString() + "\n" + next.output.toStdString();
        ASSERT_TRUE(started) << context;
        EXPECT_EQ(next.process.exitCode(), 0) << context;
        for (const QByteArray& line : next.output.split('\n')) {
            const bool error = line.contains("ERROR") || line.contains("DB Error") || line.contains("no such table")
                               || line.contains("Could not") || line.contains("already running") || line.contains("nhandled");
            EXPECT_FALSE(error) << line.constData() << "\n" << context;
        }
        EXPECT_EQ(tablesOf(db), (QStringList{QStringLiteral("activities"), QStringLiteral("entries"), QStringLiteral("migrations")})) << context;
        EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << context;
        EXPECT_EQ(QFileInfo(db).permissions() & 0x0077, 0) << context;
        EXPECT_EQ(QFileInfo(QDir(folder).filePath(QStringLiteral("Kestrome.preferences"))).permissions() & 0x0077, 0) << context;
        if (testing::Test::HasFailure())
            break;
    }
    std::cout << killedAfterDb << " of " << rounds << " kills came after time.db existed" << std::endl;
}

// A disk that holds the screenshot writer (every rename of the program held
// a minute from a moment on): SIGTERM still ends the program while its
// renames are held, the log names the capture moment it left out, and a new
// start runs at once.
TEST(Program, SigtermEndsTheProgramWhileTheDiskHoldsTheScreenshotWriter)
{
    if (const std::string why = cannotStart(); !why.empty())
        GTEST_SKIP() << why;
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "needs strace (tools/install-deps.sh)";
    QTemporaryDir home;
    const QString folder = folderOf(home);
    QDir().mkpath(folder);
    {
        QFile f(QDir(folder).filePath(QStringLiteral("Kestrome.preferences")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("appAnalyticsEnabled\t-1\ncheckForUpdates\t-1\ninterval\t2\n");
    }
    Program program(home.path());
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForOutput("Update check at start is turned off", 30000)) << program.output.constData();

    const QString renames = QStringLiteral("rename,renameat,renameat2,link,linkat");
    QProcess disk;
    disk.setProcessChannelMode(QProcess::MergedChannels);
    disk.start(QStringLiteral("strace"),
               {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-e"), QStringLiteral("trace=") + renames, QStringLiteral("-e"),
                QStringLiteral("inject=") + renames + QStringLiteral(":delay_enter=60s"), QStringLiteral("-p"),
                QString::number(program.process.processId())});
    ASSERT_TRUE(disk.waitForStarted(10000));
    // A screenshot written to its temporary file waits for its rename.
    QString held;
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(waitFor([&] {
        for (const QDate& day : {today, today.addDays(1)}) {
            const QString dayFolder = QStringLiteral("%1/Zoruvudiror/%2/%3/%4").arg(folder).arg(day.year()).arg(day.month()).arg(day.day());
            const QStringList temps = QDir(dayFolder).entryList({QStringLiteral("*.kstmp")}, QDir::Files);
            if (!temps.isEmpty())
                held = temps.first();
        }
        return !held.isEmpty();
    }, 30000)) << program.read().constData();

    program.process.terminate();
    // The program has ended once its main thread has: strace may still hold
    // a thread of it in a rename, and with it the end of the process.
    const pid_t pid = pid_t(program.process.processId());
    const bool ended = waitFor([&] {
        program.read();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (program.process.state() == QProcess::NotRunning || !stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && (line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X");
    }, 30000);
    disk.kill();
    disk.waitForFinished(5000);
    program.process.waitForFinished(10000);
    program.read();
    ASSERT_TRUE(ended) << "the program waited for its renames\n" << program.output.constData();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    // "9-5-7_disp-1_pos0x0.kstmp" was the moment 9:05:07.
    const QRegularExpressionMatch name = QRegularExpression(QStringLiteral("^(\\d+)-(\\d+)-(\\d+)_disp-")).match(held);
    ASSERT_TRUE(name.hasMatch()) << held.toStdString();
    const QByteArray moment =
        QTime(name.captured(1).toInt(), name.captured(2).toInt(), name.captured(3).toInt()).toString(QStringLiteral("H:mm:ss")).toLatin1();
    QByteArray quitLine;
    for (const QByteArray& line : program.output.split('\n'))
        if (line.contains("Quitting: "))
            quitLine = line;
    EXPECT_TRUE(quitLine.contains("left out: ") && quitLine.contains(moment)) << moment.constData() << "\n" << program.output.constData();

    Program next(home.path());
    ASSERT_TRUE(next.start());
    EXPECT_TRUE(next.waitForOutput("Tray icon is in the system tray", 30000)) << next.output.constData();
    EXPECT_FALSE(next.read().contains("already running")) << next.output.constData();
    next.process.terminate();
    ASSERT_TRUE(next.process.waitForFinished(15000)) << next.output.constData();
}

} // namespace

// The program as a native Wayland client of the headless sway of
// tools/with-wayland-portal.sh, in a network namespace with loopback alone.
// That desktop has no tray host, so the program says so as it does on X11
// without one (the log window and a box, which the test closes as the user
// would); then its first capture tick, five seconds on, writes the picture
// that the desktop portal took.
TEST(Program, StartsAsAWaylandClientAndCapturesThroughThePortal)
{
    const QString swaySocket = qEnvironmentVariable("KS_REAL_PORTAL_SWAYSOCK");
    if (qEnvironmentVariableIsEmpty("KS_REAL_PORTAL")) {
        // Run again inside the desktop, in a network namespace with loopback
        // alone (a user namespace where not root).
        QString why;
        bool userNamespace = false;
        if (!testsupport::isolationAvailable(&why, &userNamespace))
            GTEST_SKIP() << why.toStdString();
        testsupport::expectPassedInWaylandDesktop(
            QStringLiteral("unshare"),
            testsupport::isolatedCommand(QStringLiteral("bash"),
                                         testsupport::waylandDesktopRerun(
                                             QStringLiteral(KS_WITH_WAYLAND_PORTAL),
                                             QStringLiteral("Program.StartsAsAWaylandClientAndCapturesThroughThePortal")),
                                         userNamespace),
            150, "the program");
        return;
    }

    QTemporaryDir home;
    const QString folder = folderOf(home);
    writeNothingToSendPrefs(folder);
    Program program(home.path());
    QProcessEnvironment env = program.process.processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("DISPLAY"));
    program.process.setProcessEnvironment(env);
    // The program's windows open on a workspace of their own, so that the
    // desktop the portal takes shows its own colour, however sway tiles them.
    ASSERT_FALSE(swaySocket.isEmpty());
    {
        QProcess swaymsg;
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), swaySocket,
                                                  QStringLiteral("for_window [app_id=\"kestrome\"] move container to workspace 9")});
        ASSERT_TRUE(swaymsg.waitForFinished(10000));
    }
    ASSERT_TRUE(program.start());

    // A Wayland client that runs (no abort for a missing platform plugin).
    ASSERT_TRUE(program.waitForOutput("== Wexmoor Zoruvudiror ==", 30000)) << program.output.constData();
    EXPECT_FALSE(program.output.contains("Could not find the Qt platform plugin")) << program.output.constData();
    // No tray host here: the log window and the box about the tray icon come
    // up, as on X11 without one, and the start waits for the box. The user
    // closes it (sway closes the program's windows as their close buttons
    // would); the start then goes on.
    ASSERT_FALSE(swaySocket.isEmpty());
    EXPECT_TRUE(waitFor([&] {
        QProcess swaymsg;
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), swaySocket,
                                                  QStringLiteral("[pid=%1] kill").arg(program.process.processId())});
        swaymsg.waitForFinished(10000);
        program.process.waitForReadyRead(300);
        return program.read().contains("Service timer interval");
    }, 30000)) << program.output.constData();
    EXPECT_FALSE(program.output.contains("Tray icon is in the system tray"));

    // The first tick (5 s after the start) writes display 1 from the portal's picture.
    const QString day = QDir(folder).filePath(QStringLiteral("Zoruvudiror/%1/%2/%3")
                                                  .arg(QDate::currentDate().year())
                                                  .arg(QDate::currentDate().month())
                                                  .arg(QDate::currentDate().day()));
    QStringList shots;
    EXPECT_TRUE(waitFor([&] {
        program.process.waitForReadyRead(20);
        program.read();
        shots = QDir(day).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        return !shots.isEmpty();
    }, 40000)) << program.output.constData();
    ASSERT_FALSE(shots.isEmpty());
    EXPECT_TRUE(shots.first().contains(QStringLiteral("_disp-1_"))) << shots.first().toStdString();
    // It is the first tick's picture, and no tick went without one.
    EXPECT_EQ(program.output.count("ServiceTimer Action"), 1) << program.output.constData();
    EXPECT_FALSE(program.output.contains("Could not capture screenshot")) << program.output.constData();
    EXPECT_TRUE(program.output.contains("through the screenshot portal") || program.output.contains("through the screen-cast portal"))
        << program.output.constData();
    QImage picture;
    EXPECT_TRUE(waitFor([&] { return picture.load(QDir(day).filePath(shots.first())); }, 5000));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1280, 720));
    const QColor expected(QLatin1Char('#') + qEnvironmentVariable("KS_REAL_PORTAL_COLOUR", QStringLiteral("3366cc")));
    // The desktop's colour: the program's own windows are elsewhere.
    const QColor seen(picture.pixel(picture.width() - 8, picture.height() - 8));
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                  + std::abs(seen.blue() - expected.blue()),
              24)
        << seen.name().toStdString();

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(15000)) << program.output.constData();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0) << program.output.constData();
}

// The display the program's tests run in (tools/with-tray-display.sh): two
// started together each get a display of their own; a tray host that aborts
// is started again and owns the tray selection before long; and when the
// command ends, neither the X server nor the tray host is left behind.
TEST(TrayDisplay, EachRunHasItsOwnDisplayAndTheTrayHostComesBackAfterAnAbort)
{
    for (const char* tool : {"Xvfb", "wmdocker", "python3", "pgrep"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    // Kills this display's wmdocker twice, as an abort would, and waits for a
    // new one that owns the tray selection.
    const QString check = QStringLiteral(R"sh(
owner() { python3 "$TRAY_OWNER" >/dev/null 2>&1; }
host() { for p in $(pgrep -x -g 0 wmdocker); do
  tr '\0' '\n' < /proc/$p/environ 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo $p; done; }
echo "display $DISPLAY"
owner || { echo "no tray owner at the start"; exit 1; }
for round in 1 2; do
  old=$(host)
  [ -n "$old" ] || { echo "no tray host"; exit 2; }
  kill -ABRT $old
  new=""
  for _ in $(seq 1 100); do
    new=$(host)
    [ -n "$new" ] && [ "$new" != "$old" ] && owner && break
    new=""
    sleep 0.1
  done
  [ -n "$new" ] || { echo "the tray host did not come back"; exit 3; }
  echo "back $round"
done
)sh");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRAY_OWNER"),
               QFileInfo(QStringLiteral(KS_WITH_TRAY_DISPLAY)).dir().filePath(QStringLiteral("tray-owner.py")));
    // Each wrapper leads a process group of its own, which everything it
    // starts joins; only those processes are its own. Another process may
    // name the same display number in its environment (one left from an
    // earlier display of that number, or any program started with it).
    QProcess runs[2];
    QList<pid_t> groups;
    for (QProcess& run : runs) {
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setProcessEnvironment(env);
        run.setChildProcessModifier([] { ::setpgid(0, 0); });
        run.start(QStringLiteral("bash"), {QStringLiteral(KS_WITH_TRAY_DISPLAY), QStringLiteral("bash"),
                                           QStringLiteral("-c"), check});
        ASSERT_TRUE(run.waitForStarted(10000));
        groups << static_cast<pid_t>(run.processId());
    }
    QStringList displays;
    for (QProcess& run : runs) {
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("back 2"))) << output.toStdString();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("display :(\\d+)")).match(output);
        ASSERT_TRUE(m.hasMatch()) << output.toStdString();
        displays << m.captured(1);
    }
    EXPECT_NE(displays[0], displays[1]);

    // Nothing of either display is left: no server socket, no process that
    // a wrapper started.
    for (const QString& n : displays)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + n)) << n.toStdString();
    for (const pid_t group : groups) {
        const QStringList left = processesOfGroup(group);
        EXPECT_TRUE(left.isEmpty()) << "processes of the wrapper " << group << " are still running: "
                                    << left.join(QStringLiteral(", ")).toStdString();
    }
}

#include "ProgramTest.moc"
