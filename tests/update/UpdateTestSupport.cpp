#include "UpdateTestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryFile>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <zip.h>

namespace updatetest {

struct SigningKey::Impl {
    EVP_PKEY* key = nullptr;
};

SigningKey::SigningKey(int bits) : d(std::make_unique<Impl>())
{
    d->key = EVP_RSA_gen(unsigned(bits));
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(d->key);
}

QString SigningKey::publicKeyHex() const
{
    unsigned char* der = nullptr;
    const int n = i2d_PUBKEY(d->key, &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray SigningKey::sign(const QByteArray& data) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_DigestSignInit(ctx, &pctx, EVP_sha256(), nullptr, d->key);
    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
    size_t len = 0;
    EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    QByteArray sig(qsizetype(len), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, reinterpret_cast<const unsigned char*>(data.constData()),
                   size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    sig.resize(qsizetype(len));
    return sig;
}

QByteArray SigningKey::packet(const QByteArray& data, const QByteArray& lineEnd, const QByteArray& signedData) const
{
    return "TEMBRA " + sign(signedData.isNull() ? data : signedData).toHex().toUpper() + lineEnd + data;
}

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    QTemporaryFile tmp;
    tmp.open();
    const QString path = tmp.fileName();
    tmp.close();
    QFile::remove(path);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<QByteArray> keep;
    for (const ZipEntry& e : entries) {
        keep.push_back(e.data);
        zip_int64_t index;
        if (e.name.endsWith(QLatin1Char('/')) && e.data.isEmpty()) {
            index = zip_dir_add(z, e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
            index = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
    }
    zip_close(z);
    QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

QByteArray md5Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace updatetest
