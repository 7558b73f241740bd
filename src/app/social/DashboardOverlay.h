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

// How many pages the dashboard takes on a picture of this size: one while its lines fit,
// in smaller print and in columns as need be; more only when even these do not hold them.
int DashboardPages(const SocialClient& social, int width, int height);

// The bottom line of a page that another follows (page counts from 0).
std::string DashboardPageLine(int page, int pages);

// Dims the picture (RGBA, rows top-down) and writes the dashboard's lines of that page over
// it, so that each is whole on the picture.
void DrawDashboard(const SocialClient& social, std::vector<uint8_t>& picture, int width, int height,
                   int page = 0);

} // namespace Mox
