#pragma once
#include "scene/IMaterial.h"
#include "scene/ISubmesh.h"

namespace Mox::TestSupport {

// A submesh without GL that draws nothing and counts, across all of them, how many were
// deleted.
class CountedSubmesh : public ISubmesh
{
public:
    explicit CountedSubmesh(IMaterial* withMaterial = nullptr) { SetMaterial(withMaterial); }
    ~CountedSubmesh() override { ++deletions; }
    void Render() override {}
    unsigned int GetTriangleCount() const override { return 0; }

    static inline int deletions = 0;
};

} // namespace Mox::TestSupport
