#include "SmtpTestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace testsupport {

namespace {

bool runOpenssl(const QStringList& args, const QString& dir, QString* error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

QString python()
{
    // aiosmtpd comes as a Debian package, for the system's Python.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace

TestCertificates::TestCertificates()
{
    const QString d = m_dir.path();
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write server.ext");
        return;
    }
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    ext.close();
    m_ok = runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "ca.key",
                       "-out", "ca.pem", "-subj", "/CN=Kestrome SMTP Test CA", "-days", "2", "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                      d, &m_error)
        && runOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "server.key", "-out",
                       "server.csr", "-subj", "/CN=localhost"},
                      d, &m_error)
        && runOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                       "server.pem", "-days", "2", "-extfile", "server.ext"},
                      d, &m_error);
}

SmtpTestServer::SmtpTestServer(Mode mode, const TestCertificates& certificates, const QString& user, const QString& password)
{
    const QString modeName = mode == Mode::StartTls ? QStringLiteral("starttls")
        : mode == Mode::ImplicitTls                 ? QStringLiteral("implicit")
                                                    : QStringLiteral("plain");
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python(), {QStringLiteral(KS_SMTP_TEST_SERVER), modeName, certificates.certFile(), certificates.keyFile(),
                               m_dir.path(), user, password});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start Python: ") + m_process.errorString();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (waited.elapsed() < 20000 && !out.contains('\n')) {
        if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running)
            break;
        out += m_process.readAllStandardOutput();
    }
    if (out.startsWith("PORT "))
        m_port = out.mid(5).trimmed().toInt();
    if (!m_port)
        m_error = QStringLiteral("the SMTP test server did not start (is python3-aiosmtpd installed?): ")
            + QString::fromLocal8Bit(m_process.readAllStandardError());
}

SmtpTestServer::~SmtpTestServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray SmtpTestServer::wire() const
{
    return file(m_dir.filePath(QStringLiteral("wire.log")));
}

QByteArray SmtpTestServer::file(const QString& path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QJsonObject> SmtpTestServer::events(const QString& kind) const
{
    QList<QJsonObject> out;
    for (const QByteArray& line : file(m_dir.filePath(QStringLiteral("events.jsonl"))).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (kind.isEmpty() || o.value(QStringLiteral("event")).toString() == kind)
            out << o;
    }
    return out;
}

} // namespace testsupport
