/*
 * Implements the kept-file cache. Each Reader holds a Slot pointer and a position of its own, and
 * every read goes through the slot's shared window via ReadAt. Attach picks or opens a slot and
 * counts the reader. Detach, which the Reader's destructor runs, gives the slot back through
 * Release. Release or the outermost Scope's end then closes slots no reader uses. A Reader must be
 * detached or destroyed before its Y3DOpenFiles, because Detach calls back into the slot's owner.
 */
#include "scenefile/Y3DOpenFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Mox {

Y3DOpenFiles::Reader::~Reader()
{
    Detach();
}

bool Y3DOpenFiles::Reader::Write(char const*, unsigned int)
{
    // Readers are read-only: every write fails.
    return false;
}

bool Y3DOpenFiles::Reader::Read(char* out, unsigned int n)
{
    // position_ moves only when all n bytes were read, so a failed read leaves the reader's place
    // unchanged.
    if (!slot_ || !slot_->open || !ReadAt(*slot_, position_, out, n))
        return false;
    position_ += n;
    return true;
}

unsigned int Y3DOpenFiles::Reader::GetPosition()
{
    return unsigned(position_);
}

bool Y3DOpenFiles::Reader::SetPosition(unsigned int position)
{
    position_ = position;
    // Succeeds whenever the reader is attached, even past the end; the failure shows on the next
    // Read.
    return slot_ != nullptr;
}

bool Y3DOpenFiles::Reader::Length(uintmax_t& length) const
{
    if (!slot_ || !slot_->lengthKnown)
        return false;
    length = slot_->length;
    return true;
}

bool Y3DOpenFiles::Reader::ReadString(CString& out)
{
    const Slot* slot = slot_;
    if (slot && position_ >= slot->windowStart &&
        position_ - slot->windowStart < slot->windowLength)
    {
        const char* from = slot->window.get() + (position_ - slot->windowStart);
        const size_t within = slot->windowLength - size_t(position_ - slot->windowStart);
        if (const void* found = std::memchr(from, '\0', within))
        {
            // For example, take a window at 1000 and position 1010, with a zero at window byte 17.
            // The text is then 7 bytes long, and the position moves to 1018, just past the
            // terminator.
            const unsigned int textLength = unsigned(static_cast<const char*>(found) - from);
            out.Set(from, textLength);
            position_ += uint64_t(textLength) + 1;
            return true;
        }
    }
    // Across the window's edge, or the window elsewhere: read on through the windows.
    return IStream::ReadString(out);
}

void Y3DOpenFiles::Reader::Detach()
{
    if (!slot_)
        return;
    // The reader is cleared before Release, so it counts as detached even when Release closes the
    // file.
    Slot* slot = slot_;
    slot_ = nullptr;
    position_ = 0;
    slot->owner->Release(*slot);
}

Y3DOpenFiles::Scope::Scope(Y3DOpenFiles& files) : files_(files)
{
    ++files_.depth_;
}

Y3DOpenFiles::Scope::~Scope()
{
    // Only the outermost Scope closes files. Slots still read by a reader stay open, and their
    // Release closes them once the depth is 0.
    if (--files_.depth_ > 0)
        return;
    for (Slot& slot : files_.slots_)
        if (slot.readers == 0)
            files_.Close(slot);
}

Y3DOpenFiles::Attached Y3DOpenFiles::Attach(uint32_t fileIndex, const CString& folder,
                                            const CString& fileName, Reader& reader)
{
    // Any earlier attachment is released first, so a reused Reader never counts against two slots.
    reader.Detach();
    if (depth_ == 0)
        return Attached::NotKept;
    Slot* chosen = nullptr;
    // Forgotten slots are passed over, so a file renumbered by a new index is opened afresh rather
    // than read through a stale slot.
    for (Slot& slot : slots_)
        if (slot.open && !slot.forgotten && slot.fileIndex == fileIndex)
            chosen = &slot;
    if (!chosen)
    {
        // A closed slot, else the idle one used longest ago.
        for (Slot& slot : slots_)
        {
            if (slot.readers != 0)
                continue;
            // The first closed slot wins and ends the search; otherwise the idle open slot with
            // the lowest lastUse is taken. For example, idle slots with lastUse 5, 2 and 9 give
            // the one with 2.
            if (!chosen || !slot.open || (chosen->open && slot.lastUse < chosen->lastUse))
                chosen = &slot;
            if (!slot.open)
                break;
        }
        if (!chosen)
            return Attached::NotKept;
        // If the open below fails, the slot is left closed, and it can be chosen again by a later
        // attach.
        Close(*chosen);
        CString path(folder);
        path.Add(fileName);
        if (!chosen->file.OpenRead(path))
            return Attached::NotOpened;
        chosen->owner = this;
        chosen->open = true;
        chosen->forgotten = false;
        chosen->fileIndex = fileIndex;
        chosen->windowLength = 0;
        // The window buffer is allocated once per slot and kept across reopenings.
        if (!chosen->window)
            chosen->window.reset(new char[kWindowBytes]);
        std::error_code error;
        chosen->length = std::filesystem::file_size(path.Data(), error);
        // A failed size query does not fail the attach; Length then reports false.
        chosen->lengthKnown = !error;
    }
    // lastUse rises on every attach, so the file used most recently is the last one chosen for
    // reuse.
    chosen->lastUse = ++useCount_;
    ++chosen->readers;
    reader.slot_ = chosen;
    reader.position_ = 0;
    return Attached::Yes;
}

void Y3DOpenFiles::Forget()
{
    for (Slot& slot : slots_)
    {
        if (slot.readers == 0)
            Close(slot);
        else
            slot.forgotten = true;
    }
}

size_t Y3DOpenFiles::OpenCount() const
{
    size_t count = 0;
    for (const Slot& slot : slots_)
        count += slot.open ? 1 : 0;
    return count;
}

void Y3DOpenFiles::Close(Slot& slot)
{
    if (!slot.open)
        return;
    slot.file.Close();
    slot.open = false;
    slot.forgotten = false;
    slot.windowLength = 0;
}

bool Y3DOpenFiles::ReadAt(Slot& slot, uint64_t position, char* out, size_t count)
{
    while (count > 0)
    {
        if (position >= slot.windowStart && position - slot.windowStart < slot.windowLength)
        {
            const size_t offset = size_t(position - slot.windowStart);
            const size_t step = std::min(count, slot.windowLength - offset);
            std::memcpy(out, slot.window.get() + offset, step);
            out += step;
            position += step;
            count -= step;
            continue;
        }
        // A block as large as the window goes straight where it is wanted.
        const bool direct = count >= kWindowBytes;
        char* target = direct ? out : slot.window.get();
        const size_t wanted = direct ? count : kWindowBytes;
        const long long got = slot.file.ReadAt(position, target, wanted);
        // Zero or a negative count means end of file or an error; bytes already copied stay in
        // `out`, but the read reports failure.
        if (got <= 0)
            return false;
        if (direct)
        {
            out += got;
            position += uint64_t(got);
            count -= size_t(got);
        }
        else
        {
            slot.windowStart = position;
            slot.windowLength = size_t(got);
        }
    }
    return true;
}

void Y3DOpenFiles::Release(Slot& slot)
{
    --slot.readers;
    // A slot with no readers closes at once when no call is under way or its index number was
    // forgotten. Otherwise it stays open for the next attach within the call.
    if (slot.readers == 0 && (depth_ == 0 || slot.forgotten))
        Close(slot);
}

} // namespace Mox
