#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "foundation/SVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class btAxisSweep3;
class btCollisionDispatcher;
class btCollisionShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btTriangleIndexVertexArray;
class btTypedConstraint;

namespace Mox {

class Group;
class ICollisionTrigger;
class IPhysicsShape;
class PhysicsMotionState;
struct SMatrix;
struct SMesh;

// The engine's one rigid-body world, Z up. It owns every Bullet object it makes (the
// world's machinery, shapes, triangle arrays and their data, bodies, motion states,
// constraints), steps the simulation in fixed sub-steps, hands every contact manifold
// of every sub-step to the registered triggers, and finds bodies by name.
class PhysicsWorld
{
public:
    // No Bullet object until Initialize.
    PhysicsWorld();
    virtual ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Builds the Bullet world; called once, right after construction.
    virtual void Initialize();
    virtual void Reset();
    // Frees every Bullet object, constraints before their bodies; the triggers stay
    // registered and alive (they are not the world's).
    virtual void Release();
    // One physics update of `seconds`: triggers around and during the fixed sub-steps.
    virtual void Update(float seconds);
    virtual void SetGravity(float x, float y, float z);

    // A body on the shape's Bullet shapes, which the world takes over. Its start
    // transform is the node's local matrix, or `matrix` without a node; it is named
    // `name`. Null, with one printed line, when the broadphase has no handle left: the
    // shapes then stay with the shape object.
    virtual PhysicsMotionState* CreateRigidBody(bool noContactResponse, bool neverSleep, float mass,
                                                float friction, float restitution,
                                                float linearDamping, float angularDamping,
                                                Group* node, IPhysicsShape* shape,
                                                const float* matrix, const CString& name);
    // Moves every body of that name to `m` and stops it.
    virtual void PlaceRigidBody(const CString& name, const SMatrix& m);

    // Bodies sized by hand or from the node's meshes, named after the node.
    virtual void AddBox(float x, float y, float z, float mass, Group* node);
    virtual void AddSphere(SMesh** meshes, unsigned int count, float mass, Group* node);
    virtual void AddCylinder(SMesh** meshes, unsigned int count, float mass, Group* node);
    virtual void AddCone(SMesh** meshes, unsigned int count, float mass, Group* node);
    virtual void AddConvex(SMesh** meshes, unsigned int count, float mass, Group* node);
    // A static body over the meshes' triangles, referenced in place: the meshes must
    // outlive the world's bodies. It has no motion state and no name.
    virtual void AddStaticTriangleMesh(SMesh** meshes, unsigned int count, Group* node);

    // Pivot and axis in body B's frame; nothing happens when either body is missing.
    virtual void AddHingeConstraint(const CString& nameA, const CString& nameB,
                                    const SVector3& pivot, const SVector3& axis);
    // The body turns about the line through pivot along axis, both in its own frame.
    virtual void AddHingeConstraint(const CString& name, const SVector3& pivot,
                                    const SVector3& axis);
    virtual void AddPointConstraint(const CString& nameA, const CString& nameB,
                                    const SVector3& pivot);
    virtual void AddPointConstraint(const CString& name, const SVector3& pivot);

    // Null before Initialize and after Release.
    virtual btDiscreteDynamicsWorld* GetBtWorld();
    // The first body, in creation order, whose motion state has that name.
    virtual btRigidBody* GetRigidBody(const CString& name);
    // Null outside 0 to count-1.
    virtual btRigidBody* GetRigidBody(int index);
    virtual int GetRigidBodyCount();
    // The first named body's motion state, for code that needs no Bullet type.
    virtual PhysicsMotionState* GetMotionState(const CString& name);
    // The motion state of the body that moves `node`, or null when none does.
    PhysicsMotionState* GetMotionStateOfNode(const Group* node);
    // Takes the index and vertex array of a triangle-mesh shape, with the data behind it.
    virtual void AddTriMesh(std::unique_ptr<btTriangleIndexVertexArray> meshInterface,
                            std::unique_ptr<float[]> vertices, std::unique_ptr<uint16_t[]> indices);
    // The fixed steps that fell due in the last Update, before the cap of 10 simulated.
    virtual unsigned int GetCurrentTickCount();
    // Appended as given (no duplicate check); not owned.
    virtual void AddCollisionTrigger(ICollisionTrigger* trigger);
    // A positive finite number of seconds.
    virtual void SetFixedTimeStep(float seconds);
    virtual float GetFixedTimeStep();

    // Whether one more body fits in the broadphase; prints why not, naming the body. A
    // caller asks before it builds a body's shapes, which would be built for nothing.
    bool HasRoomFor(const CString& name);

    // True while Update runs: the world must then not be deleted.
    bool IsUpdating() const { return updating_; }
    // Ends a running Update after the trigger call in progress: its owner is about to
    // free what the bodies and triggers refer to, and deletes this world once Update
    // has returned.
    void Abandon() { abandoned_ = true; }

    // The broadphase's 1024 handles, less the one it keeps for itself.
    static constexpr int kMaxBodies = 1023;

    Array<ICollisionTrigger*, true, false> triggers; // not owned
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btAxisSweep3> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamicsWorld;
    std::vector<std::unique_ptr<btCollisionShape>> collisionShapes;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshInterfaces;
    std::vector<btRigidBody*> rigidBodies; // owned, with their motion states
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    unsigned int currentTickCount = 0;
    float fixedTimeStep = 1.0f / 60.0f;

private:
    // Takes every Bullet shape of `shape`; the first, or null when it has none.
    btCollisionShape* TakeShapes(IPhysicsShape* shape);
    // Creates, adds and lists a body with Bullet's default material values.
    PhysicsMotionState* AddBuiltBody(btCollisionShape* shape, float mass, Group* node);
    void AddConstraint(std::unique_ptr<btTypedConstraint> constraint);

    // The vertex and index data behind the triangle-mesh shapes of scene files.
    std::vector<std::unique_ptr<float[]>> meshVertices_;
    std::vector<std::unique_ptr<uint16_t[]>> meshIndices_;
    bool updating_ = false;
    bool abandoned_ = false;
};

// The dynamics world's internal tick callback: hands every manifold to the triggers.
void TickCallback(btDynamicsWorld* world, float timeStep);

} // namespace Mox
