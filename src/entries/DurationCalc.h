#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The arithmetic of "Calculate Durations".
namespace entries {

// The rounding step in minutes: 1 to 480 as given, anything else 15.
qint64 EffectiveRoundStep(qint64 minutes);

// The duration of an entry that ran for elapsedMs milliseconds, rounded up to
// a whole number of steps, in ten-thousandths of an hour (rounded to the
// closest one). Whole milliseconds throughout: an elapsed time of exactly k
// steps gives k steps, one millisecond more gives k + 1. An elapsed time of 0
// gives 0; a negative one gives zero or a negative number of steps (rounded
// up toward zero, as the ceiling does).
qint64 RoundedDuration(qint64 elapsedMs, qint64 stepMinutes);

// The end of the last entry of a day: the time of the newest item of the day
// folder (the last path of a list in ascending time order), or nullopt for an
// empty list or an item whose time cannot be read.
std::optional<QDateTime> DayFolderEnd(const QStringList& items);

} // namespace entries
