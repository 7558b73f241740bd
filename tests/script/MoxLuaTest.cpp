#include "script/MoxLua.h"
#include "EveryHandleFixture.h"
#include "ScriptFolder.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineState.h"
#include "render/IAnimationController.h"
#include "scenefile/Y3DRecordKinds.h"
#include "support/GLFrameFixture.h"
#include "support/LuaSnippets.h"
#include "support/PanicExit.h"
#include "support/ScriptCallRenderManager.h"
#include "support/TestScene.h"
#include "support/UnblockedFifo.h"

#include "support/RecordingController.h"
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

namespace Mox {
namespace {

using Mox::TestSupport::Record;
using TestSupport::ScriptCallRenderManager;

// A media folder for scripts and scene files, and a script state owner that talks to a
// recording render manager.
class MoxLuaTest : public TestSupport::ScriptFolder
{
protected:
    void WriteChunk(const std::string& name, const std::string& text,
                    Y3DStorage storage = Y3DStorage::Plain)
    {
        WriteScene({"scripts.y3d", {Record(Mox::kY3DScriptChunk, name, text, storage)}});
    }

    // Indexes the folder as it is now and loads the main script; answers LoadScript's result.
    int LoadScript(const char* name, std::string* printed = nullptr)
    {
        loader = Load();
        int result = -1;
        const std::string output = Printed([&] { result = lua.LoadScript(name, loader.get()); });
        if (printed)
            *printed = output;
        else
            EXPECT_EQ(output, "");
        return result;
    }

    int ImportScript(const char* name, std::string& printed)
    {
        int result = -1;
        printed = Printed([&] { result = lua.ImportScript(name, loader.get()); });
        return result;
    }

    // The global `name` of the current state through Lua's tostring.
    std::string Global(const char* name)
    {
        lua_State* L = lua.GetLuaState();
        if (!L)
            return "(no state)";
        return TestSupport::LuaGlobalText(L, name);
    }

    ScriptCallRenderManager manager;
    MoxLua lua{&manager};
    std::unique_ptr<Y3DFile> loader;
};

TEST_F(MoxLuaTest, NoStateUntilAScriptLoads)
{
    EXPECT_EQ(lua.GetLuaState(), nullptr);
    EXPECT_EQ(lua.Initialize(), 1);
    EXPECT_EQ(lua.Update(), 1);
    EXPECT_EQ(lua.Release(), 1);
}

TEST_F(MoxLuaTest, AChunkWinsOverAFileOfTheSameName)
{
    struct Case
    {
        const char* chunkName;
        Y3DStorage storage;
        const char* source;
    };
    const Case cases[] = {
        {"game", Y3DStorage::Plain, "chunk"},
        {"game", Y3DStorage::Scrambled, "chunk"},
        {"other", Y3DStorage::Plain, "file"},
    };
    WriteScript("game", "source = 'file'");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.chunkName << " " << int(c.storage));
        WriteChunk(c.chunkName, "source = 'chunk'", c.storage);
        ASSERT_EQ(LoadScript("game"), 0);
        EXPECT_EQ(Global("source"), c.source);
    }
}

TEST_F(MoxLuaTest, AChunkEndsAtItsFirstNul)
{
    const char text[] = "source = 'chunk'\0this( is not lua";
    WriteChunk("game", std::string(text, sizeof text - 1));
    ASSERT_EQ(LoadScript("game"), 0);
    EXPECT_EQ(Global("source"), "chunk");
}

// Messages name a chunk by its own text, as Lua names any string it loads, and a
// failed chunk leaves no state just as a failed file does.
TEST_F(MoxLuaTest, AChunkIsNamedByItsTextInMessages)
{
    const char text[] = "x = 1\nthis is not lua\0after the end";
    WriteChunk("game", std::string(text, sizeof text - 1));
    std::string printed;
    EXPECT_EQ(LoadScript("game", &printed), 1);
    EXPECT_EQ(printed, "MoxLua-ERROR:\n[string \"x = 1...\"]:2: '=' expected near 'is'\n");
    EXPECT_EQ(lua.GetLuaState(), nullptr);
}

TEST_F(MoxLuaTest, AFailedMainScriptLeavesNoStateAndCallsNothing)
{
    struct Case
    {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"function init() Mox:EnableFog() end\nthis is not lua", "game.lua:2: '=' expected"},
        {"function init() Mox:EnableFog() end\nerror('failed late')", "game.lua:2: failed late"},
        {"function init() Mox:EnableFog() end\nerror({})", "(error object is not a string)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        WriteScript("game", c.script);
        std::string printed;
        EXPECT_EQ(LoadScript("game", &printed), 1);
        EXPECT_EQ(printed.rfind("MoxLua-ERROR:\n", 0), 0u) << printed;
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(printed.find("MoxLua-ERROR", 1), std::string::npos) << "printed twice";
        EXPECT_EQ(printed.back(), '\n');
        EXPECT_EQ(lua.GetLuaState(), nullptr);
        EXPECT_EQ(lua.Initialize(), 1);
        EXPECT_EQ(lua.Update(), 1);
        EXPECT_EQ(lua.Release(), 1);
        EXPECT_TRUE(manager.calls.empty());
    }
}

TEST_F(MoxLuaTest, EveryLoadStartsFromAFreshState)
{
    WriteScript("first", "leftover = 1\nMoxEngine.EnableFog = nil");
    WriteScript("second", "fresh = true");
    ASSERT_EQ(LoadScript("first"), 0);
    ASSERT_EQ(LoadScript("second"), 0);
    EXPECT_EQ(Global("leftover"), "nil");
    EXPECT_EQ(Global("fresh"), "true");
    // The engine table is built anew too, not shared with the state before.
    lua_State* L = lua.GetLuaState();
    ASSERT_EQ(luaL_dostring(L, "Mox:EnableFog()"), 0);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"EnableFog"});
}

TEST_F(MoxLuaTest, EntryPointsCallTheScriptsGlobals)
{
    WriteScript("game", "log = ''\n"
                        "function init() log = log .. 'i' end\n"
                        "function update() log = log .. 'u' end\n"
                        "function release() log = log .. 'r' end\n");
    ASSERT_EQ(LoadScript("game"), 0);
    EXPECT_EQ(lua.Initialize(), 0);
    EXPECT_EQ(lua.Update(), 0);
    EXPECT_EQ(lua.Update(), 0);
    EXPECT_EQ(lua.Release(), 0);
    EXPECT_EQ(Global("log"), "iuur");
    EXPECT_EQ(lua_gettop(lua.GetLuaState()), 0);
}

TEST_F(MoxLuaTest, ImportsRunInTheLoadedState)
{
    std::string printed;
    EXPECT_EQ(ImportScript("helper", printed), 1) << "no state yet";
    EXPECT_EQ(printed, "");

    WriteScript("game", "base = 1");
    WriteChunk("helper", "function Twice(x) return 2 * x end");
    WriteScript("broken", "early = base + 1\nerror('broken late')");
    ASSERT_EQ(LoadScript("game"), 0);
    lua_State* L = lua.GetLuaState();

    EXPECT_EQ(ImportScript("helper", printed), 0);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(luaL_dostring(L, "doubled = Twice(base)"), 0);
    EXPECT_EQ(Global("doubled"), "2");

    // A failure keeps the state and whatever the import defined before it failed.
    EXPECT_EQ(ImportScript("broken", printed), 1);
    EXPECT_NE(printed.find("MoxLua-ERROR:\n"), std::string::npos);
    EXPECT_NE(printed.find("broken late"), std::string::npos);
    EXPECT_EQ(lua.GetLuaState(), L);
    EXPECT_EQ(Global("early"), "2");

    EXPECT_EQ(ImportScript("missing", printed), 1);
    EXPECT_EQ(printed.rfind("MoxLua-ERROR:\ncannot open ", 0), 0u) << printed;
    EXPECT_EQ(lua.GetLuaState(), L);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A FIFO named game.lua would block the start in its open for good; it is refused,
// the way a missing file is.
TEST_F(MoxLuaTest, AScriptThatIsNoRegularFileIsRefused)
{
    const UnblockedFifo fifo(Dir() + "/game.lua");
    ASSERT_TRUE(fifo.Made());
    std::string printed;
    EXPECT_EQ(LoadScript("game", &printed), 1);
    EXPECT_EQ(printed, "MoxLua-ERROR:\ncannot open " + Dir() + "/game.lua: not a regular file\n");
    EXPECT_EQ(lua.GetLuaState(), nullptr);
}

// Read by the engine itself now, a script file still loads as the stand-alone
// interpreter would load it: a "#" first line is skipped and line numbers hold.
// Lua names a file chunk by its path, shortened to its tail past 60 characters: the
// message's name depends on where the folder lies, so the test asks Lua for it. The deep
// folder is past that length wherever the checkout is.
TEST_F(MoxLuaTest, AScriptFileKeepsLuaFileNamesAndLines)
{
    const std::string deep = "a-folder-whose-name-alone-is-longer-than-the-name-lua-keeps/"
                             "and-one-more-in-it-for-a-lua-built-to-keep-longer-names";
    ASSERT_TRUE(std::filesystem::create_directories(Dir() + "/" + deep));
    for (const std::string& name : {std::string("game"), deep + "/game"})
    {
        SCOPED_TRACE(name);
        WriteScript(name, "#!/usr/bin/env lua\nsource = 'file'\n");
        ASSERT_EQ(LoadScript(name.c_str()), 0);
        EXPECT_EQ(Global("source"), "file");

        WriteScript(name, "#!/usr/bin/env lua\nx = 1\nthis is not lua\n");
        std::string printed;
        EXPECT_EQ(LoadScript(name.c_str(), &printed), 1);
        const std::string path = Dir() + "/" + name + ".lua";
        const std::string shown = TestSupport::LuaFileChunkName(path);
        // The whole path, or "..." and its tail; the deep one always the latter.
        const bool shortened = shown.rfind("...", 0) == 0;
        EXPECT_TRUE(shortened || name == "game") << shown;
        const std::string tail = shortened ? shown.substr(3) : shown;
        EXPECT_TRUE(!tail.empty() && path.size() >= tail.size() &&
                    path.substr(path.size() - tail.size()) == tail)
            << shown;
        EXPECT_EQ(printed, "MoxLua-ERROR:\n" + shown + ":3: '=' expected near 'is'\n");
    }
}

TEST_F(MoxLuaTest, FreshStateHasTheConstants)
{
    struct Case
    {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"DEVICE_ROT_0", "1"},   {"DEVICE_ROT_90", "2"},    {"DEVICE_ROT_180", "4"},
        {"DEVICE_ROT_270", "8"}, {"DEVICE_ROT_0_180", "5"}, {"DEVICE_ROT_90_270", "10"},
        {"ANCHOR_LEFT", "1"},    {"ANCHOR_TOP", "2"},       {"ANCHOR_RIGHT", "4"},
        {"ANCHOR_BOTTOM", "8"},
    };
    EXPECT_EQ(lua.LoadLibs(), 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Global(c.name), c.value);
        lua_getglobal(lua.GetLuaState(), c.name);
        EXPECT_EQ(lua_type(lua.GetLuaState(), -1), LUA_TNUMBER);
        lua_pop(lua.GetLuaState(), 1);
    }
}

// The coroutine that runs a binding is not the state's main thread; LoadLibs records
// the main one for every new state.
TEST_F(MoxLuaTest, MainStateIsTheLoadedStatesOwnThread)
{
    static lua_State* seen[2];
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        lua.LoadLibs();
        lua_State* L = lua.GetLuaState();
        lua_pushcfunction(L, [](lua_State* state) {
            seen[0] = state;
            seen[1] = MoxLua_MainState(state);
            return 0;
        });
        lua_setglobal(L, "probe");
        ASSERT_EQ(luaL_dostring(L, "coroutine.wrap(function() probe() end)()"), 0);
        EXPECT_NE(seen[0], L);
        EXPECT_EQ(seen[1], L);
    }
}

TEST_F(MoxLuaTest, PanicMessageNamesTheError)
{
    struct Case
    {
        void (*push)(lua_State*);
        const char* printed;
    };
    const Case cases[] = {
        {[](lua_State* L) { lua_pushstring(L, "game.lua:3: boom"); },
         "MoxLua-ERROR:\ngame.lua:3: boom\n"},
        {[](lua_State* L) { lua_pushnumber(L, 42); }, "MoxLua-ERROR:\n42\n"},
        {[](lua_State* L) { lua_newtable(L); }, "MoxLua-ERROR:\n(error object is not a string)\n"},
        {[](lua_State* L) { lua_pushnil(L); }, "MoxLua-ERROR:\n(error object is not a string)\n"},
    };
    lua.LoadLibs();
    lua_State* L = lua.GetLuaState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.printed);
        c.push(L);
        int result = -1;
        EXPECT_EQ(Printed([&] { result = MoxLua_AtPanic(L); }), c.printed);
        EXPECT_EQ(result, 0);
        lua_settop(L, 0);
    }
}

using MoxLuaDeathTest = MoxLuaTest;

// Errors in init, update and release are nobody's to catch: the game ends. A script that
// lacks one of them is told which.
TEST_F(MoxLuaDeathTest, AnErrorInUpdateEndsTheProcessAfterThePanicMessage)
{
    struct Case
    {
        const char* script;
        int (MoxLua::*entry)();
        const char* message;
    };
    const Case cases[] = {
        {"function update() error('update failed') end", &MoxLua::Update, "update failed"},
        {"function init() end", &MoxLua::Update,
         "the main script has no global function \"update\" \\(got nil\\)"},
        {"function update() end", &MoxLua::Initialize,
         "the main script has no global function \"init\" \\(got nil\\)"},
        {"release = 5", &MoxLua::Release,
         "the main script has no global function \"release\" \\(got number\\)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        WriteScript("game", c.script);
        ASSERT_EQ(LoadScript("game"), 0);
        TestSupport::ExpectPanicEnd([&] { (lua.*c.entry)(); }, c.message);
    }
}

// The script's update inside real frames.
class MoxLuaFrameTest : public MoxLuaTest
{
protected:
    void SetUp() override
    {
        MoxLuaTest::SetUp();
        gl = HeadlessGLContext::Create(320, 480);
        ASSERT_NE(gl, nullptr);
        SetUpGLFrames(320, 480);
    }

    void LoadIntoManager(const std::string& script)
    {
        WriteScript("game", script);
        loader = Load();
        ASSERT_EQ(manager.GetMoxLua()->LoadScript("game", loader.get()), 0);
    }

    void DrawFrame() { DrawGLFrame(*gl, manager); }

    std::unique_ptr<HeadlessGLContext> gl;
    TestSupport::TestScene scene;
};

TEST_F(MoxLuaFrameTest, UpdateRunsOncePerFrameWithAndWithoutAScene)
{
    LoadIntoManager("function update() Mox:DisableFog() end");
    manager.AddAnimationController(new TestSupport::RecordingController(manager.calls));
    DrawFrame();
    manager.SetRoot(&scene.root);
    manager.SetCamera(&scene.camera);
    DrawFrame();
    // Controllers exist only with a scene; the script's update comes after their
    // post-physics step.
    std::vector<std::string> calls;
    for (const std::string& call : manager.calls)
        if (call.rfind("pre ", 0) != 0 && call != "tick")
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"DisableFog", "post", "DisableFog"}));
}

TEST_F(MoxLuaFrameTest, ASceneReleasedInUpdateEndsTheFrameSafely)
{
    const GLfloat red[4] = {1, 0, 0, 1};
    TestSupport::FlatColorMaterial* material = scene.AddMaterial("red", kPassDepth, red);
    scene.AddQuad(material, -1, -1, 1, 1, -2);
    manager.AddMaterial(material, false);
    LoadIntoManager("function update() if releaseNow then Mox:ReleaseScene() end end");
    manager.SetRoot(&scene.root);
    manager.SetCamera(&scene.camera);
    DrawFrame();
    EXPECT_EQ(gl->PixelAt(160, 240), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    ASSERT_EQ(luaL_dostring(manager.GetMoxLua()->GetLuaState(), "releaseNow = true"), 0);
    DrawFrame();
    EXPECT_EQ(manager.GetRoot(), nullptr);
    EXPECT_EQ(manager.GetCamera(), nullptr);
    // Nothing of the released scene was drawn: the centre keeps the clear colour.
    EXPECT_EQ(gl->PixelAt(160, 240), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    DrawFrame();
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"ReleaseScene", "ReleaseScene"}));
}

// The registry is the script's too (debug.getregistry): whatever a script puts in any of
// its slots, the rows that make and take values and handles work or raise a Lua error.
using MoxLuaRegistryTest = TestSupport::EveryHandleFixture;

TEST_F(MoxLuaRegistryTest, ReplacedRegistrySlotsNeverCrashTheRows)
{
    // Each function of each table is called with its value of `every` first (the engine
    // object for MoxEngine) and then each list of arguments, under pcall. The rows that
    // load or release scenes, run scripts or open addresses are left out: they take away
    // what the other calls use. Missing resources are printed about, which is no concern.
    // A collision sound is called but not counted: it needs one of the sound output's
    // sources, which the many sounds made here use up, and then rightly raises.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run("local skipped = {LoadScene = true, StartLoadScene = true,\n"
                  "  ContinueLoadScene = true, ReleaseScene = true, ImportScript = true,\n"
                  "  OpenURL = true}\n"
                  "local v, m = Vector.New(1, 2, 3), Matrix.New()\n"
                  "local argumentLists = {{}, {'car', 'floor', 'touched'}, {'font', 200},\n"
                  "  {'100x50.png', '100x50.png'}, {'tone'}, {'white material'}, {'car.txt'},\n"
                  "  {v, v, v, v, 1, 2}, {m, m, 1}, {1, 2, 3}}\n"
                  "function callEveryRow()\n"
                  "  local worked = 0\n"
                  "  for table, first in pairs(every) do\n"
                  "    for name, row in pairs(_G[table]) do\n"
                  "      if type(row) == 'function' and not skipped[name] then\n"
                  "        for _, arguments in ipairs(argumentLists) do\n"
                  "          if pcall(row, first, unpack(arguments))\n"
                  "              and name ~= 'AddSoundCollisionTrigger' then\n"
                  "            worked = worked + 1\n"
                  "          end\n"
                  "        end\n"
                  "      end\n"
                  "    end\n"
                  "  end\n"
                  "  return worked\n"
                  "end\n"
                  "untouched = callEveryRow()"),
              "");
    const std::string failure =
        Run("local registry = debug.getregistry()\n"
            "local slots = {}\n"
            "for key in pairs(registry) do slots[#slots + 1] = key end\n"
            "local replacements = {42, 'text', function() end, newproxy(true), {}}\n"
            "for _, key in ipairs(slots) do\n"
            "  local original = registry[key]\n"
            "  for _, replacement in ipairs(replacements) do\n"
            "    registry[key] = replacement\n"
            "    callEveryRow()\n"
            "    collectgarbage()\n"
            "    registry[key] = original\n"
            "  end\n"
            "end");
    // With the registry as it was, everything works as before.
    const std::string again = Run("assert(callEveryRow() == untouched)");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(again, "");
    EXPECT_GT(TestSupport::LuaNumber(L, "untouched"), 100);
}

} // namespace
} // namespace Mox
