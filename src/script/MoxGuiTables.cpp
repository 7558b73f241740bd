/*
 * Exposes the engine's GUI items (views, images, labels, text boxes and buttons) to Lua as five
 * handle tables. Each binding is a template over a small tag struct that names the table and the
 * item type. CheckSelf validates argument 1 against that one table and casts its pointer back to
 * the item type, while CheckAnyItem accepts a handle of any of the five. The luaL_Reg lists pick
 * an instantiation for each method name, and the luaopen functions register each list with
 * MoxLua_RegisterTable; only the button gets a metamethod.
 */
#include "script/MoxGuiTables.h"
#include "foundation/CString.h"
#include "gui/GuiButton.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiTextBox.h"
#include "gui/GuiView.h"
#include "lua/LuaBinding.h"
#include "lua/LuaCallback.h"
#include "lua/LuaEngineCallRows.h"

#include <lua.hpp>

#include <cstdint>

namespace Mox {

namespace {

// The five tables share most of their methods; each binding is written once, for the
// table it is registered in, so that argument 1 is checked against that table alone and
// the handle's pointer is read as the type it was stored as.
struct ViewTable
{
    using Item = GuiView;
    // The handle metatable name that CheckSelf<ViewTable> checks argument 1 against.
    static constexpr const char* name = kGuiViewTable;
};
struct ImageTable
{
    using Item = GuiImage;
    static constexpr const char* name = kGuiImageTable;
};
struct LabelTable
{
    using Item = GuiLabel;
    static constexpr const char* name = kGuiLabelTable;
};
struct TextBoxTable
{
    using Item = GuiTextBox;
    static constexpr const char* name = kGuiTextBoxTable;
};
struct ButtonTable
{
    using Item = GuiButton;
    static constexpr const char* name = kGuiButtonTable;
};

// MoxLua_CheckHandle answers the pointer stored in a handle of Table::name, so the cast restores
// exactly the type the handle was made from; a handle of another GUI table is rejected even when
// its item has the same method.
template <typename Table> typename Table::Item* CheckSelf(lua_State* L)
{
    return static_cast<typename Table::Item*>(MoxLua_CheckHandle(L, 1, Table::name));
}

// A handle of any of the five tables, as the reference of an anchor or a child or an item
// of a view. Anything else, nil included, is an argument error: no script call removes
// an anchor.
IGuiItem* CheckAnyItem(lua_State* L, int index)
{
    // Each void pointer is first cast to its concrete type, and only the return converts it to
    // IGuiItem*, so the compiler applies any base-class offset; casting the void pointer straight
    // to IGuiItem* would skip that adjustment.
    if (void* view = MoxLua_ToHandle(L, index, kGuiViewTable))
        return static_cast<GuiView*>(view);
    if (void* image = MoxLua_ToHandle(L, index, kGuiImageTable))
        return static_cast<GuiImage*>(image);
    if (void* label = MoxLua_ToHandle(L, index, kGuiLabelTable))
        return static_cast<GuiLabel*>(label);
    if (void* textBox = MoxLua_ToHandle(L, index, kGuiTextBoxTable))
        return static_cast<GuiTextBox*>(textBox);
    if (void* button = MoxLua_ToHandle(L, index, kGuiButtonTable))
        return static_cast<GuiButton*>(button);
    // luaL_typerror raises and does not return; the nullptr only satisfies the compiler.
    luaL_typerror(L, index, "GUI item");
    return nullptr;
}

// The side of an anchor reaches the item as a signed byte: 260 is 4, the right side.
char CheckSide(lua_State* L, int index)
{
    // Only the low byte of the integer counts, read as signed: 255 becomes -1, 128 becomes -128,
    // and -1 (whose low byte is 0xFF) also becomes -1.
    return char(int8_t(uint8_t(luaL_checkinteger(L, index) & 0xFF)));
}

// One instantiation per IGuiItem setter, so SetLeft, SetTop, SetRight and SetBottom share this
// body; argument 2 must be a number.
template <typename Table, void (IGuiItem::*set)(float)> int SetMargin(lua_State* L)
{
    IGuiItem* item = CheckSelf<Table>(L);
    (item->*set)(MoxLua_CheckFloat(L, 2));
    return 0;
}

// The getter's float is pushed as a Lua number; no argument beyond the handle is read.
template <typename Table, float (IGuiItem::*get)()> int GetNumber(lua_State* L)
{
    IGuiItem* item = CheckSelf<Table>(L);
    lua_pushnumber(L, (item->*get)());
    return 1;
}

// Argument checks run in order (self, reference, side), and any of them raises before the anchor
// setter is called, so a bad call leaves the item unchanged.
template <typename Table, void (IGuiItem::*anchor)(IGuiItem*, char)> int SetAnchor(lua_State* L)
{
    IGuiItem* item = CheckSelf<Table>(L);
    IGuiItem* reference = CheckAnyItem(L, 2);
    const char side = CheckSide(L, 3);
    (item->*anchor)(reference, side);
    return 0;
}

// Every edge follows the same edge of the reference, which centres the item on it.
template <typename Table> int SetCenterAnchor(lua_State* L)
{
    // No side argument is read here; each edge uses the fixed constant for its own side.
    IGuiItem* item = CheckSelf<Table>(L);
    IGuiItem* reference = CheckAnyItem(L, 2);
    item->SetLeftAnchor(reference, kAnchorLeft);
    item->SetTopAnchor(reference, kAnchorTop);
    item->SetRightAnchor(reference, kAnchorRight);
    item->SetBottomAnchor(reference, kAnchorBottom);
    return 0;
}

template <typename Table> int SetColor(lua_State* L)
{
    IGuiItem* item = CheckSelf<Table>(L);
    // Argument 2 onward is read as a color by MoxLua_CheckColor before SetColor is called.
    item->SetColor(MoxLua_CheckColor(L, 2));
    return 0;
}

// The number 1 or 0, which a condition takes as true either way: scripts compare it with 1.
template <typename Table> int IsVisibleNumber(lua_State* L)
{
    // Used by the image, label, text box and button tables; views register GuiView_IsVisible
    // instead.
    lua_pushinteger(L, CheckSelf<Table>(L)->IsVisible() ? 1 : 0);
    return 1;
}

// Views answer a boolean.
int GuiView_IsVisible(lua_State* L)
{
    lua_pushboolean(L, CheckSelf<ViewTable>(L)->IsVisible());
    return 1;
}

template <typename Table> int SetVisible(lua_State* L)
{
    IGuiItem* item = CheckSelf<Table>(L);
    // The flag comes from argument 2 through MoxLua_CheckFlag.
    item->SetVisible(MoxLua_CheckFlag(L, 2));
    return 0;
}

template <typename Table> int IsHidden(lua_State* L)
{
    lua_pushboolean(L, CheckSelf<Table>(L)->IsHidden());
    return 1;
}

// Hiding a pressed button calls its callbacks; an error of theirs is raised only here,
// once the walk through the items has returned.
template <typename Table> int Hide(lua_State* L)
{
    CheckSelf<Table>(L)->Hide();
    // Called even when Hide ran no callback; it raises only when an error is pending.
    MoxLua_RaisePendingError(L);
    return 0;
}

template <typename Table> int Show(lua_State* L)
{
    // Unlike Hide, Show does not check for a pending callback error.
    CheckSelf<Table>(L)->Show();
    return 0;
}

template <typename Table> int AddChild(lua_State* L)
{
    IGuiItem* item = CheckSelf<Table>(L);
    // The child may be a handle of any of the five tables, whatever the parent's kind.
    item->AddChild(CheckAnyItem(L, 2));
    return 0;
}

int GuiView_AddItem(lua_State* L)
{
    GuiView* view = CheckSelf<ViewTable>(L);
    // AddItem is only bound on views, and it accepts any GUI item handle.
    view->AddItem(CheckAnyItem(L, 2));
    return 0;
}

template <void (GuiImage::*set)(float)> int GuiImage_SetSize(lua_State* L)
{
    // Width and height setters are GuiImage members, not IGuiItem ones, so this template is
    // instantiated only for the image table.
    GuiImage* image = CheckSelf<ImageTable>(L);
    (image->*set)(MoxLua_CheckFloat(L, 2));
    return 0;
}

int GuiImage_SetClipping(lua_State* L)
{
    GuiImage* image = CheckSelf<ImageTable>(L);
    // Both sizes are required, with width read before height.
    const float width = MoxLua_CheckFloat(L, 2);
    const float height = MoxLua_CheckFloat(L, 3);
    image->SetClipping(width, height);
    return 0;
}

// The arguments give the texture transform row by row (a, c, e, then b, d, f); the image
// takes it in the clip record's order a, b, c, d, e, f.
int GuiImage_SetClipMatrix(lua_State* L)
{
    GuiImage* image = CheckSelf<ImageTable>(L);
    // Argument k (counted from 0 after self) lands at matrix[kPosition[k]]; a call with 1, 2, 3,
    // 4, 5, 6 fills matrix as {1, 4, 2, 5, 3, 6}.
    constexpr int kPosition[6] = {0, 2, 4, 1, 3, 5};
    float matrix[6];
    for (int argument = 0; argument < 6; ++argument)
        matrix[kPosition[argument]] = MoxLua_CheckFloat(L, 2 + argument);
    image->SetClipMatrix(matrix);
    return 0;
}

template <typename Table> int GetText(lua_State* L)
{
    // lua_pushstring copies the text into Lua, so the item's buffer only has to last for this
    // call.
    lua_pushstring(L, CheckSelf<Table>(L)->GetText());
    return 1;
}

template <typename Table> int SetText(lua_State* L)
{
    // Instantiated only for the label and text box tables, whose item types provide SetText; auto
    // takes whichever of those types the table names.
    auto* item = CheckSelf<Table>(L);
    // luaL_checklstring also accepts a number, converting it to its string form on the stack.
    item->SetText(luaL_checklstring(L, 2, nullptr));
    return 0;
}

// The button keeps its own copy of the name and looks the function up when it fires.
template <void (GuiButton::*set)(const CString&)> int GuiButton_SetCallback(lua_State* L)
{
    GuiButton* button = CheckSelf<ButtonTable>(L);
    // The name must be a string or a number; passing a function value raises an argument error.
    const char* name = luaL_checklstring(L, 2, nullptr);
    (button->*set)(CString(name));
    return 0;
}

int GuiButton_SetLabel(lua_State* L)
{
    GuiButton* button = CheckSelf<ButtonTable>(L);
    // The label must be a GuiLabel handle specifically; other item kinds are rejected here.
    auto* label = static_cast<GuiLabel*>(MoxLua_CheckHandle(L, 2, kGuiLabelTable));
    const uint32_t upColor = MoxLua_CheckColor(L, 3);
    // The down color starts at argument 7, four argument slots after the up color at 3.
    const uint32_t downColor = MoxLua_CheckColor(L, 7);
    button->SetLabel(label, upColor, downColor);
    return 0;
}

// A new handle each call, or nil without a label.
int GuiButton_GetLabel(lua_State* L)
{
    MoxLua_PushHandle(L, CheckSelf<ButtonTable>(L)->GetLabel(), kGuiLabelTable);
    return 1;
}

template <void (GuiButton::*call)()> int GuiButton_Call(lua_State* L)
{
    (CheckSelf<ButtonTable>(L)->*call)();
    return 0;
}

int GuiButton_IsPressed(lua_State* L)
{
    lua_pushboolean(L, CheckSelf<ButtonTable>(L)->IsPressed());
    return 1;
}

// True when both handles hold the same button: a callback's fresh handle equals the one
// the script made the button with.
int GuiButton_IsEqual(lua_State* L)
{
    void* first = MoxLua_CheckHandle(L, 1, kGuiButtonTable);
    void* second = MoxLua_CheckHandle(L, 2, kGuiButtonTable);
    // The stored item pointers are compared, so two distinct handles on the same button are equal.
    lua_pushboolean(L, first == second);
    return 1;
}

// The lists in full, in the order of the tables' documentation.
constexpr luaL_Reg GuiView_methods[] = {
    {"AddItem", GuiView_AddItem},
    {"IsVisible", GuiView_IsVisible},
    {"SetVisible", SetVisible<ViewTable>},
    {"IsHidden", IsHidden<ViewTable>},
    {"Hide", Hide<ViewTable>},
    {"Show", Show<ViewTable>},
    {"AddChild", AddChild<ViewTable>},
    {nullptr, nullptr},
};

// Only images get SetWidth, SetHeight, SetClipping and SetClipMatrix; IsVisible answers 1 or 0
// here.
constexpr luaL_Reg GuiImage_methods[] = {
    {"SetLeft", SetMargin<ImageTable, &IGuiItem::SetLeft>},
    {"SetTop", SetMargin<ImageTable, &IGuiItem::SetTop>},
    {"SetRight", SetMargin<ImageTable, &IGuiItem::SetRight>},
    {"SetBottom", SetMargin<ImageTable, &IGuiItem::SetBottom>},
    {"GetLeft", GetNumber<ImageTable, &IGuiItem::GetLeft>},
    {"GetTop", GetNumber<ImageTable, &IGuiItem::GetTop>},
    {"GetRight", GetNumber<ImageTable, &IGuiItem::GetRight>},
    {"GetBottom", GetNumber<ImageTable, &IGuiItem::GetBottom>},
    {"GetX", GetNumber<ImageTable, &IGuiItem::GetX>},
    {"GetY", GetNumber<ImageTable, &IGuiItem::GetY>},
    {"GetWidth", GetNumber<ImageTable, &IGuiItem::GetWidth>},
    {"GetHeight", GetNumber<ImageTable, &IGuiItem::GetHeight>},
    {"SetWidth", GuiImage_SetSize<&GuiImage::SetWidth>},
    {"SetHeight", GuiImage_SetSize<&GuiImage::SetHeight>},
    {"SetLeftAnchor", SetAnchor<ImageTable, &IGuiItem::SetLeftAnchor>},
    {"SetTopAnchor", SetAnchor<ImageTable, &IGuiItem::SetTopAnchor>},
    {"SetRightAnchor", SetAnchor<ImageTable, &IGuiItem::SetRightAnchor>},
    {"SetBottomAnchor", SetAnchor<ImageTable, &IGuiItem::SetBottomAnchor>},
    {"SetCenterAnchor", SetCenterAnchor<ImageTable>},
    {"IsVisible", IsVisibleNumber<ImageTable>},
    {"SetVisible", SetVisible<ImageTable>},
    {"SetClipping", GuiImage_SetClipping},
    {"SetClipMatrix", GuiImage_SetClipMatrix},
    {"SetColor", SetColor<ImageTable>},
    {"IsHidden", IsHidden<ImageTable>},
    {"Hide", Hide<ImageTable>},
    {"Show", Show<ImageTable>},
    {"AddChild", AddChild<ImageTable>},
    {nullptr, nullptr},
};

// Apart from the table tag, the label and text box lists have the same entries, including GetText
// and SetText.
constexpr luaL_Reg GuiLabel_methods[] = {
    {"SetLeft", SetMargin<LabelTable, &IGuiItem::SetLeft>},
    {"SetTop", SetMargin<LabelTable, &IGuiItem::SetTop>},
    {"SetRight", SetMargin<LabelTable, &IGuiItem::SetRight>},
    {"SetBottom", SetMargin<LabelTable, &IGuiItem::SetBottom>},
    {"GetLeft", GetNumber<LabelTable, &IGuiItem::GetLeft>},
    {"GetTop", GetNumber<LabelTable, &IGuiItem::GetTop>},
    {"GetRight", GetNumber<LabelTable, &IGuiItem::GetRight>},
    {"GetBottom", GetNumber<LabelTable, &IGuiItem::GetBottom>},
    {"GetX", GetNumber<LabelTable, &IGuiItem::GetX>},
    {"GetY", GetNumber<LabelTable, &IGuiItem::GetY>},
    {"GetWidth", GetNumber<LabelTable, &IGuiItem::GetWidth>},
    {"GetHeight", GetNumber<LabelTable, &IGuiItem::GetHeight>},
    {"SetLeftAnchor", SetAnchor<LabelTable, &IGuiItem::SetLeftAnchor>},
    {"SetTopAnchor", SetAnchor<LabelTable, &IGuiItem::SetTopAnchor>},
    {"SetRightAnchor", SetAnchor<LabelTable, &IGuiItem::SetRightAnchor>},
    {"SetBottomAnchor", SetAnchor<LabelTable, &IGuiItem::SetBottomAnchor>},
    {"SetCenterAnchor", SetCenterAnchor<LabelTable>},
    {"SetColor", SetColor<LabelTable>},
    {"IsVisible", IsVisibleNumber<LabelTable>},
    {"SetVisible", SetVisible<LabelTable>},
    {"GetText", GetText<LabelTable>},
    {"SetText", SetText<LabelTable>},
    {"IsHidden", IsHidden<LabelTable>},
    {"Hide", Hide<LabelTable>},
    {"Show", Show<LabelTable>},
    {"AddChild", AddChild<LabelTable>},
    {nullptr, nullptr},
};

// Same entries as the label list, bound to TextBoxTable so argument 1 must be a text box handle.
constexpr luaL_Reg GuiTextBox_methods[] = {
    {"SetLeft", SetMargin<TextBoxTable, &IGuiItem::SetLeft>},
    {"SetTop", SetMargin<TextBoxTable, &IGuiItem::SetTop>},
    {"SetRight", SetMargin<TextBoxTable, &IGuiItem::SetRight>},
    {"SetBottom", SetMargin<TextBoxTable, &IGuiItem::SetBottom>},
    {"GetLeft", GetNumber<TextBoxTable, &IGuiItem::GetLeft>},
    {"GetTop", GetNumber<TextBoxTable, &IGuiItem::GetTop>},
    {"GetRight", GetNumber<TextBoxTable, &IGuiItem::GetRight>},
    {"GetBottom", GetNumber<TextBoxTable, &IGuiItem::GetBottom>},
    {"GetX", GetNumber<TextBoxTable, &IGuiItem::GetX>},
    {"GetY", GetNumber<TextBoxTable, &IGuiItem::GetY>},
    {"GetWidth", GetNumber<TextBoxTable, &IGuiItem::GetWidth>},
    {"GetHeight", GetNumber<TextBoxTable, &IGuiItem::GetHeight>},
    {"SetLeftAnchor", SetAnchor<TextBoxTable, &IGuiItem::SetLeftAnchor>},
    {"SetTopAnchor", SetAnchor<TextBoxTable, &IGuiItem::SetTopAnchor>},
    {"SetRightAnchor", SetAnchor<TextBoxTable, &IGuiItem::SetRightAnchor>},
    {"SetBottomAnchor", SetAnchor<TextBoxTable, &IGuiItem::SetBottomAnchor>},
    {"SetCenterAnchor", SetCenterAnchor<TextBoxTable>},
    {"SetColor", SetColor<TextBoxTable>},
    {"IsVisible", IsVisibleNumber<TextBoxTable>},
    {"SetVisible", SetVisible<TextBoxTable>},
    {"GetText", GetText<TextBoxTable>},
    {"SetText", SetText<TextBoxTable>},
    {"IsHidden", IsHidden<TextBoxTable>},
    {"Hide", Hide<TextBoxTable>},
    {"Show", Show<TextBoxTable>},
    {"AddChild", AddChild<TextBoxTable>},
    {nullptr, nullptr},
};

// Adds the three callback setters, SetLabel and GetLabel, the multitouch and enable switches, and
// IsPressed to the shared item methods.
constexpr luaL_Reg GuiButton_methods[] = {
    {"SetLeft", SetMargin<ButtonTable, &IGuiItem::SetLeft>},
    {"SetTop", SetMargin<ButtonTable, &IGuiItem::SetTop>},
    {"SetRight", SetMargin<ButtonTable, &IGuiItem::SetRight>},
    {"SetBottom", SetMargin<ButtonTable, &IGuiItem::SetBottom>},
    {"GetLeft", GetNumber<ButtonTable, &IGuiItem::GetLeft>},
    {"GetTop", GetNumber<ButtonTable, &IGuiItem::GetTop>},
    {"GetRight", GetNumber<ButtonTable, &IGuiItem::GetRight>},
    {"GetBottom", GetNumber<ButtonTable, &IGuiItem::GetBottom>},
    {"GetX", GetNumber<ButtonTable, &IGuiItem::GetX>},
    {"GetY", GetNumber<ButtonTable, &IGuiItem::GetY>},
    {"GetWidth", GetNumber<ButtonTable, &IGuiItem::GetWidth>},
    {"GetHeight", GetNumber<ButtonTable, &IGuiItem::GetHeight>},
    {"SetLeftAnchor", SetAnchor<ButtonTable, &IGuiItem::SetLeftAnchor>},
    {"SetTopAnchor", SetAnchor<ButtonTable, &IGuiItem::SetTopAnchor>},
    {"SetRightAnchor", SetAnchor<ButtonTable, &IGuiItem::SetRightAnchor>},
    {"SetBottomAnchor", SetAnchor<ButtonTable, &IGuiItem::SetBottomAnchor>},
    {"SetCenterAnchor", SetCenterAnchor<ButtonTable>},
    {"IsVisible", IsVisibleNumber<ButtonTable>},
    {"SetVisible", SetVisible<ButtonTable>},
    {"SetOnTouchUp", GuiButton_SetCallback<&GuiButton::SetOnTouchUpFunction>},
    {"SetOnTouchDown", GuiButton_SetCallback<&GuiButton::SetOnTouchDownFunction>},
    {"SetOnMoveOut", GuiButton_SetCallback<&GuiButton::SetOnMoveOutFunction>},
    {"SetColor", SetColor<ButtonTable>},
    {"IsHidden", IsHidden<ButtonTable>},
    {"Hide", Hide<ButtonTable>},
    {"Show", Show<ButtonTable>},
    {"AddChild", AddChild<ButtonTable>},
    {"SetLabel", GuiButton_SetLabel},
    {"GetLabel", GuiButton_GetLabel},
    {"EnableMultiTouch", GuiButton_Call<&GuiButton::EnableMultitouch>},
    {"DisableMultiTouch", GuiButton_Call<&GuiButton::DisableMultitouch>},
    {"Enable", GuiButton_Call<&GuiButton::Enable>},
    {"Disable", GuiButton_Call<&GuiButton::Disable>},
    {"IsPressed", GuiButton_IsPressed},
    {nullptr, nullptr},
};

// An empty list, passed as the metamethods of the view, image, label and text box tables.
constexpr luaL_Reg kNoMetamethods[] = {
    {nullptr, nullptr},
};

// The button's only metamethod, so == between two button handles compares the buttons they hold.
constexpr luaL_Reg GuiButton_meta[] = {
    {"__eq", GuiButton_IsEqual},
    {nullptr, nullptr},
};

} // namespace

int luaopen_MoxGuiView(lua_State* L)
{
    // Answers 0; LoadLibs calls each luaopen function directly and ignores the result.
    MoxLua_RegisterTable(L, kGuiViewTable, MoxLua_BindingRows<GuiView_methods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    return 0;
}

int luaopen_MoxGuiImage(lua_State* L)
{
    MoxLua_RegisterTable(L, kGuiImageTable, MoxLua_BindingRows<GuiImage_methods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    return 0;
}

int luaopen_MoxGuiLabel(lua_State* L)
{
    MoxLua_RegisterTable(L, kGuiLabelTable, MoxLua_BindingRows<GuiLabel_methods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    return 0;
}

int luaopen_MoxGuiTextBox(lua_State* L)
{
    MoxLua_RegisterTable(L, kGuiTextBoxTable, MoxLua_BindingRows<GuiTextBox_methods>,
                         MoxLua_BindingRows<kNoMetamethods>);
    return 0;
}

int luaopen_MoxGuiButton(lua_State* L)
{
    // The only registration that passes a non-empty metamethod list.
    MoxLua_RegisterTable(L, kGuiButtonTable, MoxLua_BindingRows<GuiButton_methods>,
                         MoxLua_BindingRows<GuiButton_meta>);
    return 0;
}

} // namespace Mox
