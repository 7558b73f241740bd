#pragma once
#include "support/MediaFolderFixture.h"

#include <string>

namespace Mox::TestSupport {

// A media folder of its own per test that scripts are written into as "<name>.lua".
class ScriptFolder : public Mox::TestSupport::MediaFolder
{
protected:
    void WriteScript(const std::string& name, const std::string& text)
    {
        WriteBytes(name + ".lua", Mox::TestSupport::Bytes(text.begin(), text.end()));
    }
};

} // namespace Mox::TestSupport
