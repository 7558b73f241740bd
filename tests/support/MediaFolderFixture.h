#pragma once
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "support/TempFolder.h"
#include "y3dwrite/Y3DWriter.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Mox::TestSupport {

using Bytes = std::vector<uint8_t>;

inline Mox::Y3DRecordSpec Record(uint16_t kind, const std::string& name, const std::string& payload,
                                 Mox::Y3DStorage storage = Mox::Y3DStorage::Plain)
{
    return {kind, name, Bytes(payload.begin(), payload.end()), storage};
}

inline Mox::Y3DRecordSpec RecordOf(uint16_t kind, const std::string& name, Bytes payload,
                                   Mox::Y3DStorage storage = Mox::Y3DStorage::Plain)
{
    return {kind, name, std::move(payload), storage};
}

// Writes little-endian values into a byte vector, for mutating written files.
inline void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int index = 0; index < 4; ++index)
        bytes.at(at + index) = uint8_t(value >> (8 * index));
}

// Restores the process-wide scramble seed when a test changed it.
class ScrambleSeedGuard
{
public:
    ScrambleSeedGuard() : saved_(Mox::Y3DFile::GetScrambleSeed()) {}
    ~ScrambleSeedGuard() { Mox::Y3DFile::SetScrambleSeed(saved_); }

private:
    uint32_t saved_;
};

// A media folder of its own per test, under MOX_TEST_TMP (or the system's temporary folder),
// removed afterwards; scene files in it are written with the fixture writer.
class MediaFolder : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }

    const std::string& Dir() const { return dir_.Path(); }

    // Encodes and writes one scene file; answers its bytes and fills `index` when given.
    Bytes WriteScene(const Mox::Y3DFileSpec& file, Mox::Y3DIndexEntry* index = nullptr,
                     uint32_t seed = Mox::kDefaultScrambleSeed)
    {
        Bytes bytes;
        EXPECT_TRUE(Mox::Y3DWriter(seed).EncodeFile(file, bytes, index));
        WriteBytes(file.name, bytes);
        return bytes;
    }

    void WriteBytes(const std::string& name, const Bytes& bytes)
    {
        std::string error;
        ASSERT_TRUE(Mox::Y3DWriter::WriteBytes(dir_.File(name), bytes, error)) << error;
    }

    void WriteIndex(const std::vector<Mox::Y3DIndexEntry>& entries)
    {
        WriteBytes("out.indx", Mox::Y3DWriter::EncodeIndex(entries));
    }

    std::unique_ptr<Mox::Y3DFile> Load(bool recursive = false)
    {
        auto loader = std::make_unique<Mox::Y3DFile>(nullptr);
        loader->SetMediaPath(Mox::CString(dir_.Path().c_str()), recursive);
        return loader;
    }

    // Runs `step` and answers what it printed.
    template <typename Step> static std::string Printed(Step step)
    {
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    }

    // The names of the index entries, in order.
    static std::vector<std::string> FileNames(const Mox::Y3DFile& loader)
    {
        std::vector<std::string> names;
        for (uint32_t index = 0; index < loader.files.length; ++index)
            names.emplace_back(loader.files.data[index]->fileName.Data());
        return names;
    }

    // The record names of one index entry, in order.
    static std::vector<std::string> RecordNames(const Mox::SMediaFileInfo& entry)
    {
        std::vector<std::string> names;
        for (uint32_t index = 0; index < entry.names.length; ++index)
            names.emplace_back(entry.names.data[index].Data());
        return names;
    }

    // The payload of the first record of `name` with a kind in the range, read through
    // the shared lookup; false when any step fails.
    static bool ReadPayload(Mox::Y3DFile& loader, const std::string& name, uint16_t firstKind,
                            uint16_t lastKind, std::string& payload, bool scrambled = false)
    {
        Mox::Y3DRecordRef at;
        if (!loader.FindRecord(Mox::CString(name.c_str()), firstKind, lastKind, at))
            return false;
        return ReadPayloadAt(loader, at, payload, scrambled);
    }

    static bool ReadPayloadAt(Mox::Y3DFile& loader, const Mox::Y3DRecordRef& at,
                              std::string& payload, bool scrambled)
    {
        Mox::Y3DOpenedPayload opened;
        if (!loader.OpenPayload(at, opened, scrambled))
            return false;
        payload.assign(opened.header.PayloadLength(), '\0');
        return opened.stream->Read(payload.data(), opened.header.PayloadLength());
    }

private:
    Mox::TempFolder dir_{"media"};
};

} // namespace Mox::TestSupport
