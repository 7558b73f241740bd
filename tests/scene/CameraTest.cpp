/*
 * Tests for Camera: its default matrices and planes, and how frustum planes are rebuilt when
 * Update runs after a projection, canvas-rotation or parent-transform change. Each test sets state
 * first, calls Update, and only then queries IsInFrustum, because the planes are read as of the
 * last Update. Spheres of radius 0.1 placed just inside or outside the expected bounds probe each
 * plane's position.
 */
#include "scene/Camera.h"
#include "foundation/SMatrix.h"
#include "scene/DeviceMetrics.h"
#include <cmath>
#include <gtest/gtest.h>

namespace Mox {
namespace {

// Float nearest to pi/2, used as a 90-degree field of view and as a quarter-turn canvas rotation.
const float kHalfPi = 1.5707964f;

// The tolerance scales with |d|, so the far plane's d of 100 allows about 0.2 of error, while
// planes through the origin allow 0.002.
void ExpectPlane(const SPlane& plane, float a, float b, float c, float d)
{
    // The planes are normalised with the fast inverse square root, 0.2% off at worst.
    const float tolerance = 2e-3f * (1.0f + std::fabs(d));
    EXPECT_NEAR(plane.a, a, tolerance);
    EXPECT_NEAR(plane.b, b, tolerance);
    EXPECT_NEAR(plane.c, c, tolerance);
    EXPECT_NEAR(plane.d, d, tolerance);
}

TEST(Camera, StartsWithIdentityMatricesAndDefaultPlanes)
{
    Camera camera;
    for (int index = 0; index < 16; ++index)
    {
        // Indices 0, 5, 10 and 15 are the diagonal of the 16-element matrix.
        const float identity = index % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(camera.projection.m[index], identity);
        EXPECT_EQ(camera.view.m[index], identity);
        EXPECT_EQ(camera.canvasRotation.m[index], identity);
    }
    for (const SPlane& plane : camera.planes)
        ExpectPlane(plane, 0.0f, 1.0f, 0.0f, 0.0f);
}

TEST(Camera, FrustumFollowsANewProjectionInTheSameFrame)
{
    Group root;
    Camera camera;
    root.AddChild(&camera);
    root.Update(false);

    // The default aspect is 320/480, so the rolled view reaches 1.5 times as far
    // across eye x as across eye y.
    ASSERT_FLOAT_EQ(DeviceMetrics::aspect, 320.0f / 480.0f);
    camera.SetProjection(kHalfPi, 1.0f, 100.0f);
    EXPECT_TRUE(root.Update(false));

    // Inside means a*x + b*y + c*z + d > 0, so the near plane keeps z < -1 and the far plane keeps
    // z > -100.
    ExpectPlane(camera.planes[0], 0.0f, 0.0f, -1.0f, -1.0f); // near
    ExpectPlane(camera.planes[1], 0.0f, 0.0f, 1.0f, 100.0f); // far
    for (const SPlane& plane : camera.planes)
        EXPECT_NEAR(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c, 1.0f, 4e-3f);

    struct Case
    {
        float x, y, z;
        bool inView;
    };
    // At z = -10 the view reaches 10 across eye y and 15 across eye x, so 9 and 14 are in while 11
    // and 16 are out.
    const Case cases[] = {
        {0.0f, 0.0f, -10.0f, true},   {0.0f, 0.0f, -0.5f, false},    {0.0f, 0.0f, -150.0f, false},
        {0.0f, 0.0f, 10.0f, false},   {14.0f, 0.0f, -10.0f, true},   {16.0f, 0.0f, -10.0f, false},
        {-14.0f, 0.0f, -10.0f, true}, {-16.0f, 0.0f, -10.0f, false}, {0.0f, 9.0f, -10.0f, true},
        {0.0f, 11.0f, -10.0f, false}, {0.0f, -9.0f, -10.0f, true},   {0.0f, -11.0f, -10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        EXPECT_EQ(camera.IsInFrustum(SSphere(c.x, c.y, c.z, 0.1f)), c.inView);
    }
}

TEST(Camera, PlanesFollowTheCameraThroughTheTree)
{
    Group rig;
    Camera camera;
    rig.AddChild(&camera);
    camera.SetProjection(kHalfPi, 1.0f, 100.0f);
    rig.Update(false);
    ASSERT_TRUE(camera.IsInFrustum(SSphere(0.0f, 0.0f, -10.0f, 0.1f)));

    // Moving the parent to z = -50 carries the camera with it, so a point at world z = -10 is now
    // 40 behind the eye and z = -60 is 10 ahead.
    rig.GetLocalDirty()[14] = -50.0f;
    rig.Update(false);
    EXPECT_FALSE(camera.IsInFrustum(SSphere(0.0f, 0.0f, -10.0f, 0.1f)));
    EXPECT_TRUE(camera.IsInFrustum(SSphere(0.0f, 0.0f, -60.0f, 0.1f)));
    EXPECT_NEAR(camera.view.m[14], 50.0f, 1e-5f);
}

TEST(Camera, SphereTouchingAPlaneIsOut)
{
    // Every default plane is y = 0 with its inner side towards +y.
    Camera camera;
    struct Case
    {
        float y;
        bool inView;
    };
    // A distance exactly equal to the radius counts as out on either side of the plane, as y = 1
    // and y = -1 show.
    const Case cases[] = {
        {2.0f, true}, {0.5f, true}, {1.0f, false}, {-1.0f, false}, {-2.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(camera.IsInFrustum(SSphere(0.0f, c.y, 0.0f, 1.0f)), c.inView);
    }

    // The last plane counts as much as the first.
    camera.planes[5] = SPlane(0.0f, -1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(camera.IsInFrustum(SSphere(0.0f, 2.0f, 0.0f, 1.0f)));
}

TEST(Camera, CanvasRotationTurnsTheViewAboutItsAxis)
{
    Camera camera;
    float* local = camera.GetLocal();
    local[12] = 5.0f;
    local[13] = 6.0f;
    local[14] = 7.0f;
    camera.Update(false);

    // Changing the rotation dirties the camera, so the next Update reports a change.
    camera.SetCanvasRotation(kHalfPi);
    EXPECT_TRUE(camera.Update(false));

    // World +x now points up the view, world +y to its left; the eye stays put.
    const float ahead[3] = {6.0f, 6.0f, 7.0f};
    const float above[3] = {5.0f, 7.0f, 7.0f};
    const float behind[3] = {5.0f, 6.0f, 8.0f};
    float eye[3];
    SMatrixTransformPoint(camera.view.m, ahead, eye);
    EXPECT_NEAR(eye[0], 0.0f, 1e-5f);
    EXPECT_NEAR(eye[1], 1.0f, 1e-5f);
    EXPECT_NEAR(eye[2], 0.0f, 1e-5f);
    SMatrixTransformPoint(camera.view.m, above, eye);
    EXPECT_NEAR(eye[0], -1.0f, 1e-5f);
    EXPECT_NEAR(eye[1], 0.0f, 1e-5f);
    SMatrixTransformPoint(camera.view.m, behind, eye);
    EXPECT_NEAR(eye[2], 1.0f, 1e-5f);
    EXPECT_EQ(camera.GetWorldPosition().x, 5.0f);
    EXPECT_EQ(camera.GetWorldPosition().z, 7.0f);
}

TEST(Camera, OffAxisProjectionIsStoredAndMarksTheCamera)
{
    Camera camera;
    camera.Update(false);
    const float lowerLeft[3] = {-1.0f, -1.0f, -1.0f};
    const float lowerRight[3] = {1.0f, -1.0f, -1.0f};
    const float upperLeft[3] = {-1.0f, 1.0f, -1.0f};
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    camera.SetOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, 1.0f, 100.0f);

    // The expected matrix comes from the same library call, so this checks that the result is
    // stored, not the projection maths.
    SMatrix expected;
    SMatrixOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, 1.0f, 100.0f, expected.m);
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(camera.projection.m[index], expected.m[index]) << index;
    EXPECT_TRUE(camera.needsUpdate);
    EXPECT_TRUE(camera.Update(false));
    // A square 90-degree frustum: the corner direction is on the edge, inside is in.
    EXPECT_TRUE(camera.IsInFrustum(SSphere(0.0f, 0.0f, -10.0f, 0.1f)));
    // The square frustum spans x from -10 to 10 at z = -10, so 9 is in and 11 is out.
    EXPECT_FALSE(camera.IsInFrustum(SSphere(11.0f, 0.0f, -10.0f, 0.1f)));
    EXPECT_TRUE(camera.IsInFrustum(SSphere(9.0f, 0.0f, -10.0f, 0.1f)));
}

} // namespace
} // namespace Mox
