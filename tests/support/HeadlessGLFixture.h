#pragma once
#include "app/headless/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace Mox {

// Gives each test a fresh headless GL context of the default device size, current, with its
// framebuffer bound and the viewport covering it. A context that cannot be made fails the
// test: rendering tests are never skipped for want of GL.
class HeadlessGLFixture : public testing::Test
{
protected:
    static constexpr unsigned width = 320;
    static constexpr unsigned height = 480;

    void SetUp() override
    {
        gl = HeadlessGLContext::Create(width, height);
        ASSERT_NE(gl, nullptr) << "no headless GL context (see the line above)";
    }

    std::unique_ptr<HeadlessGLContext> gl;
};

} // namespace Mox
