/*
 * Heap values for named node attributes: each Make function allocates the value in the kind its
 * type code names, and the destructor frees it by the same code.
 */
#include "scene/SDynamicAttribute.h"

namespace Mox {

SDynamicAttribute::~SDynamicAttribute()
{
    // Deleting through the matching pointer type runs the right destructor, which the CString
    // value needs; an unknown code leaves the value alone.
    switch (type)
    {
    case TypeInt:
        delete static_cast<int32_t*>(value);
        break;
    case TypeFloat:
        delete static_cast<float*>(value);
        break;
    case TypeBool:
        delete static_cast<bool*>(value);
        break;
    case TypeString:
        delete static_cast<CString*>(value);
        break;
    default:
        break;
    }
}

namespace {

// Shared by the four Make functions; the caller owns the returned attribute.
SDynamicAttribute* Make(const char* name, uint16_t type, void* value)
{
    SDynamicAttribute* attribute = new SDynamicAttribute;
    attribute->type = type;
    attribute->name.Set(name);
    attribute->value = value;
    return attribute;
}

} // namespace

SDynamicAttribute* SDynamicAttribute::MakeInt(const char* name, int32_t value)
{
    return Make(name, TypeInt, new int32_t(value));
}

SDynamicAttribute* SDynamicAttribute::MakeFloat(const char* name, float value)
{
    return Make(name, TypeFloat, new float(value));
}

SDynamicAttribute* SDynamicAttribute::MakeBool(const char* name, bool value)
{
    return Make(name, TypeBool, new bool(value));
}

SDynamicAttribute* SDynamicAttribute::MakeString(const char* name, const char* value)
{
    return Make(name, TypeString, new CString(value));
}

} // namespace Mox
