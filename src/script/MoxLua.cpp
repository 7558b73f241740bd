#include "script/MoxLua.h"
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "foundation/NameInFolder.h"
#include "foundation/ReadTextFile.h"
#include "lua/LuaBinding.h"
#include "lua/LuaCallback.h"
#include "lua/LuaEngineState.h"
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
#include <climits>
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

void PrintErrorText(const char* text)
{
    std::printf("MoxLua-ERROR:\n%s\n", text);
}

// Printing must not raise a second error. lua_tostring would convert a number in place,
// and an allocation may run a script's finaliser, which may raise: a number is written
// here as Lua would write it, and any other value that is no string is named.
void PrintError(lua_State* L)
{
    switch (lua_type(L, -1))
    {
    case LUA_TSTRING:
        PrintErrorText(lua_tostring(L, -1));
        break;
    case LUA_TNUMBER:
    {
        char text[LUAI_MAXNUMBER2STR];
        std::snprintf(text, sizeof(text), LUA_NUMBER_FMT, lua_tonumber(L, -1));
        PrintErrorText(text);
        break;
    }
    default:
        PrintErrorText("(error object is not a string)");
    }
}

// Room for Lua's message about a script file that cannot be read: its path and why.
constexpr size_t kFileErrorBytes = PATH_MAX + 128;

// luaL_loadfile opens with fopen, which blocks for good on a FIFO without a
// writer; only a regular file is read, and the messages keep Lua's own form. A file that
// cannot be read leaves its message in `failure`, for the caller to push once nothing
// with a destructor is left.
int LoadScriptFile(lua_State* L, const char* path, char (&failure)[kFileErrorBytes])
{
    std::string text;
    int error = 0;
    switch (ReadTextFile(path, text, error))
    {
    case ReadTextResult::Read:
        break;
    case ReadTextResult::NotRegularFile:
        std::snprintf(failure, sizeof(failure), "cannot open %s: not a regular file", path);
        return LUA_ERRFILE;
    case ReadTextResult::CannotOpen:
        std::snprintf(failure, sizeof(failure), "cannot open %s: %s", path, std::strerror(error));
        return LUA_ERRFILE;
    case ReadTextResult::CannotRead:
        std::snprintf(failure, sizeof(failure), "cannot read %s: %s", path, std::strerror(error));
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
    return MoxLua_Load(L, text.data() + start, text.size() - start, chunkName.c_str());
}

// What a scene release that waited for the running engine calls does.
void ReleaseSceneOf(void* manager)
{
    static_cast<IRenderManager*>(manager)->ReleaseScene();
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
    MoxLua_CloseEngineState(closing);
    closing_ = false;
}

int MoxLua::LoadLibs()
{
    if (closing_)
        return 1;
    CloseState();
    luaState_ = MoxLua_NewEngineState();
    if (!luaState_)
    {
        PrintErrorText("not enough memory");
        return 1;
    }
    lua_State* L = luaState_;
    lua_atpanic(L, MoxLua_AtPanic);
    if (renderManager_)
        MoxLua_SetSceneRelease(L, ReleaseSceneOf, renderManager_);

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
    int status;
    char fileError[kFileErrorBytes] = "";
    {
        // Loading is protected; only what it leaves on failure is pushed after this block.
        Array<char, false, true> chunk;
        scenes->ResolveLuaRef(CString(name), chunk);
        if (chunk.length > 0)
        {
            // A chunk is text up to its first NUL; one without a NUL ends with the record.
            // The copy ends in a NUL of its own, so Lua names the chunk by its text, as it
            // names every string it loads, and never reads past the record.
            const std::string text(chunk.data, strnlen(chunk.data, chunk.length));
            status = MoxLua_Load(luaState_, text.c_str(), text.size(), text.c_str());
        }
        else
        {
            const CString folder = scenes->GetMediaPath();
            CString fileName(name);
            fileName.Add(".lua");
            CString path = folder;
            path.Add(fileName);
            // Script names come from scripts: they name files inside the media folder only.
            if (IsMediaName(folder.Data(), fileName.Data(), fileName.Length()))
                status = LoadScriptFile(luaState_, path.Data(), fileError);
            else
            {
                std::snprintf(fileError, sizeof(fileError), "cannot open %s: %s", path.Data(),
                              kNotAMediaName);
                status = LUA_ERRFILE;
            }
        }
    }
    if (fileError[0] != '\0')
        lua_pushstring(luaState_, fileError);
    if (status == 0)
        status = MoxLua_ProtectedCall(luaState_, 0, 0);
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
    // Lua alone would say "attempt to call a nil value", which names nothing.
    if (!MoxLua_IsCallable(luaState_, -1))
        luaL_error(luaState_, "the main script has no global function \"%s\" (got %s)", name,
                   luaL_typename(luaState_, -1));
    MoxLua_Call(luaState_, 0, 0);
    return 0;
}

void MoxLua::RaisePendingError()
{
    if (luaState_)
        MoxLua_RaisePendingError(luaState_);
}

} // namespace Mox
