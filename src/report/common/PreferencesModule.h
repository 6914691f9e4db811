#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QObject;

// The report engine's own settings store and the names of its per-user
// folders. Settings are named, typed values ("String", "Boolean", "Integer",
// "Array"; type names and setting names match ignoring case) kept in memory
// and written whole to "<AppName> Preferences.json" in the report engine's
// data folder on request. The mail-server password (ServerPassword) never goes into
// that file: it lives in the desktop's credential store, or for the run only
// where the desktop has none. The store is asked on a thread of its own: the
// first use of the settings starts the read, and saving hands the password
// over without waiting for the answer.
//
// Every operation takes one lock for its whole work, so the store may be used
// from any thread; message boxes are shown after the lock is released.

namespace PreferencesModule {

// One setting, as stored.
class Pref {
public:
    Pref() = default;
    Pref(QString name, QString type, QVariant value)
        : Name(std::move(name)), Type(std::move(type)), Value(std::move(value)) {}
    QString Name;   // as first stored
    QString Type;   // as first stored ("boolean" stays "boolean")
    QVariant Value; // as passed by the writer; after a load always text
};

// The name the report engine uses for its folder and files: the program's
// application name (its executable's name where none is set), with every
// ".exe" and ".debug" removed and a leading "Debug" dropped. Worked out once.
QString AppName();
// The same rule applied to a given name.
QString AppNameFrom(const QString& executableName);

// The report engine's data folder (the folder named by AppName in the user's
// data folder, GenericDataLocation) and its "Images" folder of stored report
// pictures, each made when missing or not a folder; the path is given whether
// or not that worked. Empty when the platform names no data folder.
QString AppDataDirectory();
QString AppImageDirectory();

// The path of the report preferences file "<AppName> Preferences.json" in the
// folder named by AppName (which is made when nothing of that name exists; the
// file need not exist). Empty, after the message "System Error" /
// "ApplicationData directory is missing.", when the user's data folder is
// missing or the platform names none.
QString GetPreferencesFile();

// The stored value converted by its stored type; a null variant when the
// setting is not stored or its type is none of the four.
QVariant GetPref(const QString& name);
// Stores a setting in memory only. An existing name keeps its first name form
// and type; only the value changes.
void SetPref(const QString& name, const QString& type, const QVariant& value);
// Writes the whole store to the file (atomically), the password to the
// credential store. Returns false when the file could not be written.
bool WritePrefs();

// What the store holds for some settings, to be put back with RestorePrefs.
class SavedPrefs {
public:
    struct Entry {
        QString name;
        bool stored = false;  // false: the setting was not in the store
        Pref pref;
    };
    std::vector<Entry> entries;
    // The password's state in this run, when it is among the names.
    bool password = false;
    bool passwordSetInRun = false;
};
// Takes what the store holds for the named settings now.
SavedPrefs SavePrefs(const QStringList& names);
// Puts the saved settings back in memory as they were: a setting that was not
// stored is dropped again, and a password that had not been set in this run
// is again the one the credential store holds. Writes no file and nothing to
// the credential store.
void RestorePrefs(const SavedPrefs& saved);

// True when the desktop's credential store did not answer (or refused), so that
// the password is kept for this run only. False until the store has answered.
bool PasswordIsKeptForThisRunOnly();

// True once the password is known for this run: the credential store has
// answered this run's read, or a password was set in this run. Until then
// GetPref gives no ServerPassword. The first use of the settings starts the read.
bool PasswordKnown();
// Calls `then` once the password is known: before returning when it already
// is, otherwise later on the main thread, from its event loop (not at all
// when `context`, an object of the main thread, is gone by then).
void WhenPasswordKnown(QObject* context, std::function<void()> then);

// The name under which a preferences file that could not be read was kept
// aside during this run's load; empty when none was.
QString SetAsideFile();

// Forgets the store and the worked-out name, as a new run would (tests).
void ResetForTesting();

} // namespace PreferencesModule
