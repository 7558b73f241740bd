#pragma once
#include "scenefile/Y3DScrambler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// How a record's payload is stored: as is, zlib-compressed, or compressed and then
// scrambled (the form of script chunks). A compressed script chunk is always scrambled
// too, since the loader descrambles every one.
enum class Y3DStorage
{
    Plain,
    Compressed,
    Scrambled,
};

// One record to write: kind, name and the payload in plain form.
struct Y3DRecordSpec
{
    uint16_t kind = 0;
    std::string name;
    std::vector<uint8_t> payload;
    Y3DStorage storage = Y3DStorage::Plain;
    // Where a description started it, for warnings: the description's name and line.
    std::string source = {};
    int line = 0;
};

// One scene file: its name under the media folder (sub-folders allowed) and its records.
// A raw file holds `bytes` as they are, without records, and no index lists it: seeds for
// the fuzzers of readers that take other files than scene files.
struct Y3DFileSpec
{
    std::string name;
    std::vector<Y3DRecordSpec> records;
    bool raw = false;
    std::vector<uint8_t> bytes = {};
    // Where a description started it: the description's name and line.
    std::string source = {};
    int line = 0;
};

// One record entry of an index file.
struct Y3DIndexRecord
{
    uint16_t kind = 0;
    std::string name;
    uint32_t offset = 0;
};

// One file entry of an index file: the name as written and its records.
struct Y3DIndexEntry
{
    std::string fileName;
    std::vector<Y3DIndexRecord> records;
};

// A text file written as is beside the scene files, such as a vehicle settings file.
struct Y3DTextFileSpec
{
    std::string name;
    std::string text;
};

// What a name in a typed record must be the name of, for the loader to find it.
enum class Y3DNameKind
{
    Node,
    Mesh,
    Material,
    Texture,
    PhysicsNode,
    Shape,
    Constraint,
};

// A name one typed record uses for another record: where the description says so, so that
// a name nothing defines can be reported at its line.
struct Y3DNameUse
{
    int line = 0; // 0 until the description has placed it
    std::string user;
    Y3DNameKind kind = Y3DNameKind::Node;
    std::string name;
    std::string source = {}; // the description's name, when it was given one
};

// "SOURCE: line N: ", the place a warning starts with; either part is left out when not
// known.
std::string Y3DPlace(const std::string& source, int line);

// A media folder to write: its scene files, whether "out.indx" lists them, the text files
// beside them (never indexed), and the names its typed records use.
struct Y3DFolderSpec
{
    std::vector<Y3DFileSpec> files;
    bool writeIndex = false;
    std::vector<Y3DTextFileSpec> textFiles;
    std::vector<Y3DNameUse> nameUses;
    // What the descriptions' own lines gave cause to warn of, each with its place.
    std::vector<std::string> warnings;
};

// Encodes records, scene files and index files in the container layout and writes them.
// Compressed payloads are in the format of zlib's compress; scrambling uses the loader's
// own generator with this writer's seed.
class Y3DWriter
{
public:
    explicit Y3DWriter(uint32_t scrambleSeed = kDefaultScrambleSeed);

    // Appends the header and the stored payload. False, appending nothing, when a size
    // would not fit 32 bits or zlib fails.
    bool EncodeRecord(const Y3DRecordSpec& record, std::vector<uint8_t>& out) const;
    // The records one after another from offset 0; `index`, when given, receives each
    // record's kind, name and offset under the file's name.
    bool EncodeFile(const Y3DFileSpec& file, std::vector<uint8_t>& out,
                    Y3DIndexEntry* index = nullptr) const;
    static std::vector<uint8_t> EncodeIndex(const std::vector<Y3DIndexEntry>& entries);

    // Writes every scene file under `folder` (made as needed, sub-folders too), when asked
    // "out.indx" listing them in order, and the text files. File names must stay inside
    // the folder.
    bool WriteFolder(const Y3DFolderSpec& folderPlan, const std::string& folder,
                     std::string& error) const;
    static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                           std::string& error);

private:
    uint32_t scrambleSeed_;
};

} // namespace Mox
