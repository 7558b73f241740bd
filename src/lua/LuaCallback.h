#pragma once

struct lua_State;

namespace Mox {

// Script callbacks that engine code calls in the middle of its own work: a button pressed
// during a touch walk or a hide, a collision trigger during the physics step. A Lua error
// is a longjmp, which would skip the destructors and guards of those C++ frames, so the
// callback runs protected and its error waits on the state as pending. Whoever started
// the engine call raises it once its C++ frames have returned: a binding with
// MoxLua_RaisePendingError before it returns to the script, the host after the touch
// or the frame, where no protected call is left and the panic handler ends the game as
// an unprotected call would have.

// Pushes a callback's one argument, a new handle on `object`; runs inside the protected call.
using MoxLua_PushArgument = void (*)(lua_State* L, void* object);

// Calls the global function `name` with the handle `push` makes of `object` as its one
// argument. `what` names the callback in the error raised when `name` is no function
// ("GuiButton OnTouchDown callback"). Nothing runs while an earlier callback's error is
// pending: that error would have stopped the script before it.
void MoxLua_RunCallback(lua_State* L, const char* name, const char* what, MoxLua_PushArgument push,
                        void* object);

// True when the value at `index` can be called: a function, or a value whose metatable
// has __call. Its check may allocate, so only where an error may be raised.
bool MoxLua_IsCallable(lua_State* L, int index);

// Raises the error a callback left pending on L's state, if any, and forgets it.
void MoxLua_RaisePendingError(lua_State* L);

} // namespace Mox
