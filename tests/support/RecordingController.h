#pragma once
#include "render/IAnimationController.h"

#include <string>
#include <vector>

namespace Mox::TestSupport {

// An animation controller that logs its calls into a log it does not own: "pre SECONDS",
// "post", "tick". The render manager deletes its controllers, maybe after the log has gone,
// so deletions are counted apart, across all of them.
class RecordingController : public IAnimationController
{
public:
    explicit RecordingController(std::vector<std::string>& log) : log_(log) {}
    ~RecordingController() override { ++deletions; }
    void PrePhysicsUpdate(float seconds) override
    {
        log_.push_back("pre " + std::to_string(seconds));
    }
    void PostPhysicsUpdate(float) override { log_.push_back("post"); }
    void PhysicsTick() override { log_.push_back("tick"); }

    static inline int deletions = 0;

private:
    std::vector<std::string>& log_;
};

} // namespace Mox::TestSupport
