#include "scenefile/Y3DOpenFiles.h"
#include "support/TempFolder.h"

#include "foundation/FileStream.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Mox::CString;
using Mox::Y3DOpenFiles;

namespace {

// Scene files of known bytes: file i holds `Contents(i)`, longer than one window so reads
// cross its edge.
class Y3DOpenFilesTest : public testing::Test
{
protected:
    static constexpr uint32_t kFileCount = Y3DOpenFiles::kMaxKept + 2;

    void SetUp() override
    {
        ASSERT_FALSE(dir_.Path().empty());
        for (uint32_t index = 0; index < kFileCount; ++index)
            Write(index, Contents(index));
    }

    static std::string Contents(uint32_t index)
    {
        std::string bytes(Y3DOpenFiles::kWindowBytes * 2 + 100, '\0');
        for (size_t at = 0; at < bytes.size(); ++at)
            bytes[at] = char('a' + (at * 7 + index) % 26);
        return bytes;
    }

    void Write(uint32_t index, const std::string& bytes)
    {
        std::ofstream(Path(index).Data(), std::ios::binary | std::ios::trunc) << bytes;
    }

    CString Path(uint32_t index) const { return CString(dir_.File(Name(index).Data()).c_str()); }

    static CString Name(uint32_t index)
    {
        return CString(("file" + std::to_string(index) + ".y3d").c_str());
    }

    CString Folder() const { return CString((dir_.Path() + "/").c_str()); }

    // `count` bytes at `position` through `reader`, or "" when the read fails.
    static std::string ReadAt(Y3DOpenFiles::Reader& reader, unsigned position, unsigned count)
    {
        std::string bytes(count, '\0');
        reader.SetPosition(position);
        return reader.Read(bytes.data(), count) ? bytes : "";
    }

    Mox::TempFolder dir_{"open-files"};
    Y3DOpenFiles files_;
};

TEST_F(Y3DOpenFilesTest, NestedReadersOfOneFileShareItAndKeepTheirPlaces)
{
    Y3DOpenFiles files;
    const Y3DOpenFiles::Scope scope(files);
    Y3DOpenFiles::Reader outer;
    Y3DOpenFiles::Reader inner;
    ASSERT_EQ(files.Attach(3, Folder(), Name(3), outer), Y3DOpenFiles::Attached::Yes);
    ASSERT_EQ(files.Attach(3, Folder(), Name(3), inner), Y3DOpenFiles::Attached::Yes);
    EXPECT_EQ(files.OpenCount(), 1u);

    const std::string expected = Contents(3);
    struct Step
    {
        Y3DOpenFiles::Reader* reader;
        unsigned position; // ~0u: go on where the reader stands
        unsigned count;
    };
    const unsigned window = unsigned(Y3DOpenFiles::kWindowBytes);
    const Step steps[] = {
        {&outer, 10, 5},         {&inner, window * 2, 50}, // far from the outer reader's window
        {&outer, ~0u, 20},                                 // goes on after its own 5 bytes
        {&inner, window - 3, 6},                           // across a window's edge
        {&outer, 0, window + 1},                           // larger than a window: read straight
        {&inner, ~0u, 1},
    };
    unsigned outerAt = 0;
    unsigned innerAt = 0;
    for (const Step& step : steps)
    {
        unsigned& at = step.reader == &outer ? outerAt : innerAt;
        if (step.position != ~0u)
            at = step.position;
        SCOPED_TRACE(std::to_string(at) + "+" + std::to_string(step.count));
        EXPECT_EQ(ReadAt(*step.reader, at, step.count), expected.substr(at, step.count));
        at += step.count;
        EXPECT_EQ(step.reader->GetPosition(), at);
    }
    uintmax_t length = 0;
    ASSERT_TRUE(outer.Length(length));
    EXPECT_EQ(length, expected.size());

    // Reads past the end fail, whether they start inside the file or after it.
    EXPECT_EQ(ReadAt(outer, unsigned(expected.size()) - 2, 3), "");
    EXPECT_EQ(ReadAt(outer, unsigned(expected.size()) + 10, 1), "");
    EXPECT_EQ(ReadAt(outer, unsigned(expected.size()) - 2, 2),
              expected.substr(expected.size() - 2));
}

TEST_F(Y3DOpenFilesTest, FilesAreKeptOnlyDuringACallAndWithinTheBound)
{
    Y3DOpenFiles files;
    Y3DOpenFiles::Reader reader;
    EXPECT_EQ(files.Attach(0, Folder(), Name(0), reader), Y3DOpenFiles::Attached::NotKept)
        << "outside a call the reader opens its own";
    {
        const Y3DOpenFiles::Scope outer(files);
        {
            const Y3DOpenFiles::Scope nested(files);
            // One after another, idle files give way to new ones, used longest ago first.
            for (uint32_t index = 0; index < kFileCount; ++index)
            {
                ASSERT_EQ(files.Attach(index, Folder(), Name(index), reader),
                          Y3DOpenFiles::Attached::Yes);
                EXPECT_EQ(ReadAt(reader, 1, 4), Contents(index).substr(1, 4));
                EXPECT_LE(files.OpenCount(), Y3DOpenFiles::kMaxKept);
            }
        }
        EXPECT_EQ(files.OpenCount(), Y3DOpenFiles::kMaxKept) << "a nested call ends: kept";
        Y3DOpenFiles::Reader again;
        ASSERT_EQ(files.Attach(kFileCount - 1, Folder(), Name(kFileCount - 1), again),
                  Y3DOpenFiles::Attached::Yes);
        EXPECT_EQ(files.OpenCount(), Y3DOpenFiles::kMaxKept) << "the open file is shared";

        // Every slot reading (the last file by `reader` and `again`): one more file cannot
        // be kept.
        std::vector<std::unique_ptr<Y3DOpenFiles::Reader>> busy;
        for (uint32_t index = 0; index + 1 < Y3DOpenFiles::kMaxKept; ++index)
        {
            busy.push_back(std::make_unique<Y3DOpenFiles::Reader>());
            ASSERT_EQ(files.Attach(index, Folder(), Name(index), *busy.back()),
                      Y3DOpenFiles::Attached::Yes);
        }
        Y3DOpenFiles::Reader extra;
        EXPECT_EQ(files.Attach(kFileCount - 2, Folder(), Name(kFileCount - 2), extra),
                  Y3DOpenFiles::Attached::NotKept);
        EXPECT_EQ(files.OpenCount(), Y3DOpenFiles::kMaxKept);
        busy.clear();
        // Attaching `again` elsewhere lets go of the file it read.
        EXPECT_EQ(files.Attach(kFileCount, Folder(), CString("missing.y3d"), again),
                  Y3DOpenFiles::Attached::NotOpened);
        EXPECT_EQ(ReadAt(again, 0, 1), "") << "a reader whose file did not open reads nothing";
    }
    EXPECT_EQ(files.OpenCount(), 1u) << "the outermost call ends: all closed but one in use";
    EXPECT_EQ(ReadAt(reader, 0, 1), Contents(kFileCount - 1).substr(0, 1));
    EXPECT_EQ(files.Attach(0, Folder(), Name(0), reader), Y3DOpenFiles::Attached::NotKept);
    EXPECT_EQ(files.OpenCount(), 0u) << "closed as its last reader lets go";
    EXPECT_EQ(ReadAt(reader, 0, 1), "");
}

TEST_F(Y3DOpenFilesTest, EachCallOpensTheFileAsItIsThen)
{
    Y3DOpenFiles files;
    for (const std::string bytes : {"first version", "second, longer version"})
    {
        Write(0, bytes);
        const Y3DOpenFiles::Scope scope(files);
        Y3DOpenFiles::Reader reader;
        ASSERT_EQ(files.Attach(0, Folder(), Name(0), reader), Y3DOpenFiles::Attached::Yes);
        uintmax_t length = 0;
        ASSERT_TRUE(reader.Length(length));
        EXPECT_EQ(length, bytes.size());
        EXPECT_EQ(ReadAt(reader, 0, unsigned(bytes.size())), bytes);
    }
    std::remove(Path(0).Data());
    const Y3DOpenFiles::Scope scope(files);
    Y3DOpenFiles::Reader reader;
    EXPECT_EQ(files.Attach(0, Folder(), Name(0), reader), Y3DOpenFiles::Attached::NotOpened);
    EXPECT_EQ(files.OpenCount(), 0u);
}

TEST_F(Y3DOpenFilesTest, ForgottenFilesCloseWithTheirLastReader)
{
    Y3DOpenFiles files;
    const Y3DOpenFiles::Scope scope(files);
    auto reading = std::make_unique<Y3DOpenFiles::Reader>();
    Y3DOpenFiles::Reader idle;
    ASSERT_EQ(files.Attach(0, Folder(), Name(0), *reading), Y3DOpenFiles::Attached::Yes);
    ASSERT_EQ(files.Attach(1, Folder(), Name(1), idle), Y3DOpenFiles::Attached::Yes);
    idle.SetPosition(0);
    ASSERT_EQ(files.Attach(2, Folder(), Name(2), idle), Y3DOpenFiles::Attached::Yes);
    ASSERT_EQ(files.OpenCount(), 3u);
    files.Attach(kFileCount, Folder(), CString("none"), idle); // lets go of file 2
    ASSERT_EQ(files.OpenCount(), 3u) << "kept for the rest of the call";

    // The index changes: its numbers mean other files now.
    files.Forget();
    EXPECT_EQ(files.OpenCount(), 1u) << "only the file still being read stays";
    EXPECT_EQ(ReadAt(*reading, 0, 3), Contents(0).substr(0, 3));
    Y3DOpenFiles::Reader later;
    ASSERT_EQ(files.Attach(0, Folder(), Name(1), later), Y3DOpenFiles::Attached::Yes);
    EXPECT_EQ(ReadAt(later, 0, 3), Contents(1).substr(0, 3)) << "number 0 is opened anew";
    reading.reset();
    EXPECT_EQ(files.OpenCount(), 1u);
}

// A record header read from a kept file gives what the header's own read gives from a
// file stream: a name inside the window, one running across the window's edge (so into
// bytes not read yet), one reaching the end of the file without its terminator, and fixed
// fields cut short by the end. The window that holds the unterminated name ends with the
// file, and the byte after it in the window's buffer is a NUL left from the first window:
// a search that looked one byte too far would end the name there.
TEST_F(Y3DOpenFilesTest, HeadersReadAsTheHeaderReadsThem)
{
    const auto header = [](uint16_t kind, uint32_t size, uint32_t compressedSize,
                           const std::string& name) {
        std::string bytes(10, '\0');
        std::memcpy(bytes.data(), &kind, 2);
        std::memcpy(bytes.data() + 2, &size, 4);
        std::memcpy(bytes.data() + 6, &compressedSize, 4);
        return bytes + name;
    };
    const size_t window = Y3DOpenFiles::kWindowBytes;
    std::string bytes = header(0x13, 40, 0, "first node") + '\0';
    const size_t straddling = window - 14; // its name crosses the edge of the first window
    bytes.resize(straddling, 'x');
    bytes += header(0x8000, 0x01020304, 0x0A0B0C0D, "a name across the window's edge") + '\0';
    const size_t unterminated = bytes.size();
    bytes += header(0x19, 1, 2, "no terminator");
    // The last window starts at the first one's end, where the straddling name's read goes
    // on; the byte after it in the buffer is the first window's, in its padding.
    ASSERT_LT(bytes.size() - window, straddling);
    bytes[bytes.size() - window] = '\0';
    Write(0, bytes);

    const Y3DOpenFiles::Scope scope(files_);
    Y3DOpenFiles::Reader reader;
    ASSERT_EQ(files_.Attach(0, Folder(), Name(0), reader), Y3DOpenFiles::Attached::Yes);
    Mox::FileStream plain;
    ASSERT_TRUE(plain.OpenRead(Path(0)));
    for (const size_t offset : {size_t(0), straddling, unterminated, bytes.size() - 4, size_t(0)})
    {
        SCOPED_TRACE(offset);
        Mox::Y3DRecordHeader kept;
        Mox::Y3DRecordHeader expected;
        plain.SetPosition(unsigned(offset));
        reader.SetPosition(unsigned(offset));
        const bool read = expected.Read(plain);
        EXPECT_EQ(kept.Read(reader), read);
        EXPECT_EQ(kept.kind, expected.kind);
        EXPECT_EQ(kept.size, expected.size);
        EXPECT_EQ(kept.compressedSize, expected.compressedSize);
        EXPECT_STREQ(kept.name.Data(), expected.name.Data());
        if (read)
        {
            EXPECT_EQ(reader.GetPosition(), plain.GetPosition());
        }
    }
}

} // namespace
