#include "entries/EntryBrowserHooks.h"

namespace entries {

EntryBrowserHooks& Hooks()
{
    static EntryBrowserHooks hooks;
    return hooks;
}

} // namespace entries
