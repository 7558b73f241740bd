#pragma once
#include "app/IHostSurface.h"
#include "app/OesFramebuffer.h"
#include "app/OrientedPicture.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {

class EndSignals;

// The window host's surface: an OpenGL ES 1.1 window where the engine draws into a
// framebuffer object of the device size, whose colour texture is then shown turned
// upright for the orientation and scaled to fit the window. Showing happens in a second
// context sharing that texture, so the engine's GL state is never touched by it.
class SdlSurface : public IHostSurface
{
public:
    // Null after one line on standard error when the window, a context or a complete
    // framebuffer cannot be had ("failed to make complete framebuffer object %x" for
    // the last). SDL's video must be initialised.
    static std::unique_ptr<SdlSurface> Create(int width, int height, int orientation,
                                              const char* title);
    ~SdlSurface() override;
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;

    int BackingWidth() const override { return width_; }
    int BackingHeight() const override { return height_; }
    bool MakeCurrent() override;
    void BindFramebuffer() override;
    void Present(int orientation) override;

    // Shows the last frame again, or the picture while one is shown: windows need their
    // content drawn again when uncovered or resized.
    void Redraw();
    // The last frame as the player sees it, rows top-down.
    void ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height);
    // What the window shows, rows top-down: the picture while one is shown, else the last
    // frame.
    void ReadShownPicture(std::vector<uint8_t>& rgba, int& width, int& height);
    // Shows this picture (rows top-down) in place of the frames until ShowFrames.
    void ShowPicture(const std::vector<uint8_t>& rgba, int width, int height);
    void ShowFrames();

    // The view location under a window point (in SDL's window coordinates). False when
    // the point is in a bar beside the picture; view then holds the picture's nearest edge.
    bool ViewPointFromWindow(float x, float y, float* view) const;
    // In SDL's window coordinates, those of mouse events.
    void WindowSize(int& width, int& height) const;
    SDL_Window* Window() const { return window_; }

    // The calls that wait on the display let the signals' watch end a game stuck there.
    void WaitsOnDisplayWith(EndSignals* signals) { signals_ = signals; }

    // The X server is gone: from now on MakeCurrent answers false without asking SDL, whose
    // calls would reach the broken connection. Whatever context is current stays so: the
    // engine's GL names, textures and buffers, are the same in both.
    void LoseDisplay() { displayLost_ = true; }
    bool DisplayLost() const { return displayLost_; }

private:
    SdlSurface(int width, int height);
    bool CreateContexts(int orientation, const char* title);
    bool LoadOesFunctions();
    bool CreateFramebuffer();
    // Where the picture shown lands in a space of the given size.
    PicturePlacement Place(float spaceWidth, float spaceHeight) const;
    // Draws the frame's texture, or the shown picture, into the window and swaps.
    void Show();

    int width_;
    int height_;
    int textureWidth_ = 0; // powers of two, so any GL ES 1.1 driver takes them
    int textureHeight_ = 0;
    int orientation_ = 0; // the orientation the last frame was drawn for
    SDL_Window* window_ = nullptr;
    SDL_GLContext engineContext_ = nullptr;
    SDL_GLContext presentContext_ = nullptr;
    OesFramebuffer framebuffer_; // of the engine context
    GLuint colorTexture_ = 0;    // drawn by the engine context, shown by the present one
    GLuint pictureTexture_ = 0;  // of the present context
    bool showingPicture_ = false;
    std::vector<uint8_t> picture_; // the one shown, rows top-down
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    int pictureTextureWidth_ = 0;
    int pictureTextureHeight_ = 0;
    bool displayLost_ = false;
    EndSignals* signals_ = nullptr;
};

} // namespace Mox
