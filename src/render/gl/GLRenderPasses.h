#pragma once
#include "render/IRenderPass.h"

namespace Mox {

// The four passes of the frame, in drawing order. They draw like any pass;
// the frame sets the GL state each one runs under.

// Materials added as background: drawn first, without depth test.
class GLBackgroundPass : public IRenderPass
{};

// Opaque materials (pass id 2).
class GLDepthPass : public IRenderPass
{};

// Alpha-tested materials (pass id 8).
class GLAlphaTestPass : public IRenderPass
{};

// Blended materials (pass id 4): drawn last, without depth writes.
class GLBlendPass : public IRenderPass
{};

} // namespace Mox
