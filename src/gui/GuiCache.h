#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "gui/SGuiVtx.h"
#include <cstdint>

namespace Mox {

class GuiCacheImage;
class GuiCacheLabel;
class GuiCacheTextBox;
class GuiRectPack;
class IGuiCacheItem;
class IRenderManager;
class ITexture;
struct SFontResource;
struct SImageResource;
struct SRTFontInfo;
struct SRTImageInfo;
struct STexture;

// The atlas pages' sides: a page starts at the smallest and grows to the largest.
constexpr uint32_t kGuiPageMinSide = 128;
constexpr uint32_t kGuiPageMaxSide = 1024;

// Whether an image or glyph of that size can be placed on a page at all; what cannot is
// never placed and never drawn.
inline bool GuiFitsAPage(uint32_t width, uint32_t height)
{
    return width <= kGuiPageMaxSide && height <= kGuiPageMaxSide;
}

// The room an image of that side takes on a page along it: its own pixels with a border
// of its edge pixels at both ends, so that a stretched image, which the sampler filters
// across its edges, shows its own colour there and never its neighbour's. A side too long
// for both borders keeps what room is left: reaching a page's full side, it ends at the
// page's edge, where the sampler clamps to the image's own edge pixels. A side longer than
// a page is no image's that can be placed, and is left as it is.
inline uint32_t GuiBorderedSide(uint32_t side)
{
    if (side >= kGuiPageMaxSide)
        return side;
    return side + 2 <= kGuiPageMaxSide ? side + 2 : kGuiPageMaxSide;
}

// One image or glyph waiting to be packed.
struct SResourceInfo
{
    uint32_t area;
    int32_t id;      // -1 for an image, else the glyph's index in its font
    void* resource;  // the SImageResource (id -1) or the SFontResource
    uint32_t source; // the image's or font's place in registration order, for its info
    uint32_t width;  // upright size in pixels, as packed: an image's with its border
    uint32_t height;
    uint32_t ownWidth; // the image's or glyph's own pixels
    uint32_t ownHeight;
};

// The GUI overlay's atlas cache: registers images (PNG files of the media folder) and
// fonts (scene-file records) by name, packs them once into RGBA pages, makes the cached
// draw items that refer to them and keeps the overlay's vertex and batch arrays, in item
// order, up to date each frame. Owns the items, the packed infos and the page textures.
class GuiCache
{
public:
    explicit GuiCache(IRenderManager* owner);
    ~GuiCache();
    GuiCache(const GuiCache&) = delete;
    GuiCache& operator=(const GuiCache&) = delete;

    // The folder of the image files; a "/" is put after it.
    void SetResourcePath(const char* folder);
    // The image or font registered under the name, else one newly loaded and registered,
    // else null. Registering after packing loads and holds, but is never packed.
    SImageResource* AddImageResource(const char* name);
    SFontResource* AddFontResource(const char* name);
    // Packs every registered image and glyph into pages and uploads them, once; nothing
    // when nothing is registered. An image or glyph larger than a whole page is left out
    // with a line; its info stays unplaced.
    void InitializeRTCache();
    // New items over packed resources; null after a line naming an unknown resource.
    GuiCacheImage* AddImage(const char* imageName, float x, float y);
    GuiCacheLabel* AddLabel(const char* fontName, const char* text, float x, float y);
    GuiCacheTextBox* AddTextBox(const char* fontName, const char* text, float x, float y,
                                float width);
    // Re-emits the items from the first changed one onwards; with nothing changed it
    // returns at once, whatever the number of items.
    void Update();

    // Copies the placed entries of a page's tree into the page and fills their infos.
    void InsertResource(STexture* page, unsigned pageNumber, const GuiRectPack* tree,
                        const SResourceInfo* entries);

    // From the items, when they change.
    void NoteDirty(uint32_t order);

    bool initialized = false;
    Array<ITexture*, false, true> pages; // owned
    GuiVertexArray vertices;
    GuiBatchArray batches;
    IRenderManager* renderManager; // the owner
    CString resourcePath;
    Array<CString, false, false> imageNames;
    Array<SImageResource*, false, true> images; // owned until packed
    Array<CString, false, false> fontNames;
    Array<SFontResource*, false, true> fonts;     // owned until packed
    Array<SRTImageInfo*, false, true> imageInfos; // owned
    Array<SRTFontInfo*, false, true> fontInfos;   // owned
    // Owned, in drawing order. Doubling, as the vertices: a screen may hold thousands of
    // items, which growth by one element would copy in square time.
    Array<IGuiCacheItem*, true, true> items;

private:
    void AdoptItem(IGuiCacheItem* item);
    void ReleaseSources();

    static constexpr uint32_t kNothingDirty = UINT32_MAX;
    uint32_t firstDirty_ = kNothingDirty;
};

} // namespace Mox
