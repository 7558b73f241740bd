#pragma once
#include "foundation/CString.h"
#include "foundation/FileStream.h"
#include "foundation/IStream.h"
#include "scenefile/Y3DRecordHeader.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Mox {

// Scene files kept open across the record reads of one call into the loader. A load reads
// hundreds of records from one file, and opening, sizing and closing it for each of them
// cost more than reading them. Files are kept only while a call is under way (between the
// outermost Scope's start and end), so every call still opens what the media folder holds
// then. At most kMaxKept files are open at once, one descriptor per scene file, each read
// through a window of kWindowBytes: records lie one after the other, so a window read
// for one record mostly holds the next ones too.
class Y3DOpenFiles
{
    struct Slot;

public:
    static constexpr size_t kMaxKept = 8;
    static constexpr size_t kWindowBytes = 32 * 1024;

    // A reader of one kept file with a position of its own: records read nested in one
    // another share the file without disturbing each other's place. Detached, it reads
    // nothing.
    class Reader : public IStream
    {
    public:
        Reader() = default;
        ~Reader() override;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        bool Write(char const* bytes, unsigned int n) override;
        bool Read(char* out, unsigned int n) override;
        unsigned int GetPosition() override;
        // Only remembered; the file seeks when it is next read.
        bool SetPosition(unsigned int position) override;

        // Most names lie in the window already read: found there at once.
        bool ReadString(CString& out) override;

        // The file's length when it was opened; false when it could not be had.
        bool Length(uintmax_t& length) const;

    private:
        friend class Y3DOpenFiles;
        void Detach();

        Slot* slot_ = nullptr; // not owned: a slot of the Y3DOpenFiles it came from
        uint64_t position_ = 0;
    };

    // Marks a call under way for its whole life; files close as the outermost one ends.
    class Scope
    {
    public:
        explicit Scope(Y3DOpenFiles& files);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Y3DOpenFiles& files_;
    };

    enum class Attached
    {
        Yes,       // `reader` reads the file
        NotOpened, // the file does not open: opening it alone would fail too
        NotKept,   // no call under way, or every slot is reading: open the file alone
    };

    Y3DOpenFiles() = default;
    Y3DOpenFiles(const Y3DOpenFiles&) = delete;
    Y3DOpenFiles& operator=(const Y3DOpenFiles&) = delete;

    // Attaches `reader` to the scene file numbered `fileIndex` in the index, `fileName` in
    // the folder `folder` (ending with "/"), opening it when it is not open yet. A file that
    // does not open is not remembered.
    Attached Attach(uint32_t fileIndex, const CString& folder, const CString& fileName,
                    Reader& reader);
    // Closes every file no reader uses and forgets the rest's numbers, for an index that is
    // about to change; those close as their last reader goes.
    void Forget();
    // How many files are open now.
    size_t OpenCount() const;

private:
    struct Slot
    {
        Y3DOpenFiles* owner = nullptr; // not owned: the set the slot belongs to
        FileStream file;
        bool open = false;
        bool lengthKnown = false;
        // Not in the index any more: no reader attaches to it again.
        bool forgotten = false;
        uint32_t fileIndex = 0;
        uintmax_t length = 0;
        unsigned int readers = 0;
        // The bytes of the file from windowStart, windowLength of them.
        std::unique_ptr<char[]> window;
        uint64_t windowStart = 0;
        size_t windowLength = 0;
        uint64_t lastUse = 0;
    };

    void Close(Slot& slot);
    // Reads `count` bytes at `position` of the slot's file; false when they are not all there.
    static bool ReadAt(Slot& slot, uint64_t position, char* out, size_t count);
    void Release(Slot& slot);

    std::array<Slot, kMaxKept> slots_;
    unsigned int depth_ = 0;
    uint64_t useCount_ = 0;
};

} // namespace Mox
