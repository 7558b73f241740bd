#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "scenefile/SMediaFileInfo.h"
#include "scenefile/Y3DCache.h"
#include "scenefile/Y3DNameIndex.h"
#include "scenefile/Y3DOpenFiles.h"
#include "scenefile/Y3DPayload.h"
#include "scenefile/Y3DRecordHeader.h"
#include "scenefile/Y3DRecordInflater.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Mox {

class FileStream;
class Group;
class IMaterial;
class IPhysicsShape;
class IRenderManager;
class IStream;
class ITexture;
class MemoryStream;
class Mesh;
class PhysicsCar;
struct SFontResource;
struct Y3DOpenedPayload;

// The scene loader. It indexes every record of the media folder's scene files once,
// then finds records by kind and name, reads them (inflated and descrambled as they are
// stored) and builds engine objects from them, which it owns until the scene goes.
class Y3DFile
{
public:
    // Reads no file; the index is built by SetMediaPath.
    explicit Y3DFile(IRenderManager* manager);
    virtual ~Y3DFile();
    Y3DFile(const Y3DFile&) = delete;
    Y3DFile& operator=(const Y3DFile&) = delete;

    // Keeps `path` with a final "/" and indexes the folder: from "out.indx" when the
    // listing names one that opens (no scene file is then opened), else by walking the
    // record headers of every listed ".y3d" file in listing order. A second call
    // replaces the index rather than adding a copy of it.
    void SetMediaPath(const CString& path, bool recursive);
    // Prints one line for every pair of indexed records of equal kind and equal name, up
    // to a bound; past it, one line with the number of pairs left unprinted.
    void CheckResourceCollisions();
    CString GetMediaPath();

    // Called right after a record header has been read from `file`: `out` becomes the
    // stream the payload is read from, the file itself for a plain record, else
    // `memory` holding the inflated payload; null when that cannot be had.
    void UnCompressHelper(FileStream& file, MemoryStream& memory, IStream*& out,
                          unsigned int headerLength, unsigned int size, unsigned int compressedSize,
                          bool scrambled);

    // The lookup every resolver shares. Walks the index from `at` (inclusive) to the
    // first record named `name` with a kind from `firstKind` to `lastKind` and leaves
    // `at` on it; continue past it from the next record to find a later match.
    bool FindRecord(const CString& name, uint16_t firstKind, uint16_t lastKind,
                    Y3DRecordRef& at) const;
    // Opens the record's file in `file`, seeks to the record and reads its header. A
    // header whose sizes cannot be read, or whose stored bytes pass the end of its file,
    // is refused with one line; so after success the payload is all there. `headerRead`,
    // when given, tells a refused payload from a header that is not there at all.
    bool OpenRecord(const Y3DRecordRef& at, FileStream& file, Y3DRecordHeader& header,
                    bool* headerRead = nullptr);
    // The one way a record is opened for reading: OpenRecord and UnCompressHelper into
    // `opened`, whose stream then stands at the payload's first byte with
    // `header.PayloadLength()` bytes from there and whose payload is bounded to them.
    // False when the record cannot be had; `headerRead` as for OpenRecord.
    bool OpenPayload(const Y3DRecordRef& at, Y3DOpenedPayload& opened, bool scrambled,
                     bool* headerRead = nullptr);

    // Begins loading the scene `name`: true when it can be continued, or is loaded
    // already (the next ContinueLoadScene then answers 100). A scene whose load was
    // abandoned is not loaded: it is read again from its first node into its group,
    // reusing the nodes read so far. False for a scene that is not in the index, which
    // leaves a load in progress running, or that cannot be read.
    bool StartLoadScene(const CString& name);
    // Adds one top-level node of the scene being loaded and answers the progress in
    // percent; the call that adds the last one also reads the physics node list and
    // answers 100, as does every call with nothing being loaded.
    unsigned int ContinueLoadScene();
    // StartLoadScene and ContinueLoadScene until 100: the scene group, or null when the
    // scene could not be started (never a scene loaded before).
    Group* LoadScene(const CString& name);
    Group* GetLoadedScene();
    // Deletes every scene group, node, texture, mesh and material made so far and ends a
    // load in progress; the index and the media path stay.
    void ReleaseScene();

    // The node of that name, read with its children, mesh and camera set-up on first use
    // and owned by the loader; null when it cannot be had. A child that is the node itself
    // or one of the nodes whose records are being read around it is refused, so the
    // scene stays a tree.
    Group* ResolveGroupRef(const CString& name);
    // Render resources, read on first use and owned by the loader until ReleaseScene;
    // null when they cannot be had. The render manager makes them, so a loader without
    // one (an index-only loader) makes none.
    Mesh* ResolveMeshRef(const CString& name);
    IMaterial* ResolveMaterialRef(const CString& name);
    ITexture* ResolveTextureRef(const CString& name);
    // A new font owned by the caller (free it with SFontResourceRelease), read anew on
    // every call; null when it cannot be had.
    SFontResource* ResolveFontResourceRef(const CString& name);
    // Fills `chunk` with the source of the script chunk `name`, zero-terminated just
    // past its length. Every match in index order is read and the last one read wins;
    // a failed read stops there, leaving what an earlier match gave. Untouched when
    // there is none.
    void ResolveLuaRef(const CString& name, Array<char, false, true>& chunk);

    // Physics records make new objects on every call; nothing is cached. A loader without
    // a render manager makes none.
    // Creates the body of the physics node `name` in the render manager's physics world,
    // with its shape, constraints and attributes; false when the record is missing or
    // cannot be read to its end (a body made before that stays).
    bool ResolvePhysicsNodeRef(const CString& name);
    // A new shape object owned by the caller, or null. With `matrix`, the record's matrix
    // is written there (16 floats).
    IPhysicsShape* ResolvePhysicsShapeRef(const CString& name, float* matrix);
    // Asks the world for the constraint `constraintName` of the physics node `nodeName`;
    // true once the record is read, whether or not the world found both bodies.
    bool ResolvePhysicsConstraint(const CString& constraintName, const CString& nodeName);

    // Builds a car from the media folder's settings file `name` (used as given, no
    // extension added) on the render manager's physics world and hands it to the render
    // manager. Null, with a printed line, when the file cannot be read or its chassis body
    // or a wheel node is missing or not found.
    PhysicsCar* LoadPhysicsCarFromSettings(const CString& name);

    // The seed compressed script chunks are descrambled with; kDefaultScrambleSeed until
    // a setting changes it. Shared by every loader of the process.
    static void SetScrambleSeed(uint32_t seed);
    static uint32_t GetScrambleSeed();

    IRenderManager* renderManager; // not owned
    // The caches fill with the level, one entry per record: they double.
    Array<Group*, true, false> scenes;        // owned
    Array<Group*, true, false> nodes;         // owned
    Array<ITexture*, true, false> textures;   // owned
    Array<Mesh*, true, false> meshes;         // owned
    Array<IMaterial*, true, false> materials; // owned
    CString mediaPath;                        // ends with "/" once set
    Array<SMediaFileInfo*, true, true> files; // owned: the index, in file order
    // The scene record being loaded: its file and inflated bytes, opened as every record is.
    std::unique_ptr<Y3DOpenedPayload> sceneRecord;
    IStream* sceneStream = nullptr; // not owned: the stream of sceneRecord

    uint32_t childTotal = 0;
    uint32_t childDone = 0;
    Group* loadedScene = nullptr; // not owned: an element of `scenes`

private:
    void ClearIndex();
    // Frees the streams of a scene load in progress; loadedScene stays. A load ended
    // before its physics nodes were read leaves its scene unfinished.
    void EndSceneLoad();
    // Ends the load that has run to its end, or stopped at a read that would fail again:
    // its scene counts as loaded from then on.
    void FinishSceneLoad();
    // Reads the record of `node`, found at `at`, into it: the part of ResolveGroupRef
    // after the node is made and cached.
    bool ReadNode(Group& node, const CString& name, uint16_t madeKind, const Y3DRecordRef& at);
    void AdoptChild(Group& node, const CString& childName);
    // The lookup and opening every resource resolver starts with: the first record of
    // `kind` named `name`, stored plain or compressed, opened into `opened`; false when
    // there is none or it cannot be read.
    bool OpenNamedPayload(const CString& name, uint16_t kind, Y3DOpenedPayload& opened);
    // OpenRecord on the record's file as kept open during this call, or opened for
    // `opened` alone when it cannot be kept or is read across calls; `file` is then the
    // stream standing after the header.
    bool OpenKeptRecord(const Y3DRecordRef& at, Y3DOpenedPayload& opened, IStream*& file,
                        bool* headerRead);
    // The part of OpenRecord after the open: seek, header, and the sizes weighed against
    // the file's length. `kept` is `file` when that is a kept file, which knows its length;
    // else the file at `path` is sized.
    bool ReadRecordHeader(const Y3DRecordRef& at, IStream& file, Y3DOpenFiles::Reader* kept,
                          const CString* path, Y3DRecordHeader& header, bool* headerRead);
    CString RecordFilePath(const Y3DRecordRef& at) const;
    // UnCompressHelper over any stream standing after a header.
    void PayloadStream(IStream& file, MemoryStream& memory, IStream*& out,
                       unsigned int headerLength, unsigned int size, unsigned int compressedSize,
                       bool scrambled);

    // The index by name, built with it, and the caches by the names they were asked for.
    Y3DNameIndex nameIndex_;
    Y3DCacheIndex<Group> scenesByName_;
    Y3DCacheIndex<Group> nodesByName_;
    Y3DCacheIndex<ITexture> texturesByName_;
    Y3DCacheIndex<Mesh> meshesByName_;
    Y3DCacheIndex<IMaterial> materialsByName_;

    // Scene groups whose load was started and has not finished, abandoned or in progress.
    std::unordered_set<const Group*> unfinishedScenes_;

    // Scene files open during a call, so the records of a load share one open per file.
    // Every public call that reads records holds a Scope on it; payloads read from kept
    // files are locals of the call, and the scene record opens its own.
    Y3DOpenFiles openFiles_;

    // Inflates every compressed record, keeping its zlib state and buffer for the next one.
    Y3DRecordInflater inflater_;

    // The nodes whose records are being read, outermost first: a child among them would
    // close a loop.
    std::vector<Group*> resolving_;

    static uint32_t scrambleSeed_;
};

} // namespace Mox
