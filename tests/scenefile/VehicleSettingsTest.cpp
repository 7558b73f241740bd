/*
 * Tests the vehicle settings reader: "key = value" lines filling five node-name fields and
 * eighteen number fields, the printed report for rejected lines, reading from disk with type and
 * size checks, and the description writer's "settings" records that produce such files. Parse runs
 * ParseVehicleSettings on an in-memory buffer with stdout captured, so each test checks both the
 * fields and the printed messages. Parsing adds to whatever the settings already hold, which is
 * why the tests make a fresh VehicleSettings before each parse.
 */
#include "scenefile/VehicleSettings.h"

#include "support/TempFolder.h"
#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace Mox {
namespace {

// Parses `text` and answers what was printed.
std::string Parse(const std::string& text, VehicleSettings& settings)
{
    CString bytes;
    // The length is passed explicitly so that embedded zero bytes, used in a later test, reach the
    // parser.
    bytes.Set(text.data(), unsigned(text.size()));
    testing::internal::CaptureStdout();
    ParseVehicleSettings(bytes, "car.txt", settings);
    return testing::internal::GetCapturedStdout();
}

const std::string kNotANumber = "ERROR | vehicle settings \"car.txt\": line ";

TEST(VehicleSettings, EveryKeySetsItsValue)
{
    // Each number key gets a distinct value equal to its place in the list (1 to 18), so a key
    // stored into the wrong field shows up as a mismatch at a known index.
    const std::string text = "chassis = body\n"
                             "frontLeftTire = fl\n"
                             "frontRightTire = fr\n"
                             "rearLeftTire = rl\n"
                             "rearRightTire = rr\n"
                             "frontTireRadius = 1\n"
                             "rearTireRadius = 2\n"
                             "frontSuspensionHeight = 3\n"
                             "rearSuspensionHeight = 4\n"
                             "frontSuspensionCompression = 5\n"
                             "rearSuspensionCompression = 6\n"
                             "frontSuspensionDamping = 7\n"
                             "rearSuspensionDamping = 8\n"
                             "frontSuspensionStiffness = 9\n"
                             "rearSuspensionStiffness = 10\n"
                             "frontFriction = 11\n"
                             "rearFriction = 12\n"
                             "frontRollInfluence = 13\n"
                             "rearRollInfluence = 14\n"
                             "gasPower = 15\n"
                             "reversePower = 16\n"
                             "breakPower = 17\n"
                             "turn = 18\n";
    VehicleSettings settings;
    EXPECT_EQ(Parse(text, settings), "");
    EXPECT_STREQ(settings.chassis, "body");
    EXPECT_STREQ(settings.frontLeftTire, "fl");
    EXPECT_STREQ(settings.frontRightTire, "fr");
    EXPECT_STREQ(settings.rearLeftTire, "rl");
    EXPECT_STREQ(settings.rearRightTire, "rr");
    const float numbers[] = {
        settings.frontTireRadius,
        settings.rearTireRadius,
        settings.frontSuspensionHeight,
        settings.rearSuspensionHeight,
        settings.frontSuspensionCompression,
        settings.rearSuspensionCompression,
        settings.frontSuspensionDamping,
        settings.rearSuspensionDamping,
        settings.frontSuspensionStiffness,
        settings.rearSuspensionStiffness,
        settings.frontFriction,
        settings.rearFriction,
        settings.frontRollInfluence,
        settings.rearRollInfluence,
        settings.gasPower,
        settings.reversePower,
        settings.breakPower,
        settings.turn,
    };
    for (int index = 0; index < 18; ++index)
        EXPECT_EQ(numbers[index], float(index + 1)) << "number " << index;
    // All five node names are set, so the settings count as complete.
    EXPECT_TRUE(settings.HasAllNames());
}

TEST(VehicleSettings, NothingGivenLeavesTheDefaults)
{
    VehicleSettings settings;
    EXPECT_EQ(Parse("", settings), "");
    EXPECT_STREQ(settings.chassis, "");
    EXPECT_EQ(settings.frontTireRadius, 0);
    EXPECT_EQ(settings.turn, 0);
    // Each of the five names must be non-empty: four set names still answer false, and only the
    // fifth makes HasAllNames true.
    EXPECT_FALSE(settings.HasAllNames());
    settings.chassis = "a";
    settings.frontLeftTire = "b";
    settings.frontRightTire = "c";
    settings.rearLeftTire = "d";
    EXPECT_FALSE(settings.HasAllNames());
    settings.rearRightTire = "e";
    EXPECT_TRUE(settings.HasAllNames());
}

TEST(VehicleSettings, LineForms)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* chassis;
        float frontTireRadius;
        float breakPower;
        bool notANumber; // the message is printed
    };
    // The cases show the value as the piece after the first "=" up to any next one, with empty
    // pieces dropped. An empty value skips the line, a blank value clears a name or reads as 0,
    // and a number that fails to parse keeps the old value and prints a message. 38 nines (about
    // 1e38) still fit a float, but 40 do not.
    const Case cases[] = {
        {"no blanks", "chassis=body", "body", 0, 0, false},
        {"blanks around key and value", "   chassis    =    body   \n", "body", 0, 0, false},
        {"comment", "#chassis=body\n", "", 0, 0, false},
        {"indented comment", "   # chassis = body\n", "", 0, 0, false},
        {"hash inside a value stays", "chassis = a#b\n", "a#b", 0, 0, false},
        {"empty value: line ignored", "chassis=a\nchassis=\n", "a", 0, 0, false},
        {"blank value: name empty", "chassis=a\nchassis=   \n", "", 0, 0, false},
        {"last line wins", "chassis=a\nchassis=b\nchassis=c\n", "c", 0, 0, false},
        {"text between two =", "chassis=a=b\n", "a", 0, 0, false},
        {"empty pieces dropped", "=chassis==x\n", "x", 0, 0, false},
        {"no =", "chassis body\n", "", 0, 0, false},
        {"keys are case-sensitive", "Chassis=a\n", "", 0, 0, false},
        {"a tab is not a blank", "chassis\t=a\n", "", 0, 0, false},
        {"blank lines vanish", "\n\n\nchassis=a\n\n\n", "a", 0, 0, false},
        {"point four", "frontTireRadius=.4\n", "", 0.4f, 0, false},
        {"fraction", "frontTireRadius = 12.25\n", "", 12.25f, 0, false},
        {"minus sign keeps the earlier value", "frontTireRadius=2\nfrontTireRadius=-1\n", "", 2, 0,
         true},
        {"exponent is not a number", "frontTireRadius=2\nfrontTireRadius=1e3\n", "", 2, 0, true},
        {"too large for a float", "frontTireRadius=2\nfrontTireRadius=" + std::string(40, '9'), "",
         2, 0, true},
        {"large but a float", "frontTireRadius=" + std::string(38, '9'), "", 1e38f, 0, false},
        {"empty number value: line ignored", "frontTireRadius=2\nfrontTireRadius=\n", "", 2, 0,
         false},
        {"blank number value reads as 0", "frontTireRadius=2\nfrontTireRadius= \n", "", 0, 0,
         false},
        {"breakPower", "breakPower=5\n", "", 0, 5, false},
        {"brakePower is not a key", "breakPower=5\nbrakePower=7\n", "", 0, 5, false},
        {"carriage returns stay in values", "chassis=body\r\nfrontTireRadius=3\r\n", "body\r", 0, 0,
         true},
        {"carriage returns alone end no line", "chassis=body\rfrontTireRadius=3\r\n",
         "body\rfrontTireRadius", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VehicleSettings settings;
        const std::string printed = Parse(c.text, settings);
        EXPECT_STREQ(settings.chassis, c.chassis);
        EXPECT_FLOAT_EQ(settings.frontTireRadius, c.frontTireRadius);
        EXPECT_EQ(settings.breakPower, c.breakPower);
        // Only cases marked notANumber may print, and only the no-number message; every other case
        // must print nothing at all.
        if (c.notANumber)
            EXPECT_NE(printed.find("gives no number, the value is kept"), std::string::npos)
                << printed;
        else
            EXPECT_EQ(printed, "");
    }
}

TEST(VehicleSettings, ProblemsArePrintedOnceWithTheirFirstLine)
{
    VehicleSettings settings;
    const std::string printed = Parse("frontTireRadius=1\r\n"
                                      "chassis=body\r\n"
                                      "rearTireRadius=x\n"
                                      "turn=-1\n",
                                      settings);
    EXPECT_EQ(printed, "ERROR | vehicle settings \"car.txt\": line 1 gives no number, the "
                       "value is kept (3 such lines)\n");
}

TEST(VehicleSettings, OverlongLinesAndZeroBytesAreSkipped)
{
    // With the 8 bytes of "chassis=", the line is exactly kMaxVehicleSettingsLineBytes long, which
    // is still accepted.
    const std::string longName(kMaxVehicleSettingsLineBytes - 8, 'a'); // "chassis=" + name
    VehicleSettings settings;
    std::string printed = Parse("chassis=" + longName + "\n", settings);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(settings.chassis.Length(), longName.size());

    settings = VehicleSettings();
    printed = Parse("\nfrontLeftTire=w\nchassis=" + longName + "b\nchassis=x" +
                        std::string(2000, ' ') + "\n",
                    settings);
    EXPECT_EQ(printed, "ERROR | vehicle settings \"car.txt\": line 3 is longer than 1024 bytes "
                       "and is ignored (2 such lines)\n");
    EXPECT_STREQ(settings.chassis, "");
    EXPECT_STREQ(settings.frontLeftTire, "w");

    // A name cut at the zero byte would name another node.
    settings = VehicleSettings();
    // The explicit length 30 keeps the zero byte: "chassis=bo\0dy\n" is 14 bytes and
    // "frontLeftTire=w\n" is 16.
    printed = Parse(std::string("chassis=bo\0dy\nfrontLeftTire=w\n", 30), settings);
    EXPECT_EQ(printed, "ERROR | vehicle settings \"car.txt\": line 1 holds a zero byte and is "
                       "ignored (1 such lines)\n");
    EXPECT_STREQ(settings.chassis, "");
    EXPECT_STREQ(settings.frontLeftTire, "w");
}

TEST(VehicleSettings, BinaryBytesGiveNoNames)
{
    std::string bytes;
    // Since 37 is odd, multiplying by it modulo 256 hits every byte value once, so the input holds
    // every byte, including zero, newline and "=".
    for (int value = 0; value < 256; ++value)
        bytes.push_back(char(value * 37));
    VehicleSettings settings;
    Parse(bytes + bytes, settings);
    EXPECT_FALSE(settings.HasAllNames());
}

// The settings file written by the fixture writer, read back from disk.
TEST(VehicleSettings, ReadsAWrittenFile)
{
    const TempFolder folder("vehicle-settings");
    ASSERT_FALSE(folder.Path().empty());
    // The description holds two settings files, the second in a subfolder. The comment text
    // written between the set lines must produce no message when read back.
    const std::string description = "settings car.txt\n"
                                    "  set chassis body\n"
                                    "  text \"  # a comment\\r\\n\"\n"
                                    "  set frontTireRadius .4\n"
                                    "  set breakPower 30\n"
                                    "settings cars/other.txt\n"
                                    "  set chassis other\n";
    Y3DFolderSpec parsed;
    std::string error;
    ASSERT_TRUE(Y3DParseDescription(description, ".", parsed, error)) << error;
    ASSERT_TRUE(Y3DWriter().WriteFolder(parsed, folder.Path(), error)) << error;

    VehicleSettings settings;
    testing::internal::CaptureStdout();
    // A successful read returns true, prints nothing, and gives both the name and the number
    // fields.
    EXPECT_TRUE(ReadVehicleSettings(CString(folder.File("car.txt").c_str()), "car.txt", settings));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(settings.chassis, "body");
    EXPECT_FLOAT_EQ(settings.frontTireRadius, 0.4f);
    EXPECT_EQ(settings.breakPower, 30);

    // Reading a second file into the same settings replaces the keys it has and keeps the rest.
    EXPECT_TRUE(
        ReadVehicleSettings(CString(folder.File("cars/other.txt").c_str()), "other", settings));
    EXPECT_STREQ(settings.chassis, "other");
    EXPECT_EQ(settings.breakPower, 30); // a second file adds to what was read
}

TEST(VehicleSettings, FilesThatCannotBeReadAreNamed)
{
    const TempFolder folder("vehicle-settings");
    ASSERT_FALSE(folder.Path().empty());
    {
        std::ofstream big(folder.File("big.txt"), std::ios::binary);
        // The file is 13 bytes over kMaxVehicleSettingsBytes, and its first line is valid, so an
        // empty chassis afterwards shows the file is refused before any line is parsed.
        big << "chassis=body\n" << std::string(kMaxVehicleSettingsBytes, '#');
    }
    // A named pipe is not a regular file and must be refused by that check; opening it for reading
    // with no writer would block.
    ASSERT_EQ(mkfifo(folder.File("pipe.txt").c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        const char* printed;
    };
    const Case cases[] = {
        {"missing.txt", "ERROR | vehicle settings \"missing.txt\": cannot be read\n"},
        {".", "ERROR | vehicle settings \".\": not a regular file\n"},
        {"pipe.txt", "ERROR | vehicle settings \"pipe.txt\": not a regular file\n"},
        {"big.txt", "ERROR | vehicle settings \"big.txt\": larger than 65536 bytes\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VehicleSettings settings;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadVehicleSettings(CString(folder.File(c.name).c_str()), c.name, settings));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // A failed read leaves the settings untouched.
        EXPECT_STREQ(settings.chassis, "");
    }
}

TEST(VehicleSettingsWriter, RefusesBadSettingsLines)
{
    struct Case
    {
        const char* description;
        const char* error;
    };
    // Each malformed description is refused at parse time with its line number and reason.
    const Case cases[] = {
        {"settings\n", "line 1: settings takes one name"},
        {"settings a.txt\n  set chassis\n", "line 2: set takes a key and a value"},
        {"settings a.txt\n  u8 1\n", "line 2: unknown settings line \"u8\""},
    };
    for (const Case& c : cases)
    {
        Y3DFolderSpec parsed;
        std::string error;
        EXPECT_FALSE(Y3DParseDescription(c.description, ".", parsed, error));
        EXPECT_EQ(error, c.error);
    }
    Y3DFolderSpec parsed;
    std::string error;
    // A name that climbs out of the folder passes the description parser and is refused only when
    // the writer places the file.
    ASSERT_TRUE(Y3DParseDescription("settings ../a.txt\n  set chassis x\n", ".", parsed, error));
    const TempFolder folder("vehicle-settings");
    EXPECT_FALSE(Y3DWriter().WriteFolder(parsed, folder.Path(), error));
    EXPECT_EQ(error, "file name \"../a.txt\" would leave the output folder");
}

} // namespace
} // namespace Mox
