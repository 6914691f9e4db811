// A program that installs the crash hooks and then dies the way it is told to.
#include "platform/crash/CrashHandler.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {
[[gnu::noinline]] void writeThroughNull(volatile int* p)
{
    *p = 42;
}
[[gnu::noinline]] int divide(int a, int b)
{
    volatile int x = a;
    volatile int y = b;
    return x / y;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!platform::crash::installCrashHandler(QString::fromLocal8Bit(argv[2])))
        return 3;
    if (argc > 3)
        platform::crash::setCrashNote(QString::fromLocal8Bit(argv[3]));
    const char* mode = argv[1];
    if (!strcmp(mode, "segv"))
        writeThroughNull(nullptr);
    else if (!strcmp(mode, "fpe"))
        return divide(1, 0);
    else if (!strcmp(mode, "abort"))
        std::abort();
    else if (!strcmp(mode, "terminate"))
        std::terminate();
    else if (!strcmp(mode, "exit"))
        return 0;
    return 4;
}
