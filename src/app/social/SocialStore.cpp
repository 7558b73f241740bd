#include "app/social/SocialStore.h"

#include "foundation/AtomicFileSave.h"
#include "foundation/ReadTextFile.h"

#include "foundation/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Mox {

namespace {

constexpr const char* kHeader = "mox-social 1";
constexpr auto kLockRetry = std::chrono::milliseconds(5);

bool FitsScore(int64_t score)
{
    return score >= std::numeric_limits<int32_t>::min() &&
           score <= std::numeric_limits<int32_t>::max();
}

// The documents folder locked against the saves of other players sharing it (flock on
// the folder itself, so no file of ours is left in it). Closing the folder lets the lock go.
class FolderLock
{
public:
    enum class State
    {
        Held,
        Busy,   // another player held it throughout the wait
        Failed, // the folder cannot be opened, or locked at all: Error() says why
    };

    FolderLock(const std::string& folder, std::chrono::milliseconds wait)
        : folder_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (!folder_.IsOpen())
        {
            error_ = errno;
            opened_ = false;
            return;
        }
        const auto giveUp = std::chrono::steady_clock::now() + wait;
        for (;;)
        {
            if (flock(folder_.Get(), LOCK_EX | LOCK_NB) == 0)
            {
                state_ = State::Held;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
            {
                error_ = errno;
                break;
            }
            if (std::chrono::steady_clock::now() >= giveUp)
            {
                state_ = State::Busy;
                break;
            }
            std::this_thread::sleep_for(kLockRetry);
        }
        folder_.Reset();
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State GetState() const { return state_; }
    // Failed: whether the folder itself could not be opened, and the errno of the failure.
    bool Opened() const { return opened_; }
    int Error() const { return error_; }
    int Folder() const { return folder_.Get(); }

private:
    FileDescriptor folder_;
    State state_ = State::Failed;
    bool opened_ = true;
    int error_ = 0;
};

std::string JoinPath(const std::string& folder, const char* name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Ids and texts come from scripts and may hold any byte; the separators, line ends
// and the escape character itself must not reach the file as they are.
std::string Escape(const std::string& text, bool escapeSpace)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char character : text)
    {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || (byte == ' ' && escapeSpace) || byte == 0x7F || byte == '%')
        {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
        else
            escaped += character;
    }
    return escaped;
}

int HexDigit(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

bool Unescape(const std::string& field, std::string& text)
{
    text.clear();
    for (size_t index = 0; index < field.size(); ++index)
    {
        const unsigned char byte = static_cast<unsigned char>(field[index]);
        if (byte <= ' ' || byte == 0x7F)
            return false;
        if (byte != '%')
        {
            text += field[index];
            continue;
        }
        if (field.size() - index < 3)
            return false;
        const int high = HexDigit(field[index + 1]);
        const int low = HexDigit(field[index + 2]);
        if (high < 0 || low < 0)
            return false;
        text += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return true;
}

bool ReadScore(const std::string& word, int64_t& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(word.data(), end, value);
    return !word.empty() && result.ec == std::errc() && result.ptr == end && FitsScore(value);
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space - start));
        if (space == std::string::npos)
            return fields;
        start = space + 1;
    }
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += size_t(count);
    }
    return true;
}

} // namespace

SocialStore::SocialStore(const std::string& folder)
    : folder_(folder.empty() ? std::string(".") : folder),
      storePath_(JoinPath(folder, kStoreFileName)), postsPath_(JoinPath(folder, kPostsFileName))
{}

void SocialStore::Load()
{
    scores_.clear();
    achievements_.clear();
    Read(false);
}

bool SocialStore::Read(bool saving)
{
    std::string text;
    int error = 0;
    const ReadTextResult result = ReadTextFile(storePath_, text, error, kMaxStoreBytes);
    const char* outcome = saving ? "" : "; starting with no scores";
    if (result == ReadTextResult::CannotRead && error == EFBIG)
        return KeepOversized(saving);
    // Whatever is at the store's name and cannot be read stays there: the next Save
    // would replace it, and with it scores this run never saw.
    if (result == ReadTextResult::CannotOpen)
    {
        if (error == ENOENT)
            return true;
        std::fprintf(stderr, "social: cannot open %s: %s%s\n", storePath_.c_str(),
                     std::strerror(error), outcome);
        return false;
    }
    if (result == ReadTextResult::CannotRead)
    {
        std::fprintf(stderr, "social: cannot read %s: %s%s\n", storePath_.c_str(),
                     std::strerror(error), outcome);
        return false;
    }
    if (result == ReadTextResult::NotRegularFile)
    {
        std::fprintf(stderr, "social: %s is not a regular file%s\n", storePath_.c_str(), outcome);
        return false;
    }

    unsigned badLine = 0;
    std::string reason;
    if (Parse(text, badLine, reason))
        return true;
    scores_.clear();
    achievements_.clear();
    // An empty file holds nothing to keep, and a damage kept aside once is not kept again
    // when a save finds it still there.
    if (text.empty() || (saving && text == keptDamagedText_))
    {
        if (!saving)
            std::fprintf(stderr, "social: %s is damaged at line %u (%s)%s\n", storePath_.c_str(),
                         badLine, reason.c_str(), outcome);
        return true;
    }
    const std::string keptPath = KeepDamagedCopy(text);
    if (keptPath.empty())
    {
        std::fprintf(stderr,
                     "social: %s is damaged at line %u (%s) and no copy of it could be "
                     "made%s, and it will not be saved over\n",
                     storePath_.c_str(), badLine, reason.c_str(), outcome);
        return false;
    }
    keptDamagedText_ = text;
    std::fprintf(stderr, "social: %s is damaged at line %u (%s); kept as %s%s\n",
                 storePath_.c_str(), badLine, reason.c_str(), keptPath.c_str(),
                 saving ? ", and replaced" : ", starting with no scores");
    return true;
}

bool SocialStore::KeepOversized(bool saving)
{
    const char* outcome = saving ? "" : "; starting with no scores";
    struct stat info;
    if (stat(storePath_.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "social: cannot read %s: %s%s\n", storePath_.c_str(),
                     std::strerror(errno), outcome);
        return false;
    }
    const std::pair<uint64_t, uint64_t> identity(info.st_dev, info.st_ino);
    if (saving && keptOversized_ == identity)
        return true;
    const unsigned megabytes = unsigned(kMaxStoreBytes >> 20);
    // A second name, not a copy: nothing of it is read, and the rename of the next save
    // takes only the store's name from it.
    for (unsigned attempt = 1; attempt <= kDamagedCopyNames; ++attempt)
    {
        std::string keptPath = storePath_ + ".damaged";
        if (attempt > 1)
            keptPath += "-" + std::to_string(attempt);
        if (link(storePath_.c_str(), keptPath.c_str()) != 0)
        {
            if (errno == EEXIST)
                continue;
            break;
        }
        keptOversized_ = identity;
        std::fprintf(stderr,
                     "social: %s is damaged (over %u MiB, more than any store holds); kept as "
                     "%s%s\n",
                     storePath_.c_str(), megabytes, keptPath.c_str(),
                     saving ? ", and replaced" : ", starting with no scores");
        return true;
    }
    std::fprintf(stderr,
                 "social: %s is damaged (over %u MiB, more than any store holds) and no copy of "
                 "it could be made%s, and it will not be saved over\n",
                 storePath_.c_str(), megabytes, outcome);
    return false;
}

std::string SocialStore::KeepDamagedCopy(const std::string& text) const
{
    // O_EXCL: an older damaged copy is never overwritten, the next free name is taken.
    for (unsigned attempt = 1; attempt <= kDamagedCopyNames; ++attempt)
    {
        std::string keptPath = storePath_ + ".damaged";
        if (attempt > 1)
            keptPath += "-" + std::to_string(attempt);
        const int descriptor =
            open(keptPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return std::string();
        bool kept = WriteAll(descriptor, text) && fsync(descriptor) == 0;
        kept = close(descriptor) == 0 && kept;
        if (kept)
            return keptPath;
        // Made here and incomplete: removed, as a save's temporary file is.
        unlink(keptPath.c_str());
        return std::string();
    }
    return std::string();
}

bool SocialStore::Parse(const std::string& text, unsigned& badLine, std::string& reason)
{
    unsigned lineNumber = 0;
    bool headerRead = false;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        badLine = ++lineNumber;
        // Edited by hand on another system, the file may end its lines in CRLF and
        // gain blank lines; ids never hold a raw CR, it is always escaped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;

        if (!headerRead)
        {
            if (line != kHeader)
            {
                reason = "not a social store";
                return false;
            }
            headerRead = true;
            continue;
        }
        const std::vector<std::string> fields = SplitFields(line);
        std::string id;
        if (fields[0] == "score" && fields.size() == 4)
        {
            SocialBoardScores board = {};
            if (!Unescape(fields[1], id) || !ReadScore(fields[2], board.highest) ||
                !ReadScore(fields[3], board.lowest) || board.highest < board.lowest)
            {
                reason = "bad score";
                return false;
            }
            AddScore(id, board.highest);
            AddScore(id, board.lowest);
        }
        else if (fields[0] == "achievement" && fields.size() == 2)
        {
            if (!Unescape(fields[1], id))
            {
                reason = "bad achievement";
                return false;
            }
            achievements_.insert(id);
        }
        else
        {
            reason = "unknown record";
            return false;
        }
    }
    if (!headerRead)
    {
        badLine = 1;
        reason = "empty";
        return false;
    }
    return true;
}

std::string SocialStore::Serialize() const
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [id, board] : scores_)
        text += "score " + Escape(id, true) + " " + std::to_string(board.highest) + " " +
                std::to_string(board.lowest) + "\n";
    for (const std::string& id : achievements_)
        text += "achievement " + Escape(id, true) + "\n";
    return text;
}

bool SocialStore::Save()
{
    switch (TrySave(kLockWait))
    {
    case SaveResult::Saved:
        return true;
    case SaveResult::Busy:
        std::fprintf(stderr,
                     "social: cannot save %s: another player's save has held it for %lld s\n",
                     storePath_.c_str(),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(kLockWait).count()));
        return false;
    case SaveResult::Failed:
        break;
    }
    return false;
}

SocialStore::SaveResult SocialStore::TrySave(std::chrono::milliseconds wait)
{
    // Read, add and write as one step under the lock: another player's save between the
    // read and the rename would be lost. Without the lock nothing is written: a save that
    // went ahead could be overwritten by the holder's rename a moment later.
    const FolderLock lock(folder_, wait);
    switch (lock.GetState())
    {
    case FolderLock::State::Held:
        return SaveLocked(lock.Folder());
    case FolderLock::State::Busy:
        return SaveResult::Busy;
    case FolderLock::State::Failed:
        break;
    }
    if (lock.Opened())
        std::fprintf(stderr, "social: cannot lock %s against other players: %s; not saved\n",
                     folder_.c_str(), std::strerror(lock.Error()));
    else
        std::fprintf(stderr, "social: cannot save %s: %s\n", storePath_.c_str(),
                     std::strerror(lock.Error()));
    return SaveResult::Failed;
}

SocialStore::SaveResult SocialStore::SaveLocked(int folder)
{
    RemoveAbandonedTemporaries(folder);
    const std::map<std::string, SocialBoardScores> heldScores = scores_;
    const std::set<std::string> heldAchievements = achievements_;
    scores_.clear();
    achievements_.clear();
    if (!Read(true))
    {
        scores_ = heldScores;
        achievements_ = heldAchievements;
        std::fprintf(stderr, "social: not saving over %s, which could not be read\n",
                     storePath_.c_str());
        return SaveResult::Failed;
    }
    for (const auto& [id, board] : heldScores)
    {
        AddScore(id, board.highest);
        AddScore(id, board.lowest);
    }
    achievements_.insert(heldAchievements.begin(), heldAchievements.end());
    const std::string text = Serialize();
    // The next player to read it would take it for damage.
    if (text.size() > kMaxStoreBytes)
    {
        std::fprintf(stderr, "social: cannot save %s: its %zu bytes are over %u MiB\n",
                     storePath_.c_str(), text.size(), unsigned(kMaxStoreBytes >> 20));
        return SaveResult::Failed;
    }
    AtomicFileSave save(folder, kStoreFileName);
    save.MarkTemporary(kTemporaryMark);
    bool saved = save.Open() && save.Stream().Write(text.data(), unsigned(text.size()));
    if (saved && insideSave_)
        insideSave_();
    saved = saved && save.Commit();
    if (!saved)
    {
        std::fprintf(stderr, "social: cannot save %s: %s\n", storePath_.c_str(),
                     std::strerror(errno));
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

void SocialStore::RemoveAbandonedTemporaries(int folder) const
{
    // A listing of its own: the lock's descriptor keeps its place.
    DIR* listing = fdopendir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing == nullptr)
        return;
    std::vector<std::string> abandoned;
    while (const dirent* entry = readdir(listing))
    {
        if (AtomicFileSave::IsTemporaryName(entry->d_name, kStoreFileName, kTemporaryMark))
            abandoned.push_back(entry->d_name);
    }
    closedir(listing);
    // Every save makes its temporary file under the lock, which this player holds: one
    // there now belongs to a save whose player ended before its rename.
    for (const std::string& name : abandoned)
    {
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (unlinkat(folder, name.c_str(), 0) == 0)
            std::fprintf(stderr, "social: removed %s%s%s, left by a save that did not finish\n",
                         folder_.c_str(), folder_.back() == '/' ? "" : "/", name.c_str());
    }
}

bool SocialStore::AddScore(const std::string& leaderboardId, int64_t score)
{
    if (!FitsScore(score))
        return false;
    const auto found = scores_.find(leaderboardId);
    if (found == scores_.end())
    {
        scores_[leaderboardId] = {score, score};
        return true;
    }
    found->second.highest = std::max(found->second.highest, score);
    found->second.lowest = std::min(found->second.lowest, score);
    return true;
}

bool SocialStore::AddAchievement(const std::string& achievementId)
{
    return achievements_.insert(achievementId).second;
}

std::optional<int64_t> SocialStore::BestScore(const std::string& leaderboardId,
                                              bool descending) const
{
    const auto found = scores_.find(leaderboardId);
    if (found == scores_.end())
        return std::nullopt;
    return descending ? found->second.highest : found->second.lowest;
}

bool SocialStore::AppendPost(const std::string& text, const std::string* imageName) const
{
    std::string line = Escape(text, false);
    if (imageName)
        line += "\t" + Escape(*imageName, false);
    line += "\n";
    // One write to a file opened for appending, so a line is never split by another
    // writer's. Not blocking, so a FIFO without a reader fails at once, and not following
    // a link, which could lead out of the folder.
    FileDescriptor posts(open(postsPath_.c_str(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              0644));
    if (!posts.IsOpen())
    {
        const int openError = errno;
        if (openError == ELOOP)
            std::fprintf(stderr, "social: %s is a link; post not kept\n", postsPath_.c_str());
        // A FIFO without a reader answers ENXIO; one with a reader opens and is refused below.
        else if (openError == ENXIO || openError == EISDIR)
            std::fprintf(stderr, "social: %s is not a regular file; post not kept\n",
                         postsPath_.c_str());
        else
            std::fprintf(stderr, "social: cannot post to %s: %s\n", postsPath_.c_str(),
                         std::strerror(openError));
        return false;
    }
    struct stat info;
    if (fstat(posts.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fprintf(stderr, "social: %s is not a regular file; post not kept\n",
                     postsPath_.c_str());
        return false;
    }
    bool posted = WriteAll(posts.Get(), line);
    int postError = errno;
    if (close(posts.Release()) != 0 && posted)
    {
        posted = false;
        postError = errno;
    }
    if (!posted)
        std::fprintf(stderr, "social: cannot post to %s: %s\n", postsPath_.c_str(),
                     std::strerror(postError));
    return posted;
}

} // namespace Mox
