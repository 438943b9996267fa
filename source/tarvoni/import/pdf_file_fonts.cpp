// Font resources of imported pages: the font import's font objects take
// the place of plain copies, so that the document decodes, measures and
// draws the pages' text with them, while the written file keeps each font
// dictionary as it was read, once per import. They join the document's
// font list; standard fonts the pages name alike are one font, and under
// normalisation so are composite fonts drawn alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/fonts/imported/pdf_font_importer.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {

// The slot for the dictionary copy of the fonts the import makes.
CImportedFontCopy* CopySlotOf(DRV_FONT::IFont* font) {
  if (auto* simple = dynamic_cast<CPDFAnsiFontBase*>(font)) return &simple->DocumentCopy();
  if (auto* composite = dynamic_cast<CPDFType0*>(font)) return &composite->DocumentCopy();
  return nullptr;
}

constexpr float kWidthTolerance = CPDFFontImporter::kWidthTolerance;

// Whether two standard fonts of imported pages draw every code alike: the
// same standard font (by a standard name or alias, else by the same name),
// the same kind, an encoding alike (the same base encoding without
// /Differences; with /Differences, or for the symbol fonts, the same
// encoding object of one file), the same widths and the same ToUnicode map.
bool SameStandardFont(const CPDFAnsiFontBase& a, const CPDFAnsiFontBase& b) {
  const CPDFAnsiFontBase::TStandardName& na = a.StandardName();
  const CPDFAnsiFontBase::TStandardName& nb = b.StandardName();
  if (na.Index < 0 || na.Index != nb.Index || na.ByName != nb.ByName) return false;
  if (!na.ByName && a.BaseFont() != b.BaseFont()) return false;
  if (a.GetFontType() != b.GetFontType()) return false;
  const CPDFEncoding* ea = a.GetEncoding();
  const CPDFEncoding* eb = b.GetEncoding();
  const bool symbolFont = na.Index == 12 || na.Index == 13;
  if ((ea && ea->HasDifferences) || (eb && eb->HasDifferences)) {
    // The importer keeps encodings alike as one object: the object numbers
    // tell the file's objects apart.
    if (ea != eb || na.EncodingObj == 0 || na.EncodingObj != nb.EncodingObj) return false;
  } else if (symbolFont && (ea || eb)) {
    // A symbol font keeps its encoding; without /Differences the importer's
    // one object for a base encoding is the same encoding, whether named or
    // given as a dictionary.
    if (ea != eb) return false;
  } else {
    const std::int32_t base = ea ? ea->BaseEncoding : beStandard;
    if (base != (eb ? eb->BaseEncoding : beStandard)) return false;
  }
  if (a.GetFirstChar() != b.GetFirstChar()) return false;
  const std::vector<float>& wa = a.ImportedWidths();
  const std::vector<float>& wb = b.ImportedWidths();
  if (wa.size() != wb.size()) return false;
  for (std::size_t i = 0; i < wa.size(); ++i)
    if (std::fabs(wa[i] - wb[i]) >= kWidthTolerance) return false;
  const std::vector<std::uint8_t>* ta = a.ToUnicodeData();
  const std::vector<std::uint8_t>* tb = b.ToUnicodeData();
  return ta == tb || (ta && tb && *ta == *tb);
}

// Whether two composite fonts encode their text through one CMap: the same
// CMap, the same predefined CMap name, or two embedded CMaps of one name.
// Embedded CMaps of one name are one CMap only when their programs are the
// same too: a CMap of that name with other mappings would select other
// glyphs for the text of the font folded into the other.
bool SameEncodingCMap(const CPDFType0& a, const CPDFType0& b) {
  const CPDFCMap* ca = a.EncodingCMap;
  const CPDFCMap* cb = b.EncodingCMap;
  if (ca == cb) return ca || a.EncodingName == b.EncodingName;
  if (!ca || !cb || ca->CMapName.empty() || ca->CMapName != cb->CMapName) return false;
  return ca->Program == cb->Program && ca->WMode == cb->WMode && ca->UseCMap == cb->UseCMap &&
         ca->UseCMapName == cb->UseCMapName;
}

// The CIDFont object a composite font's copy names first under
// /DescendantFonts, or null (a descendant given in place, which PDF does not
// allow, stays as it is).
DOCDRV::CBaseObject* DescendantCopy(DOCDRV::CBaseObject& copy) {
  auto target = [](CPDFParsedObj* node) -> DOCDRV::CBaseObject* {
    if (!node || node->Type() != potReference) return nullptr;
    return static_cast<DOCDRV::CBaseObject*>(static_cast<CPDFParsedRef*>(node)->Imported);
  };
  CPDFParsedObj* array = copy.FindKey("/DescendantFonts", 16);
  if (DOCDRV::CBaseObject* object = target(array)) array = object->GetExtraKeys();
  if (!array || array->Type() != potArray) return nullptr;
  auto* descendant = dynamic_cast<CPDFImportedObject*>(target(static_cast<CPDFParsedArray*>(array)->First));
  return descendant && descendant->Kind() == CPDFImportedObject::kDictionary ? descendant : nullptr;
}

// The written CIDFont says what the document reads from it. A TrueType
// (or OpenType) program without a /CIDToGIDMap stream is drawn with its
// glyph ids as CIDs: the dictionary names that identity map, which PDF/A
// requires of every CIDFontType2 and which readers otherwise have to
// guess. /DW stands only where it differs from the default 1000, /DW2 only
// as the pair of values it must hold (a damaged one is read as the
// defaults).
void WriteDescendantAsRead(const CPDFType0& font, DOCDRV::CBaseObject& copy, CPDFKeyStore& keys) {
  const CPDFCIDFontBase* cid = font.Descendant;
  DOCDRV::CBaseObject* descendant = DescendantCopy(copy);
  if (!cid || !descendant) return;
  const CPDFFontFile* program = cid->Descriptor ? cid->Descriptor->FontFile : nullptr;
  const bool glyphMapped = cid->IsCIDFontType2 || (program && program->Subtype == DRV_FONT::ffsOpenType);
  if (glyphMapped && program && !descendant->FindKey("/CIDToGIDMap", 12))
    keys.AddName(descendant, nullptr, "/CIDToGIDMap", "/Identity");
  if (cid->DefWidth == 1000.0f) {
    while (descendant->RemoveKey("/DW", 3)) {
    }
  }
  if (!cid->HasDW2) {
    while (descendant->RemoveKey("/DW2", 4)) {
    }
  }
}

// The font manager's current font is the caller's choice for new text: a
// search made for a font of an imported page leaves it as it was.
class CCurrentFontKept {
 public:
  explicit CCurrentFontKept(CPDFFontManager& manager) noexcept : m_Manager(manager), m_Font(manager.CurrentFont()) {}
  ~CCurrentFontKept() { m_Manager.SetCurrentFont(m_Font); }
  CCurrentFontKept(const CCurrentFontKept&) = delete;
  CCurrentFontKept& operator=(const CCurrentFontKept&) = delete;

 private:
  CPDFFontManager& m_Manager;
  DRV_FONT::IFont* m_Font;
};

// Font kinds searched for a font without program: TrueType fonts among the
// TrueType host fonts first, all others among the Type 1 host fonts first.
constexpr std::uint32_t kTrueTypeSearchOrder = 0x00010204;
constexpr std::uint32_t kType1SearchOrder = 0x01000104;

// The installed font fontconfig knows under a file's font name: the name
// (without subset tag) as a PostScript name, then as a family, then the
// family words cut from it ("TimesNewRomanPS-BoldMT": "Times New Roman").
void AddInstalledFontOfName(CHostFontList& hosts, const std::string& baseFont, std::uint32_t style) {
  std::string name = baseFont;
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  TSystemFontRequest byPostScriptName = SystemFontRequestForStyle(std::string(), style);
  byPostScriptName.PostScriptName = name;
  if (!hosts.AddInstalledFont(byPostScriptName).empty()) return;
  const std::string given = name.substr(0, name.find(','));
  const std::string cut = FamilyFromFontName(name);
  for (const std::string* family : {&given, &cut}) {
    if (family->empty() || (family == &cut && cut == given)) continue;
    TSystemFontRequest request = SystemFontRequestForStyle(*family, style);
    request.KnownFamilyOnly = true;
    if (!hosts.AddInstalledFont(request).empty()) return;
  }
}

// Another font shows the page's codes as the text of their encoding: a
// ToUnicode map of the file that gives any code other text would be lost
// with the file's font.
bool TextIsTheEncodings(CPDFAnsiFontBase& font) {
  if (!font.HasToUnicode()) return true;
  if (!(font.GetFlags() & afsUnicodeBuilt)) font.BuildUnicodeTable();
  const std::uint16_t* encoded = font.GetCodeToUnicode();
  if (!encoded) return false;
  for (std::uint32_t code = 0; code < 256; ++code) {
    std::uint16_t units[32];
    if (font.TextOfCode(static_cast<std::uint8_t>(code), units) != 1 || units[0] != encoded[code]) return false;
  }
  return true;
}

// A simple font drawn as a TrueType font (its program holds TrueType data)
// is written as one: a reader takes the program as the kind the
// dictionary names.
void WriteTrueTypeKind(DRV_FONT::IFont& font, DOCDRV::CBaseObject* copy, CPDFKeyStore& keys) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (!simple || dynamic_cast<CPDFType3*>(simple) || simple->GetFontType() != DRV_FONT::ftTrueType || !made ||
      made->Kind() != CPDFImportedObject::kDictionary)
    return;
  // A standard font standing in by its name is written as the Type 1 font
  // it is (WriteStandardName).
  if (simple->StandardName().Index >= 0 && simple->StandardName().ByName) return;
  const CPDFParsedObj* subtype = made->FindKey("/Subtype", 8);
  if (subtype && subtype->Type() == potName &&
      std::strcmp(static_cast<const CPDFParsedName*>(subtype)->Text, "/TrueType") == 0)
    return;
  while (made->RemoveKey("/Subtype", 8)) {
  }
  keys.AddName(made, nullptr, "/Subtype", "/TrueType");
}

} // namespace

DRV_FONT::IFont* CPDFFile::InstalledFontFor(DRV_FONT::IFont* font) {
  // Only a described font without program, with widths of its own and
  // codes of a standard encoding whose text is the encoding's, can be drawn
  // by another font alike; the fonts of the form's default resources stay
  // the form's own.
  auto* made = dynamic_cast<CPDFAnsiFontBase*>(font);
  if (!made || dynamic_cast<CPDFType3*>(made) || m_ImportingFormFonts || made->StandardName().Index >= 0)
    return nullptr;
  const CPDFFontDescriptor* descriptor = made->GetFontDescriptor();
  const std::vector<float>& widths = made->ImportedWidths();
  const CPDFEncoding* encoding = made->GetEncoding();
  if (!descriptor || descriptor->FontFile || widths.empty() || (encoding && encoding->HasDifferences) ||
      !TextIsTheEncodings(*made))
    return nullptr;
  std::string name = made->BaseFont();
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.empty()) return nullptr;
  // The family and style of the base font name, with the weight and
  // slant the descriptor gives.
  CPDFFontDescriptor metrics;
  metrics.FontWeight = descriptor->FontWeight;
  metrics.Flags = descriptor->Flags;
  metrics.ItalicAngle = descriptor->ItalicAngle;
  char family[128] = {};
  std::uint32_t style = DRV_FONT::fsRegular;
  const bool styled = metrics.ParseFontName(name.c_str(), static_cast<std::uint32_t>(name.size()), family, style);
  if (!family[0]) return nullptr;
  // The codes keep the file's encoding: the font must have its code page.
  const std::int32_t codePage = encoding ? encoding->GetCodePage() : DRV_FONT::fcpAdobeStd;
  const std::uint32_t order =
      made->GetFontType() == DRV_FONT::ftTrueType ? kTrueTypeSearchOrder : kType1SearchOrder;
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcNoCaseNoSpaces, family);
  // A name with style words names a family, one without them may be a
  // PostScript name: that reading first, then the other.
  const std::int32_t modes[2] = {styled ? smFamilyName : smPostScriptName,
                                 styled ? smPostScriptName : smFamilyName};
  CPDFFontManager& manager = m_Engine.FontManager();
  CCurrentFontKept keep(manager);
  DRV_FONT::IFont* found = nullptr;
  try {
    for (std::int32_t mode : modes)
      if ((found = manager.FindListedFont(DOCDRV::crcNoCaseNoSpaces, key, style, codePage, mode))) break;
    if (!found) {
      // The installed font fontconfig gives for the name joins the host
      // fonts, which the font manager searches beside the folders the
      // caller registered.
      CHostFontList& hosts = m_Engine.HostFonts();
      hosts.EnsureEnabled();
      AddInstalledFontOfName(hosts, made->BaseFont(), style);
    }
    for (std::int32_t mode : modes) {
      if (found) break;
      std::int32_t error = 0;
      found = manager.SetFont(order, 0, DOCDRV::crcNoCaseNoSpaces, key, style, -1, true, codePage, mode, error);
    }
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    found = nullptr;
  }
  // The found font draws the page's codes with the widths the file gives
  // them, or the font is not taken.
  if (!found || found->IsImported() || !found->Glyphs()) return nullptr;
  const std::uint32_t first = made->GetFirstChar();
  if (first > 255) return nullptr;
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(widths.size(), 256 - first));
  if (!found->CompareWidths(first, widths.data(), count)) return nullptr;
  // The font is written with the glyphs of the codes the file gives widths.
  for (std::uint32_t code = first; code < first + count; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    std::uint32_t width = 0;
    found->GetCharWidth(&byte, 1, 0, width);
  }
  found->SetUsed();
  return found;
}

DRV_FONT::IFont* CPDFFile::OwnStandardFontFor(DRV_FONT::IFont* font) {
  // A font described by its standard name alone, in a standard encoding
  // whose text is the encoding's, is drawn alike by the standard font of
  // that name the caller made in the same code page. The fonts of the
  // form's default resources are looked up among the form's fonts instead.
  auto* made = dynamic_cast<CPDFAnsiFontBase*>(font);
  if (!made || dynamic_cast<CPDFType3*>(made) || m_ImportingFormFonts) return nullptr;
  const std::int32_t index = made->StandardName().Index;
  if (index < 0) return nullptr;
  const CPDFEncoding* encoding = made->GetEncoding();
  const bool symbolFont = index == 12 || index == 13;
  // An encoding of its own (/Differences, or any for the symbol fonts)
  // makes the font one of the file's.
  if (encoding && (encoding->HasDifferences || symbolFont)) return nullptr;
  const std::int32_t codePage =
      symbolFont ? DRV_FONT::fcpSymbol : encoding ? encoding->GetCodePage() : DRV_FONT::fcpAdobeStd;
  const CPDFFontManager& manager = m_Engine.FontManager();
  DRV_FONT::IFont* found = nullptr;
  for (std::int32_t handle = 0; handle < manager.FontCount() && !found; ++handle) {
    DRV_FONT::IFont* own = manager.FontAt(handle);
    if (own && !manager.IsImportedFont(own) && !own->IsFieldFont() && own->GetStdFontIndex() == index &&
        own->GetCodePage() == codePage)
      found = own;
  }
  if (!found || !TextIsTheEncodings(*made)) return nullptr;
  // Widths the file gives other than the standard ones place the page's
  // text where that font would not: the page keeps its own font then.
  const std::vector<float>& widths = made->ImportedWidths();
  const std::uint32_t first = made->GetFirstChar();
  const std::uint32_t count =
      first > 255 ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(widths.size(), 256 - first));
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto code = static_cast<std::uint8_t>(first + i);
    std::uint32_t width = 0;
    if (widths[i] != 0.0f && found->GetCharWidth(&code, 1, 0, width) == 1 &&
        std::fabs(static_cast<float>(width) - std::fabs(widths[i])) >= kWidthTolerance)
      return nullptr;
  }
  found->SetUsed();
  return found;
}

DRV_FONT::IFont* CPDFFile::DocumentFontDrawing(DRV_FONT::IFont* font) {
  if (DRV_FONT::IFont* own = OwnStandardFontFor(font)) return own;
  return InstalledFontFor(font);
}

DRV_FONT::IFont* CPDFFile::ImportFontOf(CPDFParsedObj* value) {
  try {
    return Fonts().ImportFont(value);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    return nullptr;
  }
}

bool CPDFFile::IsDroppedFont(CPDFParsedObj* value) { return m_Fonts && m_Fonts->IsDroppedComposite(value); }

bool CPDFFile::OfTheListImportedInto(const DRV_FONT::IFont& font) const {
  return m_Engine.FontManager().IsImportedFont(&font) != m_ImportingFormFonts;
}

DRV_FONT::IFont* CPDFFile::EqualCompositeFont(DRV_FONT::IFont* font) const {
  // Only a normalising import (or one preparing for PDF/A) folds composite
  // fonts; otherwise each font of the file stays a font of its own.
  if (!(ImportFlags & ifPrepareForPDFA) && !(ImportFlags2 & if2Normalize)) return nullptr;
  auto* made = dynamic_cast<CPDFType0*>(font);
  if (!made || !made->Descendant) return nullptr;
  for (DRV_FONT::IFont* listed : m_Engine.Doc().ImportedFonts) {
    auto* other = dynamic_cast<CPDFType0*>(listed);
    if (!other || other == made || other->Descendant != made->Descendant || !OfTheListImportedInto(*other)) continue;
    if (!SameEncodingCMap(*made, *other)) continue;
    // A font without a ToUnicode stream takes over that of the new one
    // (TakeOverToUnicode); two maps that give no code different text are
    // merged into one. Maps that disagree stay with fonts of their own:
    // folding one into the other would change the Unicode values of the
    // text the found font already shows wherever they disagree.
    const bool mapsAlike = !made->ToUnicode || !other->ToUnicode || made->ToUnicode == other->ToUnicode ||
                           *other->ToUnicode == *made->ToUnicode;
    if (mapsAlike || other->FoldToUnicode(*made)) return other;
  }
  return nullptr;
}

DRV_FONT::IFont* CPDFFile::EqualStandardFont(DRV_FONT::IFont* font) const {
  auto* made = dynamic_cast<CPDFAnsiFontBase*>(font);
  if (!made || made->StandardName().Index < 0) return nullptr;
  for (DRV_FONT::IFont* listed : m_Engine.Doc().ImportedFonts) {
    auto* other = dynamic_cast<CPDFAnsiFontBase*>(listed);
    if (other && other != made && OfTheListImportedInto(*other) && SameStandardFont(*made, *other)) return other;
  }
  return nullptr;
}

DRV_FONT::IFont* CPDFFile::EqualDocumentFont(DRV_FONT::IFont* font, CPDFParsedDict* dict, int depth) {
  if (DRV_FONT::IFont* equal = EqualStandardFont(font)) return equal;
  DRV_FONT::IFont* equal = EqualCompositeFont(font);
  auto* made = dynamic_cast<CPDFType0*>(font);
  auto* found = dynamic_cast<CPDFType0*>(equal);
  if (found && made->ToUnicode && !found->ToUnicode) TakeOverToUnicode(*found, *made, dict, depth);
  if (found && found->ToUnicode == &found->MergedToUnicode()) WriteMergedToUnicode(*found);
  return equal;
}

void CPDFFile::WriteMergedToUnicode(CPDFType0& found) {
  auto* copy = dynamic_cast<CPDFImportedObject*>(found.DocumentCopy().Copy());
  if (!copy || copy->Kind() != CPDFImportedObject::kDictionary) return;
  const std::vector<std::uint8_t>& program = found.MergedToUnicode();
  // A map merged again replaces the text of the stream made before.
  DOCDRV::CStreamObj* stream = found.MergedToUnicodeStream;
  if (stream) stream->SetSize(0);
  else stream = found.MergedToUnicodeStream = m_Engine.NewStreamObject(static_cast<std::uint32_t>(program.size()) + 16);
  if (!stream) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  if (stream->Write(program.data(), static_cast<std::uint32_t>(program.size())) < 0)
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  while (copy->RemoveKey("/ToUnicode", 10)) {
  }
  m_Engine.Doc().Keys.AddRef(copy, nullptr, "/ToUnicode", stream);
}

void CPDFFile::TakeOverToUnicode(CPDFType0& found, const CPDFType0& made, CPDFParsedDict* dict, int depth) {
  // The stream belongs to this file's font import, which stays with the
  // document from now on.
  KeepFontImport();
  found.TakeToUnicode(made.ToUnicode);
  // The written font gives the map as well.
  auto* copy = dynamic_cast<CPDFImportedObject*>(found.DocumentCopy().Copy());
  CPDFParsedObj* entry = dict ? FindKey(dict->First, "/ToUnicode", 10) : nullptr;
  if (!copy || copy->Kind() != CPDFImportedObject::kDictionary || !entry || entry->Type() != potReference) return;
  DOCDRV::CBaseObject* stream = ImportReferenced(static_cast<CPDFParsedRef*>(entry), DOCDRV::otUnknownObj, depth + 1);
  if (!stream) return;
  while (copy->RemoveKey("/ToUnicode", 10)) {
  }
  m_Engine.Doc().Keys.AddRef(copy, nullptr, "/ToUnicode", stream);
}

void CPDFFile::KeepFontImport() {
  CPDFDocument& doc = m_Engine.Doc();
  const bool owned = std::any_of(doc.FontImporters.begin(), doc.FontImporters.end(),
                                 [this](const std::shared_ptr<void>& p) { return p.get() == m_Fonts.get(); });
  if (!owned) doc.FontImporters.push_back(m_Fonts);
}

// A standard font named by a standard name or an alias of one is written
// under the standard name: it is one of the fonts every reader has, and an
// alias (Arial, TimesNewRoman) keeps the metrics of the font it stands for.
// A font that names no standard font at all leans on Helvetica and is
// written as Helvetica, without the descriptor of the font it named.
void CPDFFile::WriteStandardName(DRV_FONT::IFont& font, DOCDRV::CBaseObject* copy) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (!simple || !made || made->Kind() != CPDFImportedObject::kDictionary) return;
  const CPDFAnsiFontBase::TStandardName& standard = simple->StandardName();
  if (standard.Index < 0 || !standard.ByName) return;
  const std::string name = std::string("/") + GetStdFontName(standard.Index);
  // The copy holds the name the file gave (the font may have taken another).
  // A stand-in left the file's descriptor behind: written with it, it would
  // name the font it does not draw.
  if (!simple->GetFontDescriptor())
    while (made->RemoveKey("/FontDescriptor", 15)) {
    }
  // A standard font is a Type 1 font, whatever kind the file gave.
  const CPDFParsedObj* subtype = made->FindKey("/Subtype", 8);
  if (!subtype || subtype->Type() != potName || std::strcmp(static_cast<const CPDFParsedName*>(subtype)->Text, "/Type1")) {
    while (made->RemoveKey("/Subtype", 8)) {
    }
    m_Engine.Doc().Keys.AddName(made, nullptr, "/Subtype", "/Type1");
  }
  const CPDFParsedObj* written = made->FindKey("/BaseFont", 9);
  const char* given =
      written && written->Type() == potName ? static_cast<const CPDFParsedName*>(written)->Text : nullptr;
  if (given && name == given) return;
  while (made->RemoveKey("/BaseFont", 9)) {
  }
  m_Engine.Doc().Keys.AddName(made, nullptr, "/BaseFont", name.c_str());
}

// A simple or Type 3 font whose character range or widths the font import
// repaired is written with the repaired values: the copy of its dictionary says
// what the document measures and draws with.
void CPDFFile::TakeOverRepairedRange(DRV_FONT::IFont& font, DOCDRV::CBaseObject* copy) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (!simple || !simple->RangeRepaired() || !made || made->Kind() != CPDFImportedObject::kDictionary) return;
  // A Type 3 font keeps the widths it was read with.
  const bool type3 = dynamic_cast<CPDFType3*>(simple) != nullptr;
  for (const char* key : {"/FirstChar", "/LastChar", "/Widths"}) {
    if (type3 && std::strcmp(key, "/Widths") == 0) continue;
    while (made->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)))) {
    }
  }
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  keys.AddInteger(made, nullptr, "/FirstChar", static_cast<std::int32_t>(simple->GetFirstChar()));
  keys.AddInteger(made, nullptr, "/LastChar", static_cast<std::int32_t>(simple->GetLastChar()));
  if (type3) return;
  const std::vector<float>& widths = simple->ImportedWidths();
  keys.AddReals(made, keys.AddArray(made, nullptr, "/Widths"), nullptr, widths.data(),
                static_cast<std::uint32_t>(widths.size()));
}

DOCDRV::CBaseResource* CPDFFile::AdoptDocumentFont(DRV_FONT::IFont& font, CImportedFontCopy& slot,
                                                   DOCDRV::CBaseObject* copy) {
  TakeOverRepairedRange(font, copy);
  WriteStandardName(font, copy);
  WriteTrueTypeKind(font, copy, m_Engine.Doc().Keys);
  if (auto* composite = dynamic_cast<CPDFType0*>(&font); composite && copy)
    WriteDescendantAsRead(*composite, *copy, m_Engine.Doc().Keys);
  slot.Bind(font, copy, &m_Engine);
  KeepFontImport();
  CPDFDocument& doc = m_Engine.Doc();
  if (std::find(doc.ImportedFonts.begin(), doc.ImportedFonts.end(), &font) == doc.ImportedFonts.end()) {
    doc.ImportedFonts.push_back(&font);
    // A font of the document's list, under a handle of its own; a font of
    // the form's default resources is the form's, and stays so when page
    // content or an appearance draws with it too.
    if (!m_ImportingFormFonts) {
      try {
        m_Engine.FontManager().AddImportedFont(&font);
      } catch (...) {
        doc.ImportedFonts.pop_back();
        throw;
      }
    }
  }
  return &font;
}

DOCDRV::CBaseResource* CPDFFile::ImportDocumentFont(CPDFParsedRef* ref, int depth) {
  DOCDRV::CBaseObject* known = GetRefObject(ref);
  if (auto* font = dynamic_cast<DRV_FONT::IFont*>(known)) return font;
  // Reached before as another kind of object: it stays what it became.
  if (known && !dynamic_cast<CPDFImportedObject*>(known)) return nullptr;
  DRV_FONT::IFont* font = ImportFontOf(ref);
  if (!font) return nullptr;
  CPDFParsedDict* dict = nullptr;
  try {
    dict = GetDictObject(ref, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
  }
  if (DRV_FONT::IFont* installed = DocumentFontDrawing(font)) {
    SetRefObject(ref, installed);
    return installed;
  }
  if (DRV_FONT::IFont* equal = EqualDocumentFont(font, dict, depth)) {
    SetRefObject(ref, equal);
    return equal;
  }
  CImportedFontCopy* slot = CopySlotOf(font);
  if (!slot) return nullptr;
  // A font dictionary the font import folded into a font of the document
  // (one descriptor, the same widths) names that font and its written copy.
  const std::vector<DRV_FONT::IFont*>& listed = m_Engine.Doc().ImportedFonts;
  if (slot->Copy() && std::find(listed.begin(), listed.end(), font) != listed.end()) {
    SetRefObject(ref, font);
    return font;
  }
  auto* copy = dynamic_cast<CPDFImportedObject*>(ImportReferenced(ref, DOCDRV::otFont, depth));
  if (!copy) return nullptr;
  SetRefObject(ref, font);
  return AdoptDocumentFont(*font, *slot, copy);
}

namespace {
bool CopiedKeyIs(const CPDFParsedObj* entry, const char* key) {
  const std::size_t n = std::strlen(key);
  return entry->Key && entry->KeyLength() == n && std::memcmp(entry->Key, key, n) == 0;
}
// A direct number of the value zero.
bool IsZeroNumber(const CPDFParsedObj* value) {
  if (!value) return false;
  if (value->Type() == potInteger) return static_cast<const CPDFParsedInt*>(value)->Value == 0;
  if (value->Type() == potReal) return static_cast<const CPDFParsedReal*>(value)->Value == 0;
  return false;
}

bool HasKey(const CPDFImportedObject& dict, const char* key) {
  for (CPDFParsedObj* e = ExtraKeys(&dict); e; e = e->Next)
    if (CopiedKeyIs(e, key)) return true;
  return false;
}

// A copied descriptor is written as the engine writes its own ones: the
// metrics every font descriptor must carry are added (zero, as an unknown
// metric is written) when the file left them out, and the optional metrics
// that say nothing at zero are left out. Everything else stays as read.
void CompleteDescriptorKeys(CPDFImportedObject& descriptor, CPDFKeyStore& keys) {
  static const char* const kOmittedAtZero[] = {"/FontWeight", "/StemH",        "/AvgWidth", "/Leading",
                                               "/MaxWidth",   "/MissingWidth", "/XHeight"};
  for (const char* key : kOmittedAtZero) {
    bool zero = false;
    for (CPDFParsedObj* e = ExtraKeys(&descriptor); e && !zero; e = e->Next)
      zero = CopiedKeyIs(e, key) && IsZeroNumber(e);
    if (zero)
      while (descriptor.RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)))) {
      }
  }
  if (!HasKey(descriptor, "/Type")) keys.AddName(&descriptor, nullptr, "/Type", "/FontDescriptor");
  // The flags are an integer word: a real is written as the engine reads
  // it, its whole part held to the 32-bit range.
  for (CPDFParsedObj* e = ExtraKeys(&descriptor); e; e = e->Next) {
    if (!CopiedKeyIs(e, "/Flags") || e->Type() != potReal) continue;
    const double value = std::trunc(static_cast<double>(static_cast<const CPDFParsedReal*>(e)->Value));
    const auto word = static_cast<std::int64_t>(std::isnan(value) ? 0.0 : std::clamp(value, -2147483647.0, 2147483647.0));
    while (descriptor.RemoveKey("/Flags", 6)) {
    }
    keys.AddInteger(&descriptor, nullptr, "/Flags", word);
    break;
  }
  if (!HasKey(descriptor, "/Flags")) keys.AddInteger(&descriptor, nullptr, "/Flags", 0);
  if (!HasKey(descriptor, "/FontBBox")) {
    static const float kNoBox[4] = {0, 0, 0, 0};
    keys.AddReals(&descriptor, keys.AddArray(&descriptor, nullptr, "/FontBBox"), nullptr, kNoBox, 4);
  }
  for (const char* key : {"/Ascent", "/CapHeight", "/Descent", "/StemV", "/ItalicAngle"})
    if (!HasKey(descriptor, key)) keys.AddReal(&descriptor, nullptr, key, 0);
}
} // namespace

void CPDFFile::KeepFirstFontFile(CPDFImportedObject& descriptor) {
  // A descriptor holds one font program: the first of /FontFile,
  // /FontFile2 and /FontFile3 is the font's (as the font import takes it),
  // the others are not written.
  static const char* const kFileKeys[] = {"/FontFile", "/FontFile2", "/FontFile3"};
  bool kept = false;
  std::vector<std::string> later;
  for (CPDFParsedObj* e = ExtraKeys(&descriptor); e; e = e->Next)
    for (const char* key : kFileKeys)
      if (CopiedKeyIs(e, key)) {
        if (kept) later.emplace_back(key);
        kept = true;
      }
  for (const std::string& key : later)
    while (descriptor.RemoveKey(key.c_str(), static_cast<std::uint32_t>(key.size()))) {
    }
}

void CPDFFile::NoteUntypedProgram(CPDFParsedRef* descriptorRef) {
  CPDFParsedDict* dict = nullptr;
  try {
    dict = GetDictObject(descriptorRef, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
  }
  CPDFParsedObj* first = nullptr;
  for (CPDFParsedObj* e = dict ? dict->First : nullptr; e && !first; e = e->Next)
    if (CopiedKeyIs(e, "/FontFile") || CopiedKeyIs(e, "/FontFile2") || CopiedKeyIs(e, "/FontFile3")) first = e;
  // A TrueType program has no subtype of its own; one of the names of
  // compact and OpenType programs says what the program is, any other name
  // says nothing and is not written with the copy.
  if (!first || !CopiedKeyIs(first, "/FontFile2") || first->Type() != potReference) return;
  CPDFParsedObj* program = nullptr;
  try {
    program = Target(first, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
  }
  if (!program || program->Type() != potStream) return;
  CPDFParsedObj* subtype = Target(FindKey(static_cast<CPDFParsedDict*>(program)->First, "/Subtype", 8), false);
  const char* name = subtype && subtype->Type() == potName ? static_cast<CPDFParsedName*>(subtype)->Text : nullptr;
  if (!subtype || (name && (std::strcmp(name, "/Type1C") == 0 || std::strcmp(name, "/CIDFontType0C") == 0 ||
                            std::strcmp(name, "/OpenType") == 0)))
    return;
  m_UntypedPrograms.insert(program);
}

DOCDRV::CBaseObject* CPDFFile::ImportFontDescriptorCopy(CPDFParsedRef* ref, int depth) {
  const bool known = GetRefObject(ref) != nullptr;
  if (!known) NoteUntypedProgram(ref);
  DOCDRV::CBaseObject* copy = ImportReferenced(ref, DOCDRV::otUnknownObj, depth);
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (known || !made || made->Kind() != CPDFImportedObject::kDictionary) return copy;
  KeepFirstFontFile(*made);
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  // The fonts are imported before their dictionaries are copied: the
  // written descriptor gives the box the document's font uses.
  if (const float* box = m_Fonts ? m_Fonts->RepairedFontBox(ref->ObjNum) : nullptr) {
    while (made->RemoveKey("/FontBBox", 9)) {
    }
    keys.AddReals(made, keys.AddArray(made, nullptr, "/FontBBox"), nullptr, box, 4);
  }
  CompleteDescriptorKeys(*made, keys);
  return copy;
}

DOCDRV::CBaseResource* CPDFFile::ImportDirectFont(CPDFParsedDict* dict, int depth) {
  DRV_FONT::IFont* font = ImportFontOf(dict);
  if (DRV_FONT::IFont* installed = DocumentFontDrawing(font)) return installed;
  CImportedFontCopy* slot = CopySlotOf(font);
  if (!slot) return nullptr;
  // A font met in place once more (a resource dictionary shared by
  // reference and imported again) keeps the copy it got first.
  if (slot->Copy()) return font;
  if (DRV_FONT::IFont* equal = EqualDocumentFont(font, dict, depth)) return equal;
  DOCDRV::CBaseObject* copy = CopyDirectValue(dict, DOCDRV::otFont, depth);
  return AdoptDocumentFont(*font, *slot, copy);
}

} // namespace Tarvoni
