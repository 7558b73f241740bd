// Feeds arbitrary bytes to the scene-file container readers: once as a scene file that
// is scanned, once as an "out.indx" beside that same file. Every indexed record is then
// opened and its payload read, inflated and descrambled as the resolvers would.
#include "FuzzMediaFolder.h"

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DIndex.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string scanFolder;
std::string indexFolder;

void ReadEveryRecord(Mox::Y3DFile& loader)
{
    std::vector<char> payload;
    for (uint32_t fileIndex = 0; fileIndex < loader.files.length; ++fileIndex)
    {
        const Mox::SMediaFileInfo& entry = *loader.files.data[fileIndex];
        // Whatever the index said, no name may lead out of the media folder.
        if (!Mox::Y3DIsMediaName(entry.fileName))
            __builtin_trap();
        for (uint32_t recordIndex = 0; recordIndex < entry.kinds.length; ++recordIndex)
        {
            Mox::Y3DOpenedPayload opened;
            const bool scrambled = entry.kinds.data[recordIndex] == Mox::kY3DScriptChunk;
            if (!loader.OpenPayload({fileIndex, recordIndex}, opened, scrambled))
                continue;
            // The lookup promises the whole payload is there.
            payload.resize(opened.header.PayloadLength());
            if (!opened.payload.ReadBytes(payload.data(), payload.size()))
                __builtin_trap();
        }
    }
    loader.CheckResourceCollisions();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& workFolder = MoxFuzz::MakeWorkFolder("y3dfuzz");
    scanFolder = workFolder + "/scan";
    indexFolder = workFolder + "/index";
    std::filesystem::create_directories(scanFolder);
    std::filesystem::create_directories(indexFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MoxFuzz::WriteWhole(scanFolder + "/a.y3d", data, size);
    MoxFuzz::WriteWhole(indexFolder + "/a.y3d", data, size);
    MoxFuzz::WriteWhole(indexFolder + "/out.indx", data, size);

    Mox::Y3DFile scanned(nullptr);
    scanned.SetMediaPath(Mox::CString(scanFolder.c_str()), false);
    ReadEveryRecord(scanned);

    Mox::Y3DFile indexed(nullptr);
    indexed.SetMediaPath(Mox::CString(indexFolder.c_str()), false);
    ReadEveryRecord(indexed);
    return 0;
}
