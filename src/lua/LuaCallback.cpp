#include "lua/LuaCallback.h"
#include "lua/LuaEngineState.h"

#include <lua.hpp>

#include <new>

namespace Mox {

namespace {

// Their addresses are the registry keys of the pending flag and of the pending error
// value: a flag of its own, since a script may raise nil or false.
const char kPendingKey = 0;
const char kPendingErrorKey = 0;

struct Callback
{
    const char* name;
    const char* what;
    MoxLua_PushArgument push;
    void* object;
};

// Stores the value on top of the stack, which it pops, in the registry slot `key`.
void SetSlot(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool IsPending(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool pending = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return pending;
}

int CallProtected(lua_State* L)
{
    const auto* callback = static_cast<const Callback*>(lua_touserdata(L, 1));
    // The slots are made here, under protection: keeping an error after a failure then
    // writes slots that exist and allocates nothing, since an allocation may run a
    // script's finaliser, which may raise once more.
    lua_pushboolean(L, 0);
    SetSlot(L, &kPendingKey);
    lua_pushboolean(L, 0);
    SetSlot(L, &kPendingErrorKey);
    lua_getfield(L, LUA_GLOBALSINDEX, callback->name);
    if (!MoxLua_IsCallable(L, -1))
        return luaL_error(L, "%s \"%s\" is not a global function (got %s)", callback->what,
                          callback->name, luaL_typename(L, -1));
    // Made as an engine call: a release that a finaliser asks for meanwhile waits until the
    // handle is made, which is then stale, rather than leave it on a freed object.
    // A C++ allocation that fails making it must not unwind through lua_cpcall.
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    MoxLua_EnterEngineCall(state);
    bool pushed = true;
    try
    {
        callback->push(L, callback->object);
    }
    catch (const std::bad_alloc&)
    {
        pushed = false;
    }
    if (!pushed)
        return MoxLua_RaiseMemoryError(L);
    MoxLua_LeaveEngineCall(state);
    lua_call(L, 1, 0);
    return 0;
}

} // namespace

bool MoxLua_IsCallable(lua_State* L, int index)
{
    if (lua_isfunction(L, index))
        return true;
    if (!luaL_getmetafield(L, index, "__call"))
        return false;
    lua_pop(L, 1);
    return true;
}

void MoxLua_RunCallback(lua_State* L, const char* name, const char* what, MoxLua_PushArgument push,
                        void* object)
{
    if (IsPending(L))
        return;
    Callback callback{name, what, push, object};
    if (MoxLua_ProtectedCFunction(L, CallProtected, &callback) == 0)
        return;
    SetSlot(L, &kPendingErrorKey);
    lua_pushboolean(L, 1);
    SetSlot(L, &kPendingKey);
}

void MoxLua_RaisePendingError(lua_State* L)
{
    if (!IsPending(L))
        return;
    lua_pushboolean(L, 0);
    SetSlot(L, &kPendingKey);
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingErrorKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The slot lets go of the value, which the raise carries on.
    lua_pushboolean(L, 0);
    SetSlot(L, &kPendingErrorKey);
    lua_error(L);
}

} // namespace Mox
