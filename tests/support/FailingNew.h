#pragma once

namespace Mox::TestSupport {

// A test program that compiles FailingNew.cpp replaces the global operator new with one
// that can be made to fail on demand, as a C++ allocation fails when memory runs out.
// The C++ allocation that comes after `after` more that succeed throws std::bad_alloc,
// once; a negative `after` lets every one through again.
void FailCxxAllocationAfter(int after);
// How many C++ allocations have been made to fail so far.
unsigned int FailedCxxAllocations();

} // namespace Mox::TestSupport
