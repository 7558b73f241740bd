/*
 * Records each scripted call as one text line in `calls`, in call order, so a test can compare the
 * whole sequence; scene loading answers from `knownScene` alone, and only ReleaseScene,
 * PrintToLuaOut and ImportLuaScript also run the base behaviour after logging.
 */
#pragma once
#include "foundation/CString.h"
#include "render/gl/GLRenderManager.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Mox::TestSupport {

// A GL render manager that logs the calls scripts make on it, one line each, and makes
// no GL call for them; everything else behaves as the real one.
class ScriptCallRenderManager : public GLRenderManager
{
public:
    bool LoadScene(const CString& name) override
    {
        Log("LoadScene " + std::string(name.Data()));
        // True only when the name equals knownScene, so scripts can be driven down both the
        // success and the failure path.
        return name.IsEqual(knownScene);
    }
    bool StartLoadScene(const CString& name) override
    {
        Log("StartLoadScene " + std::string(name.Data()));
        return name.IsEqual(knownScene);
    }
    int ContinueLoadScene() override
    {
        Log("ContinueLoadScene");
        // A fixed value with no loading behind it, which tests can recognise in whatever the
        // script makes of it.
        return 42;
    }
    void ReleaseScene() override
    {
        Log("ReleaseScene");
        // Logged first, then the base release still runs.
        GLRenderManager::ReleaseScene();
    }
    void SetCanvasRotation(float radians) override { Log("SetCanvasRotation", radians); }
    void ForceDeviceOrientation(int orientation) override
    {
        Log("ForceDeviceOrientation " + std::to_string(orientation));
    }
    void SetAllowedAutoOrientations(int mask) override
    {
        Log("SetAllowedAutoOrientations " + std::to_string(mask));
    }
    void EnableFog() override { Log("EnableFog"); }
    void DisableFog() override { Log("DisableFog"); }
    void SetFogColor(uint32_t color) override { Log("SetFogColor " + Hex(color)); }
    void SetFogStart(float distance) override { Log("SetFogStart", distance); }
    void SetFogEnd(float distance) override { Log("SetFogEnd", distance); }
    void SetClearColor(uint32_t color) override { Log("SetClearColor " + Hex(color)); }
    void AddSoundResource(const CString& name) override
    {
        Log("AddSoundResource " + std::string(name.Data()));
    }
    void SetMasterGain(float gain) override { Log("SetMasterGain", gain); }
    void PausePhysics() override { Log("PausePhysics"); }
    void OpenURL(const char* url) override { Log("OpenURL " + std::string(url)); }
    void ResumePhysics() override { Log("ResumePhysics"); }
    void PrintToLuaOut(const CString& text) override
    {
        Log("PrintToLuaOut " + std::string(text.Data()));
        // After the log line the text still goes to the base implementation.
        GLRenderManager::PrintToLuaOut(text);
    }
    int ImportLuaScript(const char* name) override
    {
        Log("ImportLuaScript " + std::string(name));
        return GLRenderManager::ImportLuaScript(name);
    }

    std::vector<std::string> calls;
    const char* knownScene = "level";

private:
    void Log(const std::string& line) { calls.push_back(line); }
    // Nine digits print any float exactly.
    void Log(const char* name, float value)
    {
        char text[32];
        // The leading space separates name from value; 0.5 logs as "SetFogStart 0.5" and 0.1f as
        // "SetFogStart 0.100000001".
        std::snprintf(text, sizeof text, " %.9g", double(value));
        Log(name + std::string(text));
    }
    static std::string Hex(uint32_t value)
    {
        char text[16];
        // Eight lower-case hex digits, zero padded: 0xFF0000 logs as "00ff0000".
        std::snprintf(text, sizeof text, "%08x", value);
        return text;
    }
};

} // namespace Mox::TestSupport
