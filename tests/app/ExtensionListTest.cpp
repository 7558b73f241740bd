#include "app/ExtensionList.h"

#include <gtest/gtest.h>

namespace Mox {
namespace {

TEST(ExtensionList, FindsOnlyWholeNames)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"EGL_KHR_fence_sync", "EGL_KHR_fence_sync", true},
        {"EGL_A EGL_KHR_fence_sync EGL_B", "EGL_KHR_fence_sync", true},
        {"EGL_KHR_fence_sync_extra", "EGL_KHR_fence_sync", false},
        {"XEGL_KHR_fence_sync", "EGL_KHR_fence_sync", false},
        // A longer name first, the name itself later: the search goes on past it.
        {"GL_OES_rgb8_rgba8_more GL_OES_rgb8_rgba8", "GL_OES_rgb8_rgba8", true},
        {"", "GL_OES_rgb8_rgba8", false},
        {nullptr, "GL_OES_rgb8_rgba8", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list ? c.list : "(null)");
        EXPECT_EQ(HasExtension(c.list, c.name), c.found);
    }
}

} // namespace
} // namespace Mox
