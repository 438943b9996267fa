/*
 * Turns handles that other records hand out into filled records, and supplies the name and stream
 * helpers that this work shares with CPDF::FillColorSpaceObj. A colour-space handle is cast
 * without a type check and passed to that method, whose 0 for success becomes 1 here and whose
 * error codes become 0. The two counting functions read a record's Type and array pointers, so
 * they need one that has been filled first. Pointers stored in the records lead into engine
 * objects and are not copies.
 */
#include "tarvoni/api/colorspace_handles.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"

namespace Tarvoni {

const char* ColorantName(const DOCDRV::CPDFName& name) {
  const char* text = name.Text();
  if (!text) return nullptr;
  return text[0] == '/' ? text + 1 : text;
}

std::int32_t DecodedStreamBytes(DOCDRV::CStreamObj& stream, const std::uint8_t*& data, std::uint32_t& size) {
  try {
    // Size and buffer are read after this step because they must describe the decoded bytes. On an
    // error, data and size keep what the caller had in them.
    stream.Decompress();
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return EngineErr::kOutOfMemory;
  }
  size = stream.GetSize();
  data = size > 0 ? stream.GetBuffer(0) : nullptr;
  return 0;
}

std::uint32_t ColorSpaceGammaCount(const TPDFColorSpaceObj& record) {
  if (!record.Gamma) return 0;
  return record.Type == esCalGray ? 1 : record.Type == esCalRGB ? 3 : 0;
}

std::uint32_t ColorSpaceRangeCount(const TPDFColorSpaceObj& record) {
  if (!record.Range) return 0;
  if (record.Type == esLab) return 4;
  // Three components give 6 values; four or more give 8.
  if (record.Type == esICCBased) return std::min<std::uint32_t>(2 * record.NumInComponents, 8);
  return 0;
}

std::int32_t GetColorSpaceObjFromHandle(void* handle, TPDFColorSpaceObj* record) {
  if (!handle || !record) return 0;
  return CPDF::FillColorSpaceObj(static_cast<IPDFColorSpace*>(handle), *record) == 0 ? 1 : 0;
}

std::int32_t GetDeviceNAttributes(void* attributes, TDeviceNAttributes* record) {
  if (!attributes || !record) return 0;
  std::memset(record, 0, sizeof(*record));
  const auto* options = static_cast<const CDeviceNOptions*>(attributes);
  if (const CDeviceNOptions::TProcess* process = options->Process.get()) {
    record->ProcessColorSpace = process->Space;
    std::uint32_t count = 0;
    for (const auto& name : process->Components) {
      if (count == 8) break;
      record->ProcessColorants[count++] = name ? ColorantName(*name) : nullptr;
    }
    record->ProcessColorantsCount = count;
  }
  if (options->Colorants) {
    std::uint32_t count = 0;
    for (const auto& colorant : *options->Colorants) {
      if (count == 32) break;
      // A null colorant still takes a slot, so positions match those of the source list.
      record->Separations[count++] = colorant ? colorant->Space : nullptr;
    }
    record->SeparationsCount = count;
  }
  return 1;
}

}  // namespace Tarvoni
