/*
 * Groups every record of the index by name, appending in file order and then record order, so each
 * name's list stays sorted by (file, record). Find binary-searches that list from the caller's
 * reference and scans forward for the first kind in range. A caller can therefore step through all
 * matches by moving at.record past the last hit and searching again.
 */
#include "scenefile/Y3DNameIndex.h"
#include "scenefile/SMediaFileInfo.h"

#include <algorithm>
#include <tuple>

namespace Mox {

void Y3DNameIndex::Build(const Array<SMediaFileInfo*, true, true>& files)
{
    // Clearing first drops views into names of an earlier index before new ones are added.
    Clear();
    for (uint32_t fileIndex = 0; fileIndex < files.length; ++fileIndex)
    {
        const SMediaFileInfo& file = *files.data[fileIndex];
        for (uint32_t recordIndex = 0; recordIndex < file.kinds.length; ++recordIndex)
        {
            // Up to the first zero byte, as CString::IsEqual compares.
            byName_[std::string_view(file.names.data[recordIndex].Data())].push_back(
                {fileIndex, recordIndex, file.kinds.data[recordIndex]});
        }
    }
}

void Y3DNameIndex::Clear()
{
    byName_.clear();
}

bool Y3DNameIndex::Find(const CString& name, uint16_t firstKind, uint16_t lastKind,
                        Y3DRecordRef& at) const
{
    const auto found = byName_.find(std::string_view(name.Data()));
    if (found != byName_.end())
    {
        const std::vector<Entry>& records = found->second;
        // lower_bound relies on the list being sorted by (file, record), which Build's nested
        // loops give. For example, starting at {1,3}, the entries {0,5} and {1,2} are skipped, and
        // {1,3} itself can be returned.
        auto record = std::lower_bound(
            records.begin(), records.end(), at, [](const Entry& entry, const Y3DRecordRef& from) {
                return std::tie(entry.file, entry.record) < std::tie(from.file, from.record);
            });
        for (; record != records.end(); ++record)
        {
            // Entries of the right name but the wrong kind are passed over, so the scan may run to
            // the end of this name's list.
            if (record->kind >= firstKind && record->kind <= lastKind)
            {
                at.file = record->file;
                at.record = record->record;
                return true;
            }
        }
    }
    return false;
}

} // namespace Mox
