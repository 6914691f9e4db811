// The calls of hook scripts beyond messages and settings: run outcome,
// parameters, Base64, the handle families (dictionaries, JSON values,
// iterators, HTTP requests, text files), the week's records, time-of-day
// arithmetic and the activity look-ups.
//
// A bad handle never raises: it gives the family's neutral answer. Errors of
// the values themselves (an index out of bounds, a value of the wrong kind, a
// missing key) do raise, and end the script with a run-time error.
#include "bundles/ksBundle.h"

#include "app/Engine.h"
#include "app/Kestrome.h"
#include "bundles/ksBundleActivities.h"
#include "bundles/ksBundleDevice.h"
#include "bundles/ksBundleIter.h"
#include "bundles/ksBundleScript.h"
#include "bundles/ksHttps.h"
#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include <vector>

using platform::Dictionary;
using platform::JSONItem;

namespace {

QString num(qint64 n)
{
    return QString::number(n);
}

bool isDictionary(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Dictionary>();
}

// The identity of a dictionary table or JSON node; empty for other values.
QString ksBundleNodeKey(const QVariant& value)
{
    if (isDictionary(value))
        return Dictionary::normalizedKey(value);
    if (JSONItem::isItem(value))
        return QStringLiteral("j:") + QString::number(value.value<JSONItem>().nodeId(), 16);
    return QString();
}

// Whether the node named target is value itself or lies below it.
bool reaches(const QVariant& value, const QString& target, QSet<QString>& seen)
{
    const QString key = ksBundleNodeKey(value);
    if (key.isEmpty())
        return false;
    if (key == target)
        return true;
    if (seen.contains(key))
        return false;
    seen.insert(key);
    // An explicit stack: the structure may be deep.
    std::vector<QVariant> todo{value};
    while (!todo.empty()) {
        const QVariant v = std::move(todo.back());
        todo.pop_back();
        auto visit = [&](const QVariant& child) {
            const QString k = ksBundleNodeKey(child);
            if (k.isEmpty() || seen.contains(k))
                return false;
            if (k == target)
                return true;
            seen.insert(k);
            todo.push_back(child);
            return false;
        };
        if (isDictionary(v)) {
            const Dictionary d = v.value<Dictionary>();
            for (qint64 i = 0; i < d.Count(); ++i)
                if (visit(d.ValueAt(i)))
                    return true;
        } else {
            const JSONItem item = v.value<JSONItem>();
            for (qint64 i = 0; i < item.Count(); ++i)
                if (visit(item.IsArray() ? item.ValueAt(i) : item.MemberAt(i)))
                    return true;
        }
    }
    return false;
}
// A value as a whole number: numbers (fractions cut off), the leading number
// of a text, Booleans as 1 and 0; anything else 0.
qint64 toInt64(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const double d = v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray
                             ? platform::textToNumber(v.toString())
                             : v.toDouble();
        if (!std::isfinite(d))
            return 0;
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    default: return 0;
    }
}

bool toBool(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || toInt64(v) != 0;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    return toInt64(v) != 0;
}

// The text of a value that a script reads out of a dictionary or JSON value.
QString valueText(const QVariant& v)
{
    return platform::jsonValueText(v);
}

QString base64Lines(const QByteArray& data, qint64 lineLength)
{
    const QByteArray encoded = data.toBase64();
    if (lineLength <= 0 || encoded.size() <= lineLength)
        return QString::fromLatin1(encoded);
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / lineLength * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += lineLength) {
        if (i)
            out += "\r\n";
        out += encoded.mid(i, lineLength);
    }
    return QString::fromLatin1(out);
}

} // namespace

ksBundle::~ksBundle() = default;

// ---- run outcome, host settings

void ksBundle::ScriptComplete(qint64 exitCode)
{
    ExitCode = exitCode;
}

bool ksBundle::SetSettings(const Dictionary& settings)
{
    QMutexLocker lock(&m_runMutex);
    if (m_running.load(std::memory_order_acquire))
        return false;
    Settings = settings;
    return true;
}

// ---- messages, parameters, encoding

qint64 ksBundle::MsgBox2(const QString& text)
{
    MsgBox(text);
    return 0;
}

QString ksBundle::Param2(const QString& key, const QString& defaultValue) const
{
    if (Params.isNil() || !Params.HasKey(key))
        return defaultValue;
    return platform::variantToText(Params.Value(key));
}

QString ksBundle::Param(const QString& key) const
{
    return Param2(key, QString());
}

QString ksBundle::Base64(const QString& text) const
{
    return base64Lines(text.toUtf8(), 76);
}

QString ksBundle::Base64_2(const QString& text, qint64 lineLength) const
{
    return base64Lines(text.toUtf8(), lineLength);
}

QByteArray ksBundle::Base64Decode(const QString& text) const
{
    // The default decoder skips what is not of the alphabet, line breaks too.
    return QByteArray::fromBase64(text.toLatin1());
}

// ---- dictionary handles

qint64 ksBundle::DictionaryCreate(qint64 handle)
{
    const Dictionary fresh;
    m_nestingLevels.remove(nodeKey(QVariant::fromValue(fresh))); // a new table may sit where a freed one was
    return DictionaryCreate(handle, fresh);
}

qint64 ksBundle::DictionaryCreate(qint64 handle, const Dictionary& dict)
{
    return m_dictionaries.store(handle, dict);
}

Dictionary ksBundle::DictionaryLookup(qint64 handle) const
{
    const Dictionary* d = m_dictionaries.at(handle);
    return d ? *d : Dictionary::nil();
}

void ksBundle::DictionaryClose(qint64 handle)
{
    m_dictionaries.close(handle);
}

qint64 ksBundle::DictionaryCount(qint64 handle)
{
    const Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to count on an invalid dictionary number: ") + num(handle));
        return 0;
    }
    return d.Count();
}

QString ksBundle::DictionaryGetString(qint64 handle, const QString& key)
{
    const Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to get a key from an invalid dictionary number: ") + num(handle));
        return QString();
    }
    if (!d.HasKey(key))
        return QString();
    return valueText(d.Value(key));
}

void ksBundle::DictionarySetString(qint64 handle, const QString& key, const QString& value)
{
    Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to set a key on an invalid dictionary number: ") + num(handle));
        return;
    }
    d.setValue(key, value);
}

qint64 ksBundle::DictionaryGetDictionary(qint64 handle, const QString& key)
{
    const Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to get a key from an invalid dictionary number: ") + num(handle));
        return -1;
    }
    if (!d.HasKey(key))
        return -1;
    const QVariant v = d.Value(key);
    if (!isDictionary(v))
        return -1;
    return DictionaryCreate(-1, v.value<Dictionary>());
}

qint64 ksBundle::DictionaryGetDictionaryAt(qint64 handle, qint64 index)
{
    const Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to get a key from an invalid dictionary number: ") + num(handle));
        return -1;
    }
    if (index < 0 || index >= d.Count())
        return -1;
    const QVariant v = d.ValueAt(index);
    if (!isDictionary(v))
        return -1;
    return DictionaryCreate(-1, v.value<Dictionary>());
}

void ksBundle::DictionarySetDictionary(qint64 handle, const QString& key, qint64 other)
{
    Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to set a key on an invalid dictionary number: ") + num(handle));
        return;
    }
    const Dictionary value = DictionaryLookup(other);
    if (value.isNil()) {
        LogApp(QStringLiteral("Tried to set a key on a dictionary to another dictionary with an invalid number: ")
               + num(other));
        return;
    }
    // A dictionary may hold itself (a cycle adds no depth), but a chain of
    // dictionaries stays within kMaxNesting levels.
    const QVariant v = QVariant::fromValue(value);
    const QString parentKey = nodeKey(QVariant::fromValue(d));
    QSet<QString> seen;
    if (!reaches(v, parentKey, seen)) {
        QVector<QString> path{parentKey};
        raiseNestingLevels(v, m_nestingLevels.value(parentKey, 0) + 1, path);
    }
    d.setValue(key, v);
}

QString ksBundle::nodeKey(const QVariant& value)
{
    return ksBundleNodeKey(value);
}

void ksBundle::raiseNestingLevels(const QVariant& value, int level, QVector<QString>& path)
{
    const QString key = nodeKey(value);
    if (key.isEmpty() || path.contains(key))
        return; // a plain value, or a cycle back to a node on the way down
    const auto known = m_nestingLevels.constFind(key);
    if (known != m_nestingLevels.constEnd() && known.value() >= level)
        return; // this node and those below it already sit at least that deep
    if (level >= kMaxNesting)
        throw platform::OutOfBoundsException(
            QStringLiteral("Dictionaries and JSON values may nest at most %1 levels deep.").arg(kMaxNesting));
    m_nestingLevels.insert(key, level);
    path.append(key);
    if (isDictionary(value)) {
        const Dictionary d = value.value<Dictionary>();
        for (qint64 i = 0; i < d.Count(); ++i)
            raiseNestingLevels(d.ValueAt(i), level + 1, path);
    } else {
        const JSONItem item = value.value<JSONItem>();
        for (qint64 i = 0; i < item.Count(); ++i)
            raiseNestingLevels(item.IsArray() ? item.ValueAt(i) : item.MemberAt(i), level + 1, path);
    }
    path.removeLast();
}

void ksBundle::DictionaryRemoveAt(qint64 handle, qint64 index)
{
    Dictionary d = DictionaryLookup(handle);
    if (d.isNil()) {
        LogApp(QStringLiteral("Tried to remove item from an invalid dictionary number: ") + num(handle));
        return;
    }
    if (index < 0 || index >= d.Count())
        return;
    d.Remove(d.Key(index));
}

qint64 ksBundle::DictionaryToJson(qint64 handle)
{
    const Dictionary d = DictionaryLookup(handle);
    if (d.isNil())
        return -1;
    // One level deep: later entries of the dictionary do not reach the JSON
    // value, changes inside a nested dictionary or item do.
    JSONItem item;
    m_nestingLevels.remove(nodeKey(item.toVariant()));
    for (qint64 i = 0; i < d.Count(); ++i)
        item.setValue(platform::variantToText(d.Key(i)), d.ValueAt(i));
    return JsonCreate(-1, item);
}

// ---- JSON handles

qint64 ksBundle::JsonCreate(qint64 handle)
{
    const JSONItem fresh;
    m_nestingLevels.remove(nodeKey(fresh.toVariant()));
    return JsonCreate(handle, fresh);
}

qint64 ksBundle::JsonCreate(qint64 handle, const JSONItem& item)
{
    return m_jsonItems.store(handle, item);
}

std::optional<JSONItem> ksBundle::JsonLookup(qint64 handle) const
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return std::nullopt;
    return *item;
}

void ksBundle::JsonClose(qint64 handle)
{
    m_jsonItems.close(handle);
}

qint64 ksBundle::JsonParse(qint64 handle, const QString& text)
{
    const qint64 h = JsonCreate(handle);
    try {
        m_jsonItems.at(h)->Load(text);
    } catch (const platform::JSONException& e) {
        LogApp(QStringLiteral("Script could not parse JSON: ") + e.Message());
        LogApp(QStringLiteral("Attempted JSON parse source: ") + text);
        JsonClose(h);
        return -1;
    }
    return h;
}

qint64 ksBundle::JsonCount(qint64 handle)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return -1;
    return item->IsArray() ? item->Count() : 0;
}

bool ksBundle::JsonIsArray(qint64 handle)
{
    const JSONItem* item = m_jsonItems.at(handle);
    return item && item->IsArray();
}

qint64 ksBundle::JsonType(qint64 handle)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return 0;
    if (item->IsArray())
        return 42;
    return item->Count() > 0 ? 43 : 0;
}

qint64 ksBundle::JsonTypeAt(qint64 handle, qint64 index)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item || index < 0 || index >= item->Count())
        return 0;
    // Objects have no elements by index: ValueAt raises for them.
    return JSONItem::variantTypeCode(item->ValueAt(index));
}

QString ksBundle::JsonGetString(qint64 handle, const QString& name)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return QString();
    return valueText(item->Lookup(name, QString()));
}

qint64 ksBundle::JsonGetNumber(qint64 handle, const QString& name)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return 0;
    return toInt64(item->Lookup(name, qint64(0)));
}

qint64 ksBundle::JsonGetElement(qint64 handle, const QString& name)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return -1;
    const QVariant v = item->Lookup(name, QVariant());
    if (!v.isValid() || v.isNull())
        return -1;
    return JsonCreate(-1, JSONItem::fromVariant(v));
}

qint64 ksBundle::JsonGetElementAt(qint64 handle, qint64 index)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item || index < 0 || index >= item->Count())
        return -1;
    return JsonCreate(-1, JSONItem::fromVariant(item->ValueAt(index)));
}

void ksBundle::JsonSetString(qint64 handle, const QString& name, const QString& text)
{
    if (JSONItem* item = m_jsonItems.at(handle))
        item->setValue(name, text);
}

void ksBundle::JsonSetNumber(qint64 handle, const QString& name, qint64 number)
{
    if (JSONItem* item = m_jsonItems.at(handle))
        item->setValue(name, QVariant(qlonglong(number)));
}

QString ksBundle::JsonToString(qint64 handle)
{
    const JSONItem* item = m_jsonItems.at(handle);
    return item ? item->ToString() : QString();
}

qint64 ksBundle::JsonToDictionary(qint64 handle)
{
    const JSONItem* item = m_jsonItems.at(handle);
    if (!item)
        return -1;
    Dictionary d;
    m_nestingLevels.remove(nodeKey(QVariant::fromValue(d)));
    if (!item->IsArray())
        for (qint64 i = 0; i < item->Count(); ++i)
            d.setValue(item->NameAt(i), item->MemberAt(i));
    return DictionaryCreate(-1, d);
}

qint64 ksBundle::JsonGetDictionary(qint64)
{
    return 0;
}

// ---- iterator handles
//
// An iterator walks a JSON object (its members: key = member name, element =
// member value), a JSON array (its elements; no keys) or a dictionary (its
// entries). IterGetDictionary registers the element as a dictionary: a
// dictionary element itself, a JSON object element as a new dictionary of its
// members (one level, as JsonToDictionary makes it).

qint64 ksBundle::IterCreate(qint64 handle)
{
    return m_iters.store(handle, std::make_unique<ksBundleIter>());
}

qint64 ksBundle::IterCreateOverJson(qint64 handle, qint64 jsonHandle)
{
    const std::optional<JSONItem> item = JsonLookup(jsonHandle);
    if (!item)
        return -1;
    const qint64 h = IterCreate(handle);
    ksBundleIter* it = IterLookup(h);
    it->Target = item->toVariant();
    it->CurrentIndex = -1;
    return h;
}

ksBundleIter* ksBundle::IterLookup(qint64 handle)
{
    std::unique_ptr<ksBundleIter>* slot = m_iters.at(handle);
    return slot ? slot->get() : nullptr;
}

void ksBundle::IterClose(qint64 handle)
{
    m_iters.close(handle);
}

namespace {
qint64 targetCount(const QVariant& target)
{
    if (JSONItem::isItem(target))
        return target.value<JSONItem>().Count();
    if (isDictionary(target))
        return target.value<Dictionary>().Count();
    return -1; // no elements at all
}
} // namespace

qint64 ksBundle::IterNext(qint64 handle)
{
    ksBundleIter* it = IterLookup(handle);
    if (!it)
        return -1;
    const qint64 count = targetCount(it->Target);
    if (count < 0 || it->CurrentIndex + 1 >= count)
        return -1;
    return ++it->CurrentIndex;
}

QString ksBundle::IterGetKey(qint64 handle)
{
    ksBundleIter* it = IterLookup(handle);
    if (!it)
        return QString();
    if (isDictionary(it->Target)) {
        const Dictionary d = it->Target.value<Dictionary>();
        if (it->CurrentIndex >= d.Count())
            return QString();
        return platform::variantToText(d.Key(it->CurrentIndex)); // -1 raises out of bounds
    }
    if (JSONItem::isItem(it->Target)) {
        const JSONItem item = it->Target.value<JSONItem>();
        if (item.IsArray() || it->CurrentIndex >= item.Count())
            return QString();
        return item.NameAt(it->CurrentIndex);
    }
    return QString();
}

qint64 ksBundle::IterGetDictionary(qint64 handle)
{
    ksBundleIter* it = IterLookup(handle);
    if (!it)
        return -1;
    QVariant element;
    if (isDictionary(it->Target)) {
        const Dictionary d = it->Target.value<Dictionary>();
        if (it->CurrentIndex >= d.Count())
            return -1;
        element = d.ValueAt(it->CurrentIndex);
    } else if (JSONItem::isItem(it->Target)) {
        const JSONItem item = it->Target.value<JSONItem>();
        if (it->CurrentIndex >= item.Count())
            return -1;
        element = item.IsArray() ? item.ValueAt(it->CurrentIndex) : item.MemberAt(it->CurrentIndex);
    } else {
        return -1;
    }
    if (isDictionary(element))
        return DictionaryCreate(-1, element.value<Dictionary>());
    const JSONItem object = JSONItem::fromVariant(element); // raises for other kinds
    if (object.IsArray())
        throw platform::TypeMismatchException(QStringLiteral("The element is an array, not a dictionary."));
    Dictionary d;
    m_nestingLevels.remove(nodeKey(QVariant::fromValue(d)));
    for (qint64 i = 0; i < object.Count(); ++i)
        d.setValue(object.NameAt(i), object.MemberAt(i));
    return DictionaryCreate(-1, d);
}

// ---- HTTP handles

qint64 ksBundle::HttpCreateFromSetting(qint64 handle, const QString& settingName)
{
    const qint64 h = m_httpSockets.store(handle, std::make_unique<ksHttps>());
    ksHttps* socket = HttpLookup(h);
    socket->BaseURL = Setting(settingName);
    if (socket->BaseURL.left(4).toLower() == QLatin1String("http"))
        return h;
    // The value itself may be a token or password put under the wrong name,
    // so the message names the setting instead.
    LogApp(QStringLiteral("Invalid resource provided to Http object:") + QStringLiteral("(setting '") + settingName
               + QStringLiteral("')"),
           true);
    HttpClose(h);
    return -1;
}

ksHttps* ksBundle::HttpLookup(qint64 handle)
{
    std::unique_ptr<ksHttps>* slot = m_httpSockets.at(handle);
    return slot ? slot->get() : nullptr;
}

void ksBundle::HttpClose(qint64 handle)
{
    m_httpSockets.close(handle);
}

void ksBundle::HttpSetRequestHeader(qint64 handle, const QString& name, const QString& value)
{
    if (ksHttps* socket = HttpLookup(handle))
        socket->RequestHeadersCache.setValue(name, value);
}

const std::atomic<bool>* ksBundle::abortFlag() const
{
    // Stopping the script (quitting) ends its request too.
    return ActiveScript ? &ActiveScript->interruptFlag() : nullptr;
}

namespace {
QString utf8Body(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw platform::UnsupportedFormatException(QStringLiteral("The response is not valid UTF-8 text."));
    return text;
}
} // namespace

QString ksBundle::HttpDoGetRequest(qint64 handle, const QString& path, qint64 timeoutSeconds)
{
    ksHttps* socket = HttpLookup(handle);
    if (!socket)
        return QString();
    const QString url = socket->RequestURL(path);
    const QString shown = ksHttps::LoggableURL(url);
    LogApp(QStringLiteral("[Script] Sending GET request to: [") + shown + QStringLiteral("] with timeout: ")
           + num(timeoutSeconds));
    Status2(QStringLiteral("Get Request"), shown);
    std::optional<QByteArray> body;
    {
        // The request has its own time-out; its wait is not the hook's time.
        platform::XojoScript::Waiting waiting(ActiveScript.get());
        body = socket->Send("GET", url, timeoutSeconds, QString(), QByteArray(), abortFlag());
    }
    return body ? utf8Body(*body) : QString();
}

QString ksBundle::HttpDoPostRequest(qint64 handle, const QString& path, qint64 timeoutSeconds,
                                    const QString& contentType, const QString& body)
{
    ksHttps* socket = HttpLookup(handle);
    if (!socket)
        return QString();
    const QString url = socket->RequestURL(path);
    const QString shown = ksHttps::LoggableURL(url);
    LogApp(QStringLiteral("[Script] Sending POST request to: [") + shown + QStringLiteral("] with timeout: ")
           + num(timeoutSeconds));
    Status2(QStringLiteral("Post Request"), shown);
    std::optional<QByteArray> reply;
    {
        platform::XojoScript::Waiting waiting(ActiveScript.get());
        reply = socket->Send("POST", url, timeoutSeconds, contentType, body.toUtf8(), abortFlag());
    }
    return reply ? utf8Body(*reply) : QString();
}

// ---- text files

qint64 ksBundle::NextHandle() const
{
    return m_devices.nextFree();
}

qint64 ksBundle::Open(const QString& settingName, const QString& mode)
{
    if (mode.toLower() != QLatin1String("saveas"))
        return -1;
    auto device = std::make_unique<ksTextDevice>();
    bool opened;
    {
        // The user chooses the file: not the hook's time.
        platform::XojoScript::Waiting waiting(ActiveScript.get());
        opened = device->Open(Setting(settingName), Name);
    }
    if (!opened)
        return -1;
    return m_devices.store(-1, std::move(device));
}

qint64 ksBundle::WriteLn(qint64 handle, const QString& text)
{
    std::unique_ptr<ksBundleDevice>* device = m_devices.at(handle);
    if (!device) {
        LogApp(QStringLiteral("Tried to write to invalid handle: ") + num(handle));
        return -1;
    }
    (*device)->WriteLn(text);
    return handle;
}

qint64 ksBundle::Close(qint64 handle)
{
    std::unique_ptr<ksBundleDevice>* device = m_devices.at(handle);
    if (!device) {
        LogApp(QStringLiteral("Tried to close invalid handle: ") + num(handle));
        return -1;
    }
    (*device)->Close();
    m_devices.close(handle);
    return handle;
}

bool ksBundle::EOF_(qint64 handle)
{
    std::unique_ptr<ksBundleDevice>* device = m_devices.at(handle);
    if (!device) {
        LogApp(QStringLiteral("Tried to read status of invalid handle: ") + num(handle));
        return true;
    }
    return (*device)->EOF_();
}

QString ksBundle::Input(qint64 handle, const QString& prompt)
{
    std::unique_ptr<ksBundleDevice>* device = m_devices.at(handle);
    if (!device) {
        LogApp(QStringLiteral("Tried to get input from invalid handle: ") + num(handle));
        return QString();
    }
    return (*device)->Input(prompt);
}

// ---- week records

namespace {
platform::db::RecordSet& records(const platform::db::RecordSetPtr& rs)
{
    if (!rs)
        throw platform::NilObjectException(QStringLiteral("No records were handed to this hook."));
    return *rs;
}
} // namespace

bool ksBundle::FirstRecord()
{
    platform::db::RecordSet& rs = records(Records);
    rs.MoveFirst();
    return rs.EOF_();
}

bool ksBundle::NextRecord()
{
    platform::db::RecordSet& rs = records(Records);
    rs.MoveNext();
    return rs.EOF_();
}

qint64 ksBundle::RecordCount() const
{
    return Records ? Records->RecordCount() : 0;
}

QString ksBundle::FieldValue(const QString& field) const
{
    const platform::db::RecordSet& rs = records(Records);
    if (!rs.hasField(field))
        return QString();
    return platform::variantToText(rs.Field(field));
}

// ---- time of day arithmetic
//
// The time ("HH:MM:SS", or "HH:MM") is read on the fixed day 2000-01-01; the
// interval is "<amount> <unit>" with hours, minutes or seconds (singular or
// plural, any case). A fractional amount of hours is added as whole minutes,
// of minutes as whole seconds (rounded to the nearest). The result is the time
// of day; TimeAddOverflowed tells whether the day changed.
QString ksBundle::TimeAdd(const QString& timeOfDay, const QString& interval)
{
    m_timeAddOverflowed = false;
    const QDate day(2000, 1, 1);
    QTime time = QTime::fromString(timeOfDay, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(timeOfDay, QStringLiteral("HH:mm"));
    if (!time.isValid())
        throw platform::UnsupportedFormatException(QStringLiteral("Not a time of day: ") + timeOfDay);
    const QDateTime start(day, time);

    const QStringList words = interval.split(QLatin1Char(' '));
    if (words.size() < 2)
        throw platform::OutOfBoundsException(QStringLiteral("The interval has no unit: ") + interval);
    const QString amountText = words.at(0);
    QString unit = words.at(1).toLower();
    if (!unit.endsWith(QLatin1Char('s')))
        unit += QLatin1Char('s');

    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(amountText).hasMatch())
        throw platform::UnsupportedFormatException(QStringLiteral("Not a decimal number: ") + amountText);
    // Fixed point with four decimals, as the framework's currency holds it.
    const double parsed = amountText.toDouble();
    if (!std::isfinite(parsed) || std::fabs(parsed) > 9.0e14)
        throw platform::OutOfBoundsException(QStringLiteral("The interval is too large: ") + interval);
    const qint64 ten4 = std::llround(parsed * 10000.0);
    const bool fraction = amountText.contains(QLatin1Char('.'));
    auto whole = [](qint64 fixed, qint64 times) {
        // fixed / 10000 * times, rounded half away from zero, without overflow.
        const long double v = static_cast<long double>(fixed) * times / 10000.0L;
        if (std::fabs(v) > 9.0e15L)
            throw platform::OutOfBoundsException(QStringLiteral("The interval is too large."));
        return qint64(std::llround(static_cast<double>(v)));
    };

    qint64 seconds = 0;
    if (unit == QLatin1String("hours"))
        seconds = fraction ? whole(ten4, 60) * 60 : whole(ten4, 1) * 3600;
    else if (unit == QLatin1String("minutes"))
        seconds = fraction ? whole(ten4, 60) : whole(ten4, 1) * 60;
    else if (unit == QLatin1String("seconds"))
        seconds = whole(ten4, 1);
    else
        LogApp(QStringLiteral("Invalid date interval from script: ") + interval);

    const QDateTime sum = start.addSecs(seconds);
    if (sum.date() != day)
        m_timeAddOverflowed = true;
    return sum.time().toString(QStringLiteral("HH:mm:ss"));
}

// ---- activities and job mappings

const ksBundle::ActivityIndex* ksBundle::activities()
{
    Kestrome* app = App();
    const QString text = app && app->Engine ? app->Engine->GetActivities() : QString();
    if (m_activities && m_activities->text == text)
        return m_activities->parsed ? m_activities.get() : nullptr;
    auto index = std::make_unique<ActivityIndex>();
    index->text = text;
    try {
        index->items = JSONItem::parse(text);
        index->parsed = true;
    } catch (const platform::JSONException&) {
        index->parsed = false;
    }
    if (index->parsed) {
        const JSONItem& items = index->items;
        const qint64 n = items.IsArray() ? items.Count() : 0;
        index->firstWithoutId = n;
        for (qint64 i = 0; i < n; ++i) {
            const QVariant element = items.ValueAt(i);
            if (!JSONItem::isItem(element) || element.value<JSONItem>().IsArray()
                || !element.value<JSONItem>().HasName(QStringLiteral("id"))) {
                index->firstWithoutId = i;
                break;
            }
            index->byId[toInt64(element.value<JSONItem>().Value(QStringLiteral("id")))].append(i);
        }
    }
    m_activities = std::move(index);
    return m_activities->parsed ? m_activities.get() : nullptr;
}

namespace {
// The elements with the id, in array order, up to the first element that has
// no id; reaching that one is the key-not-found error of the plain walk.
template <class F>
bool forEachWithId(const ksBundle::ActivityIndex& index, qint64 id, F&& visit)
{
    const QVector<qsizetype> hits = index.byId.value(id);
    for (const qsizetype at : hits) {
        if (at > index.firstWithoutId)
            break;
        if (visit(index.items.ValueAt(at).value<JSONItem>()))
            return true;
    }
    const qint64 n = index.items.IsArray() ? index.items.Count() : 0;
    if (index.firstWithoutId < n)
        throw platform::KeyNotFoundException(QStringLiteral("An activity has no id."));
    return false;
}

JSONItem mappingsOf(const JSONItem& activity)
{
    const QVariant m = activity.Lookup(QStringLiteral("mappings"), QVariant());
    if (JSONItem::isItem(m) && !m.value<JSONItem>().IsArray())
        return m.value<JSONItem>();
    return JSONItem();
}
} // namespace

QString ksBundle::mappingKey(const QString& target) const
{
    return target + QLatin1Char(':') + Name;
}

QString ksBundle::GetActivity(qint64 activityId, const QString& key)
{
    return GetActivityEx(activityId, key, true);
}

QString ksBundle::GetActivityEx(qint64 activityId, const QString& key, bool useMapping)
{
    const ActivityIndex* index = activities();
    if (!index)
        return QString();
    QString result;
    forEachWithId(*index, activityId, [&](const JSONItem& activity) {
        if (useMapping && key.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0) {
            const QString mk = mappingKey(platform::variantToText(Settings.Value(QStringLiteral("publishTargetName"))));
            const JSONItem mappings = mappingsOf(activity);
            if (mappings.HasName(mk)) {
                result = valueText(mappings.Value(mk));
                return true;
            }
        }
        result = valueText(activity.Value(key));
        return true;
    });
    return result;
}

QString ksBundle::TranslateJob(qint64 activityId)
{
    const ActivityIndex* index = activities();
    if (!index) {
        LogApp(QStringLiteral("Error trying to look up activityId ") + num(activityId)
               + QStringLiteral(" -- activities cannot be parsed"));
        return QString();
    }
    const QString mk = mappingKey(Setting(QStringLiteral("publishTargetName")));
    QString result;
    forEachWithId(*index, activityId, [&](const JSONItem& activity) {
        if (!toBool(activity.Value(QStringLiteral("publish"))))
            return true; // not published: empty, and no further look
        const JSONItem mappings = mappingsOf(activity);
        if (mappings.HasName(mk)) {
            result = valueText(mappings.Value(mk));
            return true;
        }
        return false;
    });
    return result;
}
