#pragma once

namespace Mox {

// One frame of the low-pass filter that the filtered device rotation follows the raw
// one with: a fifth of the way each frame, the short way about the circle, kept within
// one turn either side of 0. Answers the new filtered rotation from the raw angle and
// the previous filtered one, in radians, computed step by step in single precision so
// every platform gets the same value.
float FilterDeviceRotation(float raw, float filtered);

} // namespace Mox
