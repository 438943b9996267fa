// The alternate host fonts of imported fonts without a program: found by
// the font's name and style through the engine's substitute font list, and
// for CIDFonts by the language of their character collection.
#include <cstring>
#include <string>

#include "foundation/drv_errlog.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_host_font_finder.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {

// A name without its slash and subset tag.
std::string PlainName(std::string name) {
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  return name;
}

// The family and style a font name gives (the descriptor's weight, italic
// flag and FontName taken into account); true when style words were cut
// from the family.
bool FamilyOf(const std::string& name, const CPDFFontDescriptor* descriptor, std::string& family,
              std::uint32_t& style) {
  style = DRV_FONT::fsRegular;
  char buffer[128] = {};
  bool split = false;
  if (descriptor) {
    split = descriptor->ParseFontName(name.c_str(), static_cast<std::uint32_t>(name.size()), buffer, style);
    family = buffer;
  } else {
    family = name;
  }
  if (family.empty()) family = name;
  return split;
}

// The language of an Adobe CJK character collection; null for any other.
const char* CollectionLanguage(const std::string& ordering) {
  if (ordering == "Japan1" || ordering == "Japan2") return "ja";
  if (ordering == "GB1") return "zh-cn";
  if (ordering == "CNS1") return "zh-tw";
  if (ordering == "Korea1") return "ko";
  return nullptr;
}

} // namespace

bool CPDFAnsiFontBase::LoadHostFont(IHostFontFinder& finder, std::uint32_t searchOrder) {
  if (m_AltFont) return true;
  const std::string name = PlainName(m_BaseFont);
  if (name.empty()) return false;
  std::string family;
  std::uint32_t style = 0;
  const bool split = FamilyOf(name, m_Descriptor, family, style);
  const std::int32_t codePage = m_Encoding ? m_Encoding->GetCodePage() : DRV_FONT::fcp1252;
  DRV_FONT::IFont* found = finder.FindHostFont(searchOrder, name.c_str(), family.c_str(), style, split, codePage);
  if (!found) {
    // The host family of a common PostScript name ("Palatino-Roman" is
    // drawn with "Palatino Linotype").
    // The table knows plain PostScript names: a subset tag keeps a name out.
    std::string tagged = m_BaseFont;
    if (!tagged.empty() && tagged[0] == '/') tagged.erase(0, 1);
    const char* hostFamily = nullptr;
    std::uint32_t hostStyle = 0;
    if (!GetPSNameSubstitute(tagged.c_str(), hostFamily, hostStyle)) return false;
    found = finder.FindHostFont(0x00020104, hostFamily, hostFamily, hostStyle, true, codePage);
  }
  if (!found) return false;
  m_AltFont = found;
  SetFlags(afsHostFontBound);
  return true;
}

void CPDFAnsiFontBase::CloseFontFile() {
  if (m_AltFont) m_AltFont->CloseFontFile();
}

bool CPDFAnsiFontBase::IsFontFileOpen() const { return m_AltFont && m_AltFont->IsFontFileOpen(); }

bool CPDFAnsiFontBase::OpenFontFile() { return m_AltFont && m_AltFont->OpenFontFile(); }

DRV_FONT::IFont* CPDFCIDFontBase::FindAltFont(IHostFontFinder& finder, std::uint32_t searchOrder,
                                              std::uint32_t descriptorFlags) {
  const std::string name = PlainName(BaseFont);
  std::string family;
  std::uint32_t style = 0;
  const bool split = FamilyOf(name, Descriptor, family, style);
  const char* language = CollectionLanguage(CIDSystemInfo.Ordering);
  // A font of the collection's language must cover it: a Latin font of the
  // name would draw no CJK glyph.
  if (!language && !name.empty()) {
    if (DRV_FONT::IFont* font =
            finder.FindHostFont(searchOrder, name.c_str(), family.c_str(), style, split, DRV_FONT::fcpUnicode))
      return font;
  }
  const char* generic = (descriptorFlags & 1u) ? "monospace" : (descriptorFlags & 2u) ? "serif" : "sans-serif";
  if (language) {
    // The family the name gives when it covers the language, else the
    // generic family of the descriptor's kind, else any sans-serif font.
    if (DRV_FONT::IFont* font =
            finder.FindHostFontForLanguage(searchOrder, language, family.c_str(), style, DRV_FONT::fcpUnicode))
      return font;
    if (DRV_FONT::IFont* font = finder.FindHostFontForLanguage(searchOrder, language, generic, style, DRV_FONT::fcpUnicode))
      return font;
    return finder.FindHostFontForLanguage(searchOrder, language, "sans-serif", style, DRV_FONT::fcpUnicode);
  }
  return finder.FindHostFont(searchOrder, generic, generic, style, false, DRV_FONT::fcpUnicode);
}

bool CPDFCIDFontBase::LoadAltFont(IHostFontFinder& finder, DOCDRV::CErrLog* log, std::uint32_t searchOrder,
                                  std::uint32_t descriptorFlags) {
  if (!AltFont) AltFont = FindAltFont(finder, searchOrder, descriptorFlags);
  if (!AltFont && log)
    log->AddMessage("source/tarvoni/fonts/imported/pdf_imported_alt_fonts", -1,
                    "No alternate font for non-embedded CID font available!", -1, -1);
  return AltFont != nullptr;
}

} // namespace Tarvoni
