/*
 * Tests the Lua tables that give scripts views, images, labels, text boxes and buttons, and the
 * button callbacks that scripts name. Each test runs script snippets through the fixture and
 * checks the results two ways: as text the script returns, and on the C++ objects fetched with
 * HandleObject. SetUp registers resources, creates one item of each kind as script globals and
 * lays out the views; the table-driven tests rebuild those globals before each case. Touches go
 * through the render manager's OnTouchDown and OnTouchUp as the host's would. The last tests check
 * that a callback's error surfaces only after the walk that raised it, whether a pcall catches it
 * or the game ends with a panic.
 */
#include "script/MoxGuiTables.h"
#include "EngineObjectsFixture.h"
#include "ScriptStateFixture.h"
#include "gui/GuiButton.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiView.h"
#include "support/PanicExit.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ExpectResult;

// A view of the landscape screen (480 x 320) and one item of each kind, made by the
// script through the engine rows over the real GUI cache.
class MoxGuiTablesTest : public TestSupport::EngineObjectsFixture
{
protected:
    void SetUp() override
    {
        EngineObjectsFixture::SetUp();
        // A fatal failure in the base SetUp leaves no usable state, so the script below is not
        // run.
        if (HasFatalFailure())
            return;
        // Standard output is captured only to keep anything printed while resources register and
        // items are made out of the test log.
        testing::internal::CaptureStdout();
        const std::string error = Run("Mox:AddImageResource('100x50.png')\n"
                                      "Mox:AddImageResource('down.png')\n"
                                      "Mox:AddFontResource('font')\n"
                                      "view = Mox:AddGuiView()\n"
                                      "image = Mox:CreateGuiImage('100x50.png')\n"
                                      "label = Mox:CreateGuiLabel('font')\n"
                                      "box = Mox:CreateGuiTextBox('font', 200)\n"
                                      "button = Mox:CreateGuiButton('100x50.png', 'down.png')\n");
        // The captured text is discarded; only the returned error string decides success.
        testing::internal::GetCapturedStdout();
        // Run answers an empty string when the snippet succeeds and the error text otherwise.
        ASSERT_EQ(error, "");
        // Positions such as GetX are read by the tests, so the views are laid out once before any
        // test runs.
        manager->LayoutGuiViews();
    }

    // A touch at (x, y) of the screen, pressed and lifted.
    void Tap(float x, float y)
    {
        // point holds x then y, and 2 is passed as its length.
        const float point[2] = {x, y};
        manager->OnTouchDown(point, 2);
        // The lift carries no points, so it ends whatever touch is down.
        manager->OnTouchUp(nullptr, 0);
    }
};

TEST_F(MoxGuiTablesTest, EachTableHasItsMethodsAndNoOther)
{
    // The positioning, colour and visibility methods shared by every item table; GuiView takes
    // only its own short list.
    const std::vector<std::string> layout = {
        "SetLeft",
        "SetTop",
        "SetRight",
        "SetBottom",
        "GetLeft",
        "GetTop",
        "GetRight",
        "GetBottom",
        "GetX",
        "GetY",
        "GetWidth",
        "GetHeight",
        "SetLeftAnchor",
        "SetTopAnchor",
        "SetRightAnchor",
        "SetBottomAnchor",
        "SetCenterAnchor",
        "SetColor",
        "IsVisible",
        "SetVisible",
        "IsHidden",
        "Hide",
        "Show",
        "AddChild",
    };
    // Appends the shared list to an item's own names; order does not matter because the list is
    // sorted before the comparison.
    auto with = [&layout](std::vector<std::string> more) {
        more.insert(more.end(), layout.begin(), layout.end());
        return more;
    };
    struct Case
    {
        const char* table;
        std::vector<std::string> methods;
    };
    // Text boxes expose the same two text methods as labels, and only images can be sized or
    // clipped directly.
    const Case cases[] = {
        {"GuiView", {"AddItem", "IsVisible", "SetVisible", "IsHidden", "Hide", "Show", "AddChild"}},
        {"GuiImage", with({"SetWidth", "SetHeight", "SetClipping", "SetClipMatrix"})},
        {"GuiLabel", with({"GetText", "SetText"})},
        {"GuiTextBox", with({"GetText", "SetText"})},
        {"GuiButton",
         with({"SetOnTouchUp", "SetOnTouchDown", "SetOnMoveOut", "SetLabel", "GetLabel",
               "EnableMultiTouch", "DisableMultiTouch", "Enable", "Disable", "IsPressed"})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        std::vector<std::string> expected = c.methods;
        std::sort(expected.begin(), expected.end());
        // The names must match as a whole, so one extra or missing key in a table fails the case.
        EXPECT_EQ(TestSupport::GlobalTableNames(L, c.table), expected);
        // Each name is a method, not some other value under a method's name.
        for (const std::string& name : expected)
            EXPECT_EQ(Evaluate("type(" + std::string(c.table) + "." + name + ")"), "function")
                << name;
    }
    // Only buttons compare.
    EXPECT_EQ(Evaluate("debug.getmetatable(button).__eq ~= nil and "
                       "debug.getmetatable(label).__eq == nil and "
                       "debug.getmetatable(view).__gc == nil"),
              "true");
}

TEST_F(MoxGuiTablesTest, MethodsCallTheirItemsAndPushTheirResults)
{
    struct Case
    {
        const char* snippet;
        const char* result;
    };
    // SetVisible keeps only the whole part of its number: 0.9 becomes 0 and hides the item, while
    // -1 is nonzero and shows it again. For the centre anchor on the 480 x 320 view, the 100 x 50
    // image lands at ((480 - 100) / 2, (320 - 50) / 2) = (190, 135); a left margin of 10 moves it
    // to 200 and a right margin of 10 moves it to 180. Anchor sides keep only their low byte, so
    // 260 and ANCHOR_BOTTOM + 256 behave like ANCHOR_RIGHT and ANCHOR_BOTTOM.
    const Case cases[] = {
        // Items answer the number 1 or 0, views a boolean whatever was done to them.
        {"result = image:IsVisible()", "1"},
        {"result = type(button:IsVisible()) .. type(label:IsVisible()) .. type(box:IsVisible())",
         "numbernumbernumber"},
        {"image:SetVisible(0) result = image:IsVisible()", "0"},
        {"image:SetVisible(0.9) result = image:IsVisible()", "0"},
        {"image:SetVisible(0) image:SetVisible(-1) result = image:IsVisible()", "1"},
        {"image:SetVisible(true)",
         "error: bad argument #1 to 'SetVisible' (number expected, got boolean)"},
        {"result = view:IsVisible()", "true"},
        {"view:SetVisible(0) view:Hide() result = view:IsVisible()", "true"},
        {"view:AddChild(image) view:Hide() result = tostring(view:IsHidden()) .. ','"
         " .. tostring(image:IsHidden())",
         "true,true"},
        {"label:Hide() label:Show() result = label:IsHidden()", "false"},
        // Margins, positions and sizes.
        {"image:SetLeft(12.5) result = image:GetLeft()", "12.5"},
        {"button:SetBottom(3) result = button:GetBottom()", "3"},
        {"result = image:GetWidth() .. 'x' .. image:GetHeight()", "100x50"},
        {"image:SetWidth(40) image:SetHeight(30) result = image:GetWidth() .. 'x' .. "
         "image:GetHeight()",
         "40x30"},
        {"image:SetClipping(20, 10) result = image:GetWidth() .. 'x' .. image:GetHeight()",
         "20x10"},
        // The side narrowed to a byte: 260 is ANCHOR_RIGHT, so the left edge follows the
        // view's right edge.
        {"view:AddItem(image) image:SetLeftAnchor(view, 260) result = image:GetX()", "480"},
        {"view:AddItem(image) image:SetLeftAnchor(view, ANCHOR_RIGHT) result = image:GetX()",
         "480"},
        {"view:AddItem(image) image:SetLeftAnchor(view, ANCHOR_LEFT) result = image:GetX()", "0"},
        {"view:AddItem(image) image:SetTopAnchor(view, ANCHOR_BOTTOM + 256) result = "
         "image:GetY()",
         "320"},
        // Centred on the view both ways, the margins shifting it.
        {"image:SetCenterAnchor(view) result = image:GetX() .. ',' .. image:GetY()", "190,135"},
        {"image:SetLeft(10) image:SetCenterAnchor(view) result = image:GetX()", "200"},
        {"image:SetRight(10) image:SetCenterAnchor(view) result = image:GetX()", "180"},
        // Texts.
        {"result = label:GetText()", ""},
        {"label:SetText(42) result = label:GetText()", "42"},
        {"box:SetText('two words') result = box:GetText()", "two words"},
        {"label:SetText('abc') result = label:GetWidth()", "30"},
        // Labels of buttons: nil, then a fresh handle each call on the same label.
        {"result = button:GetLabel()", "nil"},
        {"button:SetLabel(label, 1, 1, 1, 1, 0, 0, 0, 1)\n"
         "local first, second = button:GetLabel(), button:GetLabel()\n"
         "first:SetText('shared')\n"
         "result = tostring(first == second) .. ',' .. tostring(rawequal(first, second)) .. ','"
         " .. second:GetText() .. ',' .. tostring(getmetatable(first) == GuiLabel)",
         "false,false,shared,true"},
        // Only buttons compare by what they hold.
        {"result = button == button", "true"},
        {"result = button == image", "false"},
        {"result = image == Mox:CreateGuiImage('100x50.png')", "false"},
        {"result = button:IsPressed()", "false"},
        {"button:Disable() button:Enable() button:EnableMultiTouch() button:DisableMultiTouch() "
         "result = 'ok'",
         "ok"},
        // Items of resources nobody registered still come, empty.
        {"local lost = Mox:CreateGuiImage('missing.png')\n"
         "result = lost:GetWidth() .. ',' .. lost:GetX() .. ',' .. tostring(getmetatable(lost) == "
         "GuiImage)",
         "0,0,true"},
        {"local lost = Mox:CreateGuiLabel('no font') lost:SetText('x') result = '[' .. "
         "lost:GetText() .. ']'",
         "[]"},
        // The GUI outlives scenes: its handles stay good across a release.
        {"Mox:ReleaseScene() image:SetLeft(1) result = image:GetWidth()", "100"},
        {"result = getmetatable(view) == GuiView and getmetatable(box) == GuiTextBox", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        // Every case starts from the same items.
        ASSERT_EQ(Run("view = Mox:AddGuiView()\n"
                      "image = Mox:CreateGuiImage('100x50.png')\n"
                      "label = Mox:CreateGuiLabel('font')\n"
                      "box = Mox:CreateGuiTextBox('font', 200)\n"
                      "button = Mox:CreateGuiButton('100x50.png', 'down.png')\n"),
                  "");
        // Layout runs again so the new items have positions before a snippet reads them.
        manager->LayoutGuiViews();
        ExpectResult(Evaluate("nil " + std::string(c.snippet)), c.result);
    }
}

TEST_F(MoxGuiTablesTest, WrongArgumentsRaiseAndChangeNothing)
{
    struct Case
    {
        const char* snippet;
        const char* error;
    };
    const Case cases[] = {
        // Another table's handle is no receiver.
        {"image.SetLeft(label, 5)",
         "bad argument #1 to 'SetLeft' (GuiImage expected, got userdata)"},
        {"label.GetText(box)", "(GuiLabel expected, got userdata)"},
        {"view.AddItem(image, image)", "(GuiView expected, got userdata)"},
        {"button.IsPressed(image)", "(GuiButton expected, got userdata)"},
        {"image:SetLeft()", "bad argument #1 to 'SetLeft' (number expected, got no value)"},
        // References must be GUI items; nil too, since nothing removes an anchor.
        {"image:SetLeftAnchor(nil, 1)",
         "bad argument #1 to 'SetLeftAnchor' (GUI item expected, got nil)"},
        {"image:SetCenterAnchor(Mox)", "(GUI item expected, got userdata)"},
        {"image:AddChild(Vector.New())", "(GUI item expected, got userdata)"},
        {"view:AddItem(5)", "(GUI item expected, got number)"},
        {"image:SetTopAnchor(view)",
         "bad argument #2 to 'SetTopAnchor' (number expected, got no value)"},
        {"image:SetTopAnchor(view, true)", "(number expected, got boolean)"},
        {"button:SetLabel(image, 1, 1, 1, 1, 1, 1, 1, 1)", "(GuiLabel expected, got userdata)"},
        {"button:SetLabel(label, 1, 1, 1, 1, 1, 1, 1)", "bad argument #9 to 'SetLabel'"},
        {"label:SetText({})", "(string expected, got table)"},
        {"image:SetClipMatrix(1, 0, 0, 0, 1)", "bad argument #6 to 'SetClipMatrix'"},
        {"image:SetColor(1, 1, 1)", "bad argument #4 to 'SetColor'"},
        {"button:SetOnTouchUp()", "(string expected, got no value)"},
        {"Mox:CreateGuiImage()", "(string expected, got no value)"},
        {"Mox:CreateGuiTextBox('font')", "bad argument #2 to 'CreateGuiTextBox' (number expected"},
        {"MoxEngine.AddGuiView(image)", "(MoxEngine expected, got userdata)"},
    };
    // The image is fetched before any failing call, so its state afterwards shows whether one of
    // those calls got partway through.
    GuiImage* image = HandleObject<GuiImage>("image");
    ASSERT_NE(image, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        // The expected texts are fragments of the full messages. Prefixing both sides means a
        // snippet that wrongly succeeds yields a bare "error: ", which cannot match any of them.
        ExpectResult("error: " + Run(c.snippet), std::string("error: ") + c.error);
    }
    // None of the failed calls reached the image.
    EXPECT_EQ(image->GetLeft(), 0.0f);
    EXPECT_EQ(image->leftRef, nullptr);
    EXPECT_EQ(image->topRef, nullptr);
    EXPECT_EQ(image->children.length, 0u);
    EXPECT_EQ(image->GetImage()->GetClipInfo(), nullptr);
    // The untouched colour has every bit set.
    EXPECT_EQ(image->GetColor(), 0xFFFFFFFFu);
}

TEST_F(MoxGuiTablesTest, ClipMatrixArgumentsGoRowByRow)
{
    struct Case
    {
        const char* arguments;
        float a, b, c, d, e, f;
    };
    // The six arguments are read as two rows of three: the first row fills a, c and e, and the
    // second fills b, d and f. For example, 2, 3, 4, 5, 6, 7 gives a = 2, c = 3, e = 4, b = 5, d =
    // 6 and f = 7.
    const Case cases[] = {
        {"1, 0, 0, 0, 1, 0", 1, 0, 0, 1, 0, 0},
        {"1, 0, 0.5, 0, 1, 0", 1, 0, 0, 1, 0.5f, 0},
        {"2, 3, 4, 5, 6, 7", 2, 5, 3, 6, 4, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        // Each case makes its own image, so no clip record from an earlier case can carry over.
        ASSERT_EQ(Run("clipped = Mox:CreateGuiImage('100x50.png') clipped:SetClipMatrix(" +
                      std::string(c.arguments) + ")"),
                  "");
        GuiImage* image = HandleObject<GuiImage>("clipped");
        ASSERT_NE(image, nullptr);
        // An image starts with no clip record, as the previous test checks, so a non-null record
        // here was made by SetClipMatrix.
        const SGuiCacheImageClipInfo* clip = image->GetImage()->GetClipInfo();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->a, c.a);
        EXPECT_EQ(clip->b, c.b);
        EXPECT_EQ(clip->c, c.c);
        EXPECT_EQ(clip->d, c.d);
        EXPECT_EQ(clip->e, c.e);
        EXPECT_EQ(clip->f, c.f);
        // A new clip record keeps the image's size.
        EXPECT_EQ(clip->w, 100.0f);
        EXPECT_EQ(clip->h, 50.0f);
    }
}

TEST_F(MoxGuiTablesTest, ButtonFactoriesLabelsAndCallbackNames)
{
    // SetOnTouchDown(12) is accepted and stored as the text "12", and an empty name is stored as
    // it is.
    ASSERT_EQ(Run("one = Mox:CreateGuiButton('100x50.png')\n"
                  "two = Mox:CreateGuiButton('100x50.png', 'down.png')\n"
                  "three = Mox:CreateGuiButton('100x50.png', 'down.png', 'down.png')\n"
                  "one:SetOnTouchDown(12)\n"
                  "one:SetOnTouchUp('')\n"
                  "one:SetOnMoveOut('away')\n"
                  "two:SetLabel(label, 1, 0.5, 0, 1, -0.2, 1.5, 0, 0)\n"),
              "");
    GuiButton* one = HandleObject<GuiButton>("one");
    GuiButton* two = HandleObject<GuiButton>("two");
    GuiButton* three = HandleObject<GuiButton>("three");
    ASSERT_TRUE(one && two && three);
    EXPECT_NE(one->GetUpImage(), nullptr);
    EXPECT_EQ(one->GetDownImage(), nullptr);
    EXPECT_NE(two->GetDownImage(), nullptr);
    EXPECT_EQ(three->GetDownImage(), nullptr) << "three names make a one-image button";
    EXPECT_STREQ(one->onTouchDown.Data(), "12");
    EXPECT_STREQ(one->onTouchUp.Data(), "");
    EXPECT_STREQ(one->onMoveOut.Data(), "away");

    GuiLabel* label = HandleObject<GuiLabel>("label");
    ASSERT_EQ(two->GetLabel(), label);
    // With alpha in the top byte, then blue, green and red, the components (1, 0.5, 0, 1) pack to
    // FF 00 7F FF, because 0.5 x 255 = 127.5 keeps only its whole part, 0x7F. The second colour is
    // given components outside 0 to 1, and its expected packing is checked below.
    EXPECT_EQ(label->GetColor(), 0xFF007FFFu);
    EXPECT_EQ(two->labelDownColor, 0x00007E00u);
    // SetLabel also makes the label the button's only child.
    ASSERT_EQ(two->children.length, 1u);
    EXPECT_EQ(two->children.data[0], label);
    // Pressed, the label takes the second colour.
    ASSERT_EQ(Run("view:AddItem(two) view:AddChild(two)"), "");
    // (50, 25) is the centre of the button's 100 x 50 image, placed at the view's top-left corner.
    const float point[2] = {50, 25};
    manager->OnTouchDown(point, 2);
    EXPECT_TRUE(two->IsPressed());
    EXPECT_EQ(label->GetColor(), 0x00007E00u);
}

TEST_F(MoxGuiTablesTest, ACallbackNamedByTheScriptRunsWithTheButtonsHandle)
{
    // The callback records what it receives: b compares equal to button but is not the same
    // userdata, so each call gets a fresh handle to the same button.
    ASSERT_EQ(Run("function pressed(b)\n"
                  "  presses = (presses or 0) + 1\n"
                  "  same = b == button\n"
                  "  raw = rawequal(b, button)\n"
                  "  kind = getmetatable(b) == GuiButton\n"
                  "  down = b:IsPressed()\n"
                  "end\n"
                  "view:AddItem(button) view:AddChild(button)\n"
                  "button:SetOnTouchDown('pressed')\n"),
              "");
    Tap(50, 25);
    // A touch outside the button fires nothing, so presses stays at 1.
    Tap(300, 300); // beside the button
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "presses"), "1");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "same"), "true");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "raw"), "false");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "kind"), "true");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "down"), "true");

    // The name is looked up when the button fires, so a later definition counts.
    ASSERT_EQ(Run("function pressed(b) presses = 'replaced' end"), "");
    Tap(50, 25);
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "presses"), "replaced");
}

TEST_F(MoxGuiTablesTest, AButtonMadeInACoroutineCallsBackOnTheMainState)
{
    // The button is made inside a coroutine, whose thread is dropped and collected before any
    // touch.
    ASSERT_EQ(Run("local maker = coroutine.create(function()\n"
                  "  made = Mox:CreateGuiButton('100x50.png')\n"
                  "  made:SetOnTouchUp('lifted')\n"
                  "  view:AddItem(made) view:AddChild(made)\n"
                  "end)\n"
                  "assert(coroutine.resume(maker))\n"
                  "maker = nil\n"
                  "collectgarbage('collect')\n"
                  "function lifted(b) liftedBy = b == made end\n"),
              "");
    GuiButton* made = HandleObject<GuiButton>("made");
    ASSERT_NE(made, nullptr);
    // The button keeps the main state rather than the coroutine's thread, so the callback below
    // can still run after the thread has been collected.
    EXPECT_EQ(made->luaState, L);
    // The coroutine is gone; the callback still runs, on the state that stays.
    Tap(50, 25);
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "liftedBy"), "true");
}

// The host's touch calls for scripts: touchDown(x, y) and touchUp() hand a touch to the
// render manager in the upvalue as the host does, so that a script can catch what the host
// would raise.
int TouchDown(lua_State* L)
{
    // The render manager is passed in as a light userdata upvalue, so the fixture keeps ownership
    // and these globals are only usable while the fixture lives.
    auto* manager = static_cast<IRenderManager*>(lua_touserdata(L, lua_upvalueindex(1)));
    // luaL_checknumber raises a Lua error on a missing or non-number coordinate, before the
    // manager is touched.
    const float point[2] = {float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2))};
    manager->OnTouchDown(point, 2);
    return 0;
}

int TouchUp(lua_State* L)
{
    static_cast<IRenderManager*>(lua_touserdata(L, lua_upvalueindex(1)))->OnTouchUp(nullptr, 0);
    return 0;
}

// A callback's error reaches the script only after the walk that ran it has returned, so a
// script that catches it finds every later walk intact: the view's hide and show reach the
// button, and a touch presses it. More errors than any walk may nest, each caught.
TEST_F(MoxGuiTablesTest, CaughtCallbackErrorsLeaveEveryLaterWalkWorking)
{
    // Both closures share the fixture's manager, so a script's pcall around touchDown catches what
    // the touch walk raises.
    lua_pushlightuserdata(L, manager.get());
    lua_pushcclosure(L, TouchDown, 1);
    lua_setglobal(L, "touchDown");
    lua_pushlightuserdata(L, manager.get());
    lua_pushcclosure(L, TouchUp, 1);
    lua_setglobal(L, "touchUp");
    // quiet clears all three callbacks and re-enables the button, undoing what any failing
    // callback set, and walksWork then checks that hide, show, press and release all still reach
    // the button. The hide cause presses the button and then hides the view, which fires the
    // failing touch-up callback; the touch cause fires the failing touch-down callback directly.
    ASSERT_EQ(Run("view:AddItem(button) view:AddChild(button)\n"
                  "function quiet()\n"
                  "  button:SetOnTouchDown('') button:SetOnTouchUp('') button:SetOnMoveOut('')\n"
                  "  button:Enable()\n"
                  "end\n"
                  "function walksWork()\n"
                  "  quiet()\n"
                  "  view:Hide() local hidden = button:IsHidden()\n"
                  "  view:Show() local shown = not button:IsHidden()\n"
                  "  touchDown(50, 25) local pressed = button:IsPressed()\n"
                  "  touchUp()\n"
                  "  return hidden and shown and pressed and not button:IsPressed()\n"
                  "end\n"
                  "causes = {\n"
                  "  hide = function()\n"
                  "    touchDown(50, 25) button:SetOnTouchUp('failing')\n"
                  "    return pcall(view.Hide, view)\n"
                  "  end,\n"
                  "  touch = function()\n"
                  "    button:SetOnTouchDown('failing')\n"
                  "    return pcall(touchDown, 50, 25)\n"
                  "  end,\n"
                  "}\n"),
              "");
    struct Case
    {
        const char* callback;
        const char* cause;
        const char* message;
    };
    // Three kinds of failure are tried: an explicit error, an argument error raised inside a
    // callback, and a callback that changes the button before failing. The last case has no
    // function under the name at all.
    const Case cases[] = {
        {"function failing(b) error('boom') end", "hide", "boom"},
        {"function failing(b) b:SetVisible(true) end", "hide", "number expected"},
        {"function failing(b) b:Disable() error('disabled') end", "hide", "disabled"},
        {"function failing(b) error('boom') end", "touch", "boom"},
        {"function failing(b) b:SetVisible(true) end", "touch", "number expected"},
        {"function failing(b) b:Disable() error('disabled') end", "touch", "disabled"},
        {"failing = nil", "touch", "OnTouchDown callback \"failing\" is not a global function"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.callback << " during " << c.cause);
        ASSERT_EQ(Run(c.callback), "");
        // Each of 250 rounds must raise and then leave every walk working. The last message is
        // raised again at the end, so Run returns it and it can be checked below.
        const std::string last =
            Run(std::string("for round = 1, 250 do\n"
                            "  local ok, message = causes.") +
                c.cause +
                "()\n"
                "  if ok then error('no error in round ' .. round) end\n"
                "  if not walksWork() then error('walks broken in round ' .. round) end\n"
                "end\n"
                "local ok, message = causes." +
                c.cause +
                "()\n"
                "assert(walksWork(), 'walks broken after the last round')\n"
                "error(message)\n");
        // Only a fragment is checked, since the returned text may carry more than the message
        // itself.
        EXPECT_NE(last.find(c.message), std::string::npos) << last;
    }
}

using MoxGuiTablesDeathTest = MoxGuiTablesTest;

// From the host, where nothing catches it, a callback's error ends the game with its
// message once the walk that ran it is done, as before: the touch walk, or the hide the
// script's update asked for while the button was held; a name that is no function says
// which.
TEST_F(MoxGuiTablesDeathTest, AnUncaughtCallbackErrorEndsTheGameWithItsMessage)
{
    // A full press and lift on the button's centre; the failing touch-down callback runs during
    // the press.
    const auto tap = [this] { Tap(50, 25); };
    // The button is pressed and never lifted; then the script's update hides the view, and the
    // touch-up callback fires during that hide.
    const auto hideWhileHeld = [this] {
        const float point[2] = {50, 25};
        manager->OnTouchDown(point, 2);
        // Update runs the global update function defined below, which hides the view.
        manager->GetMoxLua()->Update();
    };
    struct Case
    {
        const char* callbacks;
        std::function<void()> play;
        const char* message;
    };
    const Case cases[] = {
        {"function pressed(b) error('press failed') end", tap, "press failed"},
        {"pressed = 7", tap,
         "GuiButton OnTouchDown callback \"pressed\" is not a global function \\(got number\\)"},
        {"function pressed(b) end function lifted(b) error('lift failed') end", hideWhileHeld,
         "lift failed"},
    };
    // Both callback names are bound up front and lifted starts harmless, so each case only
    // redefines the function it makes fail.
    ASSERT_EQ(Run("view:AddItem(button) view:AddChild(button)\n"
                  "button:SetOnTouchDown('pressed') button:SetOnTouchUp('lifted')\n"
                  "function lifted(b) end\n"
                  "function update() view:Hide() end\n"),
              "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.callbacks);
        // Each case redefines its callbacks on top of the previous ones before it plays.
        ASSERT_EQ(Run(c.callbacks), "");
        // The play must end the game with output matching the message; a play that returns
        // normally fails the case.
        TestSupport::ExpectPanicEnd(c.play, c.message);
    }
}

} // namespace
} // namespace Mox
