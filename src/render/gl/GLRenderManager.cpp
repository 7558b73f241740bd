#include "render/gl/GLRenderManager.h"
#include "foundation/SMatrix.h"
#include "gui/GuiCache.h"
#include "physics/PhysicsCar.h"
#include "physics/PhysicsWorld.h"
#include "render/IAnimationController.h"
#include "render/gl/GLGuiOverlay.h"
#include "render/gl/GLRenderPasses.h"
#include "render/gl/GLStandardMaterial.h"
#include "render/gl/GLStateCache.h"
#include "render/gl/GLSubmesh.h"
#include "render/gl/GLTexture.h"
#include "scene/Camera.h"
#include "scene/IMaterial.h"
#include "scene/Mesh.h"
#include "scene/SMesh.h"
#include "script/MoxLua.h"
#include "sound/ISoundManager.h"
#include <GLES/gl.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Mox {

namespace {

enum PassIndex : uint32_t
{
    kBackgroundPass,
    kDepthPass,
    kAlphaTestPass,
    kBlendPass,
};

// A colour word with red in the lowest byte, as scripts pack it.
void UnpackColor(uint32_t color, GLfloat* rgba)
{
    for (int channel = 0; channel < 4; ++channel)
        rgba[channel] = GLfloat((color >> (8 * channel)) & 0xFF) / 255.0f;
}

} // namespace

GLRenderManager::GLRenderManager() : stateCache_(std::make_shared<GLStateCache>())
{
    passes.Add(new GLBackgroundPass);
    passes.Add(new GLDepthPass);
    passes.Add(new GLAlphaTestPass);
    passes.Add(new GLBlendPass);
}

GLRenderManager::~GLRenderManager()
{
    // First, while this whole object stands: a finaliser the script left may
    // call any engine function, fog and passes included.
    moxLua->CloseState();
    for (uint32_t index = 0; index < passes.length; ++index)
    {
        delete passes.data[index];
        passes.data[index] = nullptr;
    }
    // Emptied, so that the base destructor's scene release finds no pass.
    passes.Clear();
}

void GLRenderManager::Render(float seconds)
{
    elapsedTime = seconds;
    if (root)
    {
        RenderScene(seconds);
    }
    else
    {
        moxLua->Update();
        FinishWithoutScene(seconds);
    }
    DrawGui();
}

void GLRenderManager::Redraw()
{
    if (root)
        root->Update(false);
    if (root && camera)
    {
        root->Cull(camera);
        DrawPasses();
    }
    else
    {
        BlendForGui();
    }
    DrawGui();
}

void GLRenderManager::RenderScene(float seconds)
{
    // Indexed afresh on every call: a controller may add another.
    for (uint32_t index = 0; index < animationControllers.length; ++index)
        animationControllers.data[index]->PrePhysicsUpdate(seconds);
    if (physicsWorld && !physicsPaused)
    {
        physicsWorld->Update(seconds);
        // A trigger's script may have released the scene during the update.
        DeleteRetiredPhysicsWorld();
        // A trigger's callback that failed ends the game now that the step is done.
        moxLua->RaisePendingError();
    }
    // The wheels follow their chassis also while paused: a script may move a paused car.
    for (uint32_t index = 0; index < physicsCars.length; ++index)
        physicsCars.data[index]->Update();
    if (root)
        root->Update(false);
    // One tick per fixed step that fell due, also while paused (the count of the last
    // update); asked again each time, since a tick may release the scene.
    for (unsigned int tick = 0; physicsWorld && tick < physicsWorld->GetCurrentTickCount(); ++tick)
    {
        for (uint32_t index = 0; index < animationControllers.length; ++index)
            animationControllers.data[index]->PhysicsTick();
    }
    for (uint32_t index = 0; index < animationControllers.length; ++index)
        animationControllers.data[index]->PostPhysicsUpdate(seconds);
    moxLua->Update();

    // What ran above may have released the scene.
    if (root)
        root->Update(false);
    if (root && camera)
        CullAndDrawPasses(seconds);
    else
        FinishWithoutScene(seconds);
}

void GLRenderManager::CullAndDrawPasses(float seconds)
{
    root->Cull(camera);
    if (soundManager)
    {
        SMatrix listener;
        CurrentListener(listener.m);
        soundManager->Update(listener.m, seconds);
    }
    DrawPasses();
}

void GLRenderManager::DrawPasses()
{
    stateCache_->BeginPasses();
    GLStateCache::MatrixMode(stateCache_.get(), GL_PROJECTION);
    glLoadMatrixf(camera->projection.m);
    GLStateCache::MatrixMode(stateCache_.get(), GL_MODELVIEW);

    // Without depth test the background writes no depth, so everything
    // drawn after it covers it.
    glDisable(GL_DEPTH_TEST);
    passes.data[kBackgroundPass]->Render();

    if (fogEnabled)
        glEnable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    passes.data[kDepthPass]->Render();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_CULL_FACE);
    passes.data[kAlphaTestPass]->Render();

    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
    passes.data[kBlendPass]->Render();
    stateCache_->EndPasses();

    glEnable(GL_CULL_FACE);
}

void GLRenderManager::FinishWithoutScene(float seconds)
{
    if (soundManager)
    {
        SMatrix listener;
        CurrentListener(listener.m);
        soundManager->Update(listener.m, seconds);
    }
    BlendForGui();
}

void GLRenderManager::BlendForGui()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
}

void GLRenderManager::DrawGui()
{
    guiCache->Update();
    if (fogEnabled)
        glDisable(GL_FOG);
    GLDrawGuiOverlay(*guiCache, deviceOrientation, deviceWidth, deviceHeight);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

Mesh* GLRenderManager::CreateMesh(SMesh** records, IMaterial** materials, unsigned int count,
                                  bool flag)
{
    auto* mesh = new Mesh;
    CString reason;
    for (unsigned int index = 0; index < count; ++index)
    {
        // The mesh gets its name only once this returns, so the record index names it here.
        if (!GLSubmesh::CheckRecord(records[index], reason))
        {
            std::printf("ERROR: mesh record %u left out: %s\n", index, reason.Data());
            SMeshRelease(&records[index]);
            continue;
        }
        auto* submesh = new GLSubmesh(&records[index], flag, stateCache_.get());
        submesh->SetMaterial(materials[index]);
        mesh->AddSubmesh(submesh);
    }
    if (count > 0 && mesh->submeshes.length == 0)
    {
        delete mesh;
        return nullptr;
    }
    return mesh;
}

ITexture* GLRenderManager::CreateTexture(STexture** record)
{
    return new GLTexture(record, stateCache_);
}

void GLRenderManager::AddMaterial(IMaterial* material, bool background)
{
    if (auto* standard = dynamic_cast<GLStandardMaterial*>(material))
        standard->stateCache = stateCache_.get();
    if (background)
    {
        passes.data[kBackgroundPass]->AddMaterial(material);
        return;
    }
    if (material->GetRequiredPassIds() & kPassDepth)
        passes.data[kDepthPass]->AddMaterial(material);
    if (material->GetRequiredPassIds() & kPassAlphaTest)
        passes.data[kAlphaTestPass]->AddMaterial(material);
    if (material->GetRequiredPassIds() & kPassBlend)
        passes.data[kBlendPass]->AddMaterial(material);
}

void GLRenderManager::EnableFog()
{
    fogEnabled = true;
}

void GLRenderManager::DisableFog()
{
    fogEnabled = false;
}

void GLRenderManager::SetFogColor(uint32_t color)
{
    GLfloat rgba[4];
    UnpackColor(color, rgba);
    glFogfv(GL_FOG_COLOR, rgba);
}

void GLRenderManager::SetFogStart(float distance)
{
    glFogf(GL_FOG_START, distance);
}

void GLRenderManager::SetFogEnd(float distance)
{
    glFogf(GL_FOG_END, distance);
}

void GLRenderManager::SetClearColor(uint32_t color)
{
    GLfloat rgba[4];
    UnpackColor(color, rgba);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool GLRenderManager::GetScreenCoords(Group* node, float* out)
{
    // Without a camera there is no view to project into.
    if (!camera)
        return false;
    const float* world = node->GetWorld();
    const int viewport[4] = {0, 0, int(deviceWidth), int(deviceHeight)};
    if (!SMatrixProject(world[12], world[13], world[14], camera->view.m, camera->projection.m,
                        viewport, out))
        return false;
    // A projection without extent (a field of view of 0, near equal to far, an off-axis
    // frame of one point) puts every point at infinity or nowhere.
    if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2]))
        return false;

    // From window space (origin bottom-left of the portrait framebuffer) to
    // the current orientation's screen space (origin top-left, y down).
    const float x = out[0];
    const float y = out[1];
    switch (deviceOrientation)
    {
    case kOrientationPortrait:
        out[1] = deviceHeight - y;
        break;
    case kOrientationLandscape:
        out[0] = y;
        out[1] = x;
        break;
    case kOrientationPortraitUpsideDown:
        out[0] = deviceWidth - x;
        break;
    case kOrientationLandscapeOther:
        out[0] = deviceHeight - y;
        out[1] = deviceWidth - x;
        break;
    default:
        break;
    }
    return true;
}

void GLRenderManager::PausePhysics()
{
    physicsPaused = true;
}

void GLRenderManager::ResumePhysics()
{
    physicsPaused = false;
}

namespace {

// Other schemes (file:, custom handlers) could run or reveal what is on the machine.
bool IsOpenableUrl(const char* url)
{
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0 ||
           strncasecmp(url, "mailto:", 7) == 0;
}

} // namespace

void GLRenderManager::OpenURL(const char* url)
{
    if (url == nullptr || !IsOpenableUrl(url))
    {
        std::printf("OpenURL: refused %s\n", url == nullptr ? "(null)" : url);
        return;
    }
    if (!urlHandler)
    {
        std::printf("OpenURL: no host to open %s\n", url);
        return;
    }
    urlHandler(url);
}

void GLRenderManager::EnableState(uint16_t bits)
{
    if (bits & stateMask)
        return;
    stateMask |= bits;
    switch (bits)
    {
    case 1:
        glEnable(GL_TEXTURE_2D);
        break;
    case 2:
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
        break;
    case 16:
        glEnable(GL_DEPTH_TEST);
        break;
    case 32:
        glDepthMask(GL_TRUE);
        break;
    case 64:
        glEnable(GL_CULL_FACE);
        break;
    case 128:
        glEnable(GL_LIGHTING);
        break;
    case 256:
        glEnable(GL_LIGHT0);
        break;
    case 512:
        glEnable(GL_LIGHT1);
        break;
    case 1024:
        glEnable(GL_LIGHT2);
        break;
    case 2048:
        glEnable(GL_LIGHT3);
        break;
    case 4096:
        glEnable(GL_BLEND);
        break;
    case 8192:
        glEnable(GL_ALPHA_TEST);
        break;
    default:
        break;
    }
}

void GLRenderManager::DisableState(uint16_t)
{}

} // namespace Mox
