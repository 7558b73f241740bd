/*
 * Checks that the engine table offers scripts exactly the expected function rows, and that each
 * named script table is registered as a global methods table with a registry metatable of the same
 * name. Both tests build a recording render manager, load its libraries, and then inspect the
 * state, either through the Lua C API or through snippets run with the test helpers.
 */
#include "script/MoxLua.h"
#include "support/LuaSnippets.h"
#include "support/ScriptCallRenderManager.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace Mox {
namespace {

// Every row the engine table offers scripts, in the order of its methods list.
const std::vector<std::string> kEngineRows = {
    "LoadScene",
    "StartLoadScene",
    "ContinueLoadScene",
    "ReleaseScene",
    "LoadPhysicsCarFromSettings",
    "GetDeviceRotation",
    "GetOrientedDeviceRotation",
    "GetFilteredDeviceRotation",
    "GetOrientedFilteredDeviceRotation",
    "SetCanvasRotation",
    "SetDeviceOrientation",
    "SetAllowedAutoOrientations",
    "GetRoot",
    "GetGameObjects",
    "GetGameObject",
    "GetScreenCoords",
    "GetCurrentCamera",
    "GetMaterial",
    "EnableFog",
    "DisableFog",
    "SetFogColor",
    "SetFogStart",
    "SetFogEnd",
    "SetClearColor",
    "AddCollisionTrigger",
    "SetPhysicsGravity",
    "SetPhysicsFixedTimeStep",
    "GetAccelerometerVector",
    "GetElapsedTime",
    "Print",
    "AddImageResource",
    "AddFontResource",
    "AddGuiView",
    "CreateGuiImage",
    "CreateGuiLabel",
    "CreateGuiButton",
    "CreateGuiTextBox",
    "AddSoundResource",
    "CreateSound",
    "CreateSoundQueue",
    "SetMasterGain",
    "AddSoundCollisionTrigger",
    "PausePhysics",
    "ResumePhysics",
    "ImportScript",
    "SaveToFile",
    "LoadFromFile",
    "GetMediaPath",
    "OpenURL",
    "GetDeviceName",
    "IsPad",
};

// Walks MoxEngine and requires each value to be a function. It then counts names in both
// directions against kEngineRows, so a missing row, a duplicate and an unexpected row each fail on
// their own line.
TEST(MoxEngineTableRows, EveryRowIsThereAndNoOther)
{
    TestSupport::ScriptCallRenderManager manager;
    // The libraries are loaded first so that the global tables exist before anything is inspected.
    manager.GetMoxLua()->LoadLibs();
    lua_State* L = manager.GetMoxLua()->GetLuaState();
    ASSERT_NE(L, nullptr);

    std::vector<std::string> present;
    lua_getglobal(L, "MoxEngine");
    ASSERT_TRUE(lua_istable(L, -1));
    // A nil key starts the traversal. Each lua_next pops the key and pushes the next key and
    // value, so inside the loop the table stays at -2.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
        // The value sits at -1, so the key being recorded is at -2.
        present.push_back(lua_tostring(L, -2));
        // Only the value is popped, because lua_next needs the key left on the stack to find the
        // following entry.
        lua_pop(L, 1);
    }
    // Pops the MoxEngine table and leaves the stack as it was before the walk.
    lua_pop(L, 1);

    for (const std::string& row : kEngineRows)
        EXPECT_EQ(std::count(present.begin(), present.end(), row), 1) << "missing row " << row;
    for (const std::string& row : present)
        EXPECT_EQ(std::count(kEngineRows.begin(), kEngineRows.end(), row), 1)
            << "extra row " << row;

    // The rows reach the engine object through its metatable.
    ASSERT_EQ(TestSupport::RunLua(L, "result = Mox.SaveToFile == MoxEngine.SaveToFile"), "");
    // RunLua returned an empty string, so the snippet ran; result is true only when the lookup on
    // Mox finds the same function object that the global table holds.
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "true");
}

// Every table a fresh state registers: a global methods table, and a registry metatable of
// the same name whose __index and __metatable are that table (Vector and Matrix keep
// their element readers there instead).
TEST(MoxEngineTableRows, EveryScriptTableIsRegistered)
{
    TestSupport::ScriptCallRenderManager manager;
    manager.GetMoxLua()->LoadLibs();
    lua_State* L = manager.GetMoxLua()->GetLuaState();
    ASSERT_NE(L, nullptr);
    // The helper is true only for a non-empty global table whose same-named registry entry points
    // both __index and __metatable at it, so an empty methods table counts as unregistered.
    ASSERT_EQ(
        TestSupport::RunLua(L, "function registered(name)\n"
                               "  local methods = _G[name]\n"
                               "  local meta = debug.getregistry()[name]\n"
                               "  return type(methods) == 'table' and next(methods) ~= nil\n"
                               "    and meta.__index == methods and meta.__metatable == methods\n"
                               "end"),
        "");
    const char* const handleTables[] = {
        "GameObject", "CollisionTrigger", "LuaMaterial", "GuiButton",  "GuiLabel",  "GuiImage",
        "GuiTextBox", "GuiView",          "Sound",       "SoundQueue", "MoxEngine", "PhysicsCar",
    };
    for (const char* table : handleTables)
    {
        // Names the table in any failure that follows.
        SCOPED_TRACE(table);
        ASSERT_EQ(TestSupport::RunLua(L, std::string("result = registered('") + table + "')"), "");
        EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "true");
    }
    // Vector and Matrix keep element readers in their metatables, so for them only a New
    // constructor is checked.
    for (const char* table : {"Vector", "Matrix"})
    {
        SCOPED_TRACE(table);
        ASSERT_EQ(TestSupport::RunLua(L, std::string("result = type(") + table + ".New)"), "");
        EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "function");
    }
}

} // namespace
} // namespace Mox
