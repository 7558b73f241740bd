#pragma once
#include "lua/LuaBinding.h"
#include "lua/LuaEngineState.h"

#include <lua.hpp>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace Mox {

// The binding of a method registered by MoxLua_RegisterTable with `upvalues` upvalues
// before it.
template <int upvalues> const LuaBinding& MoxLua_BindingOf(lua_State* L)
{
    static_assert(upvalues <= LuaBinding::kMaxUpvalues, "a binding records only so many");
    return *static_cast<const LuaBinding*>(lua_touserdata(L, lua_upvalueindex(upvalues + 1)));
}

// The per-call checks of the rows, inline: they compare against the metatable addresses
// a binding records, where MoxLua_ToHandleWith and MoxLua_ToValueWith read an upvalue.
// The handle at `index` made with the metatable whose address is `metatable`, as
// MoxLua_ToHandleWith: only the handle makers write a handle's block, and they write
// there the metatable the handle was made with, so a block of a handle's size that names
// this metatable holds this table's object, whatever the debug library has hung on it
// since. A light userdata has no block of its own: its length reads as 0, never the size.
inline void* MoxLua_ToHandleMadeWith(lua_State* L, int index, const void* metatable,
                                     size_t objectSize = 0)
{
    auto* block = static_cast<LuaHandleBlock*>(lua_touserdata(L, index));
    if (!block || !metatable || lua_objlen(L, index) != sizeof(LuaHandleBlock) + objectSize ||
        block->metatable != metatable)
        return nullptr;
    return block->object;
}

// The value at `index` of `size` bytes of numbers made with the metatable whose address is
// `metatable`, as MoxLua_ToValueWith; null otherwise. Never raises.
inline void* MoxLua_ToValueMadeWith(lua_State* L, int index, const void* metatable, size_t size)
{
    void* block = lua_touserdata(L, index);
    if (!block || lua_objlen(L, index) != MoxLua_ValueBlockSize(size))
        return nullptr;
    const void* mark;
    std::memcpy(&mark, static_cast<const char*>(block) + MoxLua_ValueMarkOffset(size),
                sizeof(mark));
    return mark && mark == metatable ? block : nullptr;
}

// A row of a registered table that takes its binding, read once by the row's engine call.
using LuaBoundFunction = int (*)(lua_State*, const LuaBinding&);

// `function` run as an engine call, finding the engine state in its binding: the form of
// the rows of a registered table, which skips MoxLua_EngineCall's lookup. A row may take
// the binding too, so that nothing reads it twice.
template <auto function, int upvalues> int MoxLua_BoundEngineCall(lua_State* L)
{
    const LuaBinding& binding = MoxLua_BindingOf<upvalues>(L);
    LuaEngineState* state = binding.engine;
    MoxLua_EnterEngineCall(state);
    int results;
    try
    {
        if constexpr (std::is_same_v<decltype(function), LuaBoundFunction>)
            results = function(L, binding);
        else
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

// A row of either form, as a table of rows lists it.
struct LuaEngineCallRow
{
    const char* name;
    lua_CFunction func = nullptr;
    LuaBoundFunction bound = nullptr;

    constexpr LuaEngineCallRow(const char* rowName, lua_CFunction function)
        : name(rowName), func(function)
    {}
    constexpr LuaEngineCallRow(const char* rowName, LuaBoundFunction function)
        : name(rowName), bound(function)
    {}
    // The null row that ends a table.
    constexpr LuaEngineCallRow(std::nullptr_t, std::nullptr_t) : name(nullptr) {}
};

namespace LuaEngineCallRowsDetail {

constexpr LuaBoundFunction BoundOf(const luaL_Reg&)
{
    return nullptr;
}

constexpr LuaBoundFunction BoundOf(const LuaEngineCallRow& row)
{
    return row.bound;
}

template <lua_CFunction func, LuaBoundFunction bound, int upvalues> constexpr lua_CFunction Wrap()
{
    if constexpr (bound != nullptr)
        return MoxLua_BoundEngineCall<bound, upvalues>;
    else
        return MoxLua_BoundEngineCall<func, upvalues>;
}

template <const auto& rows, int upvalues, size_t... index>
constexpr luaL_Reg kRows[] = {
    {rows[index].name, Wrap<rows[index].func, BoundOf(rows[index]), upvalues>()}...,
    {nullptr, nullptr}};

template <const auto& rows, int upvalues, size_t... index>
constexpr const luaL_Reg* Rows(std::index_sequence<index...>)
{
    return kRows<rows, upvalues, index...>;
}

template <const auto& rows, size_t... index>
constexpr luaL_Reg kBindingRows[] = {{rows[index].name, MoxLua_Binding<rows[index].func>}...,
                                     {nullptr, nullptr}};

template <const auto& rows, size_t... index>
constexpr const luaL_Reg* BindingRows(std::index_sequence<index...>)
{
    return kBindingRows<rows, index...>;
}

} // namespace LuaEngineCallRowsDetail

// The rows of the constant table `rows` (luaL_Reg or LuaEngineCallRow, ending in a null
// row), each run as an engine
// call: a table whose rows take or give scene objects registers this, with
// MoxLua_RegisterTable and the same number of `upvalues`, so that a row added later cannot
// be left out.
template <const auto& rows, int upvalues = 0>
constexpr const luaL_Reg* MoxLua_EngineCallRows =
    LuaEngineCallRowsDetail::Rows<rows, upvalues>(std::make_index_sequence<std::size(rows) - 1>());

// The rows of the constant table `rows` (luaL_Reg, ending in a null row), each run as a
// binding (MoxLua_Binding): every table that is not one of engine calls registers this,
// its metamethods included.
template <const auto& rows>
constexpr const luaL_Reg* MoxLua_BindingRows =
    LuaEngineCallRowsDetail::BindingRows<rows>(std::make_index_sequence<std::size(rows) - 1>());

} // namespace Mox
