#include "app/sdl/EndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Mox {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
// Bytes in the pipe besides signal numbers.
constexpr unsigned char kStop = 0;
constexpr unsigned char kNudge = 255;
constexpr double kNever = std::numeric_limits<double>::infinity();

// The pipe's writing end, for the handler, which can reach nothing else.
int signalPipe = -1;

void OnSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal for the watch; this one is not needed.
    [[maybe_unused]] const ssize_t written = write(signalPipe, &byte, 1);
    errno = savedErrno;
}

double Now()
{
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

} // namespace

EndSignals::EndSignals() : mainThread_(std::this_thread::get_id())
{
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        std::perror("window: no pipe for the signals that end the game");
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    signalPipe = pipe_[1];
    for (size_t index = 0; index < std::size(kSignals); ++index)
    {
        sigaction(kSignals[index], nullptr, &before_[index]);
        if (before_[index].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Whatever call a signal lands in goes on: the watch, not the call, answers it.
        action.sa_flags = SA_RESTART;
        sigaction(kSignals[index], &action, nullptr);
    }
    thread_ = std::thread([this] { Watch(); });
}

EndSignals::~EndSignals()
{
    if (pipe_[1] < 0)
        return;
    for (size_t index = 0; index < std::size(kSignals); ++index)
        if (before_[index].sa_handler != SIG_IGN)
            sigaction(kSignals[index], &before_[index], nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_ = nullptr;
        endStuck_ = nullptr;
    }
    // Blocking now, so that the stop is never lost to a pipe full of signals.
    fcntl(pipe_[1], F_SETFL, 0);
    const unsigned char stop = kStop;
    while (write(pipe_[1], &stop, 1) < 0 && errno == EINTR)
    {}
    thread_.join();
    signalPipe = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

void EndSignals::AwaitAnswer(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        awaitingAnswer_ = true;
        answerLine_ = line + "\n";
        answerDeadline_ = Now() + kAnswerSeconds;
    }
    Nudge();
}

void EndSignals::Answered()
{
    std::lock_guard<std::mutex> lock(mutex_);
    awaitingAnswer_ = false;
}

void EndSignals::Playing(std::function<void()> wake, std::function<int()> endStuck)
{
    game_.lock();
    holdsGame_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    stage_ = Stage::Playing;
    wake_ = std::move(wake);
    endStuck_ = std::move(endStuck);
}

void EndSignals::Releasing()
{
    // The display's loss can start the release from inside a call that waits on the
    // display, where the main thread had let go of the game.
    bool takeGame = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        takeGame =
            std::this_thread::get_id() == mainThread_ && !holdsGame_ && stage_ == Stage::Playing;
    }
    if (takeGame)
    {
        game_.lock();
        holdsGame_ = true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    stage_ = Stage::Releasing;
}

void EndSignals::Released(int status)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stage_ = Stage::Released;
        releasedStatus_ = status;
        // The loop that would look is gone.
        wake_ = nullptr;
        endStuck_ = nullptr;
    }
    if (std::this_thread::get_id() == mainThread_ && holdsGame_)
    {
        holdsGame_ = false;
        game_.unlock();
    }
}

EndSignals::DisplayWait::DisplayWait(EndSignals* signals)
    : signals_(signals != nullptr && std::this_thread::get_id() == signals->mainThread_ ? signals
                                                                                        : nullptr)
{
    if (signals_ == nullptr || signals_->displayWaits_++ > 0 || !signals_->holdsGame_)
        return;
    signals_->holdsGame_ = false;
    signals_->game_.unlock();
    letGo_ = true;
}

EndSignals::DisplayWait::~DisplayWait()
{
    if (signals_ == nullptr)
        return;
    --signals_->displayWaits_;
    if (!letGo_)
        return;
    // Blocks for good when the watch's thread ended the game meanwhile.
    signals_->game_.lock();
    signals_->holdsGame_ = true;
}

void EndSignals::Nudge()
{
    if (pipe_[1] < 0)
        return;
    const unsigned char nudge = kNudge;
    [[maybe_unused]] const ssize_t written = write(pipe_[1], &nudge, 1);
}

bool EndSignals::ReadSignals(int& first)
{
    unsigned char bytes[64];
    const ssize_t count = read(pipe_[0], bytes, sizeof bytes);
    for (ssize_t index = 0; index < count; ++index)
    {
        if (bytes[index] == kStop)
            return false;
        if (bytes[index] != kNudge && first == 0)
            first = bytes[index];
    }
    return true;
}

void EndSignals::Watch()
{
    int signal = 0;            // the first signal, once one came
    double look = kNever;      // when a run asked to end is looked at again
    bool lookedBefore = false; // the game was found running once
    for (;;)
    {
        double wakeAt = look;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (awaitingAnswer_)
                wakeAt = std::min(wakeAt, answerDeadline_);
        }
        const int timeout =
            wakeAt == kNever ? -1 : int(std::ceil(std::max(0.0, wakeAt - Now()) * 1000));
        pollfd readable = {pipe_[0], POLLIN, 0};
        const int signalBefore = signal;
        if (poll(&readable, 1, timeout) > 0 && !ReadSignals(signal))
            return;

        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (awaitingAnswer_ && Now() >= answerDeadline_)
            {
                // Xlib holds the main thread, and nothing of the game exists yet.
                [[maybe_unused]] const ssize_t written =
                    write(STDERR_FILENO, answerLine_.data(), answerLine_.size());
                _exit(1);
            }
            if (signal != 0 && signalBefore == 0)
            {
                if (stage_ == Stage::Starting)
                    EndBySignal(signal);
                endAsked_ = signal;
                if (wake_)
                    wake_();
                look = Now() + kGraceSeconds;
                continue;
            }
        }
        if (signal != 0 && Now() >= look)
            look = Look(signal, lookedBefore);
    }
}

double EndSignals::Look(int signal, bool& lookedBefore)
{
    std::unique_lock<std::mutex> lock(mutex_);
    switch (stage_)
    {
    case Stage::Starting:
        EndBySignal(signal);
    case Stage::Releasing:
        return Now() + kGraceSeconds;
    case Stage::Released:
        // Only the teardown is left, and something it asked of the display never came.
        std::fflush(stdout);
        _exit(releasedStatus_);
    case Stage::Playing:
        break;
    }
    lock.unlock();
    // The main thread lets go of the game only while it waits on the display.
    if (game_.try_lock())
    {
        lock.lock();
        if (stage_ != Stage::Playing || !endStuck_)
        {
            game_.unlock();
            return Now();
        }
        const std::function<int()> endStuck = endStuck_;
        lock.unlock();
        std::fprintf(stderr,
                     "window: %s came while the display does not answer; the game ends "
                     "without it\n",
                     SignalName(signal));
        const int status = endStuck();
        std::fflush(stdout);
        _exit(status);
    }
    if (!lookedBefore)
    {
        lookedBefore = true;
        return Now() + kGraceSeconds;
    }
    std::fprintf(stderr, "window: %s did not end the game; mox ends without release\n",
                 SignalName(signal));
    EndBySignal(signal);
}

void EndSignals::EndBySignal(int signal)
{
    // The signal's own action, so that whoever started the player sees it end by it.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace Mox
