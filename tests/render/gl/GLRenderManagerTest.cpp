#include "render/gl/GLRenderManager.h"
#include "physics/ICollisionTrigger.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsCar.h"
#include "physics/PhysicsWorld.h"
#include "render/IAnimationController.h"
#include "render/gl/GLStandardMaterial.h"
#include "render/gl/GLTexture.h"
#include "scene/Group.h"
#include "scene/STexture.h"
#include "support/GLFrameFixture.h"
#include "support/RecordingController.h"
#include "support/RecordingMaterial.h"
#include "support/RecordingSoundManager.h"
#include "support/RecordingTrigger.h"
#include "support/Rgba.h"
#include "support/TestScene.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace Mox {
namespace {

using TestSupport::FlatColorMaterial;
using TestSupport::TestScene;

constexpr GLfloat kRed[4] = {1, 0, 0, 1};
constexpr GLfloat kGreen[4] = {0, 1, 0, 1};
constexpr GLfloat kWhite[4] = {1, 1, 1, 1};

// Frames of a test scene that each test fills.
class GLFrameTest : public GLFrameFixture
{
protected:
    void SetUp() override
    {
        GLFrameFixture::SetUp();
        scene = std::make_unique<TestScene>();
    }

    void ShowScene()
    {
        renderManager->SetRoot(&scene->root);
        renderManager->SetCamera(&scene->camera);
    }

    std::array<uint8_t, 4> Centre() { return gl->PixelAt(width / 2, height / 2); }

    std::unique_ptr<TestScene> scene;
};

using TestSupport::Rgba;

TEST_F(GLFrameTest, ClearColourTakesRedFromTheLowestByte)
{
    struct Case
    {
        uint32_t word;
        Rgba expected;
    };
    const Case cases[] = {
        {0xFF0000FFu, {255, 0, 0, 255}},
        {0xFFFF0000u, {0, 0, 255, 255}},
        {0xFF00FF00u, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        renderManager->SetClearColor(c.word);
        DrawFrame();
        EXPECT_EQ(Centre(), c.expected);
    }
}

TEST_F(GLFrameTest, OpaqueCoversBackgroundWhateverTheOrder)
{
    // The background quad is nearer and added last, yet the opaque one wins:
    // the background pass draws first and writes no depth.
    FlatColorMaterial* opaque = scene->AddMaterial("opaque", kPassDepth, kGreen);
    FlatColorMaterial* background = scene->AddMaterial("background", 0, kRed);
    scene->AddQuad(opaque, -1, -1, 1, 1, -5);
    scene->AddQuad(background, -4, -4, 4, 4, -2);
    renderManager->AddMaterial(opaque, false);
    renderManager->AddMaterial(background, true);
    ShowScene();

    DrawFrame();

    EXPECT_EQ(Centre(), (Rgba{0, 255, 0, 255}));
    // Off the opaque quad, the background shows.
    EXPECT_EQ(gl->PixelAt(width / 2, height / 2 + 80), (Rgba{255, 0, 0, 255}));
}

TEST_F(GLFrameTest, AlphaTestedAndBlendedMaterialsDrawInTheirPasses)
{
    const GLfloat faint[4] = {1, 0, 0, 0.4f};
    const GLfloat strong[4] = {1, 0, 0, 0.6f};
    struct Case
    {
        const char* name;
        unsigned int passIds;
        const GLfloat* rgba;
        Rgba expected;
    };
    const Case cases[] = {
        // Below the alpha threshold nothing is drawn; above it, blended.
        {"alpha test, faint", kPassAlphaTest, faint, {0, 0, 255, 255}},
        {"alpha test, strong", kPassAlphaTest, strong, {153, 0, 102, 255}},
        // The blend pass has no threshold.
        {"blend, faint", kPassBlend, faint, {102, 0, 153, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<TestScene>();
        renderManager = std::make_unique<GLRenderManager>();
        const GLfloat rgba[4] = {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]};
        FlatColorMaterial* material = scene->AddMaterial(c.name, c.passIds, rgba);
        scene->AddQuad(material, -1, -1, 1, 1, -5);
        renderManager->AddMaterial(material, false);
        renderManager->SetClearColor(0xFFFF0000u);
        ShowScene();

        DrawFrame();

        const Rgba pixel = Centre();
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], c.expected[channel], 2) << "channel " << channel;
        EXPECT_EQ(material->renderPassIds.size(), 1u);
    }
}

TEST_F(GLFrameTest, FogFadesTowardsTheFogColourWithDistance)
{
    FlatColorMaterial* white = scene->AddMaterial("white", kPassDepth, kWhite);
    scene->AddQuad(white, -0.2f, -0.2f, 0.2f, 0.2f, -1.5f);
    renderManager->AddMaterial(white, false);
    renderManager->SetFogColor(0xFF00FF00u);
    renderManager->SetFogStart(2);
    renderManager->SetFogEnd(10);
    renderManager->EnableFog();
    ShowScene();

    struct Case
    {
        float depth;
        Rgba expected;
    };
    // Linear fog: the share of the quad's colour is (end - distance) / (end - start).
    const Case cases[] = {
        {-1.5f, {255, 255, 255, 255}}, {-6.0f, {128, 255, 128, 255}}, {-10.0f, {0, 255, 0, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        scene->geometries[0]->GetLocalDirty()[14] = c.depth;
        DrawFrame();
        const Rgba pixel = Centre();
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], c.expected[channel], 3) << "channel " << channel;
    }
    // Fog is the frame's to switch: off again once the frame is over.
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

// A depth-pass material whose drawing runs `draw`.
class CallbackMaterial : public TestSupport::RecordingMaterial
{
public:
    explicit CallbackMaterial(std::function<void()> onDraw) : draw(std::move(onDraw)) {}
    void Render(unsigned int) override { draw(); }

    std::function<void()> draw;
};

// Making a texture binds it behind the passes' back; the manager that made it notices, so
// a material binding the texture an earlier one bound still gets it.
TEST_F(GLFrameTest, ATextureMadeWhileThePassesDrawLeavesNoStaleBinding)
{
    STexture* noImage = nullptr;
    const std::unique_ptr<ITexture> texture(renderManager->CreateTexture(&noImage));
    std::unique_ptr<ITexture> madeInPass;
    GLint boundLast = -1;
    GLStandardMaterial first;
    GLStandardMaterial second;
    first.baseTexture = texture.get();
    second.baseTexture = texture.get();
    CallbackMaterial makeTexture([&] {
        STexture* none = nullptr;
        madeInPass.reset(renderManager->CreateTexture(&none));
    });
    CallbackMaterial readBinding([&] { glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundLast); });
    IMaterial* const drawingOrder[] = {&first, &makeTexture, &second, &readBinding};
    for (IMaterial* material : drawingOrder)
        renderManager->AddMaterial(material, false);
    ShowScene();

    DrawFrame();

    ASSERT_NE(madeInPass, nullptr);
    EXPECT_EQ(boundLast, GLint(static_cast<GLTexture*>(texture.get())->textureName));
}

TEST_F(GLFrameTest, CulledGeometryDrawsNothing)
{
    FlatColorMaterial* red = scene->AddMaterial("red", kPassDepth, kRed);
    scene->AddQuad(red, -1, -1, 1, 1, 5); // behind the camera
    renderManager->AddMaterial(red, false);
    ShowScene();

    DrawFrame();

    EXPECT_EQ(Centre(), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(red->drawnCount, 0u);
    EXPECT_EQ(red->renderPassIds.size(), 1u); // asked to draw, with nothing queued
}

TEST_F(GLFrameTest, FrameLeavesTheStateTheNextFrameExpects)
{
    FlatColorMaterial* blended = scene->AddMaterial("blended", kPassBlend | kPassAlphaTest, kRed);
    scene->AddQuad(blended, -1, -1, 1, 1, -5);
    renderManager->AddMaterial(blended, false);
    renderManager->EnableFog();
    ShowScene();

    for (bool withRoot : {true, false})
    {
        SCOPED_TRACE(withRoot ? "with a root" : "without a root");
        if (!withRoot)
            renderManager->SetRoot(nullptr);
        DrawFrame();

        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
    }
}

TEST_F(GLFrameTest, EnableStateSwitchesEachCapabilityOnce)
{
    renderManager->EnableState(16);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    // Already recorded: no second GL call switches it back on.
    renderManager->EnableState(16);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // A combination of bits is only recorded.
    glDisable(GL_BLEND);
    renderManager->EnableState(4096 | 8192);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(renderManager->stateMask, 16 | 4096 | 8192);
}

TEST_F(GLFrameTest, RootWithoutCameraOrNoRootDrawsNoPass)
{
    FlatColorMaterial* red = scene->AddMaterial("red", kPassDepth, kRed);
    scene->AddQuad(red, -1, -1, 1, 1, -5);
    renderManager->AddMaterial(red, false);

    renderManager->SetRoot(&scene->root);
    DrawFrame();
    EXPECT_TRUE(red->renderPassIds.empty());
    // The scene was still brought up to date for whoever sets a camera next.
    EXPECT_EQ(scene->geometries[0]->GetWorld()[14], -5);

    renderManager->SetRoot(nullptr);
    renderManager->SetCamera(&scene->camera);
    DrawFrame();
    EXPECT_TRUE(red->renderPassIds.empty());
    EXPECT_EQ(Centre(), (Rgba{0, 0, 0, 255}));
}

TEST_F(GLFrameTest, ControllersRunAroundTheSceneUpdateOnlyWithARoot)
{
    std::vector<std::string> log;
    renderManager->AddAnimationController(new TestSupport::RecordingController(log));
    DrawFrame();
    EXPECT_TRUE(log.empty());

    ShowScene();
    renderManager->Render(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"pre " + std::to_string(0.5f), "post"}));
    EXPECT_EQ(renderManager->GetElapsedTime(), 0.5f);
}

TEST_F(GLFrameTest, ListenerFollowsTheCameraOrStandsAtTheOrigin)
{
    std::vector<std::string> log;
    auto* sound = new TestSupport::RecordingSoundManager(log);
    renderManager->SetSoundManager(sound);
    // The listener takes the camera's local matrix, not its world matrix.
    scene->root.GetLocalDirty()[12] = 100;
    scene->camera.GetLocalDirty()[12] = 3;
    ShowScene();

    renderManager->Render(0.25f);
    ASSERT_EQ(log, std::vector<std::string>{"update"});
    EXPECT_EQ(sound->lastListener[12], 3);
    EXPECT_EQ(sound->lastSeconds, 0.25f);

    renderManager->SetRoot(nullptr);
    renderManager->Render(0.5f);
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(sound->lastListener, identity);
    renderManager.reset(); // deletes the sound manager while the log still lives
    EXPECT_EQ(log, (std::vector<std::string>{"update", "update", "detach", "deleted"}));
}

// A body of full size 1 that the node shows, `mass` 0 making it static.
PhysicsMotionState* AddBoxBody(PhysicsWorld& world, Group* node, float mass)
{
    PhysicsBoxShape shape(1, 1, 1);
    return world.CreateRigidBody(false, false, mass, 0.5f, 0, 0, 0, node, &shape, nullptr,
                                 node->name);
}

TEST_F(GLFrameTest, PhysicsStepsWithTheFrameUnlessPaused)
{
    ShowScene();
    Group* crate = &scene->root;
    crate->name = CString("crate");
    AddBoxBody(*renderManager->GetPhysicsWorld(), crate, 1);
    std::vector<std::string> log;
    renderManager->AddAnimationController(new TestSupport::RecordingController(log));

    renderManager->Render(1.0f / 30.0f);
    const float afterOne = crate->GetLocal()[14];
    EXPECT_LT(afterOne, 0.0f) << "the body fell and its node followed";
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 2);

    renderManager->PausePhysics();
    log.clear();
    renderManager->Render(1.0f / 30.0f);
    EXPECT_EQ(crate->GetLocal()[14], afterOne);
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 2)
        << "paused, the controllers still tick as often as the last update fell due";

    renderManager->ResumePhysics();
    renderManager->Render(1.0f / 60.0f);
    EXPECT_LT(crate->GetLocal()[14], afterOne);
}

TEST_F(GLFrameTest, SceneReleasedByATriggerGoesAfterTheStep)
{
    // The nodes are the loader's in a real scene; here the test keeps them, so only the
    // world's end is at stake. Under the sanitizers a world freed under its own update
    // is a use after free.
    ShowScene();
    PhysicsWorld* world = renderManager->GetPhysicsWorld();
    AddBoxBody(*world, &scene->root, 1);
    std::vector<std::string> log;
    TestSupport::RecordingTrigger releasing(log, "releasing");
    TestSupport::RecordingTrigger later(log, "later");
    releasing.onAction = [&] {
        renderManager->ReleaseScene();
        EXPECT_EQ(renderManager->physicsWorld, nullptr);
        // A scene loaded from the same callback gets a world of its own.
        EXPECT_NE(renderManager->GetPhysicsWorld(), world);
    };
    world->AddCollisionTrigger(&releasing);
    world->AddCollisionTrigger(&later);
    renderManager->Render(1.0f / 60.0f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "releasing post"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "later post"), 0)
        << "the trigger pass ended with the release";
    EXPECT_EQ(renderManager->GetRoot(), nullptr);
    ASSERT_NE(renderManager->physicsWorld, nullptr);
    EXPECT_EQ(renderManager->physicsWorld->triggers.length, 0u);
    renderManager->Render(1.0f / 60.0f);
}

// A car of one wheel on a box body of `chassis`, kept by the render manager.
PhysicsCar* AddCar(GLRenderManager& renderManager, Group* chassis, Group* wheel)
{
    PhysicsWorld* world = renderManager.GetPhysicsWorld();
    AddBoxBody(*world, chassis, 1);
    auto* car = new PhysicsCar(world);
    car->SetChassis(chassis->name);
    car->AddWheel(true, true, 1, 0.5f, 0.5f, 10, 1, 1, 10, 0.1f, wheel);
    renderManager.AddPhysicsCar(car);
    return car;
}

TEST_F(GLFrameTest, WheelsFollowTheirCarEveryFrameAlsoWhilePaused)
{
    ShowScene();
    Group chassis;
    chassis.name = CString("chassis");
    Group wheel;
    wheel.GetLocalDirty()[14] = -1; // one below the chassis
    PhysicsCar* car = AddCar(*renderManager, &chassis, &wheel);
    ASSERT_TRUE(car->HasVehicle());

    renderManager->PausePhysics();
    // A script moves the paused chassis: the wheel follows in the next frame.
    chassis.GetLocalDirty()[12] = 5;
    renderManager->Render(1.0f / 60.0f);
    EXPECT_EQ(wheel.GetLocal()[12], 5);
    EXPECT_EQ(wheel.GetLocal()[14], -1.5f) << "hung at its rest length below the mount";

    // Without a root nothing of the scene runs, the cars included.
    renderManager->SetRoot(nullptr);
    chassis.GetLocalDirty()[12] = 7;
    renderManager->Render(1.0f / 60.0f);
    EXPECT_EQ(wheel.GetLocal()[12], 5);
}

TEST_F(GLFrameTest, SceneReleasedByATriggerFreesTheCarsBeforeTheWorld)
{
    // Under the sanitizers a car freed after its world, or a vehicle left acting in the
    // world that goes on stepping, is a use after free.
    ShowScene();
    Group chassis;
    chassis.name = CString("chassis");
    Group wheel;
    AddCar(*renderManager, &chassis, &wheel);
    std::vector<std::string> log;
    TestSupport::RecordingTrigger releasing(log, "releasing");
    int releases = 0;
    releasing.onAction = [&] {
        ++releases;
        renderManager->ReleaseScene();
        EXPECT_EQ(renderManager->physicsCars.length, 0u);
    };
    renderManager->GetPhysicsWorld()->AddCollisionTrigger(&releasing);
    renderManager->Render(1.0f / 20.0f);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(renderManager->physicsCars.length, 0u);
    renderManager->Render(1.0f / 60.0f);
}

} // namespace
} // namespace Mox
