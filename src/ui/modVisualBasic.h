#pragma once
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>

namespace modVisualBasic {

// The scratch picture on which TextHeight measures. The start-up creates it
// (1024 x 1024, 32 bits) and the application's close releases it. Main thread.
extern std::shared_ptr<QImage> g_TempPic;
// Creates the scratch picture, replacing an earlier one.
void CreateScratchPicture();

// The value truncated toward zero to a 32-bit whole number, widened. Throws
// platform::RuntimeException (error 13, "Type Mismatch") when the value's
// trimmed text is not a number. A value outside the 32-bit range (or not a
// finite number) gives -2147483648.
qint64 Int(const QVariant& value);

// The height in pixels of the text wrapped at the width, in the font and point
// size; 0 for a blank text, -1 when it cannot measure (no scratch picture, a
// blank font name, a size outside 1..100, a failure while measuring).
qint64 TextHeight(const QString& text, qint64 width, const QString& fontName, qint64 fontSize);

// Whether an installed font has exactly this name (case counts).
bool DoesFontExist(const QString& fontName);

} // namespace modVisualBasic
