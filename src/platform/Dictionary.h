#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace platform {

// An insertion-ordered dictionary with reference semantics: copies share one
// table. Text keys compare without regard to case; numbers compare by value
// (an integer key and the same number as text are different keys); a
// dictionary used as a key stands for its table.
class Dictionary {
public:
    Dictionary();                  // a new, empty table
    static Dictionary nil();       // no table at all
    bool isNil() const { return !d; }
    explicit operator bool() const { return d != nullptr; }

    qint64 Count() const;
    bool HasKey(const QVariant& key) const;
    // Throws KeyNotFoundException when the key has no entry.
    QVariant Value(const QVariant& key) const;
    QVariant Lookup(const QVariant& key, const QVariant& defaultValue) const;
    // Replaces the value of an existing entry (which keeps its place and its key
    // form) or appends a new entry.
    void setValue(const QVariant& key, const QVariant& value);
    // Throws KeyNotFoundException when the key has no entry.
    void Remove(const QVariant& key);
    bool removeIfPresent(const QVariant& key);
    void Clear();

    QVariant Key(qint64 index) const;      // throws OutOfBoundsException
    QVariant ValueAt(qint64 index) const;  // throws OutOfBoundsException
    QVector<QVariant> Keys() const;
    QVector<QVariant> Values() const;

    bool sameTable(const Dictionary& other) const { return d == other.d; }

    // The form under which a key is compared.
    static QString normalizedKey(const QVariant& key);

private:
    struct Impl;
    explicit Dictionary(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
    Impl& impl() const;
    std::shared_ptr<Impl> d;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Dictionary)
