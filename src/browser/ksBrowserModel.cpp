#include "browser/ksBrowserModel.h"
#include "capture/ScreenshotStore.h"
#include "capture/Zoruvudiror.h"

#include "browser/ksMomentPicture.h"
#include "browser/ksTimelineMoments.h"
#include "platform/Exceptions.h"
#include "platform/Variant.h"
#include "ui/modVisualBasic.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <limits>
#include <cstring>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace ksBrowserModel {

namespace {

// A whole number from a run of ASCII digits, as modVisualBasic::Int reads it:
// outside the 32-bit range it is the smallest 32-bit integer.
qint64 intOf(QStringView digits)
{
    qint64 v = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return modVisualBasic::Int(QVariant(digits.toString()));
        v = v * 10 + (c.unicode() - '0');
        if (v > 2147483647LL)
            return -2147483648LL;
    }
    return v;
}


// The day of the date pop-ups with the time of a file name, carrying an
// overflow of the time into the next day as a date calculation does.
QDateTime momentTime(const QString& year, const QString& month, const QString& day, const QString& timeText)
{
    const QDate date(int(std::trunc(platform::textToNumber(year))), int(std::trunc(platform::textToNumber(month))),
                     int(std::trunc(platform::textToNumber(day))));
    if (!date.isValid())
        return QDateTime();
    const QList<QStringView> parts = QStringView(timeText).split(QLatin1Char('-'));
    qint64 hms[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const double v = std::trunc(platform::textToNumber(parts[i]));
        if (!std::isfinite(v) || v > 1e9)
            return QDateTime();
        hms[i] = qint64(v);
    }
    if (hms[0] < 24 && hms[1] < 60 && hms[2] < 60)
        return QDateTime(date, QTime(int(hms[0]), int(hms[1]), int(hms[2])));
    return QDateTime(date, QTime(0, 0)).addSecs(hms[0] * 3600 + hms[1] * 60 + hms[2]);
}

} // namespace

namespace {

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char lowerAscii(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
}

// Whether the ASCII text s holds word (lower-case ASCII) in any case.
bool containsAsciiNoCase(QStringView s, const char* word, qsizetype len)
{
    const char16_t* p = s.utf16();
    for (qsizetype i = 0; i + len <= s.size(); ++i) {
        qsizetype k = 0;
        while (k < len && lowerAscii(p[i + k]) == word[k])
            ++k;
        if (k == len)
            return true;
    }
    return false;
}

// The moment times of one day. A local date-time costs the C library a look
// at the time-zone file each time one is made; on a day whose offset from
// UTC holds from its first to its last second, a time of day is made with
// that offset instead, which names the same instant and the same wall-clock
// time.
class DayTimes {
public:
    DayTimes(const QString& year, const QString& month, const QString& day)
        : m_year(year), m_month(month), m_day(day),
          m_date(int(std::trunc(platform::textToNumber(year))), int(std::trunc(platform::textToNumber(month))),
                 int(std::trunc(platform::textToNumber(day))))
    {
    }

    void Fill(ImageSet& set, QStringView timeText)
    {
        int hms[3];
        if (m_date.isValid() && capture::plainScreenshotTime(timeText, hms) && hms[0] < 24 && hms[1] < 60 && hms[2] < 60) {
            if (!m_checked)
                check();
            if (m_steady) {
                const QTime t(hms[0], hms[1], hms[2]);
                set.Time = QDateTime(m_date, t, Qt::OffsetFromUTC, m_offset);
                set.TotalSeconds = m_dayStart + double(t.msecsSinceStartOfDay()) / 1000.0;
                return;
            }
        }
        set.Time = momentTime(m_year, m_month, m_day, timeText.toString());
        if (set.Time.isValid())
            set.TotalSeconds = ksSlider::TotalSeconds(set.Time);
    }

private:
    void check()
    {
        m_checked = true;
        static const qint64 epochDay = QDate(1904, 1, 1).toJulianDay();
        m_dayStart = double(m_date.toJulianDay() - epochDay) * 86400.0;
        // A change of offset inside the day shows at the next whole hour or at
        // the day's last second: no zone changes twice within an hour.
        for (int h = 0; h <= 24; ++h) {
            const QTime t = h < 24 ? QTime(h, 0) : QTime(23, 59, 59);
            const QDateTime local(m_date, t);
            if (!local.isValid() || local.date() != m_date || local.time() != t)
                return;
            const int offset = local.offsetFromUtc();
            if (h > 0 && offset != m_offset)
                return;
            m_offset = offset;
        }
        m_steady = true;
    }

    const QString& m_year;
    const QString& m_month;
    const QString& m_day;
    const QDate m_date;
    bool m_checked = false;
    bool m_steady = false;
    int m_offset = 0;
    double m_dayStart = 0;
};

} // namespace

QVector<ImageSet> GroupMoments(const QStringList& fileNames, const QString& year, const QString& month,
                               const QString& day, const LogFn& log)
{
    QVector<ImageSet> images(1);
    images.reserve(fileNames.size() + 1);
    DayTimes times(year, month, day);
    QStringView currentTime;
    bool haveTime = false;
    for (const QString& name : fileNames) {
        const bool ascii = isAscii(name);
        if (ascii ? !containsAsciiNoCase(name, ".jpg", 4) : !name.contains(QLatin1String(".jpg"), Qt::CaseInsensitive))
            continue;
        if (ascii ? !containsAsciiNoCase(name, "disp-", 5) : !name.contains(QLatin1String("disp-"), Qt::CaseInsensitive)) {
            ImageSet set;
            set.Images << name;
            set.Displays << 1;
            set.Positions << ImageSet::Point{0, 0};
            images << std::move(set);
            haveTime = false;
            continue;
        }
        capture::ScreenshotNameParts parts;
        if (!capture::readScreenshotName(name, ascii, &parts)) {
            if (log)
                log(QStringLiteral("Incorrect filename format: ") + name);
            continue;
        }
        if (!haveTime || parts.time != currentTime) {
            currentTime = parts.time; // a view into fileNames, which outlives the loop
            haveTime = true;
            ImageSet set;
            times.Fill(set, currentTime);
            set.Images.reserve(2);
            set.Displays.reserve(2);
            set.Positions.reserve(2);
            images << std::move(set);
        }
        ImageSet& set = images.last();
        set.Images << name;
        set.Displays << intOf(parts.display);
        set.Positions << ImageSet::Point{intOf(parts.x), intOf(parts.y)};
    }
    return images;
}

namespace {

// Where the local clock of a day goes back: the wall-clock seconds of the day
// at which the repeated span begins and its length, with the offsets from UTC
// before and after. Nothing when the clock does not go back that day.
struct ClockBack {
    int from = 0;   // wall-clock seconds of the day where the span begins
    int length = 0; // seconds
    int offsetBefore = 0;
    int offsetAfter = 0;
};

std::optional<ClockBack> clockGoesBack(const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    const qint64 begin = date.startOfDay().toSecsSinceEpoch();
    const qint64 end = date.addDays(1).startOfDay().toSecsSinceEpoch();
    const auto offsetAt = [](qint64 s) { return QDateTime::fromSecsSinceEpoch(s).offsetFromUtc(); };
    // Every quarter of an hour: no zone changes its offset twice in that time.
    int previous = offsetAt(begin);
    for (qint64 s = begin + 900;; s += 900) {
        const qint64 at = std::min(s, end);
        const int offset = offsetAt(at);
        if (offset < previous) {
            qint64 lo = at - 900, hi = at; // the offset changes after lo, by hi
            while (hi - lo > 1) {
                const qint64 mid = lo + (hi - lo) / 2;
                (offsetAt(mid) == previous ? lo : hi) = mid;
            }
            const QDateTime change = QDateTime::fromSecsSinceEpoch(hi);
            if (change.date() != date)
                return std::nullopt;
            return ClockBack{change.time().msecsSinceStartOfDay() / 1000, previous - offset, previous, offset};
        }
        previous = offset;
        if (at >= end)
            return std::nullopt;
    }
}

} // namespace

QVector<ImageSet> DayMoments(const QStringList& fileNames, const QString& year, const QString& month,
                             const QString& day, const LogFn& log)
{
    QVector<ImageSet> images = GroupMoments(fileNames, year, month, day, log);
    const QDate date(int(std::trunc(platform::textToNumber(year))), int(std::trunc(platform::textToNumber(month))),
                     int(std::trunc(platform::textToNumber(day))));
    if (const std::optional<ClockBack> back = clockGoesBack(date)) {
        // The files come in the order they were written: the moments after
        // the change are those from the first one that only the time after
        // it has, or that takes the time of day back into the span.
        const int spanEnd = back->from + back->length;
        bool after = false;
        int latestInSpan = -1;
        for (qsizetype i = 1; i < images.size(); ++i) {
            ImageSet& set = images[i];
            const std::optional<double> seconds = MomentSeconds(set);
            if (!seconds || set.Time.date() != date)
                continue;
            const QTime wall = set.Time.time();
            const int w = wall.msecsSinceStartOfDay() / 1000;
            const bool inSpan = w >= back->from && w < spanEnd;
            if (!after && (w >= spanEnd || (inSpan && w <= latestInSpan)))
                after = true;
            if (inSpan && !after)
                latestInSpan = w;
            if (inSpan)
                set.Time = QDateTime(date, wall, Qt::OffsetFromUTC, after ? back->offsetAfter : back->offsetBefore).toLocalTime();
            if (!after || w < back->from)
                continue;
            set.TotalSeconds = inSpan ? std::floor(*seconds / 60.0) * 60.0 + back->length : *seconds + back->length;
        }
    }
    // Ascending for the timeline, whose scans stop at the first moment past
    // the one looked for; equal times keep the files' order.
    QVector<qsizetype> timed;
    bool ascending = true;
    for (qsizetype i = 1; i < images.size(); ++i)
        if (MomentSeconds(images[i])) {
            if (!timed.isEmpty() && *MomentSeconds(images[i]) < *MomentSeconds(images[timed.last()]))
                ascending = false;
            timed << i;
        }
    if (ascending)
        return images;
    QVector<ImageSet> sorted;
    sorted.reserve(timed.size());
    for (qsizetype i : timed)
        sorted << images[i];
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ImageSet& a, const ImageSet& b) { return *MomentSeconds(a) < *MomentSeconds(b); });
    for (qsizetype k = 0; k < timed.size(); ++k)
        images[timed[k]] = std::move(sorted[k]);
    return images;
}

QStringList DayFileNames(const QString& folder)
{
    struct Entry {
        QByteArray name;
        qint64 msecs = 0;
    };
    std::vector<Entry> entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return QStringList();
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        entries.push_back({QByteArray(e->d_name), 0});
    }

    // Most of the time goes into the kernel's stat of each entry; a day of
    // short intervals holds tens of thousands, so large folders are read by a
    // few threads, each on its own slice.
    const int fd = ::dirfd(dir);
    const auto statSlice = [&entries, fd](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            struct stat st;
            if (::fstatat(fd, entries[i].name.constData(), &st, 0) == 0)
                entries[i].msecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        }
    };
    const size_t n = entries.size();
    const size_t workers = n < 4096 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    if (workers == 1) {
        statSlice(0, n);
    } else {
        std::vector<std::thread> threads;
        const size_t slice = (n + workers - 1) / workers;
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back(statSlice, std::min(n, w * slice), std::min(n, (w + 1) * slice));
        statSlice(0, std::min(n, slice));
        for (std::thread& t : threads)
            t.join();
    }
    ::closedir(dir);

    std::vector<std::pair<QString, qint64>> named;
    named.reserve(n);
    for (const Entry& e : entries)
        named.emplace_back(QString::fromUtf8(e.name), e.msecs); // file names are UTF-8 here
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second < b.second;
        return modScreenshots::NaturalCompare(a.first, b.first) < 0;
    });
    QStringList names;
    names.reserve(qsizetype(n));
    for (auto& e : named)
        names << std::move(e.first);
    return names;
}

std::optional<double> MomentSeconds(const ImageSet& set)
{
    if (!std::isnan(set.TotalSeconds))
        return set.TotalSeconds;
    if (!set.Time.isValid())
        return std::nullopt;
    return ksSlider::TotalSeconds(set.Time);
}

std::optional<double> MinuteNumber(const ImageSet& set)
{
    const std::optional<double> seconds = MomentSeconds(set);
    if (!seconds)
        return std::nullopt;
    return *seconds / 60.0;
}

std::optional<std::pair<qint64, qint64>> MinuteRange(const QVector<ImageSet>& images)
{
    std::optional<qint64> first, last;
    for (qsizetype i = 1; i < images.size(); ++i) {
        const std::optional<double> seconds = MomentSeconds(images[i]);
        if (!seconds)
            continue;
        const qint64 m = ksSlider::MinuteNumber(*seconds);
        if (!first)
            first = m;
        last = m;
    }
    if (!first)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

qint64 MomentForValue(const QVector<ImageSet>& images, qint64 value)
{
    qint64 candidate = 0;
    for (qsizetype i = 1; i < images.size(); ++i) {
        const std::optional<double> m = MinuteNumber(images[i]);
        if (!m)
            continue;
        if (*m > double(value))
            break;
        candidate = i;
    }
    return candidate;
}

namespace {

class MomentList final : public ksTimelineMoments {
public:
    explicit MomentList(const QVector<ImageSet>& images) : m_images(images) {}
    qint64 LastIndex() const override { return qint64(m_images.size()) - 1; }
    std::optional<double> TotalSecondsAt(qint64 index) const override
    {
        if (index < 0 || index >= m_images.size())
            return std::nullopt;
        return MomentSeconds(m_images[index]);
    }
    void TotalSecondsInto(std::vector<double>& out) const override
    {
        out.clear();
        out.reserve(size_t(m_images.size()));
        for (const ImageSet& set : m_images)
            out.push_back(MomentSeconds(set).value_or(std::numeric_limits<double>::quiet_NaN()));
    }

private:
    const QVector<ImageSet>& m_images;
};

} // namespace

std::shared_ptr<const ksTimelineMoments> MomentsView(const QVector<ImageSet>& images)
{
    return std::make_shared<MomentList>(images);
}

std::optional<qint64> StepIndex(qint64 index, qint64 last, qint64 delta)
{
    if (delta > 0) {
        if (index >= last)
            return std::nullopt;
        return std::min(index + delta, last);
    }
    if (delta < 0) {
        if (index <= 1)
            return std::nullopt;
        return std::max(index + delta, qint64(1));
    }
    return std::nullopt;
}

QString SqlDateTime(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DurationText(double hours)
{
    if (!(hours > 0))
        return QString();
    return platform::numberToText(hours);
}

namespace {

qreal usableRatio(qreal devicePixelRatio)
{
    return std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

} // namespace

qint64 DevicePixels(qint64 length, qreal devicePixelRatio)
{
    const qreal dpr = usableRatio(devicePixelRatio);
    if (length <= 0 || dpr == 1.0)
        return length;
    // A hair over the product, so 1.15 x 100 gives 115, not 114.
    const double device = std::trunc(double(length) * dpr + 1e-6);
    return device >= double(INT_MAX) ? qint64(INT_MAX) : qint64(device);
}

QImage FailurePicture(const QString& message, qint64 width, qint64 height, qreal devicePixelRatio)
{
    const qreal dpr = usableRatio(devicePixelRatio);
    // The bounds hold for the device pixels too: no larger picture at a
    // higher ratio.
    const int pw = int(std::min<qint64>(DevicePixels(std::clamp<qint64>(width, 100, 8000), dpr), 8000));
    const int ph = int(std::min<qint64>(DevicePixels(std::clamp<qint64>(height, 100, 8000), dpr), 8000));
    QImage pic(pw, ph, QImage::Format_ARGB32_Premultiplied);
    pic.setDevicePixelRatio(dpr);
    pic.fill(Qt::transparent);
    // Drawn in the view's own pixels: the painter scales to the device's.
    const qreal w = pw / dpr;
    const qreal h = ph / dpr;
    const QString text = QStringLiteral("Error rendering image: ") + message;

    QPainter g(&pic);
    const QColor blue(0, 0, 255);
    g.setPen(blue);
    g.drawLine(QPointF(0, 0), QPointF(w, h));
    g.drawLine(QPointF(0, h), QPointF(w, 0));
    const QFontMetrics fm(g.font());
    const int textHeight = fm.boundingRect(QRect(0, 0, 200, INT_MAX / 2), Qt::TextWordWrap, text).height();
    const QRectF box(45, h / 2.0 - 20, 250, textHeight + 30);
    g.fillRect(box, Qt::white);
    g.setPen(blue);
    g.drawRect(box);
    g.drawText(QRectF(50, h / 2.0 - fm.ascent(), 200, textHeight + 2), Qt::TextWordWrap, text);
    return pic;
}

Composed DrawImageSet(const QVector<ImageSet>& images, qint64 index, const QVector<QImage>& originals,
                      qint64 showDisplay, qint64 width, qint64 height, qreal devicePixelRatio)
{
    QVector<ksMomentPicture> pictures;
    pictures.reserve(originals.size());
    for (const QImage& img : originals)
        pictures << ksMomentPicture(img);
    return DrawImageSet(images, index, pictures, showDisplay, width, height, devicePixelRatio);
}

Composed DrawImageSet(const QVector<ImageSet>& images, qint64 index, const QVector<ksMomentPicture>& originals,
                      qint64 showDisplay, qint64 width, qint64 height, qreal devicePixelRatio)
{
    // Composed in device pixels: a capture reduced to the view's own pixels
    // would be enlarged again on a screen scaled above 1, and its text blurred.
    const qreal dpr = usableRatio(devicePixelRatio);
    const qint64 targetW = DevicePixels(width, dpr);
    const qint64 targetH = DevicePixels(height, dpr);
    int line = __LINE__;
#define KS_AT line = __LINE__
    try {
        KS_AT;
        if (index < 0 || index >= images.size())
            throw platform::OutOfBoundsException();
        const ImageSet& set = images[index];

        // A picture is decoded only while it is drawn; one found not to decode
        // has no size from then on, and the moment is laid out again without it.
        for (;;) {
            // The box that holds every picture drawn.
            qint64 totalW = 0, totalH = 0;
            if (showDisplay > 0) {
                for (qsizetype i = 0; i < set.Displays.size(); ++i) {
                    if (set.Displays[i] != showDisplay)
                        continue;
                    KS_AT;
                    if (i >= originals.size())
                        throw platform::OutOfBoundsException();
                    totalW = originals[i].width();
                    totalH = originals[i].height();
                    break;
                }
            } else {
                for (qsizetype i = 0; i < originals.size(); ++i) {
                    if (i >= set.Positions.size())
                        continue;
                    const ImageSet::Point& p = set.Positions[i];
                    totalW = std::max(totalW, p.X + originals[i].width());
                    totalH = std::max(totalH, p.Y + originals[i].height());
                }
            }
            KS_AT;
            if (totalW <= 0 || totalH <= 0)
                throw platform::InvalidArgumentException(QStringLiteral("Nothing to draw"));

            const double scale = std::min(double(targetH) / double(totalH), double(targetW) / double(totalW));
            const double pw = std::trunc(double(totalW) * scale);
            const double ph = std::trunc(double(totalH) * scale);
            KS_AT;
            if (!(pw >= 1 && ph >= 1))
                throw platform::InvalidArgumentException(QStringLiteral("The picture would be empty"));
            KS_AT;
            if (pw > 32767 || ph > 32767)
                throw platform::OutOfMemoryException(QStringLiteral("The picture would be too large"));

            QImage pic(int(pw), int(ph), QImage::Format_RGB32);
            KS_AT;
            if (pic.isNull())
                throw platform::OutOfMemoryException();
            pic.fill(Qt::black);
            QPainter g(&pic);
            struct Placed {
                int x, y;
            };
            QVector<ksMomentPicture::Request> requests;
            QVector<Placed> places;
            for (qsizetype i = 0; i < originals.size(); ++i) {
                if (showDisplay != 0) {
                    KS_AT;
                    if (i >= set.Displays.size())
                        throw platform::OutOfBoundsException();
                    if (set.Displays[i] != showDisplay)
                        continue;
                }
                if (i >= set.Positions.size())
                    continue;
                const ksMomentPicture& src = originals[i];
                const int dw = int(std::trunc(double(src.width()) * scale));
                const int dh = int(std::trunc(double(src.height()) * scale));
                if (src.isNull() || dw <= 0 || dh <= 0)
                    continue;
                const int dx = showDisplay > 0 ? 0 : int(std::trunc(double(set.Positions[i].X) * scale));
                const int dy = showDisplay > 0 ? 0 : int(std::trunc(double(set.Positions[i].Y) * scale));
                requests << ksMomentPicture::Request{&src, dw, dh};
                places << Placed{dx, dy};
            }
            // Area-averaged scaling: sharp text at any size.
            const QVector<QImage> shown = ksMomentPicture::ScaledEach(requests);
            bool laidOutAgain = false;
            for (qsizetype k = 0; k < shown.size(); ++k) {
                if (shown[k].isNull()) {
                    // Found not to decode: lay out again without it. (Short of
                    // memory for the scaled copy it keeps its room, undrawn.)
                    if (requests[k].picture->isNull()) {
                        laidOutAgain = true;
                        break;
                    }
                    continue;
                }
                g.drawImage(QPoint(places[k].x, places[k].y), shown[k]);
            }
            g.end();
            if (!laidOutAgain) {
                pic.setDevicePixelRatio(dpr);
                return {pic, QString()};
            }
        }
    } catch (const platform::RuntimeException& e) {
        QString message = QStringLiteral("RuntimeException at line ") + QString::number(line)
                        + QStringLiteral(" of DrawImageSet: ") + e.TypeName();
        if (e.ErrorNumber() > 0)
            message += QStringLiteral("__") + QString::number(e.ErrorNumber());
        if (!e.Message().isEmpty())
            message += QStringLiteral(": ") + e.Message();
        return {FailurePicture(message, width, height, dpr), message};
    }
#undef KS_AT
}

QImage ScaleImage(const QImage& source, qint64 maxWidth, qint64 maxHeight)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return QImage();
    const double r = std::min(double(maxHeight) / double(source.height()), double(maxWidth) / double(source.width()));
    const int w = int(std::trunc(double(source.width()) * r));
    const int h = int(std::trunc(double(source.height()) * r));
    if (w <= 0 || h <= 0)
        return QImage();
    QImage out = source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    return out;
}

} // namespace ksBrowserModel
