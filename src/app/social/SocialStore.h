#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Mox {

// The best scores a leaderboard has seen, one for each sort order: signed 32-bit values,
// as scripts submit them.
struct SocialBoardScores
{
    int64_t highest;
    int64_t lowest;
};

// The local player's scores and achievements, kept in a text file of the documents
// folder, and the posts, appended to another. The store file reads
//
//   mox-social 1
//   score LEADERBOARD HIGHEST LOWEST
//   achievement ACHIEVEMENT
//
// with fields separated by one space and the ids escaped: every byte up to the space,
// DEL and "%" are written as "%" and two upper-case hex digits. A post is one line of
// the posts file: the text, then a tab and the image name when there is one, escaped
// alike except that spaces stay.
//
// Players sharing one documents folder share the store: each save takes the folder's lock,
// reads the file afresh and adds what this store holds before writing, so no player's
// scores are lost to another's save. No save is ever written without the lock.
class SocialStore
{
public:
    static constexpr const char* kStoreFileName = "social.txt";
    static constexpr const char* kPostsFileName = "social-posts.txt";
    // What a save's temporary file is named by after the store's name and a dot: under the
    // lock, a file of that name beside the store was left by a save that never finished.
    static constexpr const char* kTemporaryMark = "saving-";
    // A store holds a line per board and per achievement; a file far larger than any game
    // writes is damage, and is never read whole.
    static constexpr size_t kMaxStoreBytes = 16u << 20;
    // How long Save waits for another player's save to let the lock go.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    enum class SaveResult
    {
        Saved,
        // Another player's save holds the folder's lock: nothing was read or written.
        Busy,
        Failed, // after one line on standard error
    };

    // The files live in folder, which the host creates.
    explicit SocialStore(const std::string& folder);

    // Reads the store file; blank lines and CRLF line ends are read. A missing file
    // leaves the store empty. A damaged one does too, after one line on standard error
    // naming the copy of it kept beside it ("social.txt.damaged", or "-2", "-3"...
    // after that name), and is replaced by the next Save. One that cannot be read at
    // all, or of which no copy could be made, is never saved over.
    void Load();
    // Under the folder's lock: removes the temporary files of saves that never finished,
    // reads the store file again, adds to it what this store holds (the best scores of both,
    // every achievement of either), and writes the whole to a temporary file beside the
    // store file, then renames it over, so a crash leaves the old file or the new one, never
    // half of one. The store then holds what was written. Busy, having said nothing, when
    // another player holds the lock for longer than `wait` (zero: one try, never waiting).
    SaveResult TrySave(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // TrySave waiting up to kLockWait; false after one line on standard error, also when
    // the lock stayed taken.
    bool Save();
    // Called while a save holds the lock, its temporary file written and not yet renamed
    // over the store: where a slow disk or a stopped player keeps a save.
    void SetInsideSave(std::function<void()> hook) { insideSave_ = std::move(hook); }

    // Scores outside the signed 32-bit range are refused: false, the store unchanged.
    bool AddScore(const std::string& leaderboardId, int64_t score);
    // False when the achievement was unlocked already.
    bool AddAchievement(const std::string& achievementId);
    // The highest score when descending, else the lowest; none before the first.
    std::optional<int64_t> BestScore(const std::string& leaderboardId, bool descending) const;

    // Appends one post to the posts file; imageName may be null. Only a regular file of
    // the folder is appended to: a FIFO, device or link at the name is refused, never
    // opened blocking or followed out of the folder. False after one line on standard
    // error.
    bool AppendPost(const std::string& text, const std::string* imageName) const;

    const std::map<std::string, SocialBoardScores>& Scores() const { return scores_; }
    const std::set<std::string>& Achievements() const { return achievements_; }
    const std::string& StorePath() const { return storePath_; }
    const std::string& PostsPath() const { return postsPath_; }

private:
    // Fills the store from the file's text; false with the line and the reason when
    // it is damaged, leaving the store partly filled.
    bool Parse(const std::string& text, unsigned& badLine, std::string& reason);
    std::string Serialize() const;
    // Writes text to the first free damaged-copy name beside the store file; its path,
    // or empty when none could be written.
    std::string KeepDamagedCopy(const std::string& text) const;
    // Load without the lines that say the store starts empty: a save merges into what it
    // reads. False, with the line said, when the file is there but cannot be read or kept.
    bool Read(bool saving);
    // A store file of more than kMaxStoreBytes: given a second name beside it, as a damaged
    // one is kept, without a byte of it read. False, with the line said, when no name
    // could be given.
    bool KeepOversized(bool saving);
    // The save proper, under the lock held on `folder`.
    SaveResult SaveLocked(int folder);
    // Removes what saves that never finished left in `folder`, which holds the lock.
    void RemoveAbandonedTemporaries(int folder) const;

    // Damaged-copy names tried before giving up.
    static constexpr unsigned kDamagedCopyNames = 100;

    std::string folder_;
    std::string storePath_;
    std::string postsPath_;
    std::map<std::string, SocialBoardScores> scores_;
    std::set<std::string> achievements_;
    // The damaged text last kept aside, so that a save that finds it still there replaces
    // it without keeping a second copy; the same for an oversized file, by its identity.
    std::string keptDamagedText_;
    std::optional<std::pair<uint64_t, uint64_t>> keptOversized_; // device and inode
    std::function<void()> insideSave_;
};

} // namespace Mox
