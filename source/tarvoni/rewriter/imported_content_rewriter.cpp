#include "tarvoni/rewriter/imported_content_rewriter.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/document/value_resources.h"
#include "tarvoni/rewriter/content_names.h"
#include "tarvoni/rewriter/content_rewriter.h"
#include "tarvoni/rewriter/content_writer.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kImportedRewriteLevel = 1;  // the engine's default compression

CPDFImportedObject* ImportedTarget(CPDFParsedObj* node) {
  if (!node || node->Type() != potReference) return nullptr;
  return dynamic_cast<CPDFImportedObject*>(
      static_cast<DOCDRV::CBaseObject*>(static_cast<CPDFParsedRef*>(node)->Imported));
}

void DropKey(DOCDRV::CBaseObject& object, const char* key) {
  const auto length = static_cast<std::uint32_t>(std::strlen(key));
  while (object.RemoveKey(key, length)) {
  }
}

// The copied resources of a tiling pattern or a glyph procedure. Fonts
// the import made engine fonts of are read as those, so that the text is
// re-written and checked like any other; the names of fonts that are
// plain copies are noted.
class CCopiedResources final : public CValueResources {
 public:
  explicit CCopiedResources(const CImportedValue& resources) : CValueResources(resources), m_Copy(resources) {}

  DRV_FONT::IFont* Font(const char* name) override {
    const CImportedValue font = name ? m_Copy.Get("/Font").Get(name) : CImportedValue();
    auto* engine = dynamic_cast<DRV_FONT::IFont*>(const_cast<DOCDRV::CBaseObject*>(font.EngineObject()));
    if (!engine && name) Unresolved.insert(name);
    return engine;
  }

  // A state's /Font is the engine font the import made of it; one that is
  // a plain copy cannot show text here, and the content stays as it was.
  bool ExtGState(const char* name, TContentExtGState& out) override {
    if (!CValueResources::ExtGState(name, out)) return false;
    const CImportedValue font = m_Copy.Get("/ExtGState").Get(name).Get("/Font");
    if (font.IsNone()) return true;
    out.Font = dynamic_cast<DRV_FONT::IFont*>(const_cast<DOCDRV::CBaseObject*>(font.At(0).EngineObject()));
    out.FontSize = static_cast<float>(font.At(1).Number(0));
    if (!out.Font) UnresolvedStateFont = true;
    return true;
  }

  std::set<std::string> Unresolved;
  bool UnresolvedStateFont = false;

 private:
  CImportedValue m_Copy;
};

// Re-writes one copied stream with the resources given; false leaves it
// as it was. A conversion that lets no text show a glyph its font lacks
// cannot leave text it could not read: that ends it. glyphWidth: a glyph
// procedure's width (see RewriteContent), with which an empty procedure
// is written too; null for other content.
std::int32_t RewriteCopiedStream(CPDF& pdf, CPDFImportedObject& stream, std::shared_ptr<IContentResources> resources,
                                 const TImportedRewrite& run, TContentStart start, const float* glyphWidth = nullptr) {
  std::vector<std::uint8_t> data;
  if (!CImportedValue::Of(&stream).DecodedData(data) || (data.empty() && !glyphWidth)) return 0;
  std::set<std::string> before;
  CollectContentNames(std::string(data.begin(), data.end()), before);
  TContentPieces pieces;
  if (!data.empty()) pieces.push_back(std::move(data));
  TRewrittenContent content;
  // The settings of the conversion, with counts of this stream's own.
  TContentConversion conversion;
  if (run.Conversion) {
    conversion = *run.Conversion;
    conversion.SaveDepth = 0;
  }
  const std::int32_t rc = RewriteContent(&pdf.ErrLog(), resources, std::move(pieces), run.ParserOptions,
                                         content, nullptr, run.WriterOptions, start,
                                         run.Conversion ? &conversion : nullptr, run.Colors, nullptr, glyphWidth);
  // Content the re-writer cannot read stays as it was; forms nested too
  // deep end the run as they do in any other content.
  if (rc < 0) return (DOCDRV::ErrCategory(rc) & DOCDRV::E_FATAL_ERROR) != 0 || rc == kErrFormsTooDeep ? rc : 0;
  std::string all;
  for (const std::string& text : content.Streams) all += text;
  std::set<std::string> after;
  CollectContentNames(all, after);
  const auto* copied = dynamic_cast<const CCopiedResources*>(resources.get());
  if (copied && copied->UnresolvedStateFont) return 0;
  // The colour spaces an uncoloured cell names go with its ignored colours.
  const CImportedValue spaces = start == TContentStart::UncolouredPattern
                                    ? CImportedValue::Of(&stream).Get("/Resources").Get("/ColorSpace")
                                    : CImportedValue();
  for (const std::string& name : before) {
    const CImportedValue space = spaces.Get(name.c_str());
    if (after.count(name) || !space.IsNone() || space.EngineObject()) continue;
    if (run.Conversion && run.Conversion->LacksGlyph && copied && copied->Unresolved.count(name))
      return kErrContentMissingGlyph;
    return 0;
  }
  std::uint8_t* packed = nullptr;
  std::uint32_t packedSize = 0, capacity = 0;
  if (!all.empty()) {
    const std::int32_t packedRc = DOCDRV::FlateCompressBuffer(reinterpret_cast<const std::uint8_t*>(all.data()),
                                                              static_cast<std::uint32_t>(all.size()),
                                                              kImportedRewriteLevel, &packed, &packedSize, &capacity);
    if (packedRc < 0) return packedRc;
  }
  std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(packed, &std::free);
  DropKey(stream, "/Filter");
  DropKey(stream, "/DecodeParms");
  DropKey(stream, "/DL");
  if (packed) {
    stream.Data().assign(packed, packed + packedSize);
    pdf.Doc().Keys.AddName(&stream, nullptr, "/Filter", "/FlateDecode");
  } else {
    stream.Data().clear();
  }
  stream.HasDigest = false;
  return 0;
}

} // namespace

std::int32_t RewriteImportedPattern(CPDF& pdf, DOCDRV::CBaseObject& pattern, TImportedRewrite& run) {
  auto* stream = dynamic_cast<CPDFImportedObject*>(&pattern);
  if (!stream || stream->Kind() != CPDFImportedObject::kStream || !run.Done.insert(stream).second) return 0;
  const CImportedValue value = CImportedValue::Of(stream);
  if (value.Get("/PatternType").Number(0) != 1) return 0;
  const bool uncoloured = value.Get("/PaintType").Number(1) == 2;
  return RewriteCopiedStream(pdf, *stream, std::make_shared<CCopiedResources>(value.Get("/Resources")), run,
                             uncoloured ? TContentStart::UncolouredPattern : TContentStart::InitialState);
}

std::int32_t RewriteImportedType3Glyphs(CPDF& pdf, DOCDRV::CBaseObject& fontObject, const std::bitset<256>& codes,
                                        std::shared_ptr<IContentResources> shownWith, TImportedRewrite& run) {
  auto* font = dynamic_cast<CPDFType3*>(&fontObject);
  if (!font || codes.none()) return 0;
  DOCDRV::CBaseObject* copy = font->DocumentCopy().Copy();
  if (!copy) return 0;
  const CImportedValue own = CImportedValue::Of(copy).Get("/Resources");
  std::shared_ptr<IContentResources> resources =
      own.IsDict() ? std::make_shared<CCopiedResources>(own) : std::move(shownWith);
  CPDFParsedObj* procs = copy->FindKey("/CharProcs", 10);
  CPDFParsedObj* first = nullptr;
  if (CPDFImportedObject* dict = ImportedTarget(procs)) first = dict->GetExtraKeys();
  else if (procs && procs->Type() == potDictionary) first = static_cast<CPDFParsedDict*>(procs)->First;
  // The glyph names of the codes shown, with the glyph-space width of the
  // first code that shows each.
  std::map<std::string, float> widths;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::int32_t index = codes.test(code) ? font->CharProcIndex(code) : -1;
    if (index >= 0 && static_cast<std::size_t>(index) < font->ProcNames.size())
      widths.emplace(font->ProcNames[static_cast<std::size_t>(index)], font->GetCharWidth(code));
  }
  // A glyph keeps the names of the resources it is drawn with: those of
  // the content that shows it are not renamed with it.
  TImportedRewrite glyphRun = run;
  glyphRun.WriterOptions &= ~static_cast<std::uint32_t>(ofNewLinkNames);
  for (CPDFParsedObj* entry = first; entry; entry = entry->Next) {
    const auto width = entry->Key ? widths.find(std::string(entry->Key, entry->KeyLength())) : widths.end();
    if (width == widths.end()) continue;
    CPDFImportedObject* glyph = ImportedTarget(entry);
    if (!glyph || glyph->Kind() != CPDFImportedObject::kStream || !run.Done.insert(glyph).second) continue;
    // A glyph is drawn in the state of the text that shows it; its d0 or
    // d1 says the width the font gives it.
    const std::int32_t rc =
        RewriteCopiedStream(pdf, *glyph, resources, glyphRun, TContentStart::InheritedState, &width->second);
    if (rc < 0) return rc;
  }
  return 0;
}

std::int32_t RewriteImportedContent(CPDF& pdf, TImportedRewrite& run) {
  CPDFDocument& doc = pdf.Doc();
  for (std::int32_t i = 0; i < doc.Objects.Count(); ++i) {
    DOCDRV::CBaseObject* object = doc.Objects[i];
    if (!object || object->GetTypeCode() != DOCDRV::otPattern) continue;
    const std::int32_t rc = RewriteImportedPattern(pdf, *object, run);
    if (rc < 0) return rc;
  }
  return 0;
}

} // namespace Tarvoni
