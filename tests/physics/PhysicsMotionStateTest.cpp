/*
 * Checks how a motion state links a Bullet body to the scene. With a node, it reads the start
 * transform from the node's local matrix and writes each simulated transform back into that
 * matrix, marking the node dirty. Without a node, it keeps a matrix of its own, built from the
 * array it was given. The last test only fills the attribute list, so the motion state's
 * destructor must free those entries.
 */
#include "physics/PhysicsMotionState.h"

#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"

#include <gtest/gtest.h>

namespace Mox {
namespace {

TEST(PhysicsMotionState, NodeGivesTheStartAndTakesEverySimulatedTransform)
{
    Group node;
    node.GetLocalDirty()[12] = 1;
    node.GetLocalDirty()[13] = 2;
    node.GetLocalDirty()[14] = 3;
    // Updating clears the dirty flag, so the later check proves that setWorldTransform set it
    // again.
    node.Update(true);
    ASSERT_FALSE(node.localDirty);
    PhysicsMotionState state(&node, nullptr, CString("crate"));
    btTransform start;
    state.getWorldTransform(start);
    EXPECT_EQ(start.getOrigin(), btVector3(1, 2, 3));

    // A half-radian turn about z, so column 0 of the written matrix must be (cos 0.5, sin 0.5, 0).
    btTransform moved(btQuaternion(btVector3(0, 0, 1), 0.5f), btVector3(4, 5, 6));
    state.setWorldTransform(moved);
    const float* local = node.GetLocal();
    EXPECT_EQ(local[12], 4);
    EXPECT_EQ(local[13], 5);
    EXPECT_EQ(local[14], 6);
    EXPECT_EQ(local[15], 1);
    EXPECT_EQ(local[3], 0);
    EXPECT_FLOAT_EQ(local[0], std::cos(0.5f));
    EXPECT_FLOAT_EQ(local[1], std::sin(0.5f)) << "column 0 is the rotated x axis";
    EXPECT_TRUE(node.localDirty) << "the node is marked for the next scene update";
    EXPECT_EQ(state.getVisibleNode(), &node);
    EXPECT_TRUE(state.GetName()->IsEqual("crate"));
}

TEST(PhysicsMotionState, WithoutNodeItKeepsTheTransformItself)
{
    // The fourth value of each column (7 here) is not carried over: the expected output has 0, 0,
    // 0, 1 in that row, so only the 3x3 basis and the translation reach the kept transform.
    const float matrix[16] = {0, 1, 0, 7, -1, 0, 0, 7, 0, 0, 1, 7, 10, 20, 30, 7};
    PhysicsMotionState state(nullptr, matrix, CString("free"));
    float out[16];
    state.getWorldTransform(out);
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(out[index], expected[index]) << index;
    // Setting and then reading back shows that the kept matrix is replaced by simulated
    // transforms, not only set from the start matrix.
    state.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(1, 1, 1)));
    state.getWorldTransform(out);
    EXPECT_EQ(out[12], 1);
    EXPECT_EQ(state.getVisibleNode(), nullptr);
}

TEST(PhysicsMotionState, OwnsTheAttributesTheLoaderGaveIt)
{
    // Freed with the motion state: the sanitizers report a leak otherwise.
    PhysicsMotionState state(nullptr, nullptr, CString("tagged"));
    state.attributes.Add(SDynamicAttribute::MakeInt("score", 10));
    state.attributes.Add(SDynamicAttribute::MakeString("label", "crate"));
    EXPECT_EQ(state.attributes.length, 2u);
}

} // namespace
} // namespace Mox
