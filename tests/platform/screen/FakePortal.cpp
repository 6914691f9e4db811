#include "FakePortal.h"
#include "platform/screen/PortalTypes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <sys/socket.h>
#include <unistd.h>

namespace portal = platform::screen::portal;

PrivateBus::PrivateBus()
{
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_dir.path())
                .toUtf8());
    f.close();
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    QByteArray out;
    while (!out.contains('\n') && m_daemon.waitForReadyRead(5000))
        out += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(out.trimmed());
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
}

class FakePortal::Object : public QDBusVirtualObject {
public:
    Object(Config config) : m_config(std::move(config)) {}

    Config m_config;
    Seen m_seen;
    mutable QMutex m_mutex;
    QDBusConnection m_bus{QStringLiteral("none")};
    QTemporaryDir m_files;
    QList<int> m_openEnds;
    ~Object() override
    {
        for (int fd : m_openEnds)
            ::close(fd);
    }
    int m_tokens = 0;

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString iface = message.interface();
        const QString member = message.member();
        const QVariantList args = message.arguments();
        QMutexLocker lock(&m_mutex);
        m_seen.calls << member;

        if (iface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            const QString which = args.value(0).toString();
            const QString name = args.value(1).toString();
            QVariant value;
            if (which == QLatin1String(portal::kScreenCast) && m_config.screenCast) {
                if (name == QLatin1String("version"))
                    value = m_config.screenCastVersion;
                else if (name == QLatin1String("AvailableSourceTypes"))
                    value = uint(1 | 2);
            } else if (which == QLatin1String(portal::kScreenshot) && m_config.screenshot) {
                if (name == QLatin1String("version"))
                    value = uint(2);
            }
            if (!value.isValid())
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                         QStringLiteral("no such property")));
            else
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }

        if (iface == QLatin1String(portal::kSession) && member == QLatin1String("Close")) {
            ++m_seen.closedSessions;
            connection.send(message.createReply());
            return true;
        }

        const bool cast = iface == QLatin1String(portal::kScreenCast) && m_config.screenCast;
        const bool shot = iface == QLatin1String(portal::kScreenshot) && m_config.screenshot;
        if (!cast && !shot) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     QStringLiteral("no such method")));
            return true;
        }

        if (cast && member == QLatin1String("OpenPipeWireRemote")) {
            int fd = -1;
            if (m_config.pipeWireFd) {
                fd = m_config.pipeWireFd();
            } else {
                // A remote that never answers, or (closeRemote) one that
                // goes away at once.
                int pair[2];
                if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
                    if (m_config.closeRemote)
                        ::close(pair[1]);
                    else
                        m_openEnds << pair[1];
                    fd = pair[0];
                }
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
            if (fd >= 0)
                ::close(fd);
            return true;
        }

        const QVariantMap options = args.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(args.last());
        QString sender = message.service();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QLatin1String(portal::kPath) + QStringLiteral("/request/") + sender + QLatin1Char('/')
                                + options.value(QStringLiteral("handle_token")).toString();
        const QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusObjectPath(request)));
        if (!m_config.answerBeforeReply)
            connection.send(reply);

        uint code = 0;
        QVariantMap results;
        if (cast && member == QLatin1String("CreateSession")) {
            results.insert(QStringLiteral("session_handle"),
                           QLatin1String(portal::kPath) + QStringLiteral("/session/") + sender + QLatin1Char('/')
                               + options.value(QStringLiteral("session_handle_token")).toString());
        } else if (cast && member == QLatin1String("SelectSources")) {
            m_seen.restoreTokenAsked = options.value(QStringLiteral("restore_token")).toString();
            m_seen.persistMode = options.value(QStringLiteral("persist_mode")).toUInt();
        } else if (cast && member == QLatin1String("Start")) {
            code = m_config.castAnswer;
            if (code != 0 && m_config.closeSessionOnFailure && !args.isEmpty()) {
                const QString session = qvariant_cast<QDBusObjectPath>(args.first()).path();
                QDBusMessage closed = QDBusMessage::createSignal(session, QLatin1String(portal::kSession), QStringLiteral("Closed"));
                closed << QVariantMap();
                connection.send(closed);
            }
            if (code == 0) {
                portal::StreamList streams;
                for (const Stream& s : m_config.streams) {
                    portal::Stream st;
                    st.node = s.node;
                    st.properties.insert(QStringLiteral("position"),
                                         QVariant::fromValue(portal::IntPair{s.geometry.x(), s.geometry.y()}));
                    st.properties.insert(QStringLiteral("size"),
                                         QVariant::fromValue(portal::IntPair{s.geometry.width(), s.geometry.height()}));
                    st.properties.insert(QStringLiteral("source_type"), uint(1));
                    if (!s.id.isEmpty())
                        st.properties.insert(QStringLiteral("id"), s.id);
                    streams << st;
                }
                results.insert(QStringLiteral("streams"), QVariant::fromValue(streams));
                // A token only where SelectSources asked for persistence.
                if (m_seen.persistMode != 0)
                    results.insert(QStringLiteral("restore_token"), m_config.tokenPrefix + QString::number(++m_tokens));
            }
        } else if (shot && member == QLatin1String("Screenshot")) {
            code = m_config.screenshotAnswer;
            m_seen.interactive = options.value(QStringLiteral("interactive"), true).toBool();
            if (code == 0 && !m_config.shotUri.isEmpty()) {
                results.insert(QStringLiteral("uri"), m_config.shotUri);
            } else if (code == 0) {
                const QString file = m_files.filePath(QStringLiteral("Screenshot-%1.png").arg(m_seen.shotFiles.size() + 1));
                m_config.desktop.save(file, "PNG", m_config.pngQuality);
                m_seen.shotFiles << file;
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
            }
        } else {
            code = 2;
        }
        QDBusMessage response = QDBusMessage::createSignal(request, QLatin1String(portal::kRequest), QStringLiteral("Response"));
        response << code << results;
        connection.send(response);
        if (m_config.answerBeforeReply) {
            QDBusConnection bus = connection;
            QTimer::singleShot(100, this, [bus, reply]() mutable { bus.send(reply); });
        }
        return true;
    }
};

FakePortal::FakePortal(const QString& busAddress, Config config)
{
    portal::registerTypes();
    m_object = new Object(std::move(config));
    m_object->moveToThread(&m_thread);
    m_thread.start();
    bool ok = false;
    QMetaObject::invokeMethod(
        m_object,
        [this, busAddress, &ok] {
            m_object->m_bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-portal-")
                                                                            + QUuid::createUuid().toString(QUuid::Id128));
            ok = m_object->m_bus.isConnected()
                 && m_object->m_bus.registerVirtualObject(QLatin1String(portal::kPath), m_object, QDBusConnection::SubPath)
                 && m_object->m_bus.registerService(QLatin1String(portal::kService));
        },
        Qt::BlockingQueuedConnection);
    m_registered = ok;
}

FakePortal::~FakePortal()
{
    QMetaObject::invokeMethod(
        m_object,
        [this] {
            m_object->m_bus.unregisterService(QLatin1String(portal::kService));
            m_object->m_bus.unregisterObject(QLatin1String(portal::kPath), QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(m_object->m_bus.name());
            delete m_object;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

FakePortal::Seen FakePortal::seen() const
{
    QMutexLocker lock(&m_object->m_mutex);
    return m_object->m_seen;
}

void FakePortal::setDesktop(const QImage& image)
{
    QMutexLocker lock(&m_object->m_mutex);
    m_object->m_config.desktop = image;
}

void FakePortal::setScreenshotAnswer(uint code)
{
    QMutexLocker lock(&m_object->m_mutex);
    m_object->m_config.screenshotAnswer = code;
}
