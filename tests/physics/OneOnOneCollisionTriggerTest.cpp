/*
 * Tests OneOnOneCollisionTrigger inside a real engine script state. Each test makes a trigger on
 * motion states a and b that names a script function, then drives it with Update. Update calls the
 * trigger in the order the world uses: PreProcess, then Process for each manifold of a sub-step,
 * then EndSubStep, then Action, then PostProcess. Afterwards the test checks HasContact and the
 * script's `calls` counter.
 */
#include "physics/OneOnOneCollisionTrigger.h"

#include "lua/LuaBinding.h"
#include "lua/LuaEngineState.h"
#include "physics/PhysicsMotionState.h"
#include "script/MoxCollisionTriggerTable.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Mox {
namespace {

// A real engine script state with the CollisionTrigger table and a global `hit` that counts
// its calls and keeps the handle it got.
class OneOnOneCollisionTriggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        L = MoxLua_NewEngineState();
        ASSERT_NE(L, nullptr);
        luaopen_MoxCollisionTrigger(L);
        ASSERT_EQ(luaL_dostring(L, "calls = 0\n"
                                   "function hit(t) calls = calls + 1; last = t end"),
                  0);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp still runs TearDown, so L may be null here.
        if (L)
            MoxLua_CloseEngineState(L);
    }

    int Calls()
    {
        lua_getglobal(L, "calls");
        // A missing or non-number `calls` reads as 0.
        const int calls = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return calls;
    }

    // One physics update as the world drives an active trigger: the manifolds of its one
    // sub-step (pairs of motion states), or no sub-step at all, then Action and
    // PostProcess.
    void Update(ICollisionTrigger& trigger,
                const std::vector<std::pair<PhysicsMotionState*, PhysicsMotionState*>>& manifolds,
                bool stepped = true)
    {
        // An inactive trigger gets none of the calls, so its HasContact keeps the answer from its
        // last active update.
        if (!trigger.IsActive())
            return;
        trigger.PreProcess();
        if (stepped)
        {
            for (const auto& manifold : manifolds)
                trigger.Process(manifold.first, manifold.second, 0.0f);
            // EndSubStep runs only when a sub-step happened. A '.' update skips both the manifolds
            // and EndSubStep.
            trigger.EndSubStep();
        }
        trigger.Action();
        trigger.PostProcess();
    }

    lua_State* L = nullptr;
    PhysicsMotionState a{nullptr, nullptr, CString("a")};
    PhysicsMotionState b{nullptr, nullptr, CString("b")};
    PhysicsMotionState other{nullptr, nullptr, CString("other")};
};

TEST_F(OneOnOneCollisionTriggerTest, EitherOrderOfThePairCountsAndOthersDoNot)
{
    auto trigger = OneOnOneCollisionTrigger::Create(&a, &b, CString("hit"), L);
    // Manifolds that hold only one of the pair, or a null motion state, are ignored.
    Update(*trigger, {{&a, &other}, {&other, &b}, {nullptr, &a}});
    EXPECT_FALSE(trigger->HasContact());
    EXPECT_EQ(Calls(), 0);
    Update(*trigger, {{&b, &a}});
    EXPECT_TRUE(trigger->HasContact()) << "a manifold of (B, A) counts as (A, B)";
    EXPECT_EQ(Calls(), 1);
    // `last` is the handle that hit received, so its methods can be reached from the script.
    ASSERT_EQ(luaL_dostring(L, "active = last:IsActive(); touching = last:HasContact()"), 0);
    lua_getglobal(L, "touching");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(OneOnOneCollisionTriggerTest, CallsOncePerRunOfTouchingUpdates)
{
    struct Case
    {
        const char* name;
        // Per update: 'T' a sub-step with the pair's manifold, '-' a sub-step without it,
        // '.' no sub-step (a frame shorter than the fixed step).
        const char* updates;
        int calls;
    };
    const Case cases[] = {
        {"five touching updates", "TTTTT", 1},
        {"a gap between two contacts", "TT-T", 2},
        {"never touching", "--", 0},
        {"updates without a sub-step inside a contact", "T.T..T.T", 1},
        {"a gap after an update without a sub-step", "T.-T", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case makes a new trigger, so the counter must be reset to zero first.
        ASSERT_EQ(luaL_dostring(L, "calls = 0"), 0);
        auto trigger = OneOnOneCollisionTrigger::Create(&a, &b, CString("hit"), L);
        for (const char* update = c.updates; *update; ++update)
        {
            if (*update == 'T')
                Update(*trigger, {{&a, &b}});
            else
                Update(*trigger, {}, *update == '-');
            // Trace of "T.-T": the first 'T' makes the first call. '.' reports no contact but does
            // not end the run. '-' has a sub-step without the pair, which ends the run. The last
            // 'T' then makes a second call, for 2.
            EXPECT_EQ(trigger->HasContact(), *update == 'T');
        }
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(OneOnOneCollisionTriggerTest, InactiveOrNamelessTriggersCallNothing)
{
    // An empty name still tracks contact, so the trigger can be polled.
    auto polled = OneOnOneCollisionTrigger::Create(&a, &b, CString(""), L);
    Update(*polled, {{&a, &b}});
    EXPECT_TRUE(polled->HasContact());
    EXPECT_EQ(Calls(), 0) << "an empty name calls no function";

    auto trigger = OneOnOneCollisionTrigger::Create(&a, &b, CString("hit"), L);
    Update(*trigger, {{&a, &b}});
    EXPECT_EQ(Calls(), 1);
    trigger->SetActive(false);
    Update(*trigger, {});
    EXPECT_TRUE(trigger->HasContact()) << "an inactive trigger keeps its last answer";
    trigger->SetActive(true);
    Update(*trigger, {{&a, &b}});
    // Contact that carries on across the pause continues the same run, so hit is not called again.
    EXPECT_EQ(Calls(), 1) << "the contact was reported before the pause";
}

} // namespace
} // namespace Mox
