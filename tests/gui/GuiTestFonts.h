#pragma once
// A render manager without GL that hands out fonts built in code by name, as the scene
// loader would.
#include "support/RecordKeepingRenderManager.h"
#include "support/TestFont.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace MoxTest {

// A render manager without GL whose fonts come from `fonts` instead of scene files; the
// page textures keep their raw records for the tests to look at.
class GuiRecordingRenderManager : public Mox::TestSupport::RecordKeepingRenderManager
{
public:
    Mox::SFontResource* LoadFontResource(const Mox::CString& name) override
    {
        const auto found = fonts.find(name.Data());
        ++fontLoads;
        if (found == fonts.end())
            return nullptr;
        return MakeFont(found->second.first, found->second.second);
    }

    std::map<std::string, std::pair<uint16_t, std::vector<TestGlyph>>> fonts;
    int fontLoads = 0;
};

} // namespace MoxTest
