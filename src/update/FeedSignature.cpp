#include "update/FeedSignature.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace Tembra {

namespace {
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readKey(const QString& publicKeyHex)
{
    const QByteArray der = QByteArray::fromHex(publicKeyHex.trimmed().toLatin1());
    if (der.isEmpty())
        return nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, long(der.size()));
    return std::unique_ptr<EVP_PKEY, KeyFree>(key);
}
} // namespace

int PublicKeyBits(const QString& publicKeyHex)
{
    auto key = readKey(publicKeyHex);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return 0;
    return EVP_PKEY_bits(key.get());
}

bool VerifyFeedSignature(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHex, QString* why)
{
    auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return false;
    };
    auto key = readKey(publicKeyHex);
    if (!key)
        return fail("the public key does not read");
    if (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return fail("the public key is not an RSA key");
    if (EVP_PKEY_bits(key.get()) < 2048)
        return fail("the public key is shorter than 2048 bits");
    if (signature.isEmpty())
        return fail("no signature");
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx)
        return fail("no digest context");
    EVP_PKEY_CTX* pctx = nullptr;
    if (EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1)
        return fail("the verification cannot start");
    if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return fail("the padding cannot be set");
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                                    reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    if (rc != 1)
        return fail("the signature does not match");
    return true;
}

} // namespace Tembra
