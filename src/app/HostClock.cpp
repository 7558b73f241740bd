/*
 * Turns the steady clock's time since its epoch into seconds as a double; only differences between
 * readings carry meaning.
 */
#include "app/HostClock.h"

#include <chrono>

namespace Mox {

double SteadyHostClock::Now()
{
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Mox
