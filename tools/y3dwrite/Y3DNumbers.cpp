/*
 * Turns strings into checked integers and floats for the scene description reader. A word is
 * accepted only when all of it is one number inside the caller's range. Y3DHexDigit also checks
 * the first digit before strtoull runs.
 */
#include "y3dwrite/Y3DNumbers.h"

#include <cerrno>
#include <cstdlib>

namespace Mox {

int Y3DHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Y3DParseInteger(const std::string& word, long long lowest, unsigned long long highest,
                     long long& value)
{
    const bool negative = !word.empty() && word[0] == '-';
    const std::string digits = negative ? word.substr(1) : word;
    const bool hex =
        digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // An empty word, or a bare "-", leaves `first` on the terminator, and the digit check below
    // rejects it.
    const char* first = digits.c_str() + (hex ? 2 : 0);
    // strtoull would take a sign or blanks of its own.
    if (Y3DHexDigit(*first) < 0 || (!hex && Y3DHexDigit(*first) > 9))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(first, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0')
        return false;
    if (negative)
    {
        // Negating lowest fits because the header keeps it above -2^63. With lowest -128, "-129"
        // fails since 129 > 128. With lowest 0, only "-0" gets through, as 0.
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

bool Y3DParseFloat(const std::string& word, float& value)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return errno == 0 && *end == '\0';
}

} // namespace Mox
