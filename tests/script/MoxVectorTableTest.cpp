#include "script/MoxVectorTable.h"
#include "EveryHandleFixture.h"
#include "ScriptStateFixture.h"
#include "foundation/FMath.h"
#include "lua/LuaBinding.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>

namespace Mox {
namespace {

using TestSupport::ExpectResult;

class MoxVectorTableTest : public TestSupport::ScriptStateFixture
{
protected:
    void SetUp() override
    {
        ScriptStateFixture::SetUp();
        ASSERT_EQ(Run("v = Vector.New(1, 2, 3) w = Vector.New(4, 5, 6)"), "");
    }
};

struct Case
{
    const char* expression;
    const char* expected;
};

TEST_F(MoxVectorTableTest, NewReadsNumbersValuesOrNothing)
{
    const Case cases[] = {
        {"show(Vector.New())", "0,0,0"},
        {"show(Vector.New(1))", "1,0,0"},
        {"show(Vector.New('2', 3))", "2,3,0"},
        {"show(Vector.New(1, 2, 3, 4))", "1,2,3"},
        {"show(Vector.New(1, 'x', 3))", "1,0,3"},
        {"show(Vector.New(1, nil, 3))", "1,0,3"},
        // Narrowed to float and widened again.
        {"show(Vector.New(0.1))", "0.10000000149012,0,0"},
        {"show(Vector.New(Vector.New(4, 5, 6)))", "4,5,6"},
        {"show(Vector.New(Matrix.New(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)))", "1,2,3"},
        {"show(Vector.New({}))", "0,0,0"},
        {"show(Vector.New(true))", "0,0,0"},
        {"show(Vector.New('x', 1))", "0,0,0"},
        // Handles and foreign userdata hold no three floats.
        {"Vector.New(Mox)", "error: bad argument #1 to 'New' (Vector expected, got userdata)"},
        {"Vector.New(io.stdout)", "error: (Vector expected, got userdata)"},
        {"Vector.New(newproxy())", "error: (Vector expected, got userdata)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

TEST_F(MoxVectorTableTest, ElementsByLetterOrDigit)
{
    const Case cases[] = {
        {"v.x", "1"},
        {"v[1]", "1"},
        {"v['1']", "1"},
        {"v.xyz", "1"},
        {"v.y", "2"},
        {"v[2]", "2"},
        {"v.z", "3"},
        {"v[3]", "3"},
        {"v[3.5]", "3"},
        {"v.w", "nil"},
        {"v[4]", "nil"},
        {"v[0]", "nil"},
        {"v['']", "nil"},
        {"v.X", "nil"},
        // The functions live in the global table, not on the values.
        {"v.Dot", "nil"},
        {"v:Length()", "error: attempt to call method 'Length' (a nil value)"},
        {"v[{}]", "error: (string expected, got table)"},
        {"getmetatable(v) == Vector", "false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

TEST_F(MoxVectorTableTest, WritesChangeOnlyTheirComponent)
{
    struct WriteCase
    {
        const char* statement;
        const char* expected; // v afterwards, or the error
    };
    const WriteCase cases[] = {
        {"v.x = 7", "7,2,3"},
        {"v[2] = 8", "1,8,3"},
        {"v.zed = '9'", "1,2,9"},
        {"v.w = 5", "1,2,3"},
        {"v[4] = 5", "1,2,3"},
        {"v[''] = 5", "1,2,3"},
        {"v.x = {}", "error: bad argument #3 to '?' (number expected, got table)"},
        {"v.y = nil", "error: (number expected, got nil)"},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(Run("v = Vector.New(1, 2, 3)"), "");
        const std::string error = Run(c.statement);
        if (error.empty())
            EXPECT_EQ(Evaluate("show(v)"), c.expected);
        else
            ExpectResult("error: " + error, c.expected);
    }
    // A failed write leaves the value alone.
    EXPECT_EQ(Evaluate("show(v)"), "1,2,3");
}

TEST_F(MoxVectorTableTest, Arithmetic)
{
    const Case cases[] = {
        {"show(v + w)", "5,7,9"},
        {"show(w - v)", "3,3,3"},
        {"show(2 * v)", "2,4,6"},
        {"show(v * 2)", "2,4,6"},
        {"show('2' * v)", "2,4,6"},
        {"show(v * w)", "4,10,18"},
        {"show(w / 2)", "2,2.5,3"},
        {"show(w / v)", "4,2.5,2"},
        {"show(Vector.New(1, -1, 2) / 0)", "inf,-inf,inf"},
        {"show(Vector.Add(v, w))", "5,7,9"},
        {"show(Vector.Sub(v, w))", "-3,-3,-3"},
        {"show(Vector.Mul(3, v))", "3,6,9"},
        {"show(Vector.Div(v, 4))", "0.25,0.5,0.75"},
        {"Vector.Dot(v, w)", "32"},
        {"show(Vector.Cross(Vector.New(1, 0, 0), Vector.New(0, 1, 0)))", "0,0,1"},
        {"show(Vector.Cross(v, w))", "-3,6,-3"},
        {"show(Vector.Normalize(Vector.New()))", "0,0,0"},
        // The operations never change their arguments.
        {"show(Vector.Normalize(v)) and show(v)", "1,2,3"},
        {"2 / v", "error: bad argument #1 to '?' (Vector expected, got number)"},
        {"v + 1", "error: bad argument #2 to '?' (Vector expected, got number)"},
        {"v - {}", "error: (Vector expected, got table)"},
        {"Vector.Dot(v)", "error: bad argument #2 to 'Dot' (Vector expected, got no value)"},
        {"Vector.Length(Matrix.New())", "error: (Vector expected, got userdata)"},
        {"Vector.Cross(v, Mox)", "error: bad argument #2 to 'Cross' (Vector expected"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

TEST_F(MoxVectorTableTest, LengthAndNormalizeUseTheFastInverseSquareRoot)
{
    const float inverse = FInvSqrt(25.0f);
    const double length = Number("Vector.Length(Vector.New(3, 4, 0))");
    EXPECT_EQ(length, double(1.0f / inverse));
    // One Newton step is good to about 0.2 %; the exact 5 would mean a real square root.
    EXPECT_NEAR(length, 5.0, 5.0 * 0.002);
    EXPECT_NE(length, 5.0);

    EXPECT_EQ(Number("Vector.Normalize(Vector.New(3, 4, 0)).x"), double(3.0f * inverse));
    EXPECT_EQ(Number("Vector.Normalize(Vector.New(3, 4, 0)).y"), double(4.0f * inverse));

    // The zero vector's inverse square root is large but finite, so its length is tiny
    // rather than exactly 0.
    EXPECT_EQ(Number("Vector.Length(Vector.New())"), double(1.0f / FInvSqrt(0.0f)));
    EXPECT_LT(Number("Vector.Length(Vector.New())"), 1e-19);
}

// A block that is no Vector is never read as one, whatever metatable it wears: a
// handle holds one pointer and a proxy nothing at all.
TEST_F(MoxVectorTableTest, BorrowedMetatableDoesNotMakeAVector)
{
    ASSERT_EQ(Run("local meta = getmetatable(Vector.New())\n"
                  "proxy = newproxy()\n"
                  "debug.setmetatable(proxy, meta)\n"
                  "debug.setmetatable(Mox, meta)"),
              "");
    const Case cases[] = {
        {"proxy.x", "error: bad argument #1 to '?' (Vector expected, got userdata)"},
        {"Mox.x", "error: (Vector expected, got userdata)"},
        {"(function() Mox.y = 1 end)()", "error: (Vector expected, got userdata)"},
        {"Mox + v", "error: bad argument #1 to '?' (Vector expected, got userdata)"},
        {"Vector.New(proxy)", "error: (Vector expected, got userdata)"},
        {"Vector.Dot(v, Mox)", "error: (Vector expected, got userdata)"},
        {"getmetatable(v).__index(io.stdout, 'x')", "error: (Vector expected, got userdata)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

TEST_F(MoxVectorTableTest, TheAccelerometerArrivesAsAVector)
{
    manager.SetAccelerometerVector(0.5f, -1.0f, 0.25f);
    EXPECT_EQ(Evaluate("show(Mox:GetAccelerometerVector())"), "0.5,-1,0.25");
    // Each call makes a new value: changing one leaves the next alone.
    EXPECT_EQ(Evaluate("(function() local a = Mox:GetAccelerometerVector() a.x = 9 "
                       "return show(Mox:GetAccelerometerVector()) end)()"),
              "0.5,-1,0.25");
    ExpectResult(Evaluate("Mox.GetAccelerometerVector(v)"), "error: (MoxEngine expected");
}

// Other tables read and make Vectors through the checked readers.
TEST_F(MoxVectorTableTest, ReadersForOtherTables)
{
    lua_pushcfunction(L, [](lua_State* state) {
        const float* v = MoxLua_CheckVector(state, 1);
        MoxLua_PushVector(state, v[2], v[1], v[0]);
        lua_pushboolean(state, MoxLua_ToVector(state, 2) != nullptr);
        return 2;
    });
    lua_setglobal(L, "reverse");
    const Case cases[] = {
        {"show(reverse(v))", "3,2,1"},
        {"select(2, reverse(v, w))", "true"},
        {"select(2, reverse(v, 1))", "false"},
        {"select(2, reverse(v, Matrix.New()))", "false"},
        {"reverse(Mox)", "error: bad argument #1 to 'reverse' (Vector expected, got userdata)"},
        {"reverse(nil)", "error: (Vector expected, got nil)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ExpectResult(Evaluate(c.expression), c.expected);
    }
}

// Every other value the engine makes, and values shaped like a Vector or a Matrix, where
// one is expected: each is refused with an argument error naming the expected table, by
// the table's own functions (which check against their upvalues) and by other tables'
// (which look the metatable up), as it is and dressed in the expected metatable.
class ValueRecognitionTest : public TestSupport::EveryHandleFixture
{
protected:
    void SetUp() override
    {
        EveryHandleFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Blocks of the same size as a value's, made by C code other than the value
        // tables: all zeros, and a value of another kind with as many floats.
        lua_pushcfunction(L, [](lua_State* state) {
            const size_t size = lua_objlen(state, 1);
            std::memset(lua_newuserdata(state, size), 0, size);
            return 1;
        });
        lua_setglobal(L, "sameSizeBlock");
        lua_pushcfunction(L, [](lua_State* state) {
            const size_t floats = size_t(luaL_checkinteger(state, 1));
            lua_newtable(state);
            std::memset(MoxLua_NewValueWith(state, floats * sizeof(float), -1), 0,
                        floats * sizeof(float));
            return 1;
        });
        lua_setglobal(L, "otherValue");
        ASSERT_EQ(Run("function valuesOtherThan(kind, floats, fields)\n"
                      "  local values = {}\n"
                      "  for table, value in pairs(every) do\n"
                      "    if table ~= kind then values[table] = value end\n"
                      "  end\n"
                      "  values.proxy = newproxy()\n"
                      "  values.proxyWithMetatable = newproxy(true)\n"
                      "  values.fields = fields\n"
                      "  values.sameSizeBlock = sameSizeBlock(every[kind])\n"
                      "  values.otherValue = otherValue(floats)\n"
                      "  return values\n"
                      "end\n"
                      // Each call of `calls` ({receiver, function}) with each value, as it
                      // is and in the metatable of `kind`'s values; a call is not made with
                      // its own receiver dressed. Answers what was not refused as it should.
                      "function notRefused(kind, calls, values)\n"
                      "  local wrong = {}\n"
                      "  local meta = debug.getmetatable(every[kind])\n"
                      "  for name, value in pairs(values) do\n"
                      "    local own = debug.getmetatable(value)\n"
                      "    for _, dress in ipairs({false, true}) do\n"
                      "      if dress then debug.setmetatable(value, meta) end\n"
                      "      for index, call in ipairs(calls) do\n"
                      "        if not (dress and rawequal(call[1], value)) then\n"
                      "          local ok, message = pcall(call[2], value)\n"
                      "          if ok or not message:find('bad argument #%d')\n"
                      "              or not message:find(kind .. ' expected') then\n"
                      "            wrong[#wrong + 1] = name .. (dress and ' dressed' or '')\n"
                      "              .. ' in call ' .. index .. ': ' .. tostring(message)\n"
                      "          end\n"
                      "        end\n"
                      "      end\n"
                      "      debug.setmetatable(value, own)\n"
                      "    end\n"
                      "  end\n"
                      "  table.sort(wrong)\n"
                      "  return table.concat(wrong, '\\n')\n"
                      "end\n"
                      "v, m = Vector.New(1, 2, 3), Matrix.New()\n"
                      "body = Mox:GetGameObject('car')\n"),
                  "");
    }
};

TEST_F(ValueRecognitionTest, EveryOtherValueIsRefusedWhereAVectorIsExpected)
{
    EXPECT_EQ(Evaluate("notRefused('Vector', {\n"
                       "  {Vector, function(x) return Vector.Dot(x, v) end},\n"
                       "  {Vector, function(x) return Vector.Cross(v, x) end},\n"
                       "  {Vector, function(x) return Vector.Length(x) end},\n"
                       "  {Vector, function(x) return v + x end},\n"
                       "  {Matrix, function(x) return Matrix.Transform(m, x) end},\n"
                       "  {body, function(x) return body:SetLinearVelocity(x) end},\n"
                       "  {Mox, function(x) return Mox:SetPhysicsGravity(x) end},\n"
                       "}, valuesOtherThan('Vector', 3, {x = 1, y = 2, z = 3}))"),
              "");
}

TEST_F(ValueRecognitionTest, EveryOtherValueIsRefusedWhereAMatrixIsExpected)
{
    EXPECT_EQ(Evaluate("notRefused('Matrix', {\n"
                       "  {Matrix, function(x) return Matrix.Mul(x, m) end},\n"
                       "  {Matrix, function(x) return Matrix.Inverse(x) end},\n"
                       "  {Matrix, function(x) return m * x end},\n"
                       "  {body, function(x) return body:SetLocal(x) end},\n"
                       "  {every.LuaMaterial, function(x)\n"
                       "    return every.LuaMaterial:SetTextureMatrix(x) end},\n"
                       "}, valuesOtherThan('Matrix', 16, {m00 = 1, m11 = 1, m22 = 1, m33 = 1}))"),
              "");
}

} // namespace
} // namespace Mox
