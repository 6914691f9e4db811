#include "platform/json/JSONItem.h"

#include "platform/Dictionary.h"
#include "platform/Variant.h"

#include <QHash>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace platform {

struct JSONItem::Node {
    bool array = false;
    std::vector<QVariant> values; // elements, or member values in member order
    QStringList names;            // member names (objects only)
    // Name -> position, kept once an object grows past a few members.
    QHash<QString, qsizetype> index;

    static constexpr qsizetype kIndexFrom = 16;

    qsizetype find(const QString& name) const
    {
        if (!index.isEmpty())
            return index.value(name, -1);
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names.at(i) == name)
                return i;
        return -1;
    }
    void set(const QString& name, QVariant value)
    {
        const qsizetype at = find(name);
        if (at >= 0) {
            values[size_t(at)] = std::move(value);
            return;
        }
        names.append(name);
        values.push_back(std::move(value));
        if (!index.isEmpty())
            index.insert(name, names.size() - 1);
        else if (names.size() >= kIndexFrom)
            for (qsizetype i = 0; i < names.size(); ++i)
                index.insert(names.at(i), i);
    }
};

// Reaches the node of an item for the parser and the writer.
struct JSONItemAccess {
    static QVariant wrap(std::shared_ptr<JSONItem::Node> node) { return QVariant::fromValue(JSONItem(std::move(node))); }
    static const JSONItem::Node& node(const JSONItem& item) { return *item.d; }
};

namespace {

using Json = nlohmann::ordered_json;

// Builds our nodes straight from the parser's events, so nesting is bounded
// before anything deep is built.
class Builder {
public:
    std::shared_ptr<JSONItem::Node> root;
    QString error;

    bool null() { return add(QVariant()); }
    bool boolean(bool v) { return add(QVariant(v)); }
    bool number_integer(Json::number_integer_t v)
    {
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return add(QVariant(int(v)));
        return add(QVariant(qlonglong(v)));
    }
    bool number_unsigned(Json::number_unsigned_t v)
    {
        if (v <= Json::number_unsigned_t(std::numeric_limits<int>::max()))
            return add(QVariant(int(v)));
        if (v <= Json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return add(QVariant(qlonglong(v)));
        return add(QVariant(double(v)));
    }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return add(QVariant(double(v))); }
    bool string(Json::string_t& v) { return add(QVariant(QString::fromStdString(v))); }
    bool binary(Json::binary_t&) { return fail(QStringLiteral("binary values are not JSON")); }
    bool start_object(std::size_t) { return open(false); }
    bool key(Json::string_t& k)
    {
        m_key = QString::fromStdString(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex)
    {
        if (error.isEmpty())
            error = QString::fromUtf8(ex.what());
        return false;
    }

private:
    struct Frame {
        std::shared_ptr<JSONItem::Node> node;
        QString key; // the member name the open child goes under
    };
    std::vector<Frame> m_stack;
    QString m_key;

    bool fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
    bool add(QVariant v)
    {
        if (m_stack.empty())
            return fail(QStringLiteral("JSON text must be an object or an array"));
        JSONItem::Node& n = *m_stack.back().node;
        if (n.array)
            n.values.push_back(std::move(v));
        else
            n.set(m_key, std::move(v));
        return true;
    }
    bool open(bool array)
    {
        if (int(m_stack.size()) >= JSONItem::maxDepth())
            return fail(QStringLiteral("JSON text nests deeper than %1 levels").arg(JSONItem::maxDepth()));
        auto node = std::make_shared<JSONItem::Node>();
        node->array = array;
        if (m_stack.empty())
            root = node;
        m_stack.push_back({node, m_key});
        return true;
    }
    bool close()
    {
        Frame f = std::move(m_stack.back());
        m_stack.pop_back();
        if (!m_stack.empty()) {
            m_key = f.key;
            return addNode(std::move(f.node));
        }
        return true;
    }
    bool addNode(std::shared_ptr<JSONItem::Node> node);
};

} // namespace

JSONItem::JSONItem() : d(std::make_shared<Node>()) {}

JSONItem JSONItem::newArray()
{
    auto n = std::make_shared<Node>();
    n->array = true;
    return JSONItem(std::move(n));
}

JSONItem JSONItem::parse(const QByteArray& utf8)
{
    Builder b;
    const bool ok = Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &b, nlohmann::detail::input_format_t::json, true);
    if (!ok || !b.root)
        throw JSONException(b.error.isEmpty() ? QStringLiteral("the text is not JSON") : b.error);
    return JSONItem(b.root);
}

void JSONItem::Load(const QString& text)
{
    JSONItem parsed = parse(text);
    // Keep this node (other handles name it) and take the parsed contents.
    *d = std::move(*parsed.d);
}

bool JSONItem::IsArray() const
{
    return d->array;
}

qint64 JSONItem::Count() const
{
    return qint64(d->values.size());
}

static void requireObject(const JSONItem::Node& n)
{
    if (n.array)
        throw TypeMismatchException(QStringLiteral("A JSON array has no named members."));
}

static void requireArray(const JSONItem::Node& n)
{
    if (!n.array)
        throw TypeMismatchException(QStringLiteral("A JSON object has no elements by index."));
}

bool JSONItem::HasName(const QString& name) const
{
    requireObject(*d);
    return d->find(name) >= 0;
}

QStringList JSONItem::Names() const
{
    requireObject(*d);
    return d->names;
}

QString JSONItem::NameAt(qint64 index) const
{
    requireObject(*d);
    if (index < 0 || index >= d->names.size())
        throw OutOfBoundsException(QStringLiteral("JSON member index %1 is out of bounds.").arg(index));
    return d->names.at(index);
}

QVariant JSONItem::MemberAt(qint64 index) const
{
    requireObject(*d);
    if (index < 0 || index >= qint64(d->values.size()))
        throw OutOfBoundsException(QStringLiteral("JSON member index %1 is out of bounds.").arg(index));
    return d->values[size_t(index)];
}

QVariant JSONItem::Value(const QString& name) const
{
    requireObject(*d);
    const qsizetype at = d->find(name);
    if (at < 0)
        throw KeyNotFoundException(QStringLiteral("JSON member not found: ") + name);
    return d->values[size_t(at)];
}

QVariant JSONItem::Lookup(const QString& name, const QVariant& defaultValue) const
{
    requireObject(*d);
    const qsizetype at = d->find(name);
    return at < 0 ? defaultValue : d->values[size_t(at)];
}

void JSONItem::setValue(const QString& name, const QVariant& value)
{
    requireObject(*d);
    d->set(name, value);
}

QVariant JSONItem::ValueAt(qint64 index) const
{
    requireArray(*d);
    if (index < 0 || index >= qint64(d->values.size()))
        throw OutOfBoundsException(QStringLiteral("JSON element index %1 is out of bounds.").arg(index));
    return d->values[size_t(index)];
}

void JSONItem::Append(const QVariant& value)
{
    requireArray(*d);
    d->values.push_back(value);
}

QVariant JSONItem::toVariant() const
{
    return QVariant::fromValue(*this);
}

bool JSONItem::isItem(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<JSONItem>();
}

JSONItem JSONItem::fromVariant(const QVariant& value)
{
    if (!isItem(value))
        throw TypeMismatchException(QStringLiteral("The value is not a JSON object or array."));
    return value.value<JSONItem>();
}

bool Builder::addNode(std::shared_ptr<JSONItem::Node> node)
{
    return add(JSONItemAccess::wrap(std::move(node)));
}

int JSONItem::variantTypeCode(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return 2;
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return 3;
    case QMetaType::Double:
    case QMetaType::Float:
        return 5;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return 8;
    case QMetaType::Bool:
        return 11;
    default:
        break;
    }
    // Nested items and dictionaries; other kinds do not occur in JSON values.
    return 9;
}

namespace {

void writeString(QByteArray& out, const QString& s)
{
    const QByteArray u = s.toUtf8();
    out += '"';
    for (const char c : u) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void writeDouble(QByteArray& out, double v)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    QByteArray t = QByteArray::number(v, 'f', 15);
    qsizetype end = t.size();
    const qsizetype point = t.indexOf('.');
    while (end > point + 2 && t.at(end - 1) == '0')
        --end;
    t.truncate(end);
    if (t == "-0.0") // a negative number too small to show is zero
        t = "0.0";
    out += t;
}

void writeValue(QByteArray& out, const QVariant& v, int depth);

// Indented output: 0 or more is the indent level, -1 the compact form.
thread_local int t_indent = -1;

void breakLine(QByteArray& out, int level)
{
    if (t_indent < 0)
        return;
    out += '\n';
    out += QByteArray(qsizetype(level) * 2, ' ');
}

void enter(int depth)
{
    if (depth >= JSONItem::maxDepth())
        throw OutOfBoundsException(
            QStringLiteral("The JSON value nests deeper than %1 levels or contains itself.").arg(JSONItem::maxDepth()));
}

void writeNode(QByteArray& out, const JSONItem::Node& n, int depth)
{
    enter(depth);
    if (n.array) {
        out += '[';
        for (size_t i = 0; i < n.values.size(); ++i) {
            if (i)
                out += ',';
            breakLine(out, depth + 1);
            writeValue(out, n.values[i], depth + 1);
        }
        if (!n.values.empty())
            breakLine(out, depth);
        out += ']';
        return;
    }
    out += '{';
    for (size_t i = 0; i < n.values.size(); ++i) {
        if (i)
            out += ',';
        breakLine(out, depth + 1);
        writeString(out, n.names.at(qsizetype(i)));
        out += ':';
        writeValue(out, n.values[i], depth + 1);
    }
    if (!n.values.empty())
        breakLine(out, depth);
    out += '}';
}

void writeDictionary(QByteArray& out, const Dictionary& dict, int depth)
{
    enter(depth);
    out += '{';
    const qint64 n = dict.isNil() ? 0 : dict.Count();
    for (qint64 i = 0; i < n; ++i) {
        if (i)
            out += ',';
        breakLine(out, depth + 1);
        writeString(out, variantToText(dict.Key(i)));
        out += ':';
        writeValue(out, dict.ValueAt(i), depth + 1);
    }
    if (n > 0)
        breakLine(out, depth);
    out += '}';
}

} // namespace

namespace {
void writeValue(QByteArray& out, const QVariant& v, int depth)
{
    if (!v.isValid() || v.isNull()) {
        out += "null";
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool: out += v.toBool() ? "true" : "false"; return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::LongLong:
    case QMetaType::Long: out += QByteArray::number(v.toLongLong()); return;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: out += QByteArray::number(v.toULongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: writeDouble(out, v.toDouble()); return;
    case QMetaType::QString: writeString(out, v.toString()); return;
    case QMetaType::QByteArray: writeString(out, QString::fromUtf8(v.toByteArray())); return;
    default: break;
    }
    if (JSONItem::isItem(v)) {
        writeNode(out, JSONItemAccess::node(v.value<JSONItem>()), depth);
        return;
    }
    if (v.metaType() == QMetaType::fromType<Dictionary>()) {
        writeDictionary(out, v.value<Dictionary>(), depth);
        return;
    }
    writeString(out, v.toString());
}

} // namespace

QByteArray JSONItem::toUtf8() const
{
    QByteArray out;
    writeNode(out, *d, 0);
    return out;
}

QString JSONItem::ToString() const
{
    return QString::fromUtf8(toUtf8());
}

QByteArray JSONItem::toUtf8(bool compact) const
{
    if (compact)
        return toUtf8();
    const int saved = t_indent;
    t_indent = 0;
    QByteArray out;
    try {
        writeNode(out, *d, 0);
    } catch (...) {
        t_indent = saved;
        throw;
    }
    t_indent = saved;
    return out;
}

QString jsonValueText(const QVariant& value)
{
    if (JSONItem::isItem(value))
        return value.value<JSONItem>().ToString();
    if (value.metaType() == QMetaType::fromType<Dictionary>()) {
        QByteArray out;
        writeDictionary(out, value.value<Dictionary>(), 0);
        return QString::fromUtf8(out);
    }
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return variantToText(value);
}

} // namespace platform
