#pragma once
// Page transitions: how a viewer changes to a page in a presentation
// (/Trans), held by a page or embedded in a transition action. Always
// written inline, inside its owner's dictionary.

#include <cstdint>
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// The key and the name (given without its slash), when the name is set.
void WriteNameEntry(DOCDRV::CStream& out, const char* key, const std::string& name);

class CPDFTransition : public DOCDRV::CBaseObject {
 public:
  CPDFTransition() noexcept : CBaseObject(DOCDRV::otTransition) {}

  bool OpaqueFlyArea = false;  // /B
  float Duration = 1.0f;       // /D, seconds
  float Direction = 0.0f;      // /Di as a number (degrees)
  // Names without their slash; empty: not set. A direction name (/None)
  // is written instead of the number.
  std::string DirectionName, Dimension, Motion, Style;  // /Di /Dm /M /S
  float Scale = 1.0f;          // /SS

  // The objects its extra entries refer to (it has no number of its own).
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override {
    return NumberExtraKeys(next, mark, numberPass);
  }
  // "/Trans<<...>>" under the owner's object number; the owner writes the
  // objects of the extra entries after its own dictionary.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t ownerNumber);
};

} // namespace Tarvoni
