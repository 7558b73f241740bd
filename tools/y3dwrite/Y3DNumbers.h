#pragma once
#include <string>

namespace Mox {

// Decimal with an optional sign, or hexadecimal after "0x"; the whole word must be the
// number, within lowest..highest. `lowest` is never below -2^63 + 1.
bool Y3DParseInteger(const std::string& word, long long lowest, unsigned long long highest,
                     long long& value);

// A float in C notation; the whole word must be the number.
bool Y3DParseFloat(const std::string& word, float& value);

// The value of a hexadecimal digit, or -1.
int Y3DHexDigit(char c);

} // namespace Mox
