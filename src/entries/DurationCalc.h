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

// The capture moment a screenshot file's name shows ("14-7-30_disp-1_pos0x0.jpg"
// is 14:07:30), or nullopt for a name that is no screenshot's or whose time
// is no time of day.
std::optional<QTime> ScreenshotNameTime(const QString& fileName);

// The end of the last entry of a day: the latest capture moment among the
// screenshots of the day folder (paths in any order), on that day, or nullopt
// when no item of the list is a screenshot. The moment comes from the file
// name, never from the file's times: a capture is written a second or so
// after its moment, and a surplus of a second over a whole step would bill a
// step more.
std::optional<QDateTime> DayFolderEnd(const QDate& day, const QStringList& items);

} // namespace entries
