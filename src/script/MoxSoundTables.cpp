/*
 * Binds sound sources and sound queues to Lua as handles that own nothing. Each method first
 * checks the handle in argument 1 against its table's metatable and the sound manager's release
 * count, and raises an error that names the sound manager when the handle is stale. It then
 * converts the remaining arguments to floats, flags or integers and forwards them to the source or
 * queue. The push functions create these handles, and the luaopen functions register the two
 * method tables, neither of which has a metamethod.
 */
#include "script/MoxSoundTables.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "render/IRenderManager.h"
#include "script/GameObject.h"
#include "script/MoxGameObjectTable.h"
#include "sound/ISoundManager.h"
#include "sound/ISoundQueue.h"
#include "sound/ISoundSource.h"

#include <lua.hpp>

#include <cstdint>

namespace Mox {

namespace {

// What the handles name when their sound manager has released them.
constexpr char kSoundOwner[] = "sound manager";

// Null when the render manager has no sound manager, so handles pushed at that time carry no
// release counter.
const unsigned int* SoundReleases(IRenderManager* manager)
{
    return manager->soundManager ? &manager->soundManager->releases : nullptr;
}

// Both checks read only argument 1, so every method here needs the handle as its first argument,
// as the colon call supplies.
ISoundSource* CheckSound(lua_State* L)
{
    return static_cast<ISoundSource*>(MoxLua_CheckCountedHandle(L, 1, kSoundTable, kSoundOwner));
}

ISoundQueue* CheckQueue(lua_State* L)
{
    return static_cast<ISoundQueue*>(
        MoxLua_CheckCountedHandle(L, 1, kSoundQueueTable, kSoundOwner));
}

// The loop flag counts only when it is the one argument after the handle.
int Sound_Play(lua_State* L)
{
    ISoundSource* sound = CheckSound(L);
    // The && short-circuits: with any other argument count the flag is never checked, so
    // Play(true, extra) plays once and raises nothing.
    const bool loop = lua_gettop(L) == 2 && MoxLua_CheckFlag(L, 2);
    sound->Play(loop);
    return 0;
}

int Sound_Stop(lua_State* L)
{
    CheckSound(L)->Stop();
    return 0;
}

int Sound_SetPosition(lua_State* L)
{
    ISoundSource* sound = CheckSound(L);
    const float x = MoxLua_CheckFloat(L, 2);
    const float y = MoxLua_CheckFloat(L, 3);
    const float z = MoxLua_CheckFloat(L, 4);
    sound->SetPosition(x, y, z);
    return 0;
}

// There is one instance per float setter in the method table. The handle is checked before the
// number, so a stale handle raises first, and a non-number raises before the setter is called.
template <void (ISoundSource::*set)(float)> int Sound_SetNumber(lua_State* L)
{
    ISoundSource* sound = CheckSound(L);
    (sound->*set)(MoxLua_CheckFloat(L, 2));
    return 0;
}

// A game object without a scene node leaves the sound following nothing, where it was.
int Sound_AttachToGameObject(lua_State* L)
{
    ISoundSource* sound = CheckSound(L);
    GameObject* object = MoxLua_CheckGameObject(L, 2);
    sound->AttachToGroup(object->node);
    return 0;
}

int Sound_IsPlaying(lua_State* L)
{
    lua_pushboolean(L, CheckSound(L)->IsPlaying());
    return 1;
}

// Clips count from 1; 0 or less wraps to an index past any list, which the queue ignores.
// Without exactly one value after the clip number the queue loops.
int SoundQueue_Play(lua_State* L)
{
    ISoundQueue* queue = CheckQueue(L);
    const lua_Integer clip = luaL_checkinteger(L, 2);
    // Any value in argument 3 counts by its truth, so nil or false plays once; four or more
    // arguments fall back to looping.
    const bool loop = lua_gettop(L) == 3 ? MoxLua_ToTruth(L, 3) : true;
    // For example, clip 3 plays index 2. Clip 0 becomes 2^64 - 1 as an unsigned 64-bit value, and
    // cutting it to 32 bits gives 4294967295.
    queue->Play(uint32_t(uint64_t(clip) - 1), loop);
    return 0;
}

int SoundQueue_Stop(lua_State* L)
{
    CheckQueue(L)->Stop();
    return 0;
}

template <void (ISoundQueue::*set)(float)> int SoundQueue_SetNumber(lua_State* L)
{
    ISoundQueue* queue = CheckQueue(L);
    (queue->*set)(MoxLua_CheckFloat(L, 2));
    return 0;
}

int SoundQueue_IsPlaying(lua_State* L)
{
    lua_pushboolean(L, CheckQueue(L)->IsPlaying());
    return 1;
}

constexpr luaL_Reg Sound_methods[] = {
    {"Play", Sound_Play},
    {"Stop", Sound_Stop},
    {"SetPosition", Sound_SetPosition},
    {"SetReferenceDistance", Sound_SetNumber<&ISoundSource::SetReferenceDistance>},
    {"SetRollOffFactor", Sound_SetNumber<&ISoundSource::SetRollOffFactor>},
    {"SetGain", Sound_SetNumber<&ISoundSource::SetGain>},
    {"SetPitch", Sound_SetNumber<&ISoundSource::SetPitch>},
    {"AttachToGameObject", Sound_AttachToGameObject},
    {"SetCullDistance", Sound_SetNumber<&ISoundSource::SetCullingDistance>},
    {"IsPlaying", Sound_IsPlaying},
    {nullptr, nullptr},
};

constexpr luaL_Reg SoundQueue_methods[] = {
    {"Play", SoundQueue_Play},
    {"Stop", SoundQueue_Stop},
    {"FadeIn", SoundQueue_SetNumber<&ISoundQueue::FadeIn>},
    {"FadeOut", SoundQueue_SetNumber<&ISoundQueue::FadeOut>},
    {"SetGain", SoundQueue_SetNumber<&ISoundQueue::SetGain>},
    {"IsPlaying", SoundQueue_IsPlaying},
    {nullptr, nullptr},
};

constexpr luaL_Reg kNoMetamethods[] = {
    {nullptr, nullptr},
};

} // namespace

void MoxLua_PushSound(lua_State* L, IRenderManager* manager, ISoundSource* source)
{
    MoxLua_PushCountedHandle(L, source, kSoundTable, SoundReleases(manager));
}

void MoxLua_PushSoundQueue(lua_State* L, IRenderManager* manager, ISoundQueue* queue)
{
    MoxLua_PushCountedHandle(L, queue, kSoundQueueTable, SoundReleases(manager));
}

int luaopen_MoxSound(lua_State* L)
{
    // Each luaopen function registers only its own table, so a script reaches both sources and
    // queues only after both functions have run.
    MoxLua_RegisterTable(L, kSoundTable, MoxLua_EngineCallRows<Sound_methods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    return 0;
}

int luaopen_MoxSoundQueue(lua_State* L)
{
    MoxLua_RegisterTable(L, kSoundQueueTable, MoxLua_BindingRows<SoundQueue_methods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    return 0;
}

} // namespace Mox
