#include "foundation/SSphere.h"
#include "scene/Camera.h"
#include "scene/DeviceMetrics.h"
#include "scene/Geometry.h"
#include "scene/Group.h"
#include "scene/Mesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace Mox {
namespace {

// A root holding a camera at the origin looking down -z and 64 branches of 64 geometry leaves
// (4,161 nodes), spread at random (fixed seed) through a cube around the camera so that culling
// keeps some leaves and rejects the others. The shared mesh has no submeshes: culling then
// costs its walk and its sphere tests, and queues nothing that only a drawn frame would empty.
struct SceneTree
{
    static constexpr unsigned kBranchCount = 64;
    static constexpr unsigned kLeavesPerBranch = 64;

    SceneTree()
    {
        DeviceMetrics::aspect = 320.0f / 480.0f;
        root.AddChild(&camera);
        camera.SetProjection(1.5707964f, 1.0f, 100.0f);
        mesh.boundingSphere = SSphere(0, 0, 0, 1.0f);

        std::minstd_rand random(1);
        std::uniform_real_distribution<float> branchSpread(-50.0f, 50.0f);
        std::uniform_real_distribution<float> leafSpread(-15.0f, 15.0f);
        for (unsigned branchIndex = 0; branchIndex < kBranchCount; ++branchIndex)
        {
            auto branch = std::make_unique<Group>();
            Place(*branch, branchSpread, random);
            for (unsigned leafIndex = 0; leafIndex < kLeavesPerBranch; ++leafIndex)
            {
                auto leaf = std::make_unique<Geometry>();
                leaf->mesh = &mesh;
                Place(*leaf, leafSpread, random);
                branch->AddChild(leaf.get());
                leaves.push_back(std::move(leaf));
            }
            root.AddChild(branch.get());
            branches.push_back(std::move(branch));
        }
        root.Update(true);
    }

    int64_t NodeCount() const { return int64_t(2 + branches.size() + leaves.size()); }

    unsigned LeavesInView() const
    {
        unsigned inView = 0;
        for (const std::unique_ptr<Geometry>& leaf : leaves)
            inView += camera.IsInFrustum(leaf->worldSphere) ? 1 : 0;
        return inView;
    }

    static void Place(Group& node, std::uniform_real_distribution<float>& spread,
                      std::minstd_rand& random)
    {
        float* local = node.GetLocal();
        local[12] = spread(random);
        local[13] = spread(random);
        local[14] = spread(random);
    }

    Group root;
    Camera camera;
    Mesh mesh;
    std::vector<std::unique_ptr<Group>> branches;
    std::vector<std::unique_ptr<Geometry>> leaves;
};

// Every world matrix and world sphere recomputed, as after a scene is loaded.
void BM_SceneGraphForcedUpdate(benchmark::State& state)
{
    SceneTree tree;
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.root.Update(true));
    state.SetItemsProcessed(int64_t(state.iterations()) * tree.NodeCount());
}
BENCHMARK(BM_SceneGraphForcedUpdate);

// A frame's update with one leaf in sixteen moved, as physics moves bodies: only the marked
// paths are walked. Each move flips the leaf across its branch, so nothing drifts.
void BM_SceneGraphUpdateMoved(benchmark::State& state)
{
    SceneTree tree;
    for (auto _ : state)
    {
        for (size_t index = 0; index < tree.leaves.size(); index += 16)
        {
            float* local = tree.leaves[index]->GetLocalDirty();
            local[13] = -local[13];
        }
        benchmark::DoNotOptimize(tree.root.Update(false));
    }
}
BENCHMARK(BM_SceneGraphUpdateMoved);

// The whole tree culled against the camera: one sphere against up to six planes per leaf, and
// the model-view product for each leaf in view.
void BM_SceneGraphCull(benchmark::State& state)
{
    SceneTree tree;
    for (auto _ : state)
    {
        tree.root.Cull(&tree.camera);
        benchmark::ClobberMemory();
    }
    state.counters["leavesInView"] = tree.LeavesInView();
    state.SetItemsProcessed(int64_t(state.iterations()) * tree.NodeCount());
}
BENCHMARK(BM_SceneGraphCull);

// Seconds to empty a group of `count` leaves from the front with SetParent, each leaf going
// to another group, as a step load takes the children of an earlier scene, or to none.
double SecondsToEmptyFromTheFront(unsigned count, bool toAnotherGroup)
{
    Group source;
    Group target;
    std::vector<Group> leaves(count);
    for (Group& leaf : leaves)
        source.AddChild(&leaf);
    const auto start = std::chrono::steady_clock::now();
    for (Group& leaf : leaves)
        leaf.SetParent(toAnotherGroup ? &target : nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Emptying 30,000 children against 10,000, per child: 1 when it grows linearly. `range(0)`
// is 1 when the children move to another group, 0 when they are only detached.
void BM_GroupEmptied30000Vs10000Children(benchmark::State& state)
{
    constexpr unsigned kSmall = 10000;
    constexpr unsigned kLarge = 30000;
    const bool toAnotherGroup = state.range(0) != 0;
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state)
    {
        smallSeconds += SecondsToEmptyFromTheFront(kSmall, toAnotherGroup);
        const double largeRun = SecondsToEmptyFromTheFront(kLarge, toAnotherGroup);
        largeSeconds += largeRun;
        state.SetIterationTime(largeRun);
    }
    const double smallPerChild = smallSeconds / double(state.iterations()) / kSmall;
    const double largePerChild = largeSeconds / double(state.iterations()) / kLarge;
    state.counters["ns_per_child_10000"] = smallPerChild * 1e9;
    state.counters["ns_per_child_30000"] = largePerChild * 1e9;
    state.counters["ratio"] = smallPerChild > 0 ? largePerChild / smallPerChild : 0;
}
BENCHMARK(BM_GroupEmptied30000Vs10000Children)
    ->ArgName("to_another_group")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Mox
