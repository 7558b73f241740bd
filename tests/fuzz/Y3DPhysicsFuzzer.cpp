// Feeds arbitrary bytes to the scene loader as the only scene file of a media folder and
// builds its physics: every scene (which makes its physics nodes), every physics node,
// shape and constraint by name, then steps the world, so that the physics record readers
// and the bodies they make run on fuzzed payloads. The render manager is a stand-in
// without GL.
#include "FuzzMediaFolder.h"
#include "support/RecordKeepingRenderManager.h"

#include "physics/IPhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using MoxFuzz::IndexedRecord;

std::string workFolder;

void Build(Mox::TestSupport::RecordKeepingRenderManager& manager,
           const std::vector<IndexedRecord>& records)
{
    Mox::Y3DFile& loader = *manager.sceneLoader;
    Mox::CString lastNode("");
    for (const IndexedRecord& record : records)
    {
        const uint16_t kind = record.kind;
        if (kind == Mox::kY3DScene)
            manager.LoadScene(record.name);
        else if (kind == Mox::kY3DPhysicsNode)
        {
            loader.ResolvePhysicsNodeRef(record.name);
            lastNode = record.name;
        }
        else if (kind >= Mox::kY3DBoxShape && kind <= Mox::kY3DTriangleMeshShape)
        {
            float matrix[16];
            std::unique_ptr<Mox::IPhysicsShape> shape(
                loader.ResolvePhysicsShapeRef(record.name, matrix));
        }
        else if (kind >= Mox::kY3DHingeConstraint && kind <= Mox::kY3DPointConstraint)
            loader.ResolvePhysicsConstraint(record.name, lastNode);
    }
    Mox::PhysicsWorld* world = manager.GetPhysicsWorld();
    for (int frame = 0; frame < 3; ++frame)
        world->Update(1.0f / 60.0f);
    if (world->GetRigidBodyCount() > Mox::PhysicsWorld::kMaxBodies)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workFolder = MoxFuzz::MakeWorkFolder("y3dphysics");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MoxFuzz::WriteWhole(workFolder + "/level.y3d", data, size);
    Mox::TestSupport::RecordKeepingRenderManager manager;
    manager.SetMediaPath(Mox::CString(workFolder.c_str()), false);

    const std::vector<IndexedRecord> records = MoxFuzz::ListIndexedRecords(*manager.sceneLoader);
    Build(manager, records);
    // The world and everything in it go with the scene, once, and a fresh one follows.
    manager.ReleaseScene();
    Build(manager, records);
    return 0;
}
