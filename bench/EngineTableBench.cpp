#include "render/IRenderManager.h"
#include "render/gl/GLRenderManager.h"
#include "script/MoxLua.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <string>

namespace Mox {
namespace {

// A call through the engine table beside a bare lua_CFunction given the same arguments and
// doing the same work without any check: it takes the engine from the handle's block and
// the number as it stands. The bare function sits in the engine's methods table, so
// Mox:Bare...() is looked up as Mox:SetCanvasRotation() is, and the two loops run
// alternately in one state, so the ratio is measured in one run.

constexpr int kCallsPerLoop = 1000;

int BareSetCanvasRotation(lua_State* L)
{
    auto* manager = *static_cast<IRenderManager**>(lua_touserdata(L, 1));
    manager->SetCanvasRotation(float(lua_tonumber(L, 2)));
    return 0;
}

class EngineTableCalls
{
public:
    EngineTableCalls()
    {
        manager_.GetMoxLua()->LoadLibs();
        L = manager_.GetMoxLua()->GetLuaState();
        lua_getglobal(L, "MoxEngine");
        lua_pushcfunction(L, BareSetCanvasRotation);
        lua_setfield(L, -2, "BareSetCanvasRotation");
        lua_pop(L, 1);
    }

    // A function calling `call` kCallsPerLoop times with Mox as a local; LUA_NOREF when
    // it does not load.
    int MakeLoop(const std::string& call)
    {
        const std::string source = "local Mox = Mox\n"
                                   "return function()\n"
                                   "  for i = 1, " +
                                   std::to_string(kCallsPerLoop) + " do " + call +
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

private:
    GLRenderManager manager_;
    lua_State* L = nullptr;
};

void BM_EngineTableCallVsBareCFunction(benchmark::State& state)
{
    EngineTableCalls calls;
    const int engineLoop = calls.MakeLoop("Mox:SetCanvasRotation(0.5)");
    const int bareLoop = calls.MakeLoop("Mox:BareSetCanvasRotation(0.5)");
    if (engineLoop == LUA_NOREF || bareLoop == LUA_NOREF)
    {
        state.SkipWithError("the benchmark's script did not load");
        return;
    }
    double engineSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state)
    {
        const double engine = calls.TimeLoop(engineLoop);
        bareSeconds += calls.TimeLoop(bareLoop);
        engineSeconds += engine;
        state.SetIterationTime(engine);
    }
    const double total = double(state.iterations()) * kCallsPerLoop;
    state.counters["engine_ns"] = engineSeconds / total * 1e9;
    state.counters["bare_ns"] = bareSeconds / total * 1e9;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
    state.SetItemsProcessed(int64_t(total));
}
BENCHMARK(BM_EngineTableCallVsBareCFunction)->UseManualTime();

} // namespace
} // namespace Mox
