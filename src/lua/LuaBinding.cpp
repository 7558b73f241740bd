#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "lua/LuaEngineState.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace Mox {

namespace {

// Its address is the registry key of the state's bindings keeper.
const char kBindingsKey = 0;

// The metatable of every registered table, remembered once per state so that checking or
// pushing a handle compares pointers where luaL_checkudata would hash the table's name on
// every call. Bindings pass their table's name constant, so an entry is found by the
// name's address alone; a name met at a new address is matched by its text once and then
// remembered under that address too.
//
// Scripts reach the registry (debug.getregistry) and may put anything in any of its slots,
// so nothing the engine relies on lives there. The registry holds only a C closure, the
// keeper, whose one upvalue is this block; the block's environment table holds the
// metatables themselves (under their slot number, their name and the keys of values).
// The debug library never reads or writes the upvalues of a C function, so no script
// reaches the block, its environment or its metatable: the most a script can do is drop
// the keeper, and then the block's finaliser, which it cannot take away either, forgets
// the cached addresses before the metatables can go. A new, empty block then knows no
// table: handles made from then on carry no metatable and checks by name refuse every
// value, so nothing is misread. The block is plain data, so it stays readable while other
// finalisers run as the state closes.
struct HandleTables
{
    struct Entry
    {
        const char* nameAddress; // null: a free slot
        const char* name;        // the state's interned copy, anchored by the environment
        const void* metatable;
        int slot; // the metatable's index in the environment, for pushing
    };
    // Room for every table and a few name constants each; a state with more still works
    // and only looks the rest up by name.
    static constexpr size_t kSlots = 128;
    Entry slots[kSlots];
    size_t used;
    int metatables; // the environment's highest slot
    // Set when the block is finalised: from then on no check caches its metatables.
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

// The metatable each table name (by address) was last checked against, in a live state.
// While a state's bindings live their metatables cannot move or be freed, and objects
// never cross states, so a handle whose metatable is the one found here for the name is
// that table's handle without asking the state. Emptied whenever bindings are finalised,
// as their state closes or a script drops their keeper, so no address of a freed
// metatable stays.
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
    static_cast<HandleTables*>(lua_touserdata(L, 1))->closing = true;
    for (CheckedMetatable& checked : checkedMetatables)
        checked = CheckedMetatable();
    return 0;
}

// Does nothing when called: it only carries the bindings as its upvalue.
int KeepBindings(lua_State*)
{
    return 0;
}

// Pushes the state's bindings block and answers it, making it when the registry holds no
// keeper. The block stays on the stack while its entries are used: a finaliser run by an
// allocation may drop the keeper.
HandleTables* PushHandleTables(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kBindingsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, -1) == KeepBindings)
    {
        lua_getupvalue(L, -1, 1);
        lua_remove(L, -2);
        return static_cast<HandleTables*>(lua_touserdata(L, -1));
    }
    lua_pop(L, 1);
    auto* tables = static_cast<HandleTables*>(lua_newuserdata(L, sizeof(HandleTables)));
    std::memset(tables, 0, sizeof(HandleTables));
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, HandleTables_Gc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_newtable(L);
    lua_setfenv(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&kBindingsKey));
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, KeepBindings, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return tables;
}

// The bindings block, for reading its entries before anything else runs.
HandleTables* GetHandleTables(lua_State* L)
{
    HandleTables* tables = PushHandleTables(L);
    lua_pop(L, 1);
    return tables;
}

// The remembered metatable of `table` in `tables`, learning a new address of a known name
// on first use. Null when no table of that name is known or there is no room to remember
// it: the caller then goes by name.
const HandleTables::Entry* FindHandleTable(HandleTables* tables, const char* table)
{
    if (const HandleTables::Entry* entry = tables->Find(table))
        return entry;
    const HandleTables::Entry* known = tables->FindByText(table);
    if (!known)
        return nullptr;
    HandleTables::Entry alias = *known;
    alias.nameAddress = table;
    return tables->Add(alias) ? tables->Find(table) : known;
}

// Pushes the metatable registered as `table`, or nil when no table of that name was
// registered in this state.
void PushRegisteredMetatable(lua_State* L, const char* table)
{
    HandleTables* tables = PushHandleTables(L);
    lua_getfenv(L, -1);
    if (const HandleTables::Entry* entry = FindHandleTable(tables, table))
        lua_rawgeti(L, -1, entry->slot);
    else
    {
        lua_pushstring(L, table);
        lua_rawget(L, -2);
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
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

float MoxLua_CheckFiniteFloat(lua_State* L, int index)
{
    const float value = MoxLua_CheckFloat(L, index);
    luaL_argcheck(L, std::isfinite(value), index, "finite number expected");
    return value;
}

void MoxLua_CheckFinite(lua_State* L, int index, const float* values, int count)
{
    for (int at = 0; at < count; ++at)
    {
        if (!std::isfinite(values[at]))
            luaL_argerror(L, index, "finite numbers expected");
    }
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
using PlainHandle = LuaHandleBlock;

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
    PushRegisteredMetatable(L, table);
    void* block = lua_newuserdata(L, size);
    lua_insert(L, -2);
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
        HandleTables* tables = GetHandleTables(L);
        if (const HandleTables::Entry* entry = FindHandleTable(tables, table))
        {
            same = metatable == entry->metatable;
            if (same && !tables->closing)
                checked = {table, metatable};
        }
        else
        {
            PushRegisteredMetatable(L, table);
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
    return MoxLua_ToHandleMadeWith(L, index, lua_topointer(L, metatable), objectSize);
}

void* MoxLua_NewInlineHandleWith(lua_State* L, size_t objectSize, int metatable,
                                 const void* address)
{
    if (metatable < 0 && metatable > LUA_REGISTRYINDEX)
        --metatable; // the new block now sits above it
    auto* handle = static_cast<PlainHandle*>(lua_newuserdata(L, HandleBlockSize(objectSize)));
    handle->metatable = address;
    lua_pushvalue(L, metatable);
    lua_setmetatable(L, -2);
    void* object = handle + 1;
    std::memset(object, 0, objectSize);
    handle->object = object;
    return object;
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

std::shared_ptr<void>& MoxLua_NewSharedHandle(lua_State* L, const char* table)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state)
        luaL_error(L, "%s is made only in the engine's script state", table);
    auto* handle = static_cast<PlainHandle*>(NewHandleBlock(L, sizeof(PlainHandle), table));
    handle->object = nullptr;
    // A handle without its table's metatable could never be used, and only the table's
    // finaliser gives a share up before the state closes: it gets none.
    if (!lua_getmetatable(L, -1))
        luaL_error(L, "%s cannot be made without its metatable", table);
    lua_pop(L, 1);
    // A block Lua freed unfinalised may have left its share under this address: it is
    // given up now, as nothing can reach it.
    std::shared_ptr<void>& share = state->handleShares[handle];
    share.reset();
    handle->object = &share;
    return share;
}

void* MoxLua_CheckSharedHandle(lua_State* L, int index, const char* table)
{
    const auto* share = static_cast<std::shared_ptr<void>*>(MoxLua_ToHandle(L, index, table));
    if (share && *share)
        return share->get();
    luaL_typerror(L, index, table);
    return nullptr;
}

void MoxLua_ReleaseSharedHandleWith(lua_State* L, int index, int metatable)
{
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    if (!state || !MoxLua_ToHandleWith(L, index, metatable))
        return;
    auto* handle = static_cast<PlainHandle*>(lua_touserdata(L, index));
    handle->object = nullptr;
    state->handleShares.erase(handle);
}

void MoxLua_PushBinding(lua_State* L, int upvalues)
{
    auto* binding = static_cast<LuaBinding*>(lua_newuserdata(L, sizeof(LuaBinding)));
    binding->engine = MoxLua_EngineStateOf(L);
    for (int upvalue = 0; upvalue < LuaBinding::kMaxUpvalues; ++upvalue)
    {
        const int index = upvalue - upvalues - 1;
        binding->metatables[upvalue] =
            upvalue < upvalues && lua_istable(L, index) ? lua_topointer(L, index) : nullptr;
    }
}

void MoxLua_RegisterTable(lua_State* L, const char* table, const luaL_Reg* methods,
                          const luaL_Reg* metamethods, int upvalues)
{
    MoxLua_PushBinding(L, upvalues);
    luaL_openlib(L, table, methods, upvalues + 1);
    MoxLua_PushTableMetatable(L, table);
    luaL_openlib(L, nullptr, metamethods, 0);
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

void MoxLua_PushTableMetatable(lua_State* L, const char* table)
{
    PushRegisteredMetatable(L, table);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    HandleTables* tables = PushHandleTables(L);
    lua_getfenv(L, -1);
    lua_newtable(L);
    // Under its name, where the environment anchors the name's interned copy.
    lua_pushstring(L, table);
    const char* name = lua_tostring(L, -1);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    if (!tables->Full())
    {
        const int slot = ++tables->metatables;
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, slot);
        tables->Add({table, name, lua_topointer(L, -1), slot});
    }
    // Scripts and Lua's own luaL_checkudata find it under its name, as ever; the engine
    // never reads that entry back.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, table);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void MoxLua_RememberMetatable(lua_State* L, const void* key)
{
    PushHandleTables(L);
    lua_getfenv(L, -1);
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -4);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void MoxLua_PushMetatable(lua_State* L, const void* key)
{
    PushHandleTables(L);
    lua_getfenv(L, -1);
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, -2);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void* MoxLua_NewValue(lua_State* L, size_t size, const void* key)
{
    MoxLua_PushMetatable(L, key);
    void* block = MoxLua_NewValueWith(L, size, -1);
    lua_remove(L, -2);
    return block;
}

void* MoxLua_NewValueWith(lua_State* L, size_t size, int metatable)
{
    return MoxLua_NewValueMadeWith(L, size, metatable, lua_topointer(L, metatable));
}

void* MoxLua_NewValueMadeWith(lua_State* L, size_t size, int metatable, const void* address)
{
    if (metatable < 0 && metatable > LUA_REGISTRYINDEX)
        --metatable; // the new block now sits above it
    void* block = lua_newuserdata(L, MoxLua_ValueBlockSize(size));
    std::memcpy(static_cast<char*>(block) + MoxLua_ValueMarkOffset(size), &address,
                sizeof(address));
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
    return MoxLua_ToValueMadeWith(L, index, lua_topointer(L, metatable), size);
}

} // namespace Mox
