#pragma once
#include "foundation/IFileStream.h"

#include <cstdio>

namespace Mox {

// File stream over stdio files and POSIX directory listings.
class PosixFileStream : public IFileStream
{
public:
    PosixFileStream() = default;
    ~PosixFileStream() override;
    PosixFileStream(const PosixFileStream&) = delete;
    PosixFileStream& operator=(const PosixFileStream&) = delete;

    bool Write(char const* bytes, unsigned int n) override;
    bool Read(char* out, unsigned int n) override;
    unsigned int GetPosition() override;
    bool SetPosition(unsigned int position) override;

    bool OpenRead(char const* path) override;
    bool OpenWrite(char const* path) override;
    bool ReadComplete(char const* path, CString& out) override;
    bool Close() override;
    // Takes over a file opened elsewhere, closing any open one first; the stream owns it.
    void Adopt(std::FILE* openFile);
    // Hands buffered bytes to the system and waits until the disk holds them.
    bool Sync();
    // Reads up to `count` bytes at `position` of an open file without moving its position
    // or using its buffer: the number read, 0 at the end, -1 on an error or with no file.
    long long ReadAt(unsigned long long position, char* out, unsigned long long count);
    void ListDirectories(char const* path, Array<CString, false, false>& out) override;
    void ListFiles(char const* path, Array<CString, false, false>& out) override;
    void ListFilesRecursive(char const* path, Array<CString, false, false>& out) override;

    // The open file, owned; null when none is open.
    FILE* file = nullptr;
};

} // namespace Mox
