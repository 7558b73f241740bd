#include "LuaSnippets.h"
#include "script/MoxLua.h"
#include "support/ScriptCallRenderManager.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <set>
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

// Rows whose subsystems are still being built; each leaves this list as it lands.
const std::set<std::string> kRowsNotYetBuilt = {
    "GetMaterial",
    "AddImageResource",
    "AddFontResource",
    "AddGuiView",
    "CreateGuiImage",
    "CreateGuiLabel",
    "CreateGuiButton",
    "CreateGuiTextBox",
    "CreateSound",
    "CreateSoundQueue",
};

TEST(MoxEngineTableRows, EveryRowIsThereAndNoOther)
{
    TestSupport::ScriptCallRenderManager manager;
    manager.GetMoxLua()->LoadLibs();
    lua_State* L = manager.GetMoxLua()->GetLuaState();
    ASSERT_NE(L, nullptr);

    std::vector<std::string> present;
    lua_getglobal(L, "MoxEngine");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
        present.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    for (const std::string& row : kEngineRows)
    {
        const bool there = std::count(present.begin(), present.end(), row) == 1;
        if (kRowsNotYetBuilt.count(row) == 0)
        {
            EXPECT_TRUE(there) << "missing row " << row;
        }
    }
    for (const std::string& row : present)
        EXPECT_EQ(std::count(kEngineRows.begin(), kEngineRows.end(), row), 1)
            << "extra row " << row;

    // The rows reach the engine object through its metatable.
    ASSERT_EQ(TestSupport::RunLua(L, "result = Mox.SaveToFile == MoxEngine.SaveToFile"), "");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "true");
}

} // namespace
} // namespace Mox
