#pragma once
#include <QString>
#include <functional>

namespace reportcommon {

// One secret text per service and account, kept in the desktop's credential
// store. The report settings keep the mail-server password here and never in
// their file.
class CredentialStore {
public:
    enum class Result {
        Ok,          // done (read: the secret was found)
        NotFound,    // the store works but holds no such entry
        Unavailable  // there is no credential store on this desktop (or it refused)
    };
    virtual ~CredentialStore() = default;
    virtual Result read(const QString& service, const QString& account, QString* secret) = 0;
    virtual Result write(const QString& service, const QString& account, const QString& secret) = 0;
};

// The desktop's credential store through QtKeychain (the secret service on
// Linux). Each call waits for its answer on a helper thread of its own, at most
// a few seconds; no plain-text fallback is used. The call blocks its caller, so
// callers on the main thread go through runOnCredentialThread.
class KeychainCredentialStore : public CredentialStore {
public:
    Result read(const QString& service, const QString& account, QString* secret) override;
    Result write(const QString& service, const QString& account, const QString& secret) override;
};

// The store in force: the keychain one unless a test installed another.
CredentialStore& credentialStore();
// Installs a store (not owned) and returns the previous one; nullptr restores the default.
CredentialStore* setCredentialStore(CredentialStore* store);

// Runs `work` on the one thread that talks to the credential store, after
// everything posted before it; the caller does not wait. `work` may block on
// the store. Work still queued when the application quits is run before the
// thread ends (a desktop store answers or gives up within a few seconds).
void runOnCredentialThread(std::function<void()> work);
// Waits until everything posted so far has run, at most `timeoutMs`; true
// when it has (tests, and the end of the run).
bool waitForCredentialThread(int timeoutMs);

} // namespace reportcommon
