#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "scene/DeviceMetrics.h"
#include <memory>
#include <vector>

namespace Mox {

class Camera;
class Group;
class GuiButton;
class GuiCache;
class GuiImage;
class GuiLabel;
class GuiTextBox;
class GuiView;
class IAnimationController;
class ICollisionTrigger;
class IGuiItem;
class IMaterial;
class IRenderPass;
class ISoundManager;
class ISoundQueue;
class ISoundSource;
class ITexture;
class Mesh;
class MoxLua;
class PhysicsCar;
class PhysicsWorld;
class Y3DFile;
struct SFontResource;
struct SImageResource;
struct SMesh;
struct STexture;

// Orientation flags: one bit each, so that a mask names a set of them.
enum : int
{
    kOrientationPortrait = 1,
    kOrientationLandscape = 2, // 90 degrees; the orientation the engine starts in
    kOrientationPortraitUpsideDown = 4,
    kOrientationLandscapeOther = 8,
};

// The engine facade: holds the scene, the camera, the device state and the
// passes, and runs the frame through its GL implementation. Its statics
// (deviceWidth, deviceHeight, aspect, isPad) come from DeviceMetrics.
class IRenderManager : public DeviceMetrics
{
public:
    IRenderManager();
    virtual ~IRenderManager();
    IRenderManager(const IRenderManager&) = delete;
    IRenderManager& operator=(const IRenderManager&) = delete;

    virtual void Render(float seconds) = 0;
    // A mesh of one submesh per record, each with the material of the same index. The
    // submeshes own the records from then on; the caller names the mesh and sets its sphere.
    virtual Mesh* CreateMesh(SMesh** records, IMaterial** materials, unsigned int count,
                             bool flag) = 0;
    // A texture from *record, which is freed and set to null; the caller names it.
    virtual ITexture* CreateTexture(STexture** record) = 0;

    virtual void SetRoot(Group* newRoot);
    virtual Group* GetRoot();
    // The scene loader's node or material of that name, read on first use; null when the
    // media files have none.
    virtual Group* GetGroup(const CString& name);
    virtual IMaterial* GetMaterial(const CString& name);
    virtual void AddMaterial(IMaterial* material, bool background) = 0;
    virtual void SetCamera(Camera* newCamera);
    virtual Camera* GetCamera();

    virtual void EnableFog() = 0;
    virtual void DisableFog() = 0;
    // Colour words carry red in the lowest byte, then green, blue and alpha.
    virtual void SetFogColor(uint32_t color) = 0;
    virtual void SetFogStart(float distance) = 0;
    virtual void SetFogEnd(float distance) = 0;
    virtual void SetClearColor(uint32_t color) = 0;
    // Screen position and depth of the node in the current orientation's
    // screen space; false when it lies in the camera plane.
    virtual bool GetScreenCoords(Group* node, float* out) = 0;

    // Takes ownership.
    virtual void AddAnimationController(IAnimationController* controller);

    // Indexes the media folder's scene files (with its sub-folders when `recursive`) and
    // reports names defined twice.
    virtual void SetMediaPath(const CString& path, bool recursive);
    virtual CString GetMediaPath();
    // Loads the scene in one call and makes it the root, even when there is none: true
    // when there is one.
    virtual bool LoadScene(const CString& name);
    virtual void PausePhysics() = 0;
    virtual void ResumePhysics() = 0;
    // The physics world, made and initialised on first request; the scene's release
    // deletes it and the next request makes a fresh one.
    virtual PhysicsWorld* GetPhysicsWorld();
    // Takes ownership of the car until the scene's release.
    virtual void AddPhysicsCar(PhysicsCar* car);
    // The first car, in the order added, whose chassis node has that name; null if none.
    virtual PhysicsCar* GetPhysicsCar(const CString& name);
    // Builds a car from the media folder's vehicle settings file `name` and keeps it;
    // null, with a printed line, when it cannot be built.
    virtual PhysicsCar* LoadPhysicsCarFromSettings(const CString& name);
    // Holds a trigger that a script made on the scene's bodies until the scene's release,
    // which takes it out with the world it watches; a script handle on it holds it on.
    void AdoptCollisionTrigger(std::shared_ptr<ICollisionTrigger> trigger);
    // A source that goes with the scene: its release deletes it. Null without a sound
    // manager, or when the output has no source left for it.
    ISoundSource* CreateSceneSound(const CString& name);
    // Frees everything of the current scene; the GUI, paths and device
    // state survive. A second call finds nothing left to free. Called from a collision
    // trigger while the world steps, the world itself is only set aside: it ends its
    // trigger pass and is deleted once its update has returned.
    virtual void ReleaseScene();
    // Runs the script's global release.
    virtual void Release();

    virtual void SetDocumentsPath(const CString& path);
    virtual CString GetDocumentsPath();
    // A scene load spread over frames: start it, then continue once per frame until the
    // answer is 100, when the loaded scene becomes the root.
    virtual bool StartLoadScene(const CString& name);
    virtual int ContinueLoadScene();

    virtual void SetDeviceRotation(float radians);
    virtual float GetDeviceRotation();
    virtual float GetOrientedDeviceRotation();
    virtual void SetFilteredDeviceRotation(float radians);
    virtual float GetFilteredDeviceRotation();
    virtual float GetOrientedFilteredDeviceRotation();
    // Changes the orientation when the allowed set contains it.
    virtual void SetDeviceOrientation(int orientation);
    virtual void ForceDeviceOrientation(int orientation);
    virtual void SetAllowedAutoOrientations(int mask);
    virtual int GetDeviceOrientation();
    virtual void SetCanvasRotation(float radians);
    virtual void SetAccelerometerVector(float x, float y, float z);
    virtual void GetAccelerometerVector(float* out);
    virtual float GetElapsedTime();

    // Puts a newline before the text, never after it.
    virtual void PrintToLuaOut(const CString& text);
    virtual CString& GetLuaOut();
    virtual void ClearLuaOut();
    virtual MoxLua* GetMoxLua();
    // A fresh script state running the script `name`, from a scene chunk or a file.
    virtual int LoadLuaScript(const char* name);
    // Runs the script `name` in the existing script state.
    virtual int ImportLuaScript(const char* name);
    // A new top-level GUI view, unsized until LayoutGuiViews or an orientation change.
    virtual GuiView* AddGuiView();
    // GUI factories: the item, in no view yet, over a cached draw item of the named image
    // or font (none when it is unknown, after the cache's line). The first of them packs
    // every image and font registered so far; later registrations are never drawn.
    virtual GuiImage* CreateImage(const char* imageName);
    virtual GuiLabel* CreateLabel(const char* fontName);
    virtual GuiButton* CreateButton(const char* upImageName, const char* downImageName);
    virtual GuiButton* CreateButton(const char* upImageName);
    virtual GuiTextBox* CreateTextBox(const char* fontName, float width);
    // Sizes every view to the screen of the current orientation.
    virtual void LayoutGuiViews();
    // Touch points as x, y pairs in the current orientation's screen space; count is the
    // number of floats. Every view that is visible gets the touch.
    virtual void OnTouchDown(const float* points, unsigned int count);
    virtual void OnTouchUp(const float* points, unsigned int count);
    virtual void OnTouchMove(const float* points, unsigned int count);
    // The scene loader's font of that name, owned by the caller; null when there is none.
    virtual SFontResource* LoadFontResource(const CString& name);

    // Takes ownership of the host's sound manager. Once one is set it stays for the render
    // manager's life: a later one is refused with a line and freed.
    virtual void SetSoundManager(ISoundManager* manager);
    // The sound calls do nothing, or answer null, without a sound manager.
    virtual void AddSoundResource(const CString& name);
    virtual ISoundSource* CreateSound(const CString& name);
    virtual ISoundQueue* CreateSoundQueue(const Array<CString, false, false>& names);
    virtual void SetMasterGain(float gain);
    // The sound listener's matrix now: the camera's local matrix while a scene with a
    // camera is drawn, else the identity.
    void CurrentListener(float* listener);
    // Asks the system to open an http, https or mailto URL (UTF-8); others are refused.
    virtual void OpenURL(const char* url) = 0;

    virtual void SetDeviceName(const CString& name);
    virtual CString GetDeviceName();

    // Registers an image (a PNG of the media folder) or a font for the GUI atlas.
    SImageResource* AddImageResource(const char* name);
    SFontResource* AddFontResource(const char* name);

    std::unique_ptr<Y3DFile> sceneLoader;
    std::unique_ptr<PhysicsWorld> physicsWorld;
    Array<PhysicsCar*, false, true> physicsCars; // owned until the scene's release
    // The scene's share of the triggers made on its bodies; script handles hold the others.
    std::vector<std::shared_ptr<ICollisionTrigger>> collisionTriggers;
    Group* root = nullptr;                    // not owned: the scene loader owns every node
    Array<IRenderPass*, false, false> passes; // filled and owned by the GL backend
    Camera* camera = nullptr;                 // not owned
    Array<IAnimationController*, false, false> animationControllers; // owned
    float deviceRotation = 0;
    float filteredDeviceRotation = 0;
    int deviceOrientation = kOrientationLandscape;
    int allowedAutoOrientations = 0;
    float accelerometer[3] = {0, 0, 0};
    float elapsedTime = 0;
    CString luaOut;
    std::unique_ptr<GuiCache> guiCache;
    Array<GuiView*, false, true> guiViews; // owned, in creation order
    std::unique_ptr<ISoundManager> soundManager;
    std::unique_ptr<MoxLua> moxLua;
    CString documentsPath; // ends in "/" once set
    CString deviceName;
    // Counts the scene releases, so that script handles made before the last one can tell
    // that their nodes and bodies are gone.
    unsigned int sceneReleases = 0;

protected:
    // Deletes a world set aside by a release during its update; the frame calls it once
    // the world's Update has returned.
    void DeleteRetiredPhysicsWorld();

private:
    // The rotation relative to the current orientation's upright, within (-pi, pi].
    float OrientRotation(float radians) const;
    void DeleteAnimationControllers();

    std::unique_ptr<PhysicsWorld> retiredPhysicsWorld_;
    // The triggers of a world set aside with it: one of them is still running.
    std::vector<std::shared_ptr<ICollisionTrigger>> retiredCollisionTriggers_;
    std::vector<ISoundSource*> sceneSounds_; // the sound manager's, freed at the release
    // Packs the GUI atlas before the first cached draw item is asked for.
    void PackGuiOnce();
    // Keeps a GUI item the factories made until the engine goes.
    template <typename Item> Item* KeepGuiItem(Item* item);

    // Every GUI item the factories made; views live in guiViews.
    std::vector<std::unique_ptr<IGuiItem>> guiItems_;
};

} // namespace Mox
