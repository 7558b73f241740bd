#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <LinearMath/btMotionState.h>
#include <LinearMath/btTransform.h>

namespace Mox {

class Group;
struct SDynamicAttribute;

// Bullet's motion state of an engine body: it starts the body at its scene node's local
// matrix and writes every simulated transform back into that matrix, so drawing follows
// physics with no copying step of its own. It also carries the body's name, by which
// bodies are found, and the dynamic attributes its scene file gave it.
class PhysicsMotionState : public btMotionState
{
public:
    // Without a node the body's transform starts at `matrix` (16 floats, column-major),
    // which is not read when there is a node.
    PhysicsMotionState(Group* node, const float* matrix, const CString& name);
    // Deletes the attributes; the node belongs to the scene.
    ~PhysicsMotionState() override;
    PhysicsMotionState(const PhysicsMotionState&) = delete;
    PhysicsMotionState& operator=(const PhysicsMotionState&) = delete;

    void getWorldTransform(btTransform& out) const override;
    // Marks the node for the next scene update.
    void setWorldTransform(const btTransform& in) override;
    // The transform as a column-major matrix: the node's local matrix as it is, or the
    // node-less transform.
    virtual void getWorldTransform(float* out) const;
    virtual Group* getVisibleNode();
    virtual const CString* GetName() const;

    Array<SDynamicAttribute*, true, true> attributes; // owned
    CString name;
    Group* node; // not owned: the scene's, which outlives the world's bodies
    btTransform transform;
};

// One rule both ways between a column-major 4x4 matrix and a Bullet transform: basis
// rows (m0, m4, m8), (m1, m5, m9), (m2, m6, m10), origin (m12, m13, m14). Reading ignores
// m3, m7, m11 and m15; writing sets them to 0, 0, 0 and 1.
btTransform PhysicsMatrixToTransform(const float* m);
void PhysicsTransformToMatrix(const btTransform& transform, float* m);

} // namespace Mox
