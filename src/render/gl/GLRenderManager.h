#pragma once
#include "render/IRenderManager.h"
#include <cstdint>
#include <functional>
#include <memory>

namespace Mox {

class GLStateCache;

// Pass ids that materials answer from GetRequiredPassIds.
enum : unsigned int
{
    kPassDepth = 2,
    kPassBlend = 4,
    kPassAlphaTest = 8,
};

// The OpenGL ES 1.1 fixed-function engine: runs the frame through the
// background, depth, alpha-test and blend passes. Needs the host's context
// current and the host's fixed GL state set before the first frame.
class GLRenderManager : public IRenderManager
{
public:
    GLRenderManager();
    ~GLRenderManager() override;

    void Render(float seconds) override;
    // Draws the scene and the GUI as they stand, without a step of physics, script or
    // sound: the picture of a game paused between two frames, after a callback changed it.
    // The host binds and clears the framebuffer first, as for a frame.
    void Redraw();
    // A record that would be drawn out of its bounds is left out with one printed line
    // giving its index; null when every record was left out.
    Mesh* CreateMesh(SMesh** records, IMaterial** materials, unsigned int count,
                     bool flag) override;
    ITexture* CreateTexture(STexture** record) override;
    // A background material goes into the background pass only; any other
    // into every pass its pass ids name, possibly none.
    void AddMaterial(IMaterial* material, bool background) override;
    void EnableFog() override;
    void DisableFog() override;
    void SetFogColor(uint32_t color) override;
    void SetFogStart(float distance) override;
    void SetFogEnd(float distance) override;
    void SetClearColor(uint32_t color) override;
    bool GetScreenCoords(Group* node, float* out) override;
    void PausePhysics() override;
    void ResumePhysics() override;
    // Passes http, https and mailto URLs on to urlHandler; any other scheme, or no host
    // to hand them to, gets one line.
    void OpenURL(const char* url) override;

    // Where accepted URLs go, set by the host that made this engine: the window host opens
    // them with the system, the headless host only records them.
    std::function<void(const char* url)> urlHandler;

    // Switches on one GL capability by its state bit, once; unknown bits
    // and combinations are only recorded. Nothing in the engine calls it.
    virtual void EnableState(uint16_t bits);
    virtual void DisableState(uint16_t bits);

    uint16_t stateMask = 0;
    bool physicsPaused = false;
    bool fogEnabled = false;

private:
    // The part of the frame that needs a root and a camera.
    void RenderScene(float seconds);
    void CullAndDrawPasses(float seconds);
    void DrawPasses();
    // The blend state the GUI overlay is drawn with when no scene was drawn.
    void BlendForGui();
    void DrawGui();
    // What a frame without a scene to draw does after the script's update.
    void FinishWithoutScene(float seconds);

    // The GL state the passes shadow, handed to the textures, submeshes and materials made
    // or added here; the textures share it, as they may outlive this manager.
    std::shared_ptr<GLStateCache> stateCache_;
};

} // namespace Mox
