// Single-value settings and accessors of the engine object.
#include <cmath>
#include <cstring>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_info_helpers.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_version.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

namespace {
// Reads and changes single values held in the engine object. A setter with a limited range checks
// its argument first and returns through SetError without touching the old value. Compression
// level, PDF version and graphics state flags are also copied into the document if one exists, so
// there the member and the document have to change together. Trapped and visible coordinates are
// bits of the shared m_Options word and must leave its other bits alone.
constexpr std::int32_t kLastVersionCode = 22;     // pvPDFA_3u
constexpr std::int32_t kFirstPDFA3Code = 20;      // pvPDFA_3a
using Tarvoni::EngineFlags::kZUGFeRDMask;   // pvZUGFeRD_Mask
constexpr std::uint32_t kPDFA3b = 21;             // pvPDFA_3b
} // namespace

std::int32_t CPDF::NoOperation() { return 0; }
void CPDF::NoOperationVoid() {}
const char* CPDF::GetTarvoniVersion() { return kEngineVersion; }

std::int32_t CPDF::StrLenA(const char* text) { return text ? static_cast<std::int32_t>(std::strlen(text)) : 0; }

// The qualified name reaches the free function; a plain StrLenW would find this member and call
// itself without end.
std::int32_t CPDF::StrLenW(const std::uint16_t* text) { return Tarvoni::StrLenW(text); }

// The handle is not used: the colour space comes as an object, or the
// components are device components.
std::uint32_t CPDF::ConvColor(const double* components, std::int32_t count, std::int32_t /*sourceHandle*/,
                              void* sourceSpace, std::int32_t destinationKind) {
  return ConvertColorComponents(components, count, static_cast<IPDFColorSpace*>(sourceSpace), destinationKind);
}

std::int32_t CPDF::GetAllocBy() { return m_AllocBy; }

std::int32_t CPDF::SetAllocBy(std::int32_t value) {
  // The argument counts units of 1024 bytes, but the getter returns bytes: 4 is stored as 4096.
  // The limit keeps the product within 32 bits, as 2097151 * 1024 = 2147482624 still fits. Larger
  // arguments give 1048576 bytes.
  if (value <= 0) m_AllocBy = 1024;
  else if (value < 0x200000) m_AllocBy = value * 1024;
  else m_AllocBy = 0x100000;
  return 0;
}

std::int32_t CPDF::GetCompressionFilter() { return m_CompressionFilter; }

std::int32_t CPDF::SetCompressionFilter(std::int32_t filter) {
  if (filter < 0 || (filter > 3 && filter != 7)) return SetError(EngineErr::kEnumUndefined, "SetCompressionFilter");
  m_CompressionFilter = filter;
  return 0;
}

std::int32_t CPDF::GetCompressionLevel() { return m_CompressionLevel; }

std::int32_t CPDF::SetCompressionLevel(std::int32_t level) {
  if (level < 0 || level > 3) return SetError(EngineErr::kInvalidValue, "SetCompressionLevel");
  m_CompressionLevel = level;
  if (HasDocument()) Doc().CompressionLevel = level;
  return 0;
}

std::int32_t CPDF::GetPDFVersion() { return m_PDFVersion & 0xFFFF; }

std::int32_t CPDF::SetPDFVersion(std::int32_t version) {
  const std::uint32_t value = static_cast<std::uint32_t>(version);
  // Only the low 16 bits hold the version code; flags sit above them. -1 has the code 0xFFFF and
  // is refused.
  if ((value & 0xFFFF) > kLastVersionCode) return SetError(EngineErr::kInvalidValue, "SetPDFVersion");
  // ZUGFeRD invoices are PDF/A-3 documents.
  if ((value & kZUGFeRDMask) && static_cast<std::int32_t>(value & 0xFFFF) < kFirstPDFA3Code)
    m_PDFVersion = static_cast<std::int32_t>((value & kZUGFeRDMask) | kPDFA3b);
  else
    m_PDFVersion = version;
  // The document gets the bare code, so the flags survive only in m_PDFVersion, where
  // BuildMetadata looks for them.
  if (HasDocument()) Doc().Version = m_PDFVersion & 0xFFFF;
  return 0;
}

std::int32_t CPDF::GetResolution() { return m_Resolution; }

std::int32_t CPDF::SetResolution(std::int32_t value) {
  if (value < 72 || value > 4800) return SetError(EngineErr::kInvalidValue, "SetResolution");
  m_Resolution = value;
  return 0;
}

std::int32_t CPDF::GetJPEGQuality() { return m_JPEGQuality; }

std::int32_t CPDF::GetTabLen() { return m_TabLen; }

std::int32_t CPDF::SetTabLen(std::int32_t value) {
  if (value < 1 || value > 256) return SetError(EngineErr::kInvalidValue, "SetTabLen");
  m_TabLen = value;
  return 0;
}

std::uint32_t CPDF::GetImportFlags() { return m_ImportFlags; }

std::int32_t CPDF::SetImportFlags(std::uint32_t flags) {
  m_ImportFlags = flags;
  return 0;
}

double CPDF::GetLineWidth() { return m_LineWidth; }
double CPDF::GetMiterLimit() { return m_MiterLimit; }
double CPDF::GetTextScaling() { return m_TextScaling; }

std::uint32_t CPDF::GetGStateFlags() { return m_GStateFlags; }

void CPDF::SetGStateFlags(std::uint32_t flags, bool reset) {
  // Without reset, bits can only be added: 0x4 on top of 0x3 gives 0x7, with reset it gives 0x4.
  m_GStateFlags = reset ? flags : (m_GStateFlags | flags);
  if (HasDocument()) Doc().EngineFlags = m_GStateFlags;
}

std::uint8_t CPDF::GetTrapped() { return (m_Options & kOptTrapped) ? 1 : 0; }

void CPDF::SetTrapped(bool value) {
  // The second bit records that a choice was made, so an explicit false differs from no call at
  // all; BuildMetadata depends on that.
  m_Options = (m_Options & ~kOptTrapped) | (value ? kOptTrapped : 0) | kOptTrappedSet;
}

std::int32_t CPDF::GetUseVisibleCoords() { return (m_Options & kOptVisibleCoords) ? 1 : 0; }

std::int32_t CPDF::SetUseVisibleCoords(bool use) {
  m_Options = use ? (m_Options | kOptVisibleCoords) : (m_Options & ~kOptVisibleCoords);
  // This has to follow the change of m_Options, so that the coordinates are applied again with the
  // new bit in place.
  ApplyPageCoords(m_PageCoords);
  return 0;
}

} // namespace Tarvoni
