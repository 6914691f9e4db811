#include "update/FeedSignature.h"

#include "platform/LazyLibrary.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace Tembra {

namespace {
// libcrypto is opened when a feed is first checked: the program does not map
// it at start for a check that may be turned off.
struct Crypto {
    decltype(&::d2i_PUBKEY) d2iPubKey = nullptr;
    decltype(&::EVP_PKEY_free) pkeyFree = nullptr;
    decltype(&::EVP_PKEY_base_id) pkeyBaseId = nullptr;
    decltype(&::EVP_PKEY_bits) pkeyBits = nullptr;
    decltype(&::EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&::EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&::EVP_PKEY_CTX_set_rsa_padding) setRsaPadding = nullptr;
    decltype(&::EVP_DigestVerify) digestVerify = nullptr;
    bool ok = false;
};

const Crypto& crypto()
{
    static const Crypto api = [] {
        static platform::LazyLibrary lib{"libcrypto.so." KS_SYMBOL_NAME(OPENSSL_VERSION_MAJOR), "libcrypto.so"};
        Crypto c;
#define KS_CRYPTO_FN(field, name) c.field = lib.resolve<decltype(c.field)>(KS_SYMBOL_NAME(name))
        KS_CRYPTO_FN(d2iPubKey, d2i_PUBKEY);
        KS_CRYPTO_FN(pkeyFree, EVP_PKEY_free);
        KS_CRYPTO_FN(pkeyBaseId, EVP_PKEY_base_id);
        KS_CRYPTO_FN(pkeyBits, EVP_PKEY_bits);
        KS_CRYPTO_FN(mdCtxNew, EVP_MD_CTX_new);
        KS_CRYPTO_FN(mdCtxFree, EVP_MD_CTX_free);
        KS_CRYPTO_FN(sha256, EVP_sha256);
        KS_CRYPTO_FN(digestVerifyInit, EVP_DigestVerifyInit);
        KS_CRYPTO_FN(setRsaPadding, EVP_PKEY_CTX_set_rsa_padding);
        KS_CRYPTO_FN(digestVerify, EVP_DigestVerify);
#undef KS_CRYPTO_FN
        c.ok = c.d2iPubKey && c.pkeyFree && c.pkeyBaseId && c.pkeyBits && c.mdCtxNew && c.mdCtxFree && c.sha256 &&
               c.digestVerifyInit && c.setRsaPadding && c.digestVerify;
        return c;
    }();
    return api;
}

struct KeyFree {
    void operator()(EVP_PKEY* k) const { crypto().pkeyFree(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { crypto().mdCtxFree(c); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readKey(const QString& publicKeyHex)
{
    const QByteArray der = QByteArray::fromHex(publicKeyHex.trimmed().toLatin1());
    if (der.isEmpty() || !crypto().ok)
        return nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    EVP_PKEY* key = crypto().d2iPubKey(nullptr, &p, long(der.size()));
    return std::unique_ptr<EVP_PKEY, KeyFree>(key);
}
} // namespace

int PublicKeyBits(const QString& publicKeyHex)
{
    auto key = readKey(publicKeyHex);
    if (!key || crypto().pkeyBaseId(key.get()) != EVP_PKEY_RSA)
        return 0;
    return crypto().pkeyBits(key.get());
}

bool VerifyFeedSignature(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHex, QString* why)
{
    auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return false;
    };
    if (!crypto().ok)
        return fail("libcrypto could not be loaded");
    auto key = readKey(publicKeyHex);
    if (!key)
        return fail("the public key does not read");
    if (crypto().pkeyBaseId(key.get()) != EVP_PKEY_RSA)
        return fail("the public key is not an RSA key");
    if (crypto().pkeyBits(key.get()) < 2048)
        return fail("the public key is shorter than 2048 bits");
    if (signature.isEmpty())
        return fail("no signature");
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(crypto().mdCtxNew());
    if (!ctx)
        return fail("no digest context");
    EVP_PKEY_CTX* pctx = nullptr;
    if (crypto().digestVerifyInit(ctx.get(), &pctx, crypto().sha256(), nullptr, key.get()) != 1)
        return fail("the verification cannot start");
    if (crypto().setRsaPadding(pctx, RSA_PKCS1_PADDING) != 1)
        return fail("the padding cannot be set");
    const int rc = crypto().digestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                                    reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    if (rc != 1)
        return fail("the signature does not match");
    return true;
}

} // namespace Tembra
