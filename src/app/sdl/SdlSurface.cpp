/*
 * Opens an SDL window with two OpenGL ES 1.1 contexts that share objects. The engine context is
 * bound to no window and draws into a framebuffer object whose colour is a power-of-two texture.
 * The present context draws that texture, or an uploaded RGBA picture such as the dashboard,
 * scaled into the window with bars beside it, then swaps. Show and ShowPicture move to the present
 * context and always end by calling MakeCurrent, so the engine's context is current again before
 * the game draws. Every call that may wait on the display sits inside an EndSignals::DisplayWait
 * on signals_, and once displayLost_ is set MakeCurrent makes no SDL call.
 */
#include "app/sdl/SdlSurface.h"
#include "app/sdl/EndSignals.h"

#include <algorithm>
#include <cstdio>

namespace Mox {

namespace {

// The smallest power of two not below size: 320 gives 512, 512 stays 512, and 0 or a negative size
// gives 1.
int PowerOfTwoAtLeast(int size)
{
    int power = 1;
    while (power < size)
        power *= 2;
    return power;
}

} // namespace

std::unique_ptr<SdlSurface> SdlSurface::Create(int width, int height, int orientation,
                                               const char* title)
{
    std::unique_ptr<SdlSurface> surface(new SdlSurface(width, height));
    // The order is needed: CreateContexts ends with the engine context current, which the
    // extension check and function lookup need, and the framebuffer needs those functions; on a
    // failure the unique_ptr deletes the surface and the destructor frees whatever was made.
    if (!surface->CreateContexts(orientation, title) || !surface->LoadOesFunctions() ||
        !surface->CreateFramebuffer())
        return nullptr;
    surface->orientation_ = orientation;
    return surface;
}

SdlSurface::SdlSurface(int width, int height) : width_(width), height_(height)
{}

SdlSurface::~SdlSurface()
{
    if (presentContext_ != nullptr)
    {
        // Each texture is deleted while a context that knows it is current, the picture texture
        // with the present context and the framebuffer and colour texture with the engine's.
        SDL_GL_MakeCurrent(window_, presentContext_);
        if (pictureTexture_ != 0)
            glDeleteTextures(1, &pictureTexture_);
    }
    if (engineContext_ != nullptr)
    {
        SDL_GL_MakeCurrent(window_, engineContext_);
        framebuffer_.Delete();
        if (colorTexture_ != 0)
            glDeleteTextures(1, &colorTexture_);
    }
    // No context stays current while the contexts are deleted.
    SDL_GL_MakeCurrent(window_, nullptr);
    if (presentContext_ != nullptr)
        SDL_GL_DeleteContext(presentContext_);
    if (engineContext_ != nullptr)
        SDL_GL_DeleteContext(engineContext_);
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
}

bool SdlSurface::MakeCurrent()
{
    // Once the display is lost, no GL context is made current, and callers that ignore the result
    // go on with the context they had.
    if (displayLost_)
        return false;
    EndSignals::DisplayWait wait(signals_);
    // The engine draws only into its framebuffer object: bound to no window, none of its GL
    // calls ever waits on the display.
    if (SDL_GL_MakeCurrent(nullptr, engineContext_) == 0)
        return true;
    std::fprintf(stderr, "window: cannot make the GL context current: %s\n", SDL_GetError());
    return false;
}

void SdlSurface::BindFramebuffer()
{
    framebuffer_.Bind();
}

void SdlSurface::Present(int orientation)
{
    orientation_ = orientation;
    Show();
}

void SdlSurface::Redraw()
{
    Show();
}

void SdlSurface::ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height)
{
    MakeCurrent();
    // The buffer has the view's size, not the texture's: the engine draws only into the lower-left
    // width_ x height_ pixels.
    std::vector<uint8_t> framebuffer(size_t(width_) * size_t(height_) * 4);
    framebuffer_.Bind();
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, framebuffer.data());
    // Turned by orientation_, so width and height come out as the picture stands upright.
    TurnFramebufferUpright(framebuffer, width_, height_, orientation_, rgba, width, height);
}

void SdlSurface::ReadShownPicture(std::vector<uint8_t>& rgba, int& width, int& height)
{
    // While a picture is shown, the framebuffer still holds the game under it, so the kept copy is
    // answered instead.
    if (!showingPicture_)
    {
        ReadPicture(rgba, width, height);
        return;
    }
    rgba = picture_;
    width = pictureWidth_;
    height = pictureHeight_;
}

void SdlSurface::ShowPicture(const std::vector<uint8_t>& rgba, int width, int height)
{
    // The present context draws into the window: any of its calls may wait on the display.
    EndSignals::DisplayWait wait(signals_);
    SDL_GL_MakeCurrent(window_, presentContext_);
    if (pictureTexture_ == 0)
        glGenTextures(1, &pictureTexture_);
    glBindTexture(GL_TEXTURE_2D, pictureTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texture is rounded up per side, 480 x 320 becoming 512 x 512, and only its top-left
    // width x height texels are filled; Show scales its texture coordinates by these sizes.
    pictureTextureWidth_ = PowerOfTwoAtLeast(width);
    pictureTextureHeight_ = PowerOfTwoAtLeast(height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pictureTextureWidth_, pictureTextureHeight_, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // RGBA rows are 4 bytes a pixel, so an alignment of 4 holds for any width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The copy serves ReadShownPicture, and its size serves Place and Show while showingPicture_
    // holds.
    picture_ = rgba;
    pictureWidth_ = width;
    pictureHeight_ = height;
    showingPicture_ = true;
    // Back on the engine's context before Show, which flushes that context's work before it
    // switches.
    MakeCurrent();
    Show();
}

void SdlSurface::ShowFrames()
{
    // From now on Show draws the engine's colour texture again, and ReadShownPicture reads the
    // framebuffer.
    showingPicture_ = false;
    picture_.clear();
    Show();
}

bool SdlSurface::ViewPointFromWindow(float x, float y, float* view) const
{
    int windowWidth = 0;
    int windowHeight = 0;
    WindowSize(windowWidth, windowHeight);
    int pictureWidth = 0;
    int pictureHeight = 0;
    OrientedPictureSize(orientation_, width_, height_, pictureWidth, pictureHeight);
    float picture[2];
    const bool inside = PicturePointInSpace(Place(float(windowWidth), float(windowHeight)),
                                            pictureWidth, pictureHeight, x, y, picture);
    ViewPointFromPicture(picture[0], picture[1], orientation_, width_, height_, view);
    // The view point is filled even outside the picture; the caller decides by the answer whether
    // a touch counts.
    return inside;
}

void SdlSurface::WindowSize(int& width, int& height) const
{
    SDL_GetWindowSize(window_, &width, &height);
}

bool SdlSurface::CreateContexts(int orientation, const char* title)
{
    // These attributes apply to contexts created afterwards, so they come before the window and
    // both contexts.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    int pictureWidth = 0;
    int pictureHeight = 0;
    OrientedPictureSize(orientation, width_, height_, pictureWidth, pictureHeight);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pictureWidth,
                               pictureHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr)
    {
        std::fprintf(stderr, "window: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    engineContext_ = SDL_GL_CreateContext(window_);
    if (engineContext_ == nullptr)
    {
        std::fprintf(stderr, "window: no OpenGL ES 1.1 context: %s\n", SDL_GetError());
        return false;
    }
    // Sharing is turned on only for the present context, so it can sample the engine's colour
    // texture, then turned off again.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    presentContext_ = SDL_GL_CreateContext(window_);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (presentContext_ == nullptr)
    {
        std::fprintf(stderr, "window: no second GL context to show frames with: %s\n",
                     SDL_GetError());
        return false;
    }
    // The frame timer paces the window, not the display's refresh.
    SDL_GL_SetSwapInterval(0);
    // Leaves the engine context current and bound to no window.
    return MakeCurrent();
}

bool SdlSurface::LoadOesFunctions()
{
    if (!SDL_GL_ExtensionSupported("GL_OES_framebuffer_object"))
    {
        std::fprintf(stderr, "window: the GL context has no GL_OES_framebuffer_object\n");
        return false;
    }
    const char* missingName = nullptr;
    const GLProcedureLookup lookup = [](const char* name) {
        return reinterpret_cast<GLProcedure>(SDL_GL_GetProcAddress(name));
    };
    if (framebuffer_.LoadFunctions(lookup, missingName))
        return true;
    std::fprintf(stderr, "window: the GL driver has no %s\n", missingName);
    return false;
}

bool SdlSurface::CreateFramebuffer()
{
    // A 320 x 480 view gets a 512 x 512 texture, sized like this for an ES 1.1 context.
    textureWidth_ = PowerOfTwoAtLeast(width_);
    textureHeight_ = PowerOfTwoAtLeast(height_);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth_, textureHeight_, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Every attachment has the texture's size; the engine draws into its lower-left
    // width x height pixels through the viewport.
    return framebuffer_.CreateWithColorTexture(colorTexture_, textureWidth_, textureHeight_);
}

PicturePlacement SdlSurface::Place(float spaceWidth, float spaceHeight) const
{
    // The shown picture's own size, or the view's size turned by orientation, decides where the
    // bars fall.
    int pictureWidth = pictureWidth_;
    int pictureHeight = pictureHeight_;
    if (!showingPicture_)
        OrientedPictureSize(orientation_, width_, height_, pictureWidth, pictureHeight);
    return PlacePicture(pictureWidth, pictureHeight, spaceWidth, spaceHeight);
}

void SdlSurface::Show()
{
    EndSignals::DisplayWait wait(signals_);
    // An X server gone since the events were last read would be met first by the present
    // context and the swap, and Mesa's software path then sends the picture into the broken
    // connection in a loop that lasts many seconds. Reading the connection first hands its
    // loss at once to Xlib's I/O error handler.
    SDL_PumpEvents();
    // The frame must be complete before the other context samples it.
    glFlush();
    SDL_GL_MakeCurrent(window_, presentContext_);
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    // The drawable may have more pixels than the window's size in points, so the viewport takes
    // the drawable's.
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Corners of the picture in its own pixels, as a strip: top-left, bottom-left,
    // top-right, bottom-right.
    int pictureWidth = pictureWidth_;
    int pictureHeight = pictureHeight_;
    if (!showingPicture_)
        OrientedPictureSize(orientation_, width_, height_, pictureWidth, pictureHeight);
    const float corners[4][2] = {{0, 0},
                                 {0, float(pictureHeight)},
                                 {float(pictureWidth), 0},
                                 {float(pictureWidth), float(pictureHeight)}};
    const PicturePlacement placement = Place(float(drawableWidth), float(drawableHeight));
    GLfloat vertices[8];
    GLfloat texCoords[8];
    for (int corner = 0; corner < 4; ++corner)
    {
        // With a 320 x 480 picture placed at left 80, width 320, the right corners land at x = 80
        // + 320 = 400.
        const float x = placement.left + corners[corner][0] / float(pictureWidth) * placement.width;
        const float y =
            placement.top + corners[corner][1] / float(pictureHeight) * placement.height;
        // Pixels become clip space: x 0 gives -1 and x drawableWidth gives 1, and y is flipped so
        // the top row gets 1.
        vertices[2 * corner] = x / float(drawableWidth) * 2 - 1;
        vertices[2 * corner + 1] = 1 - y / float(drawableHeight) * 2;
        if (showingPicture_)
        {
            // Uploaded top row first, so the top sits at t = 0.
            texCoords[2 * corner] = corners[corner][0] / float(pictureTextureWidth_);
            texCoords[2 * corner + 1] = corners[corner][1] / float(pictureTextureHeight_);
        }
        else
        {
            // The framebuffer's first row is the view's bottom.
            float view[2];
            ViewPointFromPicture(corners[corner][0], corners[corner][1], orientation_, width_,
                                 height_, view);
            texCoords[2 * corner] = view[0] / float(textureWidth_);
            // Rows are counted from the view's top, so a corner at view row 0 samples texture row
            // height_, the top of the drawn area.
            texCoords[2 * corner + 1] = (float(height_) - view[1]) / float(textureHeight_);
        }
    }

    glEnable(GL_TEXTURE_2D);
    // The same strip draws either texture; only the coordinates above differ.
    glBindTexture(GL_TEXTURE_2D, showingPicture_ ? pictureTexture_ : colorTexture_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window_);
    // Ends on the engine's context, as every draw of the game expects.
    MakeCurrent();
}

} // namespace Mox
