/*
 * Prints a record's refusal as one stdout line: the prefix with the record's name, the
 * printf-formatted reason, then a newline.
 */
#include "scenefile/Y3DRecordError.h"

#include <cstdarg>
#include <cstdio>

namespace Mox {

void Y3DRecordError(const CString& record, const char* format, ...)
{
    std::printf("ERROR | y3d: record \"%s\": ", record.Data());
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
}

} // namespace Mox
