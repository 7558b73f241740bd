#include "script/MoxEngineTable.h"
#include "foundation/CString.h"
#include "physics/OneOnOneCollisionTrigger.h"
#include "physics/PhysicsWorld.h"
#include "render/IRenderManager.h"
#include "script/CollisionTriggerTable.h"
#include "script/LuaBinding.h"
#include "script/MoxGameObjectTable.h"
#include "script/MoxValueFile.h"
#include "script/MoxVectorTable.h"
#include "script/PhysicsCarTable.h"
#include "sound/ISoundSource.h"
#include "sound/SoundCollisionTrigger.h"

#include <lua.hpp>

#include <cmath>
#include <memory>

namespace Mox {

namespace {

IRenderManager* CheckEngine(lua_State* L)
{
    return static_cast<IRenderManager*>(MoxLua_CheckHandle(L, 1, kMoxEngineTable));
}

// For the functions that first insist on a full userdata: a wrong receiver then gets
// the error that names the userdata type.
IRenderManager* CheckEngineUserdata(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TUSERDATA);
    return CheckEngine(L);
}

void PushCString(lua_State* L, const CString& text)
{
    lua_pushstring(L, text.Data());
}

int MoxEngine_LoadScene(lua_State* L)
{
    IRenderManager* manager = CheckEngineUserdata(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    lua_pushboolean(L, manager->LoadScene(CString(name)));
    return 1;
}

// A handle on the new car, or nil when it could not be built (the reader has said why).
int MoxEngine_LoadPhysicsCarFromSettings(lua_State* L)
{
    IRenderManager* manager = CheckEngineUserdata(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    MoxLua_PushHandle(L, manager->LoadPhysicsCarFromSettings(CString(name)), kPhysicsCarTable);
    return 1;
}

int MoxEngine_StartLoadScene(lua_State* L)
{
    IRenderManager* manager = CheckEngineUserdata(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    lua_pushboolean(L, manager->StartLoadScene(CString(name)));
    return 1;
}

int MoxEngine_ContinueLoadScene(lua_State* L)
{
    IRenderManager* manager = CheckEngineUserdata(L);
    lua_pushinteger(L, manager->ContinueLoadScene());
    return 1;
}

int MoxEngine_ReleaseScene(lua_State* L)
{
    CheckEngine(L)->ReleaseScene();
    return 0;
}

int MoxEngine_GetDeviceRotation(lua_State* L)
{
    lua_pushnumber(L, CheckEngineUserdata(L)->GetDeviceRotation());
    return 1;
}

int MoxEngine_GetOrientedDeviceRotation(lua_State* L)
{
    lua_pushnumber(L, CheckEngineUserdata(L)->GetOrientedDeviceRotation());
    return 1;
}

int MoxEngine_GetFilteredDeviceRotation(lua_State* L)
{
    lua_pushnumber(L, CheckEngineUserdata(L)->GetFilteredDeviceRotation());
    return 1;
}

int MoxEngine_GetOrientedFilteredDeviceRotation(lua_State* L)
{
    lua_pushnumber(L, CheckEngineUserdata(L)->GetOrientedFilteredDeviceRotation());
    return 1;
}

int MoxEngine_SetCanvasRotation(lua_State* L)
{
    IRenderManager* manager = CheckEngineUserdata(L);
    manager->SetCanvasRotation(MoxLua_CheckFloat(L, 2));
    return 0;
}

int MoxEngine_SetDeviceOrientation(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->ForceDeviceOrientation(MoxLua_CheckInteger(L, 2));
    return 0;
}

int MoxEngine_SetAllowedAutoOrientations(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->SetAllowedAutoOrientations(MoxLua_CheckInteger(L, 2));
    return 0;
}

int MoxEngine_EnableFog(lua_State* L)
{
    CheckEngine(L)->EnableFog();
    return 0;
}

int MoxEngine_DisableFog(lua_State* L)
{
    CheckEngine(L)->DisableFog();
    return 0;
}

int MoxEngine_SetFogColor(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->SetFogColor(MoxLua_CheckColor(L, 2));
    return 0;
}

int MoxEngine_SetFogStart(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->SetFogStart(MoxLua_CheckFloat(L, 2));
    return 0;
}

int MoxEngine_SetFogEnd(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->SetFogEnd(MoxLua_CheckFloat(L, 2));
    return 0;
}

int MoxEngine_SetClearColor(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->SetClearColor(MoxLua_CheckColor(L, 2));
    return 0;
}

int MoxEngine_GetAccelerometerVector(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->GetAccelerometerVector(MoxLua_NewVector(L));
    return 1;
}

int MoxEngine_GetElapsedTime(lua_State* L)
{
    lua_pushnumber(L, CheckEngine(L)->GetElapsedTime());
    return 1;
}

int MoxEngine_Print(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const char* text = luaL_checklstring(L, 2, nullptr);
    manager->PrintToLuaOut(CString(text));
    return 0;
}

int MoxEngine_AddSoundResource(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    manager->AddSoundResource(CString(name));
    return 0;
}

int MoxEngine_SetMasterGain(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    manager->SetMasterGain(MoxLua_CheckFloat(L, 2));
    return 0;
}

int MoxEngine_PausePhysics(lua_State* L)
{
    CheckEngine(L)->PausePhysics();
    return 0;
}

int MoxEngine_ResumePhysics(lua_State* L)
{
    CheckEngine(L)->ResumePhysics();
    return 0;
}

int MoxEngine_SetPhysicsGravity(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const float* gravity = MoxLua_CheckVector(L, 2);
    manager->GetPhysicsWorld()->SetGravity(gravity[0], gravity[1], gravity[2]);
    return 0;
}

int MoxEngine_SetPhysicsFixedTimeStep(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const float step = MoxLua_CheckFloat(L, 2);
    // A step of zero, below zero or not a number would make the world's count of due
    // steps divide by it.
    luaL_argcheck(L, std::isfinite(step) && step > 0.0f, 2, "positive number of seconds expected");
    manager->GetPhysicsWorld()->SetFixedTimeStep(step);
    return 0;
}

int MoxEngine_AddCollisionTrigger(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const char* nameA = luaL_checklstring(L, 2, nullptr);
    const char* nameB = luaL_checklstring(L, 3, nullptr);
    // Only with exactly the engine, two bodies and one more value is there a callback.
    const char* functionName = "";
    if (lua_gettop(L) == 4)
        functionName = luaL_checklstring(L, 4, nullptr);
    PhysicsWorld* world = manager->GetPhysicsWorld();
    PhysicsMotionState* a = world->GetMotionState(CString(nameA));
    PhysicsMotionState* b = world->GetMotionState(CString(nameB));
    if (!a || !b)
        return luaL_error(L, "MoxEngine");
    // The callback runs later, from the frame: on the main thread, which outlives any
    // coroutine that made the trigger.
    auto trigger = std::make_unique<OneOnOneCollisionTrigger>(a, b, CString(functionName),
                                                              MoxLua_MainState(L));
    ICollisionTrigger* made = trigger.get();
    manager->AdoptCollisionTrigger(std::move(trigger));
    world->AddCollisionTrigger(made);
    MoxLua_PushHandle(L, made, kCollisionTriggerTable);
    return 1;
}

int MoxEngine_AddSoundCollisionTrigger(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const char* bodyName = luaL_checklstring(L, 2, nullptr);
    const char* soundName = luaL_checklstring(L, 3, nullptr);
    PhysicsWorld* world = manager->GetPhysicsWorld();
    PhysicsMotionState* body = world->GetMotionState(CString(bodyName));
    // The body is looked for first, so a script that names a missing one, however often,
    // leaves no orphan source behind.
    if (!body)
        return luaL_error(L, "MoxEngine");
    ISoundSource* sound = manager->CreateSound(CString(soundName));
    if (!sound)
        return luaL_error(L, "MoxEngine");
    sound->SetReferenceDistance(SoundCollisionTrigger::kReferenceDistance);
    sound->SetRollOffFactor(SoundCollisionTrigger::kRollOffFactor);
    auto trigger = std::make_unique<SoundCollisionTrigger>(body, sound);
    ICollisionTrigger* made = trigger.get();
    manager->AdoptCollisionTrigger(std::move(trigger));
    world->AddCollisionTrigger(made);
    return 0;
}

int MoxEngine_OpenURL(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const char* url = luaL_checklstring(L, 2, nullptr);
    manager->OpenURL(url);
    return 0;
}

// A failed import has printed its message already; the calling script goes on.
int MoxEngine_ImportScript(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    manager->ImportLuaScript(name);
    return 0;
}

int MoxEngine_GetMediaPath(lua_State* L)
{
    PushCString(L, CheckEngine(L)->GetMediaPath());
    return 1;
}

int MoxEngine_GetDeviceName(lua_State* L)
{
    PushCString(L, CheckEngine(L)->GetDeviceName());
    return 1;
}

int MoxEngine_IsPad(lua_State* L)
{
    CheckEngine(L);
    lua_pushboolean(L, IRenderManager::isPad);
    return 1;
}

constexpr luaL_Reg kMethods[] = {
    {"LoadScene", MoxEngine_LoadScene},
    {"StartLoadScene", MoxEngine_StartLoadScene},
    {"ContinueLoadScene", MoxEngine_ContinueLoadScene},
    {"ReleaseScene", MoxEngine_ReleaseScene},
    {"LoadPhysicsCarFromSettings", MoxEngine_LoadPhysicsCarFromSettings},
    {"GetDeviceRotation", MoxEngine_GetDeviceRotation},
    {"GetOrientedDeviceRotation", MoxEngine_GetOrientedDeviceRotation},
    {"GetFilteredDeviceRotation", MoxEngine_GetFilteredDeviceRotation},
    {"GetOrientedFilteredDeviceRotation", MoxEngine_GetOrientedFilteredDeviceRotation},
    {"SetCanvasRotation", MoxEngine_SetCanvasRotation},
    {"SetDeviceOrientation", MoxEngine_SetDeviceOrientation},
    {"SetAllowedAutoOrientations", MoxEngine_SetAllowedAutoOrientations},
    {"GetRoot", MoxEngine_GetRoot},
    {"GetGameObjects", MoxEngine_GetGameObjects},
    {"GetGameObject", MoxEngine_GetGameObject},
    {"GetScreenCoords", MoxEngine_GetScreenCoords},
    {"GetCurrentCamera", MoxEngine_GetCurrentCamera},
    {"EnableFog", MoxEngine_EnableFog},
    {"DisableFog", MoxEngine_DisableFog},
    {"SetFogColor", MoxEngine_SetFogColor},
    {"SetFogStart", MoxEngine_SetFogStart},
    {"SetFogEnd", MoxEngine_SetFogEnd},
    {"SetClearColor", MoxEngine_SetClearColor},
    {"GetAccelerometerVector", MoxEngine_GetAccelerometerVector},
    {"GetElapsedTime", MoxEngine_GetElapsedTime},
    {"Print", MoxEngine_Print},
    {"AddSoundResource", MoxEngine_AddSoundResource},
    {"SetMasterGain", MoxEngine_SetMasterGain},
    {"AddSoundCollisionTrigger", MoxEngine_AddSoundCollisionTrigger},
    {"PausePhysics", MoxEngine_PausePhysics},
    {"ResumePhysics", MoxEngine_ResumePhysics},
    {"SetPhysicsGravity", MoxEngine_SetPhysicsGravity},
    {"SetPhysicsFixedTimeStep", MoxEngine_SetPhysicsFixedTimeStep},
    {"AddCollisionTrigger", MoxEngine_AddCollisionTrigger},
    {"ImportScript", MoxEngine_ImportScript},
    {"SaveToFile", Mox_SaveToFile},
    {"LoadFromFile", Mox_LoadFromFile},
    {"GetMediaPath", MoxEngine_GetMediaPath},
    {"OpenURL", MoxEngine_OpenURL},
    {"GetDeviceName", MoxEngine_GetDeviceName},
    {"IsPad", MoxEngine_IsPad},
    {nullptr, nullptr},
};

constexpr luaL_Reg kMetamethods[] = {
    {nullptr, nullptr},
};

} // namespace

int luaopen_MoxEngine(lua_State* L)
{
    MoxLua_RegisterTable(L, kMoxEngineTable, kMethods, kMetamethods);
    return 0;
}

} // namespace Mox
