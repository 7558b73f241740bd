#include "app/UrlOpener.h"
#include "render/gl/GLRenderManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

TEST(OpenURL, OpensOnlyWebAndMailLinks)
{
    std::vector<std::string> opened;
    GLRenderManager manager;
    // Each call the handler receives is recorded, so every case can expect either exactly its own
    // URL, unchanged, or no call at all.
    manager.urlHandler = [&opened](const char* url) { opened.push_back(url); };
    const struct
    {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c", true},
        {"HTTPS://example.org/", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"httpx://example.org/", false},
        {"http:", false},
        {"", false},
        {"-h", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        opened.clear();
        manager.OpenURL(c.url);
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }
    // A null URL gets no expectation: the test only needs the call to return.
    manager.OpenURL(nullptr);
}

TEST(OpenURL, WithoutAHostNothingIsOpened)
{
    GLRenderManager manager;
    testing::internal::CaptureStdout();
    manager.OpenURL("https://example.org/");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OpenURL: no host to open https://example.org/\n");
}

TEST(OpenURL, HandsTheUrlToXdgOpenAsOneArgumentWithoutAShell)
{
    // A stand-in xdg-open first on the PATH writes what it was given into a pipe; reading
    // the pipe waits for it without any clock.
    TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    const std::string pipe = folder.File("arguments");
    // Opening a FIFO to read blocks until the script opens it to write, and reading ends at EOF
    // once the script closes it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    {
        std::ofstream script(folder.File("xdg-open"));
        // Prints the argument count, then each argument on its own line.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << pipe << "'\n";
    }
    ASSERT_EQ(chmod(folder.File("xdg-open").c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (folder.Path() + ":" + savedPath).c_str(), 1);

    // Both & and $(...) would split the URL or run touch if a shell saw it; the second check
    // confirms the file "ran" was never made.
    const std::string url = "https://example.org/?a=1&b=$(touch " + folder.File("ran") + ");x";
    // The renderer forwards to the window host's opener.
    GLRenderManager manager;
    manager.urlHandler = OpenUrlWithXdgOpen;
    manager.OpenURL(url.c_str());
    setenv("PATH", savedPath.c_str(), 1);

    std::string received;
    const int fd = open(pipe.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[512];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        received.append(buffer, size_t(count));
    close(fd);
    // "1" means the whole URL arrived as a single argument.
    EXPECT_EQ(received, "1\n" + url + "\n");
    EXPECT_NE(access(folder.File("ran").c_str(), F_OK), 0);
}

} // namespace
} // namespace Mox
