#include "platform/screen/PortalScreenSource.h"
#include "platform/DebugLog.h"
#include "platform/screen/PipeWireFrames.h"
#include "platform/screen/PortalTypes.h"
#include "platform/screen/X11ScreenSource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::screen {

void portal::registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<IntPair>();
        qDBusRegisterMetaType<Stream>();
        qDBusRegisterMetaType<StreamList>();
    });
}

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString PortalScreenSource::refusedMessage()
{
    return QStringLiteral(
        "Screenshots need permission to record the screen, and the desktop did not give it. No screenshots are taken "
        "until Kestrome is started again; it asks once more then.");
}

QString PortalScreenSource::missingPortalMessage()
{
    return QStringLiteral(
        "Screenshots need permission to record the screen, but this Wayland desktop offers no screen-capture portal "
        "(install xdg-desktop-portal with the portal of your desktop). No screenshots are taken until Kestrome is "
        "started again.");
}

QString PortalScreenSource::failedMessage()
{
    return QStringLiteral(
        "Screenshots need permission to record the screen, but the desktop could not start the recording. No "
        "screenshots are taken until Kestrome is started again; it tries once more then.");
}

QString PortalScreenSource::endedMessage()
{
    return QStringLiteral(
        "Screenshots need permission to record the screen, and the screen recording was ended. No screenshots are "
        "taken until Kestrome is started again; it asks once more then.");
}

// What the source's callers and the portal thread share.
struct PortalShared {
    std::mutex mutex;
    std::condition_variable settled;
    PortalScreenSource::State state = PortalScreenSource::State::Starting;
    PortalScreenSource::Path path = PortalScreenSource::Path::None;
    QList<Display> displays;
    // Screen cast: the stream of each display (by display index).
    QList<int> streamOfDisplay;
    std::shared_ptr<PipeWireFrames> frames;
    // Screenshot portal: the last desktop picture and the displays already
    // cut from it.
    QImage shot;
    QRect desktop; // the bounding box of the displays, in their coordinates
    std::set<int> servedFromShot;
    // Retrying: what failed, and whether the portal is being asked again.
    QString problem;
    bool retryPending = false;
};

namespace {

// Runs f on the application's thread, or here when there is no application.
void deliver(std::function<void()> f)
{
    if (!f)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
    else
        f();
}

QRect boundingBox(const QList<Display>& list)
{
    QRect box;
    for (const Display& d : list)
        box = box.united(d.geometry);
    return box;
}

// The portal writes the desktop picture to a file of its own; the file is
// read and then removed, so a picture a minute does not fill the user's
// pictures folder. The portal's path can be a fixed one in a shared folder
// (/tmp/out.png), so only a plain file of this user's own is read, as the
// file opened says (a link is not followed, a FIFO not waited on), and only
// that same file, when fresh, is removed. why says what was wrong.
QImage takeShotFile(const QString& uri, const QDateTime& askedAt, QString* why)
{
    const QUrl url(uri);
    if (!url.isLocalFile()) {
        *why = QStringLiteral("the portal gave no local picture file");
        return QImage();
    }
    const QString file = url.toLocalFile();
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("the picture file %1 could not be opened: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        return QImage();
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        *why = QStringLiteral("the picture file %1 is not a plain file of this user's own").arg(file);
        return QImage();
    }
    QFile opened;
    if (!opened.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("the picture file %1 could not be read").arg(file);
        return QImage();
    }
    QImageReader reader(&opened);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        *why = QStringLiteral("the picture file %1 could not be read as a picture").arg(file);
        return image;
    }
    // The name still gives the file that was read.
    struct stat now;
    if (st.st_mtime >= askedAt.addSecs(-5).toSecsSinceEpoch() && ::lstat(native.constData(), &now) == 0
        && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(native.constData());
    return image;
}

} // namespace

// One portal request: the answer comes as the Response signal of a request
// object the call names.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    // The code a request gets when the call itself failed (no such portal
    // or method); the portal's own codes are below 3.
    static constexpr uint kCallFailed = 1000;
    using Done = std::function<void(uint code, const QVariantMap& results)>;
    PortalRequest(QDBusConnection bus, Done done, QObject* parent) : QObject(parent), m_bus(bus), m_done(std::move(done)) {}

    void listen(const QString& path)
    {
        // An answer that came before the call's reply has ended the request.
        if (!m_done || path == m_path)
            return;
        if (!m_path.isEmpty())
            m_bus.disconnect(QString(), m_path, QLatin1String(portal::kRequest), QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
        m_path = path;
        m_bus.connect(QString(), m_path, QLatin1String(portal::kRequest), QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }
    void fail()
    {
        finish(kCallFailed, {});
    }

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& results)
    {
        finish(code, results);
    }

private:
    void finish(uint code, const QVariantMap& results)
    {
        if (!m_done)
            return;
        Done done = std::move(m_done);
        m_done = nullptr;
        if (!m_path.isEmpty())
            m_bus.disconnect(QString(), m_path, QLatin1String(portal::kRequest), QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
        deleteLater();
        done(code, results);
    }

    QDBusConnection m_bus;
    Done m_done;
    QString m_path;
};

QString answerText(uint code)
{
    return code == PortalRequest::kCallFailed ? QStringLiteral("the call failed")
                                              : QStringLiteral("the portal answered %1").arg(code);
}

// The conversation with the portal; lives on the source's thread.
class PortalClient : public QObject {
    Q_OBJECT
public:
    PortalClient(PortalScreenSource::Options options, std::shared_ptr<PortalShared> shared)
        : m_options(std::move(options)), m_shared(std::move(shared)), m_bus(QStringLiteral("none"))
    {
    }

    void start();
    void stop();
    // Screenshot portal: a new desktop picture; `done` gets it (null on failure).
    void takeShot(std::function<void(const QImage&)> done);
    // Retrying: asks the screenshot portal again for the displays and a picture.
    void retry();

public Q_SLOTS:
    void onSessionClosed(const QVariantMap&)
    {
        // A session we closed ourselves says nothing more.
        if (m_session.isEmpty())
            return;
        disconnectSession();
        m_session.clear();
        // Closed by the desktop before the recording ever ran: the start failed.
        if (m_casting) {
            castFailed(portal::Failed, QStringLiteral("the portal closed the session"));
            return;
        }
        settle(PortalScreenSource::State::Unavailable, PortalScreenSource::endedMessage());
    }

private:
    enum class Failure { Missing, Refused };
    using Done = PortalRequest::Done;

    void request(const char* interface, const QString& method, QVariantList args, QVariantMap options, Done done);
    bool interfaceVersion(const char* interface, uint& version);
    QVariant property(const char* interface, const QString& name);

    void startScreenCast();
    void startScreenshot();
    void castStarted(const QVariantMap& results);
    void castFailed(uint code, const QString& why);
    void failed(uint code);
    // A screenshot failed, not by the user's refusal: tried again later.
    void shotFailed(const QString& what);
    void closeSession();
    void disconnectSession();
    void settle(PortalScreenSource::State state, const QString& message = QString());
    QList<Display> x11Displays();

    PortalScreenSource::Options m_options;
    std::shared_ptr<PortalShared> m_shared;
    QDBusConnection m_bus;
    QString m_busName;
    uint m_castVersion = 0;
    bool m_screenshotOffered = false;
    // From the screen cast's first call until it runs or has failed.
    bool m_casting = false;
    // Why the screen cast could not start, when screenshots stand in for it.
    QString m_castFailure;
    bool m_pathTold = false;
    QString m_session;
    int m_token = 0;
    bool m_reported = false;
    bool m_stopped = false;
};

QList<Display> PortalClient::x11Displays()
{
    if (m_options.x11Displays)
        return m_options.x11Displays();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    X11ScreenSource x11;
    return x11.displays();
}

void PortalClient::settle(PortalScreenSource::State state, const QString& message)
{
    // Which way the pictures come is said once, before anyone is told that
    // they can be taken.
    if (state == PortalScreenSource::State::Ready && !m_pathTold) {
        m_pathTold = true;
        QString line;
        {
            std::lock_guard lock(m_shared->mutex);
            const int count = int(m_shared->displays.size());
            line = m_shared->path == PortalScreenSource::Path::ScreenCast
                       ? QStringLiteral("Screen capture: recording %1 display(s) through the screen-cast portal").arg(count)
                       : QStringLiteral("Screen capture: taking screenshots of %1 display(s) through the screenshot portal").arg(count);
        }
        if (!m_castFailure.isEmpty())
            line += QStringLiteral(", as the screen-cast portal could not start the recording (") + m_castFailure + QLatin1Char(')');
        DebugLog(line);
    }
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->state == PortalScreenSource::State::Stopped)
            return;
        m_shared->state = state;
        m_shared->problem.clear();
        m_shared->retryPending = false;
        if (state != PortalScreenSource::State::Ready) {
            m_shared->displays.clear();
            m_shared->frames.reset();
            m_shared->shot = QImage();
        }
    }
    m_shared->settled.notify_all();
    if (!message.isEmpty() && !m_reported) {
        m_reported = true;
        DebugLog(QStringLiteral("Screen capture: ") + message);
        // Not told any more once the source is shut down.
        if (m_options.unavailable)
            deliver([f = m_options.unavailable, message, weak = std::weak_ptr<PortalShared>(m_shared)] {
                const std::shared_ptr<PortalShared> shared = weak.lock();
                if (!shared)
                    return;
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->state == PortalScreenSource::State::Stopped)
                        return;
                }
                f(message);
            });
    }
}

QVariant PortalClient::property(const char* interface, const QString& name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << QString::fromLatin1(interface) << name;
    const QDBusMessage reply = m_bus.call(m, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

bool PortalClient::interfaceVersion(const char* interface, uint& version)
{
    const QVariant v = property(interface, QStringLiteral("version"));
    if (!v.isValid())
        return false;
    version = v.toUInt();
    return true;
}

void PortalClient::request(const char* interface, const QString& method, QVariantList args, QVariantMap options, Done done)
{
    const QString token = QStringLiteral("kestrome%1").arg(++m_token);
    options.insert(QStringLiteral("handle_token"), token);
    auto* req = new PortalRequest(m_bus, std::move(done), this);
    // The request object's path is known before the call, so an answer that
    // comes at once is not missed.
    QString sender = m_busName;
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    req->listen(QLatin1String(portal::kPath) + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                                    QLatin1String(interface), method);
    args << options;
    m.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(m, 60000), this);
    // The request deletes itself once answered, which can be before this reply.
    QPointer<PortalRequest> request(req);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [request, watcher, method] {
        watcher->deleteLater();
        PortalRequest* req = request.data();
        if (!req)
            return;
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            DebugLog(QStringLiteral("Screen capture: the portal call ") + method + QStringLiteral(" failed: ")
                     + reply.error().name());
            req->fail();
            return;
        }
        req->listen(reply.value().path());
    });
}

void PortalClient::start()
{
    portal::registerTypes();
    m_bus = m_options.busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(m_options.busAddress,
                                                QStringLiteral("kestrome-portal-") + QUuid::createUuid().toString(QUuid::Id128));
    if (!m_bus.isConnected()) {
        settle(PortalScreenSource::State::Unavailable, PortalScreenSource::missingPortalMessage());
        return;
    }
    m_busName = m_bus.baseService();

    uint version = 0;
    m_screenshotOffered = interfaceVersion(portal::kScreenshot, version);
    if (interfaceVersion(portal::kScreenCast, version)) {
        const uint types = property(portal::kScreenCast, QStringLiteral("AvailableSourceTypes")).toUInt();
        if (types & portal::kSourceMonitor) {
            m_castVersion = version;
            startScreenCast();
            return;
        }
    }
    if (m_screenshotOffered) {
        startScreenshot();
        return;
    }
    settle(PortalScreenSource::State::Unavailable, PortalScreenSource::missingPortalMessage());
}

// A screen cast that the desktop offers but cannot start (a compositor that
// gives its screen-copy frames in no format the portal takes, a portal
// without PipeWire) leaves the screenshot portal, which often still works on
// the same desktop. A refusal is the user's answer and stays one.
void PortalClient::castFailed(uint code, const QString& why)
{
    if (!m_casting)
        return;
    m_casting = false;
    if (m_stopped || code == portal::Cancelled) {
        failed(code);
        return;
    }
    const bool fallBack = m_screenshotOffered;
    DebugLog(QStringLiteral("Screen capture: the screen-cast portal could not start the recording (") + why
             + (fallBack ? QStringLiteral("); trying the screenshot portal") : QStringLiteral(")")));
    if (!fallBack) {
        failed(code);
        return;
    }
    closeSession();
    m_castFailure = why;
    startScreenshot();
}

void PortalClient::failed(uint code)
{
    settle(PortalScreenSource::State::Unavailable, code == PortalRequest::kCallFailed ? PortalScreenSource::missingPortalMessage()
                                                   : code == portal::Cancelled        ? PortalScreenSource::refusedMessage()
                                                                                      : PortalScreenSource::failedMessage());
    closeSession();
}

void PortalClient::shotFailed(const QString& what)
{
    const QString problem = QStringLiteral("Screen capture: the screenshot portal could not take a screenshot (") + what
                            + QStringLiteral("); it is asked again at the next capture moments");
    bool told = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->state == PortalScreenSource::State::Stopped || m_shared->state == PortalScreenSource::State::Unavailable)
            return;
        told = m_shared->state == PortalScreenSource::State::Retrying && m_shared->problem == problem;
        m_shared->state = PortalScreenSource::State::Retrying;
        m_shared->problem = problem;
        m_shared->retryPending = false;
        m_shared->displays.clear();
        m_shared->shot = QImage();
        m_shared->servedFromShot.clear();
    }
    m_shared->settled.notify_all();
    // Once for each stretch of failing (and for each new reason in it).
    if (!told)
        DebugLog(problem);
}

void PortalClient::retry()
{
    if (m_stopped)
        return;
    startScreenshot();
}

void PortalClient::disconnectSession()
{
    m_bus.disconnect(QString(), m_session, QLatin1String(portal::kSession), QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap)));
}

void PortalClient::closeSession()
{
    if (!m_session.isEmpty()) {
        disconnectSession();
        m_bus.call(QDBusMessage::createMethodCall(QLatin1String(portal::kService), m_session, QLatin1String(portal::kSession),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
        m_session.clear();
    }
}

void PortalClient::startScreenCast()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->path = PortalScreenSource::Path::ScreenCast;
    }
    m_casting = true;
    // Each step ends the attempt when it was refused or failed; an answer
    // that comes after the attempt has ended (the session was closed under
    // it) is let go.
    auto answerFailed = [](uint code) {
        return code == PortalRequest::kCallFailed ? QStringLiteral("the call failed")
                                                  : QStringLiteral("the portal answered %1").arg(code);
    };
    QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("kestrome%1").arg(++m_token)}};
    request(portal::kScreenCast, QStringLiteral("CreateSession"), {}, options, [this, answerFailed](uint code, const QVariantMap& results) {
        if (!m_casting)
            return;
        if (code != portal::Success || m_stopped) {
            castFailed(code, QStringLiteral("CreateSession: ") + answerFailed(code));
            return;
        }
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            castFailed(portal::Failed, QStringLiteral("CreateSession gave no session"));
            return;
        }
        m_bus.connect(QString(), m_session, QLatin1String(portal::kSession), QStringLiteral("Closed"), this,
                      SLOT(onSessionClosed(QVariantMap)));
        QVariantMap select{{QStringLiteral("types"), portal::kSourceMonitor}, {QStringLiteral("multiple"), true}};
        if (m_castVersion >= 4) {
            select.insert(QStringLiteral("persist_mode"), portal::kPersistUntilRevoked);
            if (!m_options.restoreToken.isEmpty())
                select.insert(QStringLiteral("restore_token"), m_options.restoreToken);
        }
        request(portal::kScreenCast, QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))}, select,
                [this, answerFailed](uint code, const QVariantMap&) {
                    if (!m_casting)
                        return;
                    if (code != portal::Success || m_stopped) {
                        castFailed(code, QStringLiteral("SelectSources: ") + answerFailed(code));
                        return;
                    }
                    request(portal::kScreenCast, QStringLiteral("Start"),
                            {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
                            [this, answerFailed](uint code, const QVariantMap& results) {
                                if (!m_casting)
                                    return;
                                if (code != portal::Success || m_stopped) {
                                    castFailed(code, QStringLiteral("Start: ") + answerFailed(code));
                                    return;
                                }
                                castStarted(results);
                            });
                });
    });
}

void PortalClient::castStarted(const QVariantMap& results)
{
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty() && token != m_options.restoreToken) {
        m_options.restoreToken = token;
        if (m_options.tokenChanged)
            deliver([f = m_options.tokenChanged, token] { f(token); });
    }

    portal::StreamList streams;
    if (!portal::readValue(results.value(QStringLiteral("streams")), streams) || streams.isEmpty()) {
        castFailed(portal::Failed, QStringLiteral("Start gave no stream"));
        return;
    }

    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                                    QLatin1String(portal::kScreenCast), QStringLiteral("OpenPipeWireRemote"));
    m << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    const QDBusMessage reply = m_bus.call(m, QDBus::Block, 10000);
    QDBusUnixFileDescriptor fd;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid()) {
        castFailed(PortalRequest::kCallFailed, QStringLiteral("the portal opened no PipeWire remote"));
        return;
    }

    // The portal's monitors in its own order, placed as it says.
    QList<Display> cast;
    QList<uint> nodes;
    for (const portal::Stream& s : streams) {
        portal::IntPair position, size;
        portal::readValue(s.properties.value(QStringLiteral("position")), position);
        portal::readValue(s.properties.value(QStringLiteral("size")), size);
        Display d;
        d.index = int(nodes.size()); // the stream's place
        d.geometry = QRect(position.first, position.second, size.first, size.second);
        d.name = s.properties.value(QStringLiteral("id")).toString();
        cast << d;
        nodes << s.node;
    }

    // Numbered, named and placed as the X11 source numbers them when XWayland
    // shows the same monitors; otherwise from the portal's own list.
    QList<Display> list = x11Displays();
    QList<int> streamOf;
    if (!list.isEmpty() && list.size() == cast.size()) {
        auto byPlace = [](const Display& a, const Display& b) {
            return std::pair(a.geometry.x(), a.geometry.y()) < std::pair(b.geometry.x(), b.geometry.y());
        };
        QList<Display> x11Sorted = list;
        QList<Display> castSorted = cast;
        std::stable_sort(x11Sorted.begin(), x11Sorted.end(), byPlace);
        std::stable_sort(castSorted.begin(), castSorted.end(), byPlace);
        streamOf.resize(list.size());
        for (int i = 0; i < x11Sorted.size(); ++i)
            streamOf[x11Sorted[i].index] = castSorted[i].index;
        std::sort(list.begin(), list.end(), [](const Display& a, const Display& b) { return a.index < b.index; });
    } else {
        list = cast;
        bool primary = false;
        for (Display& d : list)
            if (!primary && d.geometry.topLeft() == QPoint(0, 0))
                primary = d.primary = true;
        if (!primary)
            list.first().primary = true;
        // The primary display first, as the X11 source lists them; each
        // display keeps its stream.
        std::stable_sort(list.begin(), list.end(), [](const Display& a, const Display& b) { return a.primary && !b.primary; });
        for (int i = 0; i < list.size(); ++i) {
            streamOf << list[i].index;
            list[i].index = i;
        }
    }

    const int dupFd = ::dup(fd.fileDescriptor());
    // When the recording ends (the user stopped it in the desktop's
    // indicator, the compositor went away) the displays go with it.
    QPointer<PortalClient> self(this);
    auto frames = std::make_shared<PipeWireFrames>(dupFd, nodes, [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self) {
                    self->settle(PortalScreenSource::State::Unavailable, PortalScreenSource::endedMessage());
                    self->closeSession();
                }
            },
            Qt::QueuedConnection);
    });
    if (!frames->isConnected()) {
        castFailed(PortalRequest::kCallFailed, QStringLiteral("no PipeWire connection"));
        return;
    }
    m_casting = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->state == PortalScreenSource::State::Stopped)
            return;
        m_shared->frames = frames;
        m_shared->streamOfDisplay = streamOf;
        m_shared->displays = list;
    }
    settle(PortalScreenSource::State::Ready);
}

void PortalClient::takeShot(std::function<void(const QImage&)> done)
{
    const QDateTime askedAt = QDateTime::currentDateTime();
    request(portal::kScreenshot, QStringLiteral("Screenshot"), {QString()},
            {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}},
            [this, done, askedAt](uint code, const QVariantMap& results) {
                // The user's refusal stands; any other failure is tried again.
                if (code == portal::Cancelled) {
                    failed(code);
                    done(QImage());
                    return;
                }
                if (code != portal::Success) {
                    shotFailed(QStringLiteral("Screenshot: ") + answerText(code));
                    done(QImage());
                    return;
                }
                QString why;
                const QImage shot = takeShotFile(results.value(QStringLiteral("uri")).toString(), askedAt, &why);
                if (shot.isNull())
                    shotFailed(why);
                done(shot);
            });
}

void PortalClient::startScreenshot()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->path = PortalScreenSource::Path::Screenshot;
    }
    // The first picture is where the desktop asks the user; it also gives
    // the desktop's size.
    const QDateTime askedAt = QDateTime::currentDateTime();
    request(portal::kScreenshot, QStringLiteral("Screenshot"), {QString()},
            {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}},
            [this, askedAt](uint code, const QVariantMap& results) {
                // The user's refusal, a portal that is not there at all and
                // the end of the run stop capture; any other failure is
                // tried again at the next capture moment.
                bool first = false;
                {
                    std::lock_guard lock(m_shared->mutex);
                    first = m_shared->state == PortalScreenSource::State::Starting;
                }
                if (m_stopped || code == portal::Cancelled || (code == PortalRequest::kCallFailed && first)) {
                    failed(code);
                    return;
                }
                if (code != portal::Success) {
                    shotFailed(QStringLiteral("Screenshot: ") + answerText(code));
                    return;
                }
                QString why;
                const QImage shot = takeShotFile(results.value(QStringLiteral("uri")).toString(), askedAt, &why);
                if (shot.isNull()) {
                    shotFailed(why);
                    return;
                }
                QList<Display> list = x11Displays();
                if (list.isEmpty()) {
                    Display d;
                    d.geometry = QRect(QPoint(0, 0), shot.size());
                    d.primary = true;
                    list << d;
                }
                {
                    std::lock_guard lock(m_shared->mutex);
                    m_shared->displays = list;
                    m_shared->desktop = boundingBox(list);
                    m_shared->shot = shot;
                    m_shared->servedFromShot.clear();
                }
                settle(PortalScreenSource::State::Ready);
            });
}

void PortalClient::stop()
{
    m_stopped = true;
    closeSession();
}

// ------------------------------------------------------------------ source

PortalScreenSource::PortalScreenSource(Options options)
    : m_shared(std::make_shared<PortalShared>()), m_grabTimeoutMs(options.grabTimeoutMs)
{
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("kestrome-portal"));
    m_client = new PortalClient(std::move(options), m_shared);
    m_client->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_client, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(m_client, [c = m_client] { c->start(); }, Qt::QueuedConnection);
}

PortalScreenSource::~PortalScreenSource()
{
    shutdown();
}

void PortalScreenSource::shutdown()
{
    QMutexLocker lock(&m_shutdownMutex);
    if (!m_thread)
        return;
    {
        std::lock_guard shared(m_shared->mutex);
        m_shared->state = State::Stopped;
        m_shared->displays.clear();
        m_shared->frames.reset();
        m_shared->shot = QImage();
    }
    m_shared->settled.notify_all();
    // The session is closed before the thread ends; the portal thread never
    // waits for this one, so waiting for it here cannot lock up.
    if (QThread::currentThread() != m_thread.get())
        QMetaObject::invokeMethod(m_client, [c = m_client] { c->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    m_client = nullptr;
}

PortalScreenSource::State PortalScreenSource::state() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->state;
}

PortalScreenSource::Path PortalScreenSource::path() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->path;
}

bool PortalScreenSource::waitUntilSettled(int timeoutMs)
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->settled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return m_shared->state != State::Starting; });
    return m_shared->state == State::Ready;
}

QList<Display> PortalScreenSource::displays()
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->state == State::Retrying) {
        // The last screenshot failed: this capture moment asks again. Posted
        // under the lock, so the client is not gone yet (shutdown stops the
        // source under it first).
        if (!m_shared->retryPending && m_client) {
            m_shared->retryPending = true;
            QMetaObject::invokeMethod(m_client, [c = m_client] { c->retry(); }, Qt::QueuedConnection);
        }
        m_shared->settled.wait_for(lock, std::chrono::milliseconds(m_grabTimeoutMs),
                                   [this] { return m_shared->state != State::Retrying || !m_shared->retryPending; });
    }
    if (m_shared->state != State::Ready)
        return {};
    return m_shared->displays;
}

QString PortalScreenSource::problem() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->state == State::Retrying ? m_shared->problem : QString();
}

QImage PortalScreenSource::grab(const Display& display)
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->state != State::Ready)
        return QImage();

    if (m_shared->path == Path::ScreenCast) {
        if (display.index < 0 || display.index >= m_shared->streamOfDisplay.size())
            return QImage();
        const int stream = m_shared->streamOfDisplay[display.index];
        std::shared_ptr<PipeWireFrames> frames = m_shared->frames;
        lock.unlock();
        return frames ? frames->frame(stream, m_grabTimeoutMs) : QImage();
    }

    // Screenshot portal: one desktop picture per capture moment. A display
    // that was already cut from the picture in hand needs a new one.
    if (m_shared->shot.isNull() || m_shared->servedFromShot.count(display.index)) {
        auto promise = std::make_shared<std::promise<QImage>>();
        std::future<QImage> future = promise->get_future();
        PortalClient* client = m_client;
        lock.unlock();
        if (!client)
            return QImage();
        QMetaObject::invokeMethod(
            client, [client, promise] { client->takeShot([promise](const QImage& image) { promise->set_value(image); }); },
            Qt::QueuedConnection);
        if (future.wait_for(std::chrono::milliseconds(m_grabTimeoutMs)) != std::future_status::ready)
            return QImage();
        QImage shot = future.get();
        lock.lock();
        if (m_shared->state != State::Ready)
            return QImage();
        m_shared->shot = shot;
        m_shared->servedFromShot.clear();
        if (shot.isNull())
            return QImage();
    }
    m_shared->servedFromShot.insert(display.index);

    // The picture covers the bounding box of the displays; a desktop scaled
    // between the two lists is followed by scaling the cut.
    const QImage shot = m_shared->shot;
    const QRect box = m_shared->desktop;
    if (box.isEmpty())
        return QImage();
    const double sx = double(shot.width()) / box.width();
    const double sy = double(shot.height()) / box.height();
    const QRect g = display.geometry;
    const QRect cut = QRect(qRound((g.x() - box.x()) * sx), qRound((g.y() - box.y()) * sy), qRound(g.width() * sx),
                            qRound(g.height() * sy))
                          .intersected(shot.rect());
    if (cut.isEmpty())
        return QImage();
    // One display that is the whole desktop shares the picture.
    QImage picture = cut == shot.rect() ? shot : shot.copy(cut);
    // Once every display has its part the desktop picture is let go, so
    // nothing is held between capture moments.
    if (m_shared->servedFromShot.size() >= size_t(m_shared->displays.size()))
        m_shared->shot = QImage();
    return picture;
}

} // namespace platform::screen

#include "PortalScreenSource.moc"
