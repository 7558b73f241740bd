#pragma once
// A render manager without GL with images and a font registered, for the tests of the GUI
// items: its factories make the items as a game would.
#include "GuiTestFonts.h"
#include "gui/GuiCache.h"
#include "render/IRenderManager.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Mox {

class GuiItemFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        IRenderManager::deviceWidth = 320;
        IRenderManager::deviceHeight = 480;
        manager.guiCache->SetResourcePath(folder.Path().c_str());
        const std::pair<const char*, std::pair<uint32_t, uint32_t>> images[] = {
            {"100x50.png", {100, 50}}, {"101x50.png", {101, 50}}, {"30x10.png", {30, 10}},
            {"100x30.png", {100, 30}}, {"80x20.png", {80, 20}},   {"100x40.png", {100, 40}},
        };
        for (const auto& image : images)
        {
            ASSERT_TRUE(MoxTest::WriteSolidPng(folder.File(image.first), image.second.first,
                                               image.second.second, 0xFFFFFFFFu));
            ASSERT_NE(manager.AddImageResource(image.first), nullptr);
        }
        // Line height 20; every letter 10 wide, advancing 10.
        manager.fonts["font"] = {20, MoxTest::LetterGlyphs(10, 14, 10)};
        ASSERT_NE(manager.AddFontResource("font"), nullptr);
        testing::internal::CaptureStdout();
        manager.guiCache->InitializeRTCache();
        testing::internal::GetCapturedStdout();
    }

    TempFolder folder{"gui-items"};
    MoxTest::GuiRecordingRenderManager manager;
};

} // namespace Mox
