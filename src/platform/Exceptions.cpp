#include "platform/Exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <cstdlib>
#include <memory>

namespace platform {

RuntimeException::RuntimeException(const QString& message, qint64 errorNumber)
    : m_message(message), m_errorNumber(errorNumber), m_what(message.toUtf8())
{
    m_stack = captureStack(1, &m_addresses);
}

const char* RuntimeException::what() const noexcept
{
    return m_what.constData();
}

void RuntimeException::setMessage(const QString& message)
{
    m_message = message;
    m_what = message.toUtf8();
}

namespace {
QString demangleFrame(const char* symbol)
{
    // glibc form: "binary(mangled+0x12) [0xaddr]"
    QString text = QString::fromLocal8Bit(symbol);
    const char* open = strchr(symbol, '(');
    const char* plus = open ? strchr(open, '+') : nullptr;
    if (!open || !plus || plus == open + 1)
        return text;
    std::string mangled(open + 1, plus);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
    return QString::fromStdString(mangled);
}
} // namespace

__attribute__((noinline)) QStringList captureStack(int skipFrames)
{
    return captureStack(skipFrames + 1, nullptr);
}

__attribute__((noinline)) QStringList captureStack(int skipFrames, QVector<quintptr>* addresses)
{
    void* frames[64];
    int n = backtrace(frames, 64);
    QStringList out;
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return out;
    for (int i = 1 + skipFrames; i < n; ++i) {
        out << demangleFrame(symbols[i]);
        if (addresses)
            addresses->append(reinterpret_cast<quintptr>(frames[i]));
    }
    std::free(symbols);
    return out;
}

} // namespace platform
