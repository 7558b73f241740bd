#include "gui/GuiCache.h"
#include "foundation/NameInFolder.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiCacheTextBox.h"
#include "gui/GuiRectPack.h"
#include "gui/SImageResource.h"
#include "gui/SRTFontInfo.h"
#include "gui/SRTImageInfo.h"
#include "render/IRenderManager.h"
#include "scene/ITexture.h"
#include "scene/SFontResource.h"
#include "scene/STexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Mox {

namespace {

// A page coordinate scaled so that the page's far edge is 32767.
uint16_t PageCoordinate(uint32_t texel, uint32_t side)
{
    return uint16_t(uint64_t(texel) * 32767u / side);
}

struct PageRect
{
    uint32_t x, y, w, h;
};

// Where an entry's own pixels lie in the room it was given: one texel in from each side
// that has a border. Turned clockwise, the source's left border lies at the top and its
// top border at the right.
PageRect OwnPixels(const GuiRectPack& node, const SResourceInfo& entry)
{
    const uint32_t borderLeft = entry.width > entry.ownWidth ? 1 : 0;
    const uint32_t borderTop = entry.height > entry.ownHeight ? 1 : 0;
    if (!node.rotated)
        return {node.x + borderLeft, node.y + borderTop, entry.ownWidth, entry.ownHeight};
    return {node.x + node.w - borderTop - entry.ownHeight, node.y + borderLeft, entry.ownHeight,
            entry.ownWidth};
}

// Fills the border of a room with copies of the nearest edge pixel of what lies inside.
void ExtendEdges(STexture* page, const GuiRectPack& room, const PageRect& own)
{
    if (own.w == 0 || own.h == 0)
        return;
    const size_t pitch = size_t(page->width) * 4;
    auto texel = [&](uint32_t x, uint32_t y) { return page->pixels + y * pitch + size_t(x) * 4; };
    const uint32_t ownRight = own.x + own.w - 1;
    const uint32_t ownBottom = own.y + own.h - 1;
    for (uint32_t y = own.y; y <= ownBottom; ++y)
    {
        for (uint32_t x = room.x; x < own.x; ++x)
            std::memcpy(texel(x, y), texel(own.x, y), 4);
        for (uint32_t x = ownRight + 1; x < room.x + room.w; ++x)
            std::memcpy(texel(x, y), texel(ownRight, y), 4);
    }
    const size_t rowBytes = size_t(room.w) * 4;
    for (uint32_t y = room.y; y < own.y; ++y)
        std::memcpy(texel(room.x, y), texel(room.x, own.y), rowBytes);
    for (uint32_t y = ownBottom + 1; y < room.y + room.h; ++y)
        std::memcpy(texel(room.x, y), texel(room.x, ownBottom), rowBytes);
}

} // namespace

GuiCache::GuiCache(IRenderManager* owner) : renderManager(owner)
{}

GuiCache::~GuiCache()
{
    ReleaseSources();
    for (uint32_t index = 0; index < items.length; ++index)
        delete items.data[index];
    for (uint32_t index = 0; index < imageInfos.length; ++index)
        delete imageInfos.data[index];
    for (uint32_t index = 0; index < fontInfos.length; ++index)
        delete fontInfos.data[index];
    for (uint32_t index = 0; index < pages.length; ++index)
        delete pages.data[index];
}

void GuiCache::SetResourcePath(const char* folder)
{
    resourcePath.Set(folder);
    resourcePath.Add('/');
}

SImageResource* GuiCache::AddImageResource(const char* name)
{
    for (uint32_t index = 0; index < imageNames.length; ++index)
    {
        if (imageNames.data[index].IsEqual(name))
            return images.data[index];
    }
    // Image names come from scripts: they name files inside the media folder only.
    if (!IsMediaName(resourcePath.Data(), name, std::strlen(name)))
    {
        SImageResourcePrintNotLoaded(name, kNotAMediaName);
        return nullptr;
    }
    CString path = resourcePath;
    path.Add(name);
    SImageResource* image = SImageResourceLoadFromFile(path.Data());
    if (!image)
        return nullptr;
    imageNames.Add(CString(name));
    images.Add(image);
    return image;
}

SFontResource* GuiCache::AddFontResource(const char* name)
{
    for (uint32_t index = 0; index < fontNames.length; ++index)
    {
        if (fontNames.data[index].IsEqual(name))
            return fonts.data[index];
    }
    SFontResource* font = renderManager->LoadFontResource(CString(name));
    if (!font)
        return nullptr;
    fontNames.Add(CString(name));
    fonts.Add(font);
    return font;
}

void GuiCache::InitializeRTCache()
{
    if (images.length == 0 && fonts.length == 0)
        return;

    std::vector<SResourceInfo> entries;
    for (uint32_t index = 0; index < images.length; ++index)
    {
        SImageResource* image = images.data[index];
        imageInfos.Add(SRTImageInfoCreate(imageNames.data[index], image));
        const uint32_t width = GuiBorderedSide(image->width);
        const uint32_t height = GuiBorderedSide(image->height);
        entries.push_back(
            {width * height, -1, image, index, width, height, image->width, image->height});
    }
    for (uint32_t index = 0; index < fonts.length; ++index)
    {
        SFontResource* font = fonts.data[index];
        fontInfos.Add(SRTFontInfoCreate(fontNames.data[index], font));
        for (uint32_t glyph = 0; glyph < font->count; ++glyph)
        {
            const uint32_t width = font->widths[glyph];
            const uint32_t height = font->heights[glyph];
            // A glyph is drawn at its own size on whole pixels, where the sampler reads
            // its texels alone: it needs no border.
            entries.push_back(
                {width * height, int32_t(glyph), font, index, width, height, width, height});
        }
    }
    // By falling area; of equal areas the entry made later goes first.
    std::reverse(entries.begin(), entries.end());
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const SResourceInfo& a, const SResourceInfo& b) { return a.area > b.area; });

    const size_t entryCount = entries.size();
    std::vector<bool> committed(entryCount, false);
    // What no page can hold is never placed: counted as done, or the pages would never end.
    // Nor is what has no area: it covers no texel, so it needs no room and keeps page 0
    // with its corners at the origin. Placed, each would only cut the tree once more, and
    // a font of thousands of them would cost a walk of that growing tree for each.
    for (size_t index = 0; index < entryCount; ++index)
    {
        const SResourceInfo& entry = entries[index];
        if (entry.width == 0 || entry.height == 0)
            committed[index] = true;
        else if (!GuiFitsAPage(entry.width, entry.height))
        {
            committed[index] = true;
            std::printf("gui-cachetex: %s of %u x %u does not fit a %u x %u page, left out\n",
                        entry.id < 0 ? "an image" : "a glyph", entry.ownWidth, entry.ownHeight,
                        kGuiPageMaxSide, kGuiPageMaxSide);
        }
    }

    std::vector<std::unique_ptr<GuiRectPack>> trees;
    std::vector<bool> trial = committed;
    uint32_t pageWidth = kGuiPageMinSide;
    uint32_t pageHeight = kGuiPageMinSide;
    while (std::find(committed.begin(), committed.end(), false) != committed.end())
    {
        auto root = std::make_unique<GuiRectPack>(0, 0, pageWidth, pageHeight);
        bool allPlaced = true;
        bool anyPlaced = false;
        for (size_t index = 0; index < entryCount; ++index)
        {
            if (trial[index])
                continue;
            if (root->InsertRect(int(index), entries[index].width, entries[index].height, false))
            {
                trial[index] = true;
                anyPlaced = true;
            }
            else
            {
                allPlaced = false;
            }
        }
        if (allPlaced || (pageWidth == kGuiPageMaxSide && pageHeight == kGuiPageMaxSide))
        {
            // Every entry left fits an empty page of the largest size, so such a page
            // always takes one; the check only keeps the loop finite should that change.
            if (!anyPlaced)
                break;
            trees.push_back(std::move(root));
            committed = trial;
            pageWidth = pageHeight = kGuiPageMinSide;
            continue;
        }
        if (pageHeight < pageWidth)
            pageHeight *= 2;
        else
            pageWidth *= 2;
        trial = committed;
    }

    std::vector<STexture*> textures;
    for (size_t page = 0; page < trees.size(); ++page)
    {
        const GuiRectPack& tree = *trees[page];
        std::printf("gui-cachetex: %u x %u\n", tree.w, tree.h);
        auto* texture = new STexture;
        texture->type = kPixelRGBA;
        texture->width = tree.w;
        texture->height = tree.h;
        texture->hasMipmaps = false;
        texture->pixels = new uint8_t[size_t(tree.w) * tree.h * 4]();
        InsertResource(texture, unsigned(page), &tree, entries.data());
        textures.push_back(texture);
    }
    for (STexture* texture : textures)
        pages.Add(renderManager->CreateTexture(&texture));

    ReleaseSources();
    initialized = true;
}

void GuiCache::InsertResource(STexture* page, unsigned pageNumber, const GuiRectPack* tree,
                              const SResourceInfo* entries)
{
    std::vector<const GuiRectPack*> pending{tree};
    while (!pending.empty())
    {
        const GuiRectPack* node = pending.back();
        pending.pop_back();
        // Left before right, as a walk of the node, its left and its right subtree.
        if (node->right)
            pending.push_back(node->right.get());
        if (node->left)
            pending.push_back(node->left.get());
        if (node->id < 0)
            continue;

        const SResourceInfo& entry = entries[node->id];
        SGuiCorner* corners;
        const uint8_t* pixels;
        if (entry.id < 0)
        {
            pixels = static_cast<SImageResource*>(entry.resource)->pixels;
            SRTImageInfo* info = imageInfos.data[entry.source];
            info->page = pageNumber;
            corners = info->uv;
        }
        else
        {
            pixels = static_cast<SFontResource*>(entry.resource)->pixels[entry.id];
            SRTFontInfo* info = fontInfos.data[entry.source];
            info->pages[size_t(entry.id)] = pageNumber;
            corners = info->uvs[size_t(entry.id)].c;
        }
        const PageRect own = OwnPixels(*node, entry);
        if (pixels)
        {
            STextureCopyRGBAData(page, pixels, own.x, own.y, own.w, own.h, node->rotated);
            ExtendEdges(page, *node, own);
        }

        const uint16_t left = PageCoordinate(own.x, page->width);
        const uint16_t right = PageCoordinate(own.x + own.w, page->width);
        const uint16_t top = PageCoordinate(own.y, page->height);
        const uint16_t bottom = PageCoordinate(own.y + own.h, page->height);
        if (!node->rotated)
        {
            corners[kCornerTopLeft] = {left, top};
            corners[kCornerTopRight] = {right, top};
            corners[kCornerBottomRight] = {right, bottom};
            corners[kCornerBottomLeft] = {left, bottom};
        }
        else
        {
            // Turned clockwise: the source's top-left lies at the page's top-right.
            corners[kCornerTopLeft] = {right, top};
            corners[kCornerTopRight] = {right, bottom};
            corners[kCornerBottomRight] = {left, bottom};
            corners[kCornerBottomLeft] = {left, top};
        }
    }
}

GuiCacheImage* GuiCache::AddImage(const char* imageName, float x, float y)
{
    for (uint32_t index = 0; index < imageInfos.length; ++index)
    {
        if (imageInfos.data[index]->name.IsEqual(imageName))
        {
            auto* item = new GuiCacheImage(imageInfos.data[index], x, y);
            AdoptItem(item);
            return item;
        }
    }
    std::printf("ERROR: missing GuiImageResource \"%s\"!\n", imageName);
    return nullptr;
}

namespace {

SRTFontInfo* FindFontInfo(const Array<SRTFontInfo*, false, true>& infos, const char* name)
{
    for (uint32_t index = 0; index < infos.length; ++index)
    {
        if (infos.data[index]->name.IsEqual(name))
            return infos.data[index];
    }
    std::printf("ERROR: missing GuiFontResource \"%s\"!\n", name);
    return nullptr;
}

} // namespace

GuiCacheLabel* GuiCache::AddLabel(const char* fontName, const char* text, float x, float y)
{
    SRTFontInfo* info = FindFontInfo(fontInfos, fontName);
    if (!info)
        return nullptr;
    auto* item = new GuiCacheLabel(info, CString(text), x, y);
    AdoptItem(item);
    return item;
}

GuiCacheTextBox* GuiCache::AddTextBox(const char* fontName, const char* text, float x, float y,
                                      float width)
{
    SRTFontInfo* info = FindFontInfo(fontInfos, fontName);
    if (!info)
        return nullptr;
    auto* item = new GuiCacheTextBox(info, CString(text), x, y, width);
    AdoptItem(item);
    return item;
}

void GuiCache::AdoptItem(IGuiCacheItem* item)
{
    item->cache_ = this;
    item->order_ = items.length;
    items.Add(item);
    NoteDirty(item->order_);
}

void GuiCache::NoteDirty(uint32_t order)
{
    if (order < firstDirty_)
        firstDirty_ = order;
}

void GuiCache::Update()
{
    if (firstDirty_ == kNothingDirty)
        return;
    // The items before the first changed one would write nothing and only move the
    // cursors: start where the item before it ended.
    const uint32_t first = firstDirty_;
    firstDirty_ = kNothingDirty;
    bool rebuilding = false;
    unsigned vertexCursor = first == 0 ? 0 : items.data[first - 1]->vertexEnd_;
    unsigned batchCursor = first == 0 ? 0 : items.data[first - 1]->batchEnd_;
    for (uint32_t index = first; index < items.length; ++index)
        items.data[index]->Update(rebuilding, vertices, batches, vertexCursor, batchCursor);
}

void GuiCache::ReleaseSources()
{
    for (uint32_t index = 0; index < images.length; ++index)
        SImageResourceRelease(&images.data[index]);
    for (uint32_t index = 0; index < fonts.length; ++index)
        SFontResourceRelease(&fonts.data[index]);
    imageNames.Clear();
    images.Clear();
    fontNames.Clear();
    fonts.Clear();
}

} // namespace Mox
