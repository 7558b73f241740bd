#include "script/MoxGameObjectTable.h"
#include "foundation/CString.h"
#include "foundation/FMath.h"
#include "foundation/SMatrix.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"
#include "lua/LuaEngineState.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "render/IRenderManager.h"
#include "scene/Camera.h"
#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"
#include "script/GameObject.h"
#include "script/MoxBoundValues.h"
#include "script/MoxEngineTable.h"
#include "script/MoxMatrixTable.h"
#include "script/MoxVectorTable.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace Mox {

namespace {

// The methods carry the Vector and Matrix metatables and then the handle metatable as
// upvalues, then their binding, so that the per-frame calls check and make values and
// handles without a lookup.
constexpr int kHandleUpvalue = 3;
constexpr int kUpvalues = 3;

static_assert(std::is_trivially_destructible_v<GameObject>,
              "a record inside a handle is never destroyed, only collected with it");

GameObject* CheckRecord(lua_State* L, int index)
{
    return static_cast<GameObject*>(
        MoxLua_CheckHandle(L, index, kGameObjectTable, sizeof(GameObject)));
}

// A record whose scene is gone names itself in the error rather than reach freed memory.
GameObject* CheckAlive(lua_State* L, GameObject* record)
{
    if (!record->IsAlive())
        luaL_error(L, "%s \"%s\" was released with its scene", kGameObjectTable, record->name);
    return record;
}

// The error of CheckSelf, apart so that the check itself stays small enough to inline.
[[gnu::noinline]] GameObject* RefuseSelf(lua_State* L, int index, GameObject* record)
{
    if (!record)
        luaL_typerror(L, index, kGameObjectTable);
    return CheckAlive(L, record);
}

// MoxLua_CheckGameObject for the methods themselves, which every per-frame call runs.
inline GameObject* CheckSelf(lua_State* L, int index, const LuaBinding& binding)
{
    auto* record = static_cast<GameObject*>(MoxLua_ToHandleMadeWith(
        L, index, binding.metatables[kHandleUpvalue - 1], sizeof(GameObject)));
    if (record && record->IsAlive())
        return record;
    return RefuseSelf(L, index, record);
}

// A new handle in the metatable at `metatable`, whose address is `address`.
void PushGameObjectWith(lua_State* L, IRenderManager* manager, Group* node, btRigidBody* body,
                        int metatable, const void* address)
{
    if (!node && !body)
    {
        lua_pushnil(L);
        return;
    }
    new (MoxLua_NewInlineHandleWith(L, sizeof(GameObject), metatable, address))
        GameObject(manager, node, body);
}

// For the methods only: the iterator's closure carries no binding.
void PushChild(lua_State* L, const LuaBinding& binding, const GameObject& record, Group* node)
{
    PushGameObjectWith(L, record.manager, node, nullptr, lua_upvalueindex(kHandleUpvalue),
                       binding.metatables[kHandleUpvalue - 1]);
}

// The first attribute of that name, compared byte for byte: the node's when there is a
// node (even with a body), else the body's.
SDynamicAttribute* FindAttribute(const GameObject& record, const char* name, size_t length)
{
    const Array<SDynamicAttribute*, true, true>* attributes = nullptr;
    if (record.node)
        attributes = &record.node->attributes;
    else if (PhysicsMotionState* motionState = record.GetMotionState())
        attributes = &motionState->attributes;
    if (!attributes)
        return nullptr;
    for (uint32_t index = 0; index < attributes->length; ++index)
    {
        SDynamicAttribute* attribute = attributes->data[index];
        if (attribute->name.Length() == length &&
            std::memcmp(attribute->name.Data(), name, length) == 0)
            return attribute;
    }
    return nullptr;
}

// Text of the scene pushed as a Lua string. lua_pushlstring may run a finaliser before it
// copies, and a finaliser may rename the node or replace the attribute's text, freeing the
// bytes: they are copied first into a block no script reaches, from the text as `findText`
// finds it once the block is made. The block is sized before its allocation, which may
// run a finaliser too: a text that has grown meanwhile is copied into a new block, so that
// the answer is always one whole text.
template <typename FindText> void PushSceneText(lua_State* L, FindText findText)
{
    for (;;)
    {
        const size_t room = findText().Length();
        auto* copy = static_cast<char*>(lua_newuserdata(L, room));
        const CString& text = findText();
        const size_t length = text.Length();
        if (length <= room)
        {
            if (length > 0)
                std::memcpy(copy, text.Data(), length);
            lua_pushlstring(L, copy, length);
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
    }
}

void StoreVector(const btVector3& v, float* out)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

bool NodeIsOfType(const GameObject& record, unsigned int type)
{
    return record.node && record.node->GetType() == type;
}

Camera* CameraOf(const GameObject& record)
{
    return NodeIsOfType(record, kNodeTypeCamera) ? static_cast<Camera*>(record.node) : nullptr;
}

// The record goes with its block; the handle only forgets it, so that a use after a call
// by hand is refused. Only a block made as a GameObject handle is touched: another
// table's handle dressed in this metatable, or this finaliser hung on another metatable,
// is left alone.
int GameObject_gc(lua_State* L)
{
    MoxLua_ClearHandle(L, 1, kGameObjectTable, sizeof(GameObject));
    return 0;
}

int GameObject_GetLocal(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    float* out = MoxLua_NewMatrixBound(L, binding);
    if (record->node)
        SMatrixSet(record->node->GetLocal(), out);
    else
        record->GetBodyTransform(out);
    return 1;
}

int GameObject_GetWorld(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    float* out = MoxLua_NewMatrixBound(L, binding);
    if (record->node)
        SMatrixSet(record->node->GetWorld(), out);
    else
        record->GetBodyTransform(out);
    return 1;
}

int GameObject_SetLocal(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    record->SetLocal(MoxLua_CheckMatrixBound(L, 2, binding));
    return 0;
}

int GameObject_GetLocalPosition(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    record->GetLocalPosition(MoxLua_NewVectorBound(L, binding));
    return 1;
}

int GameObject_GetWorldPosition(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    record->GetWorldPosition(MoxLua_NewVectorBound(L, binding));
    return 1;
}

int GameObject_GetChildCount(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    lua_pushinteger(L, record->node ? lua_Integer(record->node->children.length) : 0);
    return 1;
}

int GameObject_GetChild(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    const lua_Integer index = luaL_checkinteger(L, 2);
    if (!record->node || index < 0 || index >= lua_Integer(record->node->children.length))
    {
        lua_pushnil(L);
        return 1;
    }
    PushChild(L, binding, *record, record->node->children.data[index]);
    return 1;
}

int GameObject_GetParent(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    PushChild(L, binding, *record, record->node ? record->node->GetParent() : nullptr);
    return 1;
}

// The scene graph refuses a parent that would close a loop, so a node set under itself
// or under one of its descendants stays where it was.
int GameObject_SetParent(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    GameObject* parent = CheckSelf(L, 2, binding);
    if (record->node && parent->node)
        record->node->SetParent(parent->node);
    return 0;
}

// Upvalue 1 is the handle, which keeps its record alive for the loop; upvalue 2 the
// index of the next child. The count is read on every step, so children added or removed
// during the loop are seen.
int GameObject_NextChild(lua_State* L)
{
    GameObject* record = MoxLua_CheckGameObject(L, lua_upvalueindex(1));
    const lua_Integer index = lua_tointeger(L, lua_upvalueindex(2));
    if (!record->node || index >= lua_Integer(record->node->children.length))
        return 0;
    lua_pushinteger(L, index + 1);
    lua_replace(L, lua_upvalueindex(2));
    MoxLua_PushGameObject(L, record->manager, record->node->children.data[index], nullptr);
    return 1;
}

int GameObject_GetChildren(lua_State* L, const LuaBinding& binding)
{
    CheckSelf(L, 1, binding);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, MoxLua_EngineCall<GameObject_NextChild>, 2);
    return 1;
}

int GameObject_GetName(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    const CString* name = nullptr;
    if (record->node)
        name = &record->node->name;
    else if (PhysicsMotionState* motionState = record->GetMotionState())
        name = motionState->GetName();
    if (name)
        PushSceneText(L, [name]() -> const CString& { return *name; });
    else
        lua_pushnil(L);
    return 1;
}

int GameObject_SetName(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    record->SetName(name, unsigned(length));
    return 0;
}

int GameObject_IsVisible(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    lua_pushboolean(L, record->node && record->node->visible);
    return 1;
}

int GameObject_SetVisible(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    const bool visible = MoxLua_ToTruth(L, 2);
    if (record->node)
        record->node->visible = visible;
    return 0;
}

int GameObject_GetAttribute(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    const SDynamicAttribute* attribute = FindAttribute(*record, name, length);
    if (!attribute)
    {
        lua_pushnil(L);
        return 1;
    }
    switch (attribute->type)
    {
    case SDynamicAttribute::TypeInt:
        lua_pushinteger(L, *static_cast<const int32_t*>(attribute->value));
        break;
    case SDynamicAttribute::TypeFloat:
        lua_pushnumber(L, *static_cast<const float*>(attribute->value));
        break;
    case SDynamicAttribute::TypeBool:
        lua_pushboolean(L, *static_cast<const uint8_t*>(attribute->value) != 0);
        break;
    case SDynamicAttribute::TypeString:
        // The value is found again after the allocation: a finaliser may replace it.
        PushSceneText(L, [attribute]() -> const CString& {
            return *static_cast<const CString*>(attribute->value);
        });
        break;
    default:
        lua_pushnil(L);
    }
    return 1;
}

// Attributes keep their type: a value of the wrong kind is an argument error, a missing
// attribute the script error "GameObject", and neither changes anything.
int GameObject_SetAttribute(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    SDynamicAttribute* attribute = FindAttribute(*record, name, length);
    if (!attribute)
        return luaL_error(L, "%s", kGameObjectTable);
    switch (attribute->type)
    {
    case SDynamicAttribute::TypeInt:
        *static_cast<int32_t*>(attribute->value) = int32_t(luaL_checkinteger(L, 3));
        break;
    case SDynamicAttribute::TypeFloat:
        *static_cast<float*>(attribute->value) = MoxLua_CheckFloat(L, 3);
        break;
    case SDynamicAttribute::TypeBool:
        *static_cast<uint8_t*>(attribute->value) = MoxLua_CheckFlag(L, 3) ? 1 : 0;
        break;
    case SDynamicAttribute::TypeString:
    {
        size_t textLength = 0;
        const char* text = luaL_checklstring(L, 3, &textLength);
        // Owned until it takes the old text's place: setting it may throw.
        auto replacement = std::make_unique<CString>();
        replacement->Set(text, unsigned(textLength));
        delete static_cast<CString*>(attribute->value);
        attribute->value = replacement.release();
        break;
    }
    default:
        return luaL_error(L, "%s", kGameObjectTable);
    }
    return 0;
}

// Without a body the result stays (0, 0, 0).
template <const btVector3& (btRigidBody::*get)() const>
int GameObject_GetBodyVector(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    float* out = MoxLua_NewVectorBound(L, binding);
    if (record->body)
        StoreVector((record->body->*get)(), out);
    return 1;
}

template <void (btRigidBody::*set)(const btVector3&)>
int GameObject_SetBodyVector(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    const float* v = MoxLua_CheckVectorBound(L, 2, binding);
    // A body that takes NaN or infinity stays so for the rest of the run, and passes it on
    // along its contacts and constraints.
    MoxLua_CheckFinite(L, 2, v, 3);
    if (record->body)
        (record->body->*set)(btVector3(v[0], v[1], v[2]));
    return 0;
}

// Bullet leaves a body that never sleeps, or is not simulated, in that state.
int GameObject_DeactivateSleeping(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    if (record->body)
        record->body->setActivationState(DISABLE_DEACTIVATION);
    return 0;
}

int GameObject_SendToSleep(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    if (record->body)
        record->body->setActivationState(ISLAND_SLEEPING);
    return 0;
}

// For good: nothing makes the body dynamic again.
int GameObject_SetKinematic(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    if (!record->body)
        return 0;
    record->body->setCollisionFlags(record->body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
    record->body->setActivationState(DISABLE_DEACTIVATION);
    record->kinematic = true;
    return 0;
}

template <unsigned int type> int GameObject_IsNodeType(lua_State* L, const LuaBinding& binding)
{
    lua_pushboolean(L, NodeIsOfType(*CheckSelf(L, 1, binding), type));
    return 1;
}

int GameObject_IsRigidBody(lua_State* L, const LuaBinding& binding)
{
    lua_pushboolean(L, CheckSelf(L, 1, binding)->body != nullptr);
    return 1;
}

int GameObject_SetProjection(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    const float fov = MoxLua_CheckFloat(L, 2);
    const float near = MoxLua_CheckFloat(L, 3);
    const float far = MoxLua_CheckFloat(L, 4);
    if (Camera* camera = CameraOf(*record))
        camera->SetProjection(fov * kRadiansPerDegree, near, far);
    return 0;
}

int GameObject_SetOffAxisProjection(lua_State* L, const LuaBinding& binding)
{
    GameObject* record = CheckSelf(L, 1, binding);
    const float* lowerLeft = MoxLua_CheckVectorBound(L, 2, binding);
    const float* lowerRight = MoxLua_CheckVectorBound(L, 3, binding);
    const float* upperLeft = MoxLua_CheckVectorBound(L, 4, binding);
    const float* eye = MoxLua_CheckVectorBound(L, 5, binding);
    const float near = MoxLua_CheckFloat(L, 6);
    const float far = MoxLua_CheckFloat(L, 7);
    if (Camera* camera = CameraOf(*record))
        camera->SetOffAxisProjection(lowerLeft, lowerRight, upperLeft, eye, near, far);
    return 0;
}

constexpr LuaEngineCallRow kMethods[] = {
    {"GetLocal", GameObject_GetLocal},
    {"GetWorld", GameObject_GetWorld},
    {"SetLocal", GameObject_SetLocal},
    {"GetLocalPosition", GameObject_GetLocalPosition},
    {"GetWorldPosition", GameObject_GetWorldPosition},
    {"GetChildCount", GameObject_GetChildCount},
    {"GetChild", GameObject_GetChild},
    {"GetParent", GameObject_GetParent},
    {"SetParent", GameObject_SetParent},
    {"GetChildren", GameObject_GetChildren},
    {"GetName", GameObject_GetName},
    {"SetName", GameObject_SetName},
    {"IsVisible", GameObject_IsVisible},
    {"SetVisible", GameObject_SetVisible},
    {"SetAttribute", GameObject_SetAttribute},
    {"GetAttribute", GameObject_GetAttribute},
    {"GetLinearVelocity", GameObject_GetBodyVector<&btRigidBody::getLinearVelocity>},
    {"GetAngularVelocity", GameObject_GetBodyVector<&btRigidBody::getAngularVelocity>},
    {"SetLinearVelocity", GameObject_SetBodyVector<&btRigidBody::setLinearVelocity>},
    {"SetAngularVelocity", GameObject_SetBodyVector<&btRigidBody::setAngularVelocity>},
    {"SetLinearFactor", GameObject_SetBodyVector<&btRigidBody::setLinearFactor>},
    {"SetAngularFactor", GameObject_SetBodyVector<&btRigidBody::setAngularFactor>},
    {"DeactivateSleeping", GameObject_DeactivateSleeping},
    {"SendToSleep", GameObject_SendToSleep},
    {"SetKinematic", GameObject_SetKinematic},
    {"IsGroup", GameObject_IsNodeType<kNodeTypeGroup>},
    {"IsCamera", GameObject_IsNodeType<kNodeTypeCamera>},
    {"IsGeometry", GameObject_IsNodeType<kNodeTypeGeometry>},
    {"IsRigidBody", GameObject_IsRigidBody},
    {"SetProjection", GameObject_SetProjection},
    {"SetOffAxisProjection", GameObject_SetOffAxisProjection},
    {nullptr, nullptr},
};

constexpr luaL_Reg kMetamethods[] = {
    {"__gc", GameObject_gc},
    {nullptr, nullptr},
};

IRenderManager* CheckEngine(lua_State* L, int index)
{
    return static_cast<IRenderManager*>(MoxLua_CheckHandle(L, index, kMoxEngineTable));
}

// The body-only object that comes `position` places (0-based) after the root's children
// in the scene walk: the bodies whose motion state has no scene node, in creation order.
btRigidBody* BodyWithoutNode(PhysicsWorld* world, lua_Integer position)
{
    const int bodyCount = world->GetRigidBodyCount();
    for (int index = 0; index < bodyCount; ++index)
    {
        btRigidBody* body = world->GetRigidBody(index);
        auto* motionState = static_cast<PhysicsMotionState*>(body->getMotionState());
        if (motionState && !motionState->getVisibleNode() && position-- == 0)
            return body;
    }
    return nullptr;
}

// Upvalue 1 is an engine object, upvalue 2 the number of objects handed out so far.
// Each step recounts, so the loop follows a scene that changes under it.
int Mox_GameObjectIterator(lua_State* L)
{
    IRenderManager* manager = CheckEngine(L, lua_upvalueindex(1));
    const lua_Integer step = lua_tointeger(L, lua_upvalueindex(2));
    Group* root = manager->GetRoot();
    const lua_Integer rootChildren = root ? lua_Integer(root->children.length) : 0;
    PhysicsWorld* world = manager->GetPhysicsWorld();
    Group* node = nullptr;
    btRigidBody* body = nullptr;
    if (step < rootChildren)
    {
        node = root->children.data[step];
        body = world->GetRigidBody(node->name);
    }
    else
    {
        body = BodyWithoutNode(world, step - rootChildren);
        if (!body)
            return 0;
    }
    lua_pushinteger(L, step + 1);
    lua_replace(L, lua_upvalueindex(2));
    MoxLua_PushGameObject(L, manager, node, body);
    return 1;
}

// A point behind the camera projects through the eye onto a mirrored spot of the screen,
// where the object is not: only points in front of the camera have screen coordinates.
bool InFrontOfCamera(IRenderManager* manager, Group* node)
{
    const Camera* camera = manager->GetCamera();
    if (!camera)
        return true;
    const float* world = node->GetWorld();
    const float* view = camera->view.m;
    const float eyeZ = view[2] * world[12] + view[6] * world[13] + view[10] * world[14] + view[14];
    return eyeZ < 0.0f;
}

} // namespace

void MoxLua_PushGameObject(lua_State* L, IRenderManager* manager, Group* node, btRigidBody* body)
{
    if (!node && !body)
    {
        lua_pushnil(L);
        return;
    }
    new (MoxLua_NewInlineHandle(L, sizeof(GameObject), kGameObjectTable))
        GameObject(manager, node, body);
}

GameObject* MoxLua_CheckGameObject(lua_State* L, int index)
{
    return CheckAlive(L, CheckRecord(L, index));
}

int luaopen_MoxGameObject(lua_State* L)
{
    MoxLua_PushValueMetatables(L);
    MoxLua_PushTableMetatable(L, kGameObjectTable);
    MoxLua_RegisterTable(L, kGameObjectTable, MoxLua_EngineCallRows<kMethods, kUpvalues>,
                         MoxLua_BindingRows<kMetamethods>, kUpvalues);
    return 0;
}

namespace {

// The engine rows below make their handles in the GameObject metatable they carry.
void PushEngineRowGameObject(lua_State* L, const LuaBinding& binding, IRenderManager* manager,
                             Group* node, btRigidBody* body)
{
    PushGameObjectWith(L, manager, node, body, lua_upvalueindex(kEngineGameObjectUpvalue),
                       binding.metatables[kEngineGameObjectUpvalue - 1]);
}

} // namespace

int MoxEngine_GetRoot(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    PushEngineRowGameObject(L, binding, manager, manager->GetRoot(), nullptr);
    return 1;
}

int MoxEngine_GetCurrentCamera(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    PushEngineRowGameObject(L, binding, manager, manager->GetCamera(), nullptr);
    return 1;
}

int MoxEngine_GetGameObject(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    const char* name = luaL_checklstring(L, 2, nullptr);
    Group* node;
    btRigidBody* body;
    {
        // Gone before the push, which may raise.
        const CString objectName(name);
        node = manager->GetGroup(objectName);
        body = manager->GetPhysicsWorld()->GetRigidBody(objectName);
    }
    PushEngineRowGameObject(L, binding, manager, node, body);
    return 1;
}

int MoxEngine_GetGameObjects(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    MoxLua_PushHandle(L, manager, kMoxEngineTable);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, MoxLua_EngineCall<Mox_GameObjectIterator>, 2);
    return 1;
}

int MoxEngine_GetScreenCoords(lua_State* L, const LuaBinding& binding)
{
    IRenderManager* manager = MoxLua_CheckEngineReceiver(L, binding);
    GameObject* record = MoxLua_CheckGameObject(L, 2);
    if (Group* root = manager->GetRoot())
        root->Update(false);
    float out[3];
    if (record->node && manager->GetScreenCoords(record->node, out) &&
        InFrontOfCamera(manager, record->node))
    {
        lua_pushboolean(L, 1);
        lua_pushnumber(L, out[0]);
        lua_pushnumber(L, out[1]);
        return 3;
    }
    lua_pushboolean(L, 0);
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 0);
    return 3;
}

} // namespace Mox
