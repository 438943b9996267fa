/*
 * Sorts a font by its dynamic class into simple TrueType, Type 0 with a CIDFontType2 descendant,
 * or neither, and adds at most one message for the load result, the caller going on to the general
 * program log only when the answer is false.
 */
#include "tarvoni/render/embedded_truetype_log.h"

#include <cstring>

#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"

namespace Tarvoni {

namespace {

// The TrueType font classes name themselves and their places in the log.
constexpr const char* kTrueTypeLogSource = "source/tarvoni/pdf_truetype";
constexpr std::int32_t kSimpleOpenTypeFailed = 1343, kSimpleTrueTypeFailed = 1358, kCIDOpenTypeWarning = 1520,
                       kCIDOpenTypeFailed = 1524, kCIDTrueTypeFailed = 1537;

bool IsOpenTypeProgramData(const std::uint8_t* data, std::size_t size) noexcept {
  // The null and size tests come first because memcmp reads four bytes; missing or shorter data
  // counts as not OpenType, so a failed CID load without data is logged as kCIDTrueTypeFailed.
  return data && size > 3 && (std::memcmp(data, "OTTO", 4) == 0 || std::memcmp(data, "typ1", 4) == 0);
}

} // namespace

bool LogEmbeddedTrueTypeLoad(DOCDRV::CErrLog* log, const DRV_FONT::IFont& font, const std::uint8_t* data,
                             std::size_t size, bool loaded) noexcept {
  if (dynamic_cast<const CPDFTrueTypeAnsi*>(&font)) {
    if (!loaded && log) {
      if (font.GetFontFileSubtype() == DRV_FONT::ffsOpenType)
        log->AddMessage(kTrueTypeLogSource, kSimpleOpenTypeFailed, "Error loading embedded OpenType font!", -1, -1);
      else
        log->AddMessage(kTrueTypeLogSource, kSimpleTrueTypeFailed, "Error loading embedded TrueType font!", -1, -1);
    }
    return true;
  }
  const auto* composite = dynamic_cast<const CPDFType0*>(&font);
  // Descendant can be null, so it is tested before its flag is read.
  if (!composite || !composite->Descendant || !composite->Descendant->IsCIDFontType2) return false;
  // Still true without a log: the answer tells the font's kind, not whether a message was written.
  if (!log) return true;
  const bool openType = IsOpenTypeProgramData(data, size);
  if (loaded) {
    // A loaded program without either tag adds no message.
    if (openType)
      log->AddMessage(kTrueTypeLogSource, kCIDOpenTypeWarning,
                      "Embedded CID font contains an OpenType font but specifies TrueType!", -1, -1);
  } else {
    log->AddMessage(kTrueTypeLogSource, openType ? kCIDOpenTypeFailed : kCIDTrueTypeFailed, "Error loading embedded font!",
                    -1, -1);
  }
  return true;
}

} // namespace Tarvoni
