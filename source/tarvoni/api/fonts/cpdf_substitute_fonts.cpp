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

} // namespace

CPDFEncoding* CPDF::FindEqualEncoding(const CPDFEncoding& encoding) {
  for (CPDFEncoding* e = Doc().Encodings.First(); e; e = e->Next)
    if (e != &encoding && e->Equals(encoding)) return e;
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

TSystemFontFile CPDF::SubstituteFontFile(const std::string& name, const std::string& family, std::uint32_t style) {
  constexpr std::uint32_t kTrueTypeFirst = 0x00020104;
  TSystemFontFile file;
  try {
    DRV_FONT::IFont* font =
        FindSubstituteFont(kTrueTypeFirst, family.c_str(), name.c_str(), style, true, DRV_FONT::fcp1252);
    const DOCDRV::CString* path = font ? font->GetFontFilePath() : nullptr;
    if (!path || path->IsUnicode() || font->GetFontObjectType() != DRV_FONT::fokTrueType) return file;
    file.Path.assign(path->Bytes(), path->Length());
    file.Index = font->GetCollectionIndex();
    file.Family = family;
  } catch (const DOCDRV::CDrvException&) {
    file = TSystemFontFile();  // drawn with the standard font chosen at import
  }
  return file;
}

} // namespace Tarvoni
