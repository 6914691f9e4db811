#pragma once
#include <QByteArray>

// The widgets side of the property lists (library ks_plist_ui): the control and
// window binders of plistDict are defined there, and this installs the system
// clipboard as the clipboard that the dumps fill.

// The dynamic property that holds a control's index in a group of controls of
// one name; a control without it counts as index 0. Pop-up menus and list
// boxes are stored under their object name, "." and this index.
inline constexpr char kPlistControlIndexProperty[] = "controlIndex";

// Routes plist::Dump and plistDict::Dump to the system clipboard. Call on the
// main thread once the application object exists.
void installPlistSystemClipboard();
