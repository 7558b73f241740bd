/*
 * Builds the render manager's touch arrays: Collect walks a message's touches and places each one,
 * through OrientTouchPoint, straight into touchPos, two floats per point.
 */
#include "app/TouchInput.h"
#include "render/IRenderManager.h"

namespace Mox {

void TouchInput::Collect(TouchMessage message, const Touch* touches, size_t count, int orientation,
                         int backingWidth, int backingHeight)
{
    touchCount = 0;
    // The bound counts floats, so at most five points are written and any later touches are
    // dropped.
    for (size_t index = 0; index < count && touchCount < 2 * kMaxPoints; ++index)
    {
        const Touch& touch = touches[index];
        if (message == TouchMessage::Up &&
            (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled))
            continue;
        OrientTouchPoint(touch.x, touch.y, orientation, backingWidth, backingHeight,
                         touchPos + touchCount);
        touchCount += 2;
    }
}

void OrientTouchPoint(float x, float y, int orientation, int width, int height, float* out)
{
    const float w = float(width);
    const float h = float(height);
    switch (orientation)
    {
    // For a 320x480 renderbuffer, the view point (10, 20) becomes (460, 10) in landscape.
    case kOrientationLandscape:
        out[0] = h - y;
        out[1] = x;
        break;
    case kOrientationPortraitUpsideDown:
        out[0] = w - x;
        out[1] = h - y;
        break;
    case kOrientationLandscapeOther:
        out[0] = y;
        out[1] = w - x;
        break;
    default:
        out[0] = x;
        out[1] = y;
        break;
    }
}

} // namespace Mox
