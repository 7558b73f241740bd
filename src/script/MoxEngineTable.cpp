#include "script/MoxEngineTable.h"
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "gui/GuiButton.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiTextBox.h"
#include "gui/GuiView.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "lua/LuaEngineState.h"
#include "physics/ICollisionTrigger.h"
#include "physics/OneOnOneCollisionTrigger.h"
#include "physics/PhysicsWorld.h"
#include "render/IRenderManager.h"
#include "script/MoxGameObjectTable.h"
#include "script/MoxGuiTables.h"
#include "script/MoxMaterialTable.h"
#include "script/MoxPhysicsCarTable.h"
#include "script/MoxSoundTables.h"
#include "script/MoxValueFile.h"
#include "script/MoxVectorTable.h"
#include "sound/ISoundSource.h"
#include "sound/SoundCollisionTrigger.h"

#include <lua.hpp>

#include <cmath>
#include <memory>

namespace Mox {

namespace {

// The engine object at argument 1, or null.
IRenderManager* ToEngine(lua_State* L, const LuaBinding& binding)
{
    return static_cast<IRenderManager*>(
        MoxLua_ToHandleMadeWith(L, 1, binding.metatables[kEngineUpvalue - 1]));
}

IRenderManager* CheckEngine(lua_State* L, const LuaBinding& binding)
{
    if (IRenderManager* engine = ToEngine(L, binding))
        return engine;
    // The argument error luaL_checkudata raises, word for word.
    luaL_typerror(L, 1, kMoxEngineTable);
    return nullptr;
}

// For the functions that first insist on a full userdata: a wrong receiver then gets
// the error that names the userdata type.
IRenderManager* CheckEngineUserdata(lua_State* L, const LuaBinding& binding)
{
    // The engine itself passes at once; only a wrong receiver pays for the type check.
    if (IRenderManager* engine = ToEngine(L, binding))
        return engine;
    luaL_checktype(L, 1, LUA_TUSERDATA);
    return CheckEngine(L, binding);
}

// The forms of the scene-change rows, which run outside the engine-call count and read
// their binding themselves.
IRenderManager* CheckSceneChangeEngine(lua_State* L)
{
    return CheckEngine(L, MoxLua_BindingOf<kEngineUpvalues>(L));
}

IRenderManager* CheckSceneChangeEngineUserdata(lua_State* L)
{
    return CheckEngineUserdata(L, MoxLua_BindingOf<kEngineUpvalues>(L));
}

void PushCString(lua_State* L, const CString& text)
{
    lua_pushstring(L, text.Data());
}

// The rows that pass one value between Lua and one engine call, folded by the call. The
// rotations are read on a full userdata first, as their rows always were.
template <float (IRenderManager::*get)()> int PushRotation(lua_State* L, const LuaBinding& binding)
{
    lua_pushnumber(L, (CheckEngineUserdata(L, binding)->*get)());
    return 1;
}

template <void (IRenderManager::*call)()> int Call(lua_State* L, const LuaBinding& binding)
{
    (CheckEngine(L, binding)->*call)();
    return 0;
}

template <void (IRenderManager::*set)(float)> int SetNumber(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    (manager->*set)(MoxLua_CheckFloat(L, 2));
    return 0;
}

template <void (IRenderManager::*set)(int)> int SetInteger(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    (manager->*set)(MoxLua_CheckInteger(L, 2));
    return 0;
}

template <void (IRenderManager::*set)(uint32_t)>
int SetColor(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    (manager->*set)(MoxLua_CheckColor(L, 2));
    return 0;
}

// A scene loaded while a release waits for the running engine call would go with that
// release the moment the call returns, though the script asked for it after the release.
void CheckNoReleaseWaits(lua_State* L)
{
    if (MoxLua_SceneReleaseWaits(L))
        luaL_error(L, "a scene released during an engine call is freed when that call returns: "
                      "load the next one after it");
}

// LoadScene and StartLoadScene: the name's copy is gone before the push, which may raise.
template <bool (IRenderManager::*load)(const CString&)> int LoadByName(lua_State* L)
{
    IRenderManager* manager = CheckSceneChangeEngineUserdata(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    CheckNoReleaseWaits(L);
    const bool done = (manager->*load)(CString(name));
    lua_pushboolean(L, done);
    return 1;
}

// A handle on the new car, or nil when it could not be built (the reader has said why).
int MoxEngine_LoadPhysicsCarFromSettings(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngineUserdata(L, binding);
    const char* name = luaL_checklstring(L, 2, nullptr);
    // The name's copy is gone before the push, which may raise.
    PhysicsCar* car = manager->LoadPhysicsCarFromSettings(CString(name));
    MoxLua_PushCountedHandle(L, car, kPhysicsCarTable, &manager->sceneReleases);
    return 1;
}

int MoxEngine_ContinueLoadScene(lua_State* L)
{
    IRenderManager* manager = CheckSceneChangeEngineUserdata(L);
    CheckNoReleaseWaits(L);
    lua_pushinteger(L, manager->ContinueLoadScene());
    return 1;
}

// Asked by a finaliser or a metamethod in the middle of an engine call, which may hold
// pointers into the scene, the release waits until that call has returned.
int MoxEngine_ReleaseScene(lua_State* L)
{
    IRenderManager* manager = CheckSceneChangeEngine(L);
    if (!MoxLua_DeferSceneRelease(L))
        manager->ReleaseScene();
    return 0;
}

int MoxEngine_SetCanvasRotation(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngineUserdata(L, binding);
    manager->SetCanvasRotation(MoxLua_CheckFloat(L, 2));
    return 0;
}

int MoxEngine_GetAccelerometerVector(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    manager->GetAccelerometerVector(MoxLua_NewVector(L));
    return 1;
}

int MoxEngine_GetElapsedTime(lua_State* L, const LuaBinding& binding)
{
    lua_pushnumber(L, CheckEngine(L, binding)->GetElapsedTime());
    return 1;
}

int MoxEngine_Print(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* text = luaL_checklstring(L, 2, nullptr);
    manager->PrintToLuaOut(CString(text));
    return 0;
}

int MoxEngine_AddSoundResource(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* name = luaL_checklstring(L, 2, nullptr);
    manager->AddSoundResource(CString(name));
    return 0;
}

int MoxEngine_SetMasterGain(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    manager->SetMasterGain(MoxLua_CheckFloat(L, 2));
    return 0;
}

int MoxEngine_PausePhysics(lua_State* L, const LuaBinding& binding)
{
    CheckEngine(L, binding)->PausePhysics();
    return 0;
}

int MoxEngine_ResumePhysics(lua_State* L, const LuaBinding& binding)
{
    CheckEngine(L, binding)->ResumePhysics();
    return 0;
}

int MoxEngine_SetPhysicsGravity(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const float* gravity = MoxLua_CheckVector(L, 2);
    MoxLua_CheckFinite(L, 2, gravity, 3);
    manager->GetPhysicsWorld()->SetGravity(gravity[0], gravity[1], gravity[2]);
    return 0;
}

int MoxEngine_SetPhysicsFixedTimeStep(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const float step = MoxLua_CheckFloat(L, 2);
    // A step of zero, below zero or not a number would make the world's count of due
    // steps divide by it.
    luaL_argcheck(L, std::isfinite(step) && step > 0.0f, 2, "positive number of seconds expected");
    manager->GetPhysicsWorld()->SetFixedTimeStep(step);
    return 0;
}

int MoxEngine_AddCollisionTrigger(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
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
    auto trigger =
        OneOnOneCollisionTrigger::Create(a, b, CString(functionName), MoxLua_MainState(L));
    OneOnOneCollisionTrigger* made = trigger.get();
    // Moved to the render manager before the push, which may raise: no share stays on
    // this frame.
    manager->AdoptCollisionTrigger(std::move(trigger));
    world->AddCollisionTrigger(made);
    made->PushHandle(L);
    return 1;
}

int MoxEngine_AddSoundCollisionTrigger(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* bodyName = luaL_checklstring(L, 2, nullptr);
    const char* soundName = luaL_checklstring(L, 3, nullptr);
    PhysicsWorld* world = manager->GetPhysicsWorld();
    PhysicsMotionState* body = world->GetMotionState(CString(bodyName));
    // The body is looked for first, so a script that names a missing one, however often,
    // leaves no orphan source behind.
    if (!body)
        return luaL_error(L, "MoxEngine");
    ISoundSource* sound = manager->CreateSceneSound(CString(soundName));
    if (!sound)
        return luaL_error(L, "MoxEngine");
    sound->SetReferenceDistance(SoundCollisionTrigger::kReferenceDistance);
    sound->SetRollOffFactor(SoundCollisionTrigger::kRollOffFactor);
    auto trigger = std::make_shared<SoundCollisionTrigger>(body, sound);
    ICollisionTrigger* made = trigger.get();
    manager->AdoptCollisionTrigger(std::move(trigger));
    world->AddCollisionTrigger(made);
    return 0;
}

int MoxEngine_GetMaterial(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* name = luaL_checklstring(L, 2, nullptr);
    IMaterial* material = manager->GetMaterial(CString(name));
    MoxLua_PushMaterial(L, manager, material);
    return 1;
}

int MoxEngine_AddImageResource(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    manager->AddImageResource(luaL_checklstring(L, 2, nullptr));
    return 0;
}

int MoxEngine_AddFontResource(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    manager->AddFontResource(luaL_checklstring(L, 2, nullptr));
    return 0;
}

int MoxEngine_AddGuiView(lua_State* L, const LuaBinding& binding)
{
    MoxLua_PushHandle(L, CheckEngine(L, binding)->AddGuiView(), kGuiViewTable);
    return 1;
}

int MoxEngine_CreateGuiImage(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* imageName = luaL_checklstring(L, 2, nullptr);
    MoxLua_PushHandle(L, manager->CreateImage(imageName), kGuiImageTable);
    return 1;
}

int MoxEngine_CreateGuiLabel(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* fontName = luaL_checklstring(L, 2, nullptr);
    MoxLua_PushHandle(L, manager->CreateLabel(fontName), kGuiLabelTable);
    return 1;
}

// Two images only with exactly two names; any other count makes a button of the first.
int MoxEngine_CreateGuiButton(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* upImageName = luaL_checklstring(L, 2, nullptr);
    const char* downImageName = lua_gettop(L) == 3 ? luaL_checklstring(L, 3, nullptr) : nullptr;
    GuiButton* button = downImageName ? manager->CreateButton(upImageName, downImageName)
                                      : manager->CreateButton(upImageName);
    // Callbacks come later, from the frame: on the main thread, which outlives any
    // coroutine that made the button.
    if (button)
        button->SetLuaState(MoxLua_MainState(L));
    MoxLua_PushHandle(L, button, kGuiButtonTable);
    return 1;
}

int MoxEngine_CreateGuiTextBox(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* fontName = luaL_checklstring(L, 2, nullptr);
    const float width = MoxLua_CheckFloat(L, 3);
    MoxLua_PushHandle(L, manager->CreateTextBox(fontName, width), kGuiTextBoxTable);
    return 1;
}

int MoxEngine_CreateSound(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* name = luaL_checklstring(L, 2, nullptr);
    ISoundSource* sound = manager->CreateSound(CString(name));
    MoxLua_PushSound(L, manager, sound);
    return 1;
}

int MoxEngine_CreateSoundQueue(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    // Every name is checked before the array, which has a destructor, exists.
    const int top = lua_gettop(L);
    for (int index = 2; index <= top; ++index)
        luaL_checklstring(L, index, nullptr);
    ISoundQueue* queue;
    {
        Array<CString, false, false> names;
        for (int index = 2; index <= top; ++index)
            names.Add(CString(lua_tostring(L, index)));
        queue = manager->CreateSoundQueue(names);
    }
    MoxLua_PushSoundQueue(L, manager, queue);
    return 1;
}

// Any other value than the four orientations is no screen the views can be laid out for:
// taken, it would leave them without a size and the GUI out of sight.
int MoxEngine_SetDeviceOrientation(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const lua_Number given = luaL_checknumber(L, 2);
    // Whole part, as every integer argument is taken; compared before any cast to int.
    const lua_Number whole = std::trunc(given);
    for (int orientation : {kOrientationPortrait, kOrientationLandscape,
                            kOrientationPortraitUpsideDown, kOrientationLandscapeOther})
    {
        if (whole == lua_Number(orientation))
        {
            manager->ForceDeviceOrientation(orientation);
            return 0;
        }
    }
    return luaL_argerror(
        L, 2, lua_pushfstring(L, "DEVICE_ROT_0, _90, _180 or _270 expected, got %f", given));
}

int MoxEngine_OpenURL(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = CheckEngine(L, binding);
    const char* url = luaL_checklstring(L, 2, nullptr);
    manager->OpenURL(url);
    return 0;
}

// A failed import has printed its message already; the calling script goes on.
int MoxEngine_ImportScript(lua_State* L)
{
    IRenderManager* manager = CheckSceneChangeEngine(L);
    const char* name = luaL_checklstring(L, 2, nullptr);
    manager->ImportLuaScript(name);
    return 0;
}

int MoxEngine_GetMediaPath(lua_State* L, const LuaBinding& binding)
{
    PushCString(L, CheckEngine(L, binding)->GetMediaPath());
    return 1;
}

int MoxEngine_GetDeviceName(lua_State* L, const LuaBinding& binding)
{
    PushCString(L, CheckEngine(L, binding)->GetDeviceName());
    return 1;
}

int MoxEngine_IsPad(lua_State* L, const LuaBinding& binding)
{
    CheckEngine(L, binding);
    lua_pushboolean(L, IRenderManager::isPad);
    return 1;
}

// The rows that hold no pointer into the scene while script code may run, and whose
// releases and loads must happen when the script asks: an imported script's top level,
// or a finaliser run as the name is read, releases at once, then loads.
constexpr luaL_Reg kSceneChangeRows[] = {
    {"LoadScene", LoadByName<&IRenderManager::LoadScene>},
    {"StartLoadScene", LoadByName<&IRenderManager::StartLoadScene>},
    {"ContinueLoadScene", MoxEngine_ContinueLoadScene},
    {"ReleaseScene", MoxEngine_ReleaseScene},
    {"ImportScript", MoxEngine_ImportScript},
    {nullptr, nullptr},
};

// Every other row, each an engine call.
constexpr LuaEngineCallRow kEngineCallRows[] = {
    {"LoadPhysicsCarFromSettings", MoxEngine_LoadPhysicsCarFromSettings},
    {"GetDeviceRotation", PushRotation<&IRenderManager::GetDeviceRotation>},
    {"GetOrientedDeviceRotation", PushRotation<&IRenderManager::GetOrientedDeviceRotation>},
    {"GetFilteredDeviceRotation", PushRotation<&IRenderManager::GetFilteredDeviceRotation>},
    {"GetOrientedFilteredDeviceRotation",
     PushRotation<&IRenderManager::GetOrientedFilteredDeviceRotation>},
    {"SetCanvasRotation", MoxEngine_SetCanvasRotation},
    {"SetDeviceOrientation", MoxEngine_SetDeviceOrientation},
    {"SetAllowedAutoOrientations", SetInteger<&IRenderManager::SetAllowedAutoOrientations>},
    {"GetRoot", MoxEngine_GetRoot},
    {"GetGameObjects", MoxEngine_GetGameObjects},
    {"GetGameObject", MoxEngine_GetGameObject},
    {"GetScreenCoords", MoxEngine_GetScreenCoords},
    {"GetCurrentCamera", MoxEngine_GetCurrentCamera},
    {"GetMaterial", MoxEngine_GetMaterial},
    {"EnableFog", Call<&IRenderManager::EnableFog>},
    {"DisableFog", Call<&IRenderManager::DisableFog>},
    {"SetFogColor", SetColor<&IRenderManager::SetFogColor>},
    {"SetFogStart", SetNumber<&IRenderManager::SetFogStart>},
    {"SetFogEnd", SetNumber<&IRenderManager::SetFogEnd>},
    {"SetClearColor", SetColor<&IRenderManager::SetClearColor>},
    {"AddCollisionTrigger", MoxEngine_AddCollisionTrigger},
    {"SetPhysicsGravity", MoxEngine_SetPhysicsGravity},
    {"SetPhysicsFixedTimeStep", MoxEngine_SetPhysicsFixedTimeStep},
    {"GetAccelerometerVector", MoxEngine_GetAccelerometerVector},
    {"GetElapsedTime", MoxEngine_GetElapsedTime},
    {"Print", MoxEngine_Print},
    {"AddImageResource", MoxEngine_AddImageResource},
    {"AddFontResource", MoxEngine_AddFontResource},
    {"AddGuiView", MoxEngine_AddGuiView},
    {"CreateGuiImage", MoxEngine_CreateGuiImage},
    {"CreateGuiLabel", MoxEngine_CreateGuiLabel},
    {"CreateGuiButton", MoxEngine_CreateGuiButton},
    {"CreateGuiTextBox", MoxEngine_CreateGuiTextBox},
    {"AddSoundResource", MoxEngine_AddSoundResource},
    {"CreateSound", MoxEngine_CreateSound},
    {"CreateSoundQueue", MoxEngine_CreateSoundQueue},
    {"SetMasterGain", MoxEngine_SetMasterGain},
    {"AddSoundCollisionTrigger", MoxEngine_AddSoundCollisionTrigger},
    {"PausePhysics", MoxEngine_PausePhysics},
    {"ResumePhysics", MoxEngine_ResumePhysics},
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

IRenderManager* MoxLua_CheckEngineReceiver(lua_State* L, const LuaBinding& binding)
{
    return CheckEngine(L, binding);
}

int luaopen_MoxEngine(lua_State* L)
{
    MoxLua_PushTableMetatable(L, kMoxEngineTable);
    MoxLua_PushTableMetatable(L, kGameObjectTable);
    MoxLua_RegisterTable(L, kMoxEngineTable,
                         MoxLua_EngineCallRows<kEngineCallRows, kEngineUpvalues>,
                         MoxLua_BindingRows<kMetamethods>, kEngineUpvalues);
    // The same upvalues for the rows that run outside the engine-call count.
    MoxLua_PushTableMetatable(L, kMoxEngineTable);
    MoxLua_PushTableMetatable(L, kGameObjectTable);
    MoxLua_PushBinding(L, kEngineUpvalues);
    luaL_openlib(L, kMoxEngineTable, MoxLua_BindingRows<kSceneChangeRows>, kEngineUpvalues + 1);
    lua_pop(L, 1);
    return 0;
}

} // namespace Mox
