#include "physics/PhysicsWorld.h"

#include "foundation/SMatrix.h"
#include "physics/ICollisionTrigger.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"

// Only what the world uses: Bullet's umbrella headers would also bring in its own
// vehicle classes, whose names the engine's vehicle takes.
#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdio>

namespace Mox {

namespace {

constexpr float kWorldExtent = 10000.0f;
constexpr unsigned short kBroadphaseHandles = 1024;
constexpr int kMaxSubSteps = 10;
// Bullet counts the steps due as an int of the time over the step: a step so short, or an
// update so long, that the count would pass what an int holds is undefined there (and came
// out as two thousand million ticks, which the frame then ran one by one). An update
// takes at most this many steps' time, and the rest is dropped, as the time past ten
// simulated steps already is.
constexpr float kMaxDueSteps = 1048576.0f;

btVector3 ToBullet(const SVector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// The engine's motion state of a manifold's body, or null. Every motion state in the
// world is the engine's; Bullet hands manifold bodies out const, but the triggers get
// them to compare and to read, as the scripts do.
PhysicsMotionState* MotionStateOf(const btCollisionObject* object)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    if (!body)
        return nullptr;
    return static_cast<PhysicsMotionState*>(const_cast<btMotionState*>(body->getMotionState()));
}

} // namespace

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld()
{
    Release();
}

void PhysicsWorld::Initialize()
{
    btDefaultCollisionConstructionInfo info;
    collisionConfiguration = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfiguration.get());
    broadphase = std::make_unique<btAxisSweep3>(
        btVector3(-kWorldExtent, -kWorldExtent, -kWorldExtent),
        btVector3(kWorldExtent, kWorldExtent, kWorldExtent), kBroadphaseHandles);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamicsWorld = std::make_unique<btDiscreteDynamicsWorld>(
        dispatcher.get(), broadphase.get(), solver.get(), collisionConfiguration.get());
    dynamicsWorld->setGravity(btVector3(0.0f, 0.0f, -9.8062f));
    // Bullet interpolates motion states between sub-steps by default, which would show
    // every body one step behind where the simulation has it.
    dynamicsWorld->setLatencyMotionStateInterpolation(false);
    dynamicsWorld->setInternalTickCallback(TickCallback, this, false);
}

void PhysicsWorld::Reset()
{}

void PhysicsWorld::Release()
{
    if (!dynamicsWorld)
        return;
    // Constraints refer to their bodies: they leave the world first.
    for (auto& constraint : constraints)
        dynamicsWorld->removeConstraint(constraint.get());
    constraints.clear();

    // Every collision object, also one made by others on this world, last first.
    for (int index = dynamicsWorld->getNumCollisionObjects() - 1; index >= 0; --index)
    {
        btCollisionObject* object = dynamicsWorld->getCollisionObjectArray()[index];
        if (btRigidBody* body = btRigidBody::upcast(object))
            delete body->getMotionState();
        dynamicsWorld->removeCollisionObject(object);
        delete object;
    }
    rigidBodies.clear();
    // A compound refers to its children: it is freed before them (it comes first).
    collisionShapes.clear();
    meshInterfaces.clear();
    meshVertices_.clear();
    meshIndices_.clear();

    dynamicsWorld.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
}

void PhysicsWorld::Update(float seconds)
{
    if (!dynamicsWorld)
        return;
    updating_ = true;
    // Length and storage are read afresh at every element: a script function called
    // from an Action may append a trigger, which is then visited in the same pass.
    for (uint32_t index = 0; index < triggers.length; ++index)
    {
        if (triggers.data[index]->IsActive())
            triggers.data[index]->PreProcess();
    }
    // A time that is no number, or runs backwards, would stop Bullet's clock for good.
    float elapsed = seconds > 0.0f ? seconds : 0.0f;
    if (elapsed > fixedTimeStep * kMaxDueSteps)
        elapsed = fixedTimeStep * kMaxDueSteps;
    currentTickCount =
        unsigned(dynamicsWorld->stepSimulation(elapsed, kMaxSubSteps, fixedTimeStep));
    for (uint32_t index = 0; index < triggers.length && !abandoned_; ++index)
    {
        ICollisionTrigger* trigger = triggers.data[index];
        if (trigger->IsActive())
        {
            trigger->Action();
            trigger->PostProcess();
        }
    }
    updating_ = false;
}

void TickCallback(btDynamicsWorld* world, float)
{
    auto* physics = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
    // Without a trigger nobody reads the manifolds: a sub-step costs what bare Bullet's does.
    if (physics->triggers.length == 0)
        return;
    btDispatcher* dispatcher = world->getDispatcher();
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int index = 0; index < manifoldCount; ++index)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(index);
        PhysicsMotionState* a = MotionStateOf(manifold->getBody0());
        PhysicsMotionState* b = MotionStateOf(manifold->getBody1());
        float impulse = 0.0f;
        for (int point = 0; point < manifold->getNumContacts(); ++point)
        {
            const float applied = manifold->getContactPoint(point).getAppliedImpulse();
            if (applied > impulse)
                impulse = applied;
        }
        for (uint32_t trigger = 0; trigger < physics->triggers.length; ++trigger)
        {
            if (physics->triggers.data[trigger]->IsActive())
                physics->triggers.data[trigger]->Process(a, b, impulse);
        }
    }
    for (uint32_t trigger = 0; trigger < physics->triggers.length; ++trigger)
    {
        if (physics->triggers.data[trigger]->IsActive())
            physics->triggers.data[trigger]->EndSubStep();
    }
}

void PhysicsWorld::SetGravity(float x, float y, float z)
{
    if (dynamicsWorld)
        dynamicsWorld->setGravity(btVector3(x, y, z));
}

btCollisionShape* PhysicsWorld::TakeShapes(IPhysicsShape* shape)
{
    unsigned int count = 0;
    btCollisionShape** shapes = shape->GetCollisionShapes(count);
    for (unsigned int index = 0; index < count; ++index)
        collisionShapes.emplace_back(shapes[index]);
    shape->HandOver();
    return count > 0 ? shapes[0] : nullptr;
}

bool PhysicsWorld::HasRoomFor(const CString& name)
{
    // One more object than the broadphase has handles for would be written past them.
    if (dynamicsWorld->getNumCollisionObjects() < kMaxBodies)
        return true;
    std::printf("physics: ERROR no room for body \"%s\": the world holds at most %d\n", name.Data(),
                kMaxBodies);
    return false;
}

PhysicsMotionState* PhysicsWorld::CreateRigidBody(bool noContactResponse, bool neverSleep,
                                                  float mass, float friction, float restitution,
                                                  float linearDamping, float angularDamping,
                                                  Group* node, IPhysicsShape* shape,
                                                  const float* matrix, const CString& name)
{
    if (!HasRoomFor(name))
        return nullptr;
    // Taken even when the shape is empty, so that the world frees them.
    btCollisionShape* collisionShape = TakeShapes(shape);
    if (!collisionShape)
        return nullptr;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (mass != 0.0f)
        collisionShape->calculateLocalInertia(mass, inertia);
    auto* motionState = new PhysicsMotionState(node, matrix, name);
    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, collisionShape, inertia);
    info.m_linearDamping = linearDamping;
    info.m_angularDamping = angularDamping;
    info.m_friction = friction;
    info.m_restitution = restitution;
    auto* body = new btRigidBody(info);
    if (noContactResponse)
        body->setCollisionFlags(body->getCollisionFlags() |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (neverSleep)
        body->setActivationState(DISABLE_DEACTIVATION);
    dynamicsWorld->addRigidBody(body);
    rigidBodies.push_back(body);
    return motionState;
}

void PhysicsWorld::PlaceRigidBody(const CString& name, const SMatrix& m)
{
    const btTransform transform = PhysicsMatrixToTransform(m.m);
    for (btRigidBody* body : rigidBodies)
    {
        auto* motionState = static_cast<PhysicsMotionState*>(body->getMotionState());
        if (!motionState || !motionState->GetName()->IsEqual(name))
            continue;
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->setCenterOfMassTransform(transform);
    }
}

void PhysicsWorld::AddConstraint(std::unique_ptr<btTypedConstraint> constraint)
{
    // Bodies linked by a constraint do not collide with each other.
    dynamicsWorld->addConstraint(constraint.get(), true);
    constraints.push_back(std::move(constraint));
}

namespace {

// One pass finds both bodies: each body's name is compared with A, then with B, and the
// pass ends at the first body where both have been found.
void FindPair(const std::vector<btRigidBody*>& bodies, const CString& nameA, const CString& nameB,
              btRigidBody*& a, btRigidBody*& b)
{
    a = b = nullptr;
    for (btRigidBody* body : bodies)
    {
        auto* motionState = static_cast<PhysicsMotionState*>(body->getMotionState());
        if (!motionState)
            continue;
        if (motionState->GetName()->IsEqual(nameA))
            a = body;
        if (motionState->GetName()->IsEqual(nameB))
            b = body;
        if (a && b)
            return;
    }
}

} // namespace

void PhysicsWorld::AddHingeConstraint(const CString& nameA, const CString& nameB,
                                      const SVector3& pivot, const SVector3& axis)
{
    btRigidBody* a;
    btRigidBody* b;
    FindPair(rigidBodies, nameA, nameB, a, b);
    if (!a || !b)
        return;
    const btTransform& toA = a->getCenterOfMassTransform();
    const btTransform& toB = b->getCenterOfMassTransform();
    const btVector3 pivotInA = toA.invXform(toB * ToBullet(pivot));
    const btVector3 axisInA = toA.getBasis().transpose() * (toB.getBasis() * ToBullet(axis));
    auto hinge = std::make_unique<btHingeConstraint>(*a, *b, pivotInA, ToBullet(pivot), axisInA,
                                                     ToBullet(axis), false);
    hinge->setAngularOnly(false);
    AddConstraint(std::move(hinge));
}

void PhysicsWorld::AddHingeConstraint(const CString& name, const SVector3& pivot,
                                      const SVector3& axis)
{
    btRigidBody* body = GetRigidBody(name);
    if (!body)
        return;
    auto hinge = std::make_unique<btHingeConstraint>(*body, ToBullet(pivot), ToBullet(axis), false);
    hinge->setAngularOnly(false);
    AddConstraint(std::move(hinge));
}

void PhysicsWorld::AddPointConstraint(const CString& nameA, const CString& nameB,
                                      const SVector3& pivot)
{
    btRigidBody* a;
    btRigidBody* b;
    FindPair(rigidBodies, nameA, nameB, a, b);
    if (!a || !b)
        return;
    const btVector3 pivotInA =
        a->getCenterOfMassTransform().invXform(b->getCenterOfMassTransform() * ToBullet(pivot));
    AddConstraint(std::make_unique<btPoint2PointConstraint>(*a, *b, pivotInA, ToBullet(pivot)));
}

void PhysicsWorld::AddPointConstraint(const CString& name, const SVector3& pivot)
{
    btRigidBody* body = GetRigidBody(name);
    if (!body)
        return;
    AddConstraint(std::make_unique<btPoint2PointConstraint>(*body, ToBullet(pivot)));
}

btDiscreteDynamicsWorld* PhysicsWorld::GetBtWorld()
{
    return dynamicsWorld.get();
}

btRigidBody* PhysicsWorld::GetRigidBody(const CString& name)
{
    for (btRigidBody* body : rigidBodies)
    {
        auto* motionState = static_cast<PhysicsMotionState*>(body->getMotionState());
        if (motionState && motionState->GetName()->IsEqual(name))
            return body;
    }
    return nullptr;
}

btRigidBody* PhysicsWorld::GetRigidBody(int index)
{
    if (index < 0 || size_t(index) >= rigidBodies.size())
        return nullptr;
    return rigidBodies[size_t(index)];
}

int PhysicsWorld::GetRigidBodyCount()
{
    return int(rigidBodies.size());
}

PhysicsMotionState* PhysicsWorld::GetMotionState(const CString& name)
{
    btRigidBody* body = GetRigidBody(name);
    return body ? static_cast<PhysicsMotionState*>(body->getMotionState()) : nullptr;
}

PhysicsMotionState* PhysicsWorld::GetMotionStateOfNode(const Group* node)
{
    if (!node)
        return nullptr;
    // A walk over at most kMaxBodies bodies, once per body a scene makes.
    for (btRigidBody* body : rigidBodies)
    {
        auto* motionState = static_cast<PhysicsMotionState*>(body->getMotionState());
        if (motionState && motionState->node == node)
            return motionState;
    }
    return nullptr;
}

void PhysicsWorld::AddTriMesh(std::unique_ptr<btTriangleIndexVertexArray> meshInterface,
                              std::unique_ptr<float[]> vertices,
                              std::unique_ptr<uint16_t[]> indices)
{
    meshInterfaces.push_back(std::move(meshInterface));
    if (vertices)
        meshVertices_.push_back(std::move(vertices));
    if (indices)
        meshIndices_.push_back(std::move(indices));
}

unsigned int PhysicsWorld::GetCurrentTickCount()
{
    return currentTickCount;
}

void PhysicsWorld::AddCollisionTrigger(ICollisionTrigger* trigger)
{
    triggers.Add(trigger);
}

void PhysicsWorld::SetFixedTimeStep(float seconds)
{
    fixedTimeStep = seconds;
}

float PhysicsWorld::GetFixedTimeStep()
{
    return fixedTimeStep;
}

} // namespace Mox
