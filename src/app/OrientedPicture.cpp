/*
 * Maps between the device's portrait framebuffer and the upright picture a player sees. The
 * orientation picks the picture's size, with landscapes swapping width and height, and the quarter
 * turn. PlacePicture and PicturePointInSpace fit that picture into a window and map window points
 * back to picture pixels, ViewPointFromPicture turns those into portrait view points, and
 * TurnFramebufferUpright applies the same turn to read-back pixels.
 */
#include "app/OrientedPicture.h"
#include "render/IRenderManager.h"

#include <algorithm>
#include <cstring>

namespace Mox {

namespace {

bool IsLandscape(int orientation)
{
    return orientation == kOrientationLandscape || orientation == kOrientationLandscapeOther;
}

} // namespace

void OrientedPictureSize(int orientation, int width, int height, int& pictureWidth,
                         int& pictureHeight)
{
    // Example: a 320x480 framebuffer in a landscape gives a 480x320 picture; any other orientation
    // value keeps 320x480.
    pictureWidth = IsLandscape(orientation) ? height : width;
    pictureHeight = IsLandscape(orientation) ? width : height;
}

PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, float spaceWidth,
                              float spaceHeight)
{
    // The smaller ratio decides, so the whole picture fits: 320x480 in an 800x600 window gives
    // scale 1.25, size 400x600, left 200, top 0.
    const float scale =
        std::min(spaceWidth / float(pictureWidth), spaceHeight / float(pictureHeight));
    const float width = float(pictureWidth) * scale;
    const float height = float(pictureHeight) * scale;
    return {(spaceWidth - width) / 2, (spaceHeight - height) / 2, width, height};
}

bool PicturePointInSpace(const PicturePlacement& placement, int pictureWidth, int pictureHeight,
                         float x, float y, float* out)
{
    // The placement undone: with left 200 and width 400 for a 320-pixel-wide picture, x 600 gives
    // 320 and x 100 gives -80.
    const float pictureX = (x - placement.left) / placement.width * float(pictureWidth);
    const float pictureY = (y - placement.top) / placement.height * float(pictureHeight);
    // Half open, as pixels are: the picture's last column ends where the bar begins.
    const bool inside = pictureX >= 0 && pictureX < float(pictureWidth) && pictureY >= 0 &&
                        pictureY < float(pictureHeight);
    // The point is clamped even when outside, so x 600 reports 320 and x 100 reports 0, with the
    // result false for both.
    out[0] = std::clamp(pictureX, 0.0f, float(pictureWidth));
    out[1] = std::clamp(pictureY, 0.0f, float(pictureHeight));
    return inside;
}

void ViewPointFromPicture(float x, float y, int orientation, int width, int height, float* out)
{
    switch (orientation)
    {
    case kOrientationLandscape: // the picture's (H - y, x)
        out[0] = y;
        out[1] = float(height) - x;
        break;
    case kOrientationPortraitUpsideDown: // (W - x, H - y)
        out[0] = float(width) - x;
        out[1] = float(height) - y;
        break;
    case kOrientationLandscapeOther: // (y, W - x)
        out[0] = float(width) - y;
        out[1] = x;
        break;
    default:
        out[0] = x;
        out[1] = y;
        break;
    }
}

void TurnFramebufferUpright(const std::vector<uint8_t>& bottomUp, int width, int height,
                            int orientation, std::vector<uint8_t>& picture, int& pictureWidth,
                            int& pictureHeight)
{
    OrientedPictureSize(orientation, width, height, pictureWidth, pictureHeight);
    // bottomUp is taken to hold width x height RGBA pixels; the picture has the same number, only
    // rearranged.
    picture.resize(bottomUp.size());
    for (int row = 0; row < pictureHeight; ++row)
    {
        for (int column = 0; column < pictureWidth; ++column)
        {
            // The same turn as ViewPointFromPicture, on pixel indices: (W - x) becomes
            // (W - 1 - x) when x counts whole pixels.
            int viewX = column;
            int viewY = row;
            switch (orientation)
            {
            case kOrientationLandscape:
                // Landscape example: picture pixel (0, 0) reads view pixel (0, height - 1), the
                // view's bottom-left corner.
                viewX = row;
                viewY = height - 1 - column;
                break;
            case kOrientationPortraitUpsideDown:
                viewX = width - 1 - column;
                viewY = height - 1 - row;
                break;
            case kOrientationLandscapeOther:
                viewX = width - 1 - row;
                viewY = column;
                break;
            default:
                break;
            }
            // GL's first row is the bottom of the view.
            const size_t from = (size_t(height - 1 - viewY) * width + viewX) * 4;
            const size_t to = (size_t(row) * pictureWidth + column) * 4;
            std::memcpy(&picture[to], &bottomUp[from], 4);
        }
    }
}

} // namespace Mox
