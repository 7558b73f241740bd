#pragma once
#include "foundation/CString.h"

namespace Mox {

// Prints the one line with which a record that is there but cannot be used is refused:
// "ERROR | y3d: record \"NAME\": " and then the reason.
void Y3DRecordError(const CString& record, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

} // namespace Mox
