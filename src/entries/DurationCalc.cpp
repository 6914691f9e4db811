#include "entries/DurationCalc.h"
#include "entries/DurationText.h"

#include <QRegularExpression>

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
    // As the capture names its files and the screenshot browser reads them:
    // "<h>-<m>-<s>_disp-<n>_pos<x>x<y>", letters in any case, in a ".jpg" name.
    static const QRegularExpression pattern(QStringLiteral("(?<![0-9])([0-9]{1,9})-([0-9]{1,9})-([0-9]{1,9})_disp-[0-9]+_pos[0-9]+x[0-9]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!fileName.contains(QLatin1String(".jpg"), Qt::CaseInsensitive))
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.capturedView(1).toInt();
    const int min = m.capturedView(2).toInt();
    const int sec = m.capturedView(3).toInt();
    if (h > 23 || min > 59 || sec > 59)
        return std::nullopt;
    return QTime(h, min, sec);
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
