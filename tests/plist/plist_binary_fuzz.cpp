// Fuzz entry point for binary property lists: converted to XML, read, written
// and read back; the checks are plistBinaryFuzzCheck's (plist_fuzz_check.cpp).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

QString plistBinaryFuzzCheck(const QByteArray& bytes);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fault = plistBinaryFuzzCheck(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
