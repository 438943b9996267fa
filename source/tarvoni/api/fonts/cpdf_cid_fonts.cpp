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

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kFontSizeNotPositive;
using Tarvoni::EngineErr::kFontNotFound;
using Tarvoni::EngineErr::kFontNameNotFoundA;
using Tarvoni::EngineErr::kFontNameNotFoundW;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;

} // namespace

std::int32_t CPDF::SetCIDFontKey(std::int32_t cmapHandle, std::uint32_t key, std::int32_t style, double size,
                                 bool embed, const char* nameA, const std::uint16_t* nameW) {
  auto notFound = [&]() {
    return nameW ? SetError(kFontNameNotFoundW, "SetCIDFont", nameW) : SetError(kFontNameNotFoundA, "SetCIDFont", nameA);
  };
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetCIDFont");
  if (!(size >= 0.1) || !std::isfinite(size)) return SetError(kFontSizeNotPositive, "SetCIDFont");
  CFontSources& sources = FontSources();
  if (cmapHandle < 0 || static_cast<std::size_t>(cmapHandle) >= sources.CMaps.size() ||
      !sources.CMaps[static_cast<std::size_t>(cmapHandle)]->Pair.Encoding)
    return SetError(EngineErr::kInvalidHandle, "SetCIDFont");
  DRV_FONT::TToUnicodeMaps& pair = sources.CMaps[static_cast<std::size_t>(cmapHandle)]->Pair;
  try {
    std::int32_t error = kFontNotFound;
    DRV_FONT::IFont* font = m_FontManager.LoadCIDFont(m_FontSearchOrder, 0, 0, key, pair, cmapHandle,
                                                      static_cast<std::uint32_t>(style), size, embed, m_FontSelMode,
                                                      error);
    if (!font) return error == kFontNotFound ? notFound() : SetError(error, "SetCIDFont");
    m_FontManager.SetCurrentFont(font);
    m_ActiveFont = font;
    return ActivateFont(static_cast<std::uint32_t>(style), embed);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetCIDFont");
  } catch (...) {
    return notFound();
  }
}

std::int32_t CPDF::SetCIDFontW(std::int32_t cmapHandle, const std::uint16_t* name, std::int32_t style, double size,
                               bool embed) {
  if (!name || !*name) {
    m_ActiveFont = nullptr;
    return -1;
  }
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32StrW(state, DOCDRV::crcExact, name);
  return SetCIDFontKey(cmapHandle, key, style, size, embed, nullptr, name);
}

std::int32_t CPDF::SetCIDFontA(std::int32_t cmapHandle, const char* name, std::int32_t style, double size,
                               bool embed) {
  if (!name || !*name) {
    m_ActiveFont = nullptr;
    return -1;
  }
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, static_cast<std::uint32_t>(std::strlen(name)), &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "SetCIDFont");
    return SetCIDFontW(cmapHandle, wide->Units(), style, size, embed);
  }
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcExact, name);
  return SetCIDFontKey(cmapHandle, key, style, size, embed, name, nullptr);
}

} // namespace Tarvoni
