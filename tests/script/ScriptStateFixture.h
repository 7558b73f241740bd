#pragma once
#include "script/MoxLua.h"
#include "support/LuaSnippets.h"
#include "support/ScriptCallRenderManager.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace Mox::TestSupport {

// A fresh script state of a recording render manager, with helpers that print values
// the way the tests compare them: show(v) gives "x,y,z" and showm(m) the sixteen
// elements in memory order.
class ScriptStateFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        manager.GetMoxLua()->LoadLibs();
        L = manager.GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
        ASSERT_EQ(Run("function show(v) return v.x .. ',' .. v.y .. ',' .. v.z end\n"
                      "function showm(m)\n"
                      "  local text = ''\n"
                      "  for c = 0, 3 do for r = 0, 3 do\n"
                      "    text = text .. (c + r > 0 and ',' or '') .. m['m' .. c .. r]\n"
                      "  end end\n"
                      "  return text\n"
                      "end"),
                  "");
    }

    std::string Run(const std::string& code) { return RunLua(L, code); }

    std::string Evaluate(const std::string& expression) { return EvaluateLua(L, expression); }

    double Number(const std::string& expression) { return LuaNumber(L, expression); }

    ScriptCallRenderManager manager;
    lua_State* L = nullptr;
};

// Where an expected text is an error, only its start needs to match: Lua prefixes the
// script position and the function name, which the cases do not spell.
inline void ExpectResult(const std::string& actual, const std::string& expected)
{
    const std::string errorMark = "error: ";
    if (expected.rfind(errorMark, 0) == 0)
    {
        EXPECT_EQ(actual.rfind(errorMark, 0), 0u) << actual;
        EXPECT_NE(actual.find(expected.substr(errorMark.size())), std::string::npos) << actual;
    }
    else
        EXPECT_EQ(actual, expected);
}

} // namespace Mox::TestSupport
