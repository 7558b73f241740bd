#pragma once
#include "foundation/IStream.h"

namespace Mox {

// A stream over a growable byte buffer; writes insert at the position.
class MemoryStream : public IStream
{
public:
    MemoryStream();
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    bool Write(char const* bytes, unsigned int n) override;
    bool Read(char* out, unsigned int n) override;
    unsigned int GetPosition() override;
    // The end itself is refused, so an empty stream refuses every position.
    bool SetPosition(unsigned int newPosition) override;
    bool ReadString(CString& out) override;

    // Takes over bytes (made with new[], not this stream's buffer) as the whole contents.
    virtual void SetData(char* bytes, unsigned int n);

    char* buffer;          // owned, made with new[]
    unsigned int length;   // bytes in the stream
    unsigned int capacity; // size of buffer
    unsigned int position; // next byte to read, or where the next write inserts
};

} // namespace Mox
