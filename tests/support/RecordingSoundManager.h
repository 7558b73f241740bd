#pragma once
#include "sound/ISoundManager.h"
#include <string>
#include <vector>

namespace Mox::TestSupport {

// Records what the engine asks of its sound manager, in order, into a log
// that outlives it (the render manager deletes its sound manager).
class RecordingSoundManager : public ISoundManager
{
public:
    explicit RecordingSoundManager(std::vector<std::string>& log) : log_(log) {}
    ~RecordingSoundManager() override { log_.push_back("deleted"); }

    bool Initialize() override { return true; }
    void Release() override { log_.push_back("release"); }
    bool LoadSound(const char* name) override
    {
        log_.push_back(std::string("load ") + name);
        return true;
    }
    ISoundSource* CreateSound(const char*) override { return nullptr; }
    void DeleteSound(ISoundSource*) override { log_.push_back("delete sound"); }
    ISoundQueue* CreateSoundQueue(const Array<CString, false, false>&) override { return nullptr; }
    void Update(const float* listener, float seconds) override
    {
        log_.push_back("update");
        lastListener.assign(listener, listener + 16);
        lastSeconds = seconds;
    }
    void SetMasterGain(float gain) override { log_.push_back("gain " + std::to_string(gain)); }
    void DetachSourcesFromGroups() override { log_.push_back("detach"); }

    std::vector<float> lastListener;
    float lastSeconds = 0;

private:
    std::vector<std::string>& log_;
};

} // namespace Mox::TestSupport
