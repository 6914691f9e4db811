#pragma once
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The day's capture moments as the timeline slider reads them. The list has
// an empty slot at index 0; the moments stand at 1..LastIndex(). LastIndex()
// is -1 for a list without any entry at all. The slider keeps a reference to
// its owner's list, so whatever the owner refills is what the slider shows.
class ksTimelineMoments {
public:
    virtual ~ksTimelineMoments() = default;
    virtual qint64 LastIndex() const = 0;
    // The moment's time as seconds since 1 January 1904 00:00 local time, or
    // nothing for a moment without a time.
    virtual std::optional<double> TotalSecondsAt(qint64 index) const = 0;
    // TotalSecondsAt of every index in one pass: out gets LastIndex() + 1
    // entries, NaN for a moment without a time. Painting reads the whole day.
    virtual void TotalSecondsInto(std::vector<double>& out) const
    {
        const qint64 last = LastIndex();
        out.assign(size_t(std::max<qint64>(last + 1, 0)), std::numeric_limits<double>::quiet_NaN());
        for (qint64 i = 0; i <= last; ++i)
            if (const std::optional<double> s = TotalSecondsAt(i))
                out[size_t(i)] = *s;
    }
};

namespace ksSlider {

// Seconds since 1 January 1904 00:00 in local wall-clock time, the count in
// which the browser's minute numbers are kept.
inline double TotalSeconds(const QDateTime& time)
{
    static const qint64 epochDay = QDate(1904, 1, 1).toJulianDay();
    const QDateTime local = time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
    return double(local.date().toJulianDay() - epochDay) * 86400.0
         + double(local.time().msecsSinceStartOfDay()) / 1000.0;
}

// A moment's minute number: its total seconds divided by 60, truncated.
inline qint64 MinuteNumber(double totalSeconds)
{
    return qint64(totalSeconds / 60.0);
}

} // namespace ksSlider

// Adapts any indexable list of moment records: timeOf returns a record's time
// as a QDateTime, invalid when the record has none. The list is referenced,
// not copied, and must outlive the view.
template <typename List, typename TimeOf>
class ksTimelineMomentsView final : public ksTimelineMoments {
public:
    ksTimelineMomentsView(const List& list, TimeOf timeOf)
        : m_list(list), m_timeOf(std::move(timeOf)) {}

    qint64 LastIndex() const override { return qint64(std::size(m_list)) - 1; }

    std::optional<double> TotalSecondsAt(qint64 index) const override
    {
        if (index < 0 || index > LastIndex())
            return std::nullopt;
        const QDateTime t = m_timeOf(m_list[static_cast<typename List::size_type>(index)]);
        if (!t.isValid())
            return std::nullopt;
        return ksSlider::TotalSeconds(t);
    }

    void TotalSecondsInto(std::vector<double>& out) const override
    {
        out.clear();
        out.reserve(std::size(m_list));
        for (const auto& item : m_list) {
            const QDateTime t = m_timeOf(item);
            out.push_back(t.isValid() ? ksSlider::TotalSeconds(t) : std::numeric_limits<double>::quiet_NaN());
        }
    }

private:
    const List& m_list;
    TimeOf m_timeOf;
};
