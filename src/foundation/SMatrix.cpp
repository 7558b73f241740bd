/*
 * Matrix helpers on plain float[16] arrays stored column-major, with element (row, column) at
 * index column·4 + row. They cover products, point transform, rigid inverse, window projection,
 * Euler rotation and two projection builders. Functions that write out while still reading their
 * inputs assert, in debug builds only, that out overlaps none of them. SMatrixMultiply3x4 and
 * SMatrixInverse write only rows 0..2, and SMatrixSetRotation writes only the upper 3×3, so the
 * rest of out keeps what the caller put there.
 */
#include "foundation/SMatrix.h"
#include "foundation/FMath.h"
#include "foundation/SVector3.h"
#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>

namespace Mox {

namespace {

// Element (row, column) of a column-major matrix.
inline float At(const float* m, int row, int column)
{
    return m[column * 4 + row];
}

// a[r][k] · b[k][c] summed over k = 0..3 in that order.
inline float Product4(const float* a, const float* b, int r, int c)
{
    return At(a, r, 0) * At(b, 0, c) + At(a, r, 1) * At(b, 1, c) + At(a, r, 2) * At(b, 2, c) +
           At(a, r, 3) * At(b, 3, c);
}

// The affine form: k = 0..2 only, and a's translation joins column 3.
inline float Product3(const float* a, const float* b, int r, int c)
{
    const float sum =
        At(a, r, 0) * At(b, 0, c) + At(a, r, 1) * At(b, 1, c) + At(a, r, 2) * At(b, 2, c);
    // Both a and b are taken to have (0, 0, 0, 1) as row 3: b's row 3 is never read, and a's
    // translation enters with weight 1.
    return c == 3 ? sum + At(a, r, 3) : sum;
}

// Whether two float ranges share no element; std::less orders pointers into
// unrelated blocks safely.
[[maybe_unused]] bool Disjoint(const float* a, size_t aCount, const float* b, size_t bCount)
{
    const std::less<const float*> before;
    // Ranges overlap only when each starts before the other ends. For example, a at p and b at p +
    // 16, sixteen floats each, count as disjoint because b starts where a ends.
    return !before(a, b + bCount) || !before(b, a + aCount);
}

inline SVector3 Difference(const float* a, const float* b)
{
    return SVector3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

inline float Dot(const SVector3& a, const SVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline SVector3 Cross(const SVector3& a, const SVector3& b)
{
    return SVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline SVector3 Normalised(const SVector3& v)
{
    const float scale = FInvSqrt(Dot(v, v));
    return SVector3(v.x * scale, v.y * scale, v.z * scale);
}

// Row 0..2 of out: the first three columns, then column 3 = −(row · eye),
// which folds in the translation by −eye.
inline void SetProjectionRow(float* out, int row, const SVector3& values, const SVector3& eye)
{
    out[row] = values.x;
    out[4 + row] = values.y;
    out[8 + row] = values.z;
    out[12 + row] = -Dot(values, eye);
}

} // namespace

void SMatrixSetIdentity(float* m)
{
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof identity);
}

void SMatrixSet(const float* src, float* dst)
{
    // memmove, so overlapping src and dst still copy correctly.
    std::memmove(dst, src, 16 * sizeof(float));
}

void SMatrixMultiply(const float* a, const float* b, float* out)
{
    // Each element is written while a and b are still being read, so out must be a third array.
    assert(Disjoint(out, 16, a, 16) && Disjoint(out, 16, b, 16));
    out[0] = Product4(a, b, 0, 0);
    out[1] = Product4(a, b, 1, 0);
    out[2] = Product4(a, b, 2, 0);
    out[3] = Product4(a, b, 3, 0);
    out[4] = Product4(a, b, 0, 1);
    out[5] = Product4(a, b, 1, 1);
    out[6] = Product4(a, b, 2, 1);
    out[7] = Product4(a, b, 3, 1);
    out[8] = Product4(a, b, 0, 2);
    out[9] = Product4(a, b, 1, 2);
    out[10] = Product4(a, b, 2, 2);
    out[11] = Product4(a, b, 3, 2);
    out[12] = Product4(a, b, 0, 3);
    out[13] = Product4(a, b, 1, 3);
    out[14] = Product4(a, b, 2, 3);
    out[15] = Product4(a, b, 3, 3);
}

void SMatrixMultiply3x4(const float* a, const float* b, float* out)
{
    assert(Disjoint(out, 16, a, 16) && Disjoint(out, 16, b, 16));
    out[0] = Product3(a, b, 0, 0);
    out[1] = Product3(a, b, 1, 0);
    out[2] = Product3(a, b, 2, 0);
    out[4] = Product3(a, b, 0, 1);
    out[5] = Product3(a, b, 1, 1);
    out[6] = Product3(a, b, 2, 1);
    out[8] = Product3(a, b, 0, 2);
    out[9] = Product3(a, b, 1, 2);
    out[10] = Product3(a, b, 2, 2);
    out[12] = Product3(a, b, 0, 3);
    out[13] = Product3(a, b, 1, 3);
    out[14] = Product3(a, b, 2, 3);
}

void SMatrixTransformPoint(const float* m, const float* p, float* out)
{
    // w is taken as 1 and row 3 of m is never read, so there is no perspective divide.
    assert(Disjoint(out, 3, m, 16) && Disjoint(out, 3, p, 3));
    for (int row = 0; row < 3; ++row)
        out[row] =
            At(m, row, 0) * p[0] + At(m, row, 1) * p[1] + At(m, row, 2) * p[2] + At(m, row, 3);
}

void SMatrixInverse(const float* m, float* out)
{
    assert(Disjoint(out, 16, m, 16));
    // The transpose of the upper 3×3 stands in for its inverse, so the result is right only when
    // that part is a rotation without scale. E.g. identity rotation with translation (1, 2, 3)
    // inverts to translation (−1, −2, −3).
    for (int row = 0; row < 3; ++row)
    {
        out[row] = At(m, 0, row);
        out[4 + row] = At(m, 1, row);
        out[8 + row] = At(m, 2, row);
        // Minus column `row` of the rotation dotted with the translation.
        out[12 + row] = -(At(m, 0, row) * At(m, 0, 3) + At(m, 1, row) * At(m, 1, 3) +
                          At(m, 2, row) * At(m, 2, 3));
    }
}

bool SMatrixProject(float x, float y, float z, const float* modelView, const float* projection,
                    const int* viewport, float* out)
{
    assert(Disjoint(out, 3, modelView, 16) && Disjoint(out, 3, projection, 16));
    float eye[4];
    for (int row = 0; row < 4; ++row)
        eye[row] = At(modelView, row, 0) * x + At(modelView, row, 1) * y +
                   At(modelView, row, 2) * z + At(modelView, row, 3);
    // Clip w for a perspective whose last row is (0, 0, −1, 0); the
    // projection's own last row is never read.
    const float w = -eye[2];
    // Only exactly zero is refused, for a point at eye depth 0; behind the camera w is negative
    // and the point is still projected.
    if (w == 0.0f)
        return false;
    float normalised[3];
    for (int row = 0; row < 3; ++row)
    {
        const float clip = At(projection, row, 0) * eye[0] + At(projection, row, 1) * eye[1] +
                           At(projection, row, 2) * eye[2] + At(projection, row, 3) * eye[3];
        normalised[row] = clip / w;
    }
    // Normalised −1..1 maps across the viewport: with viewport (0, 0, 800, 600), an x of 0 lands
    // at 400, and depth −1..1 becomes 0..1.
    out[0] = float(viewport[0] + (0.5 + 0.5 * double(normalised[0])) * viewport[2]);
    out[1] = float(viewport[1] + (0.5 + 0.5 * double(normalised[1])) * viewport[3]);
    out[2] = float((double(normalised[2]) + 1.0) * 0.5);
    return true;
}

void SMatrixSetRotation(float x, float y, float z, unsigned char flag, float* m)
{
    if (flag != 1)
        return;
    // Only the upper 3×3 is written, as Rx·Ry·Rz applied to a column vector: z turns first, then
    // y, then x. m[8] = sin y is that product's row 0, column 2.
    const float sx = FSin(x), cx = FCos(x);
    const float sy = FSin(y), cy = FCos(y);
    const float sz = FSin(z), cz = FCos(z);
    m[0] = cy * cz;
    m[4] = -cy * sz;
    m[8] = sy;
    m[1] = cx * sz + sx * sy * cz;
    m[5] = cx * cz - sx * sy * sz;
    m[9] = -sx * cy;
    m[2] = sx * sz - cx * sy * cz;
    m[6] = sx * cz + cx * sy * sz;
    m[10] = cx * cy;
}

void SMatrixSetRotation(float x, float y, float z, float* m)
{
    SMatrixSetRotation(x, y, z, 1, m);
}

void SMatrixPerspective(float fov, float near, float far, float aspect, float* out)
{
    const float half = fov * 0.5f;
    const float t = FCos(half) / FSin(half);
    float perspective[16] = {};
    perspective[0] = t * aspect;
    perspective[5] = t;
    // Depth maps near to −1 and far to +1. With near 1 and far 3, element 10 is −2 and element 14
    // is −3: eye z −1 gives clip z −1 over w 1, and eye z −3 gives 3 over w 3.
    perspective[10] = (far + near) / (near - far);
    perspective[14] = 2.0f * far * near / (near - far);
    perspective[11] = -1.0f;
    // The float nearest π/2, whose cosine is −4.371139e−8 rather than 0: the
    // roll leaves that tiny term in elements 0 and 5.
    const float quarterTurn = 1.5707964f;
    float roll[16];
    SMatrixSetIdentity(roll);
    SMatrixSetRotation(0.0f, 0.0f, quarterTurn, 1, roll);
    // roll·perspective turns the image a quarter turn: out[1] becomes t·aspect and out[4] becomes
    // −t, so eye y drives clip x and eye x drives clip y. Rows 2 and 3 pass through unchanged.
    SMatrixMultiply(roll, perspective, out);
}

void SMatrixOffAxisProjection(const float* lowerLeft, const float* lowerRight,
                              const float* upperLeft, const float* eye, float near, float far,
                              float* out)
{
    assert(Disjoint(out, 16, lowerLeft, 3) && Disjoint(out, 16, lowerRight, 3) &&
           Disjoint(out, 16, upperLeft, 3) && Disjoint(out, 16, eye, 3));
    // The screen's right, up and normal axes.
    const SVector3 right = Normalised(Difference(lowerRight, lowerLeft));
    const SVector3 up = Normalised(Difference(upperLeft, lowerLeft));
    // right and up are normalised but not made perpendicular; normal, their cross product, points
    // from the screen toward an eye in front of it.
    const SVector3 normal = Normalised(Cross(right, up));

    const SVector3 toLowerLeft = Difference(lowerLeft, eye);
    const SVector3 toLowerRight = Difference(lowerRight, eye);
    const SVector3 toUpperLeft = Difference(upperLeft, eye);
    // How far the eye sits in front of the screen plane, so the eye must lie off that plane. E.g.
    // corners at z −1 spanning −1..1 with the eye at the origin give normal (0, 0, 1) and distance
    // 1; with near 1, that gives l = b = −1 and r = t = 1.
    const float distance = -Dot(toLowerLeft, normal);

    // Frustum extents on the near plane.
    const float l = Dot(right, toLowerLeft) * near / distance;
    const float r = Dot(right, toLowerRight) * near / distance;
    const float b = Dot(up, toLowerLeft) * near / distance;
    const float t = Dot(up, toUpperLeft) * near / distance;

    const float twoNear = 2.0f * near;
    // Each row is the frustum row expressed in screen axes: (2n/(r − l))·right + ((r + l)/(r −
    // l))·normal; in the example above, row0 is (1, 0, 0).
    const SVector3 row0((twoNear * right.x + (r + l) * normal.x) / (r - l),
                        (twoNear * right.y + (r + l) * normal.y) / (r - l),
                        (twoNear * right.z + (r + l) * normal.z) / (r - l));
    const SVector3 row1((twoNear * up.x + (t + b) * normal.x) / (t - b),
                        (twoNear * up.y + (t + b) * normal.y) / (t - b),
                        (twoNear * up.z + (t + b) * normal.z) / (t - b));
    const float depthScale = -(far + near) / (far - near);
    const SVector3 row2(depthScale * normal.x, depthScale * normal.y, depthScale * normal.z);
    const SVector3 eyePoint(eye[0], eye[1], eye[2]);

    SetProjectionRow(out, 0, row0, eyePoint);
    SetProjectionRow(out, 1, row1, eyePoint);
    SetProjectionRow(out, 2, row2, eyePoint);
    // Added only after SetProjectionRow has overwritten out[14] with −row2·eye; added before, it
    // would be lost.
    out[14] += -2.0f * far * near / (far - near);
    // Row 3 makes clip w equal to normal·(eye − p), the eye's distance in front of the plane
    // through p; in the example, p = (0, 0, −1) gives w = 1.
    out[3] = -normal.x;
    out[7] = -normal.y;
    out[11] = -normal.z;
    out[15] = Dot(normal, eyePoint);
}

} // namespace Mox
