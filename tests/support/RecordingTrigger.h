#pragma once
#include "physics/ICollisionTrigger.h"

#include <functional>
#include <string>
#include <vector>

namespace Mox::TestSupport {

// A trigger that writes every call the world makes into a shared log, prefixed with
// its own tag, and can run a hook from its Action.
class RecordingTrigger : public ICollisionTrigger
{
public:
    RecordingTrigger(std::vector<std::string>& log, std::string tag)
        : log_(log), tag_(std::move(tag))
    {}

    void PreProcess() override { log_.push_back(tag_ + " pre"); }
    void PostProcess() override { log_.push_back(tag_ + " post"); }
    void Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse) override
    {
        log_.push_back(tag_ + " process");
        lastA = a;
        lastB = b;
        impulses.push_back(impulse);
        ++processCount;
    }
    void Action() override
    {
        log_.push_back(tag_ + " action");
        if (onAction)
            onAction();
    }
    bool HasContact() override { return false; }

    std::function<void()> onAction;
    PhysicsMotionState* lastA = nullptr;
    PhysicsMotionState* lastB = nullptr;
    std::vector<float> impulses;
    int processCount = 0;

private:
    std::vector<std::string>& log_;
    std::string tag_;
};

} // namespace Mox::TestSupport
