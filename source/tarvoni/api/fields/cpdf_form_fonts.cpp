// Form fonts: the fonts that default-appearance strings name and /DR lists.
// Viewers build appearances from them when a value changes, so a form font
// keeps every code of its encoding and is kept apart from the subsets page
// content writes with; a CID font is referenced through a Unicode CMap
// without its program, so that any character of the collection can be
// typed.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/drv_codepage.h"
#include "foundation/drv_crc32.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_base.h"
#include "tarvoni/fonts/pdf_font_sources.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kFontNotFound;
constexpr std::uint32_t kFormFontOrder = 0x03000201u;     // standard fonts, TrueType, OpenType, Type 1
constexpr std::uint32_t kFormCIDFontOrder = 0x00020404u;  // TrueType, OpenType
constexpr std::uint32_t kFormFontRegular = 0x19000000u;   // weight 400
constexpr std::int32_t kFormFontNoEditing = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 459);

bool IsFatalFormFontError(std::int32_t code) noexcept {
  return code < 0 && (static_cast<std::uint32_t>(-static_cast<std::int64_t>(code)) & DOCDRV::E_FATAL_ERROR) != 0;
}

bool IsEightBitFormCodePage(std::int32_t cp) noexcept {
  return cp == DRV_FONT::fcp1252 || cp == DRV_FONT::fcpMacRoman || cp == DRV_FONT::fcpPDFDoc;
}

std::uint32_t FormFontNameKey(const char* name) {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32Str(state, DOCDRV::crcExact, name ? name : "");
}

// The font's name without a subset tag ("ABCDEF+").
std::string PlainFontName(const DRV_FONT::IFont& font) {
  const char* name = font.GetBaseFontName();
  std::string text = name ? std::string(name, font.GetBaseFontNameLength()) : std::string();
  if (text.size() > 7 && text[6] == '+') {
    bool tag = true;
    for (std::size_t i = 0; i < 6; ++i) tag = tag && text[i] >= 'A' && text[i] <= 'Z';
    if (tag) text.erase(0, 7);
  }
  return text;
}

// The key a font is looked up by among form fonts and host fonts: its full
// name; fonts that came from a file without one go by their PostScript name.
std::uint32_t FormFontKey(const DRV_FONT::IFont& font, std::int32_t& selMode) {
  const std::uint32_t key = font.FullName().NameKeys()[DOCDRV::crcExact];
  if (key != 0 && !font.FullName().Name().IsEmpty()) {
    selMode = smFullName;
    return key;
  }
  selMode = smPostScriptName;
  return FormFontNameKey(PlainFontName(font).c_str());
}

// The standard family closest to a font: fixed pitch, serif or sans serif.
const char* StandardFamilyLike(const DRV_FONT::IFont& font) {
  if (font.IsFixedPitch()) return "Courier";
  return (font.GetDescriptorFlags() & 2u) ? "Times" : "Helvetica";
}

// Restores the search order, the standard-font switch and the document-font
// view of the font manager on every way out of a form-font search.
class CFormFontSearch {
 public:
  CFormFontSearch(std::uint32_t& order, CPDFFontManager& manager)
      : m_Order(order), m_Manager(manager), m_SavedOrder(order), m_SavedStd(manager.StdFontsEnabled()),
        m_SavedView(manager.FormFontSearch()) {
    manager.SetFormFontSearch(true);
  }
  ~CFormFontSearch() {
    m_Order = m_SavedOrder;
    m_Manager.EnableStdFonts(m_SavedStd);
    m_Manager.SetFormFontSearch(m_SavedView);
  }
  CFormFontSearch(const CFormFontSearch&) = delete;
  CFormFontSearch& operator=(const CFormFontSearch&) = delete;
  void Use(std::uint32_t order, bool stdFonts) {
    m_Order = order;
    m_Manager.EnableStdFonts(stdFonts);
  }

 private:
  std::uint32_t& m_Order;
  CPDFFontManager& m_Manager;
  const std::uint32_t m_SavedOrder;
  const bool m_SavedStd;
  const bool m_SavedView;
};

// The Unicode CMap of a font's character collection: that of a CID font's
// ordering, else the one its code page encodes; Japanese by default.
const char* UnicodeCMapOf(const DRV_FONT::IFont& font) {
  if (const auto* type0 = dynamic_cast<const CPDFType0*>(&font)) {
    const std::string ordering = type0->Descendant ? type0->Descendant->CIDSystemInfo.Ordering : std::string();
    return ordering == "GB1" ? "UniGB-UTF16-H" : ordering == "Korea1" ? "UniKS-UTF16-H" : "UniJIS-UTF16-H";
  }
  switch (font.GetCodePage()) {
    case DOCDRV::cpCJK_GBK_Uni: case DOCDRV::cpCJK_GB12345_Uni: case DOCDRV::cpCJK_HZ_Uni:
    case DOCDRV::cpCJK_2022_CN_Uni: case DOCDRV::cpCJK_646_CN_Uni: case DOCDRV::cpCJK_IR_165_Uni:
    case DOCDRV::cpGB2312:
      return "UniGB-UTF16-H";
    case DOCDRV::cpCJK_EUC_KR_Uni: case DOCDRV::cpCJK_2022_KR_Uni: case DOCDRV::cpCJK_949_Uni:
    case DOCDRV::cpCJK_JOHAB_Uni: case DOCDRV::cpWansung: case DOCDRV::cpJohab:
      return "UniKS-UTF16-H";
    case DOCDRV::cpCJK_Big5_Uni: case DOCDRV::cpCJK_EUC_TW_Uni: case DOCDRV::cpCJK_950_Uni: case DOCDRV::cpBig5:
      return "UniCNS-UTF16-H";
    default:
      return "UniJIS-UTF16-H";
  }
}

} // namespace

DRV_FONT::IFont* CPDF::SetFormFont(DRV_FONT::IFont* font, const char* name, std::uint32_t style,
                                   std::int32_t codePage) {
  if (codePage == DRV_FONT::fcp1252 || codePage == DRV_FONT::fcpMacRoman) codePage = DRV_FONT::fcpPDFDoc;
  // Fonts of other code pages (Unicode fonts among them) encode every
  // character they have already: they serve as they are. Fonts of input
  // files never draw new text themselves: they are looked up by name like
  // the document's own 8-bit fonts.
  if (font && !font->IsImported() && font->GetCMapIndex() < 0 && !IsEightBitFormCodePage(font->GetCodePage()))
    return font;
  DRV_FONT::IFont* found = nullptr;
  try {
    CFormFontSearch search(m_FontSearchOrder, m_FontManager);
    std::int32_t error = kFontNotFound;
    if (!font) {
      // By PostScript name, the standard fonts before any host font.
      search.Use(kFormFontOrder, true);
      found = m_FontManager.SetFont(kFormFontOrder, fltFullEncoding, DOCDRV::crcExact, FormFontNameKey(name), style,
                                    -1, true, codePage, smPostScriptName, error);
      if (!found && IsFatalFormFontError(error)) throw DOCDRV::CDrvException(error);
      if (!found) {
        const char* fallback = GetPDFVersion() == pvPDFA_2005 ? "Arial" : "Helvetica";
        found = m_FontManager.SetFont(kFormFontOrder, fltFullEncoding, DOCDRV::crcExact, FormFontNameKey(fallback),
                                      kFormFontRegular, -1, true, DRV_FONT::fcpPDFDoc, smFamilyName, error);
        if (!found && IsFatalFormFontError(error)) throw DOCDRV::CDrvException(error);
      }
    } else if (font->GetCMapIndex() < 0 || font->IsImported()) {
      // The same font by its full name among the form fonts and the host
      // fonts; a font that cannot be found there (one copied from an input
      // file) is stood for by the standard font of its name.
      std::int32_t mode = smFullName;
      const std::uint32_t key = FormFontKey(*font, mode);
      const std::int32_t cp = font->IsImported() ? DRV_FONT::fcpPDFDoc : font->GetCodePage();
      found = m_FontManager.SetFont(m_FontSearchOrder, fltFullEncoding, DOCDRV::crcExact, key, style, -1,
                                    font->IsImported() || (font->GetFontFlags() & DRV_FONT::ffEmbed) != 0, cp, mode,
                                    error);
      if (!found && IsFatalFormFontError(error)) throw DOCDRV::CDrvException(error);
      if (!found)
        found = m_FontManager.LoadStandardFont(fltFullEncoding, DOCDRV::crcExact,
                                               FormFontNameKey(StandardFamilyLike(*font)),
                                               NormalizeFontStyle(style) & ~0xEu, DRV_FONT::fcpPDFDoc, smFamilyName,
                                               error);
      if (!found && IsFatalFormFontError(error)) throw DOCDRV::CDrvException(error);
    } else {
      // The CMap the font encodes with, bound to the host font of its name.
      CFontSources& sources = FontSources();
      const std::size_t index = static_cast<std::size_t>(font->GetCMapIndex());
      if (index >= sources.CMaps.size() || !sources.CMaps[index]->Pair.Encoding)
        throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
      search.Use(kFormCIDFontOrder, false);
      std::int32_t mode = smFullName;
      const std::uint32_t key = FormFontKey(*font, mode);
      found = m_FontManager.LoadCIDFont(kFormCIDFontOrder, fltSubset, DOCDRV::crcExact, key, sources.CMaps[index]->Pair,
                                        static_cast<std::int32_t>(index), style, 10, false, mode, error);
      if (!found) throw DOCDRV::CDrvException(IsFatalFormFontError(error) ? error : EngineErr::kUnknown);
    }
  } catch (const DOCDRV::CDrvException& e) {
    m_LastError = e.Code();
    return nullptr;
  } catch (...) {
    m_LastError = EngineErr::kUnknown;
    return nullptr;
  }
  return found ? AdoptFormFont(*found) : nullptr;
}

DRV_FONT::IFont* CPDF::FindFieldFont(std::uint32_t key, std::uint32_t style, bool embed, std::int32_t codePage,
                                     std::int32_t& error) {
  CFormFontSearch search(m_FontSearchOrder, m_FontManager);
  const bool eightBit = IsEightBitFormCodePage(codePage);
  return m_FontManager.SetFont(m_FontSearchOrder, eightBit ? fltFullEncoding : 0, DOCDRV::crcExact, key, style, -1,
                               embed, codePage, m_FontSelMode, error);
}

DRV_FONT::IFont* CPDF::LoadFormCIDFont(DRV_FONT::IFont& font, const char* cmapName, bool& failed) {
  failed = false;
  std::int32_t cmap = -1;
  try {
    CHostFontList& catalogue = HostFonts();
    catalogue.CCMapFileList::Clear();  // completes a delayed scan of the CMap folders
    if (catalogue.Count() > 0) cmap = LoadCMap(cmapName, false);
  } catch (...) {
    cmap = -1;
  }
  if (cmap < 0) return nullptr;
  try {
    CFormFontSearch search(m_FontSearchOrder, m_FontManager);
    search.Use(kFormCIDFontOrder, false);
    std::int32_t mode = smFullName;
    const std::uint32_t key = FormFontKey(font, mode);
    std::int32_t error = kFontNotFound;
    DRV_FONT::IFont* found = m_FontManager.LoadCIDFont(kFormCIDFontOrder, fltSubset, DOCDRV::crcExact, key,
                                                       FontSources().CMaps[static_cast<std::size_t>(cmap)]->Pair,
                                                       cmap, font.GetStyle(), 10, false, mode, error);
    if (!found && IsFatalFormFontError(error)) throw DOCDRV::CDrvException(error);
    return found;
  } catch (const DOCDRV::CDrvException& e) {
    m_LastError = e.Code();
  } catch (...) {
    m_LastError = EngineErr::kUnknown;
  }
  failed = true;
  return nullptr;
}

DRV_FONT::IFont* CPDF::SetFormCIDFont(DRV_FONT::IFont* font) {
  if (!font) return nullptr;
  const std::string name = PlainFontName(*font);
  bool failed = false;
  DRV_FONT::IFont* found = LoadFormCIDFont(*font, UnicodeCMapOf(*font), failed);
  if (failed) return nullptr;
  if (!found) return SetFormFont(nullptr, name.c_str(), kFormFontRegular, DRV_FONT::fcpPDFDoc);
  return AdoptFormFont(*found);
}

DRV_FONT::IFont* CPDF::FormFontReplacement(DRV_FONT::IFont* font) {
  if (!font) return nullptr;
  if (font->GetCMapIndex() >= 0) return font;
  bool failed = false;
  DRV_FONT::IFont* found = LoadFormCIDFont(*font, UnicodeCMapOf(*font), failed);
  return found ? AdoptFormFont(*found) : nullptr;
}

bool CPDF::IsEightBitFormFont(const DRV_FONT::IFont& font) { return IsEightBitFormCodePage(font.GetCodePage()); }

bool CPDF::RemapFormFont(CPDFDefaultAppearance& da, DRV_FONT::IFont* font) {
  if (!font || da.Remapped) return true;
  // Without a counterpart the font stays: the appearance shows the text.
  DRV_FONT::IFont* replacement = FormFontReplacement(font);
  if (!m_Doc) return false;  // reporting a font that forbids editing gave up the document
  if (!replacement) return true;
  if (da.Font) da.Font = replacement;
  da.FontName = AddFormFontResource(replacement);
  da.Remapped = true;
  return true;
}

void CPDF::MarkFontRemap(CPDFBaseAnnot& annot, const DRV_FONT::IFont& font) {
  if (IsEightBitFormFont(font)) annot.ClearFlags(CPDFBaseAnnot::kRemapFont);
  else annot.SetFlags(CPDFBaseAnnot::kRemapFont);
}

void CPDF::RemapFormFonts() {
  // Archive and exchange formats embed every font; the counterpart has no
  // program, so default appearances keep the embedded font there.
  if (!m_Doc || IsPDFAVersion(m_Doc->Version) || IsPDFXVersion(m_Doc->Version)) return;
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : m_Doc->Annots) {
    CPDFDefaultAppearance* da = annot->IsUsed() ? annot->RemappableDA() : nullptr;
    if (!da || !da->Font || da->Remapped) continue;
    if (!RemapFormFont(*da, da->Font)) return;
    if (da->Remapped) m_Doc->Form->ListsAnnotFonts = true;
  }
  if (!m_Doc->Form) return;
  // Fields name their fonts by their /DR names.
  for (std::size_t i = 0; m_Doc && i < m_Doc->Form->Fields.size(); ++i) {
    CPDFBaseField& field = *m_Doc->Form->Fields[i];
    CPDFDefaultAppearance* da = field.IsUsed() ? field.RemappableDA() : nullptr;
    if (da && !RemapFormFont(*da, m_Doc->Form->FindFieldFont(da->FontName))) return;
  }
}

DRV_FONT::IFont* CPDF::AdoptFormFont(DRV_FONT::IFont& font) {
  // Viewers that build appearances themselves need every code of the
  // encoding, not only the glyphs this document drew.
  try {
    font.UseFullEncoding();
  } catch (const DOCDRV::CDrvException&) {
  }
  font.SetFieldFont(true);
  if (font.ProhibitsEditing()) {
    const std::string name = PlainFontName(font);
    SetError(kFormFontNoEditing, "SetFormFont", name.c_str());
    if (DocumentEnded()) return nullptr;  // the error handler gave up the document
  }
  return &font;
}

std::string CPDF::AddFormFontResource(DRV_FONT::IFont* font) {
  const std::int32_t index = Form().AddFieldFont(font);
  return m_Doc->Form->FieldFonts[static_cast<std::size_t>(index)].ResourceName;
}

void CPDF::AddFormFontResource(DRV_FONT::IFont* font, const std::string& resourceName,
                               DRV_FONT::IFont* standsFor) {
  CPDFAcroForm& form = Form();
  if (!font || resourceName.empty() || form.FindFieldFont(resourceName)) return;
  const DRV_FONT::IFont& named = standsFor ? *standsFor : *font;
  if (IsFormsOwnStandardFont(resourceName, named.GetBaseFontName(), named.GetBaseFontNameLength())) return;
  form.FieldFonts.push_back(CPDFFieldFontRef{resourceName, font, standsFor != font ? standsFor : nullptr});
}

DRV_FONT::IFont* CPDF::FormFontForResource(const std::string& resourceName) {
  if (DRV_FONT::IFont* listed = Form().FindFieldFont(resourceName)) return listed;
  const char* name = StandardFontOfResource(resourceName);
  DRV_FONT::IFont* font = SetFormFont(nullptr, name, kFormFontRegular, DRV_FONT::fcpPDFDoc);
  if (font) AddFormFontResource(font, resourceName);
  return font;
}

} // namespace Tarvoni
