// Embedding a substitute program into an imported simple font that was
// written without one. The document keeps such a font as the dictionary it
// was read from; the substitute (the installed URW program of the standard
// font the name stands for, or a Type 1 file the caller chose as
// replacement) goes into that dictionary's descriptor as /FontFile, its
// glyph advances set to the dictionary's /Widths so that the text keeps
// its layout and the widths agree with the program.
#include "tarvoni/api/document/conformance_font_embedding.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/drv_font_metrics.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_names.h"
#include "font/drv_type1.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"

namespace Tarvoni {
namespace conformance {

namespace {

// Descriptor flags of a substitute that the font names no descriptor for.
constexpr std::int32_t kFixedPitchFlag = 1, kSerifFlag = 2, kSymbolicFlag = 4, kNonsymbolicFlag = 32,
                       kItalicFlag = 64;

CPDFImportedObject* ReferencedObject(const DOCDRV::CBaseObject& owner, const char* key) {
  CPDFParsedObj* node = owner.FindKey(key, static_cast<std::uint32_t>(std::strlen(key)));
  if (!node || node->Type() != potReference) return nullptr;
  return dynamic_cast<CPDFImportedObject*>(
      static_cast<DOCDRV::CBaseObject*>(static_cast<CPDFParsedRef*>(node)->Imported));
}

// The program's glyph that a code selects: by the /Differences name, by
// the program's own encoding for the symbolic standard fonts and fonts
// without encoding, by the standard encoding's name, else by the code's
// character; -1 when the program has none.
std::int32_t GlyphOfCode(CPDFAnsiFontBase& font, const DRV_FONT::CType1& program,
                         const std::unordered_map<std::uint16_t, std::int32_t>& byUnicode, std::uint32_t code,
                         bool builtIn) {
  const CPDFEncoding* encoding = font.GetEncoding();
  const std::string* name = nullptr;
  if (encoding && encoding->FindName(code, name) && name && !name->empty())
    return program.FindGlyph(name->c_str() + ((*name)[0] == '/' ? 1 : 0));
  if (builtIn || !encoding) {
    const char* own = program.EncodingName(code);
    return own ? program.FindGlyph(own) : -1;
  }
  if (encoding->BaseEncoding == beStandard) {
    const char* standard = DRV_FONT::StandardEncodingName(code);
    return standard ? program.FindGlyph(standard) : -1;
  }
  const auto found = byUnicode.find(font.GetCodeToUnicode()[code]);
  return found == byUnicode.end() ? -1 : found->second;
}

struct TCodeWidths {
  std::uint32_t First = 0;
  std::vector<float> Widths;
  bool FromDictionary = false;
};

TCodeWidths DictionaryWidths(const CImportedValue& dict) {
  TCodeWidths result;
  const CImportedValue widths = dict.Get("/Widths");
  const double first = dict.Get("/FirstChar").Number(-1);
  if (!widths.IsArray() || first < 0 || first > 255) return result;
  result.First = static_cast<std::uint32_t>(first);
  result.Widths = widths.Numbers(256 - result.First);
  result.FromDictionary = true;
  return result;
}

} // namespace

CPDFImportedObject* ImportedFontDescriptor(const CPDFImportedObject& font) {
  return ReferencedObject(font, "/FontDescriptor");
}

CPDFImportedObject* AdoptImportedObject(CPDF& pdf, CPDFImportedObject::TKind kind) {
  // The document owns what it adopted; until then the pointer does.
  auto object = std::make_unique<CPDFImportedObject>(DOCDRV::otUnknownObj, kind);
  pdf.AdoptObject(object.get());
  return object.release();
}

CPDFImportedObject* AddImportedDescriptor(CPDF& pdf, CPDFImportedObject& font, const TDescriptorValues& values) {
  CPDFKeyStore& keys = pdf.Doc().Keys;
  CPDFImportedObject* descriptor = AdoptImportedObject(pdf, CPDFImportedObject::kDictionary);
  keys.AddName(descriptor, nullptr, "/Type", "/FontDescriptor");
  keys.AddName(descriptor, nullptr, "/FontName", values.FontName);
  keys.AddInteger(descriptor, nullptr, "/Flags", values.Flags);
  keys.AddInts(nullptr, keys.AddArray(descriptor, nullptr, "/FontBBox"), nullptr, values.FontBBox, 4);
  keys.AddReal(descriptor, nullptr, "/ItalicAngle", values.ItalicAngle);
  keys.AddInteger(descriptor, nullptr, "/Ascent", values.Ascent);
  keys.AddInteger(descriptor, nullptr, "/Descent", values.Descent);
  keys.AddInteger(descriptor, nullptr, "/CapHeight", values.CapHeight);
  keys.AddInteger(descriptor, nullptr, "/StemV", values.StemV);
  keys.AddRef(&font, nullptr, "/FontDescriptor", descriptor);
  return descriptor;
}

void SetImportedFontProgram(CPDFImportedObject& descriptor, const char* key, CPDFImportedObject* program,
                            CPDFKeyStore& keys) {
  for (const char* old : {"/FontFile", "/FontFile2", "/FontFile3"})
    while (descriptor.RemoveKey(old, static_cast<std::uint32_t>(std::strlen(old)))) {
    }
  keys.AddRef(&descriptor, nullptr, key, program);
}

std::int32_t EmbedSubstituteProgram(CPDF& pdf, DRV_FONT::IFont& font, const char* programPath) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  if (!simple || font.GetFontType() == DRV_FONT::ftType3) return -1;
  auto* copy = dynamic_cast<CPDFImportedObject*>(simple->DocumentCopy().Copy());
  if (!copy || copy->Kind() != CPDFImportedObject::kDictionary) return -1;
  const CImportedValue dict = CImportedValue::Of(copy);
  if (!dict.Get("/FontDescriptor").IsNone() && !ImportedFontDescriptor(*copy)) return -1;

  std::int32_t stdIndex = -1;
  std::string path;
  if (programPath) {
    path = programPath;
  } else {
    bool byName = false;
    const std::string& base = simple->BaseFont();
    stdIndex = GetStdFontSubstitute(base.c_str(), static_cast<std::uint32_t>(base.size()),
                                    simple->GetFontDescriptor(), &byName);
    // A font that only its flags relate to a standard font would be drawn
    // in another design: the caller decides about such fonts.
    if (!byName || stdIndex < 0) return -1;
    path = StdFontSubstitutePath(stdIndex);
  }
  if (path.empty()) return -1;

  auto program = std::make_unique<DRV_FONT::CType1>();
  DRV_FONT::TType1Names names;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  const bool symbolic = stdIndex >= 12 || simple->IsSymbolic();
  try {
    if (program->LoadFromFile(path.c_str()) != 0) return -1;
    if (program->ReadFontNames(names) != 0 || program->SplitSections(names.Length1, names.Length2) != 0 ||
        program->ReadFontInfo(metrics) != 0 || program->CreateGlyphMap(map, symbolic) != 0 ||
        program->GlyphCount() == 0)
      return -1;
    program->GetFontMetrics(metrics);
  } catch (const DOCDRV::CDrvException&) {
    return -1;
  }

  // The advances of the program follow the widths the text was laid out
  // with; a font without /Widths gets the program's.
  simple->BuildUnicodeTable();
  const bool builtIn = stdIndex >= 12;
  TCodeWidths widths = DictionaryWidths(dict);
  if (!widths.FromDictionary) {
    widths.First = 0;
    widths.Widths.assign(256, 0.0f);
  }
  std::unordered_map<std::uint16_t, std::int32_t> byUnicode;
  for (std::uint32_t g = program->GlyphCount(); g-- > 0;) {
    const std::uint16_t unicode = program->Glyph(g).Unicode;
    if (unicode) byUnicode[unicode] = static_cast<std::int32_t>(g);
  }
  // Advances are in the program's units, widths in thousandths of the em.
  const double unitsPerEm = program->UnitsPerEm() ? program->UnitsPerEm() : 1000.0;
  for (std::uint32_t i = 0; i < widths.Widths.size(); ++i) {
    const std::int32_t glyph = GlyphOfCode(*simple, *program, byUnicode, widths.First + i, builtIn);
    if (glyph < 0) continue;
    if (!widths.FromDictionary) {
      widths.Widths[i] =
          static_cast<float>(program->Glyph(static_cast<std::uint32_t>(glyph)).AdvanceX * 1000.0 / unitsPerEm);
      continue;
    }
    // The program takes the width in thousandths and finds its units.
    const float wanted = widths.Widths[i];
    if (!std::isfinite(wanted) || wanted < 0 || wanted > 32767) continue;
    const auto rounded = static_cast<std::uint16_t>(std::lround(wanted));
    const std::int64_t shown =
        static_cast<std::int64_t>(program->Glyph(static_cast<std::uint32_t>(glyph)).AdvanceX) * 1000 /
        static_cast<std::int64_t>(unitsPerEm);
    if (shown != rounded) program->SetGlyphWidth(static_cast<std::uint32_t>(glyph), rounded);
  }

  std::vector<std::uint8_t> bytes;
  std::uint32_t length1 = 0, length2 = 0;
  if (program->WriteProgram(bytes, length1, length2) != 0 || bytes.empty()) return -1;

  CPDFKeyStore& keys = pdf.Doc().Keys;
  CPDFImportedObject* file = AdoptImportedObject(pdf, CPDFImportedObject::kStream);
  file->Data() = std::move(bytes);
  keys.AddInteger(file, nullptr, "/Length1", static_cast<std::int32_t>(length1));
  keys.AddInteger(file, nullptr, "/Length2", static_cast<std::int32_t>(length2));
  keys.AddInteger(file, nullptr, "/Length3", 0);

  CPDFImportedObject* descriptor = ImportedFontDescriptor(*copy);
  if (!descriptor) {
    const std::string& base = simple->BaseFont();
    TDescriptorValues values;
    values.FontName = base.empty() ? names.PostScriptName.c_str() : base.c_str();
    values.Flags = symbolic ? kSymbolicFlag : kNonsymbolicFlag;
    if (stdIndex >= 0 && stdIndex < 4) values.Flags |= kFixedPitchFlag;
    if (stdIndex >= 8 && stdIndex < 12) values.Flags |= kSerifFlag;
    if (metrics.ItalicAngle != 0) values.Flags |= kItalicFlag;
    for (int i = 0; i < 4; ++i) values.FontBBox[i] = metrics.FontBBox[i];
    values.ItalicAngle = metrics.ItalicAngle;
    values.Ascent = metrics.Ascent;
    values.Descent = metrics.Descent;
    values.CapHeight = metrics.CapHeight;
    values.StemV = metrics.StemV > 0 ? metrics.StemV : 80;
    descriptor = AddImportedDescriptor(pdf, *copy, values);
  }
  SetImportedFontProgram(*descriptor, "/FontFile", file, keys);

  // A TrueType dictionary with a Type 1 program would not be read as one.
  if (!dict.Get("/Subtype").IsName("/Type1")) {
    while (copy->RemoveKey("/Subtype", 8)) {
    }
    keys.AddName(copy, nullptr, "/Subtype", "/Type1");
  }
  if (!widths.FromDictionary) {
    for (const char* key : {"/FirstChar", "/LastChar", "/Widths"})
      while (copy->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)))) {
      }
    keys.AddInteger(copy, nullptr, "/FirstChar", 0);
    keys.AddInteger(copy, nullptr, "/LastChar", 255);
    keys.AddReals(nullptr, keys.AddArray(copy, nullptr, "/Widths"), nullptr, widths.Widths.data(), 256);
  }
  return 0;
}

} // namespace conformance
} // namespace Tarvoni
