#include "entries/DurationCalc.h"
#include "entries/DurationText.h"

#include <QFileInfo>

namespace entries {

qint64 EffectiveRoundStep(qint64 minutes)
{
    return (minutes >= 1 && minutes <= 480) ? minutes : 15;
}

qint64 RoundedDuration(qint64 elapsedMs, qint64 stepMinutes)
{
    const qint64 step = EffectiveRoundStep(stepMinutes);
    const qint64 stepMs = step * 60000;
    // Ceiling of elapsed / step in integers, for either sign.
    qint64 steps = elapsedMs / stepMs;
    if (elapsedMs % stepMs > 0)
        ++steps;
    // steps * step minutes in ten-thousandths of an hour: minutes * 10000 / 60,
    // rounded to the closest (halves away from zero).
    const qint64 minutes = steps * step;
    const qint64 num = minutes * kDurationScale;
    return num >= 0 ? (num * 2 + 60) / 120 : -((-num * 2 + 60) / 120);
}

std::optional<QDateTime> DayFolderEnd(const QStringList& items)
{
    if (items.isEmpty())
        return std::nullopt;
    const QFileInfo info(items.last());
    // The items come in order of modification time, the time this system keeps
    // reliably for files (creation times are often missing).
    const QDateTime t = info.lastModified();
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace entries
