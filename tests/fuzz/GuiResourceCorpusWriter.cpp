// Writes the GUI resource fuzzer's seeds from their text description
// (GuiResourceCorpus.txt) into a folder: PNGs by libpng, font records by the fixture writer.
//   GuiResourceCorpusWriter DESCRIPTION OUT_FOLDER
#include "CorpusDescription.h"
#include "support/TestPng.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Seeds start with the byte naming their reader.
constexpr uint8_t kImageSeed = 0;
constexpr uint8_t kFontSeed = 1;

// Writes the reader byte and then the bytes. Success is judged by the stream state after both
// writes, so a path that cannot be opened also fails.
bool WriteSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(char(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Reads file name, colour type, bit depth, width and height after the command word. It renders the
// samples to a scratch PNG and copies that file's bytes in behind the image seed byte.
bool WritePngSeed(const std::string& folder, std::istringstream& words)
{
    std::string file;
    int colorType = 0;
    int bitDepth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!(words >> file >> colorType >> bitDepth >> width >> height))
        return false;
    // Colour type 2 has 3 channels, type 6 has 4, and any other type is taken as 1; bytes per
    // sample come from bitDepth / 8, so depth 16 gives 2.
    const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
    std::vector<uint8_t> samples(size_t(width) * height * channels * (bitDepth / 8));
    // A fixed pattern makes each run write the same seeds: index 1 gives 48.
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = uint8_t(index * 37 + 11);
    const std::string scratch = folder + "/" + file + ".tmp";
    if (!MoxTest::WriteTestPng(scratch, width, height, colorType, bitDepth, samples))
        return false;
    std::ifstream png(scratch, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)),
                                     std::istreambuf_iterator<char>());
    // The scratch file is removed once it is read, so only the seed is left in the folder.
    std::remove(scratch.c_str());
    return WriteSeed(folder + "/" + file, kImageSeed, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    std::string fontFile;
    Mox::Y3DFontSpec font;
    // Set before WriteCorpus checks argc; with a wrong command line it stays empty, but then main
    // returns before finishFont can use it.
    const std::string outFolder = argc == 3 ? argv[2] : "";
    // A font's glyphs follow its line, so it is written when the next seed or the end comes.
    auto finishFont = [&]() {
        if (fontFile.empty())
            return true;
        const bool written =
            WriteSeed(outFolder + "/" + fontFile, kFontSeed, Mox::Y3DEncodeFont(font));
        fontFile.clear();
        font = Mox::Y3DFontSpec();
        return written;
    };
    const int status =
        MoxFuzz::WriteCorpus(argc, argv, [&](const std::string& folder, const std::string& line) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "png")
                return finishFont() && WritePngSeed(folder, words);
            if (command == "font")
            {
                unsigned lineHeight = 0;
                // finishFont runs first, so the previous font is written under its own name before
                // fontFile is replaced.
                const bool good = finishFont() && bool(words >> fontFile >> lineHeight);
                // The height is cut to 16 bits, as are the glyph fields below.
                font.lineHeight = uint16_t(lineHeight);
                return good;
            }
            if (command == "glyph")
            {
                unsigned code, width, height;
                int advance, xOffset, yOffset;
                std::string rgba;
                // A glyph line that comes before any font line is refused.
                if (fontFile.empty() ||
                    !(words >> code >> width >> height >> advance >> xOffset >> yOffset >> rgba))
                    return false;
                font.glyphs.push_back(Mox::Y3DSolidGlyph(
                    uint16_t(code), uint16_t(width), uint16_t(height), int16_t(advance),
                    int16_t(xOffset), int16_t(yOffset), uint32_t(std::stoul(rgba, nullptr, 16))));
                return true;
            }
            // Any other command refuses the line, which makes WriteCorpus stop with status 1.
            return false;
        });
    if (status != 0)
        return status;
    // The last font has no following seed line to flush it, so it is written here.
    return finishFont() ? 0 : 1;
}
