#pragma once
#include <cstdint>
#include <vector>

namespace Mox {

// How the device's portrait framebuffer turns into the picture the player sees when the
// engine stands in an orientation: the landscapes show it turned a quarter, so the
// picture is as the oriented screen space lays it out (origin top-left, x right, y down).
// A value that is none of the four flags shows the framebuffer as it is, like portrait.

// The picture's size for a framebuffer of width x height pixels.
void OrientedPictureSize(int orientation, int width, int height, int& pictureWidth,
                         int& pictureHeight);

// From a point of the picture back to the view's portrait location that lands there: the
// inverse of OrientTouchPoint, so a pointer on the picture becomes the touch the device
// would have seen. out receives the pair.
void ViewPointFromPicture(float x, float y, int orientation, int width, int height, float* out);

// Where a picture of pictureWidth x pictureHeight shows in a space (a window) of
// spaceWidth x spaceHeight: as large as fits, centred, with black bars filling the rest.
struct PicturePlacement
{
    float left;
    float top;
    float width;
    float height;
};
PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, float spaceWidth,
                              float spaceHeight);

// The picture point under the space's point (x, y), in the picture's own pixels, into out.
// False when (x, y) lies in a bar, out then holding the picture's nearest edge point: a
// press there touches nothing, while a finger already down that slides off the picture
// stays at its edge.
bool PicturePointInSpace(const PicturePlacement& placement, int pictureWidth, int pictureHeight,
                         float x, float y, float* out);

// The picture, rows top-down, from RGBA pixels read back from GL (rows bottom-up).
void TurnFramebufferUpright(const std::vector<uint8_t>& bottomUp, int width, int height,
                            int orientation, std::vector<uint8_t>& picture, int& pictureWidth,
                            int& pictureHeight);

} // namespace Mox
