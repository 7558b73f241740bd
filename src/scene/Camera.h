#pragma once
#include "foundation/SMatrix.h"
#include "foundation/SPlane.h"
#include "foundation/SSphere.h"
#include "scene/Group.h"

namespace Mox {

// The node the scene is seen from: its view and projection, and the six
// world-space frustum planes that culling tests against.
class Camera : public Group
{
public:
    Camera();

    // Also rebuilds the view and the frustum planes.
    bool Update(bool force) override;
    unsigned int GetType() const override;

    // A perspective rolled for the landscape view, at the device's aspect.
    virtual void SetProjection(float fov, float near, float far);
    virtual void SetOffAxisProjection(const float* lowerLeft, const float* lowerRight,
                                      const float* upperLeft, const float* eye, float near,
                                      float far);
    // Turns the view about its axis by `angle` radians.
    virtual void SetCanvasRotation(float angle);
    // False as soon as one plane has the sphere outside or only touching it.
    virtual bool IsInFrustum(const SSphere& sphere) const;

    SMatrix canvasRotation;
    SPlane planes[6]; // near, far, then the four sides; inner side positive
    SMatrix view;
    SMatrix projection;

private:
    // The frustum planes come from the view, so any change to what the view
    // or projection depends on must reach the next update.
    void MarkForUpdate();
};

} // namespace Mox
