#include "entries/DurationCalc.h"
#include "capture/ScreenshotStore.h"
#include "entries/DurationText.h"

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

std::optional<QTime> ScreenshotNameTime(const QString& fileName)
{
    // Read as the screenshot browser reads the names the capture writes.
    if (!fileName.contains(QLatin1String(".jpg"), Qt::CaseInsensitive))
        return std::nullopt;
    capture::ScreenshotNameParts parts;
    int hms[3];
    if (!capture::readScreenshotName(fileName, &parts) || !capture::plainScreenshotTime(parts.time, hms))
        return std::nullopt;
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
        return std::nullopt;
    return QTime(hms[0], hms[1], hms[2]);
}

std::optional<QDateTime> DayFolderEnd(const QDate& day, const QStringList& items)
{
    if (!day.isValid())
        return std::nullopt;
    std::optional<QTime> latest;
    for (const QString& path : items) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const std::optional<QTime> t = ScreenshotNameTime(slash >= 0 ? path.mid(slash + 1) : path);
        if (t && (!latest || *t > *latest))
            latest = t;
    }
    if (!latest)
        return std::nullopt;
    return QDateTime(day, *latest);
}

} // namespace entries
