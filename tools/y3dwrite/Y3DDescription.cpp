#include "y3dwrite/Y3DDescription.h"

#include "y3dwrite/Y3DPayloadWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace Mox {

namespace {

struct KindName
{
    const char* name;
    uint16_t kind;
};

const KindName kKindNames[] = {
    {"scene", 0x11},
    {"group", 0x12},
    {"geometry", 0x13},
    {"camera", 0x14},
    {"mesh", 0x18},
    {"texture", 0x19},
    {"material", 0x21},
    {"physics-node", 0x100},
    {"box-shape", 0x200},
    {"sphere-shape", 0x300},
    {"cylinder-shape", 0x400},
    {"cone-shape", 0x500},
    {"convex-shape", 0x600},
    {"trimesh-shape", 0x700},
    {"hinge", 0x800},
    {"point", 0x900},
    {"font", 0x1000},
    {"script", 0x8000},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits a line into words; a word in double quotes may hold blanks and the escapes
// \\ \" \n \r \t \0 and \xHH. A '#' outside quotes starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t at = 0;
    while (at < line.size())
    {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++at;
            continue;
        }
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
                const int high = at + 1 < line.size() ? HexDigit(line[at + 1]) : -1;
                const int low = at + 2 < line.size() ? HexDigit(line[at + 2]) : -1;
                if (high < 0 || low < 0)
                {
                    error = "\\x needs two hex digits";
                    return false;
                }
                word.push_back(char(high * 16 + low));
                at += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + line[at];
                return false;
            }
        }
        ++at;
        words.push_back(word);
    }
    return true;
}

// Decimal with an optional sign, or hexadecimal after "0x"; the whole word must be the
// number. `lowest` is never below -2^63 + 1, so its magnitude fits.
bool ParseInteger(const std::string& word, long long lowest, unsigned long long highest,
                  long long& value)
{
    const bool negative = !word.empty() && word[0] == '-';
    const std::string digits = negative ? word.substr(1) : word;
    const bool hex =
        digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const char* first = digits.c_str() + (hex ? 2 : 0);
    // strtoull would take a sign or blanks of its own.
    if (HexDigit(*first) < 0 || (!hex && HexDigit(*first) > 9))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(first, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0')
        return false;
    if (negative)
    {
        if (magnitude > static_cast<unsigned long long>(-lowest))
            return false;
        value = -static_cast<long long>(magnitude);
        return true;
    }
    if (magnitude > highest)
        return false;
    value = static_cast<long long>(magnitude);
    return true;
}

bool ParseFloat(const std::string& word, float& value)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return errno == 0 && *end == '\0';
}

// Appends the values of one payload line; false with `error` set.
bool AddPayloadLine(const std::vector<std::string>& words, const std::string& baseFolder,
                    std::vector<uint8_t>& payload, std::string& error)
{
    const std::string& what = words[0];
    Y3DPayloadWriter out;
    if (what == "hex")
    {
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
            const int high = HexDigit(digits[index]);
            const int low = HexDigit(digits[index + 1]);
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
            if (!ParseFloat(words[index], value))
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
            if (!ParseInteger(words[index], type->lowest, type->highest, value))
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

} // namespace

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
    if (!ParseInteger(word, 0, 0xFFFF, value))
        return false;
    kind = uint16_t(value);
    return true;
}

bool Y3DParseDescription(const std::string& text, const std::string& baseFolder,
                         Y3DFolderSpec& folder, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    Y3DRecordSpec* record = nullptr;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber)
    {
        std::vector<std::string> words;
        std::string problem;
        if (!SplitWords(line, words, problem))
        {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        if (words.empty())
            continue;
        if (words[0] == "index")
        {
            if (words.size() != 1)
                problem = "index takes nothing";
            folder.writeIndex = true;
        }
        else if (words[0] == "file")
        {
            if (words.size() != 2 || words[1].empty())
                problem = "file takes one name";
            else
            {
                folder.files.push_back({words[1], {}});
                record = nullptr;
            }
        }
        else if (words[0] == "record")
        {
            Y3DRecordSpec parsed;
            if (folder.files.empty())
                problem = "record before any file line";
            else if (ParseRecordLine(words, parsed, problem))
            {
                folder.files.back().records.push_back(parsed);
                record = &folder.files.back().records.back();
            }
        }
        else if (!record)
            problem = "\"" + words[0] + "\" outside a record";
        else
            AddPayloadLine(words, baseFolder, record->payload, problem);
        if (!problem.empty())
        {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
    }
    return true;
}

} // namespace Mox
