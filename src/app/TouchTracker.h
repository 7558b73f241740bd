#pragma once
#include "app/TouchInput.h"

#include <cstdint>
#include <vector>

namespace Mox {

// The fingers on the screen, in the order they came down, for hosts whose events
// name one finger at a time (SDL's mouse and finger events): each change becomes the
// full touch set of a touch message, with every touch's phase, as TouchInput takes it.
class TouchTracker
{
public:
    // Each answers false when there is nothing to report: a move or lift of a finger
    // that is not down. Otherwise Touches() holds the message's touches until the next
    // call. A finger that comes down again without lifting starts afresh where it is.
    bool Down(int64_t id, float x, float y);
    bool Move(int64_t id, float x, float y);
    // The lifted finger is in the set with phase Ended, then forgotten.
    bool Up(int64_t id, float x, float y);

    const std::vector<Touch>& Touches() const { return touches_; }
    size_t FingerCount() const { return fingers_.size(); }

private:
    struct Finger
    {
        int64_t id;
        float x;
        float y;
    };

    // Index of the finger, or fingers_.size() when it is not down.
    size_t Find(int64_t id) const;
    // Fills touches_ from fingers_, giving the finger at changed the phase and the
    // others Stationary.
    void Report(size_t changed, TouchPhase phase);

    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
};

} // namespace Mox
