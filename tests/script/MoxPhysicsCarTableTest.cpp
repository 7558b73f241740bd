/*
 * Tests the Lua method table that scripts use to drive a physics car, over a real headless GL
 * render manager. The fixture writes a car level and a game script into the test folder. It runs
 * the script's init with standard output captured, which loads the track, one car from `car.txt`
 * and one from the unreadable `none.txt`, then keeps the Lua state and the single car the manager
 * holds. Tests call Lua through Run, Evaluate and Number, and advance the simulation with Frames,
 * which draws whole frames at 60 per second. They check the result both in Lua and in the
 * vehicle's wheel data.
 */
#include "script/MoxPhysicsCarTable.h"

#include "ScriptFolder.h"
#include "app/headless/HeadlessGLContext.h"
#include "physics/PhysicsCar.h"
#include "physics/RaycastVehicle.h"
#include "render/gl/GLRenderManager.h"
#include "scene/Group.h"
#include "script/MoxLua.h"
#include "script/ScriptStateFixture.h"
#include "support/CarLevel.h"
#include "support/GLFrameFixture.h"
#include "support/LuaSnippets.h"
#include "support/PhysicsLevel.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace Mox {
namespace {

// The car level driven through real headless frames by a script whose init loads the
// scene and the car into the globals `car` and `missing`.
class PhysicsCarTableTest : public TestSupport::ScriptFolder
{
protected:
    // The order matters: the GL context exists before the frames and the manager, and the level
    // files are written before init asks for the scene 'track'.
    void SetUp() override
    {
        ScriptFolder::SetUp();
        gl = HeadlessGLContext::Create(64, 64);
        ASSERT_NE(gl, nullptr);
        // The frame buffers take the same 64 by 64 size as the context.
        SetUpGLFrames(64, 64);
        manager = std::make_unique<GLRenderManager>();
        std::string error;
        ASSERT_TRUE(TestSupport::WritePhysicsDescription(TestSupport::kCarLevel, Dir(), error))
            << error;
        WriteScript("game", "function init()\n"
                            "  Mox:LoadScene('track')\n"
                            "  car = Mox:LoadPhysicsCarFromSettings('car.txt')\n"
                            "  missing = Mox:LoadPhysicsCarFromSettings('none.txt')\n"
                            "end\n"
                            "function update() end\n");
        // Points the manager at the test folder before the script named "game" is loaded from it.
        manager->SetMediaPath(CString(Dir().c_str()), false);
        ASSERT_EQ(manager->LoadLuaScript("game"), 0);
        // Output is captured only around Initialize, so initPrinted holds exactly what init
        // printed, here the error for `none.txt`.
        testing::internal::CaptureStdout();
        ASSERT_EQ(manager->GetMoxLua()->Initialize(), 0);
        initPrinted = testing::internal::GetCapturedStdout();
        L = manager->GetMoxLua()->GetLuaState();
        // Only `car.txt` builds a car: `missing` is nil and adds nothing, so the manager holds
        // exactly one.
        ASSERT_EQ(manager->physicsCars.length, 1u);
        car = manager->physicsCars.data[0];
    }

    void TearDown() override
    {
        // The manager goes before the GL context it drew with, and both go before the base removes
        // the folder.
        manager.reset();
        gl.reset();
        ScriptFolder::TearDown();
    }

    void Frames(float seconds)
    {
        // Seconds become a rounded frame count at 60 frames per second: Frames(2) draws 120
        // frames, and Frames(0.1f) draws int(6.0 + 0.5) = 6.
        for (int frame = 0; frame < int(seconds * 60 + 0.5f); ++frame)
            DrawGLFrame(*gl, *manager);
    }

    // Run answers the error text of a chunk, which is empty on success; Evaluate answers an
    // expression's value as text, such as "nil" or "true".
    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }
    std::string Evaluate(const std::string& expression)
    {
        return TestSupport::EvaluateLua(L, expression);
    }
    double Number(const std::string& expression) { return TestSupport::LuaNumber(L, expression); }

    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<GLRenderManager> manager;
    lua_State* L = nullptr;
    PhysicsCar* car = nullptr;
    std::string initPrinted;
};

TEST_F(PhysicsCarTableTest, ScriptDrivesTheWrittenCar)
{
    EXPECT_EQ(Evaluate("missing"), "nil");
    EXPECT_EQ(initPrinted, "ERROR | vehicle settings \"none.txt\": cannot be read\n");
    // A file whose chassis names a node without a body builds nothing either.
    const std::string noBody = "chassis=wheelFL\nfrontLeftTire=wheelFL\nfrontRightTire=wheelFR\n"
                               "rearLeftTire=wheelRL\nrearRightTire=wheelRR\n";
    WriteBytes("bad.txt", TestSupport::Bytes(noBody.begin(), noBody.end()));
    testing::internal::CaptureStdout();
    // A settings file whose chassis names a node without a body fails with its own message and
    // leaves the car count at one.
    EXPECT_EQ(Evaluate("Mox:LoadPhysicsCarFromSettings('bad.txt')"), "nil");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR | loading PhysicsCar from settings \"bad.txt\"\n");
    EXPECT_EQ(manager->physicsCars.length, 1u);
    EXPECT_EQ(Evaluate("car:GetSpeed()"), "0");
    // Before any frame the car has not settled onto the track.
    EXPECT_EQ(Evaluate("car:HasGroundContact()"), "false");

    // Two seconds, or 120 frames, let the car come down onto the track.
    Frames(2);
    EXPECT_EQ(Evaluate("car:HasGroundContact()"), "true");
    ASSERT_EQ(Run("car:Forward()"), "");
    Frames(2);
    // Two seconds of full gas bring the speed above 25.
    EXPECT_GT(Number("car:GetSpeed()"), 25);

    // An angle of 2 is clamped to 1. It gives the front wheels 0 and 1 a steering of turnPower 0.4
    // × 1, and rear wheel 2 does not steer.
    ASSERT_EQ(Run("car:Steer(2)"), "");
    EXPECT_FLOAT_EQ(car->vehicle->getWheelInfo(0).m_steering, 0.4f) << "as Steer(1)";
    EXPECT_FLOAT_EQ(car->vehicle->getWheelInfo(1).m_steering, 0.4f);
    EXPECT_EQ(car->vehicle->getWheelInfo(2).m_steering, 0);
    Frames(1);
    // Element 12 of the car group's local matrix has fallen below -0.5 after one frame, which the
    // test takes as a left turn.
    EXPECT_LT(manager->GetGroup(CString("car"))->GetLocal()[12], -0.5f) << "turned left";
    ASSERT_EQ(Run("car:Steer(-0.5)"), "");
    // Inside the range nothing is clamped: -0.5 × 0.4 = -0.2.
    EXPECT_FLOAT_EQ(car->vehicle->getWheelInfo(0).m_steering, -0.2f);
    ASSERT_EQ(Run("car:Steer(0)"), "");

    // Stop takes the engine force off, and Brake puts the full brake power of 50 on wheel 3.
    ASSERT_EQ(Run("car:Stop() car:Brake()"), "");
    EXPECT_EQ(car->vehicle->getWheelInfo(3).m_engineForce, 0);
    EXPECT_EQ(car->vehicle->getWheelInfo(3).m_brake, 50) << "full brake";
    // Four seconds of braking bring the speed to within 1 of zero.
    Frames(4);
    EXPECT_NEAR(Number("car:GetSpeed()"), 0, 1);

    // No row takes the brake off again; a driven wheel ignores its brake, so the car
    // still reverses.
    ASSERT_EQ(Run("car:Backward()"), "");
    // Backward puts the full reverse power on the driven wheel as a negative engine force, even
    // though the brake is still on.
    EXPECT_EQ(car->vehicle->getWheelInfo(0).m_engineForce, -400) << "full reverse";
    Frames(1);
    EXPECT_LT(Number("car:GetSpeed()"), -3);
}

TEST_F(PhysicsCarTableTest, TableHoldsTheCarMethodsAndNoOther)
{
    // Collects every key of the global PhysicsCar table, asserts that each value is a function,
    // and joins the sorted names.
    ASSERT_EQ(Run("names = {}\n"
                  "for name, value in pairs(PhysicsCar) do\n"
                  "  assert(type(value) == 'function')\n"
                  "  table.insert(names, name)\n"
                  "end\n"
                  "table.sort(names)\n"
                  "names = table.concat(names, ' ')"),
              "");
    // Exactly these nine names, so any method added or removed shows up here.
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "names"),
              "Backward Brake Forward GetSpeed HasGroundContact SetPower SetRollLimit Steer "
              "Stop");
    // Handles reach the methods through their metatable, which scripts cannot swap.
    EXPECT_EQ(Evaluate("car.GetSpeed == PhysicsCar.GetSpeed"), "true");
    EXPECT_EQ(Evaluate("getmetatable(car) == PhysicsCar"), "true");
}

TEST_F(PhysicsCarTableTest, PowerAndRollLimit)
{
    // SetPower sets only the gas and reverse power; brake and turn power keep their defaults.
    ASSERT_EQ(Run("car:SetPower(100, 50)"), "");
    EXPECT_EQ(car->gasPower, 100);
    EXPECT_EQ(car->reversePower, 50);
    EXPECT_EQ(car->brakePower, 50) << "unchanged";
    EXPECT_FLOAT_EQ(car->turnPower, 0.4f) << "unchanged";
    ASSERT_EQ(Run("car:Forward()"), "");
    // Forward then uses the new gas power of 100.
    EXPECT_EQ(car->vehicle->getWheelInfo(0).m_engineForce, 100);
    ASSERT_EQ(Run("car:SetRollLimit(5)"), "");
    EXPECT_EQ(car->vehicle->m_rollLimit, 5);
}

TEST_F(PhysicsCarTableTest, WrongArgumentsAndStaleHandlesRaise)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // Called with the colon, Lua counts the arguments after the receiver.
    const Case cases[] = {
        {"car.Forward()", "error: bad argument #1 to 'Forward' (userdata expected, got no value)"},
        {"car.Brake(1)", "error: bad argument #1 to 'Brake' (userdata expected, got number)"},
        {"car.GetSpeed(Mox)", "error: bad argument #1 to 'GetSpeed' (PhysicsCar expected"},
        {"car:Steer('left')", "error: bad argument #1 to 'Steer' (number expected, got string)"},
        {"car:SetPower(1)", "error: bad argument #2 to 'SetPower' (number expected, got no value)"},
        {"car:SetRollLimit()", "error: bad argument #1 to 'SetRollLimit'"},
        {"Mox.LoadPhysicsCarFromSettings('car.txt')",
         "error: bad argument #1 to 'LoadPhysicsCarFromSettings' (userdata expected, got "
         "string)"},
        {"Mox:LoadPhysicsCarFromSettings()",
         "error: bad argument #1 to 'LoadPhysicsCarFromSettings' (string expected, got no "
         "value)"},
    };
    // Several expected texts stop before the end of Lua's message, and SCOPED_TRACE names the
    // expression that failed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        TestSupport::ExpectResult(Evaluate(c.expression), c.expected);
    }
    // None of the failed calls built a car.
    EXPECT_EQ(manager->physicsCars.length, 1u);

    // A NaN steering angle or power stays in the car: no later value brings it back.
    ASSERT_EQ(Run("car:SetPower(100, 50) car:Steer(0.5)"), "");
    // 1e39 lies beyond the float range and so counts as not finite, just like the NaN and
    // infinities.
    const Case nonFinite[] = {
        {"car:Steer(0/0)", "error: bad argument #1 to 'Steer' (finite number expected)"},
        {"car:Steer(-1/0)", "error: bad argument #1 to 'Steer' (finite number expected)"},
        {"car:SetPower(0/0, 1)", "error: bad argument #1 to 'SetPower' (finite number expected)"},
        {"car:SetPower(1, 1/0)", "error: bad argument #2 to 'SetPower' (finite number expected)"},
        {"car:SetPower(1e39, 1)", "error: bad argument #1 to 'SetPower' (finite number expected)"},
    };
    for (const Case& c : nonFinite)
    {
        SCOPED_TRACE(c.expression);
        TestSupport::ExpectResult(Evaluate(c.expression), c.expected);
    }
    EXPECT_EQ(car->gasPower, 100);
    EXPECT_EQ(car->reversePower, 50);
    // The steering is still the 0.5 set above, scaled by turnPower.
    EXPECT_FLOAT_EQ(car->vehicle->getWheelInfo(0).m_steering, 0.5f * car->turnPower);

    // The car goes with the scene; its handle then raises instead of reaching it.
    ASSERT_EQ(Run("Mox:ReleaseScene()"), "");
    EXPECT_EQ(manager->physicsCars.length, 0u);
    TestSupport::ExpectResult(Evaluate("car:GetSpeed()"),
                              "error: PhysicsCar was released with its scene");
    TestSupport::ExpectResult(Evaluate("car:Forward()"),
                              "error: PhysicsCar was released with its scene");
    // Six frames are drawn after the release, with a handle still held in Lua.
    Frames(0.1f);
}

} // namespace
} // namespace Mox
