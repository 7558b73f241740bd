// Feeds arbitrary bytes to the saved-value reader. Whatever it reads must be a table of
// storable pairs: saving it again and reading that back gives as many pairs.
#include "ValueFileLua.h"
#include "foundation/MemoryStream.h"
#include "script/MoxValueFile.h"

#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

int ReadProtected(lua_State* L)
{
    Mox::Mox_PushValueFile(L, *static_cast<Mox::IStream*>(lua_touserdata(L, 1)));
    return 1;
}

// Reads the stream into a table on top of the stack; traps when the reader raised.
void Read(lua_State* L, Mox::IStream& stream)
{
    lua_pushcfunction(L, ReadProtected);
    lua_pushlightuserdata(L, &stream);
    if (lua_pcall(L, 1, 1, 0) != 0)
        __builtin_trap();
}

// Saves every pair of the table on top; counts them.
int SaveAll(lua_State* L, Mox::IStream& out)
{
    int pairs = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        if (lua_type(L, -2) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -2)))
            __builtin_trap();
        if (!Mox::Mox_SaveValue(L, out, -2) || !Mox::Mox_SaveValue(L, out, -1))
            __builtin_trap();
        lua_pop(L, 1);
        ++pairs;
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MoxFuzz::ValueFileLua lua;
    Mox::MemoryStream input;
    if (size > 0)
    {
        char* bytes = new char[size];
        std::memcpy(bytes, data, size);
        input.SetData(bytes, unsigned(size));
    }
    Read(lua.L, input);

    Mox::MemoryStream saved;
    const int pairs = SaveAll(lua.L, saved);
    if (saved.length > 0 && !saved.SetPosition(0))
        __builtin_trap();
    Read(lua.L, saved);
    lua_pushnil(lua.L);
    int reread = 0;
    while (lua_next(lua.L, -2) != 0)
    {
        lua_pop(lua.L, 1);
        ++reread;
    }
    if (reread != pairs)
        __builtin_trap();
    return 0;
}
