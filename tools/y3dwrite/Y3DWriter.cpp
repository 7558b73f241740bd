/*
 * Writes a media folder of container files. WriteFolder checks that each file name stays inside
 * the folder, writes raw files as they are, and encodes every other file through EncodeFile, which
 * appends EncodeRecord's output record after record and collects an index entry of record offsets.
 * Each record is a header (kind, size, compressed size, name) followed by the plain payload or
 * zlib output; the zlib output is scrambled with the writer's seed for scrambled records and
 * compressed script chunks. Text files come next, then "out.indx" is built from the collected
 * entries. The first failure stops everything with a message in `error`, and files already written
 * stay on disk.
 */
#include "y3dwrite/Y3DWriter.h"

#include "scenefile/Y3DRecordKinds.h"
#include "y3dwrite/Y3DPayloadWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace Mox {

namespace {

// Relative, and no ".." component: what the tool writes stays under its output folder.
bool IsInsideFolder(const std::string& name)
{
    if (name.empty())
        return false;
    const std::filesystem::path path(name);
    if (path.is_absolute())
        return false;
    // Any ".." component is refused, even one that a later part would bring back inside, such as
    // "a/../b".
    for (const std::filesystem::path& part : path)
        if (part == "..")
            return false;
    return true;
}

} // namespace

Y3DWriter::Y3DWriter(uint32_t scrambleSeed) : scrambleSeed_(scrambleSeed)
{}

bool Y3DWriter::EncodeRecord(const Y3DRecordSpec& record, std::vector<uint8_t>& out) const
{
    // kind (2), size (4), compressed size (4), the name and its zero.
    const uint64_t headerLength = 11 + uint64_t(record.name.size());
    // Size counts the header and the plain payload: a name "box" and 100 payload bytes give 14 +
    // 100 = 114.
    const uint64_t size = headerLength + record.payload.size();
    if (size > UINT32_MAX)
        return false;
    // The loader descrambles every compressed script chunk: one compressed but left
    // unscrambled could never be read back.
    const bool scramble =
        record.storage == Y3DStorage::Scrambled ||
        (record.storage == Y3DStorage::Compressed && record.kind == kY3DScriptChunk);
    std::vector<uint8_t> stored;
    if (record.storage != Y3DStorage::Plain)
    {
        // compressBound is zlib's worst case for the output, so compress2 cannot run out of room;
        // the buffer is then cut to the length it actually wrote.
        uLongf packedLength = compressBound(uLong(record.payload.size()));
        stored.resize(packedLength);
        if (compress2(stored.data(), &packedLength, record.payload.data(),
                      uLong(record.payload.size()), Z_BEST_COMPRESSION) != Z_OK)
            return false;
        stored.resize(packedLength);
        // A fresh scrambler from the same seed runs for each record, after compression and over
        // the compressed bytes only.
        if (scramble)
            Y3DScrambler(scrambleSeed_).Apply(stored.data(), stored.size());
    }
    // Zero marks a plain record; otherwise the header plus the stored bytes, e.g. 14 + 60 = 74.
    const uint64_t compressedSize =
        record.storage == Y3DStorage::Plain ? 0 : headerLength + stored.size();
    if (compressedSize > UINT32_MAX)
        return false;

    Y3DPayloadWriter header;
    header.U16(record.kind);
    header.U32(uint32_t(size));
    header.U32(uint32_t(compressedSize));
    header.String(record.name);
    // Nothing reaches `out` until both sizes have passed their checks.
    out.insert(out.end(), header.bytes.begin(), header.bytes.end());
    const std::vector<uint8_t>& body =
        record.storage == Y3DStorage::Plain ? record.payload : stored;
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

bool Y3DWriter::EncodeFile(const Y3DFileSpec& file, std::vector<uint8_t>& out,
                           Y3DIndexEntry* index) const
{
    // Records go into a local buffer so a failing file leaves `out` untouched, and each offset is
    // counted from the start of this file.
    std::vector<uint8_t> bytes;
    Y3DIndexEntry entry{file.name, {}};
    for (const Y3DRecordSpec& record : file.records)
    {
        // Offsets in the index are 32-bit: a record starting past them cannot be listed.
        if (bytes.size() > UINT32_MAX)
            return false;
        entry.records.push_back({record.kind, record.name, uint32_t(bytes.size())});
        if (!EncodeRecord(record, bytes))
            return false;
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (index)
        *index = entry;
    return true;
}

std::vector<uint8_t> Y3DWriter::EncodeIndex(const std::vector<Y3DIndexEntry>& entries)
{
    Y3DPayloadWriter index;
    // Counts are cut to 32 bits without a check.
    index.U32(uint32_t(entries.size()));
    for (const Y3DIndexEntry& entry : entries)
    {
        index.String(entry.fileName);
        index.U32(uint32_t(entry.records.size()));
        for (const Y3DIndexRecord& record : entry.records)
        {
            index.U16(record.kind);
            index.String(record.name);
            index.U32(record.offset);
        }
    }
    return index.bytes;
}

std::string Y3DPlace(const std::string& source, int line)
{
    std::string place;
    if (!source.empty())
        place = source + ": ";
    if (line > 0)
        place += "line " + std::to_string(line) + ": ";
    return place;
}

bool Y3DWriter::WriteFolder(const Y3DFolderSpec& folderPlan, const std::string& folder,
                            std::string& error) const
{
    std::vector<Y3DIndexEntry> entries;
    for (const Y3DFileSpec& file : folderPlan.files)
    {
        if (!IsInsideFolder(file.name))
        {
            error = "file name \"" + file.name + "\" would leave the output folder";
            return false;
        }
        // A raw file gets no index entry, so "out.indx" never lists it.
        if (file.raw)
        {
            if (!WriteBytes(folder + "/" + file.name, file.bytes, error))
                return false;
            continue;
        }
        std::vector<uint8_t> bytes;
        Y3DIndexEntry entry;
        if (!EncodeFile(file, bytes, &entry))
        {
            error = "cannot encode \"" + file.name + "\": a record exceeds 4 GiB or zlib failed";
            return false;
        }
        if (!WriteBytes(folder + "/" + file.name, bytes, error))
            return false;
        // Entries keep the order of folderPlan.files, minus the raw files.
        entries.push_back(entry);
    }
    for (const Y3DTextFileSpec& file : folderPlan.textFiles)
    {
        if (!IsInsideFolder(file.name))
        {
            error = "file name \"" + file.name + "\" would leave the output folder";
            return false;
        }
        if (!WriteBytes(folder + "/" + file.name,
                        std::vector<uint8_t>(file.text.begin(), file.text.end()), error))
            return false;
    }
    // The index comes last, after every scene and text file has been written.
    return !folderPlan.writeIndex || WriteBytes(folder + "/out.indx", EncodeIndex(entries), error);
}

bool Y3DWriter::WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                           std::string& error)
{
    std::error_code folderError;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error code is not checked; a folder that could not be made shows up as the write below
    // failing.
    if (!parent.empty())
        std::filesystem::create_directories(parent, folderError);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Closing first lets a failure to flush the stream count as a write error.
    if (!out)
    {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

} // namespace Mox
