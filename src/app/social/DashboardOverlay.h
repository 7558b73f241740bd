#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

class SocialClient;

// The social client's dashboard: the player's best scores and achievements, shown over
// the paused game until the player closes it.

// The dashboard's lines, each ending in a newline.
std::string DashboardText(const SocialClient& social);

// Dims the picture (RGBA, rows top-down) and writes the dashboard's lines over it.
void DrawDashboard(const SocialClient& social, std::vector<uint8_t>& picture, int width,
                   int height);

} // namespace Mox
