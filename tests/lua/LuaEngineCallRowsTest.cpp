#include "lua/LuaEngineCallRows.h"
#include "support/LuaSnippets.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace Mox {
namespace {

// What a row that takes its binding sees: whether the binding names L's engine state,
// the count of running engine calls, and whether it records the address of the
// metatable upvalue and nothing for the upvalue that is no table.
int BoundProbe(lua_State* L, const LuaBinding& binding)
{
    const bool ownState = binding.engine == MoxLua_EngineStateOf(L);
    const bool metatables = binding.metatables[0] == lua_topointer(L, lua_upvalueindex(1)) &&
                            binding.metatables[0] != nullptr && binding.metatables[1] == nullptr;
    lua_pushfstring(L, "%s %d %s", ownState ? "own" : "other",
                    binding.engine ? int(binding.engine->engineCalls) : -1,
                    metatables ? "recorded" : "wrong");
    return 1;
}

// A row of the plain form: the count of running engine calls.
int PlainProbe(lua_State* L)
{
    const LuaEngineState* state = MoxLua_EngineStateOf(L);
    lua_pushinteger(L, state ? lua_Integer(state->engineCalls) : -1);
    return 1;
}

constexpr LuaEngineCallRow kProbeRows[] = {
    {"Bound", BoundProbe},
    {"Plain", PlainProbe},
    {nullptr, nullptr},
};

constexpr luaL_Reg kNoMetamethods[] = {{nullptr, nullptr}};

// Registers the table Probe, whose rows carry its metatable and a number as upvalues.
void RegisterProbe(lua_State* L)
{
    MoxLua_PushTableMetatable(L, "Probe");
    lua_pushnumber(L, 7);
    MoxLua_RegisterTable(L, "Probe", MoxLua_EngineCallRows<kProbeRows, 2>, kNoMetamethods, 2);
}

// Rows of both forms run as engine calls of the state their binding names; the count is
// back to 0 when they return.
TEST(LuaEngineCallRowsTest, RowsRunAsEngineCallsOfTheStateTheirBindingNames)
{
    lua_State* L = MoxLua_NewEngineState();
    ASSERT_NE(L, nullptr);
    RegisterProbe(L);
    EXPECT_EQ(TestSupport::EvaluateLua(L, "Probe.Bound()"), "own 1 recorded");
    EXPECT_EQ(TestSupport::EvaluateLua(L, "Probe.Plain()"), "1");
    EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
    MoxLua_CloseEngineState(L);
}

// In a state the engine did not make there is nothing to count, and the rows still run.
TEST(LuaEngineCallRowsTest, RowsOfAStateMadeOtherwiseRunUncounted)
{
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    RegisterProbe(L);
    EXPECT_EQ(TestSupport::EvaluateLua(L, "Probe.Bound()"), "own -1 recorded");
    EXPECT_EQ(TestSupport::EvaluateLua(L, "Probe.Plain()"), "-1");
    lua_close(L);
}

} // namespace
} // namespace Mox
