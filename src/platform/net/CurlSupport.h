#pragma once
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QStringList>
#include <curl/curl.h>

// Shared set-up of the libcurl handles of the net layer (HTTP now, SMTP later).
namespace platform::net::detail {

// curl_global_init, once per process.
void ensureCurlGlobalInit();

// The TLS policy of every handle: verified peer and host, TLS 1.2 or later,
// only the given protocols ("http,https"; "smtp,smtps"), no signals, and the
// system trust store plus the process-wide and the given extra CA files.
// Returns false with a reason when an extra CA file cannot be read.
bool applyTlsPolicy(CURL* handle, const char* protocols, const QStringList& extraCaFiles, QString* error);

NetError mapCurlError(CURLcode code);

} // namespace platform::net::detail
