#pragma once
#include "y3dwrite/Y3DWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mox {

// A record of the description written from typed lines (a scene, node, mesh, material,
// texture, font or physics block) rather than from raw payload lines. docs/scene-description.md
// lists the lines.
class Y3DTypedRecord
{
public:
    virtual ~Y3DTypedRecord() = default;
    // One line of the block; false with `error` when it cannot be taken.
    virtual bool AddLine(const std::vector<std::string>& words, std::string& error) = 0;
    // Encodes the payload once the block has ended.
    virtual bool Finish(std::vector<uint8_t>& payload, std::string& error) = 0;

    // Moves the names of other records that the lines so far used onto `uses`.
    void TakeNameUses(std::vector<Y3DNameUse>& uses);

protected:
    void UseNames(Y3DNameKind kind, std::vector<std::string>::const_iterator first,
                  std::vector<std::string>::const_iterator last);
    void UseName(Y3DNameKind kind, const std::string& name);

private:
    std::vector<Y3DNameUse> nameUses_;
};

// Whether a line starting with `word` opens a typed record.
bool Y3DIsTypedRecordStart(const std::string& word);

// Opens the typed record of the line `words` (for which Y3DIsTypedRecordStart holds):
// fills the record's kind, name and storage and answers the block's reader; null with
// `error` when the line is malformed. `baseFolder` resolves relative file names.
std::unique_ptr<Y3DTypedRecord> Y3DStartTypedRecord(const std::vector<std::string>& words,
                                                    const std::string& baseFolder,
                                                    Y3DRecordSpec& record, std::string& error);

} // namespace Mox
