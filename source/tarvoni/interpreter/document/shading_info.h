#pragma once

// The type, colour space and geometry of a shading as receivers that
// classify or measure shadings need them, read from a shading object of the
// document or from a shading dictionary kept as a copied value.

#include "tarvoni/interpreter/content_resources.h"

namespace Tarvoni {

class CImportedValue;
class CPDFShading;

bool ReadShadingInfo(const CImportedValue& shading, TContentShading& out);
void ReadShadingInfo(CPDFShading& shading, TContentShading& out);
// A shading resource of the document: its own object or a copied value.
bool ReadShadingInfo(DOCDRV::CBaseResource* shading, TContentShading& out);

} // namespace Tarvoni
