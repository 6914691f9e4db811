#pragma once
#include <QString>
#include <functional>

namespace platform {

// The application log: the lines the log window shows. Libraries that stand
// on the platform alone (the report engine, the updater) write to it through
// here, and the application connects its own log when it starts. Until it
// does, and in programs without the application (tests, tools), a line goes
// to the debug log and the log window request does nothing.
struct AppLogHooks {
    std::function<void(const QString& line)> log;
    std::function<void()> showWindow; // brings the log window up, scrolled to its end
};

// Installs the hooks and returns the previous ones. Safe from any thread.
AppLogHooks setAppLogHooks(AppLogHooks hooks);

void AppLog(const QString& line);
void ShowAppLogWindow();

} // namespace platform
