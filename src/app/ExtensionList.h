#pragma once

namespace Mox {

// Whether the space-separated extension list of EGL or GL names `name` as a whole word;
// false for a null list. A name that only begins another one does not count.
bool HasExtension(const char* list, const char* name);

} // namespace Mox
