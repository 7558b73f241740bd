#include "app/social/DashboardOverlay.h"
#include "app/BitmapFont.h"
#include "app/social/SocialClient.h"

namespace Mox {

namespace {

std::vector<std::string> DashboardLines(const SocialClient& social)
{
    std::vector<std::string> lines = {"SOCIAL DASHBOARD", "PLAYER: " + social.GetDisplayName(), "",
                                      "BEST SCORES"};
    const SocialStore& store = social.GetStore();
    for (const auto& board : store.Scores())
        lines.push_back("  " + board.first + ": " + std::to_string(board.second.highest));
    if (store.Scores().empty())
        lines.push_back("  (none yet)");
    lines.push_back("");
    lines.push_back("ACHIEVEMENTS");
    for (const std::string& achievement : store.Achievements())
        lines.push_back("  " + achievement);
    if (store.Achievements().empty())
        lines.push_back("  (none yet)");
    lines.push_back("");
    lines.push_back("CLICK OR PRESS A KEY TO CLOSE");
    return lines;
}

} // namespace

std::string DashboardText(const SocialClient& social)
{
    std::string text;
    for (const std::string& line : DashboardLines(social))
        text += line + "\n";
    return text;
}

void DrawDashboard(const SocialClient& social, std::vector<uint8_t>& picture, int width, int height)
{
    // A quarter of the game shows through, enough to see what was paused.
    for (size_t index = 0; index + 3 < picture.size(); index += 4)
    {
        for (int channel = 0; channel < 3; ++channel)
            picture[index + size_t(channel)] = uint8_t(picture[index + size_t(channel)] / 4);
        picture[index + 3] = 255;
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    const int scale = width >= 400 ? 2 : 1;
    const int margin = 8 * scale;
    const int lineHeight = (BitmapFont::kGlyphHeight + 4) * scale;
    int y = margin;
    for (const std::string& line : DashboardLines(social))
    {
        BitmapFont::DrawText(picture, width, height, margin, y, line, scale, white);
        y += lineHeight;
    }
}

} // namespace Mox
