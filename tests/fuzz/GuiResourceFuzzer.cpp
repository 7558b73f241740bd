// Feeds arbitrary bytes to the GUI's resource readers: after a first byte naming the reader,
// the rest is either a PNG file for the image loader or the payload of a font record in a
// scene file for the font reader. Whatever loads is packed into atlas pages, and items are
// made over it and emitted: images, labels and text boxes of every byte at several widths,
// so the packer, the glyph lookup and the wrap run on fuzzed metrics. The render manager is a
// stand-in without GL whose pages keep their raw records.
#include "FuzzMediaFolder.h"
#include "gui/GuiCache.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiCacheTextBox.h"
#include "scenefile/Y3DRecordKinds.h"
#include "support/RecordKeepingRenderManager.h"
#include "y3dwrite/Y3DWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string workFolder;

void EmitText(Mox::GuiCache& cache)
{
    // Bytes from every part of the range, with spaces and line breaks among them.
    std::string text;
    for (int byte = 1; byte < 256; byte += 5)
    {
        text.push_back(char(byte));
        if (byte % 7 == 0)
            text.push_back(' ');
    }
    cache.AddLabel("font", text.c_str(), 3, 4);
    for (const float width : {0.0f, 9.0f, 100.0f})
    {
        Mox::GuiCacheTextBox* box = cache.AddTextBox("font", text.c_str(), 1, 2, width);
        if (!box)
            continue;
        // Rows are pieces of the text: they can never add up to more bytes than it has.
        size_t bytes = 0;
        for (uint32_t row = 0; row < box->rows.length; ++row)
            bytes += box->rows.data[row].Length();
        if (bytes > text.size())
            __builtin_trap();
        box->SetText("a b\n\nc  ");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workFolder = MoxFuzz::MakeWorkFolder("guiresources");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool font = (data[0] & 1) != 0;
    const std::string imagePath = workFolder + "/image.png";
    const std::string fontPath = workFolder + "/fonts.y3d";
    // Only the reader chosen gets a file: the other one's is taken away.
    std::remove(font ? imagePath.c_str() : fontPath.c_str());
    if (font)
    {
        Mox::Y3DRecordSpec record;
        record.kind = Mox::kY3DFont;
        record.name = "font";
        record.payload.assign(data + 1, data + size);
        std::vector<uint8_t> bytes;
        if (!Mox::Y3DWriter().EncodeRecord(record, bytes))
            return 0;
        MoxFuzz::WriteWhole(fontPath, bytes.data(), bytes.size());
    }
    else
    {
        MoxFuzz::WriteWhole(imagePath, data + 1, size - 1);
    }

    Mox::TestSupport::RecordKeepingRenderManager manager;
    manager.SetMediaPath(Mox::CString(workFolder.c_str()), false);
    Mox::GuiCache& cache = *manager.guiCache;
    if (font)
        manager.AddFontResource("font");
    else
        manager.AddImageResource("image.png");
    cache.InitializeRTCache();
    if (cache.initialized)
    {
        cache.AddImage("image.png", 5, 6);
        EmitText(cache);
        cache.Update();
        // Every batch starts inside the vertices, on a page that exists or on page 0 of an
        // atlas that placed nothing.
        for (uint32_t word = 0; word + 1 < cache.batches.length; word += 2)
        {
            if (cache.batches.data[word + 1] > cache.vertices.length ||
                (cache.batches.data[word] >= cache.pages.length && cache.batches.data[word] != 0))
                __builtin_trap();
        }
    }
    return 0;
}
