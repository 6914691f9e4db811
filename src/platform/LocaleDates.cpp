#include "platform/LocaleDates.h"

#include <QTimeZone>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

namespace platform {

QString sqlDateText(const QDateTime& date)
{
    const QDate d = date.date();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buffer);
}

QString sqlDateTimeText(const QDateTime& date)
{
    const QDate d = date.date();
    const QTime t = date.time();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                  t.second());
    return QString::fromLatin1(buffer);
}

namespace {

UDateFormatStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::Short:
        return UDAT_SHORT;
    case DateStyle::Medium:
        return UDAT_MEDIUM;
    case DateStyle::Long:
        return UDAT_LONG;
    case DateStyle::Full:
        return UDAT_FULL;
    case DateStyle::None:
        break;
    }
    return UDAT_NONE;
}

// The ICU name of a Qt locale; the C locale reads as ICU's POSIX English.
QByteArray icuLocaleName(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    return locale.name().toLatin1();
}

struct FormatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
using FormatHandle = std::unique_ptr<UDateFormat, FormatCloser>;
using FormatKey = std::tuple<QByteArray, QByteArray, int, int>;

// Opening a formatter reads locale data; a report formats many dates, so each
// thread keeps the formatters it opened.
UDateFormat* formatterFor(const QByteArray& localeName, const QByteArray& zoneId, DateStyle dateStyle, DateStyle timeStyle)
{
    thread_local std::map<FormatKey, FormatHandle> cache;
    const FormatKey key{localeName, zoneId, int(dateStyle), int(timeStyle)};
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    if (cache.size() > 64)
        cache.clear();
    const QString zone = QString::fromLatin1(zoneId);
    UErrorCode status = U_ZERO_ERROR;
    // ICU would take a zone it does not know for GMT without a word.
    UChar canonical[128];
    UBool isSystemId = false;
    ucal_getCanonicalTimeZoneID(reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size()), canonical, 128,
                                &isSystemId, &status);
    if (U_FAILURE(status))
        return nullptr;
    UDateFormat* f = udat_open(icuStyle(timeStyle), icuStyle(dateStyle), localeName.constData(),
                               reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size()), nullptr, 0, &status);
    if (U_FAILURE(status) || !f) {
        if (f)
            udat_close(f);
        return nullptr;
    }
    return cache.emplace(key, FormatHandle(f)).first->second.get();
}

} // namespace

QString formatLocaleDateTime(const QDateTime& date, DateStyle dateStyle, DateStyle timeStyle, const QLocale& locale)
{
    if (!date.isValid() || (dateStyle == DateStyle::None && timeStyle == DateStyle::None))
        return QString();

    // The long and full time styles name the zone, so a date in a named zone
    // (local time included) is formatted at its instant in that zone. Every
    // other form shows the date's own wall clock, which needs no zone at all.
    QByteArray zoneId;
    UDate instant = 0;
    const bool namesZone = timeStyle == DateStyle::Long || timeStyle == DateStyle::Full;
    if (namesZone && (date.timeSpec() == Qt::LocalTime || date.timeSpec() == Qt::TimeZone))
        zoneId = date.timeZone().id();
    if (!zoneId.isEmpty()) {
        instant = UDate(date.toMSecsSinceEpoch());
    } else {
        zoneId = QByteArrayLiteral("UTC");
        instant = UDate(QDateTime(date.date(), date.time(), Qt::UTC).toMSecsSinceEpoch());
    }

    UDateFormat* f = formatterFor(icuLocaleName(locale), zoneId, dateStyle, timeStyle);
    if (!f && zoneId != "UTC") {
        // A zone ICU does not know: show the wall clock instead.
        zoneId = QByteArrayLiteral("UTC");
        instant = UDate(QDateTime(date.date(), date.time(), Qt::UTC).toMSecsSinceEpoch());
        f = formatterFor(icuLocaleName(locale), zoneId, dateStyle, timeStyle);
    }
    if (!f)
        return locale.toString(date, dateStyle == DateStyle::Long || dateStyle == DateStyle::Full ? QLocale::LongFormat : QLocale::ShortFormat);

    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(f, instant, buffer, 256, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        QString text(length, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        length = udat_format(f, instant, reinterpret_cast<UChar*>(text.data()), length, nullptr, &status);
        return U_FAILURE(status) ? QString() : text;
    }
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

} // namespace platform
