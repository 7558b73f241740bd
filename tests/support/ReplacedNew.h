#pragma once

#include <cstddef>

namespace Mox::TestSupport {

// A test program that compiles ReplacedNew.cpp replaces the global operator new with one
// over malloc (so the sanitizer build still watches every block) that can count the bytes
// asked for and can be made to fail on demand, as a C++ allocation fails when memory runs
// out.

// The C++ allocation that comes after `after` more that succeed throws std::bad_alloc,
// once; a negative `after` lets every one through again. Main thread only.
void FailCxxAllocationAfter(int after);
// How many C++ allocations have been made to fail so far.
unsigned int FailedCxxAllocations();

// Starts counting, from 0, the bytes C++ allocations ask for.
void CountCxxAllocatedBytes();
// Stops counting and answers the bytes counted since CountCxxAllocatedBytes.
size_t CxxAllocatedBytesCounted();

} // namespace Mox::TestSupport
