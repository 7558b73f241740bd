/*
 * Replaces every global new and delete form so that a test can make one C++ allocation throw
 * std::bad_alloc on demand. FailCxxAllocationAfter arms a countdown that Allocate consumes. Each
 * new form, nothrow ones included, goes through Allocate, and each delete frees with std::free to
 * match its malloc.
 */
#include "support/FailingNew.h"

#include <cstdlib>
#include <new>

namespace Mox::TestSupport {

namespace {

// Main thread only, as the scripts that arm it. Negative: no allocation is to fail.
int successesLeft = -1;
unsigned int failures = 0;

void* Allocate(std::size_t size)
{
    // Reaching zero fails this one allocation and disarms at once. For example, after 2 lets two
    // succeed, the third throws, and the fourth succeeds again.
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
        return block;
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

} // namespace Mox::TestSupport

void* operator new(std::size_t size)
{
    return Mox::TestSupport::Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Mox::TestSupport::Allocate(size);
}

// The nothrow forms turn an armed failure into a null return instead of an exception.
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
