#pragma once
#include "foundation/FileDescriptor.h"
#include "foundation/FileStream.h"

#include <string>

namespace Mox {

// Replaces a file so that it is never torn or lost: the bytes go to a new temporary file
// beside the target, and Commit flushes and syncs it, renames it over the target and syncs
// the folder so the rename itself survives a crash. Until Commit succeeds the target is
// untouched; on every other path the temporary file is removed again.
class AtomicFileSave
{
public:
    // The new file gets `permissions` as it is committed; the default keeps it its owner's.
    explicit AtomicFileSave(const char* targetPath, unsigned int permissions = 0600);
    // The file `name` (no slash in it) in the open folder `folder`: every step works on that
    // folder itself, so nothing on the way to it is looked up again.
    AtomicFileSave(int folder, const char* name, unsigned int permissions = 0600);
    ~AtomicFileSave(); // abandons an uncommitted save
    AtomicFileSave(const AtomicFileSave&) = delete;
    AtomicFileSave& operator=(const AtomicFileSave&) = delete;

    // Before Open: the temporary file is named "<target>.<mark>XXXXXX" instead of
    // "<target>.XXXXXX", so that its owner can tell the temporary files a save left behind
    // (its process killed before the rename) from anything else beside the target.
    void MarkTemporary(const std::string& mark) { mark_ = mark; }
    // Whether `name` is one the temporary file of a save of `target` (short enough to be kept
    // whole in the name) marked with `mark` may have.
    static bool IsTemporaryName(const std::string& name, const std::string& target,
                                const std::string& mark);

    // Makes the temporary file; false when the folder is missing or not writable.
    bool Open();
    // Where the bytes go between Open and Commit.
    FileStream& Stream() { return stream_; }
    // False, with the temporary file removed and the target as it was, when any step fails.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

private:
    FileDescriptor folder_; // the target's folder; not open when it could not be opened
    std::string name_;      // the target's name in it
    std::string temporary_; // empty while no temporary file of ours exists
    std::string mark_;
    unsigned int permissions_;
    FileStream stream_;
};

} // namespace Mox
