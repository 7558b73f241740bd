#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "foundation/IStream.h"

namespace Mox {

// A stream over one file at a time, plus the folder listings the loaders need.
class IFileStream : public IStream
{
public:
    // Both opens close what was open first; a failed open leaves the stream closed.
    virtual bool OpenRead(char const* path) = 0;
    virtual bool OpenWrite(char const* path) = 0;
    // The whole file as text, NULs inside kept; the file stays open at its end.
    virtual bool ReadComplete(char const* path, CString& out) = 0;
    // False when buffered bytes could not be flushed or the file could not be closed,
    // so a full disk is never taken for a saved file. True when nothing was open.
    virtual bool Close() = 0;

    // Listings append to out, never clear it, and come back sorted byte-wise within each
    // folder, so later "first match wins" lookups do not depend on the filesystem.
    // Names beginning with "." are never listed as directories nor walked into.
    virtual void ListDirectories(char const* path, Array<CString, false, false>& out) = 0;
    virtual void ListFiles(char const* path, Array<CString, false, false>& out) = 0;
    // Bare file names of path and, at their sorted place, of its subfolders.
    virtual void ListFilesRecursive(char const* path, Array<CString, false, false>& out) = 0;
};

} // namespace Mox
