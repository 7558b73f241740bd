#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Mox::TestSupport {

// Runs `play` in a death test and expects the process to end with a failure status after
// the panic handler's "MoxLua-ERROR:" and a message matching the regular expression
// `message`. The handler prints to standard output, which the death test does not read,
// so the dying process sends it to standard error.
inline void ExpectPanicEnd(const std::function<void()>& play, const std::string& message)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            play();
        },
        failed, "MoxLua-ERROR:\n.*" + message);
}

} // namespace Mox::TestSupport
