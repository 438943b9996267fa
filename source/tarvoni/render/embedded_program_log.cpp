/*
 * Picks and writes the log message for an embedded font program once the caller knows whether it
 * loaded. The choice goes by outcome, then by the kind of stream, then by simple or composite
 * font, and last by the first four bytes of the data. No path writes more than one entry, and
 * nothing is kept between calls.
 */
#include "tarvoni/render/embedded_program_log.h"

#include <cstring>

namespace Tarvoni {

namespace {

// The font classes of these programs name themselves and their places in
// the log; entries of other fonts name the glyph store.
constexpr const char* kOpenTypeClassLogSource = "source/tarvoni/pdf_opentype";
constexpr const char* kType1ClassLogSource = "source/tarvoni/pdf_type1";
constexpr const char* kGlyphStoreSource = "source/tarvoni/render/font_glyph_store";
constexpr std::int32_t kType1AnsiLoadFailed = 1140, kOpenTypeAnsiLoadFailed = 1173, kOpenTypeCIDLoadFailed = 1446,
                       kOpenTypeCIDTrueTypeDataFailed = 1459, kOpenTypeCIDBareCFFLoaded = 1469, kOpenTypeCIDBareCFFFailed = 1473;

enum TEmbeddedProgramData { epdUnknown, epdOpenType, epdTrueType, epdOther };

// Sorts by signature alone: null or under four bytes is epdUnknown, and any other unmatched start
// is epdOther, which the caller reports as bare CFF without checking for it.
TEmbeddedProgramData EmbeddedProgramDataOf(const std::uint8_t* data, std::size_t size) noexcept {
  if (!data || size < 4) return epdUnknown;
  if (std::memcmp(data, "OTTO", 4) == 0 || std::memcmp(data, "typ1", 4) == 0) return epdOpenType;
  // The tag holds zero bytes, so it needs memcmp with a length; a string compare would stop at the
  // first byte.
  if (std::memcmp(data, "\0\1\0\0", 4) == 0 || std::memcmp(data, "true", 4) == 0) return epdTrueType;
  return epdOther;
}

} // namespace

void LogEmbeddedProgramLoad(DOCDRV::CErrLog* log, const DRV_FONT::IFont& font, const CPDFFontFile& file,
                            const std::uint8_t* data, std::size_t size, bool loaded) noexcept {
  if (!log) return;
  const bool composite = font.GetFontType() == DRV_FONT::ftType0;
  // A stream that says OpenType stays one for the log when its data proved
  // to be TrueType.
  const bool openTypeStream =
      file.OpenTypeLabel || (file.FileKind == CPDFFontFile::fkFontFile3 && file.Subtype == DRV_FONT::ffsOpenType);
  if (loaded) {
    if (composite && openTypeStream && EmbeddedProgramDataOf(data, size) == epdOther)
      log->AddMessage(kOpenTypeClassLogSource, kOpenTypeCIDBareCFFLoaded, "Invalid font subtype! Expected an OpenType font!", -1,
                      -1);
    return;
  }
  // Tested before the OpenType label, so a Type 1 stream gets this message even when OpenTypeLabel
  // is set.
  if (file.FileKind == CPDFFontFile::fkType1) {
    log->AddMessage(composite ? kGlyphStoreSource : kType1ClassLogSource, composite ? -1 : kType1AnsiLoadFailed,
                    "Error loading embedded Type1 font!", -1, -1);
    return;
  }
  // A TrueType stream labelled OpenType passes this test and is handled below; past it, a stream
  // without openTypeStream is fkFontFile3.
  if (file.FileKind != CPDFFontFile::fkFontFile3 && !openTypeStream) {
    log->AddMessage(kGlyphStoreSource, -1,
                    "The embedded font program cannot be read for rendering, a substitute font is used", -1, -1);
    return;
  }
  if (!openTypeStream) {
    log->AddMessage(kGlyphStoreSource, -1, "Error loading embedded CFF font!", -1, -1);
    return;
  }
  if (!composite) {
    log->AddMessage(kOpenTypeClassLogSource, kOpenTypeAnsiLoadFailed, "Error loading embedded OpenType font!", -1, -1);
    return;
  }
  // epdUnknown shares the default with epdOpenType, so null data in a composite font logs
  // kOpenTypeCIDLoadFailed.
  switch (EmbeddedProgramDataOf(data, size)) {
    case epdTrueType:
      log->AddMessage(kOpenTypeClassLogSource, kOpenTypeCIDTrueTypeDataFailed, "Error loading embedded OpenType font!", -1, -1);
      break;
    case epdOther:
      log->AddMessage(kOpenTypeClassLogSource, kOpenTypeCIDBareCFFFailed, "Error loading embedded CFF font!", -1, -1);
      break;
    default:
      log->AddMessage(kOpenTypeClassLogSource, kOpenTypeCIDLoadFailed, "Error loading embedded OpenType font!", -1, -1);
      break;
  }
}

} // namespace Tarvoni
