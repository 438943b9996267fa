// Fonts bound to a loaded CMap: text given to them is a string of CMap
// codes, decoded to CIDs by the CMap and to Unicode by its Unicode map.
#include <cmath>
#include <cstring>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kFontSizeNotPositive;
using Tarvoni::EngineErr::kFontNotFound;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;

} // namespace

// The checks come in the order callers rely on: the CMap handle before the
// size, the size before the name. A font found is loaded into the
// document's fonts; only with an open page or template does it become the
// active font at once (TakeLoadedFont), as fonts from files do.
std::int32_t CPDF::SetCIDFontKey(std::int32_t cmapHandle, bool named, std::uint32_t key, std::int32_t style,
                                 double size, bool embed) {
  CFontSources& sources = FontSources();
  if (cmapHandle < 0 || static_cast<std::size_t>(cmapHandle) >= sources.CMaps.size() ||
      !sources.CMaps[static_cast<std::size_t>(cmapHandle)]->Pair.Encoding)
    return SetError(EngineErr::kInvalidHandle, "SetCIDFont");
  if (!(size >= 0.1) || !std::isfinite(size)) return SetError(kFontSizeNotPositive, "SetCIDFont");
  if (!named) return SetError(EngineErr::kNullString, "SetCIDFont");
  DRV_FONT::TToUnicodeMaps& pair = sources.CMaps[static_cast<std::size_t>(cmapHandle)]->Pair;
  try {
    std::int32_t error = kFontNotFound;
    DRV_FONT::IFont* font = m_FontManager.LoadCIDFont(m_FontSearchOrder, 0, 0, key, pair, cmapHandle,
                                                      static_cast<std::uint32_t>(style), size, embed, m_FontSelMode,
                                                      error);
    if (!font) return SetError(error, "SetCIDFont");
    return TakeLoadedFont(font, style, embed);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetCIDFont");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "SetCIDFont");
  }
}

std::int32_t CPDF::SetCIDFontW(std::int32_t cmapHandle, const std::uint16_t* name, std::int32_t style, double size,
                               bool embed) {
  const bool named = name && *name;
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = named ? DOCDRV::CRC32StrW(state, DOCDRV::crcExact, name) : 0;
  return SetCIDFontKey(cmapHandle, named, key, style, size, embed);
}

std::int32_t CPDF::SetCIDFontA(std::int32_t cmapHandle, const char* name, std::int32_t style, double size,
                               bool embed) {
  const bool named = name && *name;
  if (named && (m_GStateFlags & gfAnsiStringIsUTF8)) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, static_cast<std::uint32_t>(std::strlen(name)), &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "SetCIDFont");
    return SetCIDFontW(cmapHandle, wide->Units(), style, size, embed);
  }
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = named ? DOCDRV::CRC32Str(state, DOCDRV::crcExact, name) : 0;
  return SetCIDFontKey(cmapHandle, named, key, style, size, embed);
}

} // namespace Tarvoni
