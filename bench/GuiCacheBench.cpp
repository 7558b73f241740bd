#include "gui/GuiCache.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiTextBox.h"
#include "gui/GuiView.h"
#include "gui/SRTFontInfo.h"
#include "gui/SRTImageInfo.h"
#include "support/RecordKeepingRenderManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace Mox {
namespace {

constexpr unsigned kItemCount = 500;

// A GUI cache of its own and the items the screens below fill it with.
template <typename Item> struct CachedItems
{
    TestSupport::RecordKeepingRenderManager manager;
    GuiCache& cache = *manager.guiCache;
    std::vector<Item*> items;
};

// A packed 16 x 16 tile named "tile".
SRTImageInfo* TileInfo()
{
    auto* info = new SRTImageInfo;
    info->name = "tile";
    info->width = 16;
    info->height = 16;
    info->uv[kCornerTopRight] = {4095, 0};
    info->uv[kCornerBottomRight] = {4095, 4095};
    info->uv[kCornerBottomLeft] = {0, 4095};
    return info;
}

// A packed font of the ten digits named "digits", on page 0.
SRTFontInfo* DigitsFont()
{
    auto* font = new SRTFontInfo;
    font->name = "digits";
    font->lineHeight = 12;
    font->count = 10;
    for (uint16_t digit = 0; digit < 10; ++digit)
    {
        font->pages.push_back(0);
        font->codes.push_back(uint16_t('0' + digit));
        font->widths.push_back(7);
        font->heights.push_back(10);
        font->advances.push_back(8);
        font->xOffsets.push_back(0);
        font->yOffsets.push_back(0);
        SRTFontInfo::GlyphCorners corners{};
        corners.c[kCornerTopRight] = {uint16_t(digit * 400 + 280), 0};
        corners.c[kCornerBottomRight] = {uint16_t(digit * 400 + 280), 400};
        corners.c[kCornerBottomLeft] = {uint16_t(digit * 400), 400};
        corners.c[kCornerTopLeft] = {uint16_t(digit * 400), 0};
        font->uvs.push_back(corners);
    }
    return font;
}

// 500 image items over one packed 16 x 16 tile, laid out in rows, emitted once.
struct GuiScreen : CachedItems<GuiCacheImage>
{
    GuiScreen()
    {
        cache.imageInfos.Add(TileInfo());
        cache.initialized = true;
        for (unsigned index = 0; index < kItemCount; ++index)
            items.push_back(cache.AddImage("tile", float(index % 25) * 18, float(index / 25) * 18));
        cache.Update();
    }
};

// The same quads written straight into a block of their size: the least any emission of
// every item can cost.
void BareFill(const SRTImageInfo& info, std::vector<SGuiVtx>& vertices)
{
    SGuiVtx* out = vertices.data();
    for (unsigned index = 0; index < kItemCount; ++index)
    {
        const float left = float(index % 25) * 18;
        const float top = float(index / 25) * 18;
        const float right = left + 16;
        const float bottom = top + 16;
        auto corner = [&](float x, float y, unsigned c) {
            *out++ = {x, y, int16_t(info.uv[c].u), int16_t(info.uv[c].v), 0xFFFFFFFFu};
        };
        corner(left, bottom, kCornerBottomLeft);
        corner(right, bottom, kCornerBottomRight);
        corner(left, top, kCornerTopLeft);
        corner(left, top, kCornerTopLeft);
        corner(right, bottom, kCornerBottomRight);
        corner(right, top, kCornerTopRight);
    }
}

// Seconds per call of `work`, over enough calls to be measured.
template <typename Work> double SecondsPerCall(Work&& work)
{
    constexpr int kCalls = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < kCalls; ++call)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

// Nothing changed: the update must not walk the items.
void BM_GuiCacheUpdateUnchanged(benchmark::State& state)
{
    GuiScreen screen;
    for (auto _ : state)
    {
        screen.cache.Update();
        benchmark::DoNotOptimize(screen.cache.vertices.data);
    }
    state.counters["items"] = kItemCount;
}
BENCHMARK(BM_GuiCacheUpdateUnchanged);

// One item changed each frame: that item and every later one are emitted again. `range(0)`
// is the changed item's place: the last (one item re-emitted), the middle, the first (all).
void BM_GuiCacheUpdateOneChanged(benchmark::State& state)
{
    GuiScreen screen;
    GuiCacheImage* changed = screen.items[size_t(state.range(0))];
    float x = changed->GetX();
    auto frame = [&] {
        x = x == 0 ? 1 : 0;
        changed->SetX(x);
        screen.cache.Update();
    };
    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize(screen.cache.vertices.data);
    }
    // Beside it, the bare fill of all 500 quads, in this program: the ratio of the two.
    std::vector<SGuiVtx> bare(kItemCount * 6);
    const SRTImageInfo& info = *screen.cache.imageInfos.data[0];
    const double bareSeconds = SecondsPerCall([&] {
        BareFill(info, bare);
        benchmark::DoNotOptimize(bare.data());
    });
    const double engineSeconds = SecondsPerCall(frame);
    state.counters["reemitted"] = double(kItemCount - size_t(state.range(0)));
    state.counters["bareFillAllNs"] = bareSeconds * 1e9;
    state.counters["ratioToBareFillAll"] = engineSeconds / bareSeconds;
}
BENCHMARK(BM_GuiCacheUpdateOneChanged)->Arg(kItemCount - 1)->Arg(kItemCount / 2)->Arg(0);

// 500 labels of a packed font of the ten digits, laid out in rows, emitted once.
struct LabelScreen : CachedItems<GuiCacheLabel>
{
    LabelScreen()
    {
        cache.fontInfos.Add(DigitsFont());
        cache.initialized = true;
        for (unsigned index = 0; index < kItemCount; ++index)
            items.push_back(cache.AddLabel("digits", std::to_string(100000 + index).c_str(),
                                           float(index % 10) * 50, float(index / 10) * 12));
        cache.Update();
    }
};

// A frame in which every one of 500 labels shows a new number (a score or a clock per
// label), against a frame of the same labels unchanged.
void BM_GuiCache500LabelsChangedVsUnchanged(benchmark::State& state)
{
    LabelScreen screen;
    unsigned counter = 0;
    std::vector<CString> texts;
    for (unsigned index = 0; index < 2 * kItemCount; ++index)
        texts.push_back(CString(std::to_string(200000 + index * 7).c_str()));
    auto changedFrame = [&] {
        counter = counter == 0 ? kItemCount : 0;
        for (unsigned index = 0; index < kItemCount; ++index)
            screen.items[index]->SetText(texts[counter + index]);
        screen.cache.Update();
        benchmark::DoNotOptimize(screen.cache.vertices.data);
    };
    auto unchangedFrame = [&] {
        screen.cache.Update();
        benchmark::DoNotOptimize(screen.cache.vertices.data);
    };
    for (auto _ : state)
        changedFrame();
    const double changedSeconds = SecondsPerCall(changedFrame);
    const double unchangedSeconds = SecondsPerCall(unchangedFrame);
    state.counters["changed_us"] = changedSeconds * 1e6;
    state.counters["unchanged_us"] = unchangedSeconds * 1e6;
    state.counters["ratio"] = unchangedSeconds > 0 ? changedSeconds / unchangedSeconds : 0;
}
BENCHMARK(BM_GuiCache500LabelsChangedVsUnchanged);

// Seconds to make `count` labels (or images) through the render manager's factory, each
// showing a number and added to one view. The manager and its packed resources are made
// before the clock starts, and freed after. The frame that emits the items is left out:
// its vertex list doubles, and its cost is measured on its own above.
double SecondsToMakeGuiItems(unsigned count, bool images)
{
    TestSupport::RecordKeepingRenderManager manager;
    manager.guiCache->fontInfos.Add(DigitsFont());
    manager.guiCache->imageInfos.Add(TileInfo());
    manager.guiCache->initialized = true;
    std::vector<std::string> texts;
    for (unsigned index = 0; index < count; ++index)
        texts.push_back(std::to_string(index));
    const auto start = std::chrono::steady_clock::now();
    GuiView* view = manager.AddGuiView();
    for (unsigned index = 0; index < count; ++index)
    {
        IGuiItem* item;
        if (images)
            item = manager.CreateImage("tile");
        else
        {
            GuiLabel* label = manager.CreateLabel("digits");
            label->SetText(texts[index].c_str());
            item = label;
        }
        view->AddItem(item);
    }
    benchmark::DoNotOptimize(view->dependents.data);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Making 30,000 GUI items against 10,000, per item: 1 when it grows linearly. `range(0)` is
// 0 for labels, 1 for images.
void BM_GuiItemsMade30000Vs10000(benchmark::State& state)
{
    constexpr unsigned kSmall = 10000;
    constexpr unsigned kLarge = 30000;
    const bool images = state.range(0) != 0;
    // Once untimed: glibc maps the first blocks of the large lists afresh and raises its
    // threshold for mapping only when they are freed. Otherwise the large side alone would
    // pay for touching new pages, which under load outweighs making the items.
    SecondsToMakeGuiItems(kLarge, images);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state)
    {
        smallSeconds += SecondsToMakeGuiItems(kSmall, images);
        const double largeRun = SecondsToMakeGuiItems(kLarge, images);
        largeSeconds += largeRun;
        state.SetIterationTime(largeRun);
    }
    const double smallPerItem = smallSeconds / double(state.iterations()) / kSmall;
    const double largePerItem = largeSeconds / double(state.iterations()) / kLarge;
    state.counters["us_per_item_10000"] = smallPerItem * 1e6;
    state.counters["us_per_item_30000"] = largePerItem * 1e6;
    state.counters["ratio"] = smallPerItem > 0 ? largePerItem / smallPerItem : 0;
}
BENCHMARK(BM_GuiItemsMade30000Vs10000)
    ->ArgName("images")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A text of `rows` rows for a text box: two digits a line, or, for a box of width 0, one
// digit a row.
std::string RowsText(unsigned rows, bool widthZero)
{
    std::string text;
    for (unsigned row = 0; row < rows; ++row)
        text += widthZero ? "7" : "12\n";
    return text;
}

// Seconds for one SetText of `text` on a text box of its own; the manager and its font are
// made before the clock starts.
double SecondsToSetTextBox(const std::string& text, bool widthZero)
{
    TestSupport::RecordKeepingRenderManager manager;
    manager.guiCache->fontInfos.Add(DigitsFont());
    manager.guiCache->initialized = true;
    GuiTextBox* box = manager.CreateTextBox("digits", widthZero ? 0.0f : 200.0f);
    const auto start = std::chrono::steady_clock::now();
    box->SetText(text.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(box->GetTextBox()->rows.data);
    return seconds;
}

// The same rows cut out of the text with the bare standard library: a vector of strings.
double SecondsToSplitBare(const std::string& text, bool widthZero)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> rows;
    size_t begin = 0;
    while (begin < text.size())
    {
        const size_t end = widthZero ? begin + 1 : text.find('\n', begin);
        rows.push_back(text.substr(begin, end - begin));
        begin = widthZero ? end : end + 1;
    }
    benchmark::DoNotOptimize(rows.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A text box given 30,000 rows against 10,000, per row: 1 when the wrap grows linearly.
// `range(0)` is 0 for lines of two digits, 1 for a box of width 0 given single digits (a
// row each). Beside it, the bare split of the 30,000 rows.
void BM_GuiTextBoxRows30000Vs10000(benchmark::State& state)
{
    constexpr unsigned kSmall = 10000;
    constexpr unsigned kLarge = 30000;
    const bool widthZero = state.range(0) != 0;
    const std::string small = RowsText(kSmall, widthZero);
    const std::string large = RowsText(kLarge, widthZero);
    SecondsToSetTextBox(large, widthZero); // once untimed, as for the items above
    double smallSeconds = 0;
    double largeSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state)
    {
        smallSeconds += SecondsToSetTextBox(small, widthZero);
        const double largeRun = SecondsToSetTextBox(large, widthZero);
        largeSeconds += largeRun;
        bareSeconds += SecondsToSplitBare(large, widthZero);
        state.SetIterationTime(largeRun);
    }
    const double iterations = double(state.iterations());
    const double smallPerRow = smallSeconds / iterations / kSmall;
    const double largePerRow = largeSeconds / iterations / kLarge;
    state.counters["us_per_row_10000"] = smallPerRow * 1e6;
    state.counters["us_per_row_30000"] = largePerRow * 1e6;
    state.counters["ratio"] = smallPerRow > 0 ? largePerRow / smallPerRow : 0;
    state.counters["ratioToBareSplit"] = bareSeconds > 0 ? largeSeconds / bareSeconds : 0;
}
BENCHMARK(BM_GuiTextBoxRows30000Vs10000)
    ->ArgName("widthZero")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Mox
