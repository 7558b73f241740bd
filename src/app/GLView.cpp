#include "app/GLView.h"
#include "app/DeviceModel.h"
#include "app/GLFixedState.h"
#include "app/HostClock.h"
#include "app/IHostSurface.h"
#include "app/RotationFilter.h"
#include "app/SoundDevice.h"
#include "app/social/MoxScorely.h"
#include "app/social/SocialClient.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLTexture.h"
#include "script/MoxLua.h"
#include "sound/OpenALSoundManager.h"

#include <GLES/gl.h>

#include <cstdio>
#include <new>

namespace Mox {

namespace {

// A tick is due once the clock reaches it; the slack absorbs the rounding of clocks that
// step by the interval itself.
constexpr double kTickSlack = 1e-6;

} // namespace

GLView::GLView(IHostSurface& surface, HostClock& clock, SocialClient& social,
               DeviceSettings settings, RenderManagerFactory factory)
    : surface_(surface), clock_(clock), social_(social), settings_(std::move(settings)),
      factory_(std::move(factory))
{}

GLView::~GLView()
{
    StopAnimation();
    // The engine frees GL names, so its context must be current.
    if (rm)
        surface_.MakeCurrent();
    rm.reset();
}

template <typename Work> void GLView::EndIfOutOfMemory(const char* during, Work&& work)
{
    bool outOfMemory = false;
    try
    {
        work();
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory = true;
    }
    // Ended outside the catch block: the release runs the script, which must not run with
    // the exception still live.
    if (!outOfMemory)
        return;
    drawing_ = false;
    failed_ = true;
    std::fprintf(stderr, "mox: out of memory %s; the game ends\n", during);
    End(initRan_);
}

bool GLView::CreateEngine()
{
    bool scriptRan = false;
    EndIfOutOfMemory("while the game started", [&] { scriptRan = StartEngine(); });
    return scriptRan && !failed_;
}

bool GLView::StartEngine()
{
    backingWidth = surface_.BackingWidth();
    backingHeight = surface_.BackingHeight();
    IRenderManager::deviceWidth = float(backingWidth);
    IRenderManager::deviceHeight = float(backingHeight);

    SetFixedGLState();
    GLTexture::skipFirstMipLevel = IsOldPhoneModel(settings_.model);

    if (factory_)
    {
        rm = factory_();
    }
    else
    {
        auto manager = std::make_unique<GLRenderManager>();
        manager->urlHandler = settings_.openUrl;
        rm = std::move(manager);
    }
    IRenderManager::isPad = settings_.tablet;
    // Before any script runs, so a camera the main script makes sees the right shape.
    IRenderManager::aspect = IRenderManager::deviceWidth / IRenderManager::deviceHeight;
    rm->SetDeviceName(settings_.model.c_str());
    rm->SetMediaPath(settings_.mediaPath.c_str(), true);
    rm->SetDocumentsPath(settings_.documentsPath.c_str());

    // Without a sound device the game still runs, silent.
    auto sound = std::make_unique<OpenALSoundManager>(settings_.mediaPath.c_str());
    if (!OpenSoundDevice(*sound))
        std::fputs("mox: no sound device; the game plays without sound\n", stderr);
    rm->SetSoundManager(sound.release());

    // A main script that fails to load leaves no script state; init then does nothing.
    const bool scriptRan = rm->LoadLuaScript("game") == 0;
    rm->GetMoxLua()->Initialize();
    initRan_ = scriptRan;
    // The views the script made get the screen's size only now.
    rm->LayoutGuiViews();

    currentTime = clock_.Now();
    lastTime = currentTime;
    elapsedTime = 0;
    fr = 0;
    // The first frame exists before the window shows.
    DrawView();
    if (!scriptRan)
        std::fputs("mox: the game's main script did not run; there is no game to play\n", stderr);
    return scriptRan;
}

void GLView::DrawView()
{
    if (terminated_ || !rm)
        return;
    EndIfOutOfMemory("in a frame", [this] { DrawFrame(); });
}

void GLView::DrawFrame()
{
    fr = FilterDeviceRotation(motion_.a, fr);
    rm->SetFilteredDeviceRotation(fr);

    currentTime = clock_.Now();
    elapsedTime = float(currentTime - lastTime);
    lastTime = currentTime;

    surface_.MakeCurrent();
    surface_.BindFramebuffer();
    glViewport(0, 0, backingWidth, backingHeight);
    ClearForFrame();
    drawing_ = true;
    rm->Render(elapsedTime);
    drawing_ = false;
    surface_.Present(rm->GetDeviceOrientation());
    WriteScriptOutput();
    // The frame was cleared before its update ran, so a clear colour the update set is
    // not in it; the dashboard that opened during it shows the game as it now stands.
    if (redrawAfterFrame_)
    {
        redrawAfterFrame_ = false;
        RedrawView();
    }
}

void GLView::RedrawView()
{
    auto* engine = dynamic_cast<GLRenderManager*>(rm.get());
    if (terminated_ || engine == nullptr)
        return;
    surface_.MakeCurrent();
    surface_.BindFramebuffer();
    glViewport(0, 0, backingWidth, backingHeight);
    ClearForFrame();
    engine->Redraw();
    surface_.Present(rm->GetDeviceOrientation());
}

void GLView::WriteScriptOutput()
{
    CString& output = rm->GetLuaOut();
    if (output.Length() == 0)
        return;
    // Each text follows the newline put before it; written as lines, each ends in one.
    const char* text = output.Data();
    size_t length = output.Length();
    if (text[0] == '\n')
    {
        ++text;
        --length;
    }
    std::fwrite(text, 1, length, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    rm->ClearLuaOut();
}

void GLView::StartAnimation()
{
    if (terminated_ || pauses_ != 0)
        return;
    currentTime = clock_.Now();
    lastTime = currentTime;
    animating_ = true;
    nextTick_ = currentTime + animationInterval;
}

void GLView::StopAnimation()
{
    animating_ = false;
}

void GLView::SetAnimationInterval(double seconds)
{
    animationInterval = seconds;
    if (animating_)
    {
        StopAnimation();
        StartAnimation();
    }
}

bool GLView::FireTimerIfDue(double now)
{
    // Between frames, paused or not: a save that waited for another player's is made as
    // soon as that player has finished.
    social_.SavePending();
    if (!animating_ || now + kTickSlack < nextTick_)
        return false;
    // A host that fell behind skips the missed ticks instead of drawing them in a burst.
    nextTick_ += animationInterval;
    if (nextTick_ + kTickSlack <= now)
        nextTick_ = now + animationInterval;
    DrawView();
    return true;
}

void GLView::BeginPause(PauseReason reason)
{
    pauses_ |= unsigned(reason);
    StopAnimation();
}

void GLView::EndPause(PauseReason reason)
{
    pauses_ &= ~unsigned(reason);
    StartAnimation();
}

void GLView::Terminate()
{
    End(true);
}

void GLView::End(bool scriptRelease)
{
    if (terminated_)
        return;
    StopAnimation();
    terminated_ = true;
    if (rm)
    {
        surface_.MakeCurrent();
        if (scriptRelease)
            rm->Release();
        // Finalisers the script left run now, while the engine and the social binding
        // they may call still stand.
        rm->GetMoxLua()->CloseState();
        WriteScriptOutput();
    }
    if (scy)
    {
        scy->Release();
        scy.reset();
    }
}

void GLView::InitScorely()
{
    // The binding lives on the main script's state; without one there is nothing to bind.
    if (terminated_ || !rm || scy || rm->GetMoxLua()->GetLuaState() == nullptr)
        return;
    auto delegates = std::make_shared<SocialDelegates>(this);
    scy = std::make_unique<MoxScorely>(social_, rm->GetMoxLua()->GetLuaState(), delegates);
    motion_.scyOrientation = 3;
}

void GLView::OnTouches(TouchMessage message, const Touch* touches, size_t count)
{
    if (terminated_ || !rm)
        return;
    EndIfOutOfMemory("handling a touch", [&] {
        touches_.Collect(message, touches, count, rm->GetDeviceOrientation(), backingWidth,
                         backingHeight);
        switch (message)
        {
        case TouchMessage::Down:
            rm->OnTouchDown(touches_.touchPos, touches_.touchCount);
            break;
        case TouchMessage::Move:
            rm->OnTouchMove(touches_.touchPos, touches_.touchCount);
            break;
        case TouchMessage::Up:
            rm->OnTouchUp(touches_.touchPos, touches_.touchCount);
            break;
        }
    });
}

void GLView::OnAccelerometer(double x, double y, double z)
{
    if (terminated_ || !rm)
        return;
    int interfaceOrientation = 0;
    EndIfOutOfMemory("handling a tilt",
                     [&] { interfaceOrientation = motion_.OnAccelerometer(*rm, x, y, z); });
    // The status bar and the dashboard follow the tilt, whether or not the engine took it.
    if (interfaceOrientation != 0)
    {
        social_.SetDashboardOrientation(interfaceOrientation);
        statusBarOrientation = interfaceOrientation;
    }
}

void GLView::DashboardWillAppear()
{
    BeginPause(PauseReason::Dashboard);
    // No frame follows while the dashboard shows, so the picture under it is drawn as the
    // game stands now. Opened between frames (from a button's callback, or by the player),
    // the picture on show is the frame before whatever the callback changed; opened during
    // a frame (from update or a collision callback), that frame must end first.
    if (drawing_)
        redrawAfterFrame_ = true;
    else
        RedrawView();
}

void GLView::DashboardDidDisappear()
{
    EndPause(PauseReason::Dashboard);
}

} // namespace Mox
