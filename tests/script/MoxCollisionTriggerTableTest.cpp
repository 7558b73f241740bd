#include "script/MoxCollisionTriggerTable.h"

#include "lua/LuaCallback.h"
#include "lua/LuaEngineState.h"
#include "physics/ICollisionTrigger.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "script/MoxLua.h"
#include "support/LuaSnippets.h"
#include "support/ReplacedNew.h"
#include "support/ScriptCallRenderManager.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ScriptCallRenderManager;

// A script state over a render manager whose world holds two boxes, "ground" (static)
// and "crate", overlapping so that every sub-step has their manifold, and a third,
// "far", away from both.
class CollisionTriggerTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        manager.GetMoxLua()->LoadLibs();
        L = manager.GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
        world = manager.GetPhysicsWorld();
        AddBox("ground", 0, 0);
        AddBox("crate", 1, 0.9f);
        AddBox("far", 1, 50);
    }

    // A new scene of "ground" and "crate" after a release.
    void LoadScene()
    {
        world = manager.GetPhysicsWorld();
        AddBox("ground", 0, 0);
        AddBox("crate", 1, 0.9f);
    }

    void AddBox(const char* name, float mass, float z)
    {
        PhysicsBoxShape shape(1, 1, 1);
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, z, 1};
        world->CreateRigidBody(false, true, mass, 0.5f, 0, 0, 0, nullptr, &shape, matrix,
                               CString(name));
    }

    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }
    std::string Global(const char* name) { return TestSupport::LuaGlobalText(L, name); }

    // Arms the finaliser of kRaisingFinaliser to raise at its `point`-th run from now. Set
    // from here, not by a chunk: Lua collects as a call returns.
    void Arm(int point)
    {
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_pushinteger(L, 0);
        lua_setglobal(L, "runs");
        lua_pushinteger(L, point);
        lua_setglobal(L, "raiseAt");
        lua_pushboolean(L, 1);
        lua_setglobal(L, "armed");
    }

    // A test may end the engine, after which `manager` must not be used.
    std::unique_ptr<ScriptCallRenderManager> engine = std::make_unique<ScriptCallRenderManager>();
    ScriptCallRenderManager& manager = *engine;
    lua_State* L = nullptr;
    PhysicsWorld* world = nullptr;
};

size_t Alive(const std::vector<std::weak_ptr<ICollisionTrigger>>& triggers)
{
    return size_t(std::count_if(triggers.begin(), triggers.end(),
                                [](const auto& trigger) { return !trigger.expired(); }));
}

// observe(): keeps the trigger the render manager adopted last, for the test to watch.
// Upvalue 1 is the manager, 2 the vector of triggers.
int Observe(lua_State* L)
{
    auto* manager = static_cast<IRenderManager*>(lua_touserdata(L, lua_upvalueindex(1)));
    static_cast<std::vector<std::weak_ptr<ICollisionTrigger>>*>(
        lua_touserdata(L, lua_upvalueindex(2)))
        ->push_back(manager->collisionTriggers.back());
    return 0;
}

// The error a callback left pending, or "" when none.
std::string PendingError(lua_State* L)
{
    const int status = lua_cpcall(
        L,
        [](lua_State* state) {
            MoxLua_RaisePendingError(state);
            return 0;
        },
        nullptr);
    if (status == 0)
        return "";
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
}

TEST_F(CollisionTriggerTableTest, CallbackRunsOnceWhenThePairStartsTouching)
{
    ASSERT_EQ(Run("calls = 0\n"
                  "function touched(t) calls = calls + 1; got = t; active = t:IsActive() end\n"
                  "made = Mox:AddCollisionTrigger('crate', 'ground', 'touched')"),
              "");
    EXPECT_EQ(world->triggers.length, 1u);
    for (int frame = 0; frame < 5; ++frame)
        world->Update(1.0f / 60.0f);
    EXPECT_EQ(Global("calls"), "1") << "a contact lasting five updates calls once";
    EXPECT_EQ(Global("active"), "true");
    ASSERT_EQ(Run("same = rawequal(got, made); contact = got:HasContact()"), "");
    EXPECT_EQ(Global("same"), "false") << "each call gets a new handle";
    EXPECT_EQ(Global("contact"), "true") << "the new handle reaches the same trigger";
}

// Window frames come a little shorter or longer than the fixed step, so some updates
// simulate no sub-step: a contact that never parted must not be reported again after one.
TEST_F(CollisionTriggerTableTest, FramesWithoutASubStepDoNotEndAContact)
{
    ASSERT_EQ(Run("calls = 0\n"
                  "function touched(t) calls = calls + 1 end\n"
                  "Mox:AddCollisionTrigger('crate', 'ground', 'touched')"),
              "");
    int updatesWithoutStep = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        world->Update(frame % 2 == 0 ? 0.0158f : 0.0178f);
        updatesWithoutStep += world->GetCurrentTickCount() == 0 ? 1 : 0;
    }
    ASSERT_GT(updatesWithoutStep, 0);
    EXPECT_EQ(Global("calls"), "1");
}

// Only exactly three names give a callback: with two, or with four or more, the trigger on
// a pair that touches calls nothing and is polled.
TEST_F(CollisionTriggerTableTest, TwoNamesGiveAPolledTrigger)
{
    const char* const calls[] = {
        "Mox:AddCollisionTrigger('crate', 'ground')",
        "Mox:AddCollisionTrigger('crate', 'ground', 'touched', 'extra')",
        "Mox:AddCollisionTrigger('crate', 'ground', 'touched', 'extra', 'more')",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        ASSERT_EQ(Run(std::string("calls = 0\n"
                                  "function touched(t) calls = calls + 1 end\n"
                                  "t = ") +
                      call + "\nbefore = t:HasContact()"),
                  "");
        world->Update(1.0f / 60.0f);
        ASSERT_EQ(Run("after = t:HasContact(); t:SetActive(0)"), "");
        EXPECT_EQ(Global("before"), "false");
        EXPECT_EQ(Global("after"), "true");
        EXPECT_EQ(Global("calls"), "0");
    }
}

TEST_F(CollisionTriggerTableTest, SetActiveTakesAFlagNumber)
{
    ASSERT_EQ(Run("t = Mox:AddCollisionTrigger('crate', 'ground')\n"
                  "t:SetActive(0); off = t:IsActive()\n"
                  "t:SetActive(2); on = t:IsActive()"),
              "");
    EXPECT_EQ(Global("off"), "false");
    EXPECT_EQ(Global("on"), "true");
    const std::string error = Run("t:SetActive(true)");
    EXPECT_NE(error.find("bad argument #1 to 'SetActive' (number expected, got boolean)"),
              std::string::npos)
        << error;
}

TEST_F(CollisionTriggerTableTest, UnknownBodiesAndWrongArgumentsRaise)
{
    struct Case
    {
        const char* snippet;
        const char* error;
    };
    // Method calls count the engine out of the argument numbers in Lua's messages.
    const Case cases[] = {
        {"Mox:AddCollisionTrigger('crate', 'nobody')", ":1: MoxEngine"},
        {"Mox:AddCollisionTrigger('nobody', 'crate', 'f')", ":1: MoxEngine"},
        {"Mox:AddCollisionTrigger('crate')", "bad argument #2 to 'AddCollisionTrigger'"},
        {"CollisionTrigger.IsActive(Mox)", "(CollisionTrigger expected, got userdata)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        const std::string error = Run(c.snippet);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(world->triggers.length, 0u) << "no trigger was added";
}

TEST_F(CollisionTriggerTableTest, CallbackRunsOnTheMainStateWhenMadeInACoroutine)
{
    ASSERT_EQ(Run("calls = 0\n"
                  "function touched(t) calls = calls + 1 end\n"
                  "local co = coroutine.create(function()\n"
                  "  Mox:AddCollisionTrigger('crate', 'ground', 'touched') end)\n"
                  "assert(coroutine.resume(co))\n"
                  "co = nil\n"
                  "collectgarbage('collect')"),
              "");
    world->Update(1.0f / 60.0f);
    EXPECT_EQ(Global("calls"), "1");
}

// A scene's release takes its triggers out of the world, but a handle the script keeps,
// the one AddCollisionTrigger gave or one a callback got, answers from its trigger's own
// fields for as long as it is kept. The trigger goes with its last handle, so a level
// reloaded over and over with a trigger each keeps only what the collector has not yet
// reached and what the script still holds.
TEST_F(CollisionTriggerTableTest, HandlesOutliveTheirSceneAndTheirTriggerGoesWithTheLast)
{
    // Each load makes a Bullet world, which the sanitizer build pays dearly for.
    constexpr int kLoads = 1000;
    ASSERT_EQ(Run("function touched(t) got = t end"), "");
    std::vector<std::weak_ptr<ICollisionTrigger>> made;
    const auto alive = [&] {
        return size_t(
            std::count_if(made.begin(), made.end(), [](auto& m) { return !m.expired(); }));
    };
    size_t mostAlive = 0;
    for (int load = 0; load < kLoads; ++load)
    {
        if (load > 0)
        {
            world = manager.GetPhysicsWorld();
            AddBox("ground", 0, 0);
            AddBox("crate", 1, 0.9f);
        }
        ASSERT_EQ(Run("made = Mox:AddCollisionTrigger('crate', 'ground', 'touched')"), "");
        ASSERT_EQ(manager.collisionTriggers.size(), 1u);
        made.push_back(manager.collisionTriggers.back());
        world->Update(1.0f / 60.0f);
        manager.ReleaseScene();
        ASSERT_TRUE(manager.collisionTriggers.empty());
        mostAlive = std::max(mostAlive, alive());
    }
    // A few collections' worth of loads, however many there are.
    EXPECT_LT(mostAlive, 200u) << "the collector lets old triggers go as it runs";

    ASSERT_EQ(Run("contact = got:HasContact(); active = made:IsActive()\n"
                  "made:SetActive(0); off = got:IsActive()"),
              "");
    EXPECT_EQ(Global("contact"), "true") << "the last update's answer";
    EXPECT_EQ(Global("active"), "true");
    EXPECT_EQ(Global("off"), "false") << "both handles hold one trigger";
    EXPECT_EQ(manager.GetPhysicsWorld()->triggers.length, 0u) << "the new world has none";

    ASSERT_EQ(Run("collectgarbage('collect')"), "");
    EXPECT_EQ(alive(), 1u) << "only the trigger of the handles still held";
    ASSERT_EQ(Run("made = nil; got = nil; collectgarbage('collect')"), "");
    EXPECT_EQ(alive(), 0u);
}

// A raise while a trigger's handle is made, wherever it comes (here a finaliser run by each
// allocation in turn), costs the trigger no share: it still goes with its scene once no
// handle holds it. Handles are made by AddCollisionTrigger and for each callback.
TEST_F(CollisionTriggerTableTest, ARaiseWhileAHandleIsMadeLeavesNoShare)
{
    ASSERT_EQ(Run(TestSupport::kRaisingFinaliser), "");
    ASSERT_EQ(Run("function touched(t) got = t end"), "");
    const char* const ways[] = {"binding", "callback"};
    for (const char* way : ways)
    {
        int raisedAt = 0;
        for (int point = 1; point <= 20; ++point)
        {
            SCOPED_TRACE(testing::Message() << way << ", raised at finaliser run " << point);
            std::string error;
            if (std::string(way) == "binding")
            {
                ASSERT_EQ(luaL_loadstring(L, "local ok, message = pcall(Mox.AddCollisionTrigger,\n"
                                             "  Mox, 'crate', 'ground')\n"
                                             "armed = false\n"
                                             "failure = ok and '' or message"),
                          0);
                Arm(point);
                ASSERT_EQ(MoxLua_ProtectedCall(L, 0, 0), 0);
                error = Global("failure");
            }
            else
            {
                ASSERT_EQ(Run("Mox:AddCollisionTrigger('crate', 'ground', 'touched')"), "");
                Arm(point);
                // The pair starts touching within these frames.
                for (int frame = 0; frame < 5; ++frame)
                    world->Update(1.0f / 60.0f);
                lua_pushboolean(L, 0);
                lua_setglobal(L, "armed");
                error = PendingError(L);
            }
            ASSERT_EQ(manager.collisionTriggers.size(), 1u);
            const std::weak_ptr<ICollisionTrigger> trigger = manager.collisionTriggers.back();
            const bool raised = Global("runs") == std::to_string(point);
            EXPECT_EQ(error, raised ? "finaliser raised" : "");
            manager.ReleaseScene();
            ASSERT_EQ(Run("got = nil collectgarbage('collect')"), "");
            EXPECT_TRUE(trigger.expired()) << "the trigger lives on without a handle";
            LoadScene();
            if (!raised)
                break;
            raisedAt = point;
        }
        EXPECT_GE(raisedAt, 1) << "the handle's making allocates";
    }
    ASSERT_EQ(Run("chaining = false collectgarbage('setpause', 200) "
                  "collectgarbage('setstepmul', 200)"),
              "");
}

// A C++ allocation that fails while a callback's handle is made (the share the engine keeps
// for it) is Lua's memory error, left pending as the callback's own error would be: no C++
// exception crosses the Lua frames, none is left live behind the longjmp, no share or engine
// call is left over, and the trigger goes with its scene. The callback's name is found
// through the globals' __index, which arms the failure just before the handle is made.
TEST_F(CollisionTriggerTableTest, AFailedAllocationMakingACallbacksHandleIsAMemoryError)
{
    lua_pushcfunction(L, [](lua_State* state) {
        TestSupport::FailCxxAllocationAfter(int(luaL_checkinteger(state, 1)));
        return 0;
    });
    lua_setglobal(L, "failCxxAllocationAfter");
    ASSERT_EQ(Run("calls = 0\n"
                  "function touched(t) calls = calls + 1 end\n"
                  "setmetatable(_G, {__index = function(_, name)\n"
                  "  if name == 'touchedLate' then\n"
                  "    failCxxAllocationAfter(after)\n"
                  "    return touched\n"
                  "  end\n"
                  "end})"),
              "");
    LuaEngineState* state = MoxLua_EngineStateOf(L);
    ASSERT_NE(state, nullptr);
    int failedAt = -1;
    for (int after = 0; after <= 20; ++after)
    {
        SCOPED_TRACE(testing::Message() << "failing after " << after << " allocations");
        lua_pushinteger(L, after);
        lua_setglobal(L, "after");
        ASSERT_EQ(Run("Mox:AddCollisionTrigger('crate', 'ground', 'touchedLate')"), "");
        ASSERT_EQ(manager.collisionTriggers.size(), 1u);
        const std::weak_ptr<ICollisionTrigger> trigger = manager.collisionTriggers.back();
        const unsigned int failuresBefore = TestSupport::FailedCxxAllocations();
        for (int frame = 0; frame < 5; ++frame)
            world->Update(1.0f / 60.0f);
        TestSupport::FailCxxAllocationAfter(-1);
        const bool failed = TestSupport::FailedCxxAllocations() != failuresBefore;
        EXPECT_FALSE(std::current_exception()) << "an exception left live behind the raise";
        EXPECT_EQ(PendingError(L), failed ? "not enough memory" : "");
        EXPECT_EQ(state->engineCalls, 0u);
        EXPECT_EQ(Global("calls"), failed ? "0" : "1");
        // No handle is left, the one the script made included: no share may be.
        ASSERT_EQ(Run("calls = 0 collectgarbage('collect')"), "");
        EXPECT_TRUE(state->handleShares.empty()) << "a share left without its handle";
        EXPECT_FALSE(trigger.expired()) << "the scene lets its trigger go";
        manager.ReleaseScene();
        ASSERT_EQ(Run("collectgarbage('collect')"), "");
        EXPECT_TRUE(trigger.expired()) << "the trigger lives on after its scene";
        LoadScene();
        if (!failed)
            break;
        failedAt = after;
    }
    EXPECT_GE(failedAt, 0) << "making the handle allocates";
}

// A script can take the bindings' registry entry away: from then on no table is known by
// name, and a handle's finaliser still gives its share up, as it knows its handles by the
// metatable it keeps.
TEST_F(CollisionTriggerTableTest, TheFinaliserFindsItsHandlesWithoutTheBindings)
{
    ASSERT_EQ(Run("held = Mox:AddCollisionTrigger('crate', 'ground')"), "");
    ASSERT_EQ(manager.collisionTriggers.size(), 1u);
    const std::weak_ptr<ICollisionTrigger> trigger = manager.collisionTriggers.back();
    ASSERT_EQ(Run("local registry = debug.getregistry()\n"
                  "for key, value in pairs(registry) do\n"
                  "  if type(key) == 'userdata' and type(value) == 'function' then\n"
                  "    registry[key] = nil\n"
                  "  end\n"
                  "end\n"
                  "collectgarbage('collect')\n"
                  "held = nil\n"
                  "collectgarbage('collect')"),
              "");
    manager.ReleaseScene();
    EXPECT_TRUE(trigger.expired());
}

// When the engine ends, every trigger goes, also those held by handles whose finaliser
// never runs: one whose metatable the script stripped, and one a finaliser made while the
// state closed, which Lua never finalises.
TEST_F(CollisionTriggerTableTest, EveryTriggerGoesWithTheEngine)
{
    std::vector<std::weak_ptr<ICollisionTrigger>> made;
    lua_pushlightuserdata(L, &manager);
    lua_pushlightuserdata(L, &made);
    lua_pushcclosure(L, Observe, 2);
    lua_setglobal(L, "observe");
    ASSERT_EQ(Run("stripped = Mox:AddCollisionTrigger('crate', 'ground') observe()\n"
                  "debug.setmetatable(stripped, nil)\n"
                  "late = newproxy(true)\n"
                  "getmetatable(late).__gc = function()\n"
                  "  closing = Mox:AddCollisionTrigger('crate', 'ground') observe()\n"
                  "end"),
              "");
    engine.reset();
    EXPECT_EQ(made.size(), 2u) << "the finaliser made its trigger";
    EXPECT_EQ(Alive(made), 0u);
}

TEST_F(CollisionTriggerTableTest, FixedStepMustBeAPositiveNumber)
{
    struct Case
    {
        const char* snippet;
        bool accepted;
    };
    const Case cases[] = {
        {"Mox:SetPhysicsFixedTimeStep(0.01)", true},   {"Mox:SetPhysicsFixedTimeStep(0)", false},
        {"Mox:SetPhysicsFixedTimeStep(-1)", false},    {"Mox:SetPhysicsFixedTimeStep(0/0)", false},
        {"Mox:SetPhysicsFixedTimeStep(1/0)", false},   {"Mox:SetPhysicsFixedTimeStep('x')", false},
        {"Mox:SetPhysicsFixedTimeStep(1e-50)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        const std::string error = Run(c.snippet);
        if (c.accepted)
        {
            EXPECT_EQ(error, "");
        }
        else
        {
            EXPECT_NE(error.find("bad argument #1 to 'SetPhysicsFixedTimeStep'"), std::string::npos)
                << error;
        }
        EXPECT_EQ(world->GetFixedTimeStep(), 0.01f);
    }
}

TEST_F(CollisionTriggerTableTest, GravityTakesAVector)
{
    ASSERT_EQ(Run("Mox:SetPhysicsGravity(Vector.New(1, 2, 3))"), "");
    float gravity[3];
    const btVector3 g = world->GetBtWorld()->getGravity();
    gravity[0] = g.x();
    gravity[1] = g.y();
    gravity[2] = g.z();
    EXPECT_EQ(gravity[0], 1);
    EXPECT_EQ(gravity[2], 3);
    const std::string error = Run("Mox:SetPhysicsGravity(Mox)");
    EXPECT_NE(error.find("bad argument #1 to 'SetPhysicsGravity' (Vector expected"),
              std::string::npos)
        << error;
}

} // namespace
} // namespace Mox
