#include "script/MoxGameObjectTable.h"
#include "ScriptFolder.h"
#include "physics/PhysicsWorld.h"
#include "render/gl/GLRenderManager.h"
#include "scene/Camera.h"
#include "script/GameObject.h"
#include "script/MoxLua.h"
#include "support/LuaSnippets.h"
#include "y3dwrite/Y3DDescription.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace Mox {
namespace {

// A scene "level" written by the fixture writer: a camera at the origin looking down
// -z, a stage 5 units in front of it holding a geometry node and a hidden group, and a
// lamp above the stage. The stage carries one attribute of every kind.
constexpr char kLevel[] = "file world.y3d\n"
                          "scene level\n"
                          "  child camera stage lamp\n"
                          "camera camera\n"
                          "group stage\n"
                          "  position 0 0 -5\n"
                          "  child crate floor\n"
                          "  attr int lives 3\n"
                          "  attr float speed -0.5\n"
                          "  attr bool armed 1\n"
                          "  attr string title \"the gate\"\n"
                          "  attr blob extra xyz\n"
                          "  attr 99 odd\n"
                          "  attr int lives 4\n"
                          "geometry crate\n"
                          "  position 1 0 0\n"
                          "group floor\n"
                          "  hidden\n"
                          "group lamp\n"
                          "  position 0 1 -5\n"
                          "group behind\n"
                          "  position 0 0 5\n"
                          "scene other\n"
                          "  child behind\n"
                          // The same nodes with real bodies: on the stage, on the crate (a
                          // child of the stage, so its local and world positions differ),
                          // and two without a node, which carry attributes of their own.
                          "scene physical\n"
                          "  child camera stage lamp\n"
                          "  physics stage crate ball rock\n"
                          "physics-node stage\n"
                          "  shape unit-box\n"
                          "  attr int bodyOnly 1\n"
                          "physics-node crate\n"
                          "  shape unit-box\n"
                          "physics-node ball\n"
                          "  shape ball-box\n"
                          "  attr int score 9\n"
                          "  attr string colour red\n"
                          "physics-node rock\n"
                          "  shape rock-box\n"
                          "box-shape unit-box\n"
                          "  size 1 1 1\n"
                          "box-shape ball-box\n"
                          "  position 4 5 6\n"
                          "  size 1 1 1\n"
                          "box-shape rock-box\n"
                          "  position 7 5 6\n"
                          "  size 1 1 1\n";

struct Case
{
    const char* expression;
    const char* expected;
};

// Scripts on handles of real nodes loaded from a written scene, through the real
// bindings of a GL render manager (whose script-side calls make no GL calls). Lua numbers
// the arguments of a call with the colon from after the receiver.
class MoxGameObjectTableTest : public TestSupport::ScriptFolder
{
protected:
    void SetUp() override
    {
        ScriptFolder::SetUp();
        IRenderManager::deviceWidth = 320;
        IRenderManager::deviceHeight = 480;
        IRenderManager::aspect = 320.0f / 480.0f;
        Y3DFolderSpec folder;
        std::string error;
        ASSERT_TRUE(Y3DParseDescription(kLevel, Dir(), folder, error)) << error;
        ASSERT_TRUE(Y3DWriter().WriteFolder(folder, Dir(), error)) << error;
        manager = std::make_unique<GLRenderManager>();
        manager->SetMediaPath(CString(Dir().c_str()), false);
        manager->GetMoxLua()->LoadLibs();
        L = manager->GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
        ASSERT_EQ(Run("function show(v) return v.x .. ',' .. v.y .. ',' .. v.z end\n"
                      "function names(iterator)\n"
                      "  local list = {}\n"
                      "  for object in iterator do list[#list + 1] = object:GetName() end\n"
                      "  return table.concat(list, ',')\n"
                      "end\n"
                      "assert(Mox:LoadScene('" +
                      SceneName() +
                      "'))\n"
                      "root = Mox:GetRoot()\n"
                      "stage = Mox:GetGameObject('stage')\n"
                      "crate = Mox:GetGameObject('crate')\n"
                      "floor = Mox:GetGameObject('floor')\n"
                      "lamp = Mox:GetGameObject('lamp')\n"
                      "camera = Mox:GetCurrentCamera()\n"),
                  "");
    }

    void TearDown() override
    {
        manager.reset();
        ScriptFolder::TearDown();
    }

    virtual std::string SceneName() const { return "level"; }

    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }

    std::string Evaluate(const std::string& expression)
    {
        return TestSupport::EvaluateLua(L, expression);
    }

    void ExpectCases(const Case* begin, const Case* end)
    {
        for (const Case* c = begin; c != end; ++c)
        {
            SCOPED_TRACE(c->expression);
            const std::string actual = Evaluate(c->expression);
            const std::string expected = c->expected;
            if (expected.rfind("error: ", 0) == 0)
                EXPECT_NE(actual.find(expected.substr(7)), std::string::npos) << actual;
            else
                EXPECT_EQ(actual, expected);
        }
    }

    template <size_t count> void ExpectCases(const Case (&cases)[count])
    {
        ExpectCases(cases, cases + count);
    }

    std::unique_ptr<GLRenderManager> manager;
    lua_State* L = nullptr;
};

TEST_F(MoxGameObjectTableTest, TheEngineMakesHandlesOnNodes)
{
    const Case cases[] = {
        {"root:GetName()", "level"},
        {"stage:GetName()", "stage"},
        {"camera:GetName()", "camera"},
        {"Mox:GetGameObject('nothing')", "nil"},
        {"Mox:GetGameObject(7)", "nil"},
        // Every call makes a new handle.
        {"Mox:GetRoot() == root", "false"},
        {"getmetatable(stage) == GameObject", "true"},
        {"names(Mox:GetGameObjects())", "camera,stage,lamp"},
        {"GameObject.GetName(Mox)",
         "error: bad argument #1 to 'GetName' (GameObject expected, got userdata)"},
        {"stage.GetName()", "error: (GameObject expected, got no value)"},
        {"Mox.GetRoot(stage)", "error: (MoxEngine expected, got userdata)"},
        {"Mox:GetGameObject()", "error: (string expected, got no value)"},
        {"getmetatable(stage).GetName == GameObject.GetName", "true"},
    };
    ExpectCases(cases);
}

TEST_F(MoxGameObjectTableTest, ParentsAndChildren)
{
    const Case cases[] = {
        {"root:GetChildCount()", "3"},
        {"stage:GetChildCount()", "2"},
        {"crate:GetChildCount()", "0"},
        {"root:GetChild(0):GetName()", "camera"},
        {"root:GetChild(2):GetName()", "lamp"},
        {"root:GetChild(-1)", "nil"},
        {"root:GetChild(3)", "nil"},
        {"root:GetChild(root:GetChildCount())", "nil"},
        {"root:GetChild(1.9):GetName()", "stage"},
        {"root:GetChild('x')",
         "error: bad argument #1 to 'GetChild' (number expected, got string)"},
        {"crate:GetParent():GetName()", "stage"},
        {"root:GetParent()", "nil"},
        {"names(stage:GetChildren())", "crate,floor"},
        {"names(crate:GetChildren())", ""},
        // The loop's handle stays usable after the loop.
        {"(function() local loop = stage:GetChildren() names(loop) return loop() end)()", "nil"},
    };
    ExpectCases(cases);
}

TEST_F(MoxGameObjectTableTest, SetParentMovesNodesButNeverIntoALoop)
{
    ASSERT_EQ(Run("crate:SetParent(lamp)"), "");
    EXPECT_EQ(Evaluate("names(lamp:GetChildren()) .. '/' .. names(stage:GetChildren())"),
              "crate/floor");
    EXPECT_EQ(Evaluate("crate:GetParent():GetName()"), "lamp");

    // Onto itself or a descendant: refused by the scene graph, which says so, and the node
    // stays where it was.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run("stage:SetParent(stage) stage:SetParent(floor) lamp:SetParent(crate)"), "");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(Evaluate("stage:GetParent():GetName() .. '/' .. lamp:GetParent():GetName()"),
              "level/level");
    // The tree is still a tree: an update and the scene walk come back.
    EXPECT_EQ(Evaluate("select(1, Mox:GetScreenCoords(stage))"), "true");
    EXPECT_EQ(Evaluate("names(Mox:GetGameObjects())"), "camera,stage,lamp");

    const Case errors[] = {
        {"stage:SetParent(nil)",
         "error: bad argument #1 to 'SetParent' (GameObject expected, got nil)"},
        {"stage:SetParent(Vector.New())", "error: (GameObject expected, got userdata)"},
    };
    ExpectCases(errors);
}

TEST_F(MoxGameObjectTableTest, NamesTypesAndVisibility)
{
    const Case cases[] = {
        {"stage:IsGroup()", "true"},
        {"stage:IsGeometry()", "false"},
        {"crate:IsGeometry()", "true"},
        {"crate:IsGroup()", "false"},
        {"camera:IsCamera()", "true"},
        {"stage:IsCamera()", "false"},
        {"stage:IsRigidBody()", "false"},
        {"stage:IsVisible()", "true"},
        {"floor:IsVisible()", "false"},
        {"(function() floor:SetVisible(1) return floor:IsVisible() end)()", "true"},
        {"(function() floor:SetVisible(nil) return floor:IsVisible() end)()", "false"},
        {"(function() floor:SetVisible(0) return floor:IsVisible() end)()", "true"},
        {"(function() floor:SetVisible(false) return floor:IsVisible() end)()", "false"},
        {"(function() crate:SetName('box') return crate:GetName() end)()", "box"},
        {"crate:SetName({})", "error: bad argument #1 to 'SetName' (string expected, got table)"},
    };
    ExpectCases(cases);
    // The name reached the node itself, not a copy in the handle.
    EXPECT_EQ(Evaluate("stage:GetChild(0):GetName()"), "box");
}

TEST_F(MoxGameObjectTableTest, AttributesKeepTheirTypes)
{
    const Case cases[] = {
        // The first of two attributes of one name.
        {"stage:GetAttribute('lives')", "3"},
        {"stage:GetAttribute('speed')", "-0.5"},
        {"stage:GetAttribute('armed')", "true"},
        {"stage:GetAttribute('title')", "the gate"},
        {"stage:GetAttribute('extra')", "nil"},
        {"stage:GetAttribute('odd')", "nil"},
        {"stage:GetAttribute('missing')", "nil"},
        {"stage:GetAttribute('live')", "nil"},
        {"crate:GetAttribute('lives')", "nil"},
        {"(function() stage:SetAttribute('lives', 7.9) return stage:GetAttribute('lives') end)()",
         "7"},
        {"(function() stage:SetAttribute('speed', 0.1) return stage:GetAttribute('speed') end)()",
         "0.10000000149012"},
        {"(function() stage:SetAttribute('armed', 0) return stage:GetAttribute('armed') end)()",
         "false"},
        {"(function() stage:SetAttribute('armed', 1) return stage:GetAttribute('armed') end)()",
         "true"},
        {"(function() stage:SetAttribute('title', 'open') return stage:GetAttribute('title') "
         "end)()",
         "open"},
        {"(function() stage:SetAttribute('title', 42) return stage:GetAttribute('title') end)()",
         "42"},
        {"stage:SetAttribute('armed', true)",
         "error: bad argument #2 to 'SetAttribute' (number expected, got boolean)"},
        {"stage:SetAttribute('lives', 'many')", "error: bad argument #2 to 'SetAttribute'"},
        {"stage:SetAttribute('title', {})", "error: (string expected, got table)"},
        {"stage:SetAttribute('missing', 1)", "error: GameObject"},
        {"stage:SetAttribute('extra', 'abc')", "error: GameObject"},
        {"crate:SetAttribute('lives', 1)", "error: GameObject"},
        {"stage:GetAttribute()", "error: bad argument #1 to 'GetAttribute' (string expected"},
    };
    ExpectCases(cases);
    // Refused writes changed nothing.
    EXPECT_EQ(Evaluate("stage:GetAttribute('armed')"), "true");
    EXPECT_EQ(Evaluate("stage:GetAttribute('lives')"), "7");
}

TEST_F(MoxGameObjectTableTest, MatricesAndPositionsOfNodes)
{
    ASSERT_EQ(Run("Mox:GetScreenCoords(root)"), ""); // brings the world matrices up to date
    const Case cases[] = {
        {"show(crate:GetLocalPosition())", "1,0,0"},
        {"show(crate:GetWorldPosition())", "1,0,-5"},
        {"crate:GetLocal().m30 .. ',' .. crate:GetLocal().m32", "1,0"},
        {"crate:GetWorld().m30 .. ',' .. crate:GetWorld().m32", "1,-5"},
        {"crate:GetWorld().m33", "1"},
        {"crate:SetLocal(Vector.New())", "error: bad argument #1 to 'SetLocal' (Matrix expected"},
    };
    ExpectCases(cases);

    // SetLocal marks the node, so the next update moves its world matrix.
    ASSERT_EQ(Run("crate:SetLocal(Matrix.New(0,1,0, -1,0,0, 0,0,1, 2,3,4))"), "");
    EXPECT_EQ(Evaluate("show(crate:GetLocalPosition())"), "2,3,4");
    EXPECT_EQ(Evaluate("crate:GetLocal().m01 .. ',' .. crate:GetLocal().m10"), "1,-1");
    ASSERT_EQ(Run("Mox:GetScreenCoords(root)"), "");
    EXPECT_EQ(Evaluate("show(crate:GetWorldPosition())"), "2,3,-1");
}

TEST_F(MoxGameObjectTableTest, ProjectionsReachOnlyCameras)
{
    Camera expected;
    expected.SetProjection(90.0f * 0.017453292f, 1.0f, 1000.0f);
    ASSERT_EQ(Run("camera:SetProjection(90, 1, 1000) stage:SetProjection(10, 2, 3)"), "");
    const Camera* sceneCamera = manager->GetCamera();
    ASSERT_NE(sceneCamera, nullptr);
    for (int element = 0; element < 16; ++element)
        EXPECT_EQ(sceneCamera->projection.m[element], expected.projection.m[element]) << element;
    // The stage is no camera: its call reached nothing, and the camera keeps the
    // projection of its own call, 90 degrees taken as a quarter turn: the view's y is
    // scaled by 1 (cot 45 degrees), wherever the landscape roll has put that column.
    EXPECT_NEAR(std::hypot(sceneCamera->projection.m[4], sceneCamera->projection.m[5]), 1.0f,
                1e-6f);

    const float lowerLeft[3] = {-1, -1, -1};
    const float lowerRight[3] = {1, -1, -1};
    const float upperLeft[3] = {-1, 1, -1};
    const float eye[3] = {0, 0, 0};
    expected.SetOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, 0.5f, 50.0f);
    ASSERT_EQ(Run("camera:SetOffAxisProjection(Vector.New(-1, -1, -1), Vector.New(1, -1, -1),\n"
                  "    Vector.New(-1, 1, -1), Vector.New(), 0.5, 50)"),
              "");
    for (int element = 0; element < 16; ++element)
        EXPECT_EQ(sceneCamera->projection.m[element], expected.projection.m[element]) << element;

    const Case errors[] = {
        {"camera:SetProjection(90, 1)",
         "error: bad argument #3 to 'SetProjection' (number expected"},
        {"camera:SetOffAxisProjection(Vector.New(), Vector.New(), Vector.New(), Matrix.New(), 1, "
         "2)",
         "error: bad argument #4 to 'SetOffAxisProjection' (Vector expected"},
    };
    ExpectCases(errors);
    for (int element = 0; element < 16; ++element)
        EXPECT_EQ(sceneCamera->projection.m[element], expected.projection.m[element]) << element;
}

TEST_F(MoxGameObjectTableTest, ScreenCoordinatesInTwoOrientations)
{
    struct ScreenCase
    {
        int orientation;
        const char* object;
        const char* expected;
    };
    // The stage is straight ahead: the centre of the screen whichever way it is held. The
    // lamp is above it in the camera's view, which the rolled projection puts towards
    // the portrait framebuffer's left edge.
    const ScreenCase cases[] = {
        {kOrientationLandscape, "stage", "true 240 160"},
        {kOrientationPortrait, "stage", "true 160 240"},
        {kOrientationLandscape, "lamp", "true 240 <160"},
        {kOrientationPortrait, "lamp", "true <160 240"},
        {kOrientationLandscape, "Mox:GetGameObject('behind')", "false 0 0"},
        {kOrientationPortrait, "Mox:GetGameObject('behind')", "false 0 0"},
    };
    ASSERT_EQ(Run("function coords(object)\n"
                  "  local on, x, y = Mox:GetScreenCoords(object)\n"
                  "  x, y = math.floor(x + 0.5), math.floor(y + 0.5)\n"
                  "  if x > 0 and x < 160 then x = '<160' end\n"
                  "  if y > 0 and y < 160 then y = '<160' end\n"
                  "  return tostring(on) .. ' ' .. x .. ' ' .. y\n"
                  "end\n"
                  "behindNode = Mox:GetGameObject('behind')\n"
                  "behindNode:SetParent(root)\n"),
              "");
    for (const ScreenCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.object << " in orientation " << c.orientation);
        manager->deviceOrientation = c.orientation;
        EXPECT_EQ(Evaluate(std::string("coords(") + c.object + ")"), c.expected);
    }
}

// A projection with no extent puts every point at infinity or nowhere: no place on the
// screen, as for a point behind the camera.
TEST_F(MoxGameObjectTableTest, ScreenCoordinatesNeedAProjectionWithExtent)
{
    manager->deviceOrientation = kOrientationPortrait;
    const Case cases[] = {
        {"camera:SetProjection(90, 1, 100)", "true 160 240"},
        {"camera:SetProjection(0, 1, 100)", "false 0 0"},
        {"camera:SetProjection(90, 5, 5)", "false 0 0"},
        {"camera:SetProjection(0/0, 1, 100)", "false 0 0"},
        {"camera:SetProjection(90, 1, 0/0)", "false 0 0"},
        // What a camera record of projection 0 0 0 gives.
        {"camera:SetProjection(0, 0, 0)", "false 0 0"},
        {"camera:SetOffAxisProjection(Vector.New(1, 1, -1), Vector.New(1, 1, -1),\n"
         "    Vector.New(1, 1, -1), Vector.New(), 1, 100)",
         "false 0 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ASSERT_EQ(Run(c.expression), "");
        EXPECT_EQ(Evaluate("(function() local on, x, y = Mox:GetScreenCoords(stage)\n"
                           "  return tostring(on) .. ' ' .. math.floor(x + 0.5) .. ' ' ..\n"
                           "    math.floor(y + 0.5) end)()"),
                  c.expected);
    }
}

// The debug library can hang a handle's metatable on any userdata; only a block of one
// pointer is taken for a handle, and collecting the others frees nothing.
TEST_F(MoxGameObjectTableTest, BorrowedMetatablesMakeNoHandles)
{
    ASSERT_EQ(Run("proxy = newproxy()\n"
                  "debug.setmetatable(proxy, debug.getmetatable(stage))\n"
                  "vector = Vector.New(1, 2, 3)\n"
                  "debug.setmetatable(vector, debug.getmetatable(stage))\n"
                  "engine = newproxy()\n"
                  "debug.setmetatable(engine, debug.getmetatable(Mox))\n"
                  // Handles of the same size as a GameObject's: the engine object and
                  // the stage each in the other's metatable.
                  "moxMetatable = debug.getmetatable(Mox)\n"
                  "debug.setmetatable(Mox, debug.getmetatable(stage))\n"
                  "dressedEngine = Mox\n"
                  "debug.setmetatable(crate, moxMetatable)\n"),
              "");
    const Case cases[] = {
        {"proxy:GetName()", "error: (GameObject expected, got userdata)"},
        {"vector:GetChildCount()", "error: (GameObject expected, got userdata)"},
        {"dressedEngine:GetName()", "error: (GameObject expected, got userdata)"},
        {"dressedEngine:GetWorldPosition()", "error: (GameObject expected, got userdata)"},
        {"stage:SetParent(dressedEngine)", "error: (GameObject expected, got userdata)"},
        {"MoxEngine.GetRoot(crate)", "error: (MoxEngine expected, got userdata)"},
        // Dressed in the GameObject metatable, the engine object is still the engine's.
        {"MoxEngine.GetRoot(dressedEngine):GetName()", "level"},
        // Dressed in the engine's metatable, the crate's handle still holds its record.
        {"GameObject.GetName(crate)", "crate"},
        {"engine:GetRoot()", "error: (MoxEngine expected, got userdata)"},
        {"engine:GetElapsedTime()", "error: (MoxEngine expected, got userdata)"},
        // The finaliser called by hand on the engine frees nothing; on a handle it frees
        // the record once, and the handle is refused from then on.
        {"debug.getmetatable(stage).__gc(dressedEngine)", "nil"},
        {"debug.getmetatable(stage).__gc(lamp)", "nil"},
        {"lamp:GetName()", "error: (GameObject expected, got userdata)"},
        {"debug.getmetatable(stage).__gc(lamp)", "nil"},
    };
    ExpectCases(cases);
    // Back in its own metatable the engine object works again; the stage's finaliser hung
    // on the engine's metatable frees nothing when the engine object is collected.
    ASSERT_EQ(Run("debug.setmetatable(Mox, moxMetatable)\n"
                  "moxMetatable.__gc = debug.getmetatable(stage).__gc\n"
                  "assert(Mox:GetRoot():GetName() == 'level')\n"
                  "assert(not pcall(function() return lamp:GetName() end))\n"
                  "debug.setmetatable(crate, debug.getmetatable(stage))\n"
                  "assert(crate:GetName() == 'crate')\n"),
              "");
    ASSERT_EQ(Run("proxy, vector, engine, dressedEngine, lamp = nil collectgarbage()"), "");
}

// A handle whose metatable a script strips never meets its finaliser: the record lives in
// the handle's block and goes with it (the sanitizer build checks for leaks).
TEST_F(MoxGameObjectTableTest, AStrippedHandleLeavesNothingBehind)
{
    ASSERT_EQ(Run("for round = 1, 1000 do\n"
                  "  local object = Mox:GetGameObject('crate')\n"
                  "  debug.setmetatable(object, nil)\n"
                  "  for child in stage:GetChildren() do debug.setmetatable(child, nil) end\n"
                  "end\n"
                  "collectgarbage()\n"),
              "");
    EXPECT_EQ(Evaluate("crate:GetName()"), "crate");
}

size_t OpenFileCount()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return size_t(std::distance(begin(entries), end(entries)));
}

// Errors raised inside bindings, each caught by the script, many times over: bad
// arguments to the rows that copy names or open files, and a script's finaliser that
// raises from inside the engine's own allocations (Lua runs the collector there). Nothing
// is left open or allocated (the sanitizer build checks for leaks).
TEST_F(MoxGameObjectTableTest, CaughtErrorsInsideBindingsLeaveNothingBehind)
{
    manager->SetDocumentsPath(CString(Dir().c_str()));
    ASSERT_EQ(Run("assert(Mox:SaveToFile('saved', {1, 2}))"), "");
    const size_t openBefore = OpenFileCount();
    struct BadCall
    {
        const char* call;
        const char* message;
    };
    const BadCall badArguments[] = {
        {"Mox.GetGameObject, Mox, {}", "string expected"},
        {"Mox.LoadFromFile, Mox, {}", "string expected"},
        {"Mox.SaveToFile, Mox, 'saved', {print}", "writing value"},
        {"Mox.CreateSoundQueue, Mox, 'a', {}", "string expected"},
        {"Mox.LoadScene, Mox, {}", "string expected"},
        {"Mox.AddCollisionTrigger, Mox, 'stage', {}", "string expected"},
        {"Mox.ImportScript, Mox, {}", "string expected"},
        {"stage.SetAttribute, stage, 'title', {}", "string expected"},
        {"stage.SetName, stage, {}", "string expected"},
    };
    for (const BadCall& c : badArguments)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Run(std::string("for round = 1, 2000 do\n"
                                  "  local ok, message = pcall(") +
                      c.call + ")\n" + "  assert(not ok and message:find('" + c.message +
                      "'), message)\n"
                      "end\n"),
                  "");
    }
    // Each round starts from a finished cycle (a raising finaliser leaves one unfinished);
    // then the collector runs a whole cycle at the first allocation after `restart`: the
    // one inside the binding, where the finaliser of the proxy just dropped raises.
    ASSERT_EQ(Run("function bomb()\n"
                  "  local proxy = newproxy(true)\n"
                  "  getmetatable(proxy).__gc = function() error('finaliser went off') end\n"
                  "end\n"
                  "collectgarbage('setstepmul', 100000)\n"),
              "");
    const char* const insideAllocations[] = {
        "Mox.GetGameObject, Mox, 'crate'",
        "Mox.LoadFromFile, Mox, 'saved'",
        "Mox.ImportScript, Mox, 'missing'",
    };
    for (const char* call : insideAllocations)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(Run(std::string("for round = 1, 500 do\n"
                                  "  collectgarbage()\n"
                                  "  bomb()\n"
                                  "  collectgarbage('restart')\n"
                                  "  local ok, message = pcall(") +
                      call + ")\n" +
                      "  assert(not ok and message:find('finaliser went off'), message)\n"
                      "end\n"),
                  "");
    }
    ASSERT_EQ(Run("collectgarbage('setstepmul', 200) collectgarbage()"), "");
    EXPECT_EQ(OpenFileCount(), openBefore);
    EXPECT_EQ(Evaluate("#Mox:LoadFromFile('saved')"), "2");
}

// Handles kept in globals across a scene change: every use raises a script error that
// names the object, and nothing freed is read (the sanitizer build watches).
TEST_F(MoxGameObjectTableTest, HandlesOfAReleasedSceneRaiseErrors)
{
    ASSERT_EQ(Run("children = stage:GetChildren()\n"
                  "scene = Mox:GetGameObjects()\n"
                  "crate:SetName('box')\n"
                  "Mox:ReleaseScene()\n"),
              "");
    const Case released[] = {
        {"stage:GetName()", "error: GameObject \"stage\" was released with its scene"},
        {"crate:GetWorldPosition()", "error: GameObject \"box\" was released with its scene"},
        {"root:GetChildCount()", "error: GameObject \"level\" was released with its scene"},
        {"camera:SetProjection(90, 1, 100)", "error: GameObject \"camera\" was released"},
        {"children()", "error: GameObject \"stage\" was released"},
        {"stage:SetAttribute('lives', 1)", "error: GameObject \"stage\" was released"},
        {"Mox:GetRoot()", "nil"},
        {"Mox:GetCurrentCamera()", "nil"},
        {"scene()", "nil"},
    };
    ExpectCases(released);

    // A new scene: new handles work, the old ones stay refused, even as arguments.
    ASSERT_EQ(Run("assert(Mox:LoadScene('level'))"), "");
    const Case reloaded[] = {
        {"Mox:GetGameObject('stage'):GetAttribute('lives')", "3"},
        {"names(Mox:GetGameObjects())", "camera,stage,lamp"},
        {"stage:GetChildCount()", "error: GameObject \"stage\" was released with its scene"},
        {"Mox:GetScreenCoords(lamp)", "error: GameObject \"lamp\" was released"},
        {"Mox:GetGameObject('crate'):SetParent(floor)", "error: GameObject \"floor\" was released"},
        {"Mox:GetGameObject('crate'):GetParent():GetName()", "stage"},
    };
    ExpectCases(reloaded);
    // Collecting the stale handles frees only their records.
    ASSERT_EQ(Run("stage, crate, floor, lamp, root, camera, children = nil collectgarbage()"), "");
}

// The scene "physical": the nodes of "level" with the bodies the fixture writer gave it,
// stepped without gravity unless a test sets it.
class MoxGameObjectBodyTest : public MoxGameObjectTableTest
{
protected:
    void SetUp() override
    {
        MoxGameObjectTableTest::SetUp();
        if (HasFatalFailure())
            return;
        world = manager->GetPhysicsWorld();
        ASSERT_EQ(world->GetRigidBodyCount(), 4);
        world->SetGravity(0, 0, 0);
        ASSERT_EQ(Run("stage = Mox:GetGameObject('stage')\n"
                      "crate = Mox:GetGameObject('crate')\n"
                      "ball = Mox:GetGameObject('ball')\n"
                      "rock = Mox:GetGameObject('rock')\n"),
                  "");
    }

    std::string SceneName() const override { return "physical"; }

    btRigidBody* Body(const char* name) { return world->GetRigidBody(CString(name)); }

    // The record behind the handle in the global `name`.
    GameObject* Record(const char* name)
    {
        lua_getglobal(L, name);
        auto* record = *static_cast<GameObject**>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return record;
    }

    PhysicsWorld* world = nullptr;
};

TEST_F(MoxGameObjectBodyTest, HandlesReachBodiesByName)
{
    const Case cases[] = {
        {"stage:IsRigidBody()", "true"},
        {"stage:IsGroup()", "true"},
        {"ball:IsRigidBody()", "true"},
        {"ball:IsGroup()", "false"},
        {"lamp:IsRigidBody()", "false"},
        {"ball:GetName()", "ball"},
        {"ball:GetChildCount()", "0"},
        {"ball:GetChild(0)", "nil"},
        {"ball:GetParent()", "nil"},
        {"ball:IsVisible()", "false"},
        {"names(ball:GetChildren())", ""},
        // A parent without a node changes nothing, nor does a node set under a body.
        {"(function() crate:SetParent(ball) return crate:GetParent():GetName() end)()", "stage"},
        {"(function() ball:SetParent(stage) return stage:GetChildCount() end)()", "2"},
        // Root children first, each with its body where one has its name; then the bodies
        // that have no node, in the order they were made. The crate, under the stage, is
        // not visited.
        {"names(Mox:GetGameObjects())", "camera,stage,lamp,ball,rock"},
        {"(function() local kinds = {}\n"
         "   for object in Mox:GetGameObjects() do\n"
         "     kinds[#kinds + 1] = tostring(object:IsRigidBody())\n"
         "   end\n"
         "   return table.concat(kinds, ',') end)()",
         "false,true,false,true,true"},
        // A node's attributes are searched alone; a body without a node has its own.
        {"stage:GetAttribute('bodyOnly')", "nil"},
        {"ball:GetAttribute('score')", "9"},
        {"(function() ball:SetAttribute('colour', 'blue') return ball:GetAttribute('colour') "
         "end)()",
         "blue"},
        {"ball:SetAttribute('lives', 1)", "error: GameObject"},
    };
    ExpectCases(cases);

    // A new name reaches the body's motion state, by which bodies are found.
    ASSERT_EQ(Run("ball:SetName('orb')"), "");
    EXPECT_EQ(Body("ball"), nullptr);
    EXPECT_EQ(Evaluate("Mox:GetGameObject('orb'):GetAttribute('score')"), "9");
}

TEST_F(MoxGameObjectBodyTest, PositionsComeFromTheBodyMatricesFromTheNode)
{
    ASSERT_EQ(Run("Mox:GetScreenCoords(root)"), ""); // world matrices up to date
    const Case cases[] = {
        // The body's transform is its node's local matrix: that is what both positions
        // give, while GetWorld reads the node's world matrix.
        {"show(crate:GetWorldPosition())", "1,0,0"},
        {"show(crate:GetLocalPosition())", "1,0,0"},
        {"crate:GetWorld().m30 .. ',' .. crate:GetWorld().m32", "1,-5"},
        {"show(ball:GetWorldPosition())", "4,5,6"},
        {"show(ball:GetLocalPosition())", "4,5,6"},
        {"ball:GetLocal().m30 .. ',' .. ball:GetWorld().m31 .. ',' .. ball:GetWorld().m33",
         "4,5,1"},
    };
    ExpectCases(cases);

    // A step moves the body and, through its motion state, the node's local matrix; the
    // handle reads the body's new place before any scene update.
    Body("stage")->setLinearVelocity(btVector3(0, 6, 0));
    world->Update(0.1f);
    const double y = std::stod(Evaluate("stage:GetWorldPosition().y"));
    EXPECT_NEAR(y, 0.6, 0.15);
    EXPECT_EQ(Evaluate("stage:GetLocal().m31 == stage:GetWorldPosition().y"), "true");
    EXPECT_EQ(Evaluate("stage:GetWorld().m31"), "0");
}

TEST_F(MoxGameObjectBodyTest, VelocitiesFactorsAndActivation)
{
    const Case cases[] = {
        {"(function() ball:SetLinearVelocity(Vector.New(1, 2, 3))\n"
         "   return show(ball:GetLinearVelocity()) end)()",
         "1,2,3"},
        {"(function() ball:SetAngularVelocity(Vector.New(0, 0.5, 0))\n"
         "   return show(ball:GetAngularVelocity()) end)()",
         "0,0.5,0"},
        // Without a body: zeros, and the setters do nothing.
        {"show(lamp:GetLinearVelocity())", "0,0,0"},
        {"show(lamp:GetAngularVelocity())", "0,0,0"},
        {"lamp:SetLinearVelocity(Vector.New(1, 1, 1)) or show(lamp:GetLinearVelocity())", "0,0,0"},
        {"ball:SetLinearVelocity(1)",
         "error: bad argument #1 to 'SetLinearVelocity' (Vector expected, got number)"},
        {"ball:SetAngularFactor(Matrix.New())", "error: (Vector expected, got userdata)"},
    };
    ExpectCases(cases);

    ASSERT_EQ(
        Run("rock:SetLinearFactor(Vector.New(1, 0, 1)) rock:SetAngularFactor(Vector.New(0, 0, 1))"),
        "");
    EXPECT_EQ(Body("rock")->getLinearFactor(), btVector3(1, 0, 1));
    EXPECT_EQ(Body("rock")->getAngularFactor(), btVector3(0, 0, 1));

    ASSERT_EQ(Run("rock:SendToSleep()"), "");
    EXPECT_EQ(Body("rock")->getActivationState(), ISLAND_SLEEPING);
    // A body that may not sleep stays awake: Bullet keeps that state.
    ASSERT_EQ(Run("ball:DeactivateSleeping() ball:SendToSleep()"), "");
    EXPECT_EQ(Body("ball")->getActivationState(), DISABLE_DEACTIVATION);
}

// A body given NaN or infinity stays so for the rest of the run and passes it on along its
// contacts: every Vector setter refuses such a value, and the body steps on as before.
TEST_F(MoxGameObjectBodyTest, NonFiniteVectorsAreRefused)
{
    ASSERT_EQ(Run("ball:SetLinearVelocity(Vector.New(1, 2, 3))"), "");
    const char* setters[] = {"SetLinearVelocity", "SetAngularVelocity", "SetLinearFactor",
                             "SetAngularFactor"};
    const char* vectors[] = {"Vector.New(0/0, 0, 0)", "Vector.New(0, 1/0, 0)",
                             "Vector.New(0, 0, -1/0)", "Vector.New(0, 0, 1e39)"};
    for (const char* setter : setters)
    {
        for (const char* vector : vectors)
        {
            const std::string snippet = std::string("ball:") + setter + "(" + vector + ")";
            SCOPED_TRACE(snippet);
            const std::string error = Run(snippet);
            EXPECT_NE(error.find(std::string("bad argument #1 to '") + setter +
                                 "' (finite numbers expected)"),
                      std::string::npos)
                << error;
        }
    }
    btRigidBody* ball = Body("ball");
    EXPECT_EQ(ball->getLinearVelocity(), btVector3(1, 2, 3));
    EXPECT_EQ(ball->getAngularVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(ball->getLinearFactor(), btVector3(1, 1, 1));
    EXPECT_EQ(ball->getAngularFactor(), btVector3(1, 1, 1));
    world->Update(1.5f / 60.0f); // one step
    const btVector3 origin = ball->getCenterOfMassPosition();
    EXPECT_TRUE(std::isfinite(origin.x() + origin.y() + origin.z()));
    EXPECT_FLOAT_EQ(origin.x(), 4.0f + 1.0f / 60.0f);
}

TEST_F(MoxGameObjectBodyTest, SetKinematicActsOnlyOnBodies)
{
    ASSERT_EQ(Run("ball:SetKinematic() lamp:SetKinematic()"), "");
    EXPECT_TRUE(Body("ball")->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
    EXPECT_EQ(Body("ball")->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_TRUE(Record("ball")->kinematic);
    EXPECT_FALSE(Record("lamp")->kinematic);
    EXPECT_FALSE(Body("rock")->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
    EXPECT_EQ(Evaluate("ball:SetKinematic(1)"), "nil");
}

TEST_F(MoxGameObjectBodyTest, SetLocalMovesBodyAndNodeTogether)
{
    Body("stage")->setLinearVelocity(btVector3(3, 0, 0));
    Body("stage")->setAngularVelocity(btVector3(0, 1, 0));
    Body("stage")->setActivationState(ISLAND_SLEEPING);
    ASSERT_EQ(Run("stage:SetLocal(Matrix.New(0,1,0, -1,0,0, 0,0,1, 2,3,4))"), "");

    const btTransform& placed = Body("stage")->getCenterOfMassTransform();
    EXPECT_EQ(placed.getOrigin(), btVector3(2, 3, 4));
    EXPECT_EQ(placed.getBasis().getRow(0), btVector3(0, -1, 0));
    EXPECT_EQ(Body("stage")->getLinearVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(Body("stage")->getAngularVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(Body("stage")->getActivationState(), ACTIVE_TAG);
    EXPECT_EQ(Evaluate("show(stage:GetLocal() and Vector.New(stage:GetLocal().m30, "
                       "stage:GetLocal().m31, stage:GetLocal().m32))"),
              "2,3,4");
    EXPECT_EQ(Evaluate("stage:GetLocal().m01"), "1");
    const Group* stageNode = manager->GetGroup(CString("stage"));
    EXPECT_TRUE(stageNode->localDirty);

    // A step leaves both where they were put: the body is at rest there.
    world->Update(1.0f / 60.0f);
    EXPECT_EQ(Evaluate("show(stage:GetWorldPosition())"), "2,3,4");
    EXPECT_EQ(Body("stage")->getCenterOfMassTransform().getOrigin(), btVector3(2, 3, 4));

    // A body without a node reads its new place at once, and a kinematic one stays there.
    ASSERT_EQ(Run("ball:SetKinematic() ball:SetLocal(Matrix.New(1,0,0, 0,1,0, 0,0,1, -1,-2,-3))"),
              "");
    EXPECT_EQ(Evaluate("show(ball:GetWorldPosition())"), "-1,-2,-3");
    world->Update(1.0f / 60.0f);
    EXPECT_EQ(Evaluate("show(ball:GetWorldPosition())"), "-1,-2,-3");
    EXPECT_EQ(Body("ball")->getCenterOfMassTransform().getOrigin(), btVector3(-1, -2, -3));
}

// A body that has come to rest sleeps; one put somewhere else by a script must wake for
// good, not be sent back to sleep by the next step because it had rested long enough.
TEST_F(MoxGameObjectBodyTest, SetLocalWakesABodyThatHadFallenAsleep)
{
    for (int step = 0; step < 180 && Body("rock")->isActive(); ++step)
        world->Update(1.0f / 60.0f);
    ASSERT_EQ(Body("rock")->getActivationState(), ISLAND_SLEEPING);

    // The world's gravity reaches only awake bodies: the sleeper is given it by hand.
    Body("rock")->setGravity(btVector3(0, 0, -10));
    ASSERT_EQ(Run("rock:SetLocal(Matrix.New(1,0,0, 0,1,0, 0,0,1, 7,5,20))"), "");
    for (int step = 0; step < 30; ++step)
        world->Update(1.0f / 60.0f);
    EXPECT_TRUE(Body("rock")->isActive());
    EXPECT_LT(Body("rock")->getCenterOfMassTransform().getOrigin().z(), 19.0f);
}

// Bodies go with the scene's world; their handles raise errors instead of reaching them.
TEST_F(MoxGameObjectBodyTest, BodyHandlesOfAReleasedSceneRaiseErrors)
{
    ASSERT_EQ(Run("Mox:ReleaseScene()"), "");
    const Case cases[] = {
        {"ball:GetWorldPosition()", "error: GameObject \"ball\" was released with its scene"},
        {"rock:SetLinearVelocity(Vector.New())", "error: GameObject \"rock\" was released"},
        {"stage:SetKinematic()", "error: GameObject \"stage\" was released"},
        {"Mox:GetGameObject('ball')", "nil"},
        {"names(Mox:GetGameObjects())", ""},
    };
    ExpectCases(cases);

    // The scene again, in a fresh world: new handles reach the new bodies, old ones stay
    // refused.
    ASSERT_EQ(Run("assert(Mox:LoadScene('physical'))"), "");
    const Case reloaded[] = {
        {"names(Mox:GetGameObjects())", "camera,stage,lamp,ball,rock"},
        {"show(Mox:GetGameObject('ball'):GetWorldPosition())", "4,5,6"},
        {"ball:GetName()", "error: GameObject \"ball\" was released with its scene"},
    };
    ExpectCases(reloaded);
}

} // namespace
} // namespace Mox
