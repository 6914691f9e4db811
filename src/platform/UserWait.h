#pragma once

namespace platform {

// Told on the asking thread when one of the prompter's boxes, prompts or
// dialogs begins (true) and when it has been answered (false); the calls nest.
// The hook runner leaves that time, the user's, out of a hook's time budget.
// Installed once, from any thread; nullptr removes it.
using UserWaitHook = void (*)(bool begins);
void setUserWaitHook(UserWaitHook hook);

} // namespace platform
