/*
 * Lets a test see which calls a host makes on its render manager and in what order. Each override
 * appends one line to a log the test owns, then forwards to GLRenderManager, except PrintToLuaOut,
 * which only logs. Rotations and frame times go to their own vectors instead of the log. Release
 * notes whether the optional social client had started.
 */
#pragma once
#include "app/social/SocialClient.h"
#include "render/gl/GLRenderManager.h"

#include <string>
#include <vector>

namespace Mox::TestSupport {

// A GL render manager that logs the host's calls on it, one line each, with what the
// statics held at the first calls, and passes every call on to the real one.
class HostCallRenderManager : public GLRenderManager
{
public:
    // Keeps only a reference, so the test's vector must outlive this manager.
    explicit HostCallRenderManager(std::vector<std::string>& log) : log_(log) {}

    void SetDeviceName(const CString& name) override
    {
        // Statics() records isPad and aspect as they stand when the name arrives, before the base
        // class handles it.
        log_.push_back("SetDeviceName " + std::string(name.Data()) + Statics());
        GLRenderManager::SetDeviceName(name);
    }
    void SetMediaPath(const CString& path, bool recursive) override
    {
        // Only whether the media path is recursive is logged, not the path itself.
        log_.push_back("SetMediaPath" + std::string(recursive ? " recursive" : ""));
        GLRenderManager::SetMediaPath(path, recursive);
    }
    void SetDocumentsPath(const CString& path) override
    {
        log_.push_back("SetDocumentsPath " + std::string(path.Data()));
        GLRenderManager::SetDocumentsPath(path);
    }
    void SetSoundManager(ISoundManager* manager) override
    {
        log_.push_back(manager ? "SetSoundManager" : "SetSoundManager none");
        GLRenderManager::SetSoundManager(manager);
    }
    int LoadLuaScript(const char* name) override
    {
        log_.push_back("LoadLuaScript " + std::string(name));
        return GLRenderManager::LoadLuaScript(name);
    }
    void LayoutGuiViews() override
    {
        log_.push_back("LayoutGuiViews");
        GLRenderManager::LayoutGuiViews();
    }
    void OnTouchDown(const float* points, unsigned int count) override
    {
        log_.push_back("OnTouchDown" + Points(points, count));
        GLRenderManager::OnTouchDown(points, count);
    }
    void OnTouchMove(const float* points, unsigned int count) override
    {
        log_.push_back("OnTouchMove" + Points(points, count));
        GLRenderManager::OnTouchMove(points, count);
    }
    void OnTouchUp(const float* points, unsigned int count) override
    {
        log_.push_back("OnTouchUp" + Points(points, count));
        GLRenderManager::OnTouchUp(points, count);
    }
    void PrintToLuaOut(const CString& text) override
    {
        // Never calls the base, so script output ends up only in the log, prefixed "script ".
        log_.push_back("script " + std::string(text.Data()));
    }
    void SetFilteredDeviceRotation(float radians) override
    {
        filtered.push_back(radians);
        GLRenderManager::SetFilteredDeviceRotation(radians);
    }
    void Render(float seconds) override
    {
        log_.push_back("Render");
        frameTimes.push_back(seconds);
        GLRenderManager::Render(seconds);
    }
    void Release() override
    {
        // A null social counts as not started, and the flag is read before the base release runs.
        log_.push_back(std::string("Release") + (social && social->IsStarted() ? " started" : ""));
        GLRenderManager::Release();
    }

    std::vector<float> filtered;
    std::vector<float> frameTimes;
    const SocialClient* social = nullptr;

private:
    static std::string Points(const float* points, unsigned int count)
    {
        std::string text;
        for (unsigned int index = 0; index < count; ++index)
            text += " " + std::to_string(int(points[index]));
        return text;
    }
    static std::string Statics()
    {
        // std::to_string prints aspect with six decimals, so 320/480 shows as 0.666667, and isPad
        // as a number.
        return " isPad " + std::to_string(isPad) + " aspect " + std::to_string(aspect);
    }

    std::vector<std::string>& log_;
};

} // namespace Mox::TestSupport
