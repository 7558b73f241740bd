#pragma once

namespace Mox {

// The device's framebuffer size and shape, set by the host at start-up.
// The render manager derives from this record so that its statics are these
// very ones; keeping them here lets the camera read the aspect without the
// scene graph depending on the renderer.
struct DeviceMetrics
{
    static float deviceWidth;
    static float deviceHeight;
    // deviceWidth / deviceHeight: the projection keeps pixels square with it.
    static float aspect;
    static bool isPad;
};

} // namespace Mox
