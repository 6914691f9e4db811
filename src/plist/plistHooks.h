#pragma once
#include <QString>
#include <functional>

// The few places where the property-list code talks to the rest of the
// program: its log lines and the clipboard that the dumps fill. Both are
// settable so that the application can route them (the log into its own
// application log, the clipboard to the system clipboard) and tests can
// capture them. All functions are safe to call from any thread.

using plistLogHook = std::function<void(const QString& line)>;

// Writes one line to the property-list log. By default the line goes to
// platform::DebugLog.
void plistLog(const QString& line);
// Installs a log hook and returns the previous one; an empty function
// restores the default.
plistLogHook setPlistLogHook(plistLogHook hook);

// The clipboard text that plist::Dump and plistDict::Dump read and replace.
// By default it is a text held in this process; the widgets library installs
// the system clipboard (installPlistSystemClipboard in plist/plistUi.h).
struct plistClipboard {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
};

QString plistClipboardText();
void setPlistClipboardText(const QString& text);
// Installs a clipboard and returns the previous one; a clipboard with an
// empty function restores the default in-process text.
plistClipboard setPlistClipboard(plistClipboard clipboard);
