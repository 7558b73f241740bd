#include "GuiItemFixture.h"
#include "gui/GuiButton.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiTextBox.h"
#include "gui/GuiView.h"
#include "support/ReplacedNew.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Mox {
namespace {

class GuiLayoutTest : public GuiItemFixture
{
protected:
    GuiView* View(float width, float height)
    {
        GuiView* view = manager.AddGuiView();
        view->SetSize(width, height);
        return view;
    }
};

TEST_F(GuiLayoutTest, AnchorsPlaceAnImageByItsMarginsAndReferences)
{
    GuiView* view = View(480, 320);
    GuiImage* image = manager.CreateImage("100x50.png");
    view->AddItem(image);
    image->SetLeft(10);
    image->SetTop(20);
    EXPECT_EQ(image->GetX(), 10.0f);
    EXPECT_EQ(image->GetY(), 20.0f);
    // Both horizontal edges anchored: centred, then shifted by the margins.
    image->SetRightAnchor(view, kAnchorRight);
    EXPECT_EQ(image->GetX(), 200.0f);
    image->SetRight(10);
    EXPECT_EQ(image->GetX(), 190.0f);
    EXPECT_EQ(image->GetAnchorRef(), kAnchorLeftToLeft | kAnchorTopToTop | kAnchorRightToRight);

    // Only the right edge: against the view's right edge.
    GuiImage* right = manager.CreateImage("100x50.png");
    right->SetRight(5);
    right->SetRightAnchor(view, kAnchorRight);
    EXPECT_EQ(right->GetX(), 375.0f);
    // Only the bottom edge, following the view's top: above it.
    right->SetBottomAnchor(view, kAnchorTop);
    EXPECT_EQ(right->GetY(), -50.0f);

    // A left edge following another image's right edge.
    GuiImage* first = manager.CreateImage("30x10.png");
    first->SetLeft(50);
    GuiImage* next = manager.CreateImage("30x10.png");
    next->SetLeft(4);
    next->SetLeftAnchor(first, kAnchorRight);
    EXPECT_EQ(next->GetX(), 84.0f);
    // Unanchored: the margins are the place.
    GuiImage* loose = manager.CreateImage("30x10.png");
    loose->SetLeft(7);
    loose->SetTop(8);
    EXPECT_EQ(loose->GetX(), 7.0f);
    EXPECT_EQ(loose->GetY(), 8.0f);
}

TEST_F(GuiLayoutTest, CentringFloorsNegativeSlackOnePixelLeft)
{
    GuiView* view = View(100, 100);
    GuiImage* image = manager.CreateImage("101x50.png");
    image->SetLeftAnchor(view, kAnchorLeft);
    image->SetRightAnchor(view, kAnchorRight);
    EXPECT_EQ(image->GetX(), -1.0f);
    image->SetTopAnchor(view, kAnchorTop);
    image->SetBottomAnchor(view, kAnchorBottom);
    EXPECT_EQ(image->GetY(), 25.0f);
}

TEST_F(GuiLayoutTest, CentreAnchoringFollowsEveryEdgeOfTheReference)
{
    // What the scripts' SetCenterAnchor does: the four anchors on one reference.
    GuiView* view = View(480, 320);
    GuiImage* image = manager.CreateImage("100x50.png");
    image->SetLeftAnchor(view, kAnchorLeft);
    image->SetTopAnchor(view, kAnchorTop);
    image->SetRightAnchor(view, kAnchorRight);
    image->SetBottomAnchor(view, kAnchorBottom);
    EXPECT_EQ(image->GetX(), 190.0f);
    EXPECT_EQ(image->GetY(), 135.0f);
    image->SetLeft(10);
    EXPECT_EQ(image->GetX(), 200.0f);
    image->SetLeft(0);
    image->SetRight(10);
    EXPECT_EQ(image->GetX(), 180.0f);
    EXPECT_EQ(view->dependents.length, 4u);
}

TEST_F(GuiLayoutTest, ResizingAViewMovesItsItemsAndTheirDependents)
{
    GuiView* view = View(480, 320);
    GuiImage* corner = manager.CreateImage("30x10.png");
    corner->SetRightAnchor(view, kAnchorRight);
    corner->SetBottomAnchor(view, kAnchorBottom);
    GuiImage* follower = manager.CreateImage("30x10.png");
    follower->SetRightAnchor(corner, kAnchorLeft);
    follower->SetTopAnchor(corner, kAnchorTop);
    EXPECT_EQ(corner->GetX(), 450.0f);
    EXPECT_EQ(follower->GetX(), 420.0f);
    EXPECT_EQ(follower->GetY(), 310.0f);

    manager.ForceDeviceOrientation(kOrientationPortrait);
    EXPECT_EQ(view->GetWidth(), 320.0f);
    EXPECT_EQ(view->GetHeight(), 480.0f);
    EXPECT_EQ(corner->GetX(), 290.0f);
    EXPECT_EQ(corner->GetY(), 470.0f);
    EXPECT_EQ(follower->GetX(), 260.0f);
    EXPECT_EQ(follower->GetY(), 470.0f);
}

TEST_F(GuiLayoutTest, LabelsKeepTheirBaselineAndOthersFollowIt)
{
    GuiView* view = View(480, 320);
    GuiLabel* label = manager.CreateLabel("font");
    label->SetText("abcd");
    view->AddItem(label);
    label->SetTop(40);
    EXPECT_EQ(label->GetY(), 55.0f);
    EXPECT_EQ(label->GetWidth(), 40.0f);
    EXPECT_EQ(label->GetHeight(), 20.0f);
    GuiImage* below = manager.CreateImage("30x10.png");
    below->SetTop(3);
    below->SetTopAnchor(label, kAnchorTop);
    EXPECT_EQ(below->GetY(), 58.0f);
    // A longer text re-lays the label and, through it, the image beside it.
    GuiImage* beside = manager.CreateImage("30x10.png");
    beside->SetLeftAnchor(label, kAnchorRight);
    EXPECT_EQ(beside->GetX(), 40.0f);
    label->SetText("abcdef");
    EXPECT_EQ(beside->GetX(), 60.0f);
    EXPECT_STREQ(label->GetText(), "abcdef");

    GuiTextBox* box = manager.CreateTextBox("font", 50);
    box->SetText("abc abc abc");
    EXPECT_EQ(box->GetWidth(), 50.0f);
    EXPECT_EQ(box->GetHeight(), 90.0f);
}

TEST_F(GuiLayoutTest, ShowHideAndVisibilityCombine)
{
    GuiView* view = View(480, 320);
    GuiImage* child = manager.CreateImage("30x10.png");
    GuiImage* grandchild = manager.CreateImage("30x10.png");
    GuiImage* onlyPlaced = manager.CreateImage("30x10.png");
    view->AddChild(child);
    child->AddChild(grandchild);
    view->AddItem(onlyPlaced);

    view->Hide();
    EXPECT_TRUE(view->IsHidden());
    EXPECT_FALSE(child->GetImage()->IsVisible());
    EXPECT_FALSE(grandchild->GetImage()->IsVisible());
    EXPECT_TRUE(grandchild->IsHidden());
    EXPECT_TRUE(onlyPlaced->GetImage()->IsVisible());
    view->Show();
    EXPECT_TRUE(grandchild->GetImage()->IsVisible());

    child->SetVisible(false);
    child->Show();
    EXPECT_FALSE(child->GetImage()->IsVisible());
    child->SetVisible(true);
    child->Hide();
    child->SetVisible(true);
    EXPECT_FALSE(child->GetImage()->IsVisible());
    child->Show();
    EXPECT_TRUE(child->GetImage()->IsVisible());
}

TEST_F(GuiLayoutTest, ClippingDrawsAtTheClipSize)
{
    GuiImage* image = manager.CreateImage("100x40.png");
    image->SetClipping(50, 20);
    EXPECT_EQ(image->GetWidth(), 50.0f);
    EXPECT_EQ(image->GetHeight(), 20.0f);
    const SGuiCacheImageClipInfo* clip = image->GetImage()->clipInfo;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->a, 1.0f);
    EXPECT_EQ(clip->d, 1.0f);
    EXPECT_EQ(clip->e, 0.0f);
    const float matrix[6] = {0, 1, -1, 0, 0.5f, 0};
    image->SetClipMatrix(matrix);
    EXPECT_EQ(clip->b, 1.0f);
    EXPECT_EQ(clip->c, -1.0f);
    EXPECT_EQ(clip->w, 50.0f);
    image->SetWidth(70);
    EXPECT_EQ(clip->w, 70.0f);
}

TEST_F(GuiLayoutTest, ItemsWithoutADrawItemAnswerZerosAndWhite)
{
    GuiView* view = View(480, 320);
    testing::internal::CaptureStdout();
    GuiImage* image = manager.CreateImage("missing.png");
    GuiLabel* label = manager.CreateLabel("nofont");
    GuiTextBox* box = manager.CreateTextBox("nofont", 50);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(image->GetImage(), nullptr);
    EXPECT_EQ(label->GetLabel(), nullptr);
    EXPECT_EQ(box->GetTextBox(), nullptr);

    // Whatever is set, they keep answering zeros and white; their own flags and margins
    // still hold what was set.
    image->SetClipping(1, 1);
    image->SetWidth(3);
    image->SetHeight(4);
    const float matrix[6] = {0, 1, -1, 0, 0.5f, 0};
    image->SetClipMatrix(matrix);
    label->SetText("x");
    box->SetText("x");
    for (IGuiItem* item : {static_cast<IGuiItem*>(image), static_cast<IGuiItem*>(label),
                           static_cast<IGuiItem*>(box)})
    {
        view->AddItem(item);
        item->SetLeft(12);
        item->SetTop(7);
        item->SetColor(0x12345678u);
        item->SetVisible(false);
        item->Hide();
        EXPECT_EQ(item->GetX(), 0.0f);
        EXPECT_EQ(item->GetY(), 0.0f);
        EXPECT_EQ(item->GetWidth(), 0.0f);
        EXPECT_EQ(item->GetHeight(), 0.0f);
        EXPECT_EQ(item->GetColor(), 0xFFFFFFFFu);
        EXPECT_EQ(item->GetLeft(), 12.0f);
        EXPECT_FALSE(item->IsVisible());
        EXPECT_TRUE(item->IsHidden());
    }
    EXPECT_STREQ(label->GetText(), "");
    EXPECT_STREQ(box->GetText(), "");
}

TEST_F(GuiLayoutTest, HiddenViewsStopTouchesOthersTakeThemEvenUntaken)
{
    GuiView* view = View(480, 320);
    // A button at the origin under the touch; pressed, it answers false.
    GuiButton* button = manager.CreateButton("100x30.png");
    view->AddChild(button);
    const float point[2] = {1, 1};
    EXPECT_TRUE(view->OnTouchDown(point, 2));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(view->OnTouchUp(point, 0));
    EXPECT_FALSE(button->IsPressed());

    // The button shown again alone could take touches, but the hidden view offers it none.
    view->Hide();
    button->Show();
    EXPECT_FALSE(view->OnTouchDown(point, 2));
    EXPECT_FALSE(view->OnTouchMove(point, 2));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(view->OnTouchUp(point, 0));
}

// Counts how often it is placed.
class CountingImage : public GuiImage
{
public:
    int placed = 0;

protected:
    void Place() override
    {
        ++placed;
        GuiImage::Place();
    }
};

TEST_F(GuiLayoutTest, AnchorCyclesEndAndEveryItemIsPlacedOnceAPass)
{
    GuiView* view = View(480, 320);
    // Two images anchored to each other, and one to itself.
    GuiImage* a = manager.CreateImage("30x10.png");
    GuiImage* b = manager.CreateImage("30x10.png");
    a->SetLeftAnchor(b, kAnchorRight);
    b->SetLeftAnchor(a, kAnchorRight);
    a->SetTopAnchor(a, kAnchorBottom);
    a->SetLeft(1);
    EXPECT_EQ(b->GetX(), a->GetX() + 30.0f);

    // A chain of items each anchored by all four edges to the one before: each stands
    // four times in its reference's dependents, yet a resize places each once.
    std::vector<std::unique_ptr<CountingImage>> owned;
    std::vector<CountingImage*> chain;
    IGuiItem* reference = view;
    for (int link = 0; link < 40; ++link)
    {
        owned.push_back(std::make_unique<CountingImage>());
        CountingImage* item = owned.back().get();
        item->SetImage(manager.guiCache->AddImage("30x10.png", 0, 0));
        item->SetLeftAnchor(reference, kAnchorLeft);
        item->SetTopAnchor(reference, kAnchorTop);
        item->SetRightAnchor(reference, kAnchorRight);
        item->SetBottomAnchor(reference, kAnchorBottom);
        chain.push_back(item);
        reference = item;
    }
    EXPECT_EQ(view->dependents.length, 4u);
    for (CountingImage* item : chain)
        item->placed = 0;
    view->SetSize(300, 200);
    for (CountingImage* item : chain)
        EXPECT_EQ(item->placed, 1);
    // Centred in the view, and every link centred on the one before.
    EXPECT_EQ(chain.back()->GetX(), 135.0f);
    EXPECT_EQ(chain.back()->GetY(), 95.0f);
}

TEST_F(GuiLayoutTest, MovingOneEdgeAwayKeepsTheOtherEdgesLayout)
{
    GuiView* view = View(480, 320);
    GuiView* other = View(100, 100);
    GuiImage* image = manager.CreateImage("30x10.png");
    image->SetLeftAnchor(view, kAnchorLeft);
    image->SetRightAnchor(view, kAnchorRight);
    EXPECT_EQ(view->dependents.length, 2u);
    image->SetLeftAnchor(other, kAnchorLeft);
    EXPECT_EQ(view->dependents.length, 1u);
    EXPECT_EQ(other->dependents.length, 1u);
    // Left at 0 from the other view, right against this view's right edge.
    EXPECT_EQ(image->GetX(), 225.0f);
    view->SetSize(400, 320);
    EXPECT_EQ(image->GetX(), 185.0f);
    // Re-anchoring the same edge to the same reference keeps one entry for it.
    image->SetRightAnchor(view, kAnchorRight);
    image->SetRightAnchor(view, kAnchorRight);
    EXPECT_EQ(view->dependents.length, 1u);
}

// Bytes allocated to make `count` more items with the factories, labels and images in
// turn, each added to `view` and made its child, as a script builds a screen.
size_t BytesToMakeItems(MoxTest::GuiRecordingRenderManager& manager, GuiView* view, unsigned count)
{
    TestSupport::CountCxxAllocatedBytes();
    for (unsigned index = 0; index < count; ++index)
    {
        IGuiItem* item;
        if (index % 2 == 0)
        {
            GuiLabel* label = manager.CreateLabel("font");
            label->SetText("ab");
            item = label;
        }
        else
        {
            item = manager.CreateImage("30x10.png");
        }
        view->AddItem(item);
        view->AddChild(item);
    }
    return TestSupport::CxxAllocatedBytesCounted();
}

// Each new item costs the bytes of the item itself, not of a copy of every list that
// holds the items before it: a list copied whole for each new one would cost each of the
// later items ten times the bytes of the first ones.
TEST_F(GuiLayoutTest, ItemsCostTheSameBytesEachHoweverManyCameBefore)
{
    GuiView* view = View(480, 320);
    constexpr unsigned kFirst = 200;
    constexpr unsigned kLater = 2000;
    const double firstEach = double(BytesToMakeItems(manager, view, kFirst)) / kFirst;
    const double laterEach = double(BytesToMakeItems(manager, view, kLater)) / kLater;
    EXPECT_LT(laterEach, 2 * firstEach) << firstEach << " bytes each for the first items";
    EXPECT_EQ(manager.guiCache->items.length, kFirst + kLater);
    EXPECT_EQ(view->children.length, kFirst + kLater);
    EXPECT_EQ(view->dependents.length, 2 * (kFirst + kLater));
}

// Bytes allocated to give a text box of `width` a text of `rows` rows: lines of two letters
// apart, or, in a box of width 0, single letters that each take a row of their own.
size_t BytesToSetRows(MoxTest::GuiRecordingRenderManager& manager, float width, unsigned rows)
{
    std::string text;
    for (unsigned row = 0; row < rows; ++row)
        text += width > 0 ? "ab\n" : "a";
    GuiTextBox* box = manager.CreateTextBox("font", width);
    TestSupport::CountCxxAllocatedBytes();
    box->SetText(text.c_str());
    const size_t bytes = TestSupport::CxxAllocatedBytesCounted();
    EXPECT_EQ(box->GetTextBox()->rows.length, rows);
    return bytes;
}

// Each row of a text costs the bytes of the row, not of a copy of every row before it: a
// row list copied whole for each new row would cost each row of the longer text ten times
// the bytes of one of the shorter.
TEST_F(GuiLayoutTest, TextRowsCostTheSameBytesEachHoweverManyCameBefore)
{
    constexpr unsigned kFew = 300;
    constexpr unsigned kMany = 3000;
    for (const float width : {50.0f, 0.0f})
    {
        SCOPED_TRACE(width);
        const double fewEach = double(BytesToSetRows(manager, width, kFew)) / kFew;
        const double manyEach = double(BytesToSetRows(manager, width, kMany)) / kMany;
        EXPECT_LT(manyEach, 2 * fewEach) << fewEach << " bytes each for the shorter text";
    }
}

} // namespace
} // namespace Mox
