/*
 * Prints each loader fault line to standard output with printf. There is one function per message,
 * so the exact text lives in one place. Each function takes only the name to quote, where the
 * message has one.
 */
#include "scenefile/Y3DMessages.h"

#include <cstdio>

namespace Mox {

void Y3DPrintDoubleDefinition(const CString& name)
{
    std::printf("ERROR: double-def found (\"%s\")!\n", name.Data());
}

void Y3DPrintDoubleDefinitionsLeft(uint64_t pairs)
{
    // The cast to unsigned long long makes the %llu format match on every platform, whatever type
    // uint64_t is.
    std::printf("ERROR: double-def: %llu more pairs not printed\n",
                static_cast<unsigned long long>(pairs));
}

void Y3DPrintChildNotFound(const CString& name)
{
    std::printf("\tERROR finding child: %s\n", name.Data());
}

void Y3DPrintLuaChunkUnreadable()
{
    std::printf("ERROR | reading lua-chunk\n");
}

void Y3DPrintPhysicsShapeNotResolved(const CString& name)
{
    std::printf("\tERROR resolving physicsShape: %s\n", name.Data());
}

void Y3DPrintConstraintNotResolved(const CString& name)
{
    std::printf("\tERROR resolving constraint: %s\n", name.Data());
}

void Y3DPrintTextureNotFound(const CString& name)
{
    std::printf("ERROR reading texture \"%s\"\n", name.Data());
}

void Y3DPrintLightmapNotFound(const CString& name)
{
    std::printf("ERROR reading lightmao \"%s\"\n", name.Data());
}

void Y3DPrintPhysicsCarNotLoaded(const CString& name)
{
    std::printf("ERROR | loading PhysicsCar from settings \"%s\"\n", name.Data());
}

} // namespace Mox
