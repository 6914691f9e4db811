#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace capture {

// The width and height of the JPEG picture in data, read from its header;
// false when data does not begin as a JPEG picture.
bool readJpegSize(const QByteArray& data, QSize* size);

// Decodes the JPEG picture in data into an opaque 32-bit picture, reduced
// while decoding by denominator (1, 2, 4 or 8; each side is the full side
// divided by it, rounded up). A picture that ends early is kept with what
// was decoded, as image readers do. False, with a reason, when the data does
// not decode (not a JPEG, a colour space without an RGB form, a fatal fault).
bool decodeJpeg(const QByteArray& data, int denominator, QImage* out, QString* error = nullptr);

// Encodes the picture as a baseline JPEG (4:2:0) at the quality in percent
// (1 to 100). 32-bit pictures go to the encoder as they are; other formats
// are converted first. False, with a reason, when encoding fails.
bool encodeJpeg(const QImage& picture, int quality, QByteArray* out, QString* error = nullptr);

// Writes data through a temporary file in the folder of the names and gives
// it the first of the names (full paths, all in one folder) that no entry
// holds yet, once everything is written: a full disk never leaves half a
// file, and an existing file is never replaced, not even by a writer racing
// this one. nameAt(k) gives the k-th name to try, from 0, or an empty text
// when none is left. The file is private to the user (0600). Returns the path
// the file was given; an empty text, with a reason, when it could not be
// written or every name was taken. No temporary file is left behind.
QString writePrivateFileAs(const std::function<QString(int)>& nameAt, const char* data, qsizetype size,
                           QString* error = nullptr);

// The ending writePrivateFileAs gives its temporary file in place of ".jpg".
inline constexpr char kTempSuffix[] = ".kstmp";
// True for the name of a screenshot's temporary file: a screenshot's name
// ("9-30-00_disp-1_pos0x0", also with " (2)" after it) with that ending.
bool isScreenshotTempName(const QString& name);
// Runs f, under the lock with which writePrivateFileAs begins and ends its
// temporary files, unless a write of this process has a temporary file of
// that name (in any folder) at the moment; true when f ran. A temporary file
// that no write uses is what a write cut off by the end of its process left.
bool ifTempNameUnused(const QString& name, const std::function<void()>& f);

// encodeJpeg followed by writePrivateFileAs.
QString saveJpegAs(const std::function<QString(int)>& nameAt, const QImage& picture, int quality,
                   QString* error = nullptr);
// saveJpegAs with the one name path: false (the reason ends in "File exists")
// when an entry holds that name already.
bool saveJpeg(const QString& path, const QImage& picture, int quality, QString* error = nullptr);

} // namespace capture
