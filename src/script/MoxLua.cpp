#include "script/MoxLua.h"
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "foundation/ReadTextFile.h"
#include "lua/LuaBinding.h"
#include "render/IRenderManager.h"
#include "scenefile/Y3DFile.h"
#include "script/MoxCollisionTriggerTable.h"
#include "script/MoxEngineTable.h"
#include "script/MoxGameObjectTable.h"
#include "script/MoxGuiTables.h"
#include "script/MoxMaterialTable.h"
#include "script/MoxMatrixTable.h"
#include "script/MoxPhysicsCarTable.h"
#include "script/MoxSoundTables.h"
#include "script/MoxVectorTable.h"

#include <lua.hpp>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

namespace Mox {

namespace {

struct GlobalNumber
{
    const char* name;
    int value;
};

constexpr GlobalNumber kOrientations[] = {
    {"DEVICE_ROT_0", kOrientationPortrait},
    {"DEVICE_ROT_90", kOrientationLandscape},
    {"DEVICE_ROT_180", kOrientationPortraitUpsideDown},
    {"DEVICE_ROT_270", kOrientationLandscapeOther},
    {"DEVICE_ROT_0_180", kOrientationPortrait | kOrientationPortraitUpsideDown},
    {"DEVICE_ROT_90_270", kOrientationLandscape | kOrientationLandscapeOther},
};

constexpr GlobalNumber kAnchors[] = {
    {"ANCHOR_LEFT", 1},
    {"ANCHOR_TOP", 2},
    {"ANCHOR_RIGHT", 4},
    {"ANCHOR_BOTTOM", 8},
};

template <size_t count> void SetGlobalNumbers(lua_State* L, const GlobalNumber (&numbers)[count])
{
    for (const GlobalNumber& number : numbers)
    {
        lua_pushnumber(L, number.value);
        lua_setfield(L, LUA_GLOBALSINDEX, number.name);
    }
}

// Printing must not raise a second error, so a value that is no string is named
// rather than converted.
const char* ErrorText(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    return text ? text : "(error object is not a string)";
}

void PrintErrorText(const char* text)
{
    std::printf("MoxLua-ERROR:\n%s\n", text);
}

void PrintError(lua_State* L)
{
    PrintErrorText(ErrorText(L));
}

// luaL_loadfile opens with fopen, which blocks for good on a FIFO without a
// writer; only a regular file is read, and the messages keep Lua's own form.
int LoadScriptFile(lua_State* L, const char* path)
{
    std::string text;
    int error = 0;
    switch (ReadTextFile(path, text, error))
    {
    case ReadTextResult::Read:
        break;
    case ReadTextResult::NotRegularFile:
        lua_pushfstring(L, "cannot open %s: not a regular file", path);
        return LUA_ERRFILE;
    case ReadTextResult::CannotOpen:
        lua_pushfstring(L, "cannot open %s: %s", path, std::strerror(error));
        return LUA_ERRFILE;
    case ReadTextResult::CannotRead:
        lua_pushfstring(L, "cannot read %s: %s", path, std::strerror(error));
        return LUA_ERRFILE;
    }
    // A first line starting with "#" is skipped, as the stand-alone interpreter
    // does; its line end stays so line numbers in messages match the file.
    size_t start = 0;
    if (!text.empty() && text[0] == '#')
    {
        start = text.find('\n');
        if (start == std::string::npos)
            start = text.size();
    }
    const std::string chunkName = std::string("@") + path;
    return luaL_loadbuffer(L, text.data() + start, text.size() - start, chunkName.c_str());
}

} // namespace

int MoxLua_AtPanic(lua_State* L)
{
    PrintError(L);
    // Lua ends the process right after this returns.
    std::fflush(stdout);
    return 0;
}

MoxLua::MoxLua(IRenderManager* manager) : renderManager_(manager)
{}

MoxLua::~MoxLua()
{
    CloseState();
}

lua_State* MoxLua::GetLuaState()
{
    return luaState_;
}

void MoxLua::CloseState()
{
    if (!luaState_ || closing_)
        return;
    // Forgotten first: a finaliser that imports a script or loads a new one must not
    // reach the state being closed, nor start a state nobody would close.
    lua_State* closing = luaState_;
    luaState_ = nullptr;
    closing_ = true;
    lua_close(closing);
    closing_ = false;
}

int MoxLua::LoadLibs()
{
    if (closing_)
        return 1;
    CloseState();
    luaState_ = luaL_newstate();
    if (!luaState_)
    {
        PrintErrorText("not enough memory");
        return 1;
    }
    lua_State* L = luaState_;
    luaL_openlibs(L);
    lua_atpanic(L, MoxLua_AtPanic);
    MoxLua_RememberMainState(L);

    SetGlobalNumbers(L, kOrientations);
    luaopen_MoxGameObject(L);
    luaopen_MoxCollisionTrigger(L);
    luaopen_MoxMaterial(L);
    luaopen_MoxGuiButton(L);
    luaopen_MoxGuiLabel(L);
    luaopen_MoxGuiImage(L);
    luaopen_MoxGuiTextBox(L);
    luaopen_MoxGuiView(L);
    luaopen_MoxSound(L);
    luaopen_MoxSoundQueue(L);
    luaopen_MoxPhysicsCar(L);
    SetGlobalNumbers(L, kAnchors);

    luaopen_MoxEngine(L);
    MoxLua_PushHandle(L, renderManager_, kMoxEngineTable);
    lua_setfield(L, LUA_GLOBALSINDEX, "Mox");

    luaopen_MoxVector(L);
    luaopen_MoxMatrix(L);
    return 1;
}

int MoxLua::LoadScript(const char* name, Y3DFile* scenes)
{
    LoadLibs();
    if (!luaState_)
        return 1;
    if (!RunScript(name, scenes))
    {
        // Half a main script is worse than none: init must not run on it.
        CloseState();
        return 1;
    }
    return 0;
}

int MoxLua::ImportScript(const char* name, Y3DFile* scenes)
{
    if (!luaState_)
        return 1;
    return RunScript(name, scenes) ? 0 : 1;
}

bool MoxLua::RunScript(const char* name, Y3DFile* scenes)
{
    assert(scenes);
    Array<char, false, true> chunk;
    scenes->ResolveLuaRef(CString(name), chunk);

    int status;
    if (chunk.length > 0)
    {
        // A chunk is text up to its first NUL; one without a NUL ends with the record.
        // The copy ends in a NUL of its own, so Lua names the chunk by its text, as it
        // names every string it loads, and never reads past the record.
        const std::string text(chunk.data, strnlen(chunk.data, chunk.length));
        status = luaL_loadstring(luaState_, text.c_str());
    }
    else
    {
        CString path = scenes->GetMediaPath();
        path.Add(name);
        path.Add(".lua");
        status = LoadScriptFile(luaState_, path.Data());
    }
    if (status == 0)
        status = lua_pcall(luaState_, 0, 0, 0);
    if (status != 0)
    {
        PrintError(luaState_);
        lua_pop(luaState_, 1);
        return false;
    }
    return true;
}

int MoxLua::Initialize()
{
    return CallGlobal("init");
}

int MoxLua::Update()
{
    return CallGlobal("update");
}

int MoxLua::Release()
{
    return CallGlobal("release");
}

int MoxLua::CallGlobal(const char* name)
{
    if (!luaState_)
        return 1;
    lua_getfield(luaState_, LUA_GLOBALSINDEX, name);
    lua_call(luaState_, 0, 0);
    return 0;
}

} // namespace Mox
