#pragma once
#include <string>

namespace Mox {

// The model string a device reports when the player names none: none of the old phone
// models, so every texture level is uploaded.
constexpr const char* kDefaultDeviceModel = "Linux";

// The first phone and music-player models, whose GPU memory is too small for the top
// level of 4-bit compressed textures.
bool IsOldPhoneModel(const std::string& model);

} // namespace Mox
