#pragma once

namespace Mox {

// Where the view reads the time from, in seconds: the frame times are differences of it.
class HostClock
{
public:
    virtual ~HostClock() = default;
    virtual double Now() = 0;
};

// The real time of a steady clock, which never jumps with the wall clock: the window host.
class SteadyHostClock : public HostClock
{
public:
    double Now() override;
};

// Time that moves only when told, one fixed step at a time: headless runs and tests see
// the same frame times on every machine, and never wait.
class FixedStepClock : public HostClock
{
public:
    explicit FixedStepClock(double step) : step_(step) {}

    double Now() override { return now_; }
    void Tick() { now_ += step_; }

private:
    double step_;
    double now_ = 0;
};

} // namespace Mox
