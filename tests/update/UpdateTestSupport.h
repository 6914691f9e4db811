#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace updatetest {

// An RSA key pair made at test time.
class SigningKey {
public:
    explicit SigningKey(int bits = 2048);
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    // Hexadecimal DER SubjectPublicKeyInfo, as the checker takes it.
    QString publicKeyHex() const;
    // PKCS#1 v1.5 SHA-256 signature.
    QByteArray sign(const QByteArray& data) const;
    // "TEMBRA <hex>" + lineEnd + data, the signature made over signedData
    // (the data itself when empty).
    QByteArray packet(const QByteArray& data, const QByteArray& lineEnd = "\n", const QByteArray& signedData = QByteArray()) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One entry of a zip archive made for a test.
struct ZipEntry {
    QString name;
    QByteArray data;
    unsigned mode = 0100644; // Unix mode with its file type bits
};
QByteArray makeZip(const QList<ZipEntry>& entries);

QByteArray md5Hex(const QByteArray& data);
QByteArray sha256Hex(const QByteArray& data);
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);

} // namespace updatetest
