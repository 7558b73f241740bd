/*
 * Exercises the offscreen GL context that rendering tests draw into, using fixed-function drawing
 * in normalised device coordinates and comparing pixels read back. The fixture supplies a live
 * context in gl with its width and height. One group of tests checks the framebuffer itself: size,
 * viewport, channel order, bit depths, row order and depth testing. Another checks lifetime:
 * contexts created after one is destroyed, two contexts sharing one display, and size requests
 * that fail with a printed status while the working context stays usable.
 */
#include "app/headless/HeadlessGLContext.h"
#include "support/HeadlessGLFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace Mox {
namespace {

using Pixel = std::array<uint8_t, 4>;

const Pixel black = {0, 0, 0, 255};
const Pixel red = {255, 0, 0, 255};
const Pixel green = {0, 255, 0, 255};
const Pixel blue = {0, 0, 255, 255};

// The depth buffer is cleared along with colour, so each draw begins with every depth at the far
// value.
void Clear(const Pixel& colour)
{
    // Channels go from 0..255 to 0..1; an 8-bit buffer stores them back as the same bytes, so
    // exact comparisons of read pixels hold.
    glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws x, y, z triples in normalised device coordinates (the matrices are left at identity)
// in one flat colour.
void DrawStrip(const std::vector<GLfloat>& xyz, const Pixel& colour)
{
    glColor4f(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    // Three floats make one vertex, so the nine-float triangle draws 3 vertices and the
    // twelve-float quads draw 4.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(xyz.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Scans the buffer four bytes at a time and counts only pixels whose four channels all match,
// alpha included; any trailing partial pixel is ignored.
size_t CountPixels(const std::vector<uint8_t>& rgba, const Pixel& colour)
{
    size_t count = 0;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4)
        count += Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]} == colour;
    return count;
}

// Row-major offset with no bounds check: with a width of 320, pixel (5, 2) starts at (2 * 320 + 5)
// * 4 = 2580.
Pixel PixelOf(const std::vector<uint8_t>& rgba, unsigned width, unsigned x, unsigned y)
{
    const size_t at = (size_t(y) * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

using HeadlessGLContextTest = HeadlessGLFixture;

TEST_F(HeadlessGLContextTest, ClearColourReadsBackEverywhere)
{
    EXPECT_EQ(gl->Width(), width);
    EXPECT_EQ(gl->Height(), height);
    GLint viewport[4] = {};
    // The viewport must span the whole framebuffer, or NDC draws in the later tests would land in
    // only part of it.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], GLint(width));
    EXPECT_EQ(viewport[3], GLint(height));

    // A different value in each channel, so swapped channels show.
    const Pixel colour = {51, 102, 153, 204};
    Clear(colour);
    std::vector<uint8_t> rgba;
    gl->ReadPixels(rgba);
    // Four bytes per pixel, with no row padding.
    ASSERT_EQ(rgba.size(), size_t(width) * height * 4);
    EXPECT_EQ(CountPixels(rgba, colour), size_t(width) * height);
    // PixelAt reads straight from the context; opposite corners show that it covers the whole
    // frame.
    EXPECT_EQ(gl->PixelAt(0, 0), colour);
    EXPECT_EQ(gl->PixelAt(width - 1, height - 1), colour);
}

TEST_F(HeadlessGLContextTest, FramebufferIsRgba8With16BitDepth)
{
    GLint bits[5] = {};
    const GLenum names[5] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS,
                             GL_DEPTH_BITS};
    // The names and bits arrays pair up by index: red, green, blue, alpha, then depth.
    for (int i = 0; i < 5; ++i)
        glGetIntegerv(names[i], &bits[i]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 16);
}

TEST_F(HeadlessGLContextTest, TriangleCoversLowerLeftHalfRowsBottomUp)
{
    Clear(black);
    // The vertices sit at the bottom-left, bottom-right and top-left corners, so a pixel is
    // covered when x / width + y / height < 1 with y counted from the bottom.
    DrawStrip({-1, -1, 0, 1, -1, 0, -1, 1, 0}, green);

    std::vector<uint8_t> rgba;
    gl->ReadPixels(rgba);
    // Half the pixels, give or take the ones along the diagonal.
    const size_t half = size_t(width) * height / 2;
    const size_t covered = CountPixels(rgba, green);
    // The diagonal crosses about one pixel per row, so the count may drift from an exact half by
    // up to height in either direction.
    EXPECT_GE(covered, half - height);
    EXPECT_LE(covered, half + height);
    // Every pixel must be exactly green or black; any blended edge shade would break this sum.
    EXPECT_EQ(covered + CountPixels(rgba, black), size_t(width) * height);

    // Bottom-right lies inside the triangle and top-left outside, so a flipped row order
    // fails here.
    struct Case
    {
        unsigned x, y;
        Pixel expected;
    };
    const Case cases[] = {{0, 0, green},    {300, 10, green},  {100, 100, green},
                          {10, 470, black}, {220, 380, black}, {width - 1, height - 1, black}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << ", " << c.y);
        EXPECT_EQ(gl->PixelAt(c.x, c.y), c.expected);
        // PixelAt and the ReadPixels buffer must agree pixel for pixel, so both use the same
        // bottom-up row order.
        EXPECT_EQ(PixelOf(rgba, width, c.x, c.y), c.expected);
    }
}

TEST_F(HeadlessGLContextTest, NearerQuadWinsInEitherDrawOrder)
{
    // Overlapping in the middle third: red nearer (z -0.5) on the left, blue farther
    // (z 0.5) on the right.
    const std::vector<GLfloat> nearQuad = {-1, -1, -0.5f, 0.5f, -1, -0.5f,
                                           -1, 1,  -0.5f, 0.5f, 1,  -0.5f};
    const std::vector<GLfloat> farQuad = {-0.5f, -1, 0.5f, 1, -1, 0.5f, -0.5f, 1, 0.5f, 1, 1, 0.5f};
    // With the default less-than depth test and depth cleared to the far value, the quad at z -0.5
    // wins over the one at z 0.5 whichever is drawn last.
    glEnable(GL_DEPTH_TEST);
    for (bool nearFirst : {true, false})
    {
        SCOPED_TRACE(nearFirst ? "near quad drawn first" : "far quad drawn first");
        Clear(black);
        if (nearFirst)
            DrawStrip(nearQuad, red);
        DrawStrip(farQuad, blue);
        if (!nearFirst)
            DrawStrip(nearQuad, red);
        // In a frame 320 wide, x 40, 160 and 280 fall at device x -0.75 (near quad only), 0 (the
        // overlap) and 0.75 (far quad only).
        EXPECT_EQ(gl->PixelAt(40, 240), red);
        EXPECT_EQ(gl->PixelAt(160, 240), red);
        EXPECT_EQ(gl->PixelAt(280, 240), blue);
    }
}

TEST_F(HeadlessGLContextTest, NewContextWorksAfterTheFirstIsDestroyed)
{
    // The fixture's context is destroyed first; round 1 then checks that creation still works
    // after round 0's context is gone at the end of its scope.
    gl.reset();
    for (unsigned round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::unique_ptr<HeadlessGLContext> next = HeadlessGLContext::Create(64, 32);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Width(), 64u);
        EXPECT_EQ(next->Height(), 32u);
        // Clear and ReadPixels act on next with no MakeCurrent, so a freshly created context is
        // expected to be current with its framebuffer bound.
        Clear(blue);
        std::vector<uint8_t> rgba;
        next->ReadPixels(rgba);
        ASSERT_EQ(rgba.size(), 64u * 32u * 4u);
        EXPECT_EQ(CountPixels(rgba, blue), 64u * 32u);
    }
}

TEST_F(HeadlessGLContextTest, TwoContextsLiveSideBySide)
{
    std::unique_ptr<HeadlessGLContext> second = HeadlessGLContext::Create(16, 16);
    ASSERT_NE(second, nullptr);
    Clear(blue);

    // Switching back takes both MakeCurrent and BindFramebuffer before drawing into the first
    // context.
    ASSERT_TRUE(gl->MakeCurrent());
    gl->BindFramebuffer();
    Clear(red);
    EXPECT_EQ(gl->PixelAt(5, 5), red);
    ASSERT_TRUE(second->MakeCurrent());
    // Clearing the first context to red must leave the second's framebuffer blue.
    EXPECT_EQ(second->PixelAt(5, 5), blue);

    // The display they share must outlive the first one to go.
    gl.reset();
    ASSERT_TRUE(second->MakeCurrent());
    second->BindFramebuffer();
    Clear(green);
    // (15, 15) is the last pixel of the 16 by 16 frame.
    EXPECT_EQ(second->PixelAt(15, 15), green);
}

TEST_F(HeadlessGLContextTest, SizeWithoutStorageReportsIncompleteFramebuffer)
{
    char expected[64];
    // The expected message carries the incomplete-attachment status in hex, exactly as printed to
    // stderr.
    std::snprintf(expected, sizeof expected, "failed to make complete framebuffer object %x\n",
                  unsigned(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES));
    struct Case
    {
        unsigned width, height;
    };
    // Zero width, zero height, a width far too large and the largest unsigned width must each fail
    // the same way.
    const Case cases[] = {{0, 480}, {320, 0}, {100000, 480}, {UINT_MAX, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        testing::internal::CaptureStderr();
        std::unique_ptr<HeadlessGLContext> failed = HeadlessGLContext::Create(c.width, c.height);
        // Each failure prints exactly one line with that status and returns null.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        EXPECT_EQ(failed, nullptr);
    }

    // Failing must leave the shared display to the context that works.
    ASSERT_TRUE(gl->MakeCurrent());
    gl->BindFramebuffer();
    Clear(green);
    EXPECT_EQ(gl->PixelAt(0, 0), green);
}

} // namespace
} // namespace Mox
