/*
 * Each of Down, Move and Up updates fingers_, which is kept in arrival order, then Report rebuilds
 * touches_ as the full current set.
 */
#include "app/TouchTracker.h"

namespace Mox {

bool TouchTracker::Down(int64_t id, float x, float y)
{
    size_t index = Find(id);
    // A repeated Down keeps the finger's place; a new finger is appended, so index, the old size,
    // now names it.
    if (index == fingers_.size())
        fingers_.push_back({id, x, y});
    else
        fingers_[index] = {id, x, y};
    Report(index, TouchPhase::Began);
    return true;
}

bool TouchTracker::Move(int64_t id, float x, float y)
{
    const size_t index = Find(id);
    if (index == fingers_.size())
        return false;
    fingers_[index].x = x;
    fingers_[index].y = y;
    Report(index, TouchPhase::Moved);
    return true;
}

bool TouchTracker::Up(int64_t id, float x, float y)
{
    const size_t index = Find(id);
    if (index == fingers_.size())
        return false;
    fingers_[index].x = x;
    fingers_[index].y = y;
    // Reported before erasing, so the lifted finger still appears in the set with phase Ended.
    Report(index, TouchPhase::Ended);
    fingers_.erase(fingers_.begin() + index);
    return true;
}

size_t TouchTracker::Find(int64_t id) const
{
    size_t index = 0;
    while (index < fingers_.size() && fingers_[index].id != id)
        ++index;
    return index;
}

void TouchTracker::Report(size_t changed, TouchPhase phase)
{
    touches_.clear();
    for (size_t index = 0; index < fingers_.size(); ++index)
    {
        const Finger& finger = fingers_[index];
        // Only the changed index gets the phase: with three fingers, a Move of the second gives
        // Stationary, Moved, Stationary.
        touches_.push_back({finger.x, finger.y, index == changed ? phase : TouchPhase::Stationary});
    }
}

} // namespace Mox
