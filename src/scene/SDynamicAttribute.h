#pragma once
#include "foundation/CString.h"
#include <cstdint>

namespace Mox {

// A named, typed value that a node carries from its scene file and that
// scripts read and write. The value lives on the heap behind `value`, in the
// kind `type` names, because scene files and scripts address it that way.
struct SDynamicAttribute
{
    enum : uint16_t
    {
        TypeInt = 8,     // int32_t
        TypeFloat = 12,  // float
        TypeBool = 14,   // bool, one byte holding 0 or 1
        TypeString = 15, // CString
    };

    SDynamicAttribute() = default;
    // Frees the value by `type`; a value of any other type is not ours to free.
    ~SDynamicAttribute();
    // Owns its value: a copy would free it twice.
    SDynamicAttribute(const SDynamicAttribute&) = delete;
    SDynamicAttribute& operator=(const SDynamicAttribute&) = delete;

    static SDynamicAttribute* MakeInt(const char* name, int32_t value);
    static SDynamicAttribute* MakeFloat(const char* name, float value);
    static SDynamicAttribute* MakeBool(const char* name, bool value);
    static SDynamicAttribute* MakeString(const char* name, const char* value);

    uint16_t type = 0;
    CString name;
    void* value = nullptr;
};

} // namespace Mox
