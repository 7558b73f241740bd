/*
 * Keeps a Bullet body and an engine scene node in step. Bullet reads a body's start pose through
 * getWorldTransform and writes each simulated pose through setWorldTransform. Both go straight to
 * the node's local matrix when there is one, or to the stored transform otherwise. The two free
 * functions do every conversion between the column-major float matrix and Bullet's transform.
 */
#include "physics/PhysicsMotionState.h"

#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"

namespace Mox {

btTransform PhysicsMatrixToTransform(const float* m)
{
    const btMatrix3x3 basis(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
    return btTransform(basis, btVector3(m[12], m[13], m[14]));
}

void PhysicsTransformToMatrix(const btTransform& transform, float* m)
{
    const btMatrix3x3& basis = transform.getBasis();
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            m[4 * column + row] = basis[row][column];
    }
    const btVector3& origin = transform.getOrigin();
    m[12] = origin.x();
    m[13] = origin.y();
    m[14] = origin.z();
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

PhysicsMotionState::PhysicsMotionState(Group* visibleNode, const float* matrix,
                                       const CString& bodyName)
    : name(bodyName), node(visibleNode), transform(btTransform::getIdentity())
{
    // With a node, transform stays identity and is never read, since every accessor goes to the
    // node instead.
    if (!node && matrix)
        transform = PhysicsMatrixToTransform(matrix);
}

PhysicsMotionState::~PhysicsMotionState()
{
    for (uint32_t index = 0; index < attributes.length; ++index)
        delete attributes.data[index];
}

void PhysicsMotionState::getWorldTransform(btTransform& out) const
{
    out = node ? PhysicsMatrixToTransform(node->GetLocal()) : transform;
}

void PhysicsMotionState::setWorldTransform(const btTransform& in)
{
    if (node)
        PhysicsTransformToMatrix(in, node->GetLocalDirty());
    else
        transform = in;
}

void PhysicsMotionState::getWorldTransform(float* out) const
{
    if (node)
    {
        const float* local = node->GetLocal();
        // The node's 16 floats are copied as stored, bottom row included, with no round trip
        // through a transform that would reset m3, m7, m11 and m15.
        for (int index = 0; index < 16; ++index)
            out[index] = local[index];
    }
    else
    {
        PhysicsTransformToMatrix(transform, out);
    }
}

Group* PhysicsMotionState::getVisibleNode()
{
    return node;
}

const CString* PhysicsMotionState::GetName() const
{
    return &name;
}

} // namespace Mox
