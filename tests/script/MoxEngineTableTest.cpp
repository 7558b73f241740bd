/*
 * Exercises the script engine table at three depths. The first uses a recording render manager
 * that logs each call as text. The second uses a render manager over a temporary media folder for
 * imports and release. The third uses a real render manager drawing into a headless GL context,
 * including physics scenes stepped frame by frame. The fixtures follow one order: write the scene
 * and script files, set the media path, load the main script, initialize it, and then draw frames.
 * Results are read back as pixels, node heights or Lua globals.
 */
#include "script/MoxEngineTable.h"
#include "ScriptFolder.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"
#include "scenefile/Y3DRecordKinds.h"
#include "script/MoxLua.h"
#include "support/GLFrameFixture.h"
#include "support/LuaSnippets.h"
#include "support/PanicExit.h"
#include "support/PhysicsLevel.h"
#include "support/QuadLevel.h"
#include "support/ScriptCallRenderManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace Mox {
namespace {

using Calls = std::vector<std::string>;
using TestSupport::ScriptCallRenderManager;

// A fresh script state of a recording render manager, for snippets that call the
// engine table.
class MoxEngineTableTest : public testing::Test
{
protected:
    // Loads the libraries and gives the recording manager fixed readings: rotation 0.25, filtered
    // rotation 0.125 and 0.5 seconds elapsed. These values are the expected answers of the getter
    // cases.
    void SetUp() override
    {
        manager.GetMoxLua()->LoadLibs();
        L = manager.GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
        manager.deviceRotation = 0.25f;
        manager.filteredDeviceRotation = 0.125f;
        manager.elapsedTime = 0.5f;
        manager.SetDeviceName("TestPhone1,1");
    }

    // Returns the error text of the snippet, or an empty string when it ran.
    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }

    // Every value is compared as the text of the global result, so nil and booleans compare the
    // same way as numbers.
    std::string Result() { return TestSupport::LuaGlobalText(L, "result"); }

    ScriptCallRenderManager manager;
    lua_State* L = nullptr;
};

TEST_F(MoxEngineTableTest, SnippetsMakeTheirCalls)
{
    struct Case
    {
        const char* snippet;
        Calls calls;
        const char* result;
    };
    // Each case gives a snippet, the calls the manager must record in order, and the text of
    // result afterwards. The getters record no call. SetFogStart(0.1) records 0.100000001 because
    // it passes through a float, and the string '250' is accepted as a number.
    // SetDeviceOrientation(2.9) records 2, dropping the fraction. The oriented getters answer the
    // negated raw rotation in this state, so 0.25 becomes -0.25. LoadScene answers false for a
    // scene that does not exist.
    const Case cases[] = {
        {"Mox:SetClearColor(0, 0, 1, 1)", {"SetClearColor ffff0000"}, "nil"},
        {"Mox:SetFogColor(1, 0.5, 0, 1)", {"SetFogColor ff007fff"}, "nil"},
        {"Mox:EnableFog() Mox:DisableFog()", {"EnableFog", "DisableFog"}, "nil"},
        {"Mox:SetFogStart(0.1) Mox:SetFogEnd('250')",
         {"SetFogStart 0.100000001", "SetFogEnd 250"},
         "nil"},
        {"result = Mox:LoadScene('level')", {"LoadScene level"}, "true"},
        {"result = Mox:LoadScene('nowhere')", {"LoadScene nowhere"}, "false"},
        {"result = Mox:StartLoadScene('level')", {"StartLoadScene level"}, "true"},
        {"result = Mox:ContinueLoadScene()", {"ContinueLoadScene"}, "42"},
        {"Mox:ReleaseScene()", {"ReleaseScene"}, "nil"},
        {"Mox:SetCanvasRotation(-1.5)", {"SetCanvasRotation -1.5"}, "nil"},
        {"Mox:SetDeviceOrientation(DEVICE_ROT_180)", {"ForceDeviceOrientation 4"}, "nil"},
        {"Mox:SetDeviceOrientation(2.9)", {"ForceDeviceOrientation 2"}, "nil"},
        {"Mox:SetAllowedAutoOrientations(DEVICE_ROT_0_180)",
         {"SetAllowedAutoOrientations 5"},
         "nil"},
        {"Mox:Print('hello') Mox:Print(42)", {"PrintToLuaOut hello", "PrintToLuaOut 42"}, "nil"},
        {"Mox:AddSoundResource('engine')", {"AddSoundResource engine"}, "nil"},
        {"Mox:SetMasterGain(0.5)", {"SetMasterGain 0.5"}, "nil"},
        {"Mox:PausePhysics() Mox:ResumePhysics()", {"PausePhysics", "ResumePhysics"}, "nil"},
        {"Mox:OpenURL('https://example.org/')", {"OpenURL https://example.org/"}, "nil"},
        {"result = Mox:GetDeviceRotation()", {}, "0.25"},
        {"result = Mox:GetOrientedDeviceRotation()", {}, "-0.25"},
        {"result = Mox:GetFilteredDeviceRotation()", {}, "0.125"},
        {"result = Mox:GetOrientedFilteredDeviceRotation()", {}, "-0.125"},
        {"result = Mox:GetElapsedTime()", {}, "0.5"},
        {"result = Mox:GetDeviceName()", {}, "TestPhone1,1"},
        {"result = Mox:IsPad()", {}, "false"},
        {"result = getmetatable(Mox) == MoxEngine", {}, "true"},
        {"result = MoxEngine.SetClearColor == Mox.SetClearColor", {}, "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        // Calls are cleared per case so that each case is compared only with its own calls.
        manager.calls.clear();
        // Prefixing result = nil clears the previous case's value, so a snippet that sets nothing
        // reads nil.
        ASSERT_EQ(Run("result = nil " + std::string(c.snippet)), "");
        EXPECT_EQ(manager.calls, c.calls);
        EXPECT_EQ(Result(), c.result);
    }
}

TEST_F(MoxEngineTableTest, WrongArgumentsRaiseAndCallNothing)
{
    struct Case
    {
        const char* snippet;
        const char* error;
    };
    // The receiver is checked first, so a string, a table or a foreign userdata is refused as
    // argument 1 before any other argument is read. SetDeviceOrientation takes only one of the
    // four single orientations and reports the refused number as it was given. For example, 2^40 +
    // 2 shows as 1099511627778 rather than a wrapped value, and 1/0 shows as inf.
    // SetPhysicsGravity refuses a vector with a NaN or infinite part.
    const Case cases[] = {
        // The dot instead of the colon: the name arrives as the receiver.
        {"Mox.LoadScene('level')",
         "bad argument #1 to 'LoadScene' (userdata expected, got string)"},
        {"Mox.StartLoadScene(MoxEngine, 'level')", "(userdata expected, got table)"},
        {"Mox.GetDeviceRotation(io.stdout)", "(MoxEngine expected, got userdata)"},
        {"Mox.SetClearColor({}, 0, 0, 1, 1)", "(MoxEngine expected, got table)"},
        {"Mox:LoadScene()", "bad argument #1 to 'LoadScene' (string expected, got no value)"},
        {"Mox:SetClearColor(0, 0, 1)", "bad argument #4 to 'SetClearColor' (number expected"},
        {"Mox:SetFogColor(0, 0, 'blue', 1)", "bad argument #3 to 'SetFogColor'"},
        {"Mox:SetDeviceOrientation(true)", "(number expected, got boolean)"},
        // A mask, or no orientation at all, would leave the views without a size.
        {"Mox:SetDeviceOrientation(DEVICE_ROT_0_180)",
         "bad argument #1 to 'SetDeviceOrientation' (DEVICE_ROT_0, _90, _180 or _270 expected, "
         "got 5)"},
        {"Mox:SetDeviceOrientation(16)", "(DEVICE_ROT_0, _90, _180 or _270 expected, got 16)"},
        {"Mox:SetDeviceOrientation(0)", "(DEVICE_ROT_0, _90, _180 or _270 expected, got 0)"},
        {"Mox:SetDeviceOrientation(-2)", "(DEVICE_ROT_0, _90, _180 or _270 expected, got -2)"},
        {"Mox:SetDeviceOrientation(3.5)", "(DEVICE_ROT_0, _90, _180 or _270 expected, got 3.5)"},
        {"Mox:SetDeviceOrientation(2^40 + 2)",
         "(DEVICE_ROT_0, _90, _180 or _270 expected, got 1099511627778)"},
        {"Mox:SetDeviceOrientation(1/0)", "(DEVICE_ROT_0, _90, _180 or _270 expected, got inf)"},
        {"Mox:SetFogStart()", "(number expected, got no value)"},
        {"Mox:Print({})", "(string expected, got table)"},
        {"Mox:ImportScript(nil)", "(string expected, got nil)"},
        {"setmetatable(Mox, {})", "(table expected, got userdata)"},
        // A world whose gravity is not finite makes every body in it NaN.
        {"Mox:SetPhysicsGravity(Vector.New(0, 0, 0/0))",
         "bad argument #1 to 'SetPhysicsGravity' (finite numbers expected)"},
        {"Mox:SetPhysicsGravity(Vector.New(-1/0, 0, 0))",
         "bad argument #1 to 'SetPhysicsGravity' (finite numbers expected)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        const std::string error = Run(c.snippet);
        // A substring search lets each case name only the part of the message it cares about; the
        // full error is printed when the search misses.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Every refusal happens before the manager is reached, so no case may record a call.
        EXPECT_TRUE(manager.calls.empty());
    }
    // No refused Print wrote anything to the script output either.
    EXPECT_EQ(manager.GetLuaOut().Length(), 0u);
}

// The engine object is known by what it was made as, by every row alike: dressed in another
// metatable by the debug library it is still the engine, and a stranger dressed in the
// engine's metatable is still refused. Each row is called with its receiver alone, so the
// rows that need more refuse their next argument instead.
TEST_F(MoxEngineTableTest, EveryRowKnowsTheEngineObjectByWhatItWasMadeAs)
{
    // Calls every row with only a receiver under pcall and collects the names whose failure
    // concerns argument 1. The engine carrying an empty metatable is refused by no row, so the
    // check does not read the metatable. A newproxy userdata carrying the engine's own metatable
    // is refused by every row. Each refused name is one word, so counting the non-space runs in
    // strangerRefused gives the number of refusals.
    ASSERT_EQ(Run("function receiverRefused(receiver)\n"
                  "  local refused = {}\n"
                  "  for name, row in pairs(MoxEngine) do\n"
                  "    local ok, message = pcall(row, receiver)\n"
                  "    if not ok and message:find('bad argument #1', 1, true) then\n"
                  "      refused[#refused + 1] = name\n"
                  "    end\n"
                  "  end\n"
                  "  table.sort(refused)\n"
                  "  return table.concat(refused, ' ')\n"
                  "end\n"
                  "rows = 0 for _ in pairs(MoxEngine) do rows = rows + 1 end\n"
                  "own = debug.getmetatable(Mox)\n"
                  "debug.setmetatable(Mox, {})\n"
                  "dressed = receiverRefused(Mox)\n"
                  "debug.setmetatable(Mox, own)\n"
                  "stranger = newproxy()\n"
                  "debug.setmetatable(stranger, own)\n"
                  "strangerRefused = receiverRefused(stranger)\n"
                  "strangerRows = select(2, strangerRefused:gsub('%S+', ''))"),
              "");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "dressed"), "");
    // Every row must refuse the stranger, so its count equals the number of rows; the refused
    // names are printed on a mismatch.
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "strangerRows"), TestSupport::LuaGlobalText(L, "rows"))
        << TestSupport::LuaGlobalText(L, "strangerRefused");
    // A lower bound keeps the two comparisons from passing trivially on an empty table.
    EXPECT_GT(TestSupport::LuaNumber(L, "rows"), 40);
}

TEST_F(MoxEngineTableTest, PrintGoesToTheScriptOutputNotStandardOutput)
{
    // Standard output is captured to show that Print writes nothing there.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run("Mox:Print('one') Mox:Print('two')"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Each Print is placed after a newline, so two prints give "\none\ntwo".
    EXPECT_STREQ(manager.GetLuaOut().Data(), "\none\ntwo");
}

TEST_F(MoxEngineTableTest, IsPadFollowsTheDevice)
{
    // isPad is static and shared by every manager. It is reset before the assertions, so that an
    // early return from ASSERT cannot leave it set for later tests.
    IRenderManager::isPad = true;
    const std::string error = Run("result = Mox:IsPad()");
    IRenderManager::isPad = false;
    ASSERT_EQ(error, "");
    EXPECT_EQ(Result(), "true");
}

// The render manager's own script operations over a media folder.
class RenderManagerScriptTest : public TestSupport::ScriptFolder
{
protected:
    // Reads a global from the state owned by this fixture's manager.
    std::string Global(const char* name)
    {
        return TestSupport::LuaGlobalText(manager.GetMoxLua()->GetLuaState(), name);
    }

    ScriptCallRenderManager manager;
};

TEST_F(RenderManagerScriptTest, ScriptsComeFromTheMediaFolder)
{
    // The main script is a chunk named game inside a scene file. It imports one script that exists
    // and one that does not, and defines release for the manager to call later.
    WriteScene({"scripts.y3d",
                {Mox::TestSupport::Record(Mox::kY3DScriptChunk, "game",
                                          "Mox:ImportScript('helper')\n"
                                          "Mox:ImportScript('missing')\n"
                                          "doubled = Twice(21)\n"
                                          "mediaPath = Mox:GetMediaPath()\n"
                                          "function release() released = true end\n")}});
    WriteScript("helper", "function Twice(x) return 2 * x end");
    // The media path is set before loading, so that imports resolve under the temporary folder.
    manager.SetMediaPath(CString(Dir().c_str()), false);

    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.LoadLuaScript("game"), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The failed import printed its message, and the script went on.
    EXPECT_EQ(printed.rfind("MoxLua-ERROR:\ncannot open " + Dir() + "/missing.lua", 0), 0u)
        << printed;
    // Both imports reach the manager whether or not the file exists.
    EXPECT_EQ(manager.calls, (Calls{"ImportLuaScript helper", "ImportLuaScript missing"}));
    // The helper's Twice ran, so 21 became 42.
    EXPECT_EQ(Global("doubled"), "42");
    // The media path comes back with a trailing slash.
    EXPECT_EQ(Global("mediaPath"), Dir() + "/");

    // The script's release function runs only when the manager is released.
    EXPECT_EQ(Global("released"), "nil");
    manager.Release();
    EXPECT_EQ(Global("released"), "true");
}

// A script may import only scripts inside the game folder: a name that climbs out, or
// that passes a link (which may lead anywhere), is refused in the words every name from
// a script is refused with, and nothing of the file outside runs.
TEST_F(RenderManagerScriptTest, ImportsStayInsideTheGameFolder)
{
    TempFolder outside("import-outside");
    ASSERT_FALSE(outside.Path().empty());
    {
        std::ofstream(outside.File("evil.lua")) << "ran = (ran or '') .. 'x'\n";
    }
    // Builds a name that goes up out of the media folder and into the sibling temporary folder
    // that holds evil.lua.
    const std::string climb =
        "../" + std::filesystem::path(outside.Path()).filename().string() + "/evil";
    // One link points to the outside file and another to the outside folder, so both a file link
    // and a folder link are tried.
    std::filesystem::create_symlink(outside.File("evil.lua"), Dir() + "/linked.lua");
    std::filesystem::create_directory_symlink(outside.Path(), Dir() + "/away");
    WriteScript("inside", "inside = true");
    std::filesystem::create_directory(Dir() + "/sub");
    WriteScript("sub/deeper", "deeper = true");
    // The media path is set before the main script is written and loaded; imports are judged
    // against this folder.
    manager.SetMediaPath(CString(Dir().c_str()), false);
    WriteScript("game", "function release() end");
    ASSERT_EQ(manager.LoadLuaScript("game"), 0);
    lua_State* L = manager.GetMoxLua()->GetLuaState();

    struct Case
    {
        std::string name;
        bool runs;
    };
    // A name containing .. is refused even when it resolves back inside, as sub/../inside does. A
    // leading slash is read relative to the media folder, so /sub/deeper runs.
    const Case cases[] = {
        {climb, false},           {"linked", false}, {"away/evil", false},
        {"sub/../inside", false}, {"inside", true},  {"/sub/deeper", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        lua_pushstring(L, c.name.c_str());
        lua_setglobal(L, "name");
        // An import never raises; a refusal shows only on standard output, so every case runs with
        // status 0.
        ASSERT_EQ(luaL_dostring(L, "Mox:ImportScript(name)"), 0) << lua_tostring(L, -1);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (c.runs)
            EXPECT_EQ(printed, "");
        else
            EXPECT_EQ(printed, "MoxLua-ERROR:\ncannot open " + Dir() + "/" + c.name +
                                   ".lua: not a name inside the media folder\n");
    }
    // ran is appended to each time evil.lua runs, so nil here means that none of the routes
    // reached it.
    EXPECT_EQ(Global("ran"), "nil") << "the file outside never ran";
    EXPECT_EQ(Global("inside"), "true");
    EXPECT_EQ(Global("deeper"), "true");
}

// A game as the host runs it: a media folder of scene files and a main script, a real
// render manager and frames read back from a headless context.
class EngineTableFrameTest : public TestSupport::ScriptFolder
{
protected:
    static constexpr unsigned width = 320;
    static constexpr unsigned height = 480;
    using Rgba = std::array<uint8_t, 4>;

    void SetUp() override
    {
        ScriptFolder::SetUp();
        // The headless context is created before the render manager, so the manager is built while
        // a GL context is current.
        gl = HeadlessGLContext::Create(width, height);
        ASSERT_NE(gl, nullptr);
        SetUpGLFrames(width, height);
        manager = std::make_unique<GLRenderManager>();
    }

    // Tears down in reverse order: the manager goes while the context it drew with still exists,
    // and the folder goes last.
    void TearDown() override
    {
        manager.reset();
        gl.reset();
        ScriptFolder::TearDown();
    }

    // A scene "level": a camera at the origin looking down -z and, 2 units in front of
    // it, a white quad half a unit each way.
    void WriteLevel()
    {
        std::string error;
        Y3DFileSpec level;
        ASSERT_TRUE(TestSupport::MakeQuadLevel("white", 0xFFFFFFFFu, level, error)) << error;
        WriteScene(level);
    }

    // Draws one frame of the manager into the headless context.
    void DrawFrame() { DrawGLFrame(*gl, *manager); }

    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<GLRenderManager> manager;
};

TEST_F(EngineTableFrameTest, AScriptLoadsASceneAndSetsClearColourAndFog)
{
    WriteLevel();
    // init loads the level and then sets the fog to start at 0.5 and end at 1. The quad is 2 units
    // from the camera, so it lies past the fog's end.
    const std::string script = "function init()\n"
                               "    loaded = Mox:LoadScene('level')\n"
                               "    Mox:SetClearColor(0, 0, 1, 1)\n"
                               "    Mox:SetFogColor(1, 0, 0, 1)\n"
                               "    Mox:SetFogStart(0.5)\n"
                               "    Mox:SetFogEnd(1)\n"
                               "    Mox:EnableFog()\n"
                               "end\n"
                               "function update() end\n";
    WriteScript("game", script);
    manager->SetMediaPath(CString(Dir().c_str()), false);
    ASSERT_EQ(manager->LoadLuaScript("game"), 0);
    ASSERT_EQ(manager->GetMoxLua()->Initialize(), 0);
    ASSERT_NE(manager->GetRoot(), nullptr);

    // The quad lies beyond the fog's end: all fog colour, on the script's clear colour.
    DrawFrame();
    // The centre pixel is the quad, drawn wholly in the red fog colour; the corner pixel shows the
    // blue clear colour where nothing is drawn.
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(gl->PixelAt(2, 2), (Rgba{0, 0, 255, 255}));

    // Fog is turned off through the running state between frames, so the next frame shows the
    // white quad on the same blue background.
    ASSERT_EQ(luaL_dostring(manager->GetMoxLua()->GetLuaState(), "Mox:DisableFog()"), 0);
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(gl->PixelAt(2, 2), (Rgba{0, 0, 255, 255}));
}

// The physics level with a camera, driven by a script through real frames: `game` is
// the script's text.
class EnginePhysicsFrameTest : public EngineTableFrameTest
{
protected:
    void Start(const std::string& game)
    {
        std::string error;
        // Appends a camera named eye at 0, -20, 2 to the physics level description, so that frames
        // have a view.
        ASSERT_TRUE(TestSupport::WritePhysicsDescription(std::string(TestSupport::kPhysicsLevel) +
                                                             "camera eye\n  position 0 -20 2\n",
                                                         Dir(), error))
            << error;
        WriteScript("game", game);
        manager->SetMediaPath(CString(Dir().c_str()), false);
        // Loading runs the script's top level; Initialize then calls init, which loads the scene,
        // so a root must exist afterwards.
        ASSERT_EQ(manager->LoadLuaScript("game"), 0);
        ASSERT_EQ(manager->GetMoxLua()->Initialize(), 0);
        ASSERT_NE(manager->GetRoot(), nullptr);
    }

    // Reads element 14 of the crate node's local matrix as its height.
    float CrateHeight() { return manager->GetGroup(CString("crate"))->GetLocal()[14]; }

    std::string Global(const char* name)
    {
        return TestSupport::LuaGlobalText(manager->GetMoxLua()->GetLuaState(), name);
    }
};

TEST_F(EnginePhysicsFrameTest, GravityAndPausingChangeWhatTheSceneDoes)
{
    // update counts frames. It pauses physics on frame 10, and on frame 20 it resumes physics and
    // sets gravity of 30 pointing up along z.
    Start("frame = 0\n"
          "function init() Mox:LoadScene('drop') end\n"
          "function update()\n"
          "  frame = frame + 1\n"
          "  if frame == 10 then Mox:PausePhysics() end\n"
          "  if frame == 20 then Mox:ResumePhysics(); Mox:SetPhysicsGravity(Vector.New(0, 0, 30)) "
          "end\n"
          "end\n");
    for (int frame = 0; frame < 10; ++frame)
        DrawFrame();
    const float fallen = CrateHeight();
    // After ten frames under the default gravity, the crate is below 3.
    EXPECT_LT(fallen, 3.0f) << "the crate falls under the default gravity";
    for (int frame = 0; frame < 10; ++frame)
        DrawFrame();
    // Exact equality holds because nothing moves the crate while physics is paused.
    EXPECT_EQ(CrateHeight(), fallen) << "paused, it hangs where it was";
    for (int frame = 0; frame < 30; ++frame)
        DrawFrame();
    // Thirty frames of upward gravity carry the crate above 3.
    EXPECT_GT(CrateHeight(), 3.0f) << "gravity upwards lifts it";
}

TEST_F(EnginePhysicsFrameTest, TriggerCallbackRunsOnceWhenWrittenBodiesTouch)
{
    // One trigger names a callback; the other has none and is polled with HasContact in each
    // update.
    Start("calls = 0\n"
          "function landed(t) calls = calls + 1; handle = t end\n"
          "function init()\n"
          "  Mox:LoadScene('drop')\n"
          "  trigger = Mox:AddCollisionTrigger('crate', 'floor', 'landed')\n"
          "  polled = Mox:AddCollisionTrigger('ball', 'floor')\n"
          "end\n"
          "function update() touching = polled:HasContact() end\n");
    DrawFrame();
    // After the first frame neither pair has touched.
    EXPECT_EQ(Global("calls"), "0");
    EXPECT_EQ(Global("touching"), "false");
    for (int frame = 0; frame < 90; ++frame)
        DrawFrame();
    // Over 90 frames the crate comes to rest on the floor, and the callback ran once rather than
    // once per frame.
    EXPECT_EQ(Global("calls"), "1") << "resting on the floor, it touched once";
    EXPECT_EQ(Global("touching"), "true");
    ASSERT_EQ(luaL_dostring(manager->GetMoxLua()->GetLuaState(),
                            "same = rawequal(handle, trigger); active = handle:IsActive()"),
              0);
    // The callback receives a new handle, not the one AddCollisionTrigger returned, and both stay
    // active.
    EXPECT_EQ(Global("same"), "false") << "the callback gets a new handle";
    EXPECT_EQ(Global("active"), "true");
}

TEST_F(EnginePhysicsFrameTest, TriggerThatReleasesTheSceneMidStep)
{
    // Under the sanitizers, a world or a node freed under the running step fails here.
    Start("function landed(t) Mox:ReleaseScene(); released = true end\n"
          "function init()\n"
          "  Mox:LoadScene('drop')\n"
          "  Mox:AddCollisionTrigger('crate', 'floor', 'landed')\n"
          "  Mox:AddCollisionTrigger('ball', 'floor', 'landed')\n"
          "end\n"
          "function update()\n"
          "  if released and not reloaded then reloaded = Mox:LoadScene('drop') end\n"
          "end\n");
    for (int frame = 0; frame < 90; ++frame)
        DrawFrame();
    EXPECT_EQ(Global("released"), "true");
    EXPECT_EQ(Global("reloaded"), "true");
    ASSERT_NE(manager->GetRoot(), nullptr);
    // The reloaded scene has a new world with three bodies and no triggers, because the triggers
    // went with the released scene.
    EXPECT_EQ(manager->GetPhysicsWorld()->GetRigidBodyCount(), 3) << "a fresh world";
    EXPECT_EQ(manager->GetPhysicsWorld()->triggers.length, 0u);
    // More frames are stepped on the new world after the release.
    for (int frame = 0; frame < 10; ++frame)
        DrawFrame();
}

// The callback's name is looked up through an __index on the globals that releases the
// scene: the handle made for the callback then outlives the trigger's scene, and holds its
// trigger, which it answers for during the callback and after the frame.
TEST_F(EnginePhysicsFrameTest, ACallbackHandleKeepsItsTriggerWhenTheLookupReleasesTheScene)
{
    // The globals get an __index, so looking up landed releases the scene and returns a callback.
    // The callback records its handle and whether the trigger was active and touching, and then
    // turns the trigger off.
    Start("function init()\n"
          "  Mox:LoadScene('drop')\n"
          "  Mox:AddCollisionTrigger('crate', 'floor', 'landed')\n"
          "  setmetatable(_G, {__index = function(globals, name)\n"
          "    if name ~= 'landed' then return nil end\n"
          "    Mox:ReleaseScene()\n"
          "    return function(t)\n"
          "      held = t; during = t:IsActive() and t:HasContact(); t:SetActive(0)\n"
          "    end\n"
          "  end})\n"
          "end\n"
          "function update() end\n");
    // Frames stop once the root is gone, so the loop ends as soon as the lookup has released the
    // scene.
    for (int frame = 0; frame < 90 && manager->GetRoot(); ++frame)
        DrawFrame();
    EXPECT_EQ(manager->GetRoot(), nullptr) << "the lookup released the scene";
    // One frame with no scene must still draw.
    DrawFrame();
    EXPECT_EQ(Global("during"), "true");
    ASSERT_EQ(luaL_dostring(manager->GetMoxLua()->GetLuaState(),
                            "off = held:IsActive(); contact = held:HasContact()\n"
                            "held:SetActive(1); on = held:IsActive()"),
              0);
    // The handle still answers for its trigger after the frame: SetActive(0) in the callback
    // holds, contact stays true, and SetActive(1) turns it back on.
    EXPECT_EQ(Global("off"), "false");
    EXPECT_EQ(Global("contact"), "true");
    EXPECT_EQ(Global("on"), "true");
}

using EnginePhysicsFrameDeathTest = EnginePhysicsFrameTest;

// A trigger's callback runs protected inside the physics step; its error, or a callback
// name that is no function, still ends the game from the frame, with the message.
TEST_F(EnginePhysicsFrameDeathTest, AFailingTriggerCallbackEndsTheGameAfterTheStep)
{
    struct Case
    {
        const char* callback;
        const char* message;
    };
    // In the second case the callback text is empty, so landed is undefined. The parentheses are
    // escaped because the message is matched as a pattern.
    const Case cases[] = {
        {"function landed(t) error('landing failed') end", "landing failed"},
        {"", "CollisionTrigger callback \"landed\" is not a global function \\(got nil\\)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.callback);
        // Started in the dying process alone: objects that keep a state must not outlive it,
        // and a later start makes a new one.
        TestSupport::ExpectPanicEnd(
            [&] {
                // The whole game starts inside the dying process, so the state it creates ends
                // with that process; each case builds its own.
                Start(std::string(c.callback) +
                      "\nfunction init()\n"
                      "  Mox:LoadScene('drop')\n"
                      "  Mox:AddCollisionTrigger('crate', 'floor', 'landed')\n"
                      "end\n"
                      "function update() end\n");
                // Ninety frames give the crate time to reach the floor, which fires the callback.
                for (int frame = 0; frame < 90; ++frame)
                    DrawFrame();
            },
            c.message);
    }
}

} // namespace
} // namespace Mox
