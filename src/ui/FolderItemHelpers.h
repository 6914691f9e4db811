#pragma once
#include <QString>

// Files as absolute paths; the empty path stands for no file reference.
namespace FolderItemHelpers {

// The whole text of the file (UTF-8) with its line endings unified to LF; the
// empty text for a missing file, a folder or a file that cannot be opened.
// Throws platform::NilObjectException for the empty path.
QString Text(const QString& file);

// Walks the "/"-separated names of a relative path down from the folder and
// returns the path it leads to, whether or not that exists; the empty path for
// an empty folder. A ".." step would leave the folder and gives the empty path.
QString ChildFromPath(const QString& folder, const QString& path);

} // namespace FolderItemHelpers
