#include "scene/Group.h"
#include "scene/IMaterial.h"
#include "scene/ITexture.h"
#include "scene/Mesh.h"
#include "scenefile/Y3DCache.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DMessages.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstdio>

namespace Mox {

bool Y3DFile::StartLoadScene(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    Group* cached = scenesByName_.Find(name);
    if (cached && unfinishedScenes_.count(cached) == 0)
    {
        // Reused as it now is: nothing is read again.
        EndSceneLoad();
        loadedScene = cached;
        childTotal = childDone = cached->GetChildren()->length;
        return true;
    }
    Y3DRecordRef at;
    if (!FindRecord(name, kY3DScene, kY3DScene, at))
        return false;

    EndSceneLoad();
    // Its streams live on between the steps of the load.
    sceneRecord = std::make_unique<Y3DOpenedPayload>();
    sceneRecord->ownFile = true;
    if (!OpenPayload(at, *sceneRecord, false))
    {
        EndSceneLoad();
        return false;
    }
    sceneStream = sceneRecord->stream;

    // A scene whose load was abandoned half way is read again into its own group: the
    // nodes it has are found in the cache and added again in the record's order, so none
    // is there twice, and its physics nodes, never read, are made at the end.
    Group* scene = cached;
    if (!scene)
    {
        scene = new Group;
        scene->name = name;
        scenes.Add(scene);
        scenesByName_.Enter(name, scene);
        unfinishedScenes_.insert(scene);
    }
    loadedScene = scene;

    uint16_t childCount;
    if (!sceneRecord->payload.ReadU16(childCount))
    {
        FinishSceneLoad();
        return false;
    }
    childTotal = childCount;
    childDone = 0;
    return true;
}

unsigned int Y3DFile::ContinueLoadScene()
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    if (!loadedScene || !sceneStream)
        return 100;
    if (childDone < childTotal)
    {
        CString childName;
        if (!sceneRecord->payload.ReadString(childName))
        {
            FinishSceneLoad();
            return 100;
        }
        if (Group* child = ResolveGroupRef(childName))
            loadedScene->AddChild(child);
        else
            Y3DPrintChildNotFound(childName);
        ++childDone;
        // At most 65535 children: the product fits.
        if (childDone < childTotal)
            return childDone * 100 / childTotal;
    }

    // Physics nodes are created with the last top-level node, once every scene node they
    // move exists.
    uint16_t physicsCount;
    if (sceneRecord->payload.ReadU16(physicsCount))
    {
        CString physicsName;
        for (unsigned int index = 0; index < physicsCount; ++index)
        {
            if (!sceneRecord->payload.ReadString(physicsName))
                break;
            if (!ResolvePhysicsNodeRef(physicsName))
                std::printf("\tERROR finding physicsNode: %s\n", physicsName.Data());
        }
    }
    FinishSceneLoad();
    return 100;
}

Group* Y3DFile::LoadScene(const CString& name)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    const bool started = StartLoadScene(name);
    // A start that fails leaves an earlier load running: it is finished all the same, but
    // its scene is not the one asked for.
    while (ContinueLoadScene() != 100)
    {}
    return started ? loadedScene : nullptr;
}

Group* Y3DFile::GetLoadedScene()
{
    return loadedScene;
}

void Y3DFile::ReleaseScene()
{
    // Groups do not delete their children: every node goes as an entry of its own cache.
    Y3DDeleteCached(scenes);
    Y3DDeleteCached(nodes);
    Y3DDeleteCached(textures);
    Y3DDeleteCached(meshes);
    Y3DDeleteCached(materials);
    scenesByName_.Clear();
    nodesByName_.Clear();
    texturesByName_.Clear();
    meshesByName_.Clear();
    materialsByName_.Clear();
    unfinishedScenes_.clear();
    EndSceneLoad();
    loadedScene = nullptr;
}

void Y3DFile::EndSceneLoad()
{
    sceneStream = nullptr;
    sceneRecord.reset();
}

void Y3DFile::FinishSceneLoad()
{
    unfinishedScenes_.erase(loadedScene);
    EndSceneLoad();
}

} // namespace Mox
