// Feeds arbitrary bytes to the scene loader as the only scene file of a media folder and
// builds everything in it: every scene, loaded in one call and step by step, and every node,
// mesh, material, texture, font and script chunk by name, so that each record reader runs on
// fuzzed payloads. The render manager is a stand-in without GL: its meshes and textures only
// keep their raw records.
#include "FuzzMediaFolder.h"
#include "support/RecordKeepingRenderManager.h"

#include "scene/SFontResource.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using MoxFuzz::IndexedRecord;

std::string workFolder;

void ResolveOne(Mox::TestSupport::RecordKeepingRenderManager& manager, const IndexedRecord& record)
{
    Mox::Y3DFile& loader = *manager.sceneLoader;
    const uint16_t kind = record.kind;
    if (kind == Mox::kY3DScene)
    {
        manager.LoadScene(record.name);
        // Once more step by step: a scene loaded before is reused, so start from scratch.
        manager.ReleaseScene();
        if (loader.StartLoadScene(record.name))
        {
            unsigned int progress = 0;
            for (unsigned int step = 0; progress != 100; ++step)
            {
                progress = loader.ContinueLoadScene();
                // Each step adds one of at most 65535 top-level nodes.
                if (progress > 100 || step > 65536)
                    __builtin_trap();
            }
        }
    }
    else if (kind >= Mox::kY3DGroupNode && kind <= Mox::kY3DLastNode)
        manager.GetGroup(record.name);
    else if (kind == Mox::kY3DMesh)
        loader.ResolveMeshRef(record.name);
    else if (kind == Mox::kY3DTexture)
        loader.ResolveTextureRef(record.name);
    else if (kind == Mox::kY3DMaterial)
        manager.GetMaterial(record.name);
    else if (kind == Mox::kY3DFont)
    {
        Mox::SFontResource* font = manager.LoadFontResource(record.name);
        Mox::SFontResourceRelease(&font);
    }
    else if (kind == Mox::kY3DScriptChunk)
    {
        Mox::Array<char, false, true> chunk;
        loader.ResolveLuaRef(record.name, chunk);
        // A chunk read is handed to Lua as a zero-terminated string.
        if (chunk.length > 0 && chunk.data[chunk.length] != '\0')
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workFolder = MoxFuzz::MakeWorkFolder("y3drecords");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MoxFuzz::WriteWhole(workFolder + "/level.y3d", data, size);
    Mox::TestSupport::RecordKeepingRenderManager manager;
    manager.SetMediaPath(Mox::CString(workFolder.c_str()), false);

    const std::vector<IndexedRecord> records = MoxFuzz::ListIndexedRecords(*manager.sceneLoader);
    for (const IndexedRecord& record : records)
        ResolveOne(manager, record);
    // What the scene made must still be whole when it is released: the manager's
    // destructor releases it once more.
    manager.ReleaseScene();
    for (const IndexedRecord& record : records)
        ResolveOne(manager, record);
    return 0;
}
