/*
 * Tests the SMatrix routines on 16-float matrices stored column-major: element column * 4 + row,
 * so elements 12 to 14 hold the translation. Small builders (identity, translation, a quarter turn
 * about z with exact entries, a rotation from three angles) feed each test, and At and Clip read
 * matrices in that same layout. Products apply the right matrix first. The 3x4 multiply, the point
 * transform and the inverse act as if the last row were 0 0 0 1; the 3x4 multiply and the inverse
 * leave that row unwritten. The projection tests check the quarter-turn roll built into the
 * perspective, the mapping to window coordinates and depth, and the off-axis frustum for a centred
 * and a tilted screen.
 */
#include "foundation/SMatrix.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace Mox;

namespace {

// The float nearest π/2 lies slightly above it, so its cosine is this tiny negative value rather
// than zero, and the perspective test expects it exactly.
const float kQuarterTurn = 1.5707964f;
const float kCosQuarterTurn = -4.371139e-8f;

SMatrix Identity()
{
    SMatrix m;
    SMatrixSetIdentity(m.m);
    return m;
}

SMatrix Translation(float x, float y, float z)
{
    SMatrix m = Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A quarter turn about z with exact entries: x goes to y.
SMatrix ExactQuarterTurnZ()
{
    // Element 1 is row 1 of column 0 and element 4 is row 0 of column 1, so column 0, the image of
    // x, becomes (0, 1, 0).
    SMatrix m = Identity();
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    return m;
}

SMatrix Rotation(float x, float y, float z)
{
    SMatrix m = Identity();
    SMatrixSetRotation(x, y, z, m.m);
    return m;
}

// Column-major lookup: row 1, column 3 is element 13, a translation entry.
float At(const SMatrix& m, int row, int column)
{
    return m.m[column * 4 + row];
}

void ExpectNear(const SMatrix& actual, const SMatrix& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance);
    }
}

// Full homogeneous product m × (p, 1), in double.
void Clip(const SMatrix& m, const double* p, double* clip)
{
    // The fourth column is added as it stands because the point's w is 1; clip[3] is the
    // homogeneous w that the off-axis test divides by.
    for (int row = 0; row < 4; ++row)
        clip[row] =
            At(m, row, 0) * p[0] + At(m, row, 1) * p[1] + At(m, row, 2) * p[2] + At(m, row, 3);
}

} // namespace

// The tests compare matrices with memcmp over m and copy them whole, which relies on the struct
// being exactly its 16 floats.
static_assert(sizeof(SMatrix) == 64, "a matrix is 64 bytes");

TEST(SMatrixSet, CopiesAllElementsAndSurvivesSelfCopy)
{
    SMatrix source;
    for (int i = 0; i < 16; ++i)
        source.m[i] = float(i) * 1.5f - 4.0f;
    SMatrix copy = Identity();
    SMatrixSet(source.m, copy.m);
    EXPECT_EQ(std::memcmp(copy.m, source.m, sizeof source.m), 0);
    // Source and destination are the same array here, and the result must still equal source, so
    // SMatrixSet must tolerate full overlap.
    SMatrixSet(copy.m, copy.m);
    EXPECT_EQ(std::memcmp(copy.m, source.m, sizeof source.m), 0);
}

TEST(SMatrixMultiply, AppliesTheRightMatrixFirst)
{
    const SMatrix translate = Translation(1, 2, 3);
    const SMatrix turn = ExactQuarterTurnZ();
    const float point[3] = {1, 0, 0};
    SMatrix product;
    float moved[3];

    SMatrixMultiply(translate.m, turn.m, product.m);
    SMatrixTransformPoint(product.m, point, moved);
    EXPECT_EQ(moved[0], 1.0f); // turned to (0, 1, 0), then moved
    EXPECT_EQ(moved[1], 3.0f);
    EXPECT_EQ(moved[2], 3.0f);

    // With the order swapped the translation acts first; only because every entry is exact can
    // EXPECT_EQ be used for both orders.
    SMatrixMultiply(turn.m, translate.m, product.m);
    SMatrixTransformPoint(product.m, point, moved);
    EXPECT_EQ(moved[0], -2.0f); // moved to (2, 2, 3), then turned
    EXPECT_EQ(moved[1], 2.0f);
    EXPECT_EQ(moved[2], 3.0f);
}

TEST(SMatrixMultiply, UsesEveryElementIncludingTheLastRow)
{
    SMatrix a, b;
    for (int i = 0; i < 16; ++i)
    {
        a.m[i] = float(i + 1);
        b.m[i] = float(i + 17);
    }
    // Element 0 is row 0 of a dotted with column 0 of b: a's row 0 is elements 0, 4, 8, 12 = 1, 5,
    // 9, 13 and b's column 0 is 17 to 20, so 17 + 90 + 171 + 260 = 538. Both last rows are
    // nonzero, so skipping any element changes the result.
    const float expected[16] = {538, 612, 686, 760,  650, 740, 830,  920,
                                762, 868, 974, 1080, 874, 996, 1118, 1240};
    SMatrix product;
    SMatrixMultiply(a.m, b.m, product.m);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_EQ(product.m[i], expected[i]);
    }
}

TEST(SMatrixMultiply3x4, MatchesTheFullProductAndKeepsTheLastRow)
{
    SMatrix a = Rotation(0.4f, 0.1f, -0.3f);
    a.m[12] = 5;
    a.m[13] = -6;
    a.m[14] = 7;
    SMatrix b = Rotation(-1.2f, 0.8f, 2.5f);
    b.m[12] = 0.5f;
    b.m[13] = 1.5f;
    b.m[14] = -2.5f;
    SMatrix full;
    SMatrixMultiply(a.m, b.m, full.m);

    // a and b keep the 0 0 0 1 last row of their rotations, so the top three rows of the full
    // product are what the 3x4 multiply must give. out's last row is set to two different values
    // and must come back unchanged each time.
    const float lastRows[][4] = {{0, 0, 0, 1}, {5, 6, 7, 8}};
    for (const float* lastRow : lastRows)
    {
        SCOPED_TRACE(testing::Message() << "last row starts " << lastRow[0]);
        SMatrix out = {};
        for (int column = 0; column < 4; ++column)
            out.m[column * 4 + 3] = lastRow[column];
        SMatrixMultiply3x4(a.m, b.m, out.m);
        for (int column = 0; column < 4; ++column)
        {
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(At(out, row, column), At(full, row, column)) << row << ", " << column;
            EXPECT_EQ(At(out, 3, column), lastRow[column]);
        }
    }
}

TEST(SMatrixTransformPoint, AddsTranslationAndIgnoresTheLastRow)
{
    // (1, 0, 5) turns to (0, 1, 5) and then gains (1, 2, 3), giving (1, 3, 8); with w set to 2, a
    // division by w would halve every component.
    SMatrix m = ExactQuarterTurnZ();
    m.m[12] = 1;
    m.m[13] = 2;
    m.m[14] = 3;
    m.m[15] = 2; // no division by w
    const float point[3] = {1, 0, 5};
    float out[3];
    SMatrixTransformPoint(m.m, point, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 8.0f);
}

TEST(SMatrixInverse, TranslationIsNegated)
{
    const SMatrix m = Translation(1, 2, 3);
    // out starts at zero so that the unwritten last row shows: an identity start would put 1 in
    // element 15 and hide it.
    SMatrix out = {};
    SMatrixInverse(m.m, out.m);
    const SMatrix expected = Translation(-1, -2, -3);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(testing::Message() << "element " << i);
        // The last row is not written and keeps the zeros out started with.
        EXPECT_EQ(out.m[i], (i % 4 == 3) ? 0.0f : expected.m[i]);
    }
}

TEST(SMatrixInverse, RotationIsTransposed)
{
    const SMatrix m = Rotation(0.3f, -0.7f, 1.1f);
    SMatrix out = Identity();
    SMatrixInverse(m.m, out.m);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(At(out, row, column), At(m, column, row)) << row << ", " << column;
        // For a pure rotation the inverse's translation column must be zero, since the transposed
        // rotation is applied to a zero offset.
        EXPECT_EQ(At(out, row, 3), 0.0f);
    }
}

TEST(SMatrixInverse, UndoesRotationAndTranslation)
{
    SMatrix m = Rotation(0.3f, -0.7f, 1.1f);
    m.m[12] = 4;
    m.m[13] = -5;
    m.m[14] = 6;
    SMatrix inverse = Identity();
    SMatrixInverse(m.m, inverse.m);
    SMatrix product = Identity();
    // The 3x4 product is enough here because inverse and product both start as identity, so their
    // unwritten last rows are already 0 0 0 1.
    SMatrixMultiply3x4(inverse.m, m.m, product.m);
    ExpectNear(product, Identity(), 1e-5f);
}

TEST(SMatrixSetRotation, FlagOtherThanOneLeavesTheMatrix)
{
    // This overload takes a flag before the matrix, and any flag but 1 must leave all 16 elements
    // as they were.
    for (unsigned char flag : {0, 2, 255})
    {
        SCOPED_TRACE(testing::Message() << "flag " << int(flag));
        SMatrix m;
        for (int i = 0; i < 16; ++i)
            m.m[i] = float(i) + 0.25f;
        const SMatrix before = m;
        SMatrixSetRotation(0.5f, 0.6f, 0.7f, flag, m.m);
        EXPECT_EQ(std::memcmp(m.m, before.m, sizeof m.m), 0);
    }
}

TEST(SMatrixSetRotation, ZeroAnglesWriteIdentityAndKeepTheRest)
{
    SMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i) + 0.25f;
    const SMatrix before = m;
    // Only the upper-left 3x3 block is written; the translation column and the last row keep their
    // earlier values.
    SMatrixSetRotation(0, 0, 0, 1, m.m);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            SCOPED_TRACE(testing::Message() << row << ", " << column);
            if (row < 3 && column < 3)
                EXPECT_EQ(At(m, row, column), row == column ? 1.0f : 0.0f);
            else
                EXPECT_EQ(At(m, row, column), At(before, row, column));
        }
    }
}

TEST(SMatrixSetRotation, SingleAxesTurnByTheRightHandRule)
{
    const float angle = 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    struct Case
    {
        const char* axis;
        float x, y, z;
        float point[3];
        float expected[3];
    };
    // Positive angles turn counter-clockwise when seen looking down the axis towards the origin:
    // about x, (0, 1, 0) goes to (0, cos, sin).
    const Case cases[] = {
        {"x turns y towards z", angle, 0, 0, {0, 1, 0}, {0, c, s}},
        {"y turns z towards x", 0, angle, 0, {0, 0, 1}, {s, 0, c}},
        {"z turns x towards y", 0, 0, angle, {1, 0, 0}, {c, s, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.axis);
        const SMatrix m = Rotation(k.x, k.y, k.z);
        float out[3];
        SMatrixTransformPoint(m.m, k.point, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], k.expected[i], 1e-6f) << "component " << i;
    }
}

TEST(SMatrixSetRotation, ComposesXTimesYTimesZ)
{
    const float x = 0.9f, y = -0.4f, z = 2.2f;
    SMatrix yz, xyz;
    // Rotation(x, y, z) must equal Rx × (Ry × Rz), so the z turn reaches a point first and the x
    // turn last.
    SMatrixMultiply(Rotation(0, y, 0).m, Rotation(0, 0, z).m, yz.m);
    SMatrixMultiply(Rotation(x, 0, 0).m, yz.m, xyz.m);
    ExpectNear(Rotation(x, y, z), xyz, 1e-6f);

    SMatrix withFlag = Identity();
    SMatrixSetRotation(x, y, z, 1, withFlag.m);
    // With flag 1 the result must match the four-argument call bit for bit, starting from the same
    // identity.
    EXPECT_EQ(std::memcmp(withFlag.m, Rotation(x, y, z).m, sizeof withFlag.m), 0);
}

TEST(SMatrixPerspective, RightAngleIsRolledAQuarterTurn)
{
    SMatrix out;
    // The arguments are view angle, near 1, far 100 and aspect 1. The depth entries are -(far +
    // near) / (far - near) = -101/99 and -2 · far · near / (far - near) = -200/99. Half the π/2
    // angle has cotangent 1, so the x and y entries show only the roll.
    SMatrixPerspective(kQuarterTurn, 1, 100, 1, out.m);
    float expected[16] = {};
    expected[0] = kCosQuarterTurn;
    expected[1] = 1;
    expected[4] = -1;
    expected[5] = kCosQuarterTurn;
    expected[10] = -101.0f / 99.0f;
    expected[11] = -1;
    expected[14] = -200.0f / 99.0f;
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_EQ(out.m[i], expected[i]);
    }
}

TEST(SMatrixPerspective, AspectScalesEyeXAndFovSetsEyeY)
{
    SMatrix out;
    // The arguments are view angle 1, near 0.5, far 10 and aspect 2: half the angle gives t = cot
    // 0.5, eye x is scaled by aspect × t = 2t and eye y by t.
    SMatrixPerspective(1.0f, 0.5f, 10, 2, out.m);
    const float t = 1.0f / std::tan(0.5f);
    EXPECT_NEAR(out.m[1], 2 * t, 1e-5f); // eye x to framebuffer y
    EXPECT_NEAR(out.m[4], -t, 1e-5f);    // eye y to framebuffer −x
    EXPECT_FLOAT_EQ(out.m[10], -10.5f / 9.5f);
    EXPECT_FLOAT_EQ(out.m[14], -10.0f / 9.5f);
}

TEST(SMatrixProject, PointInTheEyePlaneFails)
{
    SMatrix projection;
    SMatrixPerspective(kQuarterTurn, 1, 100, 1, projection.m);
    const int viewport[4] = {0, 0, 320, 480};
    struct Case
    {
        const char* name;
        SMatrix modelView;
        float point[3];
    };
    // Element 11 is -1, so w is minus the eye-space z, and any point with eye z 0 has w 0 and
    // cannot be divided. The second case reaches z 0 only through the model-view translation.
    const Case cases[] = {
        {"beside the eye", Identity(), {3, 4, 0}},
        {"moved into the plane", Translation(0, 0, 5), {1, 1, -5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Prefilled so that the test can see a failed projection writes nothing.
        float out[3] = {7, 8, 9};
        EXPECT_FALSE(SMatrixProject(c.point[0], c.point[1], c.point[2], c.modelView.m, projection.m,
                                    viewport, out));
        EXPECT_EQ(out[0], 7.0f);
        EXPECT_EQ(out[1], 8.0f);
        EXPECT_EQ(out[2], 9.0f);
    }
}

TEST(SMatrixProject, MapsToWindowCoordinatesAndDepth)
{
    SMatrix projection;
    SMatrixPerspective(kQuarterTurn, 1, 100, 1, projection.m);
    const int viewport[4] = {10, 20, 320, 480};
    struct Case
    {
        const char* name;
        SMatrix modelView;
        float point[3];
        float expected[3];
    };
    // Straight ahead at z -5: clip z = (505 - 200) / 99 and w = 5, giving NDC 61/99 and depth
    // (61/99 + 1) / 2 = 0.80808. x = 10 + 320 / 2 = 170. For eye x 1 at z -2, NDC y is 0.5, so y =
    // 20 + 480 · 0.75 = 380.
    const Case cases[] = {
        {"straight ahead", Identity(), {0, 0, -5}, {170, 260, 0.8080808f}},
        {"ahead through the model-view", Translation(0, 0, -5), {0, 0, 0}, {170, 260, 0.8080808f}},
        {"on the near plane", Identity(), {0, 0, -1}, {170, 260, 0}},
        {"on the far plane", Identity(), {0, 0, -100}, {170, 260, 1}},
        {"eye x goes up the window", Identity(), {1, 0, -2}, {170, 380, 0.5050505f}},
        {"eye y goes left", Identity(), {0, 1, -2}, {90, 260, 0.5050505f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float out[3];
        ASSERT_TRUE(SMatrixProject(c.point[0], c.point[1], c.point[2], c.modelView.m, projection.m,
                                   viewport, out));
        EXPECT_NEAR(out[0], c.expected[0], 1e-3f);
        EXPECT_NEAR(out[1], c.expected[1], 1e-3f);
        EXPECT_NEAR(out[2], c.expected[2], 1e-5f);
        EXPECT_GE(out[2], 0.0f - 1e-6f);
        EXPECT_LE(out[2], 1.0f + 1e-6f);
    }
}

TEST(SMatrixOffAxisProjection, CentredScreenGivesSymmetricFrustum)
{
    const float lowerLeft[3] = {-1, -1, -1}, lowerRight[3] = {1, -1, -1},
                upperLeft[3] = {-1, 1, -1};
    const float eye[3] = {0, 0, 0};
    const float near = 0.5f, far = 50;
    SMatrix out;
    // The screen lies at distance 1 with half-width 1, so bringing it to the near plane gives l =
    // -near and r = near, and the x and y scales 2 · near / (r - l) come to 1.
    SMatrixOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, near, far, out.m);

    // Frustum with l = b = −near and r = t = near.
    SMatrix expected = {};
    expected.m[0] = 1;
    expected.m[5] = 1;
    expected.m[10] = -(far + near) / (far - near);
    expected.m[11] = -1;
    expected.m[14] = -2 * far * near / (far - near);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(testing::Message() << "element " << i);
        // Every axis goes through FInvSqrt, which is up to 0.2% low.
        EXPECT_NEAR(out.m[i], expected.m[i], 0.005f * std::max(1.0f, std::fabs(expected.m[i])));
    }
}

TEST(SMatrixOffAxisProjection, TiltedScreenCornersReachTheClipCorners)
{
    // Screen axes (2, 0, −1) and (0, 1, 0): normal (1, 0, 2) / √5, facing an
    // eye that is off centre.
    const float lowerLeft[3] = {-1, -1, -3}, lowerRight[3] = {1, -1, -4},
                upperLeft[3] = {-1, 1.5f, -3};
    const float eye[3] = {0.3f, 0.2f, 0.5f};
    const float near = 0.25f, far = 40;
    SMatrix out;
    SMatrixOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, near, far, out.m);

    struct Case
    {
        const char* name;
        double point[3];
        double expected[3];
    };
    // The normal points from the screen towards the eye, so stepping near or far along its
    // negative from the eye lands on the two clip planes, expected at NDC depth -1 and 1.
    const double root5 = std::sqrt(5.0);
    const double normal[3] = {1 / root5, 0, 2 / root5};
    const Case cases[] = {
        {"lower left", {-1, -1, -3}, {-1, -1, NAN}},
        {"lower right", {1, -1, -4}, {1, -1, NAN}},
        {"upper left", {-1, 1.5, -3}, {-1, 1, NAN}},
        {"upper right", {1, 1.5, -4}, {1, 1, NAN}},
        {"near plane",
         {eye[0] - near * normal[0], eye[1], eye[2] - near * normal[2]},
         {NAN, NAN, -1}},
        {"far plane", {eye[0] - far * normal[0], eye[1], eye[2] - far * normal[2]}, {NAN, NAN, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        double clip[4];
        Clip(out, c.point, clip);
        // Every case lies in front of the eye, so w must be positive before dividing.
        ASSERT_GT(clip[3], 0.0);
        for (int i = 0; i < 3; ++i)
        {
            // NAN marks the components a case leaves free; the 0.01 tolerance absorbs the low
            // FInvSqrt results.
            if (!std::isnan(c.expected[i]))
            {
                EXPECT_NEAR(clip[i] / clip[3], c.expected[i], 0.01) << "component " << i;
            }
        }
    }
}

TEST(SMatrixMultiplyDeathTest, WritingIntoAnInputIsCaughtInDebugBuilds)
{
    SMatrix m = Translation(1, 2, 3);
    // Output aliasing the first input must trip a debug assertion whose message contains
    // "Disjoint"; in builds without debug checks, EXPECT_DEBUG_DEATH just runs the call.
    EXPECT_DEBUG_DEATH(SMatrixMultiply(m.m, Translation(4, 5, 6).m, m.m), "Disjoint");
}
