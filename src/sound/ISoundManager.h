#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <functional>

namespace Mox {

class ISoundQueue;
class ISoundSource;

// The engine's one owner of audio state: the output device, every loaded
// clip, every source and every queue.
class ISoundManager
{
public:
    virtual ~ISoundManager() = default;

    // Opens the output; false when there is none, and the manager then
    // answers every call without making a sound.
    virtual bool Initialize() = 0;
    // Deletes every source, queue and clip and closes the output.
    virtual void Release() = 0;
    // Decodes the clip "<name>.caf" of the media folder; a name may be
    // loaded more than once, and lookups take the first load.
    virtual bool LoadSound(const char* name) = 0;
    // Never null: an unknown name gives a source that plays nothing.
    virtual ISoundSource* CreateSound(const char* name) = 0;
    // Stops and frees a source this manager made; any other pointer is left alone.
    virtual void DeleteSound(ISoundSource* source) = 0;
    // Never null: unknown names are left out of the queue's clips.
    virtual ISoundQueue* CreateSoundQueue(const Array<CString, false, false>& names) = 0;
    // `listener` is the camera's 16-float local matrix; `seconds` the frame
    // time. Moves the listener, then steps every source and queue.
    virtual void Update(const float* listener, float seconds) = 0;
    virtual void SetMasterGain(float gain) = 0;
    // Stops every source from following its scene node, each keeping the
    // position it last had; call before the nodes are freed.
    virtual void DetachSourcesFromGroups() = 0;

    // Fills a 16-float matrix with the listener as it stands now, for a sound that starts
    // between two updates: the last update's listener may be far off, at the origin or at
    // the previous level's camera when a scene has just arrived. Set by the render
    // manager, which owns this manager and so outlives every call; empty, the sound starts
    // with the listener the last update left.
    std::function<void(float* listener)> currentListener;

    // Counts the releases, so that script handles on sources and queues made before the
    // last one can tell that what they point at is gone. Every Release adds one.
    unsigned int releases = 0;
};

} // namespace Mox
