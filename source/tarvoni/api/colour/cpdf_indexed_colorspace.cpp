// Indexed colour spaces made from a caller's colour table.
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"

namespace Tarvoni {

namespace {
// Reported when the handle names a space of another kind than the caller stated.
constexpr std::int32_t kBadBase = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);
}

// Returns the handle of the new space. The table must hold numColors entries of one byte for each
// component of the base, because its length is computed here and cannot be checked against the
// caller's buffer.
std::int32_t CPDF::CreateIndexedColorSpace(std::int32_t base, std::int32_t handle, const std::uint8_t* colorTable,
                                           std::uint32_t numColors) {
  static constexpr const char* kOp = "CreateIndexedColorSpace";
  if (!colorTable) return SetError(EngineErr::kNullPointer, kOp);
  // The highest index must fit in one byte, so 256 colours is the limit and HiVal is at most 255.
  if (numColors == 0 || numColors > 256) return SetError(EngineErr::kInvalidValue, kOp);
  IPDFColorSpace* baseSpace = nullptr;
  switch (base) {
    case esDeviceRGB:
    case esDeviceCMYK:
    case esDeviceGray:
      // The handle is ignored for device bases.
      baseSpace = m_ColorSpaces.Device(base);
      break;
    case esCalGray:
    case esCalRGB:
    case esLab:
    case esICCBased:
    case esSeparation:
    case esDeviceN:
    case esNChannel:
      baseSpace = m_ColorSpaces.At(handle);
      if (!baseSpace) return SetError(EngineErr::kInvalidHandle, kOp);
      if (baseSpace->Kind() != base) return SetError(kBadBase, kOp);
      break;
    default:  // a pattern or indexed base is not allowed
      return SetError(EngineErr::kEnumUndefined, kOp);
  }
  try {
    std::unique_ptr<CIndexedColorSpace> made(new CIndexedColorSpace(ColorManager()));
    // The list takes over ownership in Add, so the space is filled in through this plain pointer.
    CIndexedColorSpace* space = made.get();
    const std::int32_t result = m_ColorSpaces.Add(std::move(made));
    if (space->SetRandomName("CS") < 0) return SetError(EngineErr::kOutOfMemory, kOp);
    if (!baseSpace->IsDeviceSpace()) baseSpace->SetUsed();
    space->Base = baseSpace;
    // 16 colours over DeviceRGB read 16 * 3 = 48 bytes, over DeviceCMYK 64; HiVal becomes 15 in
    // both cases.
    const std::int32_t size = static_cast<std::int32_t>(numColors) * baseSpace->GetNumComponents();
    if (space->SetLookupTable(colorTable, size) < 0) return SetError(EngineErr::kOutOfMemory, kOp);
    space->HiVal = static_cast<std::int32_t>(numColors) - 1;
    return result;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, kOp);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  }
}

} // namespace Tarvoni
