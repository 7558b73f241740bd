#pragma once

namespace Mox {

class OpenALSoundManager;

// Opens the sound manager's device; false when there is none. Without one, the sound
// library and the system's sound libraries under it print lines of their own, several
// for a missing card; unless the user asked for the sound library's log (ALSOFT_LOGLEVEL),
// those are left unsaid, and the caller says it in one line instead.
bool OpenSoundDevice(OpenALSoundManager& sound);

} // namespace Mox
