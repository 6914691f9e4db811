#pragma once
#include <functional>
#include "report/pages/Types.h"

#include <QImage>
#include <QString>

// The store of named report pictures: one PNG file "<name>.png" per picture
// in the stored-images folder (PreferencesModule::AppImageDirectory). Reports
// refer to a picture by its name only; the folder's content is the store, so
// nothing here keeps state and every call asks for the folder again.
namespace OXB_PrintKit {

// The extension of a file name without its point: the text after the last
// point. Empty when the name holds no point, begins with a point, ends with a
// point, or when that last part holds a blank.
QString NameExtension(const QString& fileName);

// True when the name can name a stored picture: not empty and one file-name
// component, so that "<name>.png" lies in the stored-images folder (no "/",
// no "\", no "..", no NUL).
bool IsPictureName(const QString& name);

// The stored picture of that name, in the engine's picture format, or null:
// for a blank name (the folder is not consulted), a name that is no picture
// name, a missing or unreadable file, a file that is not a picture, or a file
// that resolves outside the stored-images folder. The name is used untrimmed.
// Never throws; any thread.
ZRP_Vorlen::PicturePtr ResolveImage(const QString& name);

// The interactive command: asks for a picture file, then for the name to
// store it under ("Please name this image", "Store"). Ends without storing on
// a cancelled dialog, a file that is not a picture, an empty name or a name
// that is no picture name. An existing picture of that name is replaced only
// when the user answers "Replace" to the question. Main thread (dialogs).
// Throws IOException when there is no stored-images folder or the picture
// cannot be written.
void StoreImage();

// Stores a picture dropped on the design canvas under the file's name without
// its extension (compared ignoring case), as a PNG file whatever the file's
// own format. Returns that name, or the empty text when nothing was stored: a
// missing file or picture, an empty name, a name that is no picture name, or
// an existing picture that the user did not choose to replace. Throws
// IOException as StoreImage().
QString StoreImage(const QString& filePath, const QImage& picture);

// The prompt that StoreImage() asks the picture's name in: the name, or the
// empty text on Cancel. The application installs the report engine's
// one-line prompt (this library cannot link it); without one the program's
// input box asks. Returns the previous prompt.
using PictureNamePrompt = std::function<QString()>;
PictureNamePrompt setPictureNamePrompt(PictureNamePrompt prompt);

// Makes the stored-images window's Add command run StoreImage().
void InstallImageStore();

} // namespace OXB_PrintKit
