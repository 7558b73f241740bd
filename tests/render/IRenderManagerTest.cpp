/*
 * Tests the render manager's own bookkeeping with no drawing: device orientation and the rotations
 * and screen coordinates that follow from it, how materials, controllers, cameras and roots are
 * taken on and released with the scene, sound manager ownership, stored paths and text, and the
 * lazily made physics world with its cars. The device size and aspect are static members shared
 * between tests, so tests that depend on them set them first. Test scenes, recording controllers
 * and recording sound managers come from the support helpers and log or count what the manager
 * does to them. Several tests call ReleaseScene twice to show that a second release finds nothing
 * left to free.
 */
#include "foundation/FMath.h"
#include "foundation/SMatrix.h"
#include "gui/GuiView.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsCar.h"
#include "physics/PhysicsWorld.h"
#include "render/IAnimationController.h"
#include "render/IRenderPass.h"
#include "render/gl/GLRenderManager.h"
#include "scene/Group.h"
#include "support/RecordingController.h"
#include "support/RecordingSoundManager.h"
#include "support/TestScene.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The render manager's own state and rules; nothing here draws, so no GL
// context is needed.
namespace Mox {
namespace {

TEST(RenderManagerOrientation, SetFollowsTheAllowedSetForceDoesNot)
{
    // Static members shared with other tests, so they are set here before the manager reads them.
    IRenderManager::deviceWidth = 320;
    IRenderManager::deviceHeight = 480;
    GLRenderManager renderManager;
    // A new manager starts in orientation 2.
    EXPECT_EQ(renderManager.GetDeviceOrientation(), 2);
    // Sized by hand before each call, the view shows whether the call resized the views.
    GuiView* view = renderManager.AddGuiView();
    // Each step runs one call on the manager and gives the orientation and view size expected
    // after it.
    struct Step
    {
        const char* call;
        // Capture-free lambdas in the table convert to this plain function pointer.
        void (*run)(IRenderManager&);
        int orientation; // afterwards
        float width;     // of the view afterwards; 1 when it was not resized
        float height;
    };
    // Set only takes a value that shares a bit with the allowed set (5 holds 1 and 4; 8 & 5 = 0,
    // so 8 is refused), while Force ignores the set. Among these steps, 1 and 4 size views device
    // width by height, 8 swaps the two, and repeating the current value does nothing.
    const Step steps[] = {
        {"nothing allowed at first", [](IRenderManager& m) { m.SetDeviceOrientation(4); }, 2, 1, 1},
        {"allow 1 and 4", [](IRenderManager& m) { m.SetAllowedAutoOrientations(5); }, 2, 1, 1},
        {"set 4", [](IRenderManager& m) { m.SetDeviceOrientation(4); }, 4, 320, 480},
        {"set the current one", [](IRenderManager& m) { m.SetDeviceOrientation(4); }, 4, 1, 1},
        {"set 8, not in the set", [](IRenderManager& m) { m.SetDeviceOrientation(8); }, 4, 1, 1},
        {"force 8", [](IRenderManager& m) { m.ForceDeviceOrientation(8); }, 8, 480, 320},
        {"force the current one", [](IRenderManager& m) { m.ForceDeviceOrientation(8); }, 8, 1, 1},
        // A value sharing a bit with the set is taken as it is, and sizes no view.
        {"allow 1", [](IRenderManager& m) { m.SetAllowedAutoOrientations(1); }, 8, 1, 1},
        {"set 3", [](IRenderManager& m) { m.SetDeviceOrientation(3); }, 3, 1, 1},
        {"set 1", [](IRenderManager& m) { m.SetDeviceOrientation(1); }, 1, 320, 480},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.call);
        // Shrinking the view to 1 by 1 before each call makes any resize visible afterwards.
        view->SetSize(1, 1);
        step.run(renderManager);
        EXPECT_EQ(renderManager.GetDeviceOrientation(), step.orientation);
        EXPECT_EQ(view->GetWidth(), step.width);
        EXPECT_EQ(view->GetHeight(), step.height);
    }
}

TEST(RenderManagerOrientation, RotationsAreRelativeToTheOrientation)
{
    struct Case
    {
        int orientation;
        float expected;
    };
    const float r = 0.5f;
    // Each orientation adds its own offset to -r: with r = 0.5, orientation 8 gives pi - 0.5 ≈
    // 2.64, and 3 gives 0 whatever the rotation.
    const Case cases[] = {{1, -kHalfPi - r}, {2, -r}, {4, kHalfPi - r}, {8, kPi - r}, {3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        GLRenderManager renderManager;
        // Force is used because Set would refuse every orientation while the allowed set is still
        // empty.
        renderManager.ForceDeviceOrientation(c.orientation);
        renderManager.SetDeviceRotation(r);
        renderManager.SetFilteredDeviceRotation(r);
        EXPECT_FLOAT_EQ(renderManager.GetOrientedDeviceRotation(), c.expected);
        EXPECT_FLOAT_EQ(renderManager.GetOrientedFilteredDeviceRotation(), c.expected);
    }
}

// The filtered rotation may stand a whole turn from the raw one after the device turns
// (it follows the short way about the circle); the same tilt must read the same, so both
// oriented rotations answer within (-pi, pi].
TEST(RenderManagerOrientation, RotationsAnswerWithinHalfATurn)
{
    struct Case
    {
        int orientation;
        float rotation;
        float expected;
    };
    // The answer is wrapped into (-pi, pi]: for orientation 8 and rotation -pi - 0.25, pi + pi +
    // 0.25 = 2pi + 0.25 wraps to 0.25; for orientation 2 and rotation pi, -pi wraps to +pi.
    const Case cases[] = {
        // Held level in the other landscape, the filter having come round from below.
        {8, -kPi, 0},
        {8, -kPi - 0.25f, 0.25f},
        // Held level in portrait, the filter having come round from above.
        {1, kPi + kHalfPi, 0},
        {4, kHalfPi - kTwoPi, 0},
        {2, kTwoPi - 0.25f, 0.25f},
        // Half a turn reads as a positive half turn.
        {2, kPi, kPi},
        {2, -kPi, kPi},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "orientation " << c.orientation << ", rotation " << c.rotation);
        GLRenderManager renderManager;
        renderManager.ForceDeviceOrientation(c.orientation);
        renderManager.SetDeviceRotation(c.rotation);
        renderManager.SetFilteredDeviceRotation(c.rotation);
        // The tolerance absorbs float error from subtracting whole turns.
        EXPECT_NEAR(renderManager.GetOrientedDeviceRotation(), c.expected, 1e-6f);
        EXPECT_NEAR(renderManager.GetOrientedFilteredDeviceRotation(), c.expected, 1e-6f);
    }
}

TEST(RenderManagerScreenCoords, FollowTheOrientation)
{
    IRenderManager::deviceWidth = 320;
    IRenderManager::deviceHeight = 480;
    IRenderManager::aspect = 320.0f / 480.0f;
    TestSupport::TestScene scene;
    Group node;
    // Elements 12 to 14 hold the translation, placing the node at (0.5, -1, -6).
    node.GetLocal()[12] = 0.5f;
    node.GetLocal()[13] = -1.0f;
    node.GetLocal()[14] = -6.0f;
    scene.root.AddChild(&node);
    // The world transform used for projection is worked out here.
    scene.root.Update(false);

    // The window position from the projection alone (origin bottom-left).
    const int viewport[4] = {0, 0, 320, 480};
    float window[3];
    // Projecting through the camera's view and projection gives the unrotated window position that
    // each orientation then remaps.
    ASSERT_TRUE(SMatrixProject(0.5f, -1.0f, -6.0f, scene.camera.view.m, scene.camera.projection.m,
                               viewport, window));
    const float x = window[0];
    const float y = window[1];

    struct Case
    {
        int orientation;
        float expectedX;
        float expectedY;
    };
    // Orientation 1 flips y, 2 swaps the axes, 4 mirrors x, 8 swaps the axes and mirrors both, and
    // 3 leaves the position as it is; depth is never touched.
    const Case cases[] = {
        {1, x, 480 - y}, {2, y, x}, {4, 320 - x, y}, {8, 480 - y, 320 - x}, {3, x, y}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        GLRenderManager renderManager;
        renderManager.SetCamera(&scene.camera);
        renderManager.ForceDeviceOrientation(c.orientation);
        float out[3] = {};
        ASSERT_TRUE(renderManager.GetScreenCoords(&node, out));
        EXPECT_FLOAT_EQ(out[0], c.expectedX);
        EXPECT_FLOAT_EQ(out[1], c.expectedY);
        EXPECT_FLOAT_EQ(out[2], window[2]);
    }

    // A node in the camera plane, and no camera at all, project nowhere.
    GLRenderManager renderManager;
    float untouched[3] = {7, 7, 7};
    // With no camera set, the call fails.
    EXPECT_FALSE(renderManager.GetScreenCoords(&node, untouched));
    renderManager.SetCamera(&scene.camera);
    node.GetLocalDirty()[14] = 0;
    scene.root.Update(false);
    // A node at z 0 lies in the camera plane and cannot be projected, so the call fails and leaves
    // the output as it was.
    EXPECT_FALSE(renderManager.GetScreenCoords(&node, untouched));
    EXPECT_EQ(untouched[0], 7);
}

TEST(RenderManagerScene, ReleaseSceneFreesOnceAndEmptiesThePasses)
{
    std::vector<std::string> log;
    TestSupport::TestScene scene;
    const GLfloat red[4] = {1, 0, 0, 1};
    // The material asks for both the depth and blend passes.
    TestSupport::FlatColorMaterial* material = scene.AddMaterial("m", kPassDepth | kPassBlend, red);
    GLRenderManager renderManager;
    // The same material is added both as a normal and as a background material, so it sits in
    // several passes at once.
    renderManager.AddMaterial(material, false);
    renderManager.AddMaterial(material, true);
    // The deletion counter is static and shared, so it is reset before counting.
    TestSupport::RecordingController::deletions = 0;
    renderManager.AddAnimationController(new TestSupport::RecordingController(log));
    renderManager.SetRoot(&scene.root);
    renderManager.SetCamera(&scene.camera);

    renderManager.ReleaseScene();
    // The controller handed over with new is deleted by the release, exactly once.
    EXPECT_EQ(TestSupport::RecordingController::deletions, 1);
    EXPECT_EQ(renderManager.GetRoot(), nullptr);
    EXPECT_EQ(renderManager.GetCamera(), nullptr);
    for (uint32_t index = 0; index < renderManager.passes.length; ++index)
        EXPECT_EQ(renderManager.passes.data[index]->materials.length, 0u);

    renderManager.ReleaseScene();
    EXPECT_EQ(TestSupport::RecordingController::deletions, 1)
        << "the second release finds nothing to free";
}

TEST(RenderManagerScene, MaterialsGoToThePassesTheyAskFor)
{
    struct Case
    {
        unsigned int passIds;
        bool background;
        std::vector<uint32_t> counts;
    };
    // Passes in order: background, depth, alpha test, blend.
    const Case cases[] = {
        {kPassDepth, false, {0, 1, 0, 0}},
        {kPassDepth | kPassBlend, false, {0, 1, 0, 1}},
        {kPassAlphaTest, false, {0, 0, 1, 0}},
        {kPassDepth | kPassBlend, true, {1, 0, 0, 0}},
        {1, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.passIds << (c.background ? " background" : ""));
        TestSupport::TestScene scene;
        const GLfloat red[4] = {1, 0, 0, 1};
        GLRenderManager renderManager;
        renderManager.AddMaterial(scene.AddMaterial("m", c.passIds, red), c.background);
        std::vector<uint32_t> counts;
        for (uint32_t index = 0; index < renderManager.passes.length; ++index)
            counts.push_back(renderManager.passes.data[index]->materials.length);
        EXPECT_EQ(counts, c.counts);
    }
}

TEST(RenderManagerScene, DestroyingWithMaterialsAndControllersIsSafe)
{
    std::vector<std::string> log;
    TestSupport::TestScene scene;
    const GLfloat red[4] = {1, 0, 0, 1};
    TestSupport::RecordingController::deletions = 0;
    {
        GLRenderManager renderManager;
        renderManager.AddMaterial(scene.AddMaterial("m", kPassDepth, red), false);
        renderManager.AddAnimationController(new TestSupport::RecordingController(log));
    }
    // Destroying the manager deletes its controller without running it, so nothing is logged.
    EXPECT_EQ(TestSupport::RecordingController::deletions, 1);
    EXPECT_EQ(log, std::vector<std::string>{});
}

TEST(RenderManagerSound, ForwardsToTheSoundManagerItOwns)
{
    std::vector<std::string> log;
    {
        GLRenderManager renderManager;
        // Without a sound manager the calls go nowhere.
        renderManager.AddSoundResource("engine");
        // With no sound manager the resource request is dropped and no sound is made.
        EXPECT_EQ(renderManager.CreateSound("engine"), nullptr);

        renderManager.SetSoundManager(new TestSupport::RecordingSoundManager(log));
        renderManager.AddSoundResource("engine");
        renderManager.SetMasterGain(0.5f);
        // Sources let go of their nodes before the scene's nodes are freed.
        renderManager.ReleaseScene();
    }
    // std::to_string gives the gain text in the same form the recorder writes it; both detaches
    // come before the manager is deleted at the end of the scope.
    EXPECT_EQ(log, (std::vector<std::string>{"load engine", "gain " + std::to_string(0.5f),
                                             "detach", "detach", "deleted"}));
}

TEST(RenderManagerSound, ASecondSoundManagerIsRefusedAndTheFirstKept)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    {
        GLRenderManager renderManager;
        renderManager.SetSoundManager(new TestSupport::RecordingSoundManager(first));
        // What scripts hold of the first manager must outlive a second call.
        testing::internal::CaptureStdout();
        // The refused manager is deleted at once and a line goes to stdout, while the first is
        // left untouched.
        renderManager.SetSoundManager(new TestSupport::RecordingSoundManager(second));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "SetSoundManager: a sound manager is set already; the new one is refused\n");
        EXPECT_EQ(first, std::vector<std::string>{});
        EXPECT_EQ(second, std::vector<std::string>{"deleted"});
        renderManager.AddSoundResource("engine");
        // Handing over the same manager again changes nothing.
        renderManager.SetSoundManager(renderManager.soundManager.get());
        EXPECT_EQ(first, std::vector<std::string>{"load engine"});
    }
    EXPECT_EQ(first, (std::vector<std::string>{"load engine", "detach", "deleted"}));
}

TEST(RenderManagerPaths, DocumentsPathEndsInASlash)
{
    struct Case
    {
        const char* path;
        const char* stored;
    };
    // A slash is added only when the path lacks one, so the two inputs are stored the same way.
    const Case cases[] = {{"/home/a/docs", "/home/a/docs/"}, {"/home/a/docs/", "/home/a/docs/"}};
    for (const Case& c : cases)
    {
        GLRenderManager renderManager;
        renderManager.SetDocumentsPath(c.path);
        EXPECT_STREQ(renderManager.GetDocumentsPath().Data(), c.stored);
    }
}

TEST(RenderManagerLuaOut, NewlineGoesBeforeEachText)
{
    GLRenderManager renderManager;
    renderManager.PrintToLuaOut("x");
    renderManager.PrintToLuaOut("x");
    // Each print puts a newline before its text, so the output starts with a newline and never
    // ends with one.
    EXPECT_STREQ(renderManager.GetLuaOut().Data(), "\nx\nx");
    renderManager.ClearLuaOut();
    EXPECT_EQ(renderManager.GetLuaOut().Length(), 0u);
}

TEST(RenderManagerState, DeviceValuesComeBackAsStored)
{
    GLRenderManager renderManager;
    renderManager.SetAccelerometerVector(0.1f, -0.2f, 0.9f);
    float accelerometer[3];
    renderManager.GetAccelerometerVector(accelerometer);
    EXPECT_EQ(accelerometer[0], 0.1f);
    EXPECT_EQ(accelerometer[1], -0.2f);
    EXPECT_EQ(accelerometer[2], 0.9f);
    renderManager.SetDeviceName("Desktop1,1");
    EXPECT_STREQ(renderManager.GetDeviceName().Data(), "Desktop1,1");
}

TEST(RenderManagerPhysics, WorldIsMadeOnRequestAndGoesWithTheScene)
{
    GLRenderManager renderManager;
    EXPECT_EQ(renderManager.physicsWorld, nullptr);
    // The world is made on the first request and initialised before it is returned; later requests
    // give back the same one.
    PhysicsWorld* world = renderManager.GetPhysicsWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world->GetBtWorld(), nullptr) << "initialised at once";
    EXPECT_EQ(renderManager.GetPhysicsWorld(), world);

    renderManager.ReleaseScene();
    // Releasing the scene deletes the world, and a second release with no world present is
    // harmless.
    EXPECT_EQ(renderManager.physicsWorld, nullptr);
    renderManager.ReleaseScene();
    PhysicsWorld* fresh = renderManager.GetPhysicsWorld();
    ASSERT_NE(fresh, nullptr);
    // A world made after a release starts with no bodies and no triggers.
    EXPECT_EQ(fresh->GetRigidBodyCount(), 0);
    EXPECT_EQ(fresh->triggers.length, 0u);
}

TEST(RenderManagerPhysics, CarsAreFoundByNameAndGoBeforeTheirWorld)
{
    GLRenderManager renderManager;
    PhysicsWorld* world = renderManager.GetPhysicsWorld();
    Group chassisNode;
    chassisNode.name = "car";
    PhysicsBoxShape shape(1, 1, 1);
    // The body is named "body" while its node is named "car".
    world->CreateRigidBody(false, false, 1, 0.5f, 0, 0, 0, &chassisNode, &shape, nullptr,
                           CString("body"));
    PhysicsCar* cars[3];
    for (PhysicsCar*& car : cars)
    {
        car = new PhysicsCar(world);
        renderManager.AddPhysicsCar(car);
    }
    // Cars are looked up by the name of the chassis node ("car"), not by the body name passed to
    // SetChassis.
    cars[1]->SetChassis(CString("body"));
    cars[2]->SetChassis(CString("body"));
    // The first has no chassis and so no name; of two of the same name the first counts.
    EXPECT_EQ(renderManager.GetPhysicsCar(CString("car")), cars[1]);
    EXPECT_EQ(renderManager.GetPhysicsCar(CString("")), cars[0]);
    EXPECT_EQ(renderManager.GetPhysicsCar(CString("truck")), nullptr);
    // All three cars are held, unnamed and duplicate ones alike.
    EXPECT_EQ(renderManager.physicsCars.length, 3u);

    // The cars take their vehicles out of the world before it goes: under the sanitizers
    // the other order is a use after free.
    renderManager.ReleaseScene();
    // Release empties the car list, so lookup by name fails afterwards.
    EXPECT_EQ(renderManager.physicsCars.length, 0u);
    EXPECT_EQ(renderManager.GetPhysicsCar(CString("car")), nullptr);
    renderManager.ReleaseScene();
}

TEST(RenderManagerPhysics, CarsGoWithTheRenderManager)
{
    auto renderManager = std::make_unique<GLRenderManager>();
    auto* car = new PhysicsCar(renderManager->GetPhysicsWorld());
    renderManager->AddPhysicsCar(car);
    // Destroying the manager must remove its cars before it removes the world they are attached
    // to.
    renderManager.reset();
}

} // namespace
} // namespace Mox
