#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <signal.h>
#include <string>
#include <thread>

namespace Mox {

// Ends a window run on SIGINT, SIGTERM and SIGHUP (Ctrl-C, kill, the terminal closing) as
// Escape ends it, with the game's release, at any moment: also while the player waits on an
// X server that accepts requests but never answers (a stopped server, a suspended
// forwarding), where no event loop ever looks at a flag. The handlers only write the signal
// into a pipe; a thread of the watch reads it, since the main thread may be the one waiting.
// Before the game starts, a signal ends the process at once, as it would without the watch.
// Once it plays, the run is asked to end (wake), and when it has not ended a few seconds
// later while the main thread waits on the display, the watch's thread ends the game in its
// place (endStuck: the release, as when the display is lost) and the process with it. The
// main thread holds the game whenever it runs any of it, and lets go only inside the calls
// that wait on the display (DisplayWait), so the two never run the game together.
// A signal ignored when the player started (nohup, a background job) stays ignored.
// One watch at a time: a signal has one action for the whole process.
class EndSignals
{
public:
    // How long a run asked to end may take before the watch looks at it again.
    static constexpr double kGraceSeconds = 3;
    // How long an X display may take to answer a new connection.
    static constexpr double kAnswerSeconds = 5;

    // On the main thread. SDL must catch none of the signals (SDL_HINT_NO_SIGNAL_HANDLERS).
    EndSignals();
    // The signals' actions before come back.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Until Answered, the display is being opened: when that takes more than
    // kAnswerSeconds, `line` goes to standard error and the process ends with status 1.
    void AwaitAnswer(const std::string& line);
    void Answered();

    // From now on the main thread holds the game, and a signal asks the run to end. Both
    // are called on the watch's thread: wake so that a loop waiting for events looks at
    // EndAsked; endStuck to end the game without the main thread, answering the exit status.
    void Playing(std::function<void()> wake, std::function<int()> endStuck);
    // The game's release runs (the watch waits for it however long it takes), and has run
    // with this status: what is left is the teardown, which a stuck display does not hold.
    void Releasing();
    void Released(int status);
    // The signal that asked the run to end, or 0.
    int EndAsked() const { return endAsked_.load(); }

    // Around a call of the main thread that may wait on the display, where the game stands
    // still. Nothing on other threads or without a watch.
    class DisplayWait
    {
    public:
        explicit DisplayWait(EndSignals* signals);
        ~DisplayWait();
        DisplayWait(const DisplayWait&) = delete;
        DisplayWait& operator=(const DisplayWait&) = delete;

    private:
        EndSignals* signals_;
        bool letGo_ = false;
    };

private:
    enum class Stage
    {
        Starting,
        Playing,
        Releasing,
        Released,
    };

    void Watch();
    // Answers false when the watch must stop.
    bool ReadSignals(int& first);
    void Nudge();
    // At the look after a signal: answers when to look again.
    double Look(int signal, bool& lookedBefore);
    [[noreturn]] void EndBySignal(int signal);

    int pipe_[2] = {-1, -1};
    std::thread thread_;
    const std::thread::id mainThread_;
    // Held by the main thread while it runs the game, and by the watch's thread for good
    // once it ends a stuck one.
    std::mutex game_;
    bool holdsGame_ = false; // by the main thread; only it reads this
    int displayWaits_ = 0;   // nested DisplayWaits of the main thread
    std::mutex mutex_;       // guards what follows
    Stage stage_ = Stage::Starting;
    int releasedStatus_ = 0;
    bool awaitingAnswer_ = false;
    std::string answerLine_;
    double answerDeadline_ = 0;
    std::function<void()> wake_;
    std::function<int()> endStuck_;
    std::atomic<int> endAsked_{0};
    struct sigaction before_[3];
};

} // namespace Mox
