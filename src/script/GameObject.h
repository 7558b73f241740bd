#pragma once
#include "render/IRenderManager.h"
#include "scene/Group.h"

#include <cstddef>
#include <cstring>

class btRigidBody;

namespace Mox {

class PhysicsMotionState;

// What a script's scene-object handle holds: a scene node, a body of the physics world,
// or both under one name. The record lives inside the handle's userdata and needs no
// destructor, so it goes with the handle whatever a script does to the handle's
// metatable; it never owns the node or the body, which end with the scene's release.
struct GameObject
{
    // Room for the name kept for error messages; a longer one is cut.
    static constexpr size_t kNameBytes = 64;

    // Remembers the scene the node and body belong to, and a name to report once they
    // are gone.
    GameObject(IRenderManager* manager, Group* node, btRigidBody* body);

    // False once the scene the node and body came from has been released: from then on
    // neither may be touched.
    bool IsAlive() const { return manager->sceneReleases == sceneReleases; }

    // The body's motion state, which carries its name, attributes and transform; null
    // without a body.
    PhysicsMotionState* GetMotionState() const;
    // The body's transform as a column-major matrix; false without a body.
    bool GetBodyTransform(float* out) const;
    // Elements 12 to 14 of the body's transform, else the node's position.
    void GetLocalPosition(float* out) const;
    void GetWorldPosition(float* out) const;
    // Names the node and the body, each where present, and keeps the name.
    void SetName(const char* text, unsigned int length);
    // Places the body, at rest, then the node, marked so that the next update moves its
    // world matrix, at the column-major matrix m. Inline, as scripts call it every frame.
    void SetLocal(const float* m)
    {
        if (body)
            PlaceBody(m);
        // m is a Matrix value's block, never the node's own.
        if (node)
            std::memcpy(node->GetLocalDirty(), m, 16 * sizeof(float));
    }

    // The body part of SetLocal.
    void PlaceBody(const float* m);

    Group* node = nullptr;       // not owned; may be null
    btRigidBody* body = nullptr; // not owned; may be null
    bool kinematic = false;
    IRenderManager* manager;    // not owned: it owns the script state, so it outlives us
    unsigned int sceneReleases; // the manager's count when the record was made
    // The node's or body's name, kept for error messages; ends with a NUL.
    char name[kNameBytes];

private:
    void KeepName(const char* text, size_t length);
};

} // namespace Mox
