/*
 * Checks how Bullet's default vehicle raycaster reports what a wheel ray meets in a bare world
 * with a ground plane. A ray down through the ground returns the ground body with fraction, point
 * and normal filled in. A ray that stops short returns null and leaves the result untouched. A box
 * that takes no contact response blocks the ray yet counts as no hit, so the ground behind it is
 * never reported.
 */
#include "physics/VehicleRaycaster.h"

#include "BareBulletWorld.h"

#include <gtest/gtest.h>

namespace Mox {
namespace {

using MoxTest::BareBulletWorld;

TEST(VehicleRaycaster, HitsTheClosestBodyWithContactResponse)
{
    BareBulletWorld bullet;
    btRigidBody* ground = bullet.AddGround();
    btDefaultVehicleRaycaster raycaster(&bullet.world);
    btVehicleRaycaster::btVehicleRaycasterResult result;
    // The ray runs from z 4 to z -4 and meets the ground in the plane z = 0, eight units of travel
    // with the hit after four, which is where the 0.5 fraction below comes from.
    void* hit = raycaster.castRay(btVector3(1, 2, 4), btVector3(1, 2, -4), result);
    EXPECT_EQ(hit, ground);
    EXPECT_NEAR(result.m_distFraction, 0.5f, 1e-5f);
    EXPECT_NEAR(result.m_hitPointInWorld.distance(btVector3(1, 2, 0)), 0, 1e-4f);
    EXPECT_NEAR(result.m_hitNormalInWorld.distance(btVector3(0, 0, 1)), 0, 1e-5f);
}

TEST(VehicleRaycaster, MissLeavesTheResultAlone)
{
    BareBulletWorld bullet;
    bullet.AddGround();
    btDefaultVehicleRaycaster raycaster(&bullet.world);
    btVehicleRaycaster::btVehicleRaycasterResult result;
    // The ray ends at z 1, still above the ground at z 0, so nothing is met.
    EXPECT_EQ(raycaster.castRay(btVector3(0, 0, 4), btVector3(0, 0, 1), result), nullptr);
    // The result's fraction stays at the -1 its constructor gives it, so callers can tell a miss
    // from the result alone.
    EXPECT_EQ(result.m_distFraction, -1);
}

TEST(VehicleRaycaster, BodyWithoutContactResponseHidesTheGround)
{
    // A trigger box between the wheel and the ground: the closest hit does not count, and
    // the ground behind it is not looked for.
    BareBulletWorld bullet;
    bullet.AddGround();
    // A box with mass 0 sits at z 2, straight above the origin and between the ray's start at z 5
    // and the ground.
    btRigidBody* trigger = bullet.AddBox(0, btVector3(1, 1, 1), btVector3(0, 0, 2));
    trigger->setCollisionFlags(trigger->getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    btDefaultVehicleRaycaster raycaster(&bullet.world);
    btVehicleRaycaster::btVehicleRaycasterResult result;
    // The nearest body along the ray is the trigger, so this call reports a miss even though the
    // ground lies farther along the same line.
    EXPECT_EQ(raycaster.castRay(btVector3(0, 0, 5), btVector3(0, 0, -1), result), nullptr);
    EXPECT_EQ(result.m_distFraction, -1);

    // Beside the trigger the ground is found.
    EXPECT_NE(raycaster.castRay(btVector3(5, 0, 5), btVector3(5, 0, -1), result), nullptr);
}

} // namespace
} // namespace Mox
