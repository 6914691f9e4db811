#include "bundles/ksHttps.h"

#include "platform/Variant.h"
#include "platform/net/HttpClient.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

ksHttps::ksHttps() = default;
ksHttps::~ksHttps() = default;

QString ksHttps::RequestURL(const QString& path) const
{
    const qsizetype tail = BaseURL.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (tail < 0)
        return BaseURL + QLatin1Char('/') + path;
    const QString base = BaseURL.left(tail);
    QString rest = BaseURL.mid(tail); // "?query#fragment" or "#fragment"
    QString joined = path;
    // The path's own fragment would hide the base's query; it goes last.
    QString pathFragment;
    if (const qsizetype hash = joined.indexOf(QLatin1Char('#')); hash >= 0) {
        pathFragment = joined.mid(hash);
        joined.truncate(hash);
    }
    if (rest.startsWith(QLatin1Char('?'))) {
        const qsizetype hash = rest.indexOf(QLatin1Char('#'));
        const QString query = rest.mid(1, hash < 0 ? -1 : hash - 1);
        const QString baseFragment = hash < 0 ? QString() : rest.mid(hash);
        if (!query.isEmpty())
            joined += (joined.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
        rest = baseFragment;
    }
    return base + QLatin1Char('/') + joined + (pathFragment.isEmpty() ? rest : pathFragment);
}

QUrl ksHttps::SecureURL(const QString& url)
{
    QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty())
        return QUrl();
    const QString scheme = u.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    u.setScheme(QStringLiteral("https"));
    return u;
}

QString ksHttps::LoggableURL(const QString& url)
{
    QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid())
        return QStringLiteral("(unreadable URL)");
    QString text = u.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (u.hasQuery())
        text += QStringLiteral("?...");
    return text;
}

namespace {
// A header line must stay one line: no line breaks, no colon in the name.
bool headerSafe(const QByteArray& name, const QByteArray& value)
{
    if (name.isEmpty() || name.contains(':') || name.contains(' '))
        return false;
    for (const QByteArray* p : {&name, &value})
        if (p->contains('\r') || p->contains('\n') || p->contains('\0'))
            return false;
    return true;
}
} // namespace

std::atomic<qint64> ksHttps::s_secondMs{1000};

void ksHttps::SetSecondForTests(qint64 milliseconds)
{
    s_secondMs.store(milliseconds > 0 ? milliseconds : 1000);
}

std::optional<QByteArray> ksHttps::Send(const QByteArray& method, const QString& url, qint64 timeoutSeconds,
                                        const QString& contentType, const QByteArray& body,
                                        const std::atomic<bool>* abortFlag)
{
    const QUrl secure = SecureURL(url);
    if (secure.isEmpty())
        return std::nullopt;

    platform::net::HttpRequest request;
    request.method = method;
    request.url = secure;
    request.abortFlag = abortFlag;
    const bool post = method == "POST";
    if (post)
        request.body = body;
    const bool hasContentType = post && !contentType.trimmed().isEmpty();
    for (qint64 i = 0; i < RequestHeadersCache.Count(); ++i) {
        const QByteArray name = platform::variantToText(RequestHeadersCache.Key(i)).toUtf8();
        const QByteArray value = platform::variantToText(RequestHeadersCache.ValueAt(i)).toUtf8();
        if (value.isEmpty() || !headerSafe(name, value))
            continue;
        if (hasContentType && name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        request.headers.append({name, value});
    }
    if (hasContentType && headerSafe("Content-Type", contentType.toUtf8()))
        request.headers.append({"Content-Type", contentType.toUtf8()});

    if (timeoutSeconds <= 0) {
        request.timeoutMs = 0;
        request.connectTimeoutMs = 0;
    } else {
        // The time-out counts from the last data that moved: a large answer
        // that keeps arriving is waited for. Only the overall cap, far beyond
        // it, ends a reply that trickles in forever.
        constexpr qint64 maxInt = std::numeric_limits<int>::max();
        const qint64 unit = s_secondMs.load();
        const qint64 seconds = std::min<qint64>(timeoutSeconds, maxInt / unit);
        const qint64 capSeconds = std::min<qint64>(std::max<qint64>(kOverallCapSeconds, seconds * 10), maxInt / unit);
        request.stallTimeoutMs = int(seconds * unit);
        request.connectTimeoutMs = int(seconds * unit);
        request.timeoutMs = int(capSeconds * unit);
    }

    if (!m_client)
        m_client = std::make_unique<platform::net::HttpClient>();
    const platform::net::HttpResponse response = m_client->perform(request);
    if (!response.ok())
        return std::nullopt;
    return response.body;
}
