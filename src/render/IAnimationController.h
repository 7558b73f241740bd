#pragma once

namespace Mox {

// A per-frame hook around the physics step; the render manager owns the
// controllers added to it and calls them from Render.
class IAnimationController
{
public:
    virtual ~IAnimationController() = default;
    virtual void PrePhysicsUpdate(float seconds) = 0;
    virtual void PostPhysicsUpdate(float seconds) = 0;
    // Once per fixed physics step that fell due in this frame.
    virtual void PhysicsTick() = 0;
};

} // namespace Mox
