#pragma once

namespace Mox {

class IRenderManager;

// What one accelerometer reading gives before any of it reaches the engine.
struct AccelerometerChoice
{
    // False for a reading of length zero or one that is not finite: it is dropped
    // whole, since its angle would not be a number and the frame's filter would
    // carry that on for ever.
    bool usable = false;
    // False when the current orientation is none of the four flags.
    bool hasRotation = false;
    float rotation = 0;  // device rotation in radians, 0 when held level in the orientation
    int orientation = 0; // flag the tilt chooses; 0 while the device lies nearly flat
};

// Reads an accelerometer vector (in g, as the platform delivers it) against the
// engine's current orientation flag.
AccelerometerChoice ChooseFromAccelerometer(double x, double y, double z, int currentOrientation);

// The interface orientation the status bar and the social client's dashboard take for
// an orientation flag: 4 (landscape, home button left) for 2, 3 (landscape, home
// button right) for 8, 0 (no change) for the others.
int InterfaceOrientationForFlag(int flag);

// The view's accelerometer handling: hands each reading to the engine and remembers
// the raw angle for the frame's filter and the interface orientation last given to the
// status bar and the dashboard.
class DeviceMotion
{
public:
    // Stores the vector, the rotation and the orientation choice on the render manager
    // (which takes the choice only when the script allows it). Answers the interface
    // orientation the status bar and the dashboard must turn to now, or 0 when they
    // stay; that follows the tilt whether or not the engine took the orientation.
    int OnAccelerometer(IRenderManager& rm, double x, double y, double z);

    float a = 0;            // raw device rotation of the last usable reading
    int scyOrientation = 0; // the host sets 3 when it makes the social binding
};

} // namespace Mox
