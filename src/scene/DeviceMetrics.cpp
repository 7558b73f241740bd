#include "scene/DeviceMetrics.h"

namespace Mox {

// A portrait phone until the host measures the real framebuffer.
float DeviceMetrics::deviceWidth = 320.0f;
float DeviceMetrics::deviceHeight = 480.0f;
float DeviceMetrics::aspect = 320.0f / 480.0f;
bool DeviceMetrics::isPad = false;

} // namespace Mox
