#include "EngineObjectsFixture.h"
#include "lua/LuaEngineState.h"
#include "render/gl/GLRenderManager.h"
#include "support/GLFrameFixture.h"
#include "support/LuaSnippets.h"
#include "support/PanicExit.h"
#include "support/PhysicsLevel.h"
#include "support/ReplacedNew.h"

#include <exception>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace Mox {
namespace {

// The scene "reentry" in "reentry.y3d", beside the engine objects' media: a static floor
// drawn with the material "ground", a car (node and body "car", with the attributes
// "label" and "points") on four wheel nodes, a crate above the floor, a body "ghost" with
// no node, and the camera "eye"; the car's settings are "car.txt".
constexpr char kReentryLevel[] = R"(file reentry.y3d
texture grass
  type 1
  checker 8 8 0x4E8A3AFF 0x5F9E48FF 4
material ground
  base grass
mesh floor-mesh
  quad ground -10 -10 10 10 0.5
geometry floor
  draws floor-mesh
  position 0 0 -1
physics-node floor
  mass 0
  shape floor-box
box-shape floor-box
  position 0 0 -1
  size 400 400 2
group car
  position 0 0 1.5
  attr string label hello
  attr int points 5
group wheelFL
  position -0.9 1.5 1.2
group wheelFR
  position 0.9 1.5 1.2
group wheelRL
  position -0.9 -1.5 1.2
group wheelRR
  position 0.9 -1.5 1.2
physics-node car
  mass 800
  shape car-box
box-shape car-box
  position 0 0 1.5
  size 2 4 1
group crate
  position 6 0 2
physics-node crate
  mass 1
  shape crate-box
box-shape crate-box
  position 6 0 2
  size 1 1 1
physics-node ghost
  mass 1
  shape ghost-box
box-shape ghost-box
  position -6 0 2
  size 1 1 1
camera eye
  position 0 -20 2
scene reentry
  child eye floor car wheelFL wheelFR wheelRL wheelRR crate
  physics floor car crate ghost
settings car.txt
  set chassis car
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
  set frontTireRadius 0.4
  set rearTireRadius 0.4
  set frontSuspensionHeight 0.6
  set rearSuspensionHeight 0.6
  set gasPower 800
  set reversePower 400
  set breakPower 50
  set turn 0.4
)";

// Script helpers. arm(action) makes the collector finish a whole cycle at every allocation
// and run `action` from a finaliser each time, until disarm(); the finaliser makes the next
// one's proxy, so every cycle has one. fresh() loads the scene anew and answers a receiver
// list per table, made unarmed.
constexpr char kHelpers[] = R"(
local chain = newproxy(true)
getmetatable(chain).__gc = function(proxy)
  if armed then
    actions = actions + 1
    armed()
  end
  if chained then newproxy(proxy) end
end
chained = true
chain = nil
actions = 0

function arm(action)
  collectgarbage('setpause', 0)
  collectgarbage('setstepmul', 1e9)
  collectgarbage()
  armed = action
end

function disarm()
  armed = nil
  collectgarbage('setpause', 200)
  collectgarbage('setstepmul', 200)
end

sound = Mox:CreateSound('tone')

function fresh()
  Mox:ReleaseScene()
  assert(Mox:LoadScene('reentry'))
  local objects = {
    GameObject = {Mox:GetGameObject('car'), Mox:GetGameObject('wheelFL'),
                  Mox:GetGameObject('eye'), Mox:GetGameObject('ghost'), Mox:GetRoot()},
    LuaMaterial = {Mox:GetMaterial('ground')},
    CollisionTrigger = {Mox:AddCollisionTrigger('crate', 'floor', 'touched')},
    PhysicsCar = {Mox:LoadPhysicsCarFromSettings('car.txt')},
    Sound = {sound},
    MoxEngine = {Mox},
  }
  for table, receivers in pairs(objects) do
    assert(#receivers > 0 and receivers[1], table)
  end
  return objects
end
function touched() end
)";

// The arguments of every row, after its receiver, that takes or gives a scene object;
// OBJECT stands for a fresh scene object. `false` marks an engine row that takes and gives
// none, called elsewhere. Every row of the tables must have its line, so that a row added
// later is thought about here.
constexpr char kRowArguments[] = R"(
OBJECT = {}
local v = Vector.New(0, 0, 1)
rowArguments = {
  GameObject = {
    GetLocal = {}, GetWorld = {}, SetLocal = {Matrix.New()}, GetLocalPosition = {},
    GetWorldPosition = {}, GetChildCount = {}, GetChild = {0}, GetParent = {},
    SetParent = {OBJECT}, GetChildren = {}, GetName = {}, SetName = {12345}, IsVisible = {},
    SetVisible = {true}, SetAttribute = {'label', 67890}, GetAttribute = {'label'},
    GetLinearVelocity = {}, GetAngularVelocity = {}, SetLinearVelocity = {v},
    SetAngularVelocity = {v}, SetLinearFactor = {v}, SetAngularFactor = {v},
    DeactivateSleeping = {}, SendToSleep = {}, SetKinematic = {}, IsGroup = {}, IsCamera = {},
    IsGeometry = {}, IsRigidBody = {}, SetProjection = {60, 1, 100},
    SetOffAxisProjection = {v, v, v, v, 1, 100},
  },
  LuaMaterial = {SetTextureMatrix = {Matrix.New(), 0}},
  CollisionTrigger = {IsActive = {}, SetActive = {1}, HasContact = {}},
  PhysicsCar = {
    Forward = {}, Backward = {}, Stop = {}, Brake = {}, Steer = {0.5}, SetRollLimit = {1},
    SetPower = {1, 1}, GetSpeed = {}, HasGroundContact = {},
  },
  Sound = {
    Play = {}, Stop = {}, SetPosition = {1, 2, 3}, SetReferenceDistance = {1},
    SetRollOffFactor = {1}, SetGain = {1}, SetPitch = {1}, AttachToGameObject = {OBJECT},
    SetCullDistance = {1}, IsPlaying = {},
  },
  MoxEngine = {
    LoadScene = {'reentry'}, StartLoadScene = {'reentry'}, ContinueLoadScene = {},
    ReleaseScene = {}, LoadPhysicsCarFromSettings = {'car.txt'}, GetRoot = {},
    GetGameObjects = {}, GetGameObject = {'car'}, GetScreenCoords = {OBJECT},
    GetCurrentCamera = {}, GetMaterial = {'ground'},
    AddCollisionTrigger = {'crate', 'floor', 'touched'}, SetPhysicsGravity = {v},
    SetPhysicsFixedTimeStep = {0.01}, AddSoundCollisionTrigger = {'crate', 'tone'},
    PausePhysics = {}, ResumePhysics = {},
    GetDeviceRotation = false, GetOrientedDeviceRotation = false,
    GetFilteredDeviceRotation = false, GetOrientedFilteredDeviceRotation = false,
    SetCanvasRotation = false, SetDeviceOrientation = false,
    SetAllowedAutoOrientations = false, EnableFog = false, DisableFog = false,
    SetFogColor = false, SetFogStart = false, SetFogEnd = false, SetClearColor = false,
    GetAccelerometerVector = false, GetElapsedTime = false, Print = false,
    AddImageResource = false, AddFontResource = false, AddGuiView = false,
    CreateGuiImage = false, CreateGuiLabel = false, CreateGuiButton = false,
    CreateGuiTextBox = false, AddSoundResource = false, CreateSound = false,
    CreateSoundQueue = false, SetMasterGain = false, ImportScript = false, SaveToFile = false,
    LoadFromFile = false, GetMediaPath = false, OpenURL = false, GetDeviceName = false,
    IsPad = false,
  },
}
)";

// Calls every row of every table, from the tables themselves, on each receiver that fresh()
// makes: once unarmed, where the first receiver's call must succeed, then with the action
// `action` armed. Handles a release made stale are checked: their use must be refused;
// a collision trigger's handle keeps its trigger, and must still answer.
// Iterators that rows answer are called armed too.
constexpr char kCallEveryRow[] = R"(
local staleProbes = {
  GameObject = function(h) return h:GetName() end,
  LuaMaterial = function(h) return h:SetTextureMatrix(Matrix.New()) end,
  PhysicsCar = function(h) return h:GetSpeed() end,
}

local function resolve(arguments, objects)
  local resolved = {}
  for index, argument in ipairs(arguments) do
    resolved[index] = argument == OBJECT and objects.GameObject[1] or argument
  end
  return resolved
end

-- A value answered by an armed call: a handle of a released scene must be stale.
local function checkAnswer(value, row)
  if type(value) == 'userdata' and getmetatable(value) == CollisionTrigger then
    local ok, message = pcall(value.IsActive, value)
    assert(ok, row .. ' answered a dead CollisionTrigger: ' .. tostring(message))
  end
  for table, probe in pairs(staleProbes) do
    if releases and type(value) == 'userdata' and getmetatable(value) == _G[table] then
      local ok, message = pcall(probe, value)
      staleHandles = staleHandles + 1
      assert(not ok and message:find('was released with its scene'),
             row .. ' answered a live ' .. table .. ': ' .. tostring(message))
    end
  end
end

local function callArmed(action, row, method, receiver, arguments)
  arm(action)
  local results = {pcall(method, receiver, unpack(arguments))}
  disarm()
  for index = 2, #results do
    local value = results[index]
    if type(value) == 'function' then
      arm(action)
      local ok, answer = pcall(value)
      disarm()
      if ok then checkAnswer(answer, row .. ' iterator') end
    elseif results[1] then
      checkAnswer(value, row)
    end
  end
end

function callEveryRow(action)
  calls, staleHandles, actions = 0, 0, 0
  for table, rows in pairs(rowArguments) do
    for row in pairs(_G[table]) do
      assert(rows[row] ~= nil, table .. '.' .. row .. ' has no line in rowArguments')
    end
    for row, arguments in pairs(rows) do
      local method = _G[table][row]
      assert(method, table .. '.' .. row .. ' is no row')
      if arguments then
        local name = table .. '.' .. row
        local objects = fresh()
        local ok, message = pcall(method, objects[table][1], unpack(resolve(arguments, objects)))
        assert(ok, name .. ' failed unarmed: ' .. tostring(message))
        for index = 1, #objects[table] do
          local objects = fresh()
          callArmed(action, name, method, objects[table][index], resolve(arguments, objects))
          calls = calls + 1
        end
      end
    end
  end
end
)";

// The engine objects and the level above, with the helpers loaded.
class ReentrantScriptTest : public TestSupport::EngineObjectsFixture
{
protected:
    void SetUp() override
    {
        EngineObjectsFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(TestSupport::WritePhysicsDescription(kReentryLevel, Dir(), error)) << error;
        testing::internal::CaptureStdout();
        manager->SetMediaPath(CString(Dir().c_str()), false);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(Run(kHelpers), "");
    }
};

// A finaliser that releases the scene, or loads it, at every allocation of every row that
// takes or gives a scene object: nothing freed is read (the sanitizer build watches), and
// every handle a release has overtaken is refused, but a collision trigger's, which
// answers.
TEST_F(ReentrantScriptTest, AFinaliserThatChangesTheSceneInsideEveryRow)
{
    struct Case
    {
        const char* name;
        const char* setUp; // run first: defines `action`; `releases` when it releases
    };
    const Case cases[] = {
        {"release", "releases = true action = function() Mox:ReleaseScene() end"},
        {"release, then load",
         "releases = true\n"
         "action = function() Mox:ReleaseScene() pcall(Mox.LoadScene, Mox, 'reentry') end"},
        {"load", "releases = false action = function() Mox:LoadScene('reentry') end"},
        // A metamethod this time: the finaliser reads a global that is not there.
        {"__index on _G", "releases = true\n"
                          "setmetatable(_G, {__index = function(_, key)\n"
                          "  if key == 'missing' then Mox:ReleaseScene() end\n"
                          "end})\n"
                          "action = function() return missing end"},
    };
    ASSERT_EQ(Run(kRowArguments), "");
    ASSERT_EQ(Run(kCallEveryRow), "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(c.setUp), "");
        testing::internal::CaptureStdout();
        const std::string error = Run("callEveryRow(action)");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, "");
        const double calls = TestSupport::LuaNumber(L, "calls");
        EXPECT_GT(calls, 80);
        EXPECT_GT(TestSupport::LuaNumber(L, "actions"), calls);
        if (TestSupport::LuaNumber(L, "releases and 1 or 0") == 1)
        {
            EXPECT_GE(TestSupport::LuaNumber(L, "staleHandles"), 8);
        }
        EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
    }
}

// The same in any build, sanitizer or not: a node found while a finaliser releases its
// scene comes back as a stale handle, and the release has happened once the row returns.
TEST_F(ReentrantScriptTest, AHandleMadeWhileAFinaliserReleasesIsStale)
{
    ASSERT_EQ(Run("assert(Mox:LoadScene('reentry'))\n"
                  "arm(function() Mox:ReleaseScene() end)\n"
                  "crate = Mox:GetGameObject('crate')\n"
                  "material = Mox:GetMaterial('ground')\n"
                  "disarm()\n"
                  "gone = Mox:GetRoot() == nil"),
              "");
    EXPECT_EQ(Evaluate("gone"), "true");
    EXPECT_EQ(Evaluate("select(2, pcall(crate.GetName, crate))"),
              "GameObject \"crate\" was released with its scene");
    EXPECT_NE(Evaluate("select(2, pcall(material.SetTextureMatrix, material, Matrix.New()))")
                  .find("was released with its scene"),
              std::string::npos);
}

// A script that puts its own threads in every registry slot holding one, makes a button and
// a trigger, then puts new ones there and lets the first be collected, still gets their
// callbacks, on the main thread.
TEST_F(ReentrantScriptTest, ThreadsPutInTheRegistryNeverTakeTheMainThreadsPlace)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run("local function swapThreads()\n"
                  "  local registry = debug.getregistry()\n"
                  "  for key, value in pairs(registry) do\n"
                  "    if type(value) == 'thread' then\n"
                  "      registry[key] = coroutine.create(function() end)\n"
                  "    end\n"
                  "  end\n"
                  "  collectgarbage()\n"
                  "end\n"
                  "swapThreads()\n"
                  "function update() end\n"
                  "function pressed() presses = (presses or 0) + 1 end\n"
                  "function landed() landings = (landings or 0) + 1 end\n"
                  "coroutine.wrap(function()\n"
                  "  Mox:AddImageResource('100x50.png')\n"
                  "  local view = Mox:AddGuiView()\n"
                  "  local button = Mox:CreateGuiButton('100x50.png')\n"
                  "  view:AddItem(button) view:AddChild(button)\n"
                  "  button:SetOnTouchDown('pressed')\n"
                  "  assert(Mox:LoadScene('reentry'))\n"
                  "  Mox:AddCollisionTrigger('crate', 'floor', 'landed')\n"
                  "end)()\n"
                  "swapThreads()"),
              "");
    testing::internal::GetCapturedStdout();
    manager->LayoutGuiViews();
    const float point[2] = {50, 25};
    manager->OnTouchDown(point, 2);
    manager->OnTouchUp(nullptr, 0);
    for (int frame = 0; frame < 90; ++frame)
        DrawGLFrame(*gl, *manager);
    manager->GetMoxLua()->RaisePendingError();
    EXPECT_EQ(Evaluate("presses"), "1");
    EXPECT_EQ(Evaluate("landings"), "1");
}

// An error that Lua's parser catches, raised inside an engine call by a load's reader or by a
// finaliser run as loadstring parses, leaves no engine call running: a release from update
// that follows frees the scene at once, and a load loads.
TEST_F(ReentrantScriptTest, AnErrorTheParserCaughtLeavesTheSceneFreeToChange)
{
    struct Case
    {
        const char* name;
        const char* parse; // the body of parse(), which answers load's two results
    };
    const Case cases[] = {
        {"a reader whose row raises", "return load(function() return Mox:GetGameObject() end)"},
        {"a finaliser whose row raises as loadstring parses",
         "collectgarbage()\n"
         "collectgarbage('stop')\n"
         "local proxy = newproxy(true)\n"
         "getmetatable(proxy).__gc = function() Mox:GetGameObject() end\n"
         "proxy = nil\n"
         "local stepmul = collectgarbage('setstepmul', 100000000)\n"
         "collectgarbage('restart')\n"
         "local chunk, message = loadstring('return 1')\n"
         "collectgarbage('setstepmul', stepmul)\n"
         "return chunk, message"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(std::string("assert(Mox:LoadScene('reentry'))\n"
                                  "function parse()\n") +
                      c.parse +
                      "\nend\n"
                      "function update()\n"
                      "  chunk, message = parse()\n"
                      "  Mox:ReleaseScene()\n"
                      "  gone = Mox:GetRoot() == nil\n"
                      "  loaded = select(2, pcall(Mox.LoadScene, Mox, 'reentry'))\n"
                      "end"),
                  "");
        ASSERT_EQ(manager->GetMoxLua()->Update(), 0);
        EXPECT_EQ(Evaluate("chunk"), "nil");
        EXPECT_NE(Evaluate("message").find("bad argument #1 to 'GetGameObject'"),
                  std::string::npos);
        EXPECT_EQ(Evaluate("gone"), "true");
        EXPECT_EQ(Evaluate("loaded"), "true");
        EXPECT_EQ(Evaluate("Mox:GetGameObject('crate') ~= nil"), "true");
        EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
    }
}

// A finaliser that renames the node and replaces its text attribute at every allocation,
// from a short text to a long one and back: GetName and GetAttribute answer one whole text,
// the old or the new, never one cut to the other's length nor bytes a rename freed.
TEST_F(ReentrantScriptTest, ATextAFinaliserReplacesIsAnsweredWhole)
{
    ASSERT_EQ(Run("assert(Mox:LoadScene('reentry'))\n"
                  "car = Mox:GetGameObject('car')\n"
                  "texts = {short = 'a', long = string.rep('long name ', 8)}\n"
                  "function replace()\n"
                  "  flip = not flip\n"
                  "  local text = flip and texts.long or texts.short\n"
                  "  car:SetName(text)\n"
                  "  car:SetAttribute('label', text)\n"
                  "end\n"
                  "function isText(answer)\n"
                  "  return answer == texts.short or answer == texts.long\n"
                  "end\n"
                  "wrong = {}\n"
                  "for round = 1, 20 do\n"
                  "  arm(replace)\n"
                  "  local name = car:GetName()\n"
                  "  local label = car:GetAttribute('label')\n"
                  "  disarm()\n"
                  "  if not isText(name) then wrong[#wrong + 1] = 'name ' .. name end\n"
                  "  if not isText(label) then wrong[#wrong + 1] = 'label ' .. label end\n"
                  "end"),
              "");
    EXPECT_GE(TestSupport::LuaNumber(L, "actions"), 40);
    EXPECT_EQ(Evaluate("table.concat(wrong, ', ')"), "");
}

// The iterators of GetChildren and GetGameObjects make their handles as engine calls: a
// finaliser that releases the scene meanwhile leaves a stale handle, refused on use, and
// the scene is gone once the step has returned.
TEST_F(ReentrantScriptTest, AnIteratorStepThatAFinaliserReleasesAnswersAStaleHandle)
{
    const char* const iterators[] = {"Mox:GetRoot():GetChildren()", "Mox:GetGameObjects()"};
    for (const char* iterator : iterators)
    {
        SCOPED_TRACE(iterator);
        ASSERT_EQ(Run(std::string("assert(Mox:LoadScene('reentry'))\n"
                                  "local step = ") +
                      iterator +
                      "\n"
                      "arm(function() Mox:ReleaseScene() end)\n"
                      "object = step()\n"
                      "disarm()\n"
                      "gone = Mox:GetRoot() == nil\n"
                      "used, message = pcall(object.GetChildCount, object)"),
                  "");
        EXPECT_EQ(Evaluate("gone"), "true");
        EXPECT_EQ(Evaluate("used"), "false");
        EXPECT_NE(Evaluate("message").find("was released with its scene"), std::string::npos);
    }
}

// A load asked for while a release waits for the running engine call is refused: the
// release would free the new scene the moment the call returned.
TEST_F(ReentrantScriptTest, ALoadWhileAReleaseWaitsIsRefused)
{
    const char* const loads[] = {"Mox:LoadScene('reentry')", "Mox:StartLoadScene('reentry')",
                                 "Mox:ContinueLoadScene()"};
    for (const char* load : loads)
    {
        SCOPED_TRACE(load);
        ASSERT_EQ(Run(std::string("assert(Mox:LoadScene('reentry'))\n"
                                  "car = Mox:GetGameObject('car')\n"
                                  "loads = {}\n"
                                  "arm(function()\n"
                                  "  Mox:ReleaseScene()\n"
                                  "  loads[#loads + 1] = {pcall(function() return ") +
                      load +
                      " end)}\n"
                      "end)\n"
                      "car:GetName()\n"
                      "disarm()\n"
                      "first = loads[1]\n"
                      "gone = Mox:GetRoot() == nil"),
                  "");
        EXPECT_EQ(Evaluate("first[1]"), "false");
        EXPECT_NE(Evaluate("first[2]")
                      .find("a scene released during an engine call is freed "
                            "when that call returns: load the next one after it"),
                  std::string::npos);
        EXPECT_EQ(Evaluate("gone"), "true");
    }
}

// failCxxAllocationAfter(n) makes the C++ allocation after n more fail, once; failures()
// answers how many have failed so far.
void RegisterFailingNew(lua_State* L)
{
    lua_pushcfunction(L, [](lua_State* state) {
        TestSupport::FailCxxAllocationAfter(int(luaL_checkinteger(state, 1)));
        return 0;
    });
    lua_setglobal(L, "failCxxAllocationAfter");
    lua_pushcfunction(L, [](lua_State* state) {
        lua_pushinteger(state, lua_Integer(TestSupport::FailedCxxAllocations()));
        return 1;
    });
    lua_setglobal(L, "failures");
}

// A C++ allocation that fails inside a row, whichever of the row's it is, is Lua's memory
// error, which pcall catches; the row works again afterwards and no engine call is left.
TEST_F(ReentrantScriptTest, AFailedCxxAllocationInARowIsAMemoryError)
{
    RegisterFailingNew(L);
    ASSERT_EQ(Run("assert(Mox:LoadScene('reentry'))\n"
                  "car = Mox:GetGameObject('car')\n"
                  "function failEach(row, ...)\n"
                  "  local failed = 0\n"
                  "  for after = 0, 1000 do\n"
                  "    local before = failures()\n"
                  "    failCxxAllocationAfter(after)\n"
                  "    local ok, message = pcall(row, ...)\n"
                  "    failCxxAllocationAfter(-1)\n"
                  "    if failures() == before then\n"
                  "      assert(ok, message)\n"
                  "      return failed\n"
                  "    end\n"
                  "    assert(not ok and message == 'not enough memory', tostring(message))\n"
                  "    failed = failed + 1\n"
                  "  end\n"
                  "  error('more than 1000 allocations')\n"
                  "end"),
              "");
    // Each row's C++ allocations are made to fail in turn, until the row makes no more.
    const char* const rows[] = {
        "Mox.GetGameObject, Mox, 'car'",
        // Among them the trigger, its shared count and its place in the world.
        "Mox.AddCollisionTrigger, Mox, 'crate', 'floor', 'touched'",
        "Mox.CreateSoundQueue, Mox, 'tone', 'tone'",
        "car.SetAttribute, car, 'label', 'a longer label'",
        "Mox.CreateGuiLabel, Mox, 'no font', 100",
    };
    for (const char* row : rows)
    {
        SCOPED_TRACE(row);
        testing::internal::CaptureStdout();
        const std::string error = Run(std::string("failed = failEach(") + row + ")");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(error, "");
        EXPECT_GT(TestSupport::LuaNumber(L, "failed"), 0);
        EXPECT_EQ(MoxLua_EngineStateOf(L)->engineCalls, 0u);
        // Raised once the catch block was left: a raise from inside it would leave the
        // exception live, caught for good, behind the longjmp.
        EXPECT_FALSE(std::current_exception());
    }
    // A scene-change row, which is no engine call: its name's copy.
    EXPECT_EQ(Evaluate("select(2, pcall(function() failCxxAllocationAfter(0) "
                       "return Mox:LoadScene('reentry') end))"),
              "not enough memory");
    EXPECT_EQ(Evaluate("Mox:LoadScene('reentry')"), "true");
}

// Uncaught, it ends the game as a script error does.
TEST_F(ReentrantScriptTest, AFailedCxxAllocationOutsideAnyPcallEndsTheGame)
{
    RegisterFailingNew(L);
    ASSERT_EQ(Run("assert(Mox:LoadScene('reentry'))\n"
                  "function update() failCxxAllocationAfter(0) Mox:GetGameObject('car') end"),
              "");
    TestSupport::ExpectPanicEnd([this]() { manager->GetMoxLua()->Update(); }, "not enough memory");
}

} // namespace
} // namespace Mox
