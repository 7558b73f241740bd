#include "foundation/AtomicFileSave.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mox {

namespace {

// The folder entry that names the file is only durable once the folder itself is synced.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

} // namespace

AtomicFileSave::AtomicFileSave(const char* targetPath, unsigned int permissions)
    : target_(targetPath), permissions_(permissions)
{}

AtomicFileSave::~AtomicFileSave()
{
    Abandon();
}

bool AtomicFileSave::Open()
{
    Abandon();
    // Beside the target, so the rename stays within one filesystem and is atomic.
    std::string pathTemplate = target_ + ".XXXXXX";
    if (!stream_.OpenWriteNew(pathTemplate.data()))
        return false;
    temporary_ = pathTemplate;
    return true;
}

bool AtomicFileSave::Commit()
{
    if (temporary_.empty())
        return false;
    // Synced before the rename: otherwise a crash could leave the target's name on a file
    // whose bytes never reached the disk.
    const bool synced = stream_.Sync();
    const bool closed = stream_.Close();
    // Set on our own temporary file, never through the target's name, which may be a link.
    const bool permitted = chmod(temporary_.c_str(), mode_t(permissions_)) == 0;
    if (!synced || !closed || !permitted || std::rename(temporary_.c_str(), target_.c_str()) != 0)
    {
        Abandon();
        return false;
    }
    temporary_.clear();
    // The new contents are in place now, so the save has happened: a failed folder sync
    // only means a power cut could bring the whole old file back, never a torn one.
    SyncFolderOf(target_);
    return true;
}

void AtomicFileSave::Abandon()
{
    stream_.Close();
    if (temporary_.empty())
        return;
    unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace Mox
