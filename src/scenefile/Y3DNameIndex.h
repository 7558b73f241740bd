#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Mox {

struct SMediaFileInfo;

// Where a record sits in the index: entry `file` of `files`, record `record` of it.
struct Y3DRecordRef
{
    uint32_t file = 0;
    uint32_t record = 0;
};

// The records of the media index grouped by name, each group in index order, so that a
// lookup costs the records of one name instead of a walk over every record. Built once
// from the finished index and rebuilt whenever the index is; it refers to the index's own
// names, so it is cleared before they go.
class Y3DNameIndex
{
public:
    void Build(const Array<SMediaFileInfo*, true, true>& files);
    void Clear();

    // The first record at or after `at` named `name` (compared as the engine compares
    // names: up to the first zero byte) with a kind from `firstKind` to `lastKind`; `at`
    // is left on it. False when there is none.
    bool Find(const CString& name, uint16_t firstKind, uint16_t lastKind, Y3DRecordRef& at) const;

private:
    struct Entry
    {
        uint32_t file;
        uint32_t record;
        uint16_t kind;
    };
    // Each name's records, in index order, by the name as the index holds it.
    std::unordered_map<std::string_view, std::vector<Entry>> byName_;
};

} // namespace Mox
