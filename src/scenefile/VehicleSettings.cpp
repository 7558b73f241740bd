/*
 * Fills a VehicleSettings from the text of a settings file. ReadVehicleSettings reads the file
 * whole, capped at kMaxVehicleSettingsBytes, and hands it to ParseVehicleSettings. That function
 * cuts the text at newlines, sets aside lines that are too long or hold a zero byte, and passes
 * the rest to ParseLine. ParseLine finds the key in kSettingsKeys and writes the value through the
 * entry's member pointer, either as text or as a float. Each kind of skipped line is tallied in a
 * Skipped and reported in one line after the whole text is read.
 */
#include "scenefile/VehicleSettings.h"

#include "foundation/Array.h"
#include "foundation/RegularFile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Mox {

namespace {

// Each key with the value it sets: a name or a number, never both.
struct SettingsKey
{
    const char* key;
    CString VehicleSettings::*name;
    // In each entry exactly one of `name` and `number` is set; ParseLine tests `name` first.
    float VehicleSettings::*number;
};

const SettingsKey kSettingsKeys[] = {
    {"chassis", &VehicleSettings::chassis, nullptr},
    {"frontLeftTire", &VehicleSettings::frontLeftTire, nullptr},
    {"frontRightTire", &VehicleSettings::frontRightTire, nullptr},
    {"rearLeftTire", &VehicleSettings::rearLeftTire, nullptr},
    {"rearRightTire", &VehicleSettings::rearRightTire, nullptr},
    {"frontTireRadius", nullptr, &VehicleSettings::frontTireRadius},
    {"rearTireRadius", nullptr, &VehicleSettings::rearTireRadius},
    {"frontSuspensionHeight", nullptr, &VehicleSettings::frontSuspensionHeight},
    {"rearSuspensionHeight", nullptr, &VehicleSettings::rearSuspensionHeight},
    {"frontSuspensionCompression", nullptr, &VehicleSettings::frontSuspensionCompression},
    {"rearSuspensionCompression", nullptr, &VehicleSettings::rearSuspensionCompression},
    {"frontSuspensionDamping", nullptr, &VehicleSettings::frontSuspensionDamping},
    {"rearSuspensionDamping", nullptr, &VehicleSettings::rearSuspensionDamping},
    {"frontSuspensionStiffness", nullptr, &VehicleSettings::frontSuspensionStiffness},
    {"rearSuspensionStiffness", nullptr, &VehicleSettings::rearSuspensionStiffness},
    {"frontFriction", nullptr, &VehicleSettings::frontFriction},
    {"rearFriction", nullptr, &VehicleSettings::rearFriction},
    {"frontRollInfluence", nullptr, &VehicleSettings::frontRollInfluence},
    {"rearRollInfluence", nullptr, &VehicleSettings::rearRollInfluence},
    {"gasPower", nullptr, &VehicleSettings::gasPower},
    {"reversePower", nullptr, &VehicleSettings::reversePower},
    // Spelled so in every settings file there is.
    {"breakPower", nullptr, &VehicleSettings::breakPower},
    {"turn", nullptr, &VehicleSettings::turn},
};

// One kind of line the reader skipped: how many, and the first one's number.
struct Skipped
{
    unsigned int count = 0;
    unsigned int firstLine = 0;

    void Note(unsigned int line)
    {
        // The post-increment tests the old count, so only the first call keeps its line number.
        if (count++ == 0)
            firstLine = line;
    }
};

void ParseLine(const CString& line, VehicleSettings& settings, unsigned int lineNumber,
               Skipped& notNumbers)
{
    // A comment may be indented with spaces; the line is stripped only for this test, and the
    // pieces are stripped separately below.
    if (line.Strip(' ').StartsWith("#"))
        return;
    Array<CString, false, false> pieces;
    line.Split(pieces, '=');
    // A line without '=' is dropped silently, unlike a bad number, which is counted; only the
    // first two pieces are read.
    if (pieces.length < 2)
        return;
    const CString key = pieces.data[0].Strip(' ');
    const CString value = pieces.data[1].Strip(' ');
    // A key that matches no entry is ignored silently, and a later line with the same key
    // overwrites an earlier one.
    for (const SettingsKey& entry : kSettingsKeys)
    {
        if (!key.IsEqual(entry.key))
            continue;
        if (entry.name)
        {
            settings.*entry.name = value;
            return;
        }
        // Forty digits overflow a float: an infinite radius or power would turn the whole
        // car into NaN at its first step, so it counts as no number at all.
        float number;
        // The isfinite test also turns away NaN, so any infinite or NaN result is counted with the
        // values that fail to parse.
        if (value.TryParse(number) && std::isfinite(number))
            settings.*entry.number = number;
        else
            notNumbers.Note(lineNumber);
        return;
    }
}

} // namespace

void VehicleSettingsError(const char* fileName, const char* format, ...)
{
    std::printf("ERROR | vehicle settings \"%s\": ", fileName);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
}

bool VehicleSettings::HasAllNames() const
{
    return chassis.Length() > 0 && frontLeftTire.Length() > 0 && frontRightTire.Length() > 0 &&
           rearLeftTire.Length() > 0 && rearRightTire.Length() > 0;
}

void ParseVehicleSettings(const CString& text, const char* fileName, VehicleSettings& settings)
{
    Skipped tooLong;
    Skipped zeroBytes;
    Skipped notNumbers;
    const char* cursor = text.Data();
    const char* const end = cursor + text.Length();
    unsigned int lineNumber = 0;
    // Text ending in '\n' yields no empty last line: with "a\nb\n" the loop runs twice and stops
    // with cursor at end.
    while (cursor < end)
    {
        ++lineNumber;
        const void* newline = std::memchr(cursor, '\n', size_t(end - cursor));
        const char* lineEnd = newline ? static_cast<const char*>(newline) : end;
        const size_t lineBytes = size_t(lineEnd - cursor);
        // Length is tested first, so a long line that also holds a zero byte counts only as too
        // long.
        if (lineBytes > kMaxVehicleSettingsLineBytes)
            tooLong.Note(lineNumber);
        // A name cut short at a zero byte would match another node.
        else if (std::memchr(cursor, '\0', lineBytes))
            zeroBytes.Note(lineNumber);
        else if (lineBytes > 0)
        {
            CString line;
            line.Set(cursor, unsigned(lineBytes));
            ParseLine(line, settings, lineNumber, notNumbers);
        }
        cursor = lineEnd + (newline ? 1 : 0);
    }
    if (tooLong.count > 0)
        VehicleSettingsError(fileName,
                             "line %u is longer than %u bytes and is ignored (%u such lines)",
                             tooLong.firstLine, kMaxVehicleSettingsLineBytes, tooLong.count);
    if (zeroBytes.count > 0)
        VehicleSettingsError(fileName, "line %u holds a zero byte and is ignored (%u such lines)",
                             zeroBytes.firstLine, zeroBytes.count);
    if (notNumbers.count > 0)
        VehicleSettingsError(fileName, "line %u gives no number, the value is kept (%u such lines)",
                             notNumbers.firstLine, notNumbers.count);
}

bool ReadVehicleSettings(const CString& path, const char* fileName, VehicleSettings& settings)
{
    bool notRegular = false;
    // The fclose deleter closes the file on every return below; notRegular tells which message
    // fits a failed open.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFile(path.Data(), notRegular),
                                                         &std::fclose);
    if (!file)
    {
        VehicleSettingsError(fileName, notRegular ? "not a regular file" : "cannot be read");
        return false;
    }
    // One byte more than allowed tells a file that is too large, whatever its size says.
    std::unique_ptr<char[]> bytes(new char[kMaxVehicleSettingsBytes + 1]);
    // fread returns fewer bytes at end of file, so byteCount is the file's size, up to the limit
    // plus one.
    const size_t byteCount = std::fread(bytes.get(), 1, kMaxVehicleSettingsBytes + 1, file.get());
    if (std::ferror(file.get()))
    {
        VehicleSettingsError(fileName, "cannot be read");
        return false;
    }
    // A 65536-byte file is read in full; one of 65537 bytes fills the extra byte and is refused.
    if (byteCount > kMaxVehicleSettingsBytes)
    {
        VehicleSettingsError(fileName, "larger than %u bytes", kMaxVehicleSettingsBytes);
        return false;
    }
    CString text;
    text.Set(bytes.get(), unsigned(byteCount));
    ParseVehicleSettings(text, fileName, settings);
    // Returns true even when lines were skipped; those are only printed.
    return true;
}

} // namespace Mox
