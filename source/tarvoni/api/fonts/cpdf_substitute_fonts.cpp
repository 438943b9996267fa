// Host fonts that stand in for fonts of imported documents without a usable
// program. They are kept in a font list of their own: they are drawn and
// measured with, never written into the document.
#include <new>
#include <string>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_font_kinds.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_system_fonts.h"

namespace Tarvoni {

namespace {

std::uint32_t LooseKey(const char* name) {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32Str(state, DOCDRV::crcNoCaseNoSpaces, name ? name : "");
}

// The same /Differences array: as many runs, each starting at the same code
// with the same names.
bool SameDifferences(const CPDFEncoding& a, const CPDFEncoding& b) {
  if (a.Differences.size() != b.Differences.size()) return false;
  for (std::size_t i = 0; i < a.Differences.size(); ++i)
    if (a.Differences[i].FirstCode != b.Differences[i].FirstCode || a.Differences[i].Names != b.Differences[i].Names)
      return false;
  return true;
}

} // namespace

CPDFEncoding* CPDF::FindEqualEncoding(const CPDFEncoding& encoding) {
  for (CPDFEncoding* e = Doc().Encodings.First(); e; e = e->Next) {
    if (e == &encoding || e->BaseEncoding != encoding.BaseEncoding) continue;
    // The shared encoding of the standard fonts is written with a fixed
    // body: it stands in for no other encoding.
    if (e->StdFontMark != encoding.StdFontMark) continue;
    if (encoding.HasDifferences ? e->HasDifferences && SameDifferences(*e, encoding) : !e->HasDifferences) return e;
  }
  return nullptr;
}

std::int32_t CPDF::EnableHostFonts() {
  HostFonts().EnsureEnabled();
  return 0;
}

DRV_FONT::IFont* CPDF::SubstituteSearch(std::uint32_t searchOrder, std::uint32_t key, std::uint32_t style,
                                        std::int32_t codePage, std::int32_t mode, bool embed) {
  std::int32_t error = EngineErr::kFontNotFound;
  DRV_FONT::IFont* font = m_SubstFonts.SetFont(searchOrder, 0, DOCDRV::crcNoCaseNoSpaces, key, style, -1, embed,
                                               codePage, mode, error);
  // A font that cannot be loaded leaves the search to the next name; a lack
  // of memory ends it.
  if (!font && (error == EngineErr::kOutOfMemory || error == DOCDRV::E_OUT_OF_MEMORY))
    throw DOCDRV::CDrvException(error);
  return font;
}

DRV_FONT::IFont* CPDF::FindSubstituteFont(std::uint32_t searchOrder, const char* altName, const char* name,
                                          std::uint32_t style, bool familyFirst, std::int32_t codePage) {
  CHostFontList& hosts = HostFonts();
  hosts.EnsureEnabled();
  // The installed fonts fontconfig gives for the two names join the host
  // font list first, so that the searches below find them by their own
  // names as well as the folders the caller registered.
  std::string installed[2];
  const char* names[2] = {name, altName};
  for (int i = 0; i < 2; ++i) {
    if (!names[i] || !*names[i]) continue;
    TSystemFontRequest request = SystemFontRequestForStyle(FamilyFromFontName(names[i]), style);
    request.KnownFamilyOnly = true;
    installed[i] = hosts.AddInstalledFont(request);
  }
  const std::int32_t first = familyFirst ? smFamilyName : smPostScriptName;
  const std::int32_t second = familyFirst ? smPostScriptName : smFamilyName;
  DRV_FONT::IFont* font = SubstituteSearch(searchOrder, LooseKey(name), style, codePage, first, true);
  const char* next = name;
  if (!font && familyFirst) {
    font = SubstituteSearch(searchOrder, LooseKey(name), style, codePage, smPostScriptName, true);
    // A face lighter than asked for gives way to its family's best face.
    if (font && static_cast<std::uint32_t>(font->GetWeight()) < StyleWeight(style)) {
      if (DRV_FONT::IFont* family = SubstituteSearch(searchOrder, font->NameKeys()[DOCDRV::crcNoCaseNoSpaces], style,
                                                     codePage, smFamilyName, true))
        font = family;
    }
    next = altName;
  }
  if (!font && next) {
    font = SubstituteSearch(searchOrder, LooseKey(next), style, codePage, second, true);
    if (!font) font = SubstituteSearch(searchOrder, LooseKey(next), style, codePage, first, true);
  }
  // Last, the families fontconfig resolved the names to (a metric-compatible
  // family for a font that is not installed).
  for (const std::string& family : installed) {
    if (font || family.empty()) continue;
    font = SubstituteSearch(searchOrder, LooseKey(family.c_str()), style, codePage, smFamilyName, true);
  }
  return font;
}

DRV_FONT::IFont* CPDF::FindSubstituteFontByChecksum(std::uint32_t searchOrder, std::uint32_t nameKey,
                                                    std::uint32_t style, std::int32_t codePage) {
  HostFonts().EnsureEnabled();
  return SubstituteSearch(searchOrder, nameKey, style, codePage, smFamilyName, false);
}

DRV_FONT::IFont* CPDF::FindHostFont(std::uint32_t searchOrder, const char* name, const char* family,
                                    std::uint32_t style, bool split, std::int32_t codePage) {
  if (!family || !*family) family = name;
  if (!family || !*family) return nullptr;
  // The family first; the full name only when the family was cut from it.
  return FindSubstituteFont(searchOrder, split ? name : nullptr, family, style, true, codePage);
}

DRV_FONT::IFont* CPDF::FindHostFontForLanguage(std::uint32_t searchOrder, const char* language, const char* generic,
                                               std::uint32_t style, std::int32_t codePage) {
  CHostFontList& hosts = HostFonts();
  hosts.EnsureEnabled();
  TSystemFontRequest request = SystemFontRequestForStyle(generic ? generic : "", style);
  request.Language = language ? language : "";
  if (request.Family.empty() && request.Language.empty()) return nullptr;
  const std::string family = hosts.AddInstalledFont(request);
  if (family.empty()) return nullptr;
  const std::uint32_t key = LooseKey(family.c_str());
  if (DRV_FONT::IFont* font = SubstituteSearch(searchOrder, key, style, codePage, smFamilyName, true)) return font;
  // A family without a face of the weight asked for (a light Japanese
  // font, where only a regular one covers the language) stands in with its
  // regular face.
  constexpr std::uint32_t kWeightBits = 0x3FFu << 20;
  if ((style & kWeightBits) == DRV_FONT::fsRegular) return nullptr;
  return SubstituteSearch(searchOrder, key, (style & ~kWeightBits) | DRV_FONT::fsRegular, codePage, smFamilyName,
                          true);
}

namespace {

// The file a host font reads its program from, with the kind of its
// outlines; empty for a font that is not read from a file.
TSystemFontFile HostFontFile(DRV_FONT::IFont* font) {
  TSystemFontFile file;
  const DOCDRV::CString* path = font ? font->GetFontFilePath() : nullptr;
  if (!path || path->IsUnicode()) return file;
  switch (font->GetFontObjectType()) {
    case DRV_FONT::fokTrueType: file.Format = TSystemFontFormat::TrueType; break;
    case DRV_FONT::fokOpenType: file.Format = TSystemFontFormat::CFF; break;
    case DRV_FONT::fokType1: file.Format = TSystemFontFormat::Type1; break;
    default: return file;
  }
  file.Path.assign(path->Bytes(), path->Length());
  file.Index = font->GetCollectionIndex();
  return file;
}

// Search orders of the host fonts for imported fonts (one byte a font
// kind, the highest first; 4 ends the list): TrueType fonts look among
// TrueType host fonts first, OpenType fonts among OpenType ones, Type 1
// fonts among Type 1 ones.
constexpr std::uint32_t kTrueTypeFirst = 0x00020104;
constexpr std::uint32_t kOpenTypeFirst = 0x02000104;
constexpr std::uint32_t kType1First = 0x01000204;
constexpr std::uint32_t kCIDTrueTypeFirst = 0x00020404;

} // namespace

TSystemFontFile CPDF::AltFontFile(DRV_FONT::IFont& font) {
  try {
    if (auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font)) {
      if (!simple->AltFont()) {
        // The standard fonts and their common other names (Arial,
        // TimesNewRoman, CourierNew) keep the standard font's substitute,
        // as other readers draw them.
        std::string name = simple->BaseFont();
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
        bool byName = false;
        GetStdFontSubstitute(name.c_str(), static_cast<std::uint32_t>(name.size()), simple->GetFontDescriptor(),
                             &byName);
        if (byName || font.GetFontType() == DRV_FONT::ftType3) return TSystemFontFile();
        const std::int32_t kind = font.GetFontObjectType();
        const std::uint32_t order = kind == DRV_FONT::fokTrueTypeAnsi   ? kTrueTypeFirst
                                    : kind == DRV_FONT::fokOpenTypeAnsi ? kOpenTypeFirst
                                                                        : kType1First;
        if (!simple->LoadHostFont(*this, order)) return TSystemFontFile();
      }
      return HostFontFile(simple->AltFont());
    }
    if (auto* composite = dynamic_cast<CPDFType0*>(&font)) {
      CPDFCIDFontBase* descendant = composite->Descendant;
      if (!descendant) return TSystemFontFile();
      // TrueType host fonts first, then OpenType fonts with CFF outlines
      // (many CJK families): the renderer reaches their glyphs through
      // their character maps, or a CID-keyed program of the font's own
      // collection through its charset.
      if (!descendant->LoadAltFont(*this, &ErrLog(), kCIDTrueTypeFirst, composite->GetDescriptorFlags()))
        return TSystemFontFile();
      return HostFontFile(descendant->AltFont);
    }
  } catch (const DOCDRV::CDrvException&) {
    // Drawn with the standard font chosen at import, or not at all.
  }
  return TSystemFontFile();
}

} // namespace Tarvoni
