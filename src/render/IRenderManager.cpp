#include "render/IRenderManager.h"
#include "foundation/FMath.h"
#include "foundation/SMatrix.h"
#include "gui/GuiButton.h"
#include "gui/GuiCache.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiImage.h"
#include "gui/GuiLabel.h"
#include "gui/GuiTextBox.h"
#include "gui/GuiView.h"
#include "physics/ICollisionTrigger.h"
#include "physics/PhysicsCar.h"
#include "physics/PhysicsWorld.h"
#include "render/IAnimationController.h"
#include "render/IRenderPass.h"
#include "scene/Camera.h"
#include "scenefile/Y3DFile.h"
#include "script/MoxLua.h"
#include "sound/ISoundManager.h"
#include "sound/ISoundSource.h"
#include <cmath>
#include <cstdio>
#include <utility>

namespace Mox {

namespace {
// Hands a touch to every visible view, in creation order.
void OfferTouchToViews(const Array<GuiView*, false, true>& views,
                       bool (IGuiItem::*touch)(const float*, unsigned), const float* points,
                       unsigned int count)
{
    // By index, the length read afresh: a button's callback may add views.
    for (uint32_t index = 0; index < views.length; ++index)
    {
        if (views.data[index]->IsVisible())
            (views.data[index]->*touch)(points, count);
    }
}
} // namespace

IRenderManager::IRenderManager()
    : sceneLoader(std::make_unique<Y3DFile>(this)), guiCache(std::make_unique<GuiCache>(this)),
      moxLua(std::make_unique<MoxLua>(this))
{}

IRenderManager::~IRenderManager()
{
    // Finalisers a script left may call the engine, so the state closes while
    // the scene, the loader and the sound manager stand. The GL backend closes
    // it before its own parts go; this is for any other kind of manager.
    moxLua->CloseState();
    // The GL backend has deleted its passes and emptied the list by now, so
    // the release below cannot reach them.
    ReleaseScene();
    soundManager.reset();
    physicsWorld.reset();
    retiredPhysicsWorld_.reset();
    // Every scene object is gone by now; the loader still frees what it indexed.
    sceneLoader.reset();
    // Closed above; the owner goes last.
    moxLua.reset();
    // The GUI after the script state whose handles point at it, the items before the
    // cache whose draw items they point at; the cache's page textures need the GL
    // context, which the host keeps current until this returns.
    guiItems_.clear();
    for (uint32_t index = 0; index < guiViews.length; ++index)
        delete guiViews.data[index];
    guiViews.Clear();
    guiCache.reset();
}

void IRenderManager::SetRoot(Group* newRoot)
{
    root = newRoot;
}

Group* IRenderManager::GetRoot()
{
    return root;
}

Group* IRenderManager::GetGroup(const CString& name)
{
    return sceneLoader->ResolveGroupRef(name);
}

IMaterial* IRenderManager::GetMaterial(const CString& name)
{
    return sceneLoader->ResolveMaterialRef(name);
}

void IRenderManager::SetMediaPath(const CString& path, bool recursive)
{
    sceneLoader->SetMediaPath(path, recursive);
    guiCache->SetResourcePath(path.Data());
    sceneLoader->CheckResourceCollisions();
}

CString IRenderManager::GetMediaPath()
{
    return sceneLoader->GetMediaPath();
}

bool IRenderManager::LoadScene(const CString& name)
{
    Group* scene = sceneLoader->LoadScene(name);
    SetRoot(scene);
    return scene != nullptr;
}

bool IRenderManager::StartLoadScene(const CString& name)
{
    return sceneLoader->StartLoadScene(name);
}

int IRenderManager::ContinueLoadScene()
{
    const unsigned int progress = sceneLoader->ContinueLoadScene();
    if (progress == 100)
        SetRoot(sceneLoader->GetLoadedScene());
    return int(progress);
}

SFontResource* IRenderManager::LoadFontResource(const CString& name)
{
    return sceneLoader->ResolveFontResourceRef(name);
}

void IRenderManager::SetCamera(Camera* newCamera)
{
    camera = newCamera;
}

Camera* IRenderManager::GetCamera()
{
    return camera;
}

void IRenderManager::AddAnimationController(IAnimationController* controller)
{
    animationControllers.Add(controller);
}

void IRenderManager::ReleaseScene()
{
    // Sources keep their last position rather than read the freed nodes.
    if (soundManager)
        soundManager->DetachSourcesFromGroups();
    sceneLoader->ReleaseScene();
    ++sceneReleases;
    // The cars act in the world: each takes its vehicle out of it before the world goes.
    for (uint32_t index = 0; index < physicsCars.length; ++index)
        delete physicsCars.data[index];
    physicsCars.Clear();
    if (physicsWorld && physicsWorld->IsUpdating())
    {
        // A trigger's script function is running inside the world's update: deleting the
        // world, or that trigger, now would pull it from under the code that called the
        // script.
        physicsWorld->Abandon();
        retiredPhysicsWorld_ = std::move(physicsWorld);
        for (auto& trigger : collisionTriggers)
            retiredCollisionTriggers_.push_back(std::move(trigger));
    }
    physicsWorld.reset();
    // Made for this scene's bodies: a level loaded over and over must not keep them all.
    // A trigger a script still holds a handle on stays with the handle, out of every world,
    // answering from its own fields. The triggers go before the sources that some of
    // them play.
    collisionTriggers.clear();
    for (ISoundSource* source : sceneSounds_)
        soundManager->DeleteSound(source);
    sceneSounds_.clear();
    root = nullptr;
    camera = nullptr;
    for (uint32_t index = 0; index < passes.length; ++index)
        passes.data[index]->RemoveAllMaterials();
    DeleteAnimationControllers();
}

PhysicsWorld* IRenderManager::GetPhysicsWorld()
{
    if (!physicsWorld)
    {
        physicsWorld = std::make_unique<PhysicsWorld>();
        physicsWorld->Initialize();
    }
    return physicsWorld.get();
}

void IRenderManager::AddPhysicsCar(PhysicsCar* car)
{
    physicsCars.Add(car);
}

PhysicsCar* IRenderManager::GetPhysicsCar(const CString& name)
{
    for (uint32_t index = 0; index < physicsCars.length; ++index)
        if (physicsCars.data[index]->GetName()->IsEqual(name))
            return physicsCars.data[index];
    return nullptr;
}

PhysicsCar* IRenderManager::LoadPhysicsCarFromSettings(const CString& name)
{
    return sceneLoader->LoadPhysicsCarFromSettings(name);
}

void IRenderManager::AdoptCollisionTrigger(std::shared_ptr<ICollisionTrigger> trigger)
{
    collisionTriggers.push_back(std::move(trigger));
}

void IRenderManager::DeleteRetiredPhysicsWorld()
{
    retiredPhysicsWorld_.reset();
    retiredCollisionTriggers_.clear();
}

void IRenderManager::Release()
{
    moxLua->Release();
}

void IRenderManager::DeleteAnimationControllers()
{
    for (uint32_t index = 0; index < animationControllers.length; ++index)
    {
        delete animationControllers.data[index];
        animationControllers.data[index] = nullptr;
    }
    animationControllers.Clear();
}

void IRenderManager::SetDocumentsPath(const CString& path)
{
    documentsPath = path;
    if (!documentsPath.EndsWith("/"))
        documentsPath.Add('/');
}

CString IRenderManager::GetDocumentsPath()
{
    return documentsPath;
}

void IRenderManager::SetDeviceRotation(float radians)
{
    deviceRotation = radians;
}

float IRenderManager::GetDeviceRotation()
{
    return deviceRotation;
}

float IRenderManager::GetOrientedDeviceRotation()
{
    return OrientRotation(deviceRotation);
}

void IRenderManager::SetFilteredDeviceRotation(float radians)
{
    filteredDeviceRotation = radians;
}

float IRenderManager::GetFilteredDeviceRotation()
{
    return filteredDeviceRotation;
}

float IRenderManager::GetOrientedFilteredDeviceRotation()
{
    return OrientRotation(filteredDeviceRotation);
}

float IRenderManager::OrientRotation(float radians) const
{
    float oriented = 0;
    switch (deviceOrientation)
    {
    case kOrientationPortrait:
        oriented = -kHalfPi - radians;
        break;
    case kOrientationLandscape:
        oriented = -radians;
        break;
    case kOrientationPortraitUpsideDown:
        oriented = kHalfPi - radians;
        break;
    case kOrientationLandscapeOther:
        oriented = kPi - radians;
        break;
    default:
        return 0;
    }
    // The filter follows the raw angle the short way about the circle, so after a turn of
    // the device it may stand a whole turn from where the raw angle does: a device held
    // level would read 2 pi. Brought within (-pi, pi], one tilt reads one way. The
    // remainder is exact, so angles already inside keep every bit.
    oriented = std::remainder(oriented, kTwoPi);
    if (oriented <= -kPi)
        oriented += kTwoPi;
    // A level device reads 0, not the -0 of -0, which a script prints as "-0.000".
    return oriented + 0.0f;
}

void IRenderManager::SetDeviceOrientation(int orientation)
{
    if ((orientation & allowedAutoOrientations) != 0)
        ForceDeviceOrientation(orientation);
}

void IRenderManager::ForceDeviceOrientation(int orientation)
{
    if (orientation == deviceOrientation)
        return;
    deviceOrientation = orientation;
    LayoutGuiViews();
}

void IRenderManager::SetAllowedAutoOrientations(int mask)
{
    allowedAutoOrientations = mask;
}

int IRenderManager::GetDeviceOrientation()
{
    return deviceOrientation;
}

void IRenderManager::SetCanvasRotation(float radians)
{
    if (camera)
        camera->SetCanvasRotation(radians);
}

void IRenderManager::SetAccelerometerVector(float x, float y, float z)
{
    accelerometer[0] = x;
    accelerometer[1] = y;
    accelerometer[2] = z;
}

void IRenderManager::GetAccelerometerVector(float* out)
{
    out[0] = accelerometer[0];
    out[1] = accelerometer[1];
    out[2] = accelerometer[2];
}

float IRenderManager::GetElapsedTime()
{
    return elapsedTime;
}

void IRenderManager::PrintToLuaOut(const CString& text)
{
    luaOut.Add('\n');
    luaOut.Add(text);
}

CString& IRenderManager::GetLuaOut()
{
    return luaOut;
}

void IRenderManager::ClearLuaOut()
{
    luaOut.Set("");
}

MoxLua* IRenderManager::GetMoxLua()
{
    return moxLua.get();
}

int IRenderManager::LoadLuaScript(const char* name)
{
    return moxLua->LoadScript(name, sceneLoader.get());
}

int IRenderManager::ImportLuaScript(const char* name)
{
    return moxLua->ImportScript(name, sceneLoader.get());
}

GuiView* IRenderManager::AddGuiView()
{
    auto* view = new GuiView;
    guiViews.Add(view);
    return view;
}

template <typename Item> Item* IRenderManager::KeepGuiItem(Item* item)
{
    // Owned before the list grows, which may throw.
    std::unique_ptr<IGuiItem> kept(item);
    guiItems_.push_back(std::move(kept));
    return item;
}

void IRenderManager::PackGuiOnce()
{
    if (!guiCache->initialized)
        guiCache->InitializeRTCache();
}

GuiImage* IRenderManager::CreateImage(const char* imageName)
{
    GuiImage* image = KeepGuiItem(new GuiImage);
    PackGuiOnce();
    image->SetImage(guiCache->AddImage(imageName, 0, 0));
    return image;
}

GuiLabel* IRenderManager::CreateLabel(const char* fontName)
{
    GuiLabel* label = KeepGuiItem(new GuiLabel);
    PackGuiOnce();
    label->SetLabel(guiCache->AddLabel(fontName, "", 0, 0));
    return label;
}

GuiButton* IRenderManager::CreateButton(const char* upImageName, const char* downImageName)
{
    GuiButton* button = KeepGuiItem(new GuiButton);
    PackGuiOnce();
    button->SetUpImage(guiCache->AddImage(upImageName, 0, 0));
    button->SetDownImage(guiCache->AddImage(downImageName, 0, 0));
    return button;
}

GuiButton* IRenderManager::CreateButton(const char* upImageName)
{
    GuiButton* button = KeepGuiItem(new GuiButton);
    PackGuiOnce();
    button->SetUpImage(guiCache->AddImage(upImageName, 0, 0));
    return button;
}

GuiTextBox* IRenderManager::CreateTextBox(const char* fontName, float width)
{
    GuiTextBox* textBox = KeepGuiItem(new GuiTextBox);
    PackGuiOnce();
    textBox->SetTextBox(guiCache->AddTextBox(fontName, "", 0, 0, width));
    return textBox;
}

void IRenderManager::LayoutGuiViews()
{
    float width;
    float height;
    switch (deviceOrientation)
    {
    case kOrientationPortrait:
    case kOrientationPortraitUpsideDown:
        width = deviceWidth;
        height = deviceHeight;
        break;
    case kOrientationLandscape:
    case kOrientationLandscapeOther:
        width = deviceHeight;
        height = deviceWidth;
        break;
    default:
        return;
    }
    // By index: a view's layout cannot add views, but nothing is lost if it ever does.
    for (uint32_t index = 0; index < guiViews.length; ++index)
        guiViews.data[index]->SetSize(width, height);
}

// A button's callback that failed during the walk is raised once the walk is done: the
// host calls these outside any protected call, so the game ends through the panic handler.
void IRenderManager::OnTouchDown(const float* points, unsigned int count)
{
    OfferTouchToViews(guiViews, &IGuiItem::OnTouchDown, points, count);
    moxLua->RaisePendingError();
}

void IRenderManager::OnTouchUp(const float* points, unsigned int count)
{
    OfferTouchToViews(guiViews, &IGuiItem::OnTouchUp, points, count);
    moxLua->RaisePendingError();
}

void IRenderManager::OnTouchMove(const float* points, unsigned int count)
{
    OfferTouchToViews(guiViews, &IGuiItem::OnTouchMove, points, count);
    moxLua->RaisePendingError();
}

SImageResource* IRenderManager::AddImageResource(const char* name)
{
    return guiCache->AddImageResource(name);
}

SFontResource* IRenderManager::AddFontResource(const char* name)
{
    return guiCache->AddFontResource(name);
}

void IRenderManager::SetSoundManager(ISoundManager* manager)
{
    if (!soundManager)
    {
        soundManager.reset(manager);
        // The manager is ours and goes before this object does.
        if (manager)
            manager->currentListener = [this](float* listener) { CurrentListener(listener); };
        return;
    }
    if (manager == soundManager.get())
        return;
    // Scripts may hold sources and queues of the first manager: freeing it would leave them
    // dangling. The second one has handed out nothing yet, and is ours to free.
    std::printf("SetSoundManager: a sound manager is set already; the new one is refused\n");
    delete manager;
}

void IRenderManager::AddSoundResource(const CString& name)
{
    if (soundManager)
        soundManager->LoadSound(name);
}

ISoundSource* IRenderManager::CreateSound(const CString& name)
{
    return soundManager ? soundManager->CreateSound(name) : nullptr;
}

ISoundSource* IRenderManager::CreateSceneSound(const CString& name)
{
    ISoundSource* source = CreateSound(name);
    if (!source)
        return nullptr;
    // Past the output's limit: a collision sound that can never play is no sound at all.
    if (!source->HasSource())
    {
        soundManager->DeleteSound(source);
        return nullptr;
    }
    sceneSounds_.push_back(source);
    return source;
}

ISoundQueue* IRenderManager::CreateSoundQueue(const Array<CString, false, false>& names)
{
    return soundManager ? soundManager->CreateSoundQueue(names) : nullptr;
}

void IRenderManager::CurrentListener(float* listener)
{
    if (root && camera)
        SMatrixSet(camera->GetLocal(), listener);
    else
        SMatrixSetIdentity(listener);
}

void IRenderManager::SetMasterGain(float gain)
{
    if (soundManager)
        soundManager->SetMasterGain(gain);
}

void IRenderManager::SetDeviceName(const CString& name)
{
    deviceName = name;
}

CString IRenderManager::GetDeviceName()
{
    return deviceName;
}

} // namespace Mox
