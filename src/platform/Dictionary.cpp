#include "platform/Dictionary.h"
#include "platform/Exceptions.h"

#include <QHash>
#include <vector>

#include <cmath>

namespace platform {

struct Dictionary::Impl {
    QVector<QVariant> keys;
    QVector<QVariant> values;
    QHash<QString, qsizetype> index;

    void reindexFrom(qsizetype from)
    {
        for (qsizetype i = from; i < keys.size(); ++i)
            index[normalizedKey(keys[i])] = i;
    }

    // Tables held only by this one are freed here one after the other, not
    // from inside each other's destructors, so a deep chain of nested tables
    // cannot overflow the stack.
    ~Impl()
    {
        std::vector<std::shared_ptr<Impl>> pending;
        takeNested(pending);
        while (!pending.empty()) {
            std::shared_ptr<Impl> last = std::move(pending.back());
            pending.pop_back();
            last->takeNested(pending);
        }
    }

    void takeNested(std::vector<std::shared_ptr<Impl>>& pending)
    {
        static const int dictionaryType = qMetaTypeId<Dictionary>();
        for (QVector<QVariant>* list : {&values, &keys}) {
            for (QVariant& v : *list) {
                if (v.userType() != dictionaryType)
                    continue;
                std::shared_ptr<Impl> nested = v.value<Dictionary>().d;
                v = QVariant();
                if (nested && nested.use_count() == 1)
                    pending.push_back(std::move(nested));
            }
        }
    }
};

Dictionary::Dictionary() : d(std::make_shared<Impl>()) {}

Dictionary Dictionary::nil()
{
    return Dictionary(std::shared_ptr<Impl>());
}

Dictionary::Impl& Dictionary::impl() const
{
    if (!d)
        throw NilObjectException(QStringLiteral("The dictionary is Nil."));
    return *d;
}

QString Dictionary::normalizedKey(const QVariant& key)
{
    switch (key.typeId()) {
    case QMetaType::QString: {
        // Plain ASCII keys (the common case) are folded into one new text.
        const QString& text = *static_cast<const QString*>(key.constData());
        const qsizetype n = text.size();
        QString folded(n + 2, Qt::Uninitialized);
        QChar* out = folded.data();
        out[0] = QLatin1Char('s');
        out[1] = QLatin1Char(':');
        const QChar* in = text.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = in[i].unicode();
            if (c >= 0x80)
                return QStringLiteral("s:") + text.toCaseFolded();
            out[i + 2] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        }
        return folded;
    }
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return QStringLiteral("s:") + key.toString().toCaseFolded();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QStringLiteral("i:") + QString::number(key.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number in the range of qint64 is the same key as that integer.
        const double v = key.toDouble();
        if (std::isfinite(v) && v == std::trunc(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0)
            return QStringLiteral("i:") + QString::number(static_cast<qint64>(v));
        return QStringLiteral("d:") + QString::number(v, 'g', 17);
    }
    case QMetaType::Bool:
        return key.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::UnknownType:
        return QStringLiteral("nil");
    default:
        // A dictionary used as a key stands for its table: handles to one table
        // are the same key, two tables never are.
        if (key.typeId() == qMetaTypeId<Dictionary>()) {
            const Dictionary k = key.value<Dictionary>();
            return QStringLiteral("o:") + QString::number(reinterpret_cast<quintptr>(k.d.get()), 16);
        }
        return QStringLiteral("v:") + QString::fromLatin1(key.typeName()) + QLatin1Char(':') + key.toString();
    }
}

qint64 Dictionary::Count() const
{
    return d ? d->keys.size() : 0;
}

bool Dictionary::HasKey(const QVariant& key) const
{
    return d && d->index.contains(normalizedKey(key));
}

QVariant Dictionary::Value(const QVariant& key) const
{
    Impl& m = impl();
    auto it = m.index.constFind(normalizedKey(key));
    if (it == m.index.constEnd())
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
    return m.values[*it];
}

QVariant Dictionary::Lookup(const QVariant& key, const QVariant& defaultValue) const
{
    if (!d)
        return defaultValue;
    auto it = d->index.constFind(normalizedKey(key));
    return it == d->index.constEnd() ? defaultValue : d->values[*it];
}

void Dictionary::setValue(const QVariant& key, const QVariant& value)
{
    Impl& m = impl();
    const QString nk = normalizedKey(key);
    auto it = m.index.constFind(nk);
    if (it != m.index.constEnd()) {
        m.values[*it] = value;
        return;
    }
    m.index.insert(nk, m.keys.size());
    m.keys.append(key);
    m.values.append(value);
}

bool Dictionary::removeIfPresent(const QVariant& key)
{
    if (!d)
        return false;
    const QString nk = normalizedKey(key);
    auto it = d->index.find(nk);
    if (it == d->index.end())
        return false;
    const qsizetype pos = *it;
    d->index.erase(it);
    d->keys.removeAt(pos);
    d->values.removeAt(pos);
    d->reindexFrom(pos);
    return true;
}

void Dictionary::Remove(const QVariant& key)
{
    impl();
    if (!removeIfPresent(key))
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
}

void Dictionary::Clear()
{
    Impl& m = impl();
    m.keys.clear();
    m.values.clear();
    m.index.clear();
}

QVariant Dictionary::Key(qint64 index) const
{
    Impl& m = impl();
    if (index < 0 || index >= m.keys.size())
        throw OutOfBoundsException(QStringLiteral("Index %1 is out of bounds (0 to %2).").arg(index).arg(m.keys.size() - 1));
    return m.keys[index];
}

QVariant Dictionary::ValueAt(qint64 index) const
{
    Impl& m = impl();
    if (index < 0 || index >= m.values.size())
        throw OutOfBoundsException(QStringLiteral("Index %1 is out of bounds (0 to %2).").arg(index).arg(m.values.size() - 1));
    return m.values[index];
}

QVector<QVariant> Dictionary::Keys() const
{
    return d ? d->keys : QVector<QVariant>();
}

QVector<QVariant> Dictionary::Values() const
{
    return d ? d->values : QVector<QVariant>();
}

} // namespace platform
