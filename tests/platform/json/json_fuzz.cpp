// Fuzz entry point of the JSON reader and writer: whatever parses must write
// out as text that parses again to the same text.
#include "platform/json/JSONItem.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const platform::JSONItem item = platform::JSONItem::parse(bytes);
        const QByteArray text = item.toUtf8();
        const QByteArray again = platform::JSONItem::parse(text).toUtf8();
        if (again != text)
            std::abort();
        for (qint64 i = 0; i < item.Count(); ++i)
            (void)(item.IsArray() ? item.ValueAt(i) : item.MemberAt(i));
    } catch (const platform::JSONException&) {
    }
    return 0;
}
