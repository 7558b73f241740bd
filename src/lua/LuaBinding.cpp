#include "lua/LuaBinding.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Mox {

namespace {

// Its address is the registry key of the state's HandleTables.
const char kHandleTablesKey = 0;

// The metatable of every registered table, remembered once per state so that checking or
// pushing a handle compares pointers where luaL_checkudata would hash the table's name on
// every call. Bindings pass their table's name constant, so an entry is found by the
// name's address alone; a name met at a new address is matched by its text once and then
// remembered under that address too. Plain data in a userdata, so it stays readable while
// other finalisers run as the state closes.
struct HandleTables
{
    struct Entry
    {
        const char* nameAddress; // null: a free slot
        const char* name;        // the state's interned copy, anchored by the registry
        const void* metatable;
        int reference; // the metatable's reference in the registry, for pushing
    };
    // Room for every table and a few name constants each; a state with more still works
    // and only looks the rest up by name.
    static constexpr size_t kSlots = 128;
    Entry slots[kSlots];
    size_t used;
    // Set when the state closes: from then on the block is never cached again.
    bool closing;

    static size_t Home(const char* nameAddress)
    {
        return (reinterpret_cast<uintptr_t>(nameAddress) >> 3) % kSlots;
    }

    const Entry* Find(const char* table) const
    {
        for (size_t step = 0, slot = Home(table); step < kSlots; ++step, slot = (slot + 1) % kSlots)
        {
            const Entry& entry = slots[slot];
            if (!entry.nameAddress)
                return nullptr;
            if (entry.nameAddress == table)
                return &entry;
        }
        return nullptr;
    }

    // The entry remembering `table` as a name of an already known table, if any.
    const Entry* FindByText(const char* table) const
    {
        for (const Entry& entry : slots)
            if (entry.nameAddress && std::strcmp(entry.name, table) == 0)
                return &entry;
        return nullptr;
    }

    bool Full() const { return used == kSlots; }

    // Remembers `entry`; false when every slot is taken.
    bool Add(const Entry& entry)
    {
        if (Full())
            return false;
        for (size_t step = 0, slot = Home(entry.nameAddress); step < kSlots;
             ++step, slot = (slot + 1) % kSlots)
        {
            if (!slots[slot].nameAddress)
            {
                slots[slot] = entry;
                ++used;
                return true;
            }
        }
        return false;
    }
};

// The HandleTables of the state last asked, found by the address of its registry, which
// no two live states share: most calls then skip the registry lookup. The block's
// finaliser, run only as its state closes, drops it, so a later state whose registry comes
// to the same address never finds a freed block here.
struct LastHandleTables
{
    const void* registry = nullptr;
    HandleTables* tables = nullptr;
};
thread_local LastHandleTables lastHandleTables;

// The metatable each table name (by address) was last checked against, in a live state.
// While a state lives its remembered metatables cannot move or be freed, and objects never
// cross states, so a handle whose metatable is the one found here for the name is that
// table's handle without asking the state. Emptied whenever a state closes, so no address
// of a freed metatable stays.
struct CheckedMetatable
{
    const char* table = nullptr;
    const void* metatable = nullptr;
};
constexpr size_t kCheckedSlots = 64;
thread_local CheckedMetatable checkedMetatables[kCheckedSlots];

CheckedMetatable& CheckedSlotOf(const char* table)
{
    return checkedMetatables[(reinterpret_cast<uintptr_t>(table) >> 3) % kCheckedSlots];
}

int HandleTables_Gc(lua_State* L)
{
    auto* tables = static_cast<HandleTables*>(lua_touserdata(L, 1));
    tables->closing = true;
    if (lastHandleTables.tables == tables)
        lastHandleTables = LastHandleTables();
    for (CheckedMetatable& checked : checkedMetatables)
        checked = CheckedMetatable();
    return 0;
}

HandleTables* GetHandleTables(lua_State* L)
{
    const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
    if (lastHandleTables.registry == registry)
        return lastHandleTables.tables;
    lua_pushlightuserdata(L, const_cast<char*>(&kHandleTablesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* tables = static_cast<HandleTables*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!tables)
    {
        lua_pushlightuserdata(L, const_cast<char*>(&kHandleTablesKey));
        tables = static_cast<HandleTables*>(lua_newuserdata(L, sizeof(HandleTables)));
        std::memset(tables, 0, sizeof(HandleTables));
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, HandleTables_Gc);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // Finalisers of other objects may still check handles while the state closes; they
    // find the block through the registry, which stands until the very end.
    if (!tables->closing)
        lastHandleTables = {registry, tables};
    return tables;
}

// The remembered metatable of `table`, learning a new address of a known name, or a
// table registered by other means, on first use. Null when there is no such table or no
// room to remember it: the caller then goes by name, as Lua itself would.
const HandleTables::Entry* FindHandleTable(lua_State* L, const char* table)
{
    HandleTables* tables = GetHandleTables(L);
    if (const HandleTables::Entry* entry = tables->Find(table))
        return entry;
    if (const HandleTables::Entry* known = tables->FindByText(table))
    {
        HandleTables::Entry alias = *known;
        alias.nameAddress = table;
        return tables->Add(alias) ? tables->Find(table) : known;
    }
    if (tables->Full())
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return nullptr;
    }
    HandleTables::Entry entry;
    entry.nameAddress = table;
    entry.metatable = lua_topointer(L, -1);
    entry.reference = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, table);
    entry.name = lua_tostring(L, -1);
    luaL_ref(L, LUA_REGISTRYINDEX);
    tables->Add(entry);
    return tables->Find(table);
}

uint32_t ColorChannel(double value)
{
    const double scaled = value * 255.0;
    // Negative values, NaN and infinity give 0. fmod cuts the whole part to its low byte
    // where a cast of a huge value to an integer would be undefined.
    if (!std::isfinite(scaled) || !(scaled >= 1.0))
        return 0;
    return uint32_t(std::fmod(std::trunc(scaled), 256.0));
}

} // namespace

float MoxLua_CheckFloat(lua_State* L, int index)
{
    return float(luaL_checknumber(L, index));
}

int MoxLua_CheckInteger(lua_State* L, int index)
{
    return int(luaL_checkinteger(L, index));
}

bool MoxLua_CheckFlag(lua_State* L, int index)
{
    return luaL_checkinteger(L, index) != 0;
}

bool MoxLua_ToTruth(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

uint32_t MoxLua_CheckColor(lua_State* L, int first)
{
    uint32_t word = 0;
    for (int channel = 0; channel < 4; ++channel)
        word |= ColorChannel(luaL_checknumber(L, first + channel)) << (8 * channel);
    return word;
}

bool MoxLua_HasArgument(lua_State* L, int index)
{
    return lua_gettop(L) >= index;
}

namespace {

// What a handle's block holds. The debug library can hang any metatable on any userdata,
// so a block also remembers the metatable it was made with, which no script can write:
// a handle of one table dressed in another's metatable (the engine object given the
// GameObject metatable, say) is then refused, not read as the other's object.
struct PlainHandle
{
    void* object;
    const void* metatable; // the metatable the block was made with
};

// A block of `objectSize` bytes of object after the handle's own fields: plain handles
// have none, their object lives elsewhere.
size_t HandleBlockSize(size_t objectSize)
{
    return sizeof(PlainHandle) + objectSize;
}

// What a counted handle's block holds.
struct CountedHandle
{
    void* object;
    const void* metatable;        // as in PlainHandle
    const unsigned int* releases; // null: the owner is never released
    unsigned int count;           // *releases when the handle was made
};

// A new userdata of `size` bytes with the registry metatable `table`; the metatable's
// address is written after the object's.
void* NewHandleBlock(lua_State* L, size_t size, const char* table)
{
    const HandleTables::Entry* entry = FindHandleTable(L, table);
    void* block = lua_newuserdata(L, size);
    if (entry)
        lua_rawgeti(L, LUA_REGISTRYINDEX, entry->reference);
    else
        lua_getfield(L, LUA_REGISTRYINDEX, table);
    static_cast<PlainHandle*>(block)->metatable = lua_topointer(L, -1);
    lua_setmetatable(L, -2);
    return block;
}

// The block at `index` when it carries the metatable `table`, was made with it and holds
// exactly `size` bytes: only a block of the handle's own size holds what a handle holds.
void* ToHandleBlock(lua_State* L, int index, const char* table, size_t size)
{
    void* block = lua_touserdata(L, index);
    // A light userdata has no block of its own: its length reads as 0, never `size`.
    if (!block || lua_objlen(L, index) != size || !lua_getmetatable(L, index))
        return nullptr;
    const void* metatable = lua_topointer(L, -1);
    if (static_cast<const PlainHandle*>(block)->metatable != metatable)
    {
        lua_pop(L, 1);
        return nullptr;
    }
    CheckedMetatable& checked = CheckedSlotOf(table);
    // Seen before with this very metatable: no need to ask the state.
    bool same = checked.table == table && checked.metatable == metatable;
    if (!same)
    {
        if (const HandleTables::Entry* entry = FindHandleTable(L, table))
        {
            same = metatable == entry->metatable;
            if (same && !GetHandleTables(L)->closing)
                checked = {table, metatable};
        }
        else
        {
            lua_getfield(L, LUA_REGISTRYINDEX, table);
            same = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return same ? block : nullptr;
}

} // namespace

void MoxLua_PushHandle(lua_State* L, void* object, const char* table)
{
    if (!object)
    {
        lua_pushnil(L);
        return;
    }
    static_cast<PlainHandle*>(NewHandleBlock(L, sizeof(PlainHandle), table))->object = object;
}

void* MoxLua_NewInlineHandle(lua_State* L, size_t objectSize, const char* table)
{
    auto* handle = static_cast<PlainHandle*>(NewHandleBlock(L, HandleBlockSize(objectSize), table));
    // Lua aligns a block for any plain type, and the handle's fields keep that alignment.
    void* object = handle + 1;
    std::memset(object, 0, objectSize);
    handle->object = object;
    return object;
}

void* MoxLua_ToHandle(lua_State* L, int index, const char* table, size_t objectSize)
{
    void* block = ToHandleBlock(L, index, table, HandleBlockSize(objectSize));
    return block ? static_cast<PlainHandle*>(block)->object : nullptr;
}

void* MoxLua_ToHandleWith(lua_State* L, int index, int metatable, size_t objectSize)
{
    // Only NewHandleBlock writes a handle's block, and it writes there the metatable the
    // handle was made with: a block of a handle's size that names this metatable holds
    // this table's object, whatever the debug library has hung on it since.
    // A light userdata has no block of its own: its length reads as 0, never the size.
    auto* block = static_cast<PlainHandle*>(lua_touserdata(L, index));
    if (!block || lua_objlen(L, index) != HandleBlockSize(objectSize) ||
        block->metatable != lua_topointer(L, metatable))
        return nullptr;
    return block->object;
}

void MoxLua_ClearHandle(lua_State* L, int index, const char* table, size_t objectSize)
{
    if (auto* block =
            static_cast<PlainHandle*>(ToHandleBlock(L, index, table, HandleBlockSize(objectSize))))
        block->object = nullptr;
}

void* MoxLua_CheckHandle(lua_State* L, int index, const char* table, size_t objectSize)
{
    if (void* object = MoxLua_ToHandle(L, index, table, objectSize))
        return object;
    // The argument error luaL_checkudata raises, word for word.
    luaL_typerror(L, index, table);
    return nullptr;
}

void MoxLua_PushCountedHandle(lua_State* L, void* object, const char* table,
                              const unsigned int* releases)
{
    if (!object)
    {
        lua_pushnil(L);
        return;
    }
    auto* handle = static_cast<CountedHandle*>(NewHandleBlock(L, sizeof(CountedHandle), table));
    handle->object = object;
    handle->releases = releases;
    handle->count = releases ? *releases : 0;
}

void* MoxLua_CheckCountedHandle(lua_State* L, int index, const char* table, const char* owner)
{
    auto* handle =
        static_cast<CountedHandle*>(ToHandleBlock(L, index, table, sizeof(CountedHandle)));
    if (!handle)
    {
        luaL_typerror(L, index, table);
        return nullptr;
    }
    if (handle->releases && *handle->releases != handle->count)
        luaL_error(L, "%s was released with its %s", table, owner);
    return handle->object;
}

void MoxLua_RegisterTable(lua_State* L, const char* table, const luaL_Reg* methods,
                          const luaL_Reg* metamethods, int upvalues)
{
    luaL_openlib(L, table, methods, upvalues);
    luaL_newmetatable(L, table);
    luaL_openlib(L, nullptr, metamethods, 0);
    // Remembered now, before any script runs, so that later handle checks compare with
    // this very table whatever becomes of the registry's entry under the name.
    FindHandleTable(L, table);
    // Methods are reached through the handle, and __metatable keeps scripts from
    // replacing a handle's metatable.
    lua_pushlstring(L, "__index", 7);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pushlstring(L, "__metatable", 11);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void MoxLua_RememberMetatable(lua_State* L, const void* key)
{
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void MoxLua_PushMetatable(lua_State* L, const void* key)
{
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

namespace {

// Where a value's block keeps the address of its metatable: after the numbers, aligned.
size_t ValueMarkOffset(size_t size)
{
    return (size + alignof(const void*) - 1) / alignof(const void*) * alignof(const void*);
}

size_t ValueBlockSize(size_t size)
{
    return ValueMarkOffset(size) + sizeof(const void*);
}

} // namespace

void* MoxLua_NewValue(lua_State* L, size_t size, const void* key)
{
    MoxLua_PushMetatable(L, key);
    void* block = MoxLua_NewValueWith(L, size, -1);
    lua_remove(L, -2);
    return block;
}

void* MoxLua_NewValueWith(lua_State* L, size_t size, int metatable)
{
    if (metatable < 0 && metatable > LUA_REGISTRYINDEX)
        --metatable; // the new block now sits above it
    void* block = lua_newuserdata(L, ValueBlockSize(size));
    const void* mark = lua_topointer(L, metatable);
    std::memcpy(static_cast<char*>(block) + ValueMarkOffset(size), &mark, sizeof(mark));
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    return block;
}

void* MoxLua_ToValue(lua_State* L, int index, const void* key, size_t size)
{
    // Counted from the bottom, so that pushing the metatable leaves it in place.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    MoxLua_PushMetatable(L, key);
    void* block = MoxLua_ToValueWith(L, index, -1, size);
    lua_pop(L, 1);
    return block;
}

void* MoxLua_ToValueWith(lua_State* L, int index, int metatable, size_t size)
{
    // A light userdata has no block of its own: its length reads as 0, never a value's.
    void* block = lua_touserdata(L, index);
    if (!block || lua_objlen(L, index) != ValueBlockSize(size))
        return nullptr;
    const void* mark;
    std::memcpy(&mark, static_cast<const char*>(block) + ValueMarkOffset(size), sizeof(mark));
    return mark && mark == lua_topointer(L, metatable) ? block : nullptr;
}

} // namespace Mox
