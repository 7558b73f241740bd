#pragma once
#include "foundation/CString.h"

#include <cstdint>

namespace Mox {

// The lines the scene loader prints for the faults games and tools look for, each spelled
// here and nowhere else: tests compare them character for character.

// "ERROR: double-def found (\"NAME\")!": two indexed records of one kind share a name.
void Y3DPrintDoubleDefinition(const CString& name);
// "ERROR: double-def: COUNT more pairs not printed": the pairs past the printed ones.
void Y3DPrintDoubleDefinitionsLeft(uint64_t pairs);
// "\tERROR finding child: NAME": a child listed by a scene or node cannot be had.
void Y3DPrintChildNotFound(const CString& name);
// "ERROR | reading lua-chunk": a script chunk that is there cannot be read.
void Y3DPrintLuaChunkUnreadable();
// "\tERROR resolving physicsShape: NAME": a physics node's shape cannot be had.
void Y3DPrintPhysicsShapeNotResolved(const CString& name);
// "\tERROR resolving constraint: NAME": a physics node's constraint cannot be made.
void Y3DPrintConstraintNotResolved(const CString& name);
// "ERROR reading texture \"NAME\"": a material's base texture cannot be had.
void Y3DPrintTextureNotFound(const CString& name);
// "ERROR reading lightmao \"NAME\"" (spelled so): a material's lightmap cannot be had.
void Y3DPrintLightmapNotFound(const CString& name);
// "ERROR | loading PhysicsCar from settings \"NAME\"": a vehicle settings file lacks a
// name, or names a chassis body or wheel node that cannot be had.
void Y3DPrintPhysicsCarNotLoaded(const CString& name);

} // namespace Mox
