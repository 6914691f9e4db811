#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

// The windows of other folders that the entry browser opens. The program
// sets them at start; an unset one does nothing (and a jump finds nothing).
namespace entries {

struct EntryBrowserHooks {
    // Shows the preferences window with the tab of that index in front
    // (1 "Entry Publishing", 2 "Activities").
    std::function<void(int tab)> showPreferences;
    // Shows the screenshot browser and jumps to the moment; true when it shows
    // the day and a moment with that entry text (no text check for an empty one).
    std::function<bool(const QDateTime& moment, const QString& entryText)> jumpToScreenshot;
};

// The hooks in force (main thread only).
EntryBrowserHooks& Hooks();

} // namespace entries
