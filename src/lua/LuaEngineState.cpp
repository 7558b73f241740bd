#include "lua/LuaEngineState.h"

#include <lua.hpp>

#include <cstdlib>
#include <memory>

namespace Mox {

namespace {

// The allocator of every engine state, as the auxiliary library's own; its user data is
// the engine state, and the allocator itself tells engine states from others.
void* Allocate(void* /*engineState*/, void* block, size_t /*oldSize*/, size_t size)
{
    if (size == 0)
    {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

// A catcher of the library run as itself, with the engine-call count put back to what it
// was when it started, whether it caught an error or not.
template <LuaEngineState::Function LuaEngineState::*original> int Catch(lua_State* L)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    const unsigned int engineCalls = state->engineCalls;
    const int results = (state->*original)(L);
    MoxLua_RestoreEngineCalls(state, engineCalls);
    return results;
}

// Replaces the function `name` of the table at `table` by `catcher`, keeping the original
// in `slot`.
void ReplaceCatcher(lua_State* L, int table, const char* name,
                    LuaEngineState::Function LuaEngineState::*slot, lua_CFunction catcher)
{
    lua_getfield(L, table, name);
    MoxLua_EngineStateOf(L)->*slot = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    lua_pushcfunction(L, catcher);
    lua_setfield(L, table, name);
}

} // namespace

lua_State* MoxLua_NewEngineState()
{
    auto state = std::make_unique<LuaEngineState>();
    lua_State* L = lua_newstate(Allocate, state.get());
    if (!L)
        return nullptr;
    state->mainThread = L;
    state.release(); // the state's now: MoxLua_CloseEngineState frees it
    luaL_openlibs(L);
    ReplaceCatcher(L, LUA_GLOBALSINDEX, "pcall", &LuaEngineState::pcall,
                   Catch<&LuaEngineState::pcall>);
    ReplaceCatcher(L, LUA_GLOBALSINDEX, "xpcall", &LuaEngineState::xpcall,
                   Catch<&LuaEngineState::xpcall>);
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    ReplaceCatcher(L, lua_gettop(L), "resume", &LuaEngineState::resume,
                   Catch<&LuaEngineState::resume>);
    lua_pop(L, 1);
    return L;
}

void MoxLua_CloseEngineState(lua_State* L)
{
    // Finalisers run by the close still find it.
    const std::unique_ptr<LuaEngineState> state(MoxLua_EngineStateOf(L));
    lua_close(L);
}

LuaEngineState* MoxLua_EngineStateOf(lua_State* L)
{
    void* state = nullptr;
    return lua_getallocf(L, &state) == Allocate ? static_cast<LuaEngineState*>(state) : nullptr;
}

void MoxLua_SetSceneRelease(lua_State* L, void (*releaseScene)(void* owner), void* owner)
{
    if (LuaEngineState* state = MoxLua_EngineStateOf(L))
    {
        state->releaseScene = releaseScene;
        state->releaseOwner = owner;
    }
}

bool MoxLua_DeferSceneRelease(lua_State* L)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state || state->engineCalls == 0)
        return false;
    state->releaseWaits = true;
    return true;
}

bool MoxLua_SceneReleaseWaits(lua_State* L)
{
    const LuaEngineState* state = MoxLua_EngineStateOf(L);
    return state && state->releaseWaits;
}

void MoxLua_RestoreEngineCalls(LuaEngineState* state, unsigned int engineCalls)
{
    state->engineCalls = engineCalls;
    if (engineCalls > 0 || !state->releaseWaits)
        return;
    state->releaseWaits = false;
    if (state->releaseScene)
        state->releaseScene(state->releaseOwner);
}

int MoxLua_ProtectedCall(lua_State* L, int arguments, int results)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state)
        return lua_pcall(L, arguments, results, 0);
    const unsigned int engineCalls = state->engineCalls;
    const int status = lua_pcall(L, arguments, results, 0);
    MoxLua_RestoreEngineCalls(state, engineCalls);
    return status;
}

int MoxLua_ProtectedCFunction(lua_State* L, LuaEngineState::Function function, void* argument)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state)
        return lua_cpcall(L, function, argument);
    const unsigned int engineCalls = state->engineCalls;
    const int status = lua_cpcall(L, function, argument);
    MoxLua_RestoreEngineCalls(state, engineCalls);
    return status;
}

lua_State* MoxLua_MainState(lua_State* L)
{
    const LuaEngineState* state = MoxLua_EngineStateOf(L);
    return state ? state->mainThread : L;
}

} // namespace Mox
