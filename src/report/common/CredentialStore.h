#pragma once
#include <QString>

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
// a few seconds; no plain-text fallback is used.
class KeychainCredentialStore : public CredentialStore {
public:
    Result read(const QString& service, const QString& account, QString* secret) override;
    Result write(const QString& service, const QString& account, const QString& secret) override;
};

// The store in force: the keychain one unless a test installed another.
CredentialStore& credentialStore();
// Installs a store (not owned) and returns the previous one; nullptr restores the default.
CredentialStore* setCredentialStore(CredentialStore* store);

} // namespace reportcommon
