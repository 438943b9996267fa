// The description of a colour space handed to callers: kind, alternate,
// parameters, tables and colorant names, pointing into the engine's own
// objects.
#include <algorithm>
#include <cstring>

#include "tarvoni/api/colorspace_handles.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"

namespace Tarvoni {

// Needs no CPDF object, which lets GetColorSpaceObjFromHandle call it directly. It therefore
// returns error codes without recording them. The space must not be null. The common fields are
// set before the switch, so they are valid even when a later cast or decoding step fails.
std::int32_t CPDF::FillColorSpaceObj(IPDFColorSpace* space, TPDFColorSpaceObj& record) {
  std::memset(&record, 0, sizeof(record));
  record.Type = space->Kind();
  record.AlternateType = space->GetAlternateType();
  record.Alternate = space->GetAlternate();
  record.Handle = space;
  record.NumInComponents = static_cast<std::uint32_t>(space->GetNumComponents());
  record.NumOutComponents = static_cast<std::uint32_t>(space->GetNumDeviceComponents());
  switch (space->Kind()) {
    case esCalGray:
    case esCalRGB:
    case esLab: {
      auto* cie = dynamic_cast<CBaseCIEColorSpace*>(space);
      if (!cie) return 0;
      // The black point is optional and its pointer stays null unless the flag says one was given.
      // The white point is reported in every case.
      if (cie->HasFlag(CBaseCIEColorSpace::kBlackPointSet)) record.BlackPoint = cie->BlackPoint;
      record.WhitePoint = cie->WhitePoint;
      record.Gamma = cie->GetGamma();
      record.Range = cie->GetRange();
      record.Matrix = cie->GetMatrix();
      return 0;
    }
    case esICCBased: {
      auto* icc = dynamic_cast<CICCBasedColorSpace*>(space);
      CICCProfStream* stream = icc ? icc->ProfileStream() : nullptr;
      if (!stream) return 0;
      // A first value at or below the marker means no range, as the writer
      // treats it: a file's /Range starting at -20000 is not reported either.
      if (stream->Range[0] > CICCProfStream::kNoRange) record.Range = stream->Range;
      // The profile is decoded first and the metadata only if that succeeded. After a failure the
      // record keeps the fields set so far, so callers must go by the return code.
      std::int32_t rc = DecodedStreamBytes(*stream, record.Buffer, record.BufferSize);
      if (rc == 0 && stream->Metadata) rc = DecodedStreamBytes(*stream->Metadata, record.Metadata, record.MetadataSize);
      return rc;
    }
    case esIndexed: {
      auto* indexed = dynamic_cast<CIndexedColorSpace*>(space);
      if (!indexed) return 0;
      // HiVal is the highest index, not the number of entries: a value of 255 means 256 colours.
      record.NumColors = static_cast<std::uint32_t>(indexed->HiVal + 1);
      return DecodedStreamBytes(indexed->LookupStream(), record.Buffer, record.BufferSize);
    }
    case esSeparation:
      if (auto* separation = dynamic_cast<CSeparationColorSpace*>(space)) {
        // A separation has exactly one colorant, so the count is fixed at 1.
        record.Colorants[0] = ColorantName(separation->Colorant());
        record.ColorantsCount = 1;
        record.TintTransform = separation->TintTransform();
      }
      return 0;
    case esDeviceN:
    case esNChannel: {
      auto* devicen = dynamic_cast<CDeviceNColorSpace*>(space);
      if (!devicen) return 0;
      // At most 32 names are reported. A space with 40 components shows 40 in NumInComponents but
      // 32 in ColorantsCount, so loops over Colorants must use the latter.
      const std::int32_t count = std::min<std::int32_t>(devicen->GetNumComponents(), 32);
      for (std::int32_t i = 0; i < count; ++i) record.Colorants[i] = ColorantName(devicen->ColorantAt(i));
      record.ColorantsCount = static_cast<std::uint32_t>(count);
      record.TintTransform = devicen->TintTransform();
      record.DeviceNAttributes = devicen->Attributes();
      return 0;
    }
    default:
      return 0;
  }
}

std::int32_t CPDF::GetColorSpaceObj(std::int32_t handle, TPDFColorSpaceObj* cs) {
  if (!cs) return SetError(EngineErr::kNullPointer, "GetColorSpaceObj");
  IPDFColorSpace* space = m_ColorSpaces.At(handle);
  if (!space) return SetError(EngineErr::kInvalidHandle, "GetColorSpaceObj");
  return FillColorSpaceObj(space, *cs);
}

} // namespace Tarvoni
