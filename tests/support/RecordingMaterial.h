#pragma once
#include "foundation/SMatrix.h"
#include "scene/IMaterial.h"
#include "scene/ISubmesh.h"

#include <vector>

namespace Mox::TestSupport {

// A material without GL that records what culling queues on it and counts, across all of
// them, how many were deleted.
class RecordingMaterial : public IMaterial
{
public:
    explicit RecordingMaterial(const char* materialName = "") { name.Set(materialName); }
    ~RecordingMaterial() override { ++deletions; }
    void Render(unsigned int) override {}
    void Add2MeshCache(ISubmesh* submesh, SMatrix modelView) override
    {
        queued.push_back(submesh);
        matrices.push_back(modelView);
    }
    unsigned int GetRequiredPassIds() const override { return 2; }

    static inline int deletions = 0;
    std::vector<ISubmesh*> queued;
    std::vector<SMatrix> matrices;
};

} // namespace Mox::TestSupport
