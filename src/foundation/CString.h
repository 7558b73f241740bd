#pragma once
#include "foundation/Array.h"
#include <cstddef>
#include <cstdint>

namespace Mox {

// The engine's string: a heap buffer of exactly `length` + 1 bytes, NUL at
// `length`. Bytes are opaque and compared byte by byte; copies are deep and
// every change reallocates, trading speed for size.
class CString
{
public:
    CString();
    CString(const char* text);
    CString(const CString& other);
    ~CString();

    CString& operator=(const CString& other);

    // `text` may point into this string's own buffer.
    void Set(const char* text);
    void Set(const char* bytes, unsigned int count);

    void Add(char c);
    void Add(const char* text);
    void Add(const CString& other);

    unsigned int Length() const { return length; }
    char* Data() { return data; }
    char* Data() const { return data; }
    operator char*() { return data; }
    operator char*() const { return data; }
    // The caller keeps `index` <= `length`; `length` itself gives the NUL.
    char CharAt(unsigned int index) const { return data[index]; }

    bool IsEqual(const CString& other) const;
    bool IsEqual(const char* text) const;
    bool StartsWith(const char* prefix) const;
    bool EndsWith(const char* suffix) const;

    CString Substring(unsigned int start, unsigned int count) const;
    // Drops the leading and trailing runs of `c`; inner `c` bytes stay.
    CString Strip(char c) const;
    // Appends the non-empty pieces between delimiters to `out`, which is not
    // cleared; a text without the delimiter (even empty) is appended whole.
    void Split(Array<CString, false, false>& out, char delimiter) const;
    // Unsigned decimal with optional fraction; false leaves `value` untouched.
    bool TryParse(float& value) const;

    uint32_t length;
    char* data;

private:
    // Replaces the text with `head` followed by `tail`, copying both before
    // the old buffer goes, so either may point into it. A result longer than
    // the length field can hold is refused with a line, the text unchanged.
    void Assign(const char* head, uint32_t headLength, const char* tail, size_t tailLength);
};

} // namespace Mox
