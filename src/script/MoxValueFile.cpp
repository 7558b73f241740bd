#include "script/MoxValueFile.h"
#include "foundation/AtomicFileSave.h"
#include "foundation/FileStream.h"
#include "foundation/NameInFolder.h"
#include "foundation/RegularFile.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineState.h"
#include "render/IRenderManager.h"
#include "script/MoxEngineTable.h"
#include "script/MoxMatrixTable.h"
#include "script/MoxVectorTable.h"

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace Mox {

namespace {

constexpr unsigned kVectorFloats = 3;
constexpr unsigned kMatrixFloats = 16;

constexpr char kCouldNotSave[] = "ERROR: Mox:SaveToFile(%s) - could not save file!\n";
constexpr char kNoTable[] = "ERROR: Mox:SaveToFile -> no table\n";
constexpr char kWritingValue[] = "ERROR: Mox:SaveToFile() - writing value!\n";
constexpr char kSaveNil[] = "ERROR: Mox:SaveToFile() - attempt to save nil! (skipping)\n";
constexpr char kSaveTable[] =
    "ERROR: Mox:SaveToFile() - attempt to save table in table! (skipping)\n";
constexpr char kSaveFunction[] = "ERROR: Mox:SaveToFile() - attempt to save function! (skipping)\n";
constexpr char kSaveThread[] = "ERROR: Mox:SaveToFile() - attempt to save thread! (skipping)\n";
constexpr char kSaveUnsupported[] =
    "ERROR: Mox:SaveToFile() - attempt to save an unsupported type! (skipping)\n";
constexpr char kCouldNotOpen[] = "ERROR: Mox:LoadFromFile(%s) - could not open file!\n";
constexpr char kUnknownType[] = "ERROR: Mox:LoadFromFile() - unknown type!\n";

bool WriteFloats(IStream& stream, const float* values, unsigned count)
{
    for (unsigned index = 0; index < count; ++index)
        if (!stream.WriteFloat(values[index]))
            return false;
    return true;
}

int SaveUserdata(lua_State* L, IStream& stream, int index)
{
    if (!lua_getmetatable(L, index))
        return 0;
    lua_pop(L, 1);
    if (const float* m = MoxLua_ToMatrix(L, index))
        return stream.WriteUShort(kValueFileMatrix) && WriteFloats(stream, m, kMatrixFloats);
    if (const float* v = MoxLua_ToVector(L, index))
        return stream.WriteUShort(kValueFileVector) && WriteFloats(stream, v, kVectorFloats);
    std::fputs(kSaveUnsupported, stdout);
    return 0;
}

// The folder in the documents folder that holds the file a script names, reached without
// leaving the documents folder; not open when the name is refused, its folder cannot be
// reached or the host never gave a documents folder.
FileDescriptor OpenDocumentsFolderOf(IRenderManager& manager, const char* name, size_t length,
                                     std::string& leaf)
{
    const CString folder = manager.GetDocumentsPath();
    if (folder.Length() == 0)
        return FileDescriptor();
    return OpenFolderOfName(folder.Data(), name, length, leaf);
}

enum class SaveResult
{
    saved,
    failed,  // nothing changed; the could-not-save message is printed
    refused, // a value could not be stored; nothing changed
};

// Whether Mox_SaveValue can store the value at all, so that a write that fails on a
// storable value is told apart from a value the file has no tag for.
bool IsStorable(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
        return true;
    case LUA_TUSERDATA:
        return MoxLua_ToMatrix(L, index) || MoxLua_ToVector(L, index);
    default:
        return false;
    }
}

// The bytes of a save, gathered in memory while the table is walked: the walk runs script
// code (a check that allocates may run a finaliser, which may raise), so the file is made
// only after it, with no Lua call left.
class SaveBytes : public IStream
{
public:
    bool Write(char const* bytes, unsigned int n) override
    {
        // Out of memory is a write that failed, as a full disk is: never an exception
        // through the Lua frames that run the walk.
        try
        {
            bytes_.append(bytes, n);
        }
        catch (const std::exception&)
        {
            return false;
        }
        return true;
    }
    bool Read(char*, unsigned int) override { return false; }
    unsigned int GetPosition() override { return 0; }
    bool SetPosition(unsigned int) override { return false; }

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// What the walk over a table leaves for the file.
struct SaveWalk
{
    SaveBytes bytes;
    SaveResult result = SaveResult::saved;
};

// Writes every pair of the table at 1 into the SaveWalk at 2, as items. Run protected and
// owning nothing, so that whatever raises in it leaves no file and no open descriptor.
int WalkTableProtected(lua_State* L)
{
    auto& walk = *static_cast<SaveWalk*>(lua_touserdata(L, 2));
    lua_pushnil(L);
    while (lua_next(L, 1) != 0)
    {
        const int keyIndex = lua_gettop(L) - 1;
        const int valueIndex = lua_gettop(L);
        if (!Mox_SaveValue(L, walk.bytes, keyIndex) || !Mox_SaveValue(L, walk.bytes, valueIndex))
        {
            // A write that failed on storable values is a failed save, not the script's fault.
            const bool storable = IsStorable(L, keyIndex) && IsStorable(L, valueIndex);
            walk.result = storable ? SaveResult::failed : SaveResult::refused;
            return 0;
        }
        lua_pop(L, 1);
    }
    return 0;
}

// Replaces the file `name` in `folder` with `bytes`, whole or not at all.
SaveResult WriteSave(int folder, const std::string& name, const std::string& bytes)
{
    if (bytes.size() > UINT_MAX)
        return SaveResult::failed;
    AtomicFileSave save(folder, name.c_str());
    if (!save.Open() || !save.Stream().Write(bytes.data(), unsigned(bytes.size())))
        return SaveResult::failed;
    return save.Commit() ? SaveResult::saved : SaveResult::failed;
}

enum class ItemRead
{
    read,
    end,    // no further tag: the end of the file, or a lone byte before it
    broken, // an unknown tag or a payload cut short; nothing was pushed
};

// The text up to its NUL, gathered in a buffer that grows by doubling: a long string
// in a damaged file costs time in proportion to its length.
bool ReadText(IStream& stream, std::string& text)
{
    char byte;
    while (stream.Read(&byte, 1))
    {
        if (byte == '\0')
            return true;
        text.push_back(byte);
    }
    return false;
}

bool ReadFloats(IStream& stream, float* out, unsigned count)
{
    for (unsigned index = 0; index < count; ++index)
        if (!stream.ReadFloat(out[index]))
            return false;
    return true;
}

// Pushes one item's value; pushes nothing unless it answers `read`.
ItemRead ReadItem(lua_State* L, IStream& stream)
{
    unsigned short tag;
    if (!stream.ReadUShort(tag))
        return ItemRead::end;
    switch (tag)
    {
    case kValueFileNumber:
    {
        float number;
        if (!stream.ReadFloat(number))
            return ItemRead::broken;
        lua_pushnumber(L, number);
        return ItemRead::read;
    }
    case kValueFileBoolean:
    {
        char flag;
        if (!stream.ReadByte(flag))
            return ItemRead::broken;
        lua_pushboolean(L, flag != 0);
        return ItemRead::read;
    }
    case kValueFileString:
    {
        std::string text;
        if (!ReadText(stream, text))
            return ItemRead::broken;
        lua_pushlstring(L, text.data(), text.size());
        return ItemRead::read;
    }
    case kValueFileMatrix:
    case kValueFileVector:
    {
        const bool matrix = tag == kValueFileMatrix;
        const unsigned count = matrix ? kMatrixFloats : kVectorFloats;
        float values[kMatrixFloats];
        if (!ReadFloats(stream, values, count))
            return ItemRead::broken;
        if (matrix)
            MoxLua_PushMatrix(L, values);
        else
            MoxLua_PushVector(L, values[0], values[1], values[2]);
        return ItemRead::read;
    }
    default:
        // The payload's length is unknown, so nothing after it can be trusted.
        std::fputs(kUnknownType, stdout);
        return ItemRead::broken;
    }
}

// Lua's own table may not take NaN as a key: lua_rawset would raise.
bool IsNaNKey(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TNUMBER && std::isnan(lua_tonumber(L, index));
}

int ReadValuesProtected(lua_State* L)
{
    IStream& stream = *static_cast<IStream*>(lua_touserdata(L, 1));
    Mox_PushValueFile(L, stream);
    return 1;
}

} // namespace

int Mox_SaveValue(lua_State* L, IStream& stream, int index)
{
    // The value checks push, which would move a relative index.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    switch (lua_type(L, index))
    {
    case LUA_TBOOLEAN:
        return stream.WriteUShort(kValueFileBoolean) &&
               stream.WriteByte(lua_toboolean(L, index) ? 1 : 0);
    case LUA_TNUMBER:
        return stream.WriteUShort(kValueFileNumber) &&
               stream.WriteFloat(float(lua_tonumber(L, index)));
    case LUA_TSTRING:
        // The file keeps a string up to its first NUL.
        return stream.WriteUShort(kValueFileString) &&
               stream.WriteString(lua_tolstring(L, index, nullptr));
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return SaveUserdata(L, stream, index);
    case LUA_TNIL:
        std::fputs(kSaveNil, stdout);
        return 0;
    case LUA_TTABLE:
        std::fputs(kSaveTable, stdout);
        return 0;
    case LUA_TFUNCTION:
        std::fputs(kSaveFunction, stdout);
        return 0;
    case LUA_TTHREAD:
        std::fputs(kSaveThread, stdout);
        return 0;
    default:
        std::fputs(kSaveUnsupported, stdout);
        return 0;
    }
}

void Mox_PushValueFile(lua_State* L, IStream& stream)
{
    lua_newtable(L);
    for (;;)
    {
        if (ReadItem(L, stream) != ItemRead::read)
            return;
        const ItemRead value = ReadItem(L, stream);
        if (value != ItemRead::read)
        {
            // A key without its value is dropped.
            lua_pop(L, 1);
            return;
        }
        if (IsNaNKey(L, -2))
            lua_pop(L, 2);
        else
            lua_rawset(L, -3);
    }
}

int Mox_SaveToFile(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    size_t nameLength = 0;
    const char* name = luaL_checklstring(L, 2, &nameLength);
    const bool hasTable = lua_istable(L, 3);
    // Pushed before anything with a destructor exists: making the function allocates, and
    // an allocation may run a script's finaliser, which may raise.
    if (hasTable)
        lua_pushcfunction(L, MoxLua_Binding<WalkTableProtected>);
    SaveResult result = SaveResult::failed;
    int status = 0;
    {
        std::string leaf;
        const FileDescriptor folder = OpenDocumentsFolderOf(*manager, name, nameLength, leaf);
        if (folder.IsOpen() && !hasTable)
        {
            // Saving nothing over a player's file would lose it, and is no success.
            std::fputs(kNoTable, stdout);
        }
        else
        {
            if (folder.IsOpen())
            {
                SaveWalk walk;
                lua_pushvalue(L, 3);
                lua_pushlightuserdata(L, &walk);
                status = MoxLua_ProtectedCall(L, 2, 0);
                if (status == 0)
                    result = walk.result == SaveResult::saved
                                 ? WriteSave(folder.Get(), leaf, walk.bytes.Bytes())
                                 : walk.result;
            }
            if (status == 0 && result == SaveResult::failed)
                std::printf(kCouldNotSave, name);
        }
    }
    // Raised only now, with the old file known to be intact and nothing left to destroy.
    if (status != 0)
        return lua_error(L);
    if (result == SaveResult::refused)
        return luaL_error(L, "%s", kWritingValue);
    lua_pushboolean(L, result == SaveResult::saved);
    return 1;
}

int Mox_LoadFromFile(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    size_t nameLength = 0;
    const char* name = luaL_checklstring(L, 2, &nameLength);
    int status = 0;
    bool opened = false;
    // Pushed before the path and the stream exist: making the function allocates, and an
    // allocation may run a script's finaliser, which may raise.
    lua_pushcfunction(L, MoxLua_Binding<ReadValuesProtected>);
    {
        std::string leaf;
        const FileDescriptor folder = OpenDocumentsFolderOf(*manager, name, nameLength, leaf);
        // Only a regular file, told apart here so that the line below is the only one
        // printed: the stream's own open would add a line of its own.
        bool notRegular = false;
        std::FILE* file = folder.IsOpen()
                              ? OpenRegularFileInFolder(folder.Get(), leaf.c_str(), notRegular)
                              : nullptr;
        FileStream stream;
        opened = file != nullptr;
        stream.Adopt(file);
        if (opened)
        {
            // Protected, so that the stream is closed even when Lua runs out of memory.
            lua_pushlightuserdata(L, static_cast<IStream*>(&stream));
            status = MoxLua_ProtectedCall(L, 1, 1);
        }
    }
    if (!opened)
    {
        lua_pop(L, 1);
        std::printf(kCouldNotOpen, name);
        lua_pushnil(L);
        return 1;
    }
    if (status != 0)
        return lua_error(L);
    return 1;
}

} // namespace Mox
