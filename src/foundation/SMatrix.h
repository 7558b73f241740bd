#pragma once
#include <type_traits>

namespace Mox {

// A 4×4 matrix as OpenGL takes it: 16 floats in column-major order, element
// column × 4 + row; the translation sits in elements 12, 13 and 14. A plain
// record, so lists of matrices may move it with a byte copy.
struct SMatrix
{
    float m[16];
};

static_assert(sizeof(SMatrix) == 16 * sizeof(float), "SMatrix is exactly 16 floats");
static_assert(std::is_standard_layout<SMatrix>::value && std::is_trivially_copyable<SMatrix>::value,
              "SMatrix must stay byte-copyable");

// All functions below take pointers to 16 floats (3 for points). An output
// must never overlap an input: outputs are written while inputs are still
// being read, so callers combining a matrix with itself copy it first.

void SMatrixSetIdentity(float* m);
// Copying a matrix onto itself is harmless.
void SMatrixSet(const float* src, float* dst);
// out = a × b: applied to a point, b acts first, then a.
void SMatrixMultiply(const float* a, const float* b, float* out);
// Product of two affine matrices (last row 0, 0, 0, 1 assumed): writes rows
// 0 to 2 only, so out keeps the last row it held.
void SMatrixMultiply3x4(const float* a, const float* b, float* out);
// out = first three components of m × (p, 1), without division by w.
void SMatrixTransformPoint(const float* m, const float* p, float* out);
// Inverse of a rotation plus translation; scale and shear are not undone.
// Writes rows 0 to 2 only.
void SMatrixInverse(const float* m, float* out);
// Window x, y (from the viewport's lower-left corner) and depth 0..1 of a
// point. viewport is x, y, width, height. False, with out untouched, when the
// point lies in the eye plane.
bool SMatrixProject(float x, float y, float z, const float* modelView, const float* projection,
                    const int* viewport, float* out);
// Sets the upper-left 3×3 of m to Rx(x) · Ry(y) · Rz(z) when flag is 1, and
// does nothing otherwise; translation and last row are left alone.
void SMatrixSetRotation(float x, float y, float z, unsigned char flag, float* m);
void SMatrixSetRotation(float x, float y, float z, float* m);
// Perspective projection turned 90 degrees about the view axis, for a
// landscape view on a portrait framebuffer: eye x goes to framebuffer y and
// eye y to framebuffer −x. fov spans the framebuffer's width; aspect is
// width / height.
void SMatrixPerspective(float fov, float near, float far, float aspect, float* out);
// Projection through a flat screen given by three corners, seen from eye.
void SMatrixOffAxisProjection(const float* lowerLeft, const float* lowerRight,
                              const float* upperLeft, const float* eye, float near, float far,
                              float* out);

} // namespace Mox
