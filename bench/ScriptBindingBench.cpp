#include "foundation/CString.h"
#include "foundation/SMatrix.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "render/IRenderManager.h"
#include "render/gl/GLRenderManager.h"
#include "scene/Group.h"
#include "script/GameObject.h"
#include "script/MoxLua.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace Mox {
namespace {

// Script calls through the engine's bindings beside bare lua_CFunctions that do the same
// store with no checks at all: the bare one takes its arguments with lua_touserdata and
// finds the result's metatable in an upvalue. Both run in the same state, called the same
// way from the same Lua loop (the bare handle functions sit in the GameObject methods
// table, so obj:Bare...() looks them up as obj:SetLocal() is), alternately, so the ratio
// is measured in one run and drifts of the machine hit both sides alike.

constexpr int kCallsPerChunk = 1000;

// Bare SetLocal: the sixteen floats of argument 2 into the local matrix of the node whose
// handle is argument 1.
int BareSetLocal(lua_State* L)
{
    auto* record = *static_cast<GameObject**>(lua_touserdata(L, 1));
    const auto* m = static_cast<const float*>(lua_touserdata(L, 2));
    std::memcpy(record->node->GetLocalDirty(), m, 16 * sizeof(float));
    return 0;
}

// Bare GetWorldPosition: a new three-float value holding the node's world translation.
int BareGetWorldPosition(lua_State* L)
{
    auto* record = *static_cast<GameObject**>(lua_touserdata(L, 1));
    auto* out = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    const float* world = record->node->GetWorld();
    out[0] = world[12];
    out[1] = world[13];
    out[2] = world[14];
    return 1;
}

// Bare GetWorldPosition of a body: the translation of its motion state's transform.
int BareGetBodyPosition(lua_State* L)
{
    auto* record = *static_cast<GameObject**>(lua_touserdata(L, 1));
    auto* out = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    SMatrix transform;
    record->GetMotionState()->getWorldTransform(transform.m);
    out[0] = transform.m[12];
    out[1] = transform.m[13];
    out[2] = transform.m[14];
    return 1;
}

// Bare vector sum: a new three-float value.
int BareVectorAdd(lua_State* L)
{
    const auto* a = static_cast<const float*>(lua_touserdata(L, 1));
    const auto* b = static_cast<const float*>(lua_touserdata(L, 2));
    auto* out = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
    return 1;
}

// Bare Mox:GetGameObject: the node and the body of that name found as the engine finds
// them, and a new handle whose block holds its record after the handle's two fields, with
// the metatable from an upvalue.
int BareGetGameObject(lua_State* L)
{
    auto* manager = *static_cast<IRenderManager**>(lua_touserdata(L, 1));
    const char* name = lua_tostring(L, 2);
    Group* node;
    btRigidBody* body;
    {
        const CString objectName(name);
        node = manager->GetGroup(objectName);
        body = manager->GetPhysicsWorld()->GetRigidBody(objectName);
    }
    auto** block = static_cast<void**>(lua_newuserdata(L, 2 * sizeof(void*) + sizeof(GameObject)));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    block[0] = new (block + 2) GameObject(manager, node, body);
    block[1] = nullptr;
    return 1;
}

// Bare Mox:SetCanvasRotation: the engine from the handle's block, the number as it stands.
int BareSetCanvasRotation(lua_State* L)
{
    auto* manager = *static_cast<IRenderManager**>(lua_touserdata(L, 1));
    manager->SetCanvasRotation(float(lua_tonumber(L, 2)));
    return 0;
}

// A script state of a render manager whose root is one node, and a body bound to that node,
// with handles and values in globals and the bare functions registered beside the
// engine's.
class BindingBench
{
public:
    BindingBench()
    {
        root_.name = "root";
        manager_.SetRoot(&root_);
        PhysicsBoxShape box(1, 1, 1);
        manager_.GetPhysicsWorld()->CreateRigidBody(false, false, 1, 0.5f, 0, 0, 0, &root_, &box,
                                                    nullptr, CString("root"));
        manager_.GetMoxLua()->LoadLibs();
        L = manager_.GetMoxLua()->GetLuaState();
        Run("object = Mox:GetRoot()\n"
            "body = Mox:GetGameObject('root')\n"
            "matrix = Matrix.New(1,0,0, 0,1,0, 0,0,1, 1,2,3)\n"
            "v = Vector.New(1, 2, 3) w = Vector.New(4, 5, 6)\n");
        lua_getglobal(L, "GameObject");
        lua_pushcfunction(L, BareSetLocal);
        lua_setfield(L, -2, "BareSetLocal");
        PushWithVectorMetatable(BareGetWorldPosition);
        lua_setfield(L, -2, "BareGetWorldPosition");
        PushWithVectorMetatable(BareGetBodyPosition);
        lua_setfield(L, -2, "BareGetBodyPosition");
        lua_pop(L, 1);
        PushWithVectorMetatable(BareVectorAdd);
        lua_setglobal(L, "BareVectorAdd");
        lua_getglobal(L, "MoxEngine");
        lua_pushcfunction(L, BareSetCanvasRotation);
        lua_setfield(L, -2, "BareSetCanvasRotation");
        lua_getglobal(L, "object");
        lua_getmetatable(L, -1);
        lua_remove(L, -2);
        lua_pushcclosure(L, BareGetGameObject, 1);
        lua_setfield(L, -2, "BareGetGameObject");
        lua_pop(L, 1);
    }

    ~BindingBench() { manager_.SetRoot(nullptr); }

    // A function running `call` kCallsPerChunk times, with the globals it names as locals.
    int MakeLoop(const std::string& call)
    {
        const std::string source =
            "local Mox, object, body, matrix, v, w, add, bareAdd =\n"
            "    Mox, object, body, matrix, v, w, Vector.Add, BareVectorAdd\n"
            "return function()\n"
            "  for i = 1, " +
            std::to_string(kCallsPerChunk) + " do " + call +
            " end\n"
            "end";
        if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return LUA_NOREF;
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    double TimeLoop(int loop)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        const auto start = std::chrono::steady_clock::now();
        lua_call(L, 0, 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    lua_State* L = nullptr;

private:
    void Run(const char* code) { luaL_dostring(L, code); }

    void PushWithVectorMetatable(lua_CFunction function)
    {
        lua_getglobal(L, "v");
        lua_getmetatable(L, -1);
        lua_remove(L, -2);
        lua_pushcclosure(L, function, 1);
    }

    Group root_;
    GLRenderManager manager_;
};

// One binding call against its bare counterpart: the iteration time is the engine's, and
// the counters give both per call and their ratio.
void CompareCalls(benchmark::State& state, const std::string& engineCall,
                  const std::string& bareCall)
{
    BindingBench bench;
    const int engineLoop = bench.MakeLoop(engineCall);
    const int bareLoop = bench.MakeLoop(bareCall);
    if (engineLoop == LUA_NOREF || bareLoop == LUA_NOREF)
    {
        state.SkipWithError("the benchmark's script did not load");
        return;
    }
    double engineSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state)
    {
        const double engineTime = bench.TimeLoop(engineLoop);
        bareSeconds += bench.TimeLoop(bareLoop);
        engineSeconds += engineTime;
        state.SetIterationTime(engineTime);
    }
    const double calls = double(state.iterations()) * kCallsPerChunk;
    state.counters["engine_ns"] = engineSeconds / calls * 1e9;
    state.counters["bare_ns"] = bareSeconds / calls * 1e9;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
    state.SetItemsProcessed(int64_t(calls));
}

void BM_Script_SetLocal(benchmark::State& state)
{
    CompareCalls(state, "object:SetLocal(matrix)", "object:BareSetLocal(matrix)");
}
BENCHMARK(BM_Script_SetLocal)->UseManualTime();

void BM_Script_GetWorldPosition(benchmark::State& state)
{
    CompareCalls(state, "object:GetWorldPosition()", "object:BareGetWorldPosition()");
}
BENCHMARK(BM_Script_GetWorldPosition)->UseManualTime();

void BM_Script_GetWorldPositionOfBody(benchmark::State& state)
{
    CompareCalls(state, "body:GetWorldPosition()", "body:BareGetBodyPosition()");
}
BENCHMARK(BM_Script_GetWorldPositionOfBody)->UseManualTime();

void BM_Script_VectorAdd(benchmark::State& state)
{
    CompareCalls(state, "add(v, w)", "bareAdd(v, w)");
}
BENCHMARK(BM_Script_VectorAdd)->UseManualTime();

// The engine table's methods sit in the MoxEngine table, the bare one beside them.
void BM_EngineTableCallVsBareCFunction(benchmark::State& state)
{
    CompareCalls(state, "Mox:SetCanvasRotation(0.5)", "Mox:BareSetCanvasRotation(0.5)");
}
BENCHMARK(BM_EngineTableCallVsBareCFunction)->UseManualTime();

// A handle made for each call: the lookup by name and the handle's block and metatable.
void BM_Script_GetGameObject(benchmark::State& state)
{
    CompareCalls(state, "Mox:GetGameObject('root')", "Mox:BareGetGameObject('root')");
}
BENCHMARK(BM_Script_GetGameObject)->UseManualTime();

} // namespace
} // namespace Mox
