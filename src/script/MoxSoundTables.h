#pragma once

struct lua_State;

namespace Mox {

class IRenderManager;
class ISoundQueue;
class ISoundSource;

// Names of the sound tables and of their handles' metatables.
constexpr char kSoundTable[] = "Sound";
constexpr char kSoundQueueTable[] = "SoundQueue";

// Push a new handle on a source or queue of the render manager's sound manager, or nil
// for none. The handle owns nothing; it remembers the sound manager's release count, so a
// use after the manager has released its sources and queues is a script error.
void MoxLua_PushSound(lua_State* L, IRenderManager* manager, ISoundSource* source);
void MoxLua_PushSoundQueue(lua_State* L, IRenderManager* manager, ISoundQueue* queue);

// Register the tables `Sound` and `SoundQueue`; neither has a metamethod.
int luaopen_MoxSound(lua_State* L);
int luaopen_MoxSoundQueue(lua_State* L);

} // namespace Mox
