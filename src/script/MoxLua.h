#pragma once

struct lua_State;

namespace Mox {

class IRenderManager;
class Y3DFile;

// Owns the game's one script state: builds it with the engine's constants and tables,
// runs the main script and the scripts it imports, and calls the script's global
// init, update and release.
class MoxLua
{
public:
    // No state until the first LoadScript.
    explicit MoxLua(IRenderManager* manager);
    ~MoxLua();
    MoxLua(const MoxLua&) = delete;
    MoxLua& operator=(const MoxLua&) = delete;

    lua_State* GetLuaState();
    // Closes any state and builds a fresh one; answers 1. Nothing while a state closes.
    int LoadLibs();
    // Closes the state, running the finalisers a script left. The owner calls it while
    // everything a script can reach still stands: a finaliser may call the engine.
    // While it runs there is no state: scripts cannot be loaded or imported, and the
    // script's globals are not called.
    void CloseState();
    // A fresh state running the script `name`: the scene files' chunk of that name, else
    // the file name.lua in the media folder. 0 on success; 1, after printing Lua's
    // message and with no state left, on failure.
    int LoadScript(const char* name, Y3DFile* scenes);
    // Runs the script `name` in the current state, found as by LoadScript. 1 without a
    // state, or after printing Lua's message; the state and whatever the script defined
    // before failing stay.
    int ImportScript(const char* name, Y3DFile* scenes);
    // Call the script's global init, update or release; 1 without a state. Unprotected:
    // an error in them, or a script that does not define them, is reported by the panic
    // handler and ends the process.
    int Initialize();
    int Update();
    int Release();
    // Raises the error a script callback left pending during engine work (a touch walk,
    // the physics step), if any. Called by the host outside any protected call, so the
    // error ends the process through the panic handler, as an unprotected callback would.
    void RaisePendingError();

private:
    // Loads and runs the script in the current state; false after printing why.
    bool RunScript(const char* name, Y3DFile* scenes);
    int CallGlobal(const char* name);

    lua_State* luaState_ = nullptr; // owned
    bool closing_ = false;
    IRenderManager* renderManager_; // not owned: it owns this object
};

// The panic handler of every state: prints the error on top of the stack; Lua then ends
// the process.
int MoxLua_AtPanic(lua_State* L);

} // namespace Mox
