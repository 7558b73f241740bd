#pragma once
#include <cstddef>

namespace Mox {

// Where a touch is in its life when a touch message arrives.
enum class TouchPhase
{
    Began,
    Moved,
    Stationary,
    Ended,
    Cancelled,
};

// One touch of a touch message: its location in the view, which is the device's
// portrait screen in renderbuffer pixels, and its phase.
struct Touch
{
    float x;
    float y;
    TouchPhase phase;
};

// The three touch messages; each goes to the render manager call of the same name.
enum class TouchMessage
{
    Down,
    Move,
    Up,
};

// The points of one touch message in the screen space of the engine's current
// orientation, in the form the render manager's OnTouchDown, OnTouchMove and
// OnTouchUp take them. Nothing of a message is kept for the next one.
class TouchInput
{
public:
    static constexpr unsigned kMaxPoints = 5;

    // Rebuilds touchPos and touchCount from every touch of the message, in the
    // order given, up to five; an Up message leaves out the touches that ended or
    // were cancelled, so it carries the fingers still held (none when the last
    // finger lifts, and the call is still made).
    void Collect(TouchMessage message, const Touch* touches, size_t count, int orientation,
                 int backingWidth, int backingHeight);

    float touchPos[2 * kMaxPoints] = {};
    unsigned touchCount = 0; // floats in use: twice the number of points
};

// Turns a view location (x, y) into the screen space of the orientation flag, for a
// renderbuffer of width x height pixels; out receives the pair. A value that is none
// of the four flags (a script can force one) leaves the point as it is.
void OrientTouchPoint(float x, float y, int orientation, int width, int height, float* out);

} // namespace Mox
