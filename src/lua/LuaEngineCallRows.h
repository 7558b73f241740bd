#pragma once
#include "lua/LuaEngineState.h"

#include <lua.hpp>

#include <cstddef>
#include <iterator>
#include <utility>

namespace Mox {

namespace LuaEngineCallRowsDetail {

template <const auto& rows, size_t... index>
constexpr luaL_Reg kRows[] = {{rows[index].name, MoxLua_EngineCall<rows[index].func>}...,
                              {nullptr, nullptr}};

template <const auto& rows, size_t... index>
constexpr const luaL_Reg* Rows(std::index_sequence<index...>)
{
    return kRows<rows, index...>;
}

} // namespace LuaEngineCallRowsDetail

// The rows of the constant table `rows` (ending in a null row), each run as an engine
// call: a table whose rows take or give scene objects registers this, so that a row added
// later cannot be left out.
template <const auto& rows>
constexpr const luaL_Reg* MoxLua_EngineCallRows =
    LuaEngineCallRowsDetail::Rows<rows>(std::make_index_sequence<std::size(rows) - 1>());

} // namespace Mox
