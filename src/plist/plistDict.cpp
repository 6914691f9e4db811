#include "plist/plistDict.h"
#include "plist/plist.h"
#include "platform/Exceptions.h"
#include "platform/Prompter.h"
#include "platform/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kDict = QStringLiteral("dict");
const QString kArray = QStringLiteral("array");

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isContainerType(const QString& type)
{
    return same(type, kDict) || same(type, kArray);
}

QString fold(const QString& key)
{
    return key.toCaseFolded();
}

// "0", "1", ... "42": an element key as the appending operations make them.
bool elementIndex(const QString& key, qint64& index)
{
    if (key.isEmpty() || key.size() > 18)
        return false;
    for (QChar c : key)
        if (c < u'0' || c > u'9')
            return false;
    if (key.size() > 1 && key.front() == u'0')
        return false;
    index = key.toLongLong();
    return true;
}

QString colorText(const plistColor& c)
{
    auto channel = [](int v) { return std::clamp(v, 0, 255); };
    return QString::asprintf("%02X%02X%02X", channel(c.red), channel(c.green), channel(c.blue));
}

int hexChannel(const QString& digits)
{
    const double v = platform::textToNumber(QString(QStringLiteral("&h") + digits));
    if (!std::isfinite(v))
        return 0;
    return std::clamp(static_cast<int>(std::trunc(std::clamp(v, -1.0, 256.0))), 0, 255);
}

QString dateText(const QDateTime& d)
{
    const QDate date = d.date();
    const QTime time = d.time();
    return QString::number(date.year()) + u'-' + plistDict::MakeTwo(date.month()) + u'-'
        + plistDict::MakeTwo(date.day()) + u'T' + plistDict::MakeTwo(time.hour()) + u':'
        + plistDict::MakeTwo(time.minute()) + u':' + plistDict::MakeTwo(time.second()) + u'Z';
}

// A real number given for an integer entry, rounded to a whole number with no
// decimal places and no grouping.
QString integerText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("0");
    double r = std::round(v);
    if (r == 0.0)
        r = 0.0; // no "-0"
    if (std::fabs(r) < 9.0e18)
        return QString::number(static_cast<qint64>(r));
    return QString::number(r, 'f', 0);
}

qint64 truncateToInteger(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
    constexpr double hi = 9.2233720368547748e18; // just below 2^63
    if (v <= lo)
        return std::numeric_limits<qint64>::min();
    if (v >= hi)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(std::trunc(v));
}

// Whole numbers are read exactly, so 64-bit values survive a round trip;
// anything else goes through the text-to-number conversion and is truncated.
qint64 textToInteger(const QString& text)
{
    QStringView t(text);
    while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t'))
        t = t.mid(1);
    bool ok = false;
    const qint64 exact = t.toLongLong(&ok);
    if (ok)
        return exact;
    return truncateToInteger(platform::textToNumber(text));
}

} // namespace

plistDict::plistDict() = default;
plistDict::~plistDict() = default;

// ---------------------------------------------------------------------------
// Children

plistDict* plistDict::newChild(const QString& key, bool array)
{
    auto node = std::make_unique<plistDict>();
    node->name = key;
    node->isArray = array;
    node->parent = this;
    node->rootClass = rootClass;
    plistDict* raw = node.get();
    children.push_back(std::move(node));
    childrenNames.append(key);
    m_childIndex[fold(key)].append(raw);
    return raw;
}

plistDict* plistDict::firstChildNamed(const QString& key) const
{
    auto it = m_childIndex.constFind(fold(key));
    if (it == m_childIndex.constEnd() || it->isEmpty())
        return nullptr;
    return it->first();
}

QList<plistDict*> plistDict::childrenNamed(const QString& key) const
{
    return m_childIndex.value(fold(key));
}

void plistDict::rebuildChildIndex()
{
    m_childIndex.clear();
    for (size_t i = 0; i < children.size(); ++i)
        m_childIndex[fold(childrenNames[static_cast<qsizetype>(i)])].append(children[i].get());
}

void plistDict::removeChildrenNamed(const QString& key)
{
    if (!m_childIndex.contains(fold(key)))
        return;
    for (qsizetype i = childrenNames.size() - 1; i >= 0; --i) {
        if (same(childrenNames[i], key)) {
            childrenNames.removeAt(i);
            children.erase(children.begin() + i);
        }
    }
    rebuildChildIndex();
}

bool plistDict::inSubtreeOf(const QString& key, const plistDict* node) const
{
    const QList<plistDict*> sources = childrenNamed(key);
    if (sources.isEmpty())
        return false;
    for (const plistDict* p = node; p; p = p->parent)
        if (sources.contains(const_cast<plistDict*>(p)))
            return true;
    return false;
}

int plistDict::depth() const
{
    int d = 0;
    for (const plistDict* p = parent; p; p = p->parent)
        ++d;
    return d;
}

std::unique_ptr<plistDict> plistDict::cloneTree() const
{
    auto copy = std::make_unique<plistDict>();
    copy->name = name;
    copy->isArray = isArray;
    copy->indexOf = indexOf;
    copy->rootClass = rootClass;
    const auto typeKeys = types.Keys();
    const auto typeValues = types.Values();
    for (qsizetype i = 0; i < typeKeys.size(); ++i)
        copy->types.setValue(typeKeys[i], typeValues[i]);
    const auto valueKeys = values.Keys();
    const auto valueValues = values.Values();
    for (qsizetype i = 0; i < valueKeys.size(); ++i)
        copy->values.setValue(valueKeys[i], valueValues[i]);
    for (size_t i = 0; i < children.size(); ++i) {
        auto c = children[i]->cloneTree();
        c->parent = copy.get();
        plistDict* raw = c.get();
        copy->children.push_back(std::move(c));
        const QString& childName = childrenNames[static_cast<qsizetype>(i)];
        copy->childrenNames.append(childName);
        copy->m_childIndex[fold(childName)].append(raw);
    }
    return copy;
}

plistDict* plistDict::addContainer(const QString& key, bool array)
{
    SetError(false, QString());
    if (types.HasKey(key)) {
        SetError(true, (array ? QStringLiteral("Array exists: ") : QStringLiteral("Child exists: ")) + key
                           + QStringLiteral(" already exists"));
        return nullptr;
    }
    types.setValue(key, array ? kArray : kDict);
    plistDict* node = newChild(key, array);
    searched.setValue(key, false);
    return node;
}

void plistDict::AddChild(const QString& name)
{
    addContainer(name, false);
}

bool plistDict::AddArray(const QString& name)
{
    return addContainer(name, true) != nullptr;
}

plistDict* plistDict::child(const QString& name)
{
    if (plistDict* existing = firstChildNamed(name))
        return existing;
    return addContainer(name, false);
}

plistDict* plistDict::index(qint64 position)
{
    return firstChildNamed(QString::number(position));
}

qint64 plistDict::count() const
{
    return types.Count();
}

// ---------------------------------------------------------------------------
// Appending to an array node

bool plistDict::CheckArray()
{
    SetError(false, QString());
    if (!isArray) {
        SetError(true, name + QStringLiteral(" is not an array"));
        return false;
    }
    return true;
}

QString plistDict::nextElementKey()
{
    // The element count before the new one; should an array read from a file
    // have a gap in its numbering, the next free number, so that appending
    // never overwrites an element.
    indexOf = count();
    QString key = QString::number(indexOf);
    while (types.HasKey(key))
        key = QString::number(++indexOf);
    return key;
}

plistDict* plistDict::appendContainer(bool array)
{
    if (!CheckArray())
        return nullptr;
    const QString key = nextElementKey();
    types.setValue(key, array ? kArray : kDict);
    return newChild(key, array);
}

bool plistDict::appendLeaf(const QString& typeName, const QString& value)
{
    if (!CheckArray())
        return false;
    const QString key = nextElementKey();
    types.setValue(key, typeName);
    values.setValue(key, value);
    return true;
}

void plistDict::AppendArray()
{
    appendContainer(true);
}

void plistDict::AppendDict()
{
    appendContainer(false);
}

void plistDict::AppendBoolean(bool value)
{
    appendLeaf(QStringLiteral("boolean"), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void plistDict::AppendColor(const plistColor& value)
{
    appendLeaf(QStringLiteral("string"), colorText(value));
}

void plistDict::AppendData(const QString& value)
{
    appendLeaf(QStringLiteral("data"), value);
}

void plistDict::AppendDate(const QDateTime& value)
{
    if (!value.isValid())
        throw platform::NilObjectException(QStringLiteral("The date is Nil."));
    appendLeaf(QStringLiteral("date"), dateText(value));
}

void plistDict::AppendDouble(double value)
{
    appendLeaf(QStringLiteral("real"), platform::numberToText(value));
}

void plistDict::AppendInteger(qint64 value)
{
    appendLeaf(QStringLiteral("integer"), QString::number(value));
}

void plistDict::AppendString(const QString& value)
{
    appendLeaf(QStringLiteral("string"), value);
}

void plistDict::AppendList(const QStringList& list, qint64 start, qint64 end)
{
    if (!CheckArray())
        return;
    const qint64 last = list.size() - 1;
    if (start > last)
        start = 0;
    if (end > last)
        end = last;
    plistDict* element = appendContainer(true);
    if (!element)
        return;
    for (qint64 i = start; i <= end; ++i) {
        if (i < 0)
            throw platform::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(i));
        element->AppendString(list[static_cast<qsizetype>(i)]);
    }
}

// ---------------------------------------------------------------------------
// Cursor and paths

QString plistDict::CurrentKey()
{
    if (currentIndex > count() - 1) {
        eof = true;
        currentIndex = 0;
        return QString();
    }
    return types.Key(currentIndex).toString();
}

void plistDict::MoveFirst()
{
    currentIndex = 0;
    eof = false;
}

void plistDict::MoveNext()
{
    ++currentIndex;
    if (currentIndex > count() - 1) {
        currentIndex = 0;
        eof = true;
    }
}

void plistDict::MoveLast()
{
    currentIndex = count() - 1;
}

QString plistDict::AbsolutePath()
{
    path = u':' + name;
    for (const plistDict* p = parent;; p = p->parent) {
        if (!p)
            throw platform::NilObjectException(QStringLiteral("The node ") + name
                                               + QStringLiteral(" does not hang under a root node."));
        if (same(p->name, QStringLiteral("root"))) {
            path.prepend(QStringLiteral(":root"));
            break;
        }
        path.prepend(u':' + p->name);
    }
    return path;
}

// ---------------------------------------------------------------------------
// Small helpers

QString plistDict::BracketsToCode(const QString& text)
{
    QString out = text;
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString plistDict::CodeToBrackets(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString out = text;
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    return out;
}

QString plistDict::StripAll(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() < 32)
        ++i;
    return i == 0 ? text : text.mid(i);
}

QString plistDict::MakeTwo(qint64 number)
{
    if (number > 9)
        return QString::number(number);
    return u'0' + QString::number(number);
}

void plistDict::SetError(bool flag, const QString& message)
{
    if (!rootClass)
        return;
    rootClass->error = flag;
    rootClass->errorMessage = message;
    if (flag && rootClass->debug)
        platform::prompter().ErrorBox(message, platform::MessageDialogSpec::Icon::Caution);
}

bool plistDict::Exists(const QString& key) const
{
    return types.HasKey(key);
}

QString plistDict::GetType(const QString& key) const
{
    return types.Value(key).toString();
}

bool plistDict::TypeOK(const QString& key)
{
    const QString type = GetType(key);
    if (isContainerType(type)) {
        SetError(true, QStringLiteral("Illegal Type: ") + key + QStringLiteral(" is a ") + type);
        return false;
    }
    return true;
}

qint64 plistDict::CheckType(const QString& key, const QString& typeName)
{
    SetError(false, QString());
    if (!types.HasKey(key))
        return 2;
    const QString stored = types.Value(key).toString();
    if (same(stored, typeName))
        return 1;
    SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + stored);
    return 0;
}

// ---------------------------------------------------------------------------
// Setters

bool plistDict::setLeaf(const QString& key, const QString& typeName, const QString& value)
{
    if (CheckType(key, typeName) == 0)
        return false;
    values.setValue(key, value);
    types.setValue(key, typeName);
    searched.setValue(key, false);
    return true;
}

bool plistDict::setReal(const QString& key, double value)
{
    // Older files hold reals as "double" elements; they are reals all the same.
    if (types.HasKey(key) && same(types.Value(key).toString(), QStringLiteral("double"))) {
        SetError(false, QString());
        types.setValue(key, QStringLiteral("real"));
    }
    return setLeaf(key, QStringLiteral("real"), platform::numberToText(value));
}

void plistDict::SetBoolean(const QString& key, bool value)
{
    setLeaf(key, QStringLiteral("boolean"), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void plistDict::SetColor(const QString& key, const plistColor& value)
{
    setLeaf(key, QStringLiteral("string"), colorText(value));
}

void plistDict::SetData(const QString& key, const QString& value)
{
    // A container keeps its child; turning its entry into data would orphan it.
    if (types.HasKey(key) && !TypeOK(key))
        return;
    values.setValue(key, value);
    types.setValue(key, QStringLiteral("data"));
    searched.setValue(key, false);
}

void plistDict::SetDate(const QString& key, const QDateTime& value)
{
    if (!value.isValid())
        throw platform::NilObjectException(QStringLiteral("The date is Nil."));
    setLeaf(key, QStringLiteral("date"), dateText(value));
}

void plistDict::SetDouble(const QString& key, double value)
{
    setReal(key, value);
}

void plistDict::SetReal(const QString& key, double value)
{
    setReal(key, value);
}

void plistDict::SetInteger(const QString& key, double value)
{
    setLeaf(key, QStringLiteral("integer"), integerText(value));
}

void plistDict::SetString(const QString& key, const QString& value)
{
    setLeaf(key, QStringLiteral("string"), value);
}

void plistDict::SetList(const QString& key, const QStringList& list, qint64 first, qint64 last)
{
    if (Exists(key))
        Remove(key);
    const qint64 lastPos = list.size() - 1;
    if (first > lastPos)
        first = 0;
    if (last > lastPos)
        last = lastPos;
    plistDict* array = addContainer(key, true);
    if (!array)
        return;
    searched.setValue(key, false);
    for (qint64 i = first; i <= last; ++i) {
        if (i < 0)
            throw platform::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(i));
        array->AppendString(list[static_cast<qsizetype>(i)]);
    }
}

// ---------------------------------------------------------------------------
// Getters

QString plistDict::GetValue(const QString& key)
{
    return GetValue(key, QString());
}

QString plistDict::GetValue(const QString& key, const QString& defaultValue)
{
    if (!Exists(key))
        SetString(key, defaultValue);
    SetError(false, QString());
    if (!values.HasKey(key)) {
        SetError(true, QStringLiteral("Key ") + key + QStringLiteral(" does not exist"));
        return QString();
    }
    if (!TypeOK(key))
        return QString();
    return values.Value(key).toString();
}

QString plistDict::GetString(const QString& key)
{
    return GetValue(key, QString());
}

QString plistDict::GetString(const QString& key, const QString& defaultValue)
{
    return GetValue(key, defaultValue);
}

QString plistDict::GetData(const QString& key)
{
    return GetValue(key, QString());
}

QString plistDict::GetData(const QString& key, const QString& defaultValue)
{
    return GetValue(key, defaultValue);
}

bool plistDict::GetBoolean(const QString& key)
{
    return GetBoolean(key, true);
}

bool plistDict::GetBoolean(const QString& key, bool defaultValue)
{
    if (!Exists(key))
        SetBoolean(key, defaultValue);
    const QString type = GetType(key);
    if (!same(type, QStringLiteral("boolean"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + type);
        return false;
    }
    return same(values.Lookup(key, QString()).toString(), QStringLiteral("true"));
}

plistColor plistDict::GetColor(const QString& key)
{
    return GetColor(key, plistColor());
}

plistColor plistDict::GetColor(const QString& key, const plistColor& defaultValue)
{
    if (!Exists(key))
        SetColor(key, defaultValue);
    const QString type = GetType(key);
    if (!same(type, QStringLiteral("string"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + type);
        return plistColor();
    }
    const QString s = GetValue(key);
    return plistColor{hexChannel(s.mid(0, 2)), hexChannel(s.mid(2, 2)), hexChannel(s.right(2))};
}

qint64 plistDict::GetInteger(const QString& key)
{
    return GetInteger(key, 0);
}

qint64 plistDict::GetInteger(const QString& key, qint64 defaultValue)
{
    if (!Exists(key))
        setLeaf(key, QStringLiteral("integer"), QString::number(defaultValue));
    if (!TypeOK(key))
        return 0;
    if (same(GetType(key), QStringLiteral("date"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a date"));
        return -1;
    }
    return textToInteger(GetValue(key));
}

double plistDict::GetDouble(const QString& key)
{
    return GetDouble(key, 0.0);
}

double plistDict::GetDouble(const QString& key, double defaultValue)
{
    if (!Exists(key))
        SetDouble(key, defaultValue);
    if (!TypeOK(key))
        return 0.0;
    if (same(GetType(key), QStringLiteral("date"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a date"));
        return -1.0;
    }
    return platform::textToNumber(GetValue(key));
}

double plistDict::GetReal(const QString& key)
{
    return GetReal(key, 0.0);
}

double plistDict::GetReal(const QString& key, double defaultValue)
{
    if (!Exists(key))
        SetReal(key, defaultValue);
    return GetDouble(key, defaultValue);
}

bool plistDict::parseDate(const QString& text, QDateTime& result)
{
    QString datePart = text;
    QString timePart;
    const qsizetype t = text.indexOf(u'T', 0, Qt::CaseInsensitive);
    if (t >= 0) {
        datePart = text.left(t);
        timePart = text.mid(t + 1);
        if (timePart.endsWith(u'Z', Qt::CaseInsensitive))
            timePart.chop(1);
    }
    const QStringList fields = datePart.split(u'-');
    auto field = [&](qsizetype i, int& out) {
        bool ok = false;
        out = fields.value(i).trimmed().toInt(&ok);
        return ok;
    };
    int year = 0, month = 0, day = 0;
    if (!field(0, year) || !field(1, month) || !field(2, day))
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    if (timePart.isEmpty()) {
        result = QDateTime(date, QTime(0, 0));
        return true;
    }
    const QStringList parts = timePart.split(u':');
    auto number = [&](qsizetype i) {
        const double v = platform::textToNumber(parts.value(i));
        return std::isfinite(v) ? static_cast<qint64>(std::trunc(std::clamp(v, -1.0e9, 1.0e9))) : qint64(0);
    };
    const qint64 h = number(0), m = number(1), s = number(2);
    if (h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60) {
        result = QDateTime(date, QTime(int(h), int(m), int(s)));
    } else {
        // Out-of-range fields carry over into the next minute, hour or day.
        result = QDateTime(date, QTime(0, 0)).addSecs(h * 3600 + m * 60 + s);
    }
    return result.isValid();
}

QDateTime plistDict::GetDate(const QString& key)
{
    return GetDate(key, QDateTime::currentDateTime());
}

QDateTime plistDict::GetDate(const QString& key, const QDateTime& defaultValue)
{
    if (!Exists(key))
        SetDate(key, defaultValue);
    if (!TypeOK(key))
        return QDateTime();
    const QString s = GetValue(key);
    QDateTime result;
    if (!parseDate(s, result)) {
        SetError(true, QStringLiteral("Could not create date object from ") + key + u'(' + s + u')');
        return QDateTime();
    }
    return result;
}

void plistDict::GetList(const QString& key, QStringList& list, qint64 startFlag)
{
    QStringList result;
    if (startFlag != 0)
        result.append(QString());
    plistDict* node = child(key);
    if (!node)
        throw platform::NilObjectException(key + QStringLiteral(" is not a dict or an array."));
    // Bounded by the count at the start: reading a missing index adds it.
    const qint64 n = node->count();
    for (qint64 i = 0; i < n; ++i)
        result.append(node->GetString(QString::number(i)));
    list = result;
}

// ---------------------------------------------------------------------------
// Removing

void plistDict::Remove(const QString& key)
{
    if (!types.HasKey(key))
        throw platform::KeyNotFoundException(QStringLiteral("Key not found: ") + key);
    values.removeIfPresent(key);
    types.Remove(key);
    removeChildrenNamed(key);
}

void plistDict::RemoveAt(qint64 idx)
{
    if (!CheckArray())
        return;
    if (idx < 0 || idx > count() - 1) {
        SetError(true, QStringLiteral("Subscript out of range"));
        return;
    }
    const QString key = QString::number(idx);
    if (!types.HasKey(key))
        throw platform::KeyNotFoundException(QStringLiteral("Key not found: ") + key);

    auto shifted = [idx](const QString& k) {
        qint64 j = 0;
        if (elementIndex(k, j) && j > idx)
            return QString::number(j - 1);
        return k;
    };
    auto renumber = [&](platform::Dictionary& table) {
        const auto keys = table.Keys();
        const auto vals = table.Values();
        table.Clear();
        for (qsizetype p = 0; p < keys.size(); ++p) {
            const QString k = keys[p].toString();
            if (same(k, key))
                continue;
            table.setValue(shifted(k), vals[p]);
        }
    };
    renumber(types);
    renumber(values);

    for (qsizetype i = childrenNames.size() - 1; i >= 0; --i) {
        if (same(childrenNames[i], key)) {
            childrenNames.removeAt(i);
            children.erase(children.begin() + i);
        }
    }
    for (qsizetype i = 0; i < childrenNames.size(); ++i) {
        const QString renamed = shifted(childrenNames[i]);
        if (renamed != childrenNames[i]) {
            childrenNames[i] = renamed;
            children[static_cast<size_t>(i)]->name = renamed;
        }
    }
    rebuildChildIndex();
}

// ---------------------------------------------------------------------------
// Copying and moving

void plistDict::Copy(const QString& key, plistDict* destination)
{
    moveEntry(key, destination, false, QString());
}

void plistDict::Move(const QString& key, plistDict* destination)
{
    moveEntry(key, destination, true, QString());
}

void plistDict::Move(const QString& key, plistDict* destination, bool remove, const QString& newName)
{
    moveEntry(key, destination, remove, newName);
}

void plistDict::Rename(const QString& oldKey, const QString& newKey)
{
    SetError(false, QString());
    if (Exists(newKey)) {
        SetError(true, QStringLiteral("Key ") + newKey + QStringLiteral(" already exists."));
        return;
    }
    moveEntry(oldKey, this, true, newKey);
}

void plistDict::copyEntriesInto(plistDict* target)
{
    MoveFirst();
    while (!eof) {
        const QString k = CurrentKey();
        if (eof)
            break;
        moveEntry(k, target, false, QString());
        MoveNext();
    }
}

bool plistDict::moveEntry(const QString& key, plistDict* destination, bool remove, const QString& newName)
{
    SetError(false, QString());
    if (!destination) {
        SetError(true, QStringLiteral("Destination is nil"));
        return false;
    }
    if (!Exists(key)) {
        SetError(true, QStringLiteral("Source does not exist."));
        return false;
    }
    const QString type = GetType(key);
    const QString target = newName.isEmpty() ? key : newName;

    if (destination == this && !isArray && same(target, key)) {
        SetError(true, QStringLiteral("Cannot move ") + key + QStringLiteral(" onto itself"));
        return false;
    }
    if (inSubtreeOf(key, destination)) {
        SetError(true, QStringLiteral("Cannot move ") + key + QStringLiteral(" into itself"));
        return false;
    }

    bool copied = false;
    if (isContainerType(type)) {
        const bool array = same(type, kArray);
        plistDict* container = nullptr;
        if (destination->isArray) {
            container = destination->appendContainer(array);
        } else {
            container = destination->addContainer(target, array);
            if (!container)
                container = destination->firstChildNamed(target); // copy into the one that is there
        }
        if (container) {
            // Read from a detached copy of the source, so that nothing the copy
            // writes can feed back into what it reads.
            if (const plistDict* source = firstChildNamed(key)) {
                std::unique_ptr<plistDict> snapshot = source->cloneTree();
                snapshot->copyEntriesInto(container);
            }
            copied = true;
        }
    } else if (same(type, QStringLiteral("string")) || same(type, QStringLiteral("data"))) {
        const QString v = GetString(key);
        const bool data = same(type, QStringLiteral("data"));
        if (destination->isArray) {
            copied = destination->appendLeaf(data ? QStringLiteral("data") : QStringLiteral("string"), v);
        } else if (data) {
            destination->SetData(target, v);
            copied = destination->GetType(target) == QStringLiteral("data");
        } else {
            copied = destination->setLeaf(target, QStringLiteral("string"), v);
        }
    } else if (same(type, QStringLiteral("boolean"))) {
        const bool v = GetBoolean(key);
        if (destination->isArray)
            copied = destination->appendLeaf(QStringLiteral("boolean"), v ? QStringLiteral("true") : QStringLiteral("false"));
        else
            copied = destination->setLeaf(target, QStringLiteral("boolean"), v ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (same(type, QStringLiteral("real")) || same(type, QStringLiteral("double"))) {
        const double v = GetDouble(key);
        if (destination->isArray)
            copied = destination->appendLeaf(QStringLiteral("real"), platform::numberToText(v));
        else
            copied = destination->setReal(target, v);
    } else if (same(type, QStringLiteral("integer"))) {
        const qint64 v = GetInteger(key);
        if (destination->isArray)
            copied = destination->appendLeaf(QStringLiteral("integer"), QString::number(v));
        else
            copied = destination->setLeaf(target, QStringLiteral("integer"), QString::number(v));
    } else if (same(type, QStringLiteral("date"))) {
        const QDateTime v = GetDate(key);
        if (v.isValid()) {
            if (destination->isArray)
                copied = destination->appendLeaf(QStringLiteral("date"), dateText(v));
            else
                copied = destination->setLeaf(target, QStringLiteral("date"), dateText(v));
        }
    } else {
        SetError(true, QStringLiteral("Illegal Type: ") + key + QStringLiteral(" is a ") + type);
    }

    if (remove && copied && Exists(key)) {
        qint64 idx = 0;
        if (isArray && elementIndex(key, idx))
            RemoveAt(idx);
        else
            Remove(key);
    }
    return copied;
}
