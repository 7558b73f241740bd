#include "lua/LuaEngineState.h"
#include "support/LuaSnippets.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace Mox {
namespace {

// An engine state whose scene release counts in `releases`, with script functions that
// stand for the bindings: engine(f, ...) calls f inside an engine call, release() asks for
// a release as MoxEngine's row does, and releases() answers the count so far.
class LuaEngineStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        L = MoxLua_NewEngineState();
        ASSERT_NE(L, nullptr);
        MoxLua_SetSceneRelease(
            L, [](void* count) { ++*static_cast<int*>(count); }, &releases);
        lua_pushlightuserdata(L, &releases);
        lua_pushcclosure(L, MoxLua_EngineCall<Engine>, 1);
        lua_setglobal(L, "engine");
        lua_pushcfunction(L, [](lua_State* state) {
            if (!MoxLua_DeferSceneRelease(state))
                ++*static_cast<int*>(EngineStateCount(state));
            return 0;
        });
        lua_setglobal(L, "release");
        lua_pushlightuserdata(L, &releases);
        lua_pushcclosure(
            L,
            [](lua_State* state) {
                lua_pushinteger(state,
                                *static_cast<int*>(lua_touserdata(state, lua_upvalueindex(1))));
                return 1;
            },
            1);
        lua_setglobal(L, "releases");
        // Finalisers that raise while the parser runs. pendFinaliser(action) leaves one
        // that, inside an engine call, runs `action` and raises 'finaliser'.
        // atParse(action, catch, ...) calls catch(...) with the collector stopped until
        // then and made to end a cycle in one step: the first check of it is the parser's.
        // afterName(action, catch, ...) stops half way through a cycle instead, so that the
        // next step comes after a kilobyte more: a file's chunk name longer than that,
        // which luaL_loadfile makes before it parses, puts it at the parser's check too.
        ASSERT_EQ(
            Run("function pendFinaliser(action)\n"
                "  local proxy = newproxy(true)\n"
                "  getmetatable(proxy).__gc = function()\n"
                "    engine(function() if action then action() end error('finaliser', 0) end)\n"
                "  end\n"
                "end\n"
                "function atParse(action, catch, ...)\n"
                "  collectgarbage()\n"
                "  collectgarbage('stop')\n"
                "  pendFinaliser(action)\n"
                "  local stepmul = collectgarbage('setstepmul', 100000000)\n"
                "  collectgarbage('restart')\n"
                "  local first, second = catch(...)\n"
                "  collectgarbage('setstepmul', stepmul)\n"
                "  return first, second\n"
                "end\n"
                "function afterName(action, catch, ...)\n"
                "  collectgarbage()\n"
                "  pendFinaliser(action)\n"
                "  local stepmul = collectgarbage('setstepmul', 1)\n"
                "  collectgarbage('step', 0)\n"
                "  collectgarbage('setstepmul', 100000000)\n"
                "  local first, second = catch(...)\n"
                "  collectgarbage('setstepmul', stepmul)\n"
                "  return first, second\n"
                "end\n"
                "longName = '/dev/' .. string.rep('./', 600) .. 'null'"),
            "");
    }

    void TearDown() override { MoxLua_CloseEngineState(L); }

    static int Engine(lua_State* state)
    {
        lua_call(state, lua_gettop(state) - 1, 0);
        return 0;
    }

    static void* EngineStateCount(lua_State* state)
    {
        return MoxLua_EngineStateOf(state)->releaseOwner;
    }

    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }

    double Number(const std::string& expression) { return TestSupport::LuaNumber(L, expression); }

    int releases = 0;
    lua_State* L = nullptr;
};

// A release asked for inside an engine call waits for the outermost to return; one asked
// for outside, or after a catch has ended the calls an error left, is done at once. `seen`
// is the count inside, `after` the count once the snippet has run.
TEST_F(LuaEngineStateTest, AReleaseWaitsForTheOutermostEngineCall)
{
    struct Case
    {
        const char* snippet;
        int seen;
        int after;
    };
    const Case cases[] = {
        {"release() seen = releases()", 1, 1},
        {"engine(function() release() seen = releases() end)", 0, 1},
        {"engine(engine, function() release() end) seen = releases()", 1, 1},
        {"engine(function() engine(release) seen = releases() end)", 0, 1},
        // Lua's catchers end the calls an error left.
        {"pcall(engine, function() release() error('x') end) seen = releases()", 1, 1},
        {"pcall(engine, error) release() seen = releases()", 1, 1},
        {"xpcall(function() engine(error) end, function() release() end) seen = releases()", 1, 1},
        {"coroutine.resume(coroutine.create(function() engine(error) end)) release() "
         "seen = releases()",
         1, 1},
        {"pcall(coroutine.wrap(function() engine(error) end)) release() seen = releases()", 1, 1},
        // The parser catches what a reader raises, and what a finaliser raises as it parses.
        {"load(function() engine(error, 'reader') end) release() seen = releases()", 1, 1},
        {"assert(select(2, atParse(nil, loadstring, 'return 1')) == 'finaliser') "
         "release() seen = releases()",
         1, 1},
        {"assert(select(2, afterName(nil, loadfile, longName)) == 'finaliser') "
         "release() seen = releases()",
         1, 1},
        {"assert(select(2, afterName(nil, pcall, dofile, longName)) == 'finaliser') "
         "release() seen = releases()",
         1, 1},
        // A release the finaliser asked for inside its engine call runs once the parser's
        // catch has returned.
        {"atParse(release, loadstring, 'return 1') seen = releases()", 1, 1},
        // Asked for deeper down the C stack than the call an error left.
        {"pcall(engine, error) coroutine.wrap(function() release() seen = releases() end)()", 1, 1},
        {"pcall(engine, error) table.sort({1, 2}, function(a, b) release() seen = releases() "
         "return a < b end)",
         1, 1},
        // A catch inside an engine call leaves that call running.
        {"engine(function() pcall(engine, error) release() seen = releases() end)", 0, 1},
        {"engine(function() load(function() engine(error) end) release() seen = releases() end)", 0,
         1},
        {"engine(function() coroutine.resume(coroutine.create(function() engine(error) end)) "
         "release() seen = releases() end)",
         0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        releases = 0;
        ASSERT_EQ(Run(c.snippet), "");
        EXPECT_EQ(Number("seen"), c.seen);
        EXPECT_EQ(releases, c.after);
        EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
    }
}

// The engine's own catches too: an error that leaves engine calls running, caught by its
// protected call or by the parser under its load, runs the release they kept waiting.
TEST_F(LuaEngineStateTest, TheEnginesCatchesEndTheCallsAnErrorLeft)
{
    ASSERT_EQ(luaL_loadstring(L, "engine(function() release() error('x') end)"), 0);
    EXPECT_NE(MoxLua_ProtectedCall(L, 0, 0), 0);
    lua_pop(L, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);

    // As atParse does, with the collector restarted just before the load.
    ASSERT_EQ(Run("collectgarbage() collectgarbage('stop') pendFinaliser(release) "
                  "collectgarbage('setstepmul', 100000000)"),
              "");
    lua_gc(L, LUA_GCRESTART, 0);
    const std::string chunk = "return 1";
    EXPECT_NE(MoxLua_Load(L, chunk.c_str(), chunk.size(), "chunk"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "finaliser");
    lua_pop(L, 1);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
}

// The host's call into the script leaves the count as it found it, even past a catch the
// engine does not know (here a function that calls lua_pcall itself).
TEST_F(LuaEngineStateTest, TheHostsCallLeavesTheCountAsItFoundIt)
{
    lua_pushcfunction(L, [](lua_State* state) {
        lua_pushboolean(state, lua_pcall(state, lua_gettop(state) - 1, 0, 0) == 0);
        return 1;
    });
    lua_setglobal(L, "unknownCatch");
    ASSERT_EQ(Run("function update()\n"
                  "  unknownCatch(engine, function() release() error('x') end)\n"
                  "  seen = releases()\n"
                  "end"),
              "");
    lua_getglobal(L, "update");
    MoxLua_Call(L, 0, 0);
    EXPECT_EQ(Number("seen"), 0);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
}

// The main thread is the engine's to know: a coroutine, or a script that puts threads in
// every registry slot and collects the old ones, never passes for it.
TEST_F(LuaEngineStateTest, TheMainThreadIsTheEnginesOwn)
{
    static lua_State* mainThread;
    mainThread = L;
    lua_pushcfunction(L, [](lua_State* state) {
        lua_pushboolean(state, state != mainThread);
        lua_pushboolean(state, MoxLua_MainState(state) == mainThread);
        return 2;
    });
    lua_setglobal(L, "probe");
    ASSERT_EQ(Run("local registry = debug.getregistry()\n"
                  "for key, value in pairs(registry) do\n"
                  "  if type(value) == 'thread' then\n"
                  "    registry[key] = coroutine.create(function() end)\n"
                  "  end\n"
                  "end\n"
                  "collectgarbage()\n"
                  "inCoroutine, sameMain = coroutine.wrap(function() return probe() end)()"),
              "");
    EXPECT_EQ(TestSupport::EvaluateLua(L, "inCoroutine"), "true");
    EXPECT_EQ(TestSupport::EvaluateLua(L, "sameMain"), "true");
    EXPECT_EQ(MoxLua_MainState(L), L);
}

// The catchers keep what scripts know of them: their answers, and the errors they raise
// about their own arguments.
TEST_F(LuaEngineStateTest, TheCatchersAnswerAsLuasOwn)
{
    struct Case
    {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"select('#', pcall(function() return 1, 2 end))", "3"},
        {"select(2, pcall(error, 'no'))", "no"},
        {"select(2, xpcall(function() error('no', 0) end, function(m) return m .. '!' end))",
         "no!"},
        {"select(2, coroutine.resume(coroutine.create(function(a) return a * 2 end), 21))", "42"},
        {"select(2, pcall(pcall))", "bad argument #1 to '?' (value expected)"},
        {"select(2, pcall(coroutine.resume, 1))", "bad argument #1 to '?' (coroutine expected)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(TestSupport::EvaluateLua(L, c.expression), c.result);
    }
}

} // namespace
} // namespace Mox
