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
    void ListDirectories(char const* path, Array<CString, false, false>& out) override;
    void ListFiles(char const* path, Array<CString, false, false>& out) override;
    void ListFilesRecursive(char const* path, Array<CString, false, false>& out) override;

    // The open file, owned; null when none is open.
    FILE* file = nullptr;
};

} // namespace Mox
