#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

namespace PictureArt {

// Draws the named picture file ("play_14.png", "StatusIcon@2x.png", ...);
// a null image for a name it does not know.
QImage draw(const QString& fileName);

// Every file it draws.
QStringList fileNames();

// Writes every picture into the folder; false when one could not be written.
bool writeAll(const QString& folder);

} // namespace PictureArt
