/*
 * Tests the Lua Matrix type: construction, element reads and writes by "m" plus column and row
 * digits, products, inverses, point transforms, LookAt, and the checks that refuse other userdata.
 * The fixture's showm prints all sixteen floats and show prints a vector, both comma-separated.
 * SetUp gives each test a pure translation `t` by (7, 8, 9) and a matrix `m` holding 1 to 12, so
 * every case starts from the same values.
 */
#include "script/MoxMatrixTable.h"
#include "ScriptStateFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <string>

namespace Mox {
namespace {

using TestSupport::ExpectResult;

// Sixteen values as showm prints them: four groups of four, each a column of three followed by
// that column's fourth-row element.
constexpr char kIdentity[] = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";

class MoxMatrixTableTest : public TestSupport::ScriptStateFixture
{
protected:
    void SetUp() override
    {
        ScriptStateFixture::SetUp();
        // m's numbers fill the columns in turn: (1,2,3), (4,5,6), (7,8,9), then the translation
        // (10,11,12).
        ASSERT_EQ(Run("t = Matrix.New(1,0,0, 0,1,0, 0,0,1, 7,8,9)\n"
                      "m = Matrix.New(1,2,3, 4,5,6, 7,8,9, 10,11,12)"),
                  "");
    }
};

struct Case
{
    const char* expression;
    const char* expected;
};

TEST_F(MoxMatrixTableTest, NewFillsFourColumnsOfThree)
{
    // With no usable first argument ({} or 'x') the result is the identity. Once numbers are
    // given, each unset or non-numeric slot of the twelve is 0 and only m33 stays 1. 'y' becomes
    // 0, while '3' counts as 3.
    const Case cases[] = {
        {"showm(Matrix.New())", kIdentity},
        {"showm(Matrix.New({}))", kIdentity},
        {"showm(Matrix.New('x'))", kIdentity},
        {"showm(m)", "1,2,3,0,4,5,6,0,7,8,9,0,10,11,12,1"},
        {"showm(Matrix.New(1, 2))", "1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,1"},
        {"showm(Matrix.New('3', 'y', 5))", "3,0,5,0,0,0,0,0,0,0,0,0,0,0,0,1"},
        // Only twelve numbers count.
        {"showm(Matrix.New(1,2,3, 4,5,6, 7,8,9, 10,11,12, 13,14,15,16,17))",
         "1,2,3,0,4,5,6,0,7,8,9,0,10,11,12,1"},
        {"showm(Matrix.New(m))", "1,2,3,0,4,5,6,0,7,8,9,0,10,11,12,1"},
        // A Vector is 12 bytes, a handle one pointer: neither holds sixteen floats.
        {"Matrix.New(Vector.New())",
         "error: bad argument #1 to 'New' (Matrix expected, got userdata)"},
        {"Matrix.New(Mox)", "error: (Matrix expected, got userdata)"},
        {"Matrix.New(newproxy())", "error: (Matrix expected, got userdata)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
    // A copy is a value of its own.
    ASSERT_EQ(Run("copy = Matrix.New(m) copy.m00 = 99"), "");
    EXPECT_EQ(Evaluate("m.m00"), "1");
}

TEST_F(MoxMatrixTableTest, ElementsByColumnAndRowDigits)
{
    // The first digit is the column and the second the row. In m, m12 is column 1 row 2, which is
    // 6, and m21 is column 2 row 1, which is 8. Any other key is refused, with the key itself
    // named as what was expected. The last case shows that an instance's metatable is not the
    // global Matrix table.
    const Case cases[] = {
        {"t.m30", "7"},
        {"t.m31", "8"},
        {"t.m32", "9"},
        {"t.m33", "1"},
        {"t.m03", "0"},
        {"m.m12", "6"},
        {"m.m21", "8"},
        // Characters after the third are ignored.
        {"t.m30x", "7"},
        {"t.m4", "error: bad argument #2 to '?' (m4 expected, got string)"},
        {"t.Mul", "error: (Mul expected, got string)"},
        {"t.m", "error: (m expected, got string)"},
        {"t['']", "error: ( expected, got string)"},
        {"t.m40", "error: (m40 expected"},
        {"t.m04", "error: (m04 expected"},
        {"t.x30", "error: (x30 expected"},
        {"t['m/0']", "error: (m/0 expected"},
        {"t[30]", "error: (30 expected"},
        {"t[{}]", "error: (string expected, got table)"},
        {"getmetatable(t) == Matrix", "false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

TEST_F(MoxMatrixTableTest, WritesAddressTheSameElements)
{
    struct WriteCase
    {
        const char* statement;
        const char* expected; // m afterwards, or the error
    };
    // m03 is row 3 of column 0 and shows as the fourth printed value; a numeric string is accepted
    // there. m30 is the thirteenth.
    const WriteCase cases[] = {
        {"m.m30 = -1", "1,2,3,0,4,5,6,0,7,8,9,0,-1,11,12,1"},
        {"m.m03 = '2'", "1,2,3,2,4,5,6,0,7,8,9,0,10,11,12,1"},
        {"m.m4 = 1", "error: bad argument #2 to '?' (m4 expected, got string)"},
        {"m.w = 1", "error: (w expected, got string)"},
        {"m.m00 = 'one'", "error: bad argument #3 to '?' (number expected, got string)"},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(Run("m = Matrix.New(1,2,3, 4,5,6, 7,8,9, 10,11,12)"), "");
        const std::string error = Run(c.statement);
        if (error.empty())
            EXPECT_EQ(Evaluate("showm(m)"), c.expected);
        else
        {
            ExpectResult("error: " + error, c.expected);
            // A refused write leaves m as it was.
            EXPECT_EQ(Evaluate("showm(m)"), "1,2,3,0,4,5,6,0,7,8,9,0,10,11,12,1");
        }
    }
}

TEST_F(MoxMatrixTableTest, ProductsInversesAndPoints)
{
    // t * t adds the translations, 7 + 7 = 14 and so on. The inverse of a translation negates it,
    // and the quarter turn's zero translation comes back as -0. Transform applies the rotation,
    // then adds the translation: (1, 1, 1) under t gives (8, 9, 10). Under the turned matrix, (1,
    // 0, 0) maps to column 0, (0, 1, 0), plus (1, 0, 0), which is (1, 1, 0).
    const Case cases[] = {
        {"showm(t * t)", "1,0,0,0,0,1,0,0,0,0,1,0,14,16,18,1"},
        {"showm(Matrix.Mul(t, Matrix.New()))", "1,0,0,0,0,1,0,0,0,0,1,0,7,8,9,1"},
        {"showm(Matrix.Inverse(Matrix.New(1,0,0, 0,1,0, 0,0,1, 1,2,3)))",
         "1,0,0,0,0,1,0,0,0,0,1,0,-1,-2,-3,1"},
        // A quarter turn about z: its inverse is its transpose.
        {"showm(Matrix.Inverse(Matrix.New(0,1,0, -1,0,0, 0,0,1, 0,0,0)))",
         "0,-1,0,0,1,0,0,0,0,0,1,0,-0,-0,-0,1"},
        {"show(Matrix.Transform(t, Vector.New(1, 1, 1)))", "8,9,10"},
        {"show(Matrix.Transform(Matrix.New(0,1,0, -1,0,0, 0,0,1, 1,0,0), Vector.New(1, 0, 0)))",
         "1,1,0"},
        // The arguments stay as they were.
        {"showm(Matrix.Mul(t, t)) and showm(t)", "1,0,0,0,0,1,0,0,0,0,1,0,7,8,9,1"},
        {"t * 2", "error: bad argument #2 to '?' (Matrix expected, got number)"},
        {"Matrix.Mul(t, Vector.New())", "error: bad argument #2 to 'Mul' (Matrix expected"},
        {"Matrix.Inverse(Mox)", "error: (Matrix expected, got userdata)"},
        {"Matrix.Transform(t, t)", "error: bad argument #2 to 'Transform' (Vector expected"},
        {"Matrix.Transform(Vector.New(), t)",
         "error: bad argument #1 to 'Transform' (Matrix expected"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

// The rigid inverse writes three rows; the fourth must not come from whatever the
// allocator hands back. Matrices with a spoiled last row are freed first so that their
// blocks are there to be reused.
TEST_F(MoxMatrixTableTest, InverseWritesItsLastRow)
{
    ASSERT_EQ(Run("bad = 0\n"
                  "for i = 1, 200 do\n"
                  "  local junk = Matrix.New()\n"
                  "  junk.m03 = 5 junk.m13 = 6 junk.m23 = 7 junk.m33 = 8\n"
                  "  junk = nil collectgarbage()\n"
                  "  local inverse = Matrix.Inverse(t)\n"
                  "  if inverse.m03 ~= 0 or inverse.m13 ~= 0 or inverse.m23 ~= 0\n"
                  "     or inverse.m33 ~= 1 then bad = bad + 1 end\n"
                  "end"),
              "");
    // None of the 200 inverses took a spoiled fourth row.
    EXPECT_EQ(Evaluate("bad"), "0");
}

TEST_F(MoxMatrixTableTest, LookAtCorrectsItsArguments)
{
    // LookAt changes dir and up in place but leaves eye as it is. dir (0, 0, -2) becomes (0, 0,
    // -1). up (0, 2, 1) loses its part along dir and becomes (0, 1, 0).
    ASSERT_EQ(Run("eye = Vector.New(1, 2, 3) dir = Vector.New(0, 0, -2) up = Vector.New(0, 2, 1)\n"
                  "frame = Matrix.LookAt(eye, dir, up)"),
              "");
    // dir comes back unit length (to FInvSqrt's accuracy), up orthogonal to it.
    EXPECT_NEAR(Number("Vector.Length(dir)"), 1.0, 0.004);
    EXPECT_NEAR(Number("dir.z"), -1.0, 0.002);
    EXPECT_NEAR(Number("Vector.Dot(dir, up)"), 0.0, 1e-6);
    EXPECT_NEAR(Number("up.y"), 1.0, 0.004);
    EXPECT_EQ(Number("up.x"), 0.0);
    EXPECT_EQ(Number("up.z"), 0.0);
    EXPECT_EQ(Evaluate("show(eye)"), "1,2,3");
    // Columns: side, up, -dir, eye; the side is x.
    EXPECT_NEAR(Number("frame.m00"), 1.0, 0.004);
    EXPECT_EQ(Evaluate("frame.m10 == up.x and frame.m11 == up.y and frame.m12 == up.z"), "true");
    EXPECT_EQ(Evaluate("frame.m20 == -dir.x and frame.m21 == -dir.y and frame.m22 == -dir.z"),
              "true");
    EXPECT_EQ(Evaluate("frame.m30 .. ',' .. frame.m31 .. ',' .. frame.m32 .. ',' .. frame.m33"),
              "1,2,3,1");
    // The fourth row of the side, up and -dir columns is zero.
    EXPECT_EQ(Evaluate("frame.m03 .. ',' .. frame.m13 .. ',' .. frame.m23"), "0,0,0");

    // dir along up: a degenerate frame, and no error.
    ASSERT_EQ(Run("dir = Vector.New(0, 3, 0) up = Vector.New(0, 1, 0)\n"
                  "frame = Matrix.LookAt(eye, dir, up)"),
              "");
    // With dir parallel to up, nothing of up remains after its part along dir is taken away.
    EXPECT_EQ(Evaluate("show(up)"), "0,0,0");
    ExpectResult(Evaluate("Matrix.LookAt(eye, dir)"),
                 "error: bad argument #3 to 'LookAt' (Vector expected, got no value)");
    ExpectResult(Evaluate("Matrix.LookAt(eye, t, up)"), "error: (Vector expected, got userdata)");
}

TEST_F(MoxMatrixTableTest, BorrowedMetatableDoesNotMakeAMatrix)
{
    // A Vector and the engine object are given a matrix's metatable; the cases show the Matrix
    // calls still refuse them.
    ASSERT_EQ(Run("local meta = getmetatable(Matrix.New())\n"
                  "vectorAsMatrix = Vector.New()\n"
                  "debug.setmetatable(vectorAsMatrix, meta)\n"
                  "debug.setmetatable(Mox, meta)"),
              "");
    const Case cases[] = {
        {"vectorAsMatrix.m33", "error: bad argument #1 to '?' (Matrix expected, got userdata)"},
        {"Mox.m00", "error: (Matrix expected, got userdata)"},
        {"Matrix.New(vectorAsMatrix)", "error: (Matrix expected, got userdata)"},
        {"vectorAsMatrix * t", "error: (Matrix expected, got userdata)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

} // namespace
} // namespace Mox
