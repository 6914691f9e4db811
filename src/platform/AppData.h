#pragma once
#include <QString>

namespace platform {

// The user's application-data folder of the program: GenericDataLocation +
// "/Kestrome". Tests point XDG_DATA_HOME at a temporary folder. Empty when
// the platform has no data location, or only a relative one.
QString applicationDataFolderPath();

// The same folder, created private to the user (0700) when it is missing and
// set back to 0700 when it exists with a wider mode.
// Throws IOException when the platform has no data location at all.
QString applicationDataFolder();

// The folder that holds the program's executable.
QString programFolder();

} // namespace platform
