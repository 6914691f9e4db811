#pragma once
#include <functional>

namespace platform {

// Switching the process between a foreground application (mode 1) and a
// background agent (mode 4). On this desktop both kinds of process look the
// same, so the default does nothing and reports success (0). Tests install
// their own handler to see the switches.
int TransformProcessType(int mode);
// Brings the application's windows to the front.
void BringApplicationToFront();

struct ProcessControl {
    std::function<int(int)> transform;
    std::function<void()> toFront;
};
// Installs handlers and returns the previous ones; empty functions restore the defaults.
ProcessControl setProcessControl(ProcessControl control);

} // namespace platform
