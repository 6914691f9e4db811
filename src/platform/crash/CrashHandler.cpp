#include "platform/crash/CrashHandler.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathMax = 4096;
constexpr size_t kNoteMax = 256;
constexpr char kMagic[] = "KESTROME-CRASH 1\n";

// Written before the hooks go in (or while they are off) and read by the
// handler; the handler itself writes nothing here.
char g_path[kPathMax];
char g_note[2][kNoteMax];
std::atomic<int> g_noteSlot{-1};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
bool g_installed = false;
volatile sig_atomic_t g_inHandler = 0;
void* g_altStack = nullptr;

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

// ---- async-signal-safe output
void writeText(int fd, const char* text)
{
    size_t len = strlen(text);
    while (len > 0) {
        const ssize_t n = ::write(fd, text, len);
        if (n <= 0)
            return;
        text += n;
        len -= size_t(n);
    }
}

void writeNumber(int fd, unsigned long long value, int base)
{
    char buf[32];
    int i = sizeof buf - 1;
    buf[i] = '\0';
    do {
        const int digit = int(value % unsigned(base));
        buf[--i] = char(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value /= unsigned(base);
    } while (value != 0 && i > 0);
    writeText(fd, buf + i);
}

void onFatalSignal(int sig, siginfo_t* info, void*)
{
    if (!g_inHandler) {
        g_inHandler = 1;
        const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeText(fd, kMagic);
            writeText(fd, "signal: ");
            writeNumber(fd, unsigned(sig), 10);
            writeText(fd, "\nname: ");
            writeText(fd, signalName(sig));
            writeText(fd, "\naddress: ");
            writeNumber(fd, info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ULL, 16);
            writeText(fd, "\npid: ");
            writeNumber(fd, unsigned(::getpid()), 10);
            writeText(fd, "\ntime: ");
            writeNumber(fd, static_cast<unsigned long long>(::time(nullptr)), 10);
            const int slot = g_noteSlot.load();
            if (slot >= 0) {
                writeText(fd, "\nnote: ");
                writeText(fd, g_note[slot]);
            }
            writeText(fd, "\nstack:\n");
            void* frames[64];
            const int n = ::backtrace(frames, 64);
            // Frame 0 is this handler; the signal frame follows.
            if (n > 1)
                ::backtrace_symbols_fd(frames + 1, n - 1, fd);
            ::close(fd);
        }
    }
    // Let the process die of the signal as it would have without the hook.
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

} // namespace

bool installCrashHandler(const QString& recordPath)
{
    const QByteArray path = QFile::encodeName(recordPath);
    if (path.isEmpty() || size_t(path.size()) >= kPathMax)
        return false;
    // No hook may run while the path changes.
    const bool wasInstalled = g_installed;
    if (wasInstalled)
        uninstallCrashHandler();
    memcpy(g_path, path.constData(), size_t(path.size()) + 1);

    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    if (!g_altStack) {
        // An own stack for the handler, so a stack overflow can still be recorded.
        const size_t size = 64 * 1024;
        g_altStack = ::malloc(size);
        if (g_altStack) {
            stack_t ss{};
            ss.ss_sp = g_altStack;
            ss.ss_size = size;
            ss.ss_flags = 0;
            ::sigaltstack(&ss, nullptr);
        }
    }

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0)
            return false;
    g_installed = true;
    return true;
}

void uninstallCrashHandler()
{
    if (!g_installed)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool crashHandlerInstalled()
{
    return g_installed;
}

void setCrashNote(const QString& note)
{
    if (note.isEmpty()) {
        g_noteSlot.store(-1);
        return;
    }
    QByteArray text = note.toUtf8().left(int(kNoteMax) - 1);
    text.replace('\n', ' ');
    text.replace('\r', ' ');
    // Fill the slot the handler is not reading, then switch to it.
    const int next = g_noteSlot.load() == 0 ? 1 : 0;
    memcpy(g_note[next], text.constData(), size_t(text.size()));
    g_note[next][text.size()] = '\0';
    g_noteSlot.store(next);
}

std::optional<CrashRecord> readCrashRecord(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = f.read(1024 * 1024);
    if (!data.startsWith(kMagic))
        return std::nullopt;
    CrashRecord record;
    bool inStack = false;
    const QList<QByteArray> lines = data.mid(int(strlen(kMagic))).split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (inStack) {
            if (!line.isEmpty())
                record.stack << line;
            continue;
        }
        if (line == QLatin1String("stack:")) {
            inStack = true;
            continue;
        }
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = line.left(colon);
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("signal"))
            record.signal = value.toInt();
        else if (key == QLatin1String("name"))
            record.signalName = value;
        else if (key == QLatin1String("address"))
            record.address = value.toULongLong(nullptr, 16);
        else if (key == QLatin1String("pid"))
            record.pid = value.toLongLong();
        else if (key == QLatin1String("time"))
            record.time = value.toLongLong();
        else if (key == QLatin1String("note"))
            record.note = value;
    }
    if (record.signal == 0)
        return std::nullopt;
    return record;
}

std::optional<CrashRecord> takeCrashRecord(const QString& path)
{
    std::optional<CrashRecord> record = readCrashRecord(path);
    if (QFile::exists(path))
        QFile::remove(path);
    return record;
}

} // namespace platform::crash
