#pragma once
#include "browser/ksMomentPicture.h"
#include "capture/ImageSet.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class ksTimelineMoments;

// The parts of the screenshot browser that need no window: grouping a day's
// files into capture moments, composing a moment into one picture, the step
// bounds, and the texts of an entry's key and duration.
namespace ksBrowserModel {

using LogFn = std::function<void(const QString&)>;

// The capture moments of one day's file names (in the order the files were
// taken). Index 0 of the result is the empty slot; the moments follow.
// Only names holding ".jpg" take part. A name holding "disp-" must match
// "<h>-<m>-<s>_disp-<n>_pos<x>x<y>" (case ignored) or is logged as
// "Incorrect filename format: " + name and left out; a time text that
// differs from the previous file's starts a new moment. A ".jpg" name
// without "disp-" is a moment of its own (display 1 at 0,0, no time).
// year, month and day are the texts of the date pop-ups. Each moment's Time
// and TotalSeconds are filled in; on a day with one offset from UTC
// throughout, Time carries that offset rather than the local time zone
// (the same instant and wall-clock time, made without a time-zone lookup).
QVector<ImageSet> GroupMoments(const QStringList& fileNames, const QString& year, const QString& month,
                               const QString& day, const LogFn& log);

// The day's moments as the browser lists them: GroupMoments, then laid out
// for the timeline in ascending order of time. On a day whose clock goes
// back (summer time ends), the moments formed after the change (in file
// order, the time of day going back into the repeated span) are placed after
// it: the second pass over the repeated span one whole minute per moment (its
// names may carry a seconds value only to stay apart from the first pass's),
// and what follows it later by the length of the span, so the day reads as
// the time that passed and no moment shares a minute with one of the other
// pass. Their Time carries the offset of that part of the day. Moments
// without a time keep their places.
QVector<ImageSet> DayMoments(const QStringList& fileNames, const QString& year, const QString& month,
                             const QString& day, const LogFn& log);

// The names of a day folder's entries in the order SortChildren gives for
// "CreationDate" (modification time in milliseconds, ties by name with
// numbers compared by value), read with one directory pass: a day holds tens
// of thousands of files.
QStringList DayFileNames(const QString& folder);

// The moment's time as ksSlider::TotalSeconds counts it: the moment's
// TotalSeconds where filled in, else taken from its Time; nothing for a
// moment without a time.
std::optional<double> MomentSeconds(const ImageSet& set);

// The moment list as the timeline slider reads it. The list is referenced,
// not copied, and must outlive the view.
std::shared_ptr<const ksTimelineMoments> MomentsView(const QVector<ImageSet>& images);

// The moment's minute number (total seconds / 60, not rounded), or nothing
// for a moment without a time.
std::optional<double> MinuteNumber(const ImageSet& set);

// The first and the last moment (from index 1) that carry a time, as
// truncated minute numbers; nothing when no moment has one.
std::optional<std::pair<qint64, qint64>> MinuteRange(const QVector<ImageSet>& images);

// The moment a timeline value selects: the last moment whose minute number
// does not exceed the value, scanning up from index 1 and stopping at the
// first moment past it; 0 when there is none. Moments without a time are
// passed over.
qint64 MomentForValue(const QVector<ImageSet>& images, qint64 value);

// A step of delta moments from index within 1..last: nothing when the step
// would not move (already at that end), else the new index, kept in range.
std::optional<qint64> StepIndex(qint64 index, qint64 last, qint64 delta);

// "2024-03-05 14:07:30"
QString SqlDateTime(const QDateTime& dt);

// The stored duration as the field shows it: empty for 0 or less, else
// decimal hours with a point.
QString DurationText(double hours);

// The composed picture of a moment, or the reason it could not be made.
struct Composed {
    QImage picture;
    QString error; // empty on success
};

// Composes the moment at index of images from its decoded pictures (one per
// file, same order as the moment's lists) into an opaque picture that fits
// width x height. showDisplay 0 (or less) lays out every display by its
// position inside the bounding box of all pictures; n > 0 shows the
// pictures of display n alone. Any failure gives the failure picture, with
// the message in error.
// width and height are in the view's own (device-independent) pixels. The
// picture is composed in device pixels, to fit DevicePixels(width) x
// DevicePixels(height) at devicePixelRatio, and carries that ratio: each
// capture is scaled once, from its own pixels to the screen's, and shows
// as large as a picture composed at ratio 1 would.
// The pictures are decoded at the size they are drawn (see ksMomentPicture).
Composed DrawImageSet(const QVector<ImageSet>& images, qint64 index, const QVector<ksMomentPicture>& originals,
                      qint64 showDisplay, qint64 width, qint64 height, qreal devicePixelRatio = 1.0);
Composed DrawImageSet(const QVector<ImageSet>& images, qint64 index, const QVector<QImage>& originals,
                      qint64 showDisplay, qint64 width, qint64 height, qreal devicePixelRatio = 1.0);

// A length of the view in device pixels at devicePixelRatio, truncated so
// that the picture never exceeds the view. A length of 0 or less is kept as
// it is; a ratio that is no positive number counts as 1.
qint64 DevicePixels(qint64 length, qreal devicePixelRatio);

// The picture shown for a failed composition: crossed lines and a white box
// with "Error rendering image: " + message. At least 100 x 100 in the view's
// own pixels and at most 8000 x 8000; drawn in device pixels at
// devicePixelRatio (again at most 8000 x 8000 of them) and carrying that
// ratio, like a composed moment.
QImage FailurePicture(const QString& message, qint64 width, qint64 height, qreal devicePixelRatio = 1.0);

// source scaled to fit maxWidth x maxHeight keeping its proportions (sizes
// truncated), enlarged when smaller.
QImage ScaleImage(const QImage& source, qint64 maxWidth, qint64 maxHeight);

} // namespace ksBrowserModel
