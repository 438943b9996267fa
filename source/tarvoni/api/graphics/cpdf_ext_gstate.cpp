// Extended graphics states: created from a record of values, shared when
// equal, and made current in the open page or template.
#include <climits>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kNoValuesSet = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 300);

// True when each member still holds its "leave alone" value: INT_MAX for the integer settings, a
// negative number for tolerances and alphas, 4 for RenderingIntent, 0 or null for the soft mask
// pair. FillAlpha = 0 counts as set, because the test is "less than 0", so a fully transparent
// fill is a valid request.
bool NothingSet(const TPDFExtGState& v) noexcept {
  return v.AutoStrokeAdjust == INT_MAX && v.BlendMode == bmNotSet && v.FlatnessTol < 0 &&
         v.OverPrintFill == INT_MAX && v.OverPrintStroke == INT_MAX && v.OverPrintMode == INT_MAX &&
         v.RenderingIntent == 4 && v.SmoothnessTol < 0 && v.FillAlpha < 0 && v.StrokeAlpha < 0 &&
         v.AlphaIsShape == INT_MAX && v.TextKnockout == INT_MAX && v.SoftMaskNone == 0 && !v.SoftMask;
}

} // namespace

// Returns an index into doc.ExtGStates or a negative code. It does not call SetError itself, so
// the caller has to record the failure under its own operation name.
std::int32_t CPDF::FindOrAddExtGState(const TPDFExtGState& values, bool apply) {
  try {
    CPDFDocument& doc = Doc();
    std::int32_t index = -1;
    // A state with a soft mask is never shared: each mask is its own object.
    if (!values.SoftMask) {
      for (std::int32_t i = 0; i < doc.ExtGStates.Count(); ++i) {
        // SoftMaskNone is compared apart from EqualsParams and counts as true only for exactly 1.
        if (doc.ExtGStates[i]->EqualsParams(values) && doc.ExtGStates[i]->SoftMaskNone == (values.SoftMaskNone == 1)) {
          index = i;
          break;
        }
      }
    }
    if (index < 0) {
      auto* gstate = new CPDFExtGState();
      if (!doc.ExtGStates.AddOwned(gstate)) return DOCDRV::E_OUT_OF_MEMORY;
      const std::int32_t rc = gstate->SetRandomName("GS");
      if (rc < 0) return rc;
      gstate->SetFromParams(values);
      // The new state was added at the end, so the last position is its index.
      index = doc.ExtGStates.Count() - 1;
    }
    // Leaving here lets states be created while no page or template is open.
    if (!apply) return index;
    CPDFTemplate* target = OpenTarget();
    CContentWriter* writer = DrawingTarget();
    if (!target || !writer) return EngineErr::kNoOpenPage;
    CPDFExtGState* gstate = doc.ExtGStates[index];
    // A content stream names a graphics state through the resource dictionary, so the state has to
    // be a resource of the target before the writer refers to it.
    const std::int32_t rc = target->Resources().AddResource(gstate);
    if (rc < 0) return EngineErr::kOutOfMemory;
    gstate->SetUsed();
    writer->ApplyExtGState(gstate);
    return index;
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
}

// Compares addresses first and reads the type code from the document's own list entry, so the
// caller's pointer is never dereferenced. The cost is a linear walk over all objects of the
// document.
bool CPDF::IsOwnSoftMask(const void* mask) const noexcept {
  if (!m_Doc || !mask) return false;
  for (std::int32_t i = 0; i < m_Doc->Objects.Count(); ++i)
    if (m_Doc->Objects[i] == mask) return m_Doc->Objects[i]->GetTypeCode() == 103;
  return false;
}

std::int32_t CPDF::CreateExtGState(TPDFExtGState* gs) {
  if (!gs) return SetError(EngineErr::kNullPointer, "CreateExtGState");
  if (NothingSet(*gs)) return SetError(kNoValuesSet, "CreateExtGState");
  // Only the sixteen blend modes have a name in the dictionary.
  if (gs->BlendMode < bmNotSet || gs->BlendMode > bmSoftLight) return SetError(EngineErr::kEnumUndefined, "CreateExtGState");
  // The soft mask is a handle from the caller: only a mask of this document is taken.
  if (gs->SoftMask && !IsOwnSoftMask(gs->SoftMask)) return SetError(EngineErr::kInvalidHandle, "CreateExtGState");
  const std::int32_t rc = FindOrAddExtGState(*gs, false);
  // The driver's out-of-memory code is translated to the engine's own; other codes pass through
  // unchanged.
  if (rc < 0) return SetError(rc == DOCDRV::E_OUT_OF_MEMORY ? EngineErr::kOutOfMemory : rc, "CreateExtGState");
  return rc;
}

std::int32_t CPDF::SetExtGState(std::int32_t handle) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetExtGState");
  // The unsigned cast covers both ends in one comparison: with three states, 0 to 2 pass, while -1
  // becomes 4294967295 and is refused.
  if (!m_Doc || static_cast<std::uint32_t>(handle) >= static_cast<std::uint32_t>(m_Doc->ExtGStates.Count()))
    return SetError(EngineErr::kInvalidHandle, "SetExtGState");
  try {
    // Text output is ended before the writer is fetched, so that the state change follows the text
    // already issued.
    m_TextWriter.EndText();
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, "SetExtGState");
    CPDFExtGState* gstate = m_Doc->ExtGStates[handle];
    const std::int32_t rc = OpenTarget()->Resources().AddResource(gstate);
    if (rc < 0) return SetError(EngineErr::kOutOfMemory, "SetExtGState");
    // Marked as used only once the resource entry exists; a failed AddResource leaves the mark
    // untouched.
    gstate->SetUsed();
    writer->ApplyExtGState(gstate);
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "SetExtGState");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetExtGState");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "SetExtGState");
  }
}

} // namespace Tarvoni
