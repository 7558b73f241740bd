#include "lua/LuaEngineState.h"

#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <utility>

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

// The library's functions that catch an error and go on, by library (null: the globals).
struct CatcherName
{
    const char* library;
    const char* name;
};
constexpr CatcherName kCatcherNames[LuaEngineState::kCatchers] = {
    {nullptr, "pcall"},      {nullptr, "xpcall"},   {"coroutine", "resume"}, {nullptr, "load"},
    {nullptr, "loadstring"}, {nullptr, "loadfile"}, {"debug", "debug"},
};

// The catcher `slot` of the library run as itself, with the engine-call count put back to
// what it was when it started, whether it caught an error or not. None of them reads an
// upvalue or its environment, so it runs in this function's frame.
template <int slot> int Catch(lua_State* L)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    const unsigned int engineCalls = state->engineCalls;
    const int results = state->catchers[slot](L);
    MoxLua_RestoreEngineCalls(state, engineCalls);
    return results;
}

template <int... slot> constexpr lua_CFunction kCatches[] = {Catch<slot>...};

template <int... slot> constexpr const lua_CFunction* Catches(std::integer_sequence<int, slot...>)
{
    return kCatches<slot...>;
}

// Replaces each of the library's catchers in the state by its Catch, keeping the original.
void ReplaceCatchers(lua_State* L, LuaEngineState* state)
{
    const lua_CFunction* catches =
        Catches(std::make_integer_sequence<int, LuaEngineState::kCatchers>());
    for (int slot = 0; slot < LuaEngineState::kCatchers; ++slot)
    {
        const CatcherName& catcher = kCatcherNames[slot];
        if (catcher.library)
            lua_getfield(L, LUA_GLOBALSINDEX, catcher.library);
        else
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_getfield(L, -1, catcher.name);
        state->catchers[slot] = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        lua_pushcfunction(L, catches[slot]);
        lua_setfield(L, -2, catcher.name);
        lua_pop(L, 1);
    }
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
    ReplaceCatchers(L, MoxLua_EngineStateOf(L));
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

int MoxLua_Load(lua_State* L, const char* text, size_t length, const char* chunkName)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state)
        return luaL_loadbuffer(L, text, length, chunkName);
    const unsigned int engineCalls = state->engineCalls;
    const int status = luaL_loadbuffer(L, text, length, chunkName);
    MoxLua_RestoreEngineCalls(state, engineCalls);
    return status;
}

void MoxLua_Call(lua_State* L, int arguments, int results)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state)
    {
        lua_call(L, arguments, results);
        return;
    }
    const unsigned int engineCalls = state->engineCalls;
    lua_call(L, arguments, results);
    MoxLua_RestoreEngineCalls(state, engineCalls);
}

int MoxLua_RaiseMemoryError(lua_State* L)
{
    // Lua's own message; the values the binding left make room for it.
    lua_settop(L, 0);
    lua_pushliteral(L, "not enough memory");
    return lua_error(L);
}

lua_State* MoxLua_MainState(lua_State* L)
{
    const LuaEngineState* state = MoxLua_EngineStateOf(L);
    return state ? state->mainThread : L;
}

} // namespace Mox
