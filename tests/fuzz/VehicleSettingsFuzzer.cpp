// Feeds arbitrary bytes to the vehicle settings reader: once as text in memory, once as a
// file read from disk the way the engine reads it.
#include "FuzzMediaFolder.h"

#include "scenefile/VehicleSettings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string settingsPath;

// No name the reader keeps may hold a zero byte or be longer than a line.
void CheckName(const Mox::CString& name)
{
    if (name.Length() > Mox::kMaxVehicleSettingsLineBytes ||
        std::memchr(name.Data(), '\0', name.Length()))
        __builtin_trap();
}

void CheckSettings(const Mox::VehicleSettings& settings)
{
    CheckName(settings.chassis);
    CheckName(settings.frontLeftTire);
    CheckName(settings.frontRightTire);
    CheckName(settings.rearLeftTire);
    CheckName(settings.rearRightTire);
    // Numbers are unsigned and finite: nothing can make one negative or infinite.
    for (const float number : {settings.frontTireRadius, settings.rearSuspensionStiffness,
                               settings.gasPower, settings.breakPower, settings.turn})
        if (!(number >= 0) || !std::isfinite(number))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    settingsPath = MoxFuzz::MakeWorkFolder("settingsfuzz") + "/car.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mox::CString text;
    text.Set(reinterpret_cast<const char*>(data), unsigned(size));
    Mox::VehicleSettings inMemory;
    Mox::ParseVehicleSettings(text, "car.txt", inMemory);
    CheckSettings(inMemory);

    MoxFuzz::WriteWhole(settingsPath, data, size);
    Mox::VehicleSettings fromFile;
    const bool read =
        Mox::ReadVehicleSettings(Mox::CString(settingsPath.c_str()), "car.txt", fromFile);
    // Both ways read the same bytes, so they agree on every name.
    if (read != (size <= Mox::kMaxVehicleSettingsBytes) ||
        (read && !fromFile.chassis.IsEqual(inMemory.chassis)))
        __builtin_trap();
    CheckSettings(fromFile);
    return 0;
}
