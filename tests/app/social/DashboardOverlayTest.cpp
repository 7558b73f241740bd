#include "app/social/DashboardOverlay.h"
#include "app/BitmapFont.h"
#include "app/social/SocialClient.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

// The white pixels of an RGBA picture: the dashboard's text, over a dimmed game.
size_t WhitePixels(const std::vector<uint8_t>& rgba)
{
    size_t count = 0;
    for (size_t index = 0; index + 3 < rgba.size(); index += 4)
        count += rgba[index] == 255 && rgba[index + 1] == 255 && rgba[index + 2] == 255 ? 1 : 0;
    return count;
}

// The font pixels of the text at scale 1, drawn alone on a picture wide enough for it.
size_t TextPixels(const std::string& text)
{
    const int width = int(text.size()) * BitmapFont::kAdvance + 1;
    std::vector<uint8_t> rgba(size_t(width) * BitmapFont::kGlyphHeight * 4, 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    BitmapFont::DrawText(rgba, width, BitmapFont::kGlyphHeight, 0, 0, text, 1, white);
    return WhitePixels(rgba);
}

// Every line the dashboard has is on its picture, whole, in every orientation's picture
// (landscape, portrait, a large device's landscape): the text pixels drawn, over its pages
// when it has more than one, are those of every line drawn alone, at one scale or at twice
// it, so no line is cut off at an edge, drawn over another or left out.
TEST(DashboardOverlay, EveryLineIsOnThePicture)
{
    struct Content
    {
        const char* what;
        int boards;
        int achievements;
        size_t nameLength; // of each board's name
        bool onePage;      // on every picture
    };
    const Content contents[] = {
        {"one board, one achievement", 1, 1, 8, true},
        {"ten boards, one achievement", 10, 1, 12, true},
        {"nothing yet", 0, 0, 0, true},
        {"a name longer than the picture is wide", 2, 1, 120, true},
        {"thirty boards and ten achievements", 30, 10, 10, false},
        {"two hundred achievements", 3, 200, 10, false},
    };
    struct Picture
    {
        int width;
        int height;
    };
    const Picture pictures[] = {{480, 320}, {320, 480}, {960, 640}};
    for (const Content& content : contents)
    {
        SCOPED_TRACE(content.what);
        const TempFolder documents("dashboard");
        ASSERT_FALSE(documents.Path().empty());
        SocialClient social(documents.Path(), true);
        SocialSettings settings;
        social.Start("key", "secret", "Player", settings, nullptr);
        for (int board = 0; board < content.boards; ++board)
        {
            std::string name = "board-" + std::to_string(board) + "-";
            name.resize(std::max(content.nameLength, name.size()), 'x');
            social.SubmitScore(1000 + board, name, {}, {});
        }
        for (int achievement = 0; achievement < content.achievements; ++achievement)
            social.UnlockAchievement("achievement-" + std::to_string(achievement));

        size_t linePixels = 0;
        std::istringstream lines(DashboardText(social));
        for (std::string line; std::getline(lines, line);)
            linePixels += TextPixels(line);
        ASSERT_GT(linePixels, 0u);

        for (const Picture& picture : pictures)
        {
            SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height);
            // Each page but the last ends in a line of its own, saying there is more.
            const int pages = DashboardPages(social, picture.width, picture.height);
            ASSERT_GE(pages, 1);
            if (content.onePage)
            {
                EXPECT_EQ(pages, 1);
            }
            size_t drawn = 0;
            for (int page = 0; page < pages; ++page)
            {
                std::vector<uint8_t> rgba(size_t(picture.width) * size_t(picture.height) * 4, 0);
                DrawDashboard(social, rgba, picture.width, picture.height, page);
                drawn += WhitePixels(rgba);
                if (page + 1 < pages)
                    drawn -= TextPixels(DashboardPageLine(page, pages));
            }
            EXPECT_TRUE(drawn == linePixels || (pages == 1 && drawn == 4 * linePixels))
                << drawn << " text pixels drawn on " << pages << " pages, " << linePixels
                << " in the lines at scale 1";
        }
    }
}

} // namespace
} // namespace Mox
