#include "gui/GuiButton.h"
#include "GuiItemFixture.h"
#include "gui/GuiCache.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiView.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace Mox {
namespace {

// Buttons in a view of 480 x 320, with callbacks in a real Lua state that log their
// calls, in order, into the global `log` as "down 1 up 1 ...".
class GuiButtonTest : public GuiItemFixture
{
protected:
    void SetUp() override
    {
        GuiItemFixture::SetUp();
        if (HasFatalFailure())
            return;
        lua = luaL_newstate();
        luaL_openlibs(lua);
        ASSERT_EQ(luaL_dostring(lua, R"(
            log = ""
            function down(button) log = log .. "down " end
            function up(button) log = log .. "up " end
            function out(button) log = log .. "out " end
        )"),
                  0);
        view = manager.AddGuiView();
        view->SetSize(480, 320);
    }
    void TearDown() override
    {
        if (lua)
            lua_close(lua);
    }

    // A button of a 100 x 30 up image at (10, 10), in the view, with the logging callbacks.
    GuiButton* MakeButton(const char* downImage = "80x20.png")
    {
        GuiButton* button = downImage ? manager.CreateButton("100x30.png", downImage)
                                      : manager.CreateButton("100x30.png");
        view->AddChild(button);
        Wire(button);
        return button;
    }

    // Places the button at (10, 10) in the view and gives it the logging callbacks.
    void Wire(GuiButton* button)
    {
        view->AddItem(button);
        button->SetLeft(10);
        button->SetTop(10);
        button->SetLuaState(lua);
        button->SetOnTouchDownFunction("down");
        button->SetOnTouchUpFunction("up");
        button->SetOnMoveOutFunction("out");
    }

    std::string Log()
    {
        lua_getglobal(lua, "log");
        std::string text = lua_tostring(lua, -1);
        lua_pop(lua, 1);
        lua_pushstring(lua, "");
        lua_setglobal(lua, "log");
        return text;
    }

    lua_State* lua = nullptr;
    GuiView* view = nullptr;
};

TEST_F(GuiButtonTest, PressShowsTheDownImageAndCallsOnceForManyPoints)
{
    GuiButton* button = MakeButton();
    GuiLabel* label = manager.CreateLabel("font");
    label->SetText("abcd");
    button->SetLabel(label, 0x11111111u, 0x22222222u);
    // A label 40 wide centred on the button from 10 to 110.
    EXPECT_EQ(label->GetX(), 40.0f);
    EXPECT_EQ(label->GetColor(), 0x11111111u);
    EXPECT_FALSE(button->GetDownImage()->IsVisible());

    button->EnableMultitouch();
    const float points[4] = {20, 20, 30, 30};
    view->OnTouchDown(points, 4);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(button->GetUpImage()->IsVisible());
    EXPECT_TRUE(button->GetDownImage()->IsVisible());
    EXPECT_EQ(label->GetColor(), 0x22222222u);
    EXPECT_EQ(Log(), "down ");
    // A second touch on a pressed button calls nothing.
    view->OnTouchDown(points, 4);
    EXPECT_EQ(Log(), "");

    view->OnTouchUp(points, 0);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(button->GetUpImage()->IsVisible());
    EXPECT_FALSE(button->GetDownImage()->IsVisible());
    EXPECT_EQ(label->GetColor(), 0x11111111u);
    EXPECT_EQ(Log(), "up ");
}

TEST_F(GuiButtonTest, EdgesHitAndOnlyTheFirstPointCountsWithoutMultitouch)
{
    struct Case
    {
        std::vector<float> points;
        bool multitouch;
        bool pressed;
    };
    const Case cases[] = {
        {{110, 40}, false, true}, // bottom-right corner, both ends count
        {{10, 10}, false, true},  // top-left corner
        {{110.5f, 40}, false, false},
        {{50, 40.5f}, false, false},
        {{200, 200, 50, 20}, false, false}, // second finger inside, first outside
        {{200, 200, 50, 20}, true, true},
        {{50, 20, 200}, false, true}, // an odd float left over is no point
        {{200, 200, 50}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.points[0] << ", " << c.points[1] << " of "
                                        << c.points.size() << (c.multitouch ? " multi" : ""));
        GuiButton* button = MakeButton();
        if (c.multitouch)
            button->EnableMultitouch();
        button->OnTouchDown(c.points.data(), unsigned(c.points.size()));
        EXPECT_EQ(button->IsPressed(), c.pressed);
        EXPECT_EQ(Log(), c.pressed ? "down " : "");
    }
}

TEST_F(GuiButtonTest, SlidingOffReleasesAndSlidingBackPressesAgain)
{
    GuiButton* button = MakeButton();
    const float inside[2] = {50, 20};
    const float outside[2] = {300, 20};
    view->OnTouchDown(inside, 2);
    view->OnTouchMove(outside, 2);
    EXPECT_FALSE(button->IsPressed());
    view->OnTouchMove(inside, 2);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(Log(), "down out down ");
}

TEST_F(GuiButtonTest, LiftingOneOfTwoFingersKeepsItPressedUntilTheLast)
{
    GuiButton* button = MakeButton();
    button->EnableMultitouch();
    const float both[4] = {300, 300, 50, 20};
    view->OnTouchDown(both, 4);
    // The finger outside lifts; the one inside is still down.
    view->OnTouchUp(both + 2, 2);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(Log(), "down ");
    // The host's buffer still holds the lifted finger, inside: a count of 0 releases.
    view->OnTouchUp(both + 2, 0);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(Log(), "up ");
}

TEST_F(GuiButtonTest, ALastLiftReleasesEveryPressedButtonWithoutMultitouch)
{
    GuiButton* first = MakeButton();
    GuiButton* second = MakeButton();
    const float point[2] = {50, 20};
    manager.OnTouchDown(point, 2);
    EXPECT_TRUE(first->IsPressed());
    EXPECT_TRUE(second->IsPressed());
    // Overlapping buttons in one view are all pressed by one touch.
    EXPECT_EQ(Log(), "down down ");
    manager.OnTouchUp(point, 0);
    EXPECT_FALSE(first->IsPressed());
    EXPECT_FALSE(second->IsPressed());
    EXPECT_EQ(Log(), "up up ");
}

TEST_F(GuiButtonTest, IneligibleButtonsIgnoreTouchesButPassThemToChildren)
{
    struct Case
    {
        const char* how;
        void (*make)(GuiButton*);
        void (*undo)(GuiButton*);
        const char* callsWhenPressed; // making a pressed button ineligible
    };
    const Case cases[] = {
        {"disabled", [](GuiButton* b) { b->Disable(); }, [](GuiButton* b) { b->Enable(); }, ""},
        {"invisible", [](GuiButton* b) { b->SetVisible(false); },
         [](GuiButton* b) { b->SetVisible(true); }, ""},
        {"hidden", [](GuiButton* b) { b->Hide(); }, [](GuiButton* b) { b->Show(); }, "up out "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        GuiButton* button = MakeButton();
        GuiButton* child = manager.CreateButton("100x30.png");
        child->SetLeftAnchor(button, kAnchorLeft);
        child->SetTopAnchor(button, kAnchorTop);
        button->AddChild(child);
        c.make(button);
        if (button->IsHidden())
            child->Show();
        const float point[2] = {50, 20};
        button->OnTouchDown(point, 2);
        EXPECT_FALSE(button->IsPressed());
        EXPECT_TRUE(child->IsPressed());
        EXPECT_EQ(Log(), "");

        // Pressed and then made ineligible: only hiding lets go. A disabled or invisible
        // button keeps its press through a lift, and lets go at a lift once eligible again.
        c.undo(button);
        button->OnTouchDown(point, 2);
        ASSERT_TRUE(button->IsPressed());
        EXPECT_EQ(Log(), "down ");
        c.make(button);
        EXPECT_EQ(Log(), c.callsWhenPressed);
        const bool keepsPress = *c.callsWhenPressed == '\0';
        EXPECT_EQ(button->IsPressed(), keepsPress);
        button->OnTouchUp(point, 0);
        EXPECT_EQ(button->IsPressed(), keepsPress);
        EXPECT_EQ(Log(), "");
        c.undo(button);
        EXPECT_EQ(button->GetDownImage()->IsVisible(), keepsPress);
        button->OnTouchUp(point, 0);
        EXPECT_FALSE(button->IsPressed());
        EXPECT_EQ(Log(), keepsPress ? "up " : "");
    }
}

TEST_F(GuiButtonTest, WithoutADownImageOnlyTheLabelChanges)
{
    GuiButton* button = MakeButton(nullptr);
    GuiLabel* label = manager.CreateLabel("font");
    button->SetLabel(label, 1, 2);
    const float point[2] = {50, 20};
    view->OnTouchDown(point, 2);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(button->GetUpImage()->IsVisible());
    EXPECT_EQ(label->GetColor(), 2u);
}

TEST_F(GuiButtonTest, AnUnknownDownImageLeavesTheButtonWithoutOne)
{
    testing::internal::CaptureStdout();
    GuiButton* button = manager.CreateButton("100x30.png", "nothing.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: missing GuiImageResource \"nothing.png\"!\n");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetDownImage(), nullptr);
    EXPECT_TRUE(button->GetUpImage()->IsVisible());
}

TEST_F(GuiButtonTest, HidingAPressedButtonCallsUpThenMoveOut)
{
    GuiButton* button = MakeButton();
    GuiLabel* label = manager.CreateLabel("font");
    button->SetLabel(label, 1, 2);
    const float point[2] = {50, 20};
    view->OnTouchDown(point, 2);
    Log();
    button->Hide();
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->GetUpImage()->IsVisible());
    EXPECT_FALSE(button->GetDownImage()->IsVisible());
    EXPECT_FALSE(label->GetLabel()->IsVisible());
    EXPECT_EQ(label->GetColor(), 1u);
    EXPECT_EQ(Log(), "up out ");
    button->Show();
    EXPECT_TRUE(button->GetUpImage()->IsVisible());
    EXPECT_FALSE(button->GetDownImage()->IsVisible());
    EXPECT_TRUE(label->GetLabel()->IsVisible());
}

// Calls Hide on the button in its upvalue.
int HideButton(lua_State* L)
{
    static_cast<GuiButton*>(lua_touserdata(L, lua_upvalueindex(1)))->Hide();
    return 0;
}

// Adds a view and a button to the manager in its upvalue.
int AddViewAndButton(lua_State* L)
{
    auto* manager = static_cast<IRenderManager*>(lua_touserdata(L, lua_upvalueindex(1)));
    GuiView* view = manager->AddGuiView();
    for (int extra = 0; extra < 8; ++extra)
        view->AddChild(manager->CreateButton("100x30.png"));
    return 0;
}

TEST_F(GuiButtonTest, CallbacksThatHideButtonsOrAddViewsDuringTheWalkMissNothing)
{
    GuiButton* first = MakeButton();
    GuiButton* second = MakeButton();
    GuiButton* third = MakeButton();
    // Pressing the first hides the second (which is not pressed yet) and adds views.
    lua_pushlightuserdata(lua, second);
    lua_pushcclosure(lua, HideButton, 1);
    lua_setglobal(lua, "hideSecond");
    lua_pushlightuserdata(lua, &manager);
    lua_pushcclosure(lua, AddViewAndButton, 1);
    lua_setglobal(lua, "addView");
    ASSERT_EQ(
        luaL_dostring(lua, "function first(b) hideSecond() addView() log = log .. 'first ' end"),
        0);
    first->SetOnTouchDownFunction("first");
    // The third hides the first while the walk is in the view.
    lua_pushlightuserdata(lua, first);
    lua_pushcclosure(lua, HideButton, 1);
    lua_setglobal(lua, "hideFirst");
    ASSERT_EQ(luaL_dostring(lua, "function third(b) hideFirst() log = log .. 'third ' end"), 0);
    third->SetOnTouchDownFunction("third");

    const float point[2] = {50, 20};
    manager.OnTouchDown(point, 2);
    EXPECT_FALSE(second->IsPressed());
    EXPECT_TRUE(third->IsPressed());
    EXPECT_FALSE(first->IsPressed());
    EXPECT_TRUE(first->IsHidden());
    // first's callback; then third's, which hides the pressed first (its up and move-out
    // run inside) before it logs.
    EXPECT_EQ(Log(), "first up out third ");
    // The view added during the walk is walked too: its buttons (unplaced, at the
    // origin) are under the touch.
    ASSERT_EQ(manager.guiViews.length, 2u);
    GuiView* added = manager.guiViews.data[1];
    ASSERT_EQ(added->children.length, 8u);
    for (uint32_t index = 0; index < added->children.length; ++index)
        EXPECT_TRUE(static_cast<GuiButton*>(added->children.data[index])->IsPressed()) << index;
}

// Counts the walks that reach it.
class CountingButton : public GuiButton
{
public:
    int hides = 0;
    int shows = 0;
    int touches = 0;

protected:
    void HideItself() override
    {
        ++hides;
        GuiButton::HideItself();
    }
    void ShowItself() override
    {
        ++shows;
        GuiButton::ShowItself();
    }
    WalkStep TouchItself(Touch kind, const float* points, unsigned count) override
    {
        ++touches;
        return GuiButton::TouchItself(kind, points, count);
    }
};

TEST_F(GuiButtonTest, SharedChildrenAreWalkedOnceEachAndCyclesEnd)
{
    // Forty images, each holding the next one twice, over a button: 2^40 paths lead down
    // to it, and each walk reaches it once.
    CountingButton button;
    button.SetUpImage(manager.guiCache->AddImage("100x30.png", 0, 0));
    Wire(&button);
    IGuiItem* parent = view;
    GuiImage* first = nullptr;
    for (int level = 0; level < 40; ++level)
    {
        GuiImage* image = manager.CreateImage("30x10.png");
        parent->AddChild(image);
        parent->AddChild(image);
        first = first ? first : image;
        parent = image;
    }
    parent->AddChild(&button);
    parent->AddChild(&button);
    // And back to the top: a cycle through the shared children.
    parent->AddChild(first);

    testing::internal::CaptureStdout();
    const float point[2] = {50, 20};
    manager.OnTouchDown(point, 2);
    EXPECT_TRUE(button.IsPressed());
    manager.OnTouchMove(point, 2);
    manager.OnTouchUp(point, 0);
    EXPECT_EQ(Log(), "down up ");
    EXPECT_EQ(button.touches, 3);
    view->Hide();
    EXPECT_EQ(button.hides, 1);
    EXPECT_FALSE(button.GetUpImage()->IsVisible());
    EXPECT_TRUE(parent->IsHidden());
    view->Show();
    EXPECT_EQ(button.shows, 1);
    EXPECT_TRUE(button.GetUpImage()->IsVisible());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace Mox
