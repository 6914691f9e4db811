#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace Tembra {

class UpdateInitiater;

// The running program's version text in the feed's form ("1.3.2 (162)").
QString AppVersionString();
QString VersionStringFor(qint64 major, qint64 minor, qint64 bug, qint64 stage, qint64 nonRelease);
// Folds a version text into a number that orders versions; the empty text is
// 0. Raises TembraException for a text without a line in version form.
double VersionToDouble(const QString& version);

// Hexadecimal MD5 / SHA-256 of a file, read in blocks; empty when the file is
// missing, a folder or unreadable.
QString HashOfFile(const QString& path);
QString SHA256OfFile(const QString& path);
// Whether the file has the expected hash: 64 hex digits are SHA-256, 32 are
// MD5 (letter case ignored); any other text, the empty one included, never
// matches. A stop flag that is set ends the reading early, as no match; the
// check may run on any thread.
bool HashMatches(const QString& path, const QString& expected, const std::atomic<bool>* stop = nullptr);

// Deletes a file, or a folder with everything in it; links are removed, never
// followed. Does nothing for a missing or read-only item.
void DeleteRecursive(const QString& path);
// Deletes every ".DS_Store" file (any letter case) in the folder's tree.
void DeleteDSStoreRecursive(const QString& folder);
// A new, empty, private folder in the system's temporary folder (mkdtemp);
// empty when none could be made.
QString GetTemporaryFolder();

// Whether a name from the feed can stand as one plain file name: not empty,
// no "/" or "\", not "." or "..", no control characters.
bool IsPlainFileName(const QString& name);

// The pending installation of the application object (or of the updater's
// own slot while no application object exists, as in tests).
void StartUpdate(const std::shared_ptr<UpdateInitiater>& initiater);
void CancelUpdate();
std::shared_ptr<UpdateInitiater> PendingUpdate();

// The program's own executable file; tests put a stand-in in its place.
QString TrueExecutableFile();
void SetExecutableFileForTesting(const QString& path);

// Writes a line to the application log under "APP" (the debug log while no
// engine exists).
void Log(const QString& text);

// Asks the application to quit (through its quit confirmation); tests
// replace it.
std::function<void()>& QuitApplicationHook();
void QuitApplication();

} // namespace Tembra
