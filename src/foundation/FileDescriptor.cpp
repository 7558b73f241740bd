/*
 * Reset closes only non-negative descriptors, so -1 is never passed to close.
 */
#include "foundation/FileDescriptor.h"

#include <unistd.h>

namespace Mox {

void FileDescriptor::Reset(int descriptor)
{
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = descriptor;
}

} // namespace Mox
