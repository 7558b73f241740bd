#include "physics/IPhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace Mox {
namespace {

// 1,000 boxes stepped through the engine's world beside bare Bullet with the same bodies
// and settings (axis-sweep broadphase of +-10000 and 1024 handles, Z-up gravity, fixed
// steps of 1/60 s, at most 10 per update, no motion-state interpolation). The engine's
// bodies move scene nodes through their motion states; the bare ones Bullet's default
// motion states. Both worlds are stepped alternately in one run and rebuilt together, so
// the ratio is measured on the same work.

constexpr int kSide = 10; // 10 x 10 x 10 boxes
constexpr int kFramesPerDrop = 240;
constexpr float kFrame = 1.0f / 60.0f;

// Where box `index` starts: a grid with a little room between boxes, above the ground.
btVector3 StartOf(int index)
{
    return btVector3(float(index % kSide) * 1.5f - 7.0f,
                     float((index / kSide) % kSide) * 1.5f - 7.0f,
                     float(index / (kSide * kSide)) * 1.5f + 2.0f);
}

// The engine's world with a ground and the boxes, each shown by a node.
struct EngineDrop
{
    EngineDrop()
    {
        world.Initialize();
        PhysicsBoxShape ground(100, 100, 2);
        const float groundMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
        world.CreateRigidBody(false, false, 0, 0.5f, 0, 0, 0, nullptr, &ground, groundMatrix,
                              CString("ground"));
        nodes.resize(kSide * kSide * kSide);
        for (size_t index = 0; index < nodes.size(); ++index)
        {
            nodes[index] = std::make_unique<Group>();
            const btVector3 at = StartOf(int(index));
            float* local = nodes[index]->GetLocalDirty();
            local[12] = at.x();
            local[13] = at.y();
            local[14] = at.z();
            PhysicsBoxShape box(1, 1, 1);
            world.CreateRigidBody(false, false, 1, 0.5f, 0, 0, 0, nodes[index].get(), &box, nullptr,
                                  CString("box"));
        }
    }

    std::vector<std::unique_ptr<Group>> nodes; // outlive the world's motion states
    PhysicsWorld world;
};

// Bare Bullet with the same bodies and settings.
struct BareDrop
{
    BareDrop()
        : dispatcher(&configuration),
          broadphase(btVector3(-10000, -10000, -10000), btVector3(10000, 10000, 10000), 1024),
          world(&dispatcher, &broadphase, &solver, &configuration),
          groundShape(btVector3(50, 50, 1)), boxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, 0, -9.8062f));
        world.setLatencyMotionStateInterpolation(false);
        Add(&groundShape, 0, btVector3(0, 0, -1));
        for (int index = 0; index < kSide * kSide * kSide; ++index)
            Add(&boxShape, 1, StartOf(index));
    }

    ~BareDrop()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }

    void Add(btCollisionShape* shape, float mass, const btVector3& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass != 0)
            shape->calculateLocalInertia(mass, inertia);
        motionStates.push_back(
            std::make_unique<btDefaultMotionState>(btTransform(btMatrix3x3::getIdentity(), at)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motionStates.back().get(), shape,
                                                      inertia);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btAxisSweep3 broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape groundShape;
    btBoxShape boxShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> motionStates;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

template <typename Step> double Time(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Physics_ThousandBodies(benchmark::State& state)
{
    auto engine = std::make_unique<EngineDrop>();
    auto bare = std::make_unique<BareDrop>();
    double engineSeconds = 0;
    double bareSeconds = 0;
    int frame = 0;
    for (auto _ : state)
    {
        if (frame == kFramesPerDrop)
        {
            state.PauseTiming();
            engine = std::make_unique<EngineDrop>();
            bare = std::make_unique<BareDrop>();
            frame = 0;
            state.ResumeTiming();
        }
        const double engineTime = Time([&] { engine->world.Update(kFrame); });
        bareSeconds += Time([&] { bare->world.stepSimulation(kFrame, 10, kFrame); });
        engineSeconds += engineTime;
        state.SetIterationTime(engineTime);
        ++frame;
    }
    state.counters["engine_ms"] = engineSeconds / double(state.iterations()) * 1e3;
    state.counters["bare_ms"] = bareSeconds / double(state.iterations()) * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
}
BENCHMARK(BM_Physics_ThousandBodies)->UseManualTime()->Iterations(2400);

} // namespace
} // namespace Mox
