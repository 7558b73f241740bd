// Writes the GUI resource fuzzer's seeds from their text description
// (GuiResourceCorpus.txt) into a folder: PNGs by libpng, font records by the fixture writer.
//   GuiResourceCorpusWriter DESCRIPTION OUT_FOLDER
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

bool WriteSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(char(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool WritePngSeed(const std::string& folder, std::istringstream& words)
{
    std::string file;
    int colorType = 0;
    int bitDepth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!(words >> file >> colorType >> bitDepth >> width >> height))
        return false;
    const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
    std::vector<uint8_t> samples(size_t(width) * height * channels * (bitDepth / 8));
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = uint8_t(index * 37 + 11);
    const std::string scratch = folder + "/" + file + ".tmp";
    if (!MoxTest::WriteTestPng(scratch, width, height, colorType, bitDepth, samples))
        return false;
    std::ifstream png(scratch, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)),
                                     std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    return WriteSeed(folder + "/" + file, kImageSeed, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    std::string fontFile;
    Mox::Y3DFontSpec font;
    auto finishFont = [&]() {
        if (fontFile.empty())
            return true;
        const bool written = WriteSeed(folder + "/" + fontFile, kFontSeed, Mox::Y3DEncodeFont(font));
        fontFile.clear();
        font = Mox::Y3DFontSpec();
        return written;
    };
    std::string line;
    int lineNumber = 0;
    while (std::getline(description, line))
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#')
            continue;
        bool good = false;
        if (command == "png")
        {
            good = finishFont() && WritePngSeed(folder, words);
        }
        else if (command == "font")
        {
            unsigned lineHeight = 0;
            good = finishFont() && bool(words >> fontFile >> lineHeight);
            font.lineHeight = uint16_t(lineHeight);
        }
        else if (command == "glyph")
        {
            unsigned code, width, height;
            int advance, xOffset, yOffset;
            std::string rgba;
            good = !fontFile.empty() &&
                   bool(words >> code >> width >> height >> advance >> xOffset >> yOffset >> rgba);
            if (good)
                font.glyphs.push_back(Mox::Y3DSolidGlyph(
                    uint16_t(code), uint16_t(width), uint16_t(height), int16_t(advance),
                    int16_t(xOffset), int16_t(yOffset), uint32_t(std::stoul(rgba, nullptr, 16))));
        }
        if (!good)
        {
            std::fprintf(stderr, "%s:%d: cannot write this seed\n", argv[1], lineNumber);
            return 1;
        }
    }
    return finishFont() ? 0 : 1;
}
