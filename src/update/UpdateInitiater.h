#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace Tembra {

// Installs a downloaded update when it is released: it writes the fixed
// install script beside the program and starts it with the values as
// arguments. The script waits until this process has ended (a lock that the
// process holds until it exits), backs the old program up, copies the new
// version in, restores the backup on failure and relaunches the program with
// "--tembra-success <version>" or "--tembra-fail". Cancel disarms it.
class UpdateInitiater {
public:
    UpdateInitiater() = default;
    ~UpdateInitiater();
    UpdateInitiater(const UpdateInitiater&) = delete;
    UpdateInitiater& operator=(const UpdateInitiater&) = delete;

    QString ReplacementAppFolder;      // empty when disarmed
    QString ReplacementExecutableName;

    void Cancel()
    {
        ReplacementAppFolder.clear();
        *m_cancelled = true;
    }
    // Whether Cancel was called. The flag outlives the initiater, so whoever
    // handed it over can still tell whether it was withdrawn.
    std::shared_ptr<const bool> CancelledFlag() const { return m_cancelled; }
    bool IsArmed() const;

    // The install sequence; runs once, from the destructor.
    void RunScript();

    // The names of the other items of the new version: everything directly in
    // the folder but the executable and ".DS_Store" (letter case ignored).
    static QStringList GetManifest(const QString& folder, const QString& executableName);
    static QString GetAppVersionForScript();
    // The fixed Linux install script.
    static QString LinuxScript();
    // The Windows batch file with its values filled in and its marked block
    // repeated for each manifest name; CR LF line ends.
    static QString WindowsScript(const QString& appName, const QString& appParent, const QString& appVersion,
                                 const QString& newAppName, const QString& newAppParent, const QString& tempFolder,
                                 const QString& decompressedFolder, const QString& pidFile, const QStringList& manifest);
    static QString WindowsTemplate();
    // A path as the Windows script takes it: no trailing backslashes.
    static QString ShellPathQuote(const QString& path);

    // How long the script waits for the program to end, in seconds.
    static int& WaitSeconds();
    // Tests stand in for the end of the process: gives up the lock that the
    // script waits for.
    static void ReleaseInstallLockForTesting();

private:
    bool m_ran = false;
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

} // namespace Tembra
