/*
 * Implements the file stream on a stdio FILE plus POSIX folder reading. IStream's typed reads and
 * writes reach the file through Read and Write, which fail whenever no file is open. OpenRead,
 * OpenWrite, ReadComplete and Adopt each close the previous file first, so the stream holds at
 * most one file. All three listings share ReadSortedEntries, which reads a folder whole and sorts
 * it before any filtering.
 */
#include "foundation/PosixFileStream.h"
#include "foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Mox {

namespace {

struct FolderEntry
{
    std::string name;
    bool isDirectory;
};

bool IsDirectory(char const* folder, dirent const& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    // Some filesystems leave the type out. lstat, not stat: a link to a folder stays a
    // link, so the recursive walk can never loop.
    std::string path = std::string(folder) + "/" + entry.d_name;
    struct stat info;
    // A link is never a folder here, so the listings put a link to a folder among the files and
    // the recursive walk never enters it.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The whole folder is read and closed before anything is walked, so a deep walk holds
// no descriptors. Sorted so the order does not depend on the filesystem.
std::vector<FolderEntry> ReadSortedEntries(char const* path)
{
    std::vector<FolderEntry> entries;
    DIR* folder = opendir(path);
    if (!folder)
        return entries;
    while (dirent* entry = readdir(folder))
        entries.push_back({entry->d_name, IsDirectory(path, *entry)});
    closedir(folder);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        // strcmp compares bytes as unsigned values, so "Zeta" sorts before "alpha".
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return entries;
}

void Append(Array<CString, false, false>& out, const std::string& name)
{
    CString text(name.c_str());
    out.Add(text);
}

} // namespace

PosixFileStream::~PosixFileStream()
{
    Close();
}

bool PosixFileStream::Write(char const* bytes, unsigned int n)
{
    return file && std::fwrite(bytes, 1, n, file) == n;
}

bool PosixFileStream::Read(char* out, unsigned int n)
{
    // A short read also fails, though fread may already have filled part of out and moved the
    // position.
    return file && std::fread(out, 1, n, file) == n;
}

unsigned int PosixFileStream::GetPosition()
{
    if (!file)
        return 0;
    long position = std::ftell(file);
    return position < 0 ? 0 : static_cast<unsigned int>(position);
}

bool PosixFileStream::SetPosition(unsigned int position)
{
    return file && std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

bool PosixFileStream::OpenRead(char const* path)
{
    Close();
    bool notRegular = false;
    file = OpenRegularFile(path, notRegular);
    // Only a non-regular file is reported; a plain open failure returns false without a message.
    if (notRegular)
        std::printf("ERROR: \"%s\" is not a regular file; skipped\n", path);
    return file != nullptr;
}

bool PosixFileStream::OpenWrite(char const* path)
{
    Close();
    file = std::fopen(path, "wb");
    return file != nullptr;
}

bool PosixFileStream::ReadComplete(char const* path, CString& out)
{
    if (!OpenRead(path))
        return false;
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long size = std::ftell(file);
    // The text and its NUL must fit a CString's 32-bit length.
    if (size < 0 || static_cast<unsigned long>(size) >= UINT_MAX)
        return false;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    unsigned int byteCount = static_cast<unsigned int>(size);
    std::unique_ptr<char[]> bytes(new char[byteCount]);
    // Any failed step returns false with the file still open; an empty file reads zero bytes and
    // sets out empty.
    if (!Read(bytes.get(), byteCount))
        return false;
    out.Set(bytes.get(), byteCount);
    return true;
}

bool PosixFileStream::Close()
{
    if (!file)
        return true;
    // fclose flushes first and reports a failed flush, e.g. a full disk.
    bool closed = std::fclose(file) == 0;
    // Cleared even when fclose fails, since the FILE is gone either way and must not be closed
    // twice.
    file = nullptr;
    return closed;
}

void PosixFileStream::Adopt(std::FILE* openFile)
{
    Close();
    file = openFile;
}

long long PosixFileStream::ReadAt(unsigned long long position, char* out, unsigned long long count)
{
    if (!file || position > static_cast<unsigned long long>(LLONG_MAX))
        return -1;
    // Capped at SSIZE_MAX because pread reports its count as ssize_t, so a larger request gets a
    // short count.
    const size_t wanted = static_cast<size_t>(std::min<unsigned long long>(count, SSIZE_MAX));
    for (;;)
    {
        // pread reads the descriptor, so bytes still in the stdio buffer from Write are not seen
        // until flushed. A call interrupted by a signal is retried.
        const ssize_t got = pread(fileno(file), out, wanted, static_cast<off_t>(position));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool PosixFileStream::Sync()
{
    // fflush must come first: fsync only covers bytes already handed to the system.
    return file && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

void PosixFileStream::ListDirectories(char const* path, Array<CString, false, false>& out)
{
    for (const FolderEntry& entry : ReadSortedEntries(path))
        if (entry.isDirectory && entry.name[0] != '.')
            Append(out, entry.name);
}

void PosixFileStream::ListFiles(char const* path, Array<CString, false, false>& out)
{
    for (const FolderEntry& entry : ReadSortedEntries(path))
        if (!entry.isDirectory)
            Append(out, entry.name);
}

void PosixFileStream::ListFilesRecursive(char const* path, Array<CString, false, false>& out)
{
    for (const FolderEntry& entry : ReadSortedEntries(path))
    {
        // Bare names of files here and of whole subtrees share one byte-wise order: "a.txt",
        // folder "b" holding "x.txt", then "c.txt" give "a.txt", "x.txt", "c.txt".
        if (!entry.isDirectory)
            Append(out, entry.name);
        else if (entry.name[0] != '.')
            ListFilesRecursive((std::string(path) + "/" + entry.name).c_str(), out);
    }
}

} // namespace Mox
