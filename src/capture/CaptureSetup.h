#pragma once

class Engine;

// What the engine's start-up sequence makes of the capture side.
namespace capture {

// After the settings step: the capture timer (repeating, first tick after
// 5,000 ms) and the clean-up timer (repeating every 14,400,000 ms), both
// started and kept in the engine's ServiceTimer and CleanupTimer.
void CreateTimers(Engine& engine);

// After the time database is open and migrated: the stores Zoruvudiror and
// TimeEntries, and the refill of the activity pop-ups that SetActivities calls.
void CreateStores(Engine& engine);

} // namespace capture
