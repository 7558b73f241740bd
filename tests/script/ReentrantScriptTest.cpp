#include "EngineObjectsFixture.h"
#include "render/gl/GLRenderManager.h"
#include "support/GLFrameFixture.h"
#include "support/LuaSnippets.h"
#include "support/PhysicsLevel.h"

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

} // namespace
} // namespace Mox
