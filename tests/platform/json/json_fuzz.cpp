// Fuzz entry point of the JSON reader and writer. The reader must agree with
// nlohmann's own document parser (the engine underneath, used here as the
// reference): the same texts are accepted, and what is read holds the same
// names, order and values. Whatever is read must write out as standard JSON
// that reads again to the same text.
#include "platform/json/JSONItem.h"

#include <QVariant>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Nesting depth of a document, walked without recursion.
int depthOf(const Json& root)
{
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> todo{{&root, 1}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        if (!node->is_structured())
            continue;
        deepest = std::max(deepest, depth);
        for (const Json& child : *node)
            todo.push_back({&child, depth + 1});
    }
    return deepest;
}

QString sameValue(const Json& expected, const QVariant& got, const QString& path);

QString sameNode(const Json& expected, const platform::JSONItem& item, const QString& path)
{
    if (expected.is_array() != item.IsArray())
        return path + QStringLiteral(": object and array mixed up");
    if (qint64(expected.size()) != item.Count())
        return path + QStringLiteral(": %1 values read as %2").arg(expected.size()).arg(item.Count());
    qint64 i = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it, ++i) {
        QString where;
        QVariant value;
        if (expected.is_array()) {
            where = path + QStringLiteral("[%1]").arg(i);
            value = item.ValueAt(i);
        } else {
            const QString name = QString::fromStdString(it.key());
            where = path + QLatin1Char('.') + name;
            if (item.NameAt(i) != name)
                return where + QStringLiteral(": read as member ") + item.NameAt(i);
            value = item.MemberAt(i);
        }
        if (QString diff = sameValue(*it, value, where); !diff.isEmpty())
            return diff;
    }
    return QString();
}

QString sameValue(const Json& expected, const QVariant& got, const QString& path)
{
    const int type = platform::JSONItem::variantTypeCode(got);
    switch (expected.type()) {
    case Json::value_t::null:
        return got.isValid() ? path + QStringLiteral(": null read as a value") : QString();
    case Json::value_t::boolean:
        return type == 11 && got.toBool() == expected.get<bool>() ? QString() : path + QStringLiteral(": Boolean differs");
    case Json::value_t::number_integer:
        return (type == 2 || type == 3) && got.toLongLong() == expected.get<qint64>() ? QString()
                                                                                      : path + QStringLiteral(": integer differs");
    case Json::value_t::number_unsigned: {
        const auto u = expected.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return (type == 2 || type == 3) && got.toLongLong() == qint64(u) ? QString() : path + QStringLiteral(": integer differs");
        return type == 5 && got.toDouble() == double(u) ? QString() : path + QStringLiteral(": large integer differs");
    }
    case Json::value_t::number_float: {
        const double want = expected.get<double>();
        const double have = got.toDouble();
        const bool same = want == have || (std::isinf(want) && std::isinf(have) && (want < 0) == (have < 0));
        return type == 5 && same ? QString() : path + QStringLiteral(": number differs");
    }
    case Json::value_t::string:
        return type == 8 && got.toString() == QString::fromStdString(expected.get<std::string>())
                   ? QString()
                   : path + QStringLiteral(": text differs");
    case Json::value_t::object:
    case Json::value_t::array:
        if (!platform::JSONItem::isItem(got))
            return path + QStringLiteral(": a container read as a plain value");
        return sameNode(expected, platform::JSONItem::fromVariant(got), path);
    default:
        return path + QStringLiteral(": a value JSON does not have");
    }
}

} // namespace

// What goes wrong with this input, or an empty text when nothing does.
QString jsonFuzzCheck(const QByteArray& bytes)
{
    const Json reference = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    const bool readable = !reference.is_discarded() && reference.is_structured() && depthOf(reference) <= platform::JSONItem::maxDepth();
    try {
        const platform::JSONItem item = platform::JSONItem::parse(bytes);
        if (!readable)
            return QStringLiteral("text that is not a JSON object or array within the depth limit was accepted");
        if (QString diff = sameNode(reference, item, QStringLiteral("$")); !diff.isEmpty())
            return QStringLiteral("read wrongly at ") + diff;
        const QByteArray text = item.toUtf8();
        if (!Json::accept(text.constBegin(), text.constEnd()))
            return QStringLiteral("written as text that is not JSON: ") + QString::fromUtf8(text.left(200));
        const QByteArray again = platform::JSONItem::parse(text).toUtf8();
        if (again != text)
            return QStringLiteral("written, read and written again, the text changed");
    } catch (const platform::JSONException& e) {
        if (readable)
            return QStringLiteral("JSON text refused: ") + e.Message();
    }
    return QString();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fault = jsonFuzzCheck(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
