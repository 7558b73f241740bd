#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

namespace Mox {

class MemoryStream;
struct SMediaFileInfo;

// Appends every record header of the entry's scene file, found by walking from one
// header to the next. A file that does not open leaves the entry empty; a header whose
// sizes cannot be walked, or whose step passes the 32-bit offsets, is refused with one
// line and ends the walk of that file.
void Y3DScanFile(const CString& mediaPath, SMediaFileInfo& entry);

// Reads the bytes of a prebuilt index ("out.indx") and appends its entries to `files`.
// A read that fails, or a count larger than the bytes left could hold, ends the reading
// and drops the entry being read; the entries read before stay. An entry whose file name
// could leave the media folder is read over and dropped.
void Y3DReadIndex(MemoryStream& index, Array<SMediaFileInfo*, true, true>& files);

// True when `name`, appended to the media path, stays inside the media folder: not
// absolute, no ".." component, no byte after an embedded zero. Sub-folders are allowed.
bool Y3DIsMediaName(const CString& name);

} // namespace Mox
