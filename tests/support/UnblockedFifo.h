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
// test fails on what that code then does. With `letWritersGo` it is held open for reading
// from before the constructor returns, and the thread drains it, so any writer, blocking or
// not, opens it at once and goes on into the FIFO. Made() is false when mkfifo failed.
class UnblockedFifo
{
public:
    explicit UnblockedFifo(const std::string& path, bool letWritersGo = false) : path_(path)
    {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        if (!made_)
            return;
        if (letWritersGo)
        {
            // Opened here, not in the thread: a writer that came before the thread had opened
            // it would meet no reader, and never reach what the test is about.
            reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            made_ = reader_ >= 0;
            if (made_)
                writer_ = std::thread([this] { LetWritersGo(); });
        }
        else
            writer_ = std::thread([this] { LetReadersGo(); });
    }
    ~UnblockedFifo()
    {
        done_ = true;
        if (writer_.joinable())
            writer_.join();
        if (reader_ >= 0)
            close(reader_);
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
        // The reader, held open for the FIFO's life, lets a writer's open through at any time;
        // draining it takes what the writer writes.
        while (!done_)
        {
            char drained[256];
            while (read(reader_, drained, sizeof drained) > 0)
            {}
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string path_;
    bool made_ = false;
    int reader_ = -1; // with letWritersGo
    std::atomic<bool> done_{false};
    std::thread writer_;
};

} // namespace Mox
