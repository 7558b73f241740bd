#pragma once
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Mox {

// A FIFO made at a path, with a thread that opens it for writing whenever a reader
// waits on it and closes it at once. Code that opens the FIFO blocking, as a plain
// fopen does, is let go and reads an empty file instead of hanging the test, so the
// test fails on what that code then does. With `letWritersGo` the thread holds it open
// for reading instead, and drains it, so a blocking writer goes on into the FIFO. Made() is
// false when mkfifo failed.
class UnblockedFifo
{
public:
    explicit UnblockedFifo(const std::string& path, bool letWritersGo = false) : path_(path)
    {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        if (made_)
            writer_ = std::thread([this, letWritersGo] {
                if (letWritersGo)
                    LetWritersGo();
                else
                    LetReadersGo();
            });
    }
    ~UnblockedFifo()
    {
        done_ = true;
        if (writer_.joinable())
            writer_.join();
    }
    UnblockedFifo(const UnblockedFifo&) = delete;
    UnblockedFifo& operator=(const UnblockedFifo&) = delete;

    bool Made() const { return made_; }

private:
    void LetReadersGo()
    {
        while (!done_)
        {
            // Non-blocking: without a reader this fails with ENXIO and is tried again.
            const int descriptor = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0)
                close(descriptor);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void LetWritersGo()
    {
        // A reader opened without blocking counts at once; held open for the FIFO's life, it
        // lets a writer's open through at any time and takes what it writes.
        const int descriptor = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!done_)
        {
            char drained[256];
            while (descriptor >= 0 && read(descriptor, drained, sizeof drained) > 0)
            {}
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (descriptor >= 0)
            close(descriptor);
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

} // namespace Mox
