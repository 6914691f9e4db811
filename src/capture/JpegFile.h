#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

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

// Writes data to path through a temporary file in the same folder that
// replaces the target only when everything is written, so a full disk never
// leaves half a file. The file is private to the user (0600). False, with a
// reason, when it could not be written; no temporary file is left behind.
bool writePrivateFile(const QString& path, const char* data, qsizetype size, QString* error = nullptr);

// encodeJpeg followed by writePrivateFile.
bool saveJpeg(const QString& path, const QImage& picture, int quality, QString* error = nullptr);

} // namespace capture
