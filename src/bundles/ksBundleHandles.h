#pragma once
#include "platform/Exceptions.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

// The table behind one family of script handles: the handle is the slot's
// index. Creating with -1 takes the lowest empty slot (kept in an ordered set,
// so no scan) or one past the end; any other number takes that slot, growing
// the table to it. The table never shrinks; closing empties a slot.
template <class T>
class ksHandleTable {
public:
    // How far past its end one create may grow the table; a number beyond
    // that is a script error, not a reason to allocate millions of slots.
    static constexpr qint64 kMaxGrowth = 65536;

    // reserved: slots at the start that are never handed out (file handles
    // start at 1).
    explicit ksHandleTable(qint64 reserved = 0) : m_reserved(reserved) { m_slots.resize(size_t(reserved)); }

    qint64 size() const { return qint64(m_slots.size()); }

    // The object in the slot; nullptr for a number outside the table or an
    // empty slot.
    T* at(qint64 handle)
    {
        if (handle < m_reserved || handle >= size() || !m_slots[size_t(handle)])
            return nullptr;
        return &*m_slots[size_t(handle)];
    }
    const T* at(qint64 handle) const { return const_cast<ksHandleTable*>(this)->at(handle); }

    // The number that a create with -1 would take now.
    qint64 nextFree() const { return m_free.empty() ? size() : *m_free.begin(); }

    // Stores value under the requested number (-1: the lowest free one) and
    // returns the number used. An object that held the slot is dropped.
    qint64 store(qint64 requested, T value)
    {
        qint64 h = requested;
        if (h == -1)
            h = nextFree();
        else if (h < m_reserved)
            throw platform::OutOfBoundsException(QStringLiteral("Handle %1 is out of bounds.").arg(requested));
        else if (h >= size() + kMaxGrowth)
            throw platform::OutOfBoundsException(
                QStringLiteral("Handle %1 is too far beyond the %2 handles in use.").arg(requested).arg(size()));
        while (h >= size()) {
            m_free.insert(size());
            m_slots.emplace_back();
        }
        m_free.erase(h);
        m_slots[size_t(h)].emplace(std::move(value));
        return h;
    }

    // Empties the slot; numbers outside the table are ignored.
    void close(qint64 handle)
    {
        if (handle < m_reserved || handle >= size())
            return;
        std::optional<T> old = std::move(m_slots[size_t(handle)]);
        m_slots[size_t(handle)].reset();
        m_free.insert(handle);
        old.reset(); // destroyed after the table is consistent again
    }

private:
    qint64 m_reserved;
    std::vector<std::optional<T>> m_slots;
    std::set<qint64> m_free;
};
