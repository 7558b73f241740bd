#include "foundation/AtomicFileSave.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Mox {

namespace {

constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;
// Names taken by others are skipped; this many in a row means something else is wrong.
constexpr int kNameAttempts = 100;

// Spreads consecutive seeds over all 64 bits (splitmix64), so names made in one burst differ.
uint64_t Mix(uint64_t value)
{
    value += 0x9E3779B97F4A7C15u;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

// "<target>.<mark>XXXXXX" with a fresh suffix. The target's part is cut short where the whole
// would pass the folder's longest name, so a target of any valid length can be saved; it is cut
// before a character, not inside one.
std::string TemporaryName(int folder, const std::string& target, const std::string& mark,
                          uint64_t seed)
{
    long longest = fpathconf(folder, _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    size_t kept = target.size();
    const size_t tail = 1 + mark.size() + kSuffixLength;
    const size_t room = size_t(longest) > tail ? size_t(longest) - tail : 0;
    if (kept > room)
    {
        kept = room;
        while (kept > 0 && (static_cast<unsigned char>(target[kept]) & 0xC0) == 0x80)
            --kept;
    }
    std::string name = target.substr(0, kept) + "." + mark;
    uint64_t bits = Mix(seed);
    for (size_t letter = 0; letter < kSuffixLength; ++letter)
    {
        name += kSuffixLetters[bits % (sizeof kSuffixLetters - 1)];
        bits /= sizeof kSuffixLetters - 1;
    }
    return name;
}

uint64_t NameSeed()
{
    static uint64_t counter = 0;
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Mix((uint64_t(getpid()) << 32) ^ uint64_t(now.tv_nsec)) ^ ++counter;
}

} // namespace

AtomicFileSave::AtomicFileSave(const char* targetPath, unsigned int permissions)
    : permissions_(permissions)
{
    const std::string path(targetPath);
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    folder_.Reset(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

AtomicFileSave::AtomicFileSave(int folder, const char* name, unsigned int permissions)
    : folder_(fcntl(folder, F_DUPFD_CLOEXEC, 0)), name_(name), permissions_(permissions)
{}

bool AtomicFileSave::IsTemporaryName(const std::string& name, const std::string& target,
                                     const std::string& mark)
{
    const std::string start = target + "." + mark;
    if (name.size() != start.size() + kSuffixLength || name.compare(0, start.size(), start) != 0)
        return false;
    for (size_t index = start.size(); index < name.size(); ++index)
    {
        if (std::strchr(kSuffixLetters, name[index]) == nullptr || name[index] == '\0')
            return false;
    }
    return true;
}

AtomicFileSave::~AtomicFileSave()
{
    Abandon();
}

bool AtomicFileSave::Open()
{
    Abandon();
    if (!folder_.IsOpen() || name_.empty())
        return false;
    // Beside the target, so the rename stays within one filesystem and is atomic. Never an
    // existing file, nor through a link: the name is ours alone until the rename.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string name = TemporaryName(folder_.Get(), name_, mark_, NameSeed());
        FileDescriptor file(openat(folder_.Get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.IsOpen())
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        temporary_ = name;
        // Set on our own new file, never through the target's name, which may be a link.
        std::FILE* stream =
            fchmod(file.Get(), mode_t(permissions_)) == 0 ? fdopen(file.Get(), "wb") : nullptr;
        if (!stream)
        {
            file.Reset();
            Abandon();
            return false;
        }
        file.Release();
        stream_.Adopt(stream);
        return true;
    }
    return false;
}

bool AtomicFileSave::Commit()
{
    if (temporary_.empty())
        return false;
    // Synced before the rename: otherwise a crash could leave the target's name on a file
    // whose bytes never reached the disk.
    const bool synced = stream_.Sync();
    const bool closed = stream_.Close();
    // A link under the target's name is replaced, never followed.
    if (!synced || !closed ||
        renameat(folder_.Get(), temporary_.c_str(), folder_.Get(), name_.c_str()) != 0)
    {
        Abandon();
        return false;
    }
    temporary_.clear();
    // The new contents are in place now, so the save has happened: a failed folder sync
    // only means a power cut could bring the whole old file back, never a torn one.
    fsync(folder_.Get());
    return true;
}

void AtomicFileSave::Abandon()
{
    stream_.Close();
    if (temporary_.empty())
        return;
    unlinkat(folder_.Get(), temporary_.c_str(), 0);
    temporary_.clear();
}

} // namespace Mox
