#pragma once

namespace Mox {

struct DeviceSettings;
struct PlayerOptions;

// Plays the game in a window: a 60 Hz loop on the real clock, mouse and fingers as
// touches, keys as tilt, focus as the application's active state, and the social
// dashboard over the paused game. Ends when the window closes, on Escape, or after the
// given number of ticks. Answers the process's exit status.
int RunWindow(const PlayerOptions& options, const DeviceSettings& settings);

// The SDL hints the window host plays under; set before SDL starts.
void SetWindowHints();

} // namespace Mox
