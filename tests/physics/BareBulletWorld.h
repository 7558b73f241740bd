#pragma once
// A Bullet dynamics world put together from Bullet's own parts only, z up, with the
// bodies it is given: what the vehicle tests drive on without the engine's physics world.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace MoxTest {

class BareBulletWorld
{
public:
    BareBulletWorld()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, 0, -10));
    }

    ~BareBulletWorld()
    {
        for (int index = world.getNumCollisionObjects() - 1; index >= 0; --index)
            world.removeCollisionObject(world.getCollisionObjectArray()[index]);
    }

    // A body of that mass (0: static) with a box of those half extents, its centre at
    // `position`; the world owns it.
    btRigidBody* AddBox(btScalar mass, const btVector3& halfExtents, const btVector3& position)
    {
        shapes.push_back(std::make_unique<btBoxShape>(halfExtents));
        btVector3 inertia(0, 0, 0);
        if (mass != 0)
            shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(position);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    // A static ground whose top is at z = 0.
    btRigidBody* AddGround() { return AddBox(0, btVector3(200, 200, 1), btVector3(0, 0, -1)); }

    void Step(int steps)
    {
        for (int step = 0; step < steps; ++step)
            world.stepSimulation(kStep, 1, kStep);
    }

    static constexpr btScalar kStep = 1.0f / 60;

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

} // namespace MoxTest
