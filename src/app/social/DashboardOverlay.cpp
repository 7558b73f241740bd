#include "app/social/DashboardOverlay.h"
#include "app/BitmapFont.h"
#include "app/social/SocialClient.h"

#include <algorithm>

namespace Mox {

namespace {

// In font pixels, each a square of the layout's scale.
constexpr int kMargin = 8;
constexpr int kLineHeight = BitmapFont::kGlyphHeight + 4;
// In characters: the blank between two columns.
constexpr int kColumnGap = 3;
// A cut line goes on under itself, indented by as much.
const std::string kContinued = "    ";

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

// The lines as drawn: none longer than `characters`, a longer one going on in the rows under
// it, so a long name is never cut off at the picture's edge.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, size_t characters)
{
    std::vector<std::string> rows;
    const size_t continuedRoom =
        characters > kContinued.size() ? characters - kContinued.size() : characters;
    for (const std::string& line : lines)
    {
        if (line.size() <= characters)
        {
            rows.push_back(line);
            continue;
        }
        rows.push_back(line.substr(0, characters));
        for (size_t at = characters; at < line.size(); at += continuedRoom)
        {
            const std::string rest = line.substr(at, continuedRoom);
            rows.push_back(continuedRoom < characters ? kContinued + rest : rest);
        }
    }
    return rows;
}

// How the dashboard's rows sit on a picture: in columns side by side, each filled from the
// top, at the largest scale that shows every one of them; in pages when even the small
// print does not hold them all, the bottom row of each page but the last then saying so.
struct DashboardLayout
{
    int scale = 1;
    int rowsPerColumn = 1;
    int columns = 1;
    int columnCharacters = 0; // the widest row's, the columns' pitch less the gap
    std::vector<std::string> rows;
    size_t rowsPerPage = 1;
    int pages = 1;
};

// False when the rows do not all fit on one page at this scale.
bool LayOut(const std::vector<std::string>& lines, int width, int height, int scale,
            DashboardLayout& layout)
{
    const int advance = BitmapFont::kAdvance * scale;
    const int roomWidth = width - 2 * kMargin * scale;
    const int roomHeight = height - 2 * kMargin * scale;
    // The last character and the last row need no gap after them.
    const int characters = std::max(1, (roomWidth + scale) / advance);
    layout.scale = scale;
    layout.rowsPerColumn = std::max(
        1, (roomHeight + (kLineHeight - BitmapFont::kGlyphHeight) * scale) / (kLineHeight * scale));
    layout.rows = WrapLines(lines, size_t(characters));
    layout.columnCharacters = 1;
    for (const std::string& row : layout.rows)
        layout.columnCharacters = std::max(layout.columnCharacters, int(row.size()));
    layout.columns =
        std::max(1, (characters + kColumnGap) / (layout.columnCharacters + kColumnGap));
    const size_t onePage = size_t(layout.rowsPerColumn) * size_t(layout.columns);
    if (layout.rows.size() <= onePage)
    {
        layout.rowsPerPage = onePage;
        layout.pages = 1;
        return true;
    }
    // The bottom row of a page that another follows is the page's own line.
    const size_t rowsAbove = size_t(std::max(1, layout.rowsPerColumn - 1));
    layout.rowsPerPage = rowsAbove * size_t(layout.columns);
    layout.pages = int((layout.rows.size() + layout.rowsPerPage - 1) / layout.rowsPerPage);
    return false;
}

DashboardLayout LayOutDashboard(const SocialClient& social, int width, int height)
{
    const std::vector<std::string> lines = DashboardLines(social);
    DashboardLayout layout;
    // Large print while one column of it holds every line unwrapped; else the small print in
    // as many columns, and pages, as it takes.
    if (LayOut(lines, width, height, 2, layout) && layout.rows.size() == lines.size() &&
        layout.rows.size() <= size_t(layout.rowsPerColumn))
        return layout;
    LayOut(lines, width, height, 1, layout);
    return layout;
}

} // namespace

std::string DashboardText(const SocialClient& social)
{
    std::string text;
    for (const std::string& line : DashboardLines(social))
        text += line + "\n";
    return text;
}

std::string DashboardPageLine(int page, int pages)
{
    return "PAGE " + std::to_string(page + 1) + " OF " + std::to_string(pages) +
           ": CLICK OR PRESS A KEY FOR MORE";
}

int DashboardPages(const SocialClient& social, int width, int height)
{
    return LayOutDashboard(social, width, height).pages;
}

void DrawDashboard(const SocialClient& social, std::vector<uint8_t>& picture, int width, int height,
                   int page)
{
    // A quarter of the game shows through, enough to see what was paused.
    for (size_t index = 0; index + 3 < picture.size(); index += 4)
    {
        for (int channel = 0; channel < 3; ++channel)
            picture[index + size_t(channel)] = uint8_t(picture[index + size_t(channel)] / 4);
        picture[index + 3] = 255;
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    const DashboardLayout layout = LayOutDashboard(social, width, height);
    page = std::clamp(page, 0, layout.pages - 1);
    const int margin = kMargin * layout.scale;
    const int lineHeight = kLineHeight * layout.scale;
    const int columnPitch =
        (layout.columnCharacters + kColumnGap) * BitmapFont::kAdvance * layout.scale;
    const size_t first = size_t(page) * layout.rowsPerPage;
    const size_t end = std::min(layout.rows.size(), first + layout.rowsPerPage);
    const size_t rowsPerColumn = layout.pages > 1 ? layout.rowsPerPage / size_t(layout.columns)
                                                  : size_t(layout.rowsPerColumn);
    for (size_t index = first; index < end; ++index)
    {
        const int column = int((index - first) / rowsPerColumn);
        const int row = int((index - first) % rowsPerColumn);
        BitmapFont::DrawText(picture, width, height, margin + column * columnPitch,
                             margin + row * lineHeight, layout.rows[index], layout.scale, white);
    }
    if (page + 1 < layout.pages)
        BitmapFont::DrawText(picture, width, height, margin,
                             margin + (layout.rowsPerColumn - 1) * lineHeight,
                             DashboardPageLine(page, layout.pages), layout.scale, white);
}

} // namespace Mox
