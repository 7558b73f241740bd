/*
 * Turns a line-based description text into a folder spec: files with their records, raw files,
 * settings text files, name uses, warnings and the index flag. Each line is split into words and
 * dispatched by its first word. Statements and typed-record heads end the block before them, and
 * other lines feed whichever block is open, as payload values, settings text or typed-record
 * lines. A typed record's payload is encoded only when its block ends, at the next statement or at
 * the end of the text. Any error stops the parse at once and carries the number of the line that
 * caused it.
 */
#include "y3dwrite/Y3DDescription.h"

#include "scenefile/Y3DRecordKinds.h"
#include "y3dwrite/Y3DNumbers.h"
#include "y3dwrite/Y3DPayloadWriter.h"
#include "y3dwrite/Y3DTypedRecords.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace Mox {

namespace {

struct KindName
{
    const char* name;
    uint16_t kind;
};

// These are the kind names a record line may use. Any other kind must be given as a number (see
// Y3DParseKind).
const KindName kKindNames[] = {
    {"scene", kY3DScene},
    {"group", kY3DGroupNode},
    {"geometry", kY3DGeometryNode},
    {"camera", kY3DCameraNode},
    {"mesh", kY3DMesh},
    {"texture", kY3DTexture},
    {"material", kY3DMaterial},
    {"physics-node", kY3DPhysicsNode},
    {"box-shape", kY3DBoxShape},
    {"sphere-shape", kY3DSphereShape},
    {"cylinder-shape", kY3DCylinderShape},
    {"cone-shape", kY3DConeShape},
    {"convex-shape", kY3DConvexShape},
    {"trimesh-shape", kY3DTriangleMeshShape},
    {"hinge", kY3DHingeConstraint},
    {"point", kY3DPointConstraint},
    {"font", kY3DFont},
    {"script", kY3DScriptChunk},
};

// Splits a line into words; a word in double quotes may hold blanks and the escapes
// \\ \" \n \r \t \0 and \xHH. A '#' outside quotes starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t at = 0;
    while (at < line.size())
    {
        const char c = line[at];
        // Carriage returns count as blanks, so a line ending in CRLF splits like one ending in LF.
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++at;
            continue;
        }
        // '#' ends the line only where a word would start; in a#b it stays part of the word.
        if (c == '#')
            break;
        std::string word;
        if (c != '"')
        {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                word.push_back(line[at++]);
            words.push_back(word);
            continue;
        }
        // A quoted word ends at its closing quote even if letters follow, so "ab"cd gives two
        // words. "" gives an empty word, which callers that check words[1].empty() refuse.
        for (++at;; ++at)
        {
            if (at >= line.size())
            {
                error = "unterminated string";
                return false;
            }
            if (line[at] == '"')
                break;
            if (line[at] != '\\')
            {
                word.push_back(line[at]);
                continue;
            }
            if (++at >= line.size())
            {
                error = "unterminated string";
                return false;
            }
            switch (line[at])
            {
            case '\\':
                word.push_back('\\');
                break;
            case '"':
                word.push_back('"');
                break;
            case 'n':
                word.push_back('\n');
                break;
            case 'r':
                word.push_back('\r');
                break;
            case 't':
                word.push_back('\t');
                break;
            case '0':
                word.push_back('\0');
                break;
            case 'x':
            {
                const int high = at + 1 < line.size() ? Y3DHexDigit(line[at + 1]) : -1;
                const int low = at + 2 < line.size() ? Y3DHexDigit(line[at + 2]) : -1;
                if (high < 0 || low < 0)
                {
                    error = "\\x needs two hex digits";
                    return false;
                }
                // \x41 yields 4 * 16 + 1 = 65. at then rests on the second digit, and the loop's
                // ++at moves past it.
                word.push_back(char(high * 16 + low));
                at += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + line[at];
                return false;
            }
        }
        // Steps past the closing quote.
        ++at;
        words.push_back(word);
    }
    return true;
}

// Appends the values of one payload line; false with `error` set.
bool AddPayloadLine(const std::vector<std::string>& words, const std::string& baseFolder,
                    std::vector<uint8_t>& payload, std::string& error)
{
    // words is never empty here, because the caller skips blank lines. Values are built in a
    // separate writer and appended only at the end, so a line that fails partway adds no bytes to
    // the payload.
    const std::string& what = words[0];
    Y3DPayloadWriter out;
    if (what == "hex")
    {
        // All hex words are joined first, so "hex 12 34" and "hex 1234" give the same bytes, and a
        // byte may even be split across two words. "hex 0A B" has three digits and is refused.
        std::string digits;
        for (size_t index = 1; index < words.size(); ++index)
            digits += words[index];
        if (digits.size() % 2 != 0)
        {
            error = "hex needs whole bytes";
            return false;
        }
        for (size_t index = 0; index < digits.size(); index += 2)
        {
            const int high = Y3DHexDigit(digits[index]);
            const int low = Y3DHexDigit(digits[index + 1]);
            if (high < 0 || low < 0)
            {
                error = "not a hex byte: " + digits.substr(index, 2);
                return false;
            }
            out.U8(uint8_t(high * 16 + low));
        }
    }
    else if (what == "text" || what == "string")
    {
        // "text" writes each word's bytes with nothing between them. "string" hands each word to
        // the writer's String.
        for (size_t index = 1; index < words.size(); ++index)
        {
            if (what == "string")
                out.String(words[index]);
            else
                out.Bytes(words[index].data(), words[index].size());
        }
    }
    else if (what == "include")
    {
        if (words.size() != 2)
        {
            error = "include takes one path";
            return false;
        }
        // A path that starts with '/' is used as it stands; any other path is taken relative to
        // baseFolder. The whole file becomes out's bytes, which are still empty at this point.
        const std::string path =
            words[1].size() > 0 && words[1][0] == '/' ? words[1] : baseFolder + "/" + words[1];
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            error = "cannot read \"" + path + "\"";
            return false;
        }
        out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    else if (what == "f32")
    {
        for (size_t index = 1; index < words.size(); ++index)
        {
            float value;
            if (!Y3DParseFloat(words[index], value))
            {
                error = "not a float: " + words[index];
                return false;
            }
            out.F32(value);
        }
    }
    else
    {
        struct IntegerType
        {
            const char* name;
            long long lowest;
            unsigned long long highest;
            int bytes;
        };
        static const IntegerType types[] = {
            {"u8", 0, 0xFF, 1},        {"i8", -0x80, 0x7F, 1},
            {"u16", 0, 0xFFFF, 2},     {"i16", -0x8000, 0x7FFF, 2},
            {"u32", 0, 0xFFFFFFFF, 4}, {"i32", -0x80000000LL, 0x7FFFFFFF, 4},
        };
        const IntegerType* type = nullptr;
        for (const IntegerType& candidate : types)
            if (what == candidate.name)
                type = &candidate;
        if (!type)
        {
            error = "unknown line \"" + what + "\"";
            return false;
        }
        for (size_t index = 1; index < words.size(); ++index)
        {
            long long value;
            // Y3DParseInteger holds the value to the type's range, so "u8 256" fails instead of
            // wrapping.
            if (!Y3DParseInteger(words[index], type->lowest, type->highest, value))
            {
                error = "not a " + what + " value: " + words[index];
                return false;
            }
            // Two's complement bytes, low first, whatever the sign.
            for (int byte = 0; byte < type->bytes; ++byte)
                out.U8(uint8_t((unsigned long long)value >> (8 * byte)));
        }
    }
    payload.insert(payload.end(), out.bytes.begin(), out.bytes.end());
    return true;
}

bool ParseRecordLine(const std::vector<std::string>& words, Y3DRecordSpec& record,
                     std::string& error)
{
    if (words.size() < 3)
    {
        error = "record needs a kind and a name";
        return false;
    }
    if (!Y3DParseKind(words[1], record.kind))
    {
        error = "unknown record kind \"" + words[1] + "\"";
        return false;
    }
    record.name = words[2];
    bool compress = false;
    bool scramble = false;
    // Options may come in any order and may repeat. Any word other than compress or scramble is
    // refused.
    for (size_t index = 3; index < words.size(); ++index)
    {
        if (words[index] == "compress")
            compress = true;
        else if (words[index] == "scramble")
            scramble = true;
        else
        {
            error = "unknown record option \"" + words[index] + "\"";
            return false;
        }
    }
    // Only compressed bytes are ever scrambled, so scrambling implies compression.
    record.storage = scramble   ? Y3DStorage::Scrambled
                     : compress ? Y3DStorage::Compressed
                                : Y3DStorage::Plain;
    return true;
}

// "script NAME [plain] [compress]": a script chunk, compressed and scrambled unless "plain",
// whose source follows as payload lines. "compress" scrambles as well (Y3DWriter).
bool ParseScriptLine(const std::vector<std::string>& words, Y3DRecordSpec& record,
                     std::string& error)
{
    if (words.size() < 2)
    {
        error = "script needs a name";
        return false;
    }
    record.kind = kY3DScriptChunk;
    record.name = words[1];
    record.storage = Y3DStorage::Scrambled;
    // Options apply in order, so the last one wins: "plain compress" gives Compressed and
    // "compress plain" gives Plain.
    for (size_t index = 2; index < words.size(); ++index)
    {
        if (words[index] == "plain")
            record.storage = Y3DStorage::Plain;
        else if (words[index] == "compress")
            record.storage = Y3DStorage::Compressed;
        else
        {
            error = "unknown script option \"" + words[index] + "\"";
            return false;
        }
    }
    return true;
}

// A line inside a "settings" block: "set KEY VALUE" writes the line "KEY = VALUE",
// "text WORD..." the words' bytes as they stand (so odd line ends can be written too).
bool AddSettingsLine(const std::vector<std::string>& words, std::string& text, std::string& error)
{
    if (words[0] == "set")
    {
        if (words.size() != 3)
        {
            error = "set takes a key and a value";
            return false;
        }
        // "set speed 2" appends "speed = 2" and a newline. "text" words are joined with no
        // separator and no line end.
        text += words[1] + " = " + words[2] + "\n";
        return true;
    }
    if (words[0] == "text")
    {
        for (size_t index = 1; index < words.size(); ++index)
            text += words[index];
        return true;
    }
    error = "unknown settings line \"" + words[0] + "\"";
    return false;
}

} // namespace

// Names are tried first. Any other word must parse as an integer from 0 to 0xFFFF, so kinds
// without a name can still be written.
bool Y3DParseKind(const std::string& word, uint16_t& kind)
{
    for (const KindName& named : kKindNames)
    {
        if (word == named.name)
        {
            kind = named.kind;
            return true;
        }
    }
    long long value;
    if (!Y3DParseInteger(word, 0, 0xFFFF, value))
        return false;
    kind = uint16_t(value);
    return true;
}

namespace {

// The names the record's lines used, marked with the line and the record that used them.
void TakeNameUses(Y3DTypedRecord& typed, const std::string& user, const std::string& source,
                  int line, std::vector<Y3DNameUse>& uses)
{
    // Only the entries this call appended are stamped, counted from the size before the call, so
    // uses from earlier lines keep their own line and record.
    const size_t first = uses.size();
    typed.TakeNameUses(uses);
    for (size_t index = first; index < uses.size(); ++index)
    {
        uses[index].line = line;
        uses[index].user = user;
        uses[index].source = source;
    }
}

} // namespace

bool Y3DParseDescription(const std::string& text, const std::string& baseFolder,
                         Y3DFolderSpec& folder, std::string& error, const std::string& sourceName)
{
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    // Points at the last record pushed into the current file. It is set by each record, script or
    // typed head and cleared by file, raw and settings lines, so payload lines after those lines
    // are refused rather than joining an older record.
    Y3DRecordSpec* record = nullptr;
    // The text file a "settings" block is writing, until the next statement.
    Y3DTextFileSpec* textFile = nullptr;
    // A typed record's payload is encoded into `record` once its block has ended.
    std::unique_ptr<Y3DTypedRecord> typed;
    // Each description starts files of its own: its records never join another's file.
    bool fileStarted = false;
    // Returns false so that callers can write return fail(...).
    const auto fail = [&](const std::string& problem) {
        error = "line " + std::to_string(lineNumber) + ": " + problem;
        return false;
    };
    // Finish writes the payload into the record the typed block started. With no block open there
    // is nothing to finish, and typed is reset either way.
    const auto endTyped = [&](std::string& problem) {
        const bool finished = !typed || typed->Finish(record->payload, problem);
        typed.reset();
        return finished;
    };
    while (std::getline(lines, line))
    {
        ++lineNumber;
        std::vector<std::string> words;
        std::string problem;
        if (!SplitWords(line, words, problem))
            return fail(problem);
        if (words.empty())
            continue;
        const std::string& first = words[0];
        const bool typedStart = Y3DIsTypedRecordStart(first);
        const bool statement = first == "index" || first == "file" || first == "raw" ||
                               first == "record" || first == "script" || first == "settings";
        // The block before is finished before this line is handled. Its errors therefore carry
        // this line's number, and record still points at its record when Finish writes, before the
        // push_back below can reallocate the records vector.
        if ((statement || typedStart) && !endTyped(problem))
            return fail(problem);
        // Any statement or typed head also ends a settings block.
        if (statement || typedStart)
            textFile = nullptr;

        if (first == "settings")
        {
            if (words.size() != 2 || words[1].empty())
                problem = "settings takes one name";
            else
            {
                folder.textFiles.push_back({words[1], {}});
                textFile = &folder.textFiles.back();
                // record is cleared so that payload lines after this block ends, at an "index"
                // line for instance, are refused as outside a record.
                record = nullptr;
            }
        }
        else if (textFile)
            AddSettingsLine(words, textFile->text, problem);
        else if (first == "index")
        {
            if (words.size() != 1)
                problem = "index takes nothing";
            folder.writeIndex = true;
        }
        else if (first == "file" || first == "raw")
        {
            // Only a well-formed line can match an earlier file. A repeat stops the parse with the
            // place of the first block, naming its source when it has one.
            const Y3DFileSpec* earlier = nullptr;
            for (const Y3DFileSpec& file : folder.files)
                if (words.size() == 2 && file.name == words[1])
                    earlier = &file;
            if (words.size() != 2 || words[1].empty())
                problem = first + " takes one name";
            // Written twice, the second would replace the first, whose records the index
            // would still list.
            else if (earlier)
                problem = "file \"" + words[1] + "\" is started a second time (first at " +
                          (earlier->source.empty() ? "" : earlier->source + " ") + "line " +
                          std::to_string(earlier->line) + "): give each file one block";
            else
            {
                folder.files.push_back({words[1], {}});
                // A raw file gathers its payload lines in its own bytes rather than in records.
                folder.files.back().raw = first == "raw";
                folder.files.back().source = sourceName;
                folder.files.back().line = lineNumber;
                record = nullptr;
                fileStarted = true;
            }
        }
        else if (fileStarted && folder.files.back().raw && (statement || typedStart))
            problem = first + " inside a raw file";
        else if ((statement || typedStart) && !fileStarted)
            problem = first + " before any file line";
        else if (first == "record" || first == "script")
        {
            Y3DRecordSpec parsed;
            const bool parsedOk = first == "record" ? ParseRecordLine(words, parsed, problem)
                                                    : ParseScriptLine(words, parsed, problem);
            if (parsedOk)
            {
                parsed.source = sourceName;
                parsed.line = lineNumber;
                // The record is pushed before its payload lines, which then append through record.
                folder.files.back().records.push_back(parsed);
                record = &folder.files.back().records.back();
            }
        }
        else if (typedStart)
        {
            Y3DRecordSpec parsed;
            // The typed block is built from the head line, and only a non-null block adds a
            // record; its later lines go to AddLine until the next statement.
            typed = Y3DStartTypedRecord(words, baseFolder, parsed, problem);
            if (typed)
            {
                parsed.source = sourceName;
                parsed.line = lineNumber;
                folder.files.back().records.push_back(parsed);
                record = &folder.files.back().records.back();
            }
        }
        else if (fileStarted && folder.files.back().raw)
            AddPayloadLine(words, baseFolder, folder.files.back().bytes, problem);
        else if (!record)
            problem = "\"" + first + "\" outside a record";
        else if (typed)
        {
            typed->AddLine(words, problem);
            // Names that this line used are stamped with this line number and the record's name.
            TakeNameUses(*typed, record->name, sourceName, lineNumber, folder.nameUses);
        }
        else
        {
            // The check looks only at the first payload line of a script record, the one written
            // while the payload was still empty. It adds a warning and does not stop the parse.
            const bool wasEmpty = record->payload.empty();
            AddPayloadLine(words, baseFolder, record->payload, problem);
            // The player reads a .lua file past a first line of "#" (a "#!" line), but loads
            // a script record as it stands, and Lua stops at the "#".
            if (problem.empty() && wasEmpty && record->kind == kY3DScriptChunk &&
                !record->payload.empty() && record->payload[0] == '#')
                folder.warnings.push_back(
                    Y3DPlace(sourceName, lineNumber) + "script \"" + record->name +
                    "\" starts with \"#\", which the player does not load in a script record "
                    "(unexpected symbol near '#'); only a .lua file may start so");
        }
        if (!problem.empty())
            return fail(problem);
    }
    std::string problem;
    // The last typed block has no statement after it, so it is finished here, and any error in it
    // carries the number of the text's last line.
    if (!endTyped(problem))
        return fail(problem);
    return true;
}

} // namespace Mox
