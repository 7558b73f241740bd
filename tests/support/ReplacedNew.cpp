#include "support/ReplacedNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace Mox::TestSupport {

namespace {

// Main thread only, as the scripts that arm it. Negative: no allocation is to fail.
int successesLeft = -1;
unsigned int failures = 0;
// Any thread may allocate while bytes are counted.
std::atomic<size_t> bytesCounted{0};
std::atomic<bool> countingBytes{false};

void* Allocate(std::size_t size)
{
    if (successesLeft == 0)
    {
        successesLeft = -1;
        ++failures;
        throw std::bad_alloc();
    }
    if (successesLeft > 0)
        --successesLeft;
    // malloc, so that the sanitizer build still watches every block.
    if (void* block = std::malloc(size == 0 ? 1 : size))
    {
        if (countingBytes)
            bytesCounted += size;
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

void FailCxxAllocationAfter(int after)
{
    successesLeft = after < 0 ? -1 : after;
}

unsigned int FailedCxxAllocations()
{
    return failures;
}

void CountCxxAllocatedBytes()
{
    bytesCounted = 0;
    countingBytes = true;
}

size_t CxxAllocatedBytesCounted()
{
    countingBytes = false;
    return bytesCounted;
}

} // namespace Mox::TestSupport

// Every plain form that the engine and the standard library call is replaced, not only the
// first: the sanitizer build has its own of each, and reports a block that one of its forms
// made and free below released as a mismatch.
void* operator new(std::size_t size)
{
    return Mox::TestSupport::Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Mox::TestSupport::Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Mox::TestSupport::Allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Mox::TestSupport::Allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// These replacements hand out malloc's blocks, so free is their match; GCC cannot see that
// the replacements belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop
