#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A CA and a server certificate for 127.0.0.1 and localhost, made with the
// openssl command line in a temporary folder.
class TestCertificates {
public:
    TestCertificates();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString certFile() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("server.key")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// The aiosmtpd server of smtp_test_server.py on 127.0.0.1, run by Debian's
// Python for as long as this object lives.
class SmtpTestServer {
public:
    enum class Mode { StartTls, ImplicitTls, Plain };
    SmtpTestServer(Mode mode, const TestCertificates& certificates, const QString& user, const QString& password);
    ~SmtpTestServer();

    bool isListening() const { return m_port != 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // Everything the clients sent, decrypted.
    QByteArray wire() const;
    QList<QJsonObject> events(const QString& kind = QString()) const;
    QByteArray file(const QString& path) const;
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace testsupport
