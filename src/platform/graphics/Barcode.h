#pragma once
#include <QColor>
#include <QString>

namespace platform {

class Graphics;

// Barcodes through libzint. Symbology numbers are libzint's own, the numbers
// that report files store.
namespace barcode {

// True when libzint knows the symbology number.
bool IsValidSymbology(int symbology);

// Draws the text encoded in the symbology into the box (x, y, w, h) of g, as
// vectors in g's fore colour. Symbologies with a fixed aspect ratio keep it
// and are centred in the box; the others fill it. Data that does not encode
// draws a grey box with libzint's reason instead. Returns the reason, or an
// empty text when the barcode was drawn. Never throws.
QString Draw(Graphics& g, int symbology, const QString& text, double x, double y, double w, double h);

// The barcode as an SVG element w by h units (points) large, for pages that
// show vectors as markup: the same bars, hexagons and rings that Draw draws,
// filled in fore on white, and its human-readable text as SVG text in the
// font family. Data that does not encode gives a grey box with the reason as
// text. Every text and attribute value is escaped. Never throws.
QString Svg(int symbology, const QString& text, double w, double h, const QColor& fore, const QString& family);

// The reason libzint gives for refusing the text, or an empty text when it
// encodes.
QString Check(int symbology, const QString& text);

} // namespace barcode
} // namespace platform
