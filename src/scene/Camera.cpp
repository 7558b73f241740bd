/*
 * Keeps a camera's canvas rotation, view and projection matrices, and derives six world-space
 * frustum planes from them for sphere culling. The setters only change the projection or the
 * rotation and flag the node; Update then inverts the world matrix into the view, turns it by the
 * canvas rotation, and pulls the planes out of projection × view. IsInFrustum reads those stored
 * planes, so it reflects the last Update and not any later setter.
 */
#include "scene/Camera.h"
#include "foundation/FMath.h"
#include "foundation/Intersect.h"
#include "scene/DeviceMetrics.h"

namespace Mox {

namespace {

// Row `row` of a column-major matrix, as the four coefficients of a plane.
SPlane Row(const float* m, int row)
{
    return SPlane(m[row], m[4 + row], m[8 + row], m[12 + row]);
}

SPlane Sum(const SPlane& p, const SPlane& q)
{
    return SPlane(p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d);
}

SPlane Difference(const SPlane& p, const SPlane& q)
{
    return SPlane(p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d);
}

SPlane Normalised(const SPlane& p)
{
    // Scaling by the inverse length of (a, b, c) makes a·x + b·y + c·z + d a distance in world
    // units, which is what a sphere's radius can be compared against.
    const float scale = FInvSqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    return SPlane(p.a * scale, p.b * scale, p.c * scale, p.d * scale);
}

} // namespace

Camera::Camera()
{
    SMatrixSetIdentity(canvasRotation.m);
    SMatrixSetIdentity(view.m);
    // Identity until the creator sets a projection, which it does at once.
    SMatrixSetIdentity(projection.m);
}

bool Camera::Update(bool force)
{
    // The base update runs first, so the view is inverted from the world matrix it leaves; when it
    // returns false, the view and the planes keep their earlier values.
    if (!Group::Update(force))
        return false;
    // The rigid inverse leaves the last row alone: identity from construction.
    SMatrixInverse(world.m, view.m);
    SMatrix unrotated;
    // The view is copied first so that the product is never written into one of its own inputs.
    SMatrixSet(view.m, unrotated.m);
    // The rotation multiplies from the left, so it acts in eye space and spins the picture about
    // the view axis.
    SMatrixMultiply(canvasRotation.m, unrotated.m, view.m);

    SMatrix clip;
    // Because the view already holds the world inverse, planes taken from this product are in
    // world space.
    SMatrixMultiply(projection.m, view.m, clip.m);
    const SPlane x = Row(clip.m, 0);
    const SPlane y = Row(clip.m, 1);
    const SPlane z = Row(clip.m, 2);
    const SPlane w = Row(clip.m, 3);
    // A clip-space point is inside when -w ≤ x, y, z ≤ w, so each plane is w plus or minus one
    // row. A point with clip x = -2 and w = 1 gives w + x = -1, which is negative and so outside
    // plane 2.
    planes[0] = Normalised(Sum(w, z));
    planes[1] = Normalised(Difference(w, z));
    planes[2] = Normalised(Sum(w, x));
    planes[3] = Normalised(Difference(w, x));
    planes[4] = Normalised(Difference(w, y));
    planes[5] = Normalised(Sum(w, y));
    return true;
}

unsigned int Camera::GetType() const
{
    return kNodeTypeCamera;
}

void Camera::SetProjection(float fov, float near, float far)
{
    // The aspect is read only here, so a later change to DeviceMetrics takes effect at the next
    // call.
    SMatrixPerspective(fov, near, far, DeviceMetrics::aspect, projection.m);
    MarkForUpdate();
}

void Camera::SetOffAxisProjection(const float* lowerLeft, const float* lowerRight,
                                  const float* upperLeft, const float* eye, float near, float far)
{
    SMatrixOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, near, far, projection.m);
    MarkForUpdate();
}

void Camera::SetCanvasRotation(float angle)
{
    SMatrixSetIdentity(canvasRotation.m);
    SMatrixSetRotation(0.0f, 0.0f, angle, canvasRotation.m);
    MarkForUpdate();
}

bool Camera::IsInFrustum(const SSphere& sphere) const
{
    for (const SPlane& plane : planes)
    {
        // These planes are the ones built by the last Update, so a projection or rotation set
        // since then is not yet seen.
        if (Intersect(&plane, &sphere) == 0)
            return false;
    }
    return true;
}

void Camera::MarkForUpdate()
{
    localDirty = true;
    SetNeedsUpdate();
}

} // namespace Mox
