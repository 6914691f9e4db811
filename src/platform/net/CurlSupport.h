#pragma once
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QStringList>
#include <csignal>
#include <ctime>
#include <curl/curl.h>
#include <pthread.h>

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

// A peer that closes its end makes a write raise SIGPIPE, which would end the
// process. The signal is blocked on this thread while a transfer runs and a
// pending one is taken away before the mask is restored.
class SigPipeGuard {
public:
    SigPipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
    }
    ~SigPipeGuard()
    {
        if (!m_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_old;
    bool m_wasPending = false;
};

} // namespace platform::net::detail
