#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>

struct lua_State;

namespace Mox {

// What the engine keeps beside a script state it made, where no script can reach it: the
// registry and the globals are the script's own (the debug library writes anywhere in
// them), this is not. It hangs on the state's allocator, so lua_getallocf finds it from any
// thread of the state for the price of one call.
//
// Lua runs script code inside an engine call: a finaliser at any allocation, a metamethod
// at any lookup. A binding that holds a pointer into the scene across one of them would
// read freed memory if that script code released the scene. So every binding that takes or
// gives a scene object runs as an engine call (MoxLua_EngineCall), and a release asked for
// while one runs waits until the outermost has returned. A Lua error longjmps past the end
// of the calls it leaves, and only a catch knows: whoever catches it and goes on puts the
// count back to what it was when its protected call began. An error stops only at
// lua_pcall, lua_cpcall, lua_load (the parser catches what a reader or a finaliser raises)
// or lua_resume, and of the library's functions only pcall, xpcall, coroutine.resume,
// load, loadstring, loadfile and debug.debug go on after one (dofile, require and a
// coroutine.wrap function raise it again): the state runs those as catchers that put the
// count back. The engine's own catches go through MoxLua_ProtectedCall and MoxLua_Load,
// and its calls into the script through MoxLua_Call, which leaves the count as it found it
// whatever happened inside.
struct LuaEngineState
{
    using Function = int (*)(lua_State*);
    static constexpr int kCatchers = 7;

    lua_State* mainThread = nullptr;
    // Engine calls running on any thread of the state, nested ones included.
    unsigned int engineCalls = 0;
    // A scene release asked for while engine calls ran; done when the last returns.
    bool releaseWaits = false;
    void (*releaseScene)(void* owner) = nullptr;
    void* releaseOwner = nullptr;
    // The library's catchers, called by the ones that replace them; never reachable by
    // a script, which could otherwise swap one for any other pointer.
    Function catchers[kCatchers] = {};
    // The shares of the handles that share their object (MoxLua_NewSharedHandle), by the
    // address of the handle's block. Kept here, not in the block: Lua frees a block without
    // its finaliser when a script stripped its metatable, or when it was made while the
    // state closed, and a share inside it would never be given up. Whatever is left goes
    // with this, after the state's close.
    std::unordered_map<const void*, std::shared_ptr<void>> handleShares;
};

// A new state with the standard libraries and an engine state of its own; null when out
// of memory. Closed with MoxLua_CloseEngineState only.
lua_State* MoxLua_NewEngineState();
// Closes a state made by MoxLua_NewEngineState, running its finalisers, then frees its
// engine state.
void MoxLua_CloseEngineState(lua_State* L);
// The engine state of L's state; null for a state made otherwise.
LuaEngineState* MoxLua_EngineStateOf(lua_State* L);

// What a release that waited for the engine calls runs, with `owner`.
void MoxLua_SetSceneRelease(lua_State* L, void (*releaseScene)(void* owner), void* owner);
// True when engine calls are running, after marking the release to run once the last has
// returned: the caller then releases nothing. False when the caller may release at once.
bool MoxLua_DeferSceneRelease(lua_State* L);
// True while a release waits for the running engine calls.
bool MoxLua_SceneReleaseWaits(lua_State* L);
// Puts the count of running engine calls back to `engineCalls`, as a catch leaves it, and
// runs a waiting release when none is left.
void MoxLua_RestoreEngineCalls(LuaEngineState* state, unsigned int engineCalls);

// lua_pcall and lua_cpcall for engine code: an error they catch puts the count of running
// engine calls back to what it was.
int MoxLua_ProtectedCall(lua_State* L, int arguments, int results);
int MoxLua_ProtectedCFunction(lua_State* L, LuaEngineState::Function function, void* argument);
// luaL_loadbuffer for engine code: the parser catches what a finaliser raises meanwhile.
int MoxLua_Load(lua_State* L, const char* text, size_t length, const char* chunkName);
// lua_call for the host's calls into the script (init, update, release): once it returns,
// the count is what it was before, whatever caught what inside. An error goes on to the
// panic handler.
void MoxLua_Call(lua_State* L, int arguments, int results);

// Raises Lua's memory error, for a C++ allocation that failed inside a binding: call it
// once the catch block is left, since a longjmp out of one skips the exception's end.
int MoxLua_RaiseMemoryError(lua_State* L);

// The main thread of L's state. Objects that call back later keep this one: a coroutine
// that made them may be collected before they fire. L itself for a state made otherwise.
lua_State* MoxLua_MainState(lua_State* L);

// An engine call starts and, unless an error leaves it, ends; `state` may be null (a state
// made otherwise). The end of the outermost runs a waiting release.
inline void MoxLua_EnterEngineCall(LuaEngineState* state)
{
    if (state)
        ++state->engineCalls;
}

inline void MoxLua_LeaveEngineCall(LuaEngineState* state)
{
    if (state && --state->engineCalls == 0 && state->releaseWaits)
        MoxLua_RestoreEngineCalls(state, 0);
}

// `function` run as a binding: a C++ exception must not cross liblua's C frames, so a
// failed C++ allocation inside it becomes Lua's memory error, which pcall catches.
template <LuaEngineState::Function function> int MoxLua_Binding(lua_State* L)
{
    try
    {
        return function(L);
    }
    catch (const std::bad_alloc&)
    {}
    return MoxLua_RaiseMemoryError(L);
}

// `function` run as an engine call, and as a binding. An error leaves the call with the
// count raised; the catch that stops it puts the count back.
template <LuaEngineState::Function function> int MoxLua_EngineCall(lua_State* L)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    MoxLua_EnterEngineCall(state);
    int results;
    try
    {
        results = function(L);
    }
    catch (const std::bad_alloc&)
    {
        results = -1;
    }
    if (results < 0)
        return MoxLua_RaiseMemoryError(L);
    MoxLua_LeaveEngineCall(state);
    return results;
}

} // namespace Mox
