#include "platform/net/CurlSupport.h"

#include <QFile>
#include <QMutex>
#include <mutex>

namespace platform::net::detail {

namespace {
QMutex g_caMutex;
QStringList g_processCaFiles;

// The file of the system trust store as libcurl was built to use it.
QString systemCaBundle()
{
    static const QString path = [] {
        QString p;
        if (CURL* h = curl_easy_init()) {
            char* info = nullptr;
            if (curl_easy_getinfo(h, CURLINFO_CAINFO, &info) == CURLE_OK && info)
                p = QString::fromLocal8Bit(info);
            curl_easy_cleanup(h);
        }
        if (p.isEmpty())
            p = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        return p;
    }();
    return path;
}
QStringList processCaFiles()
{
    QMutexLocker lock(&g_caMutex);
    return g_processCaFiles;
}

} // namespace

void ensureCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool applyTlsPolicy(CURL* h, const char* protocols, const QStringList& extraCaFiles, QString* error)
{
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);

    QStringList files = processCaFiles();
    files += extraCaFiles;
    if (files.isEmpty())
        return true;

    // libcurl takes one CA bundle; join the system store and the extra files.
    // The joined bundle is kept while the list of files stays the same.
    static QMutex cacheMutex;
    static QStringList cachedFiles;
    static QByteArray cachedBundle;
    QMutexLocker cacheLock(&cacheMutex);
    if (files != cachedFiles || cachedBundle.isEmpty()) {
        QByteArray bundle;
        QFile system(systemCaBundle());
        if (system.open(QIODevice::ReadOnly))
            bundle = system.readAll() + '\n';
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = QStringLiteral("cannot read the CA file ") + path;
                return false;
            }
            bundle += f.readAll();
            bundle += '\n';
        }
        cachedFiles = files;
        cachedBundle = bundle;
    }
    QByteArray& bundle = cachedBundle;
    curl_blob blob{bundle.data(), size_t(bundle.size()), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    return true;
}

NetError mapCurlError(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return NetError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return NetError::InvalidRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NetError::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return NetError::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return NetError::Timeout;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return NetError::ConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return NetError::TlsFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return NetError::Aborted;
    case CURLE_FILESIZE_EXCEEDED:
        return NetError::TooLarge;
    default:
        return NetError::Other;
    }
}

} // namespace platform::net::detail

namespace platform::net {

void HttpClient::addTrustedCaCertificateFile(const QString& path)
{
    QMutexLocker lock(&detail::g_caMutex);
    if (!detail::g_processCaFiles.contains(path))
        detail::g_processCaFiles << path;
}

void HttpClient::clearTrustedCaCertificateFiles()
{
    QMutexLocker lock(&detail::g_caMutex);
    detail::g_processCaFiles.clear();
}

} // namespace platform::net
