#pragma once
#include "app/GLView.h"

namespace Mox {

struct DeviceSettings;
struct PlayerOptions;

// Plays the game without a window: a fixed 1/60 s per tick and no waiting, input from the
// input file (or, without one, the given number of ticks), screenshots as PNG files. URLs
// the game opens are printed, not opened. Answers the process's exit status: non-zero when
// the context, the input file or a screenshot failed. A factory replaces the player's own
// engine, for a game built in code.
int RunHeadless(const PlayerOptions& options, const DeviceSettings& settings,
                GLView::RenderManagerFactory factory = {});

} // namespace Mox
