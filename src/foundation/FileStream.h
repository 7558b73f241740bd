/*
 * FileStream implements IFileStream over a PosixFileStream that this header knows only by a
 * forward declaration, so including it leaves the platform headers out.
 */
#pragma once
#include "foundation/IFileStream.h"

#include <cstdio>
#include <memory>

namespace Mox {

// An incomplete type is enough for the unique_ptr member, because the destructor is defined out of
// line.
class PosixFileStream;

// The engine's file stream: forwards everything to the platform implementation.
class FileStream : public IFileStream
{
public:
    FileStream();
    ~FileStream() override; // in the .cpp, where PosixFileStream is complete

    bool Write(char const* bytes, unsigned int n) override;
    bool Read(char* out, unsigned int n) override;
    unsigned int GetPosition() override;
    bool SetPosition(unsigned int position) override;

    bool OpenRead(char const* path) override;
    bool OpenWrite(char const* path) override;
    bool ReadComplete(char const* path, CString& out) override;
    bool Close() override;
    // Adopt, Sync and ReadAt are not IFileStream overrides, so they are reachable only through a
    // FileStream itself.
    void Adopt(std::FILE* openFile);
    bool Sync();
    long long ReadAt(unsigned long long position, char* out, unsigned long long count);
    void ListDirectories(char const* path, Array<CString, false, false>& out) override;
    void ListFiles(char const* path, Array<CString, false, false>& out) override;
    void ListFilesRecursive(char const* path, Array<CString, false, false>& out) override;

    // Created in the constructor and destroyed with this object.
    std::unique_ptr<PosixFileStream> stream;
};

} // namespace Mox
