#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace capture {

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
