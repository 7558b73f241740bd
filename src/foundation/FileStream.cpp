/*
 * Each FileStream method passes its arguments straight to the PosixFileStream made in the
 * constructor and returns that object's result unchanged. What happens on a failed open, a bad
 * path or a closed file is therefore decided by PosixFileStream alone.
 */
#include "foundation/FileStream.h"

#include "foundation/PosixFileStream.h"

namespace Mox {

FileStream::FileStream() : stream(std::make_unique<PosixFileStream>())
{}

// Destroying the unique_ptr needs the full PosixFileStream type, which is complete only in this
// file.
FileStream::~FileStream() = default;

bool FileStream::Write(char const* bytes, unsigned int n)
{
    return stream->Write(bytes, n);
}

bool FileStream::Read(char* out, unsigned int n)
{
    return stream->Read(out, n);
}

unsigned int FileStream::GetPosition()
{
    return stream->GetPosition();
}

bool FileStream::SetPosition(unsigned int position)
{
    return stream->SetPosition(position);
}

bool FileStream::OpenRead(char const* path)
{
    return stream->OpenRead(path);
}

bool FileStream::OpenWrite(char const* path)
{
    return stream->OpenWrite(path);
}

bool FileStream::ReadComplete(char const* path, CString& out)
{
    return stream->ReadComplete(path, out);
}

bool FileStream::Close()
{
    return stream->Close();
}

// AtomicFileSave::Open hands its fdopen stream in here after releasing the descriptor, so that
// this stream alone closes the file.
void FileStream::Adopt(std::FILE* openFile)
{
    stream->Adopt(openFile);
}

long long FileStream::ReadAt(unsigned long long position, char* out, unsigned long long count)
{
    return stream->ReadAt(position, out, count);
}

// AtomicFileSave::Commit calls this before Close and the rename, so the bytes are on disk first.
bool FileStream::Sync()
{
    return stream->Sync();
}

void FileStream::ListDirectories(char const* path, Array<CString, false, false>& out)
{
    stream->ListDirectories(path, out);
}

void FileStream::ListFiles(char const* path, Array<CString, false, false>& out)
{
    stream->ListFiles(path, out);
}

void FileStream::ListFilesRecursive(char const* path, Array<CString, false, false>& out)
{
    stream->ListFilesRecursive(path, out);
}

} // namespace Mox
