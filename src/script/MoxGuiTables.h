#pragma once
#include "gui/GuiButton.h"

struct lua_State;

namespace Mox {

// Names of the GUI item tables and of their handles' metatables; the button's lives with
// the button, which makes handles of itself for its callbacks.
constexpr char kGuiViewTable[] = "GuiView";
constexpr char kGuiImageTable[] = "GuiImage";
constexpr char kGuiLabelTable[] = "GuiLabel";
constexpr char kGuiTextBoxTable[] = "GuiTextBox";

// Register the five GUI tables. Their handles hold plain item pointers and have no __gc:
// the render manager keeps every GUI item until it goes, after the script state, so a
// handle never outlives its item. Only GuiButton has a metamethod, __eq, which compares
// the buttons two handles hold.
int luaopen_MoxGuiView(lua_State* L);
int luaopen_MoxGuiImage(lua_State* L);
int luaopen_MoxGuiLabel(lua_State* L);
int luaopen_MoxGuiTextBox(lua_State* L);
int luaopen_MoxGuiButton(lua_State* L);

} // namespace Mox
