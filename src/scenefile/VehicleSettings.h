#pragma once
#include "foundation/CString.h"

namespace Mox {

// What a vehicle settings file says: the chassis body, the four wheel nodes, the wheel
// and suspension values of each axle and the four control powers. Names start empty and
// numbers 0; a file only changes what it gives.
struct VehicleSettings
{
    // All five names are given (not empty): a car can be attempted.
    bool HasAllNames() const;

    CString chassis;
    CString frontLeftTire;
    CString frontRightTire;
    CString rearLeftTire;
    CString rearRightTire;
    float frontTireRadius = 0;
    float rearTireRadius = 0;
    float frontSuspensionHeight = 0;
    float rearSuspensionHeight = 0;
    float frontSuspensionCompression = 0;
    float rearSuspensionCompression = 0;
    float frontSuspensionDamping = 0;
    float rearSuspensionDamping = 0;
    float frontSuspensionStiffness = 0;
    float rearSuspensionStiffness = 0;
    float frontFriction = 0;
    float rearFriction = 0;
    float frontRollInfluence = 0;
    float rearRollInfluence = 0;
    float gasPower = 0;
    float reversePower = 0;
    float breakPower = 0;
    float turn = 0;
};

// Files and lines longer than these are not read: a settings file is a few hundred bytes.
constexpr unsigned int kMaxVehicleSettingsBytes = 64 * 1024;
constexpr unsigned int kMaxVehicleSettingsLineBytes = 1024;

// Reads the text of a settings file into `settings`, line by line: "key = value", "#"
// comments, blanks (spaces only) around keys and values, the last line of a key winning.
// A line too long or holding a zero byte, and a number that does not parse or is too
// large for a float, leave the value as it was; each kind of problem is printed once,
// naming `fileName`, with its first line and how often it occurred.
void ParseVehicleSettings(const CString& text, const char* fileName, VehicleSettings& settings);

// Prints the one line with which a settings file's problem is reported:
// "ERROR | vehicle settings \"NAME\": " and then the problem.
void VehicleSettingsError(const char* fileName, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Reads the settings file at `path` (named `fileName` in messages) and parses it. False,
// with a line naming the file, when it is missing, not a regular file, unreadable or
// larger than kMaxVehicleSettingsBytes.
bool ReadVehicleSettings(const CString& path, const char* fileName, VehicleSettings& settings);

} // namespace Mox
