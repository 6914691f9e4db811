#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::crash {

// Hooks the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT). When one
// arrives the handler writes a crash record to recordPath using only
// async-signal-safe calls, puts the default action back and raises the signal
// again, so the process ends as it would have without the hook. Calling it
// again moves the record to a new path. Returns false when the hooks could not
// be installed or the path is too long.
bool installCrashHandler(const QString& recordPath);
// Restores the actions that were in force before installCrashHandler.
void uninstallCrashHandler();
bool crashHandlerInstalled();

// A short text (at most 255 bytes) written into the record should the process
// die from now on, for instance what kind of failure led to an abort. An
// empty text clears it.
void setCrashNote(const QString& note);

struct CrashRecord {
    int signal = 0;
    QString signalName;     // "SIGSEGV"
    quint64 address = 0;    // the faulting address the system gave
    qint64 pid = 0;
    qint64 time = 0;        // seconds since the epoch
    QString note;
    QStringList stack;      // innermost frame first
};

// The record at path, or nothing when there is none or it is not a crash record.
std::optional<CrashRecord> readCrashRecord(const QString& path);
// Reads the record and removes the file, so it is offered only once.
std::optional<CrashRecord> takeCrashRecord(const QString& path);

} // namespace platform::crash
