#pragma once
#include <QString>
#include <functional>

// Small helpers of the application object.
namespace VIRariva {

// Writes the message to the system debug log, and to nothing else. With show
// set it then hands the message to the show hook (the log window and a message
// box are shown there); without a hook nothing is shown.
void DebugLog(const QString& message, bool show);

// Installs the function that shows a debug-log message to the user. An empty
// function (the default) shows nothing. Safe to call from any thread.
void setShowHook(std::function<void(const QString&)> hook);

} // namespace VIRariva
