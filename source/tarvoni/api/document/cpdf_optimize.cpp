// Optimize: the content of every page, template and tiling pattern of the
// document is parsed by the checking content parser and written back in
// compact form (redundant operators merged or dropped, q/Q, BT/ET and
// marked content balanced); resources the new content does not name are
// dropped from the object's resource list.
#include <new>
#include <set>
#include <string>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/rewriter/content_names.h"
#include "tarvoni/rewriter/content_rewriter.h"
#include "tarvoni/rewriter/content_writer.h"
#include "tarvoni/rewriter/document_resources.h"
#include "tarvoni/rewriter/imported_content_rewriter.h"

namespace Tarvoni {

namespace {

// Optimisation flags (ofDeleteInvPaths, 64, is the writer's option bit).
constexpr std::int32_t ofInMemory = 1;
constexpr std::int32_t ofFlattenLayers = 128;

struct TUsedNames {
  const std::set<std::string>* Names;
};

// Resource kinds that content names; other groups always stay.
bool NamedByContent(std::int32_t type) {
  switch (type) {
    case DOCDRV::otColorSpace: case DOCDRV::otExtGState: case DOCDRV::otFont: case DOCDRV::otImage:
    case DOCDRV::otPattern: case 79: case 81: case DOCDRV::otShading: case DOCDRV::otTemplate:
      return true;
    default:
      return false;
  }
}

bool UnusedGroup(const CPDFResGroup& group, void* context) {
  const auto& names = *static_cast<TUsedNames*>(context)->Names;
  if (!group.Resource || !NamedByContent(group.Resource->GetType())) return false;
  bool named = false;
  for (const CPDFResGroup::TAlias* alias = group.AliasHead; alias; alias = alias->Next) {
    if (!alias->Name) continue;
    named = true;
    if (names.count(alias->Name)) return false;
  }
  if (group.UseDefault) {
    const char* own = group.Resource->GetName();
    if (own) {
      named = true;
      if (names.count(own)) return false;
    }
  }
  return named;  // a group without any name is left alone
}

} // namespace

std::int32_t CPDF::RewriteObjectContent(CPDFTemplate& object, std::uint8_t options, std::uint32_t writerOptions) {
  TContentPieces pieces;
  CTemplateResources::ReadContents(object, pieces);
  if (pieces.empty()) return 0;
  std::set<std::string> before;
  for (const auto& piece : pieces) CollectContentNames(std::string(piece.begin(), piece.end()), before);
  TRewrittenContent content;
  const std::int32_t rc =
      RewriteContent(&ErrLog(), std::make_shared<CDocumentContentResources>(object), std::move(pieces), options,
                     content, nullptr, writerOptions);
  if (rc < 0) return rc;
  std::string all;
  for (const std::string& text : content.Streams) all += text;
  std::set<std::string> names;
  CollectContentNames(all, names);
  // The parser drops what it cannot resolve, such as text in a font that
  // was taken over as a plain dictionary. Content that loses a resource
  // the object lists stays as it was; when hidden layers were removed only
  // lost fonts count, other resources may have been drawn only there.
  for (const std::string& name : before) {
    if (names.count(name)) continue;
    for (CPDFResGroup* g = object.Resources().First(); g; g = g->Next) {
      if (!g->Resource || !NamedByContent(g->Resource->GetType())) continue;
      if ((options & 2) && g->Resource->GetType() != DOCDRV::otFont) continue;
      if (FindNameInList(g, name.c_str())) return 0;
    }
  }
  for (DOCDRV::CStreamObj* stream : object.ContentList())
    if (stream) stream->Decompress();
  std::int32_t result = object.ClearContent(*this, static_cast<std::uint32_t>(m_AllocBy), true);
  if (result < 0) return result;
  DOCDRV::CStreamObj* stream = object.CurrentStream();
  if (!stream) return EngineErr::kUnknown;
  stream->SetPosition(0);
  if (!all.empty() && stream->Append(reinterpret_cast<const std::uint8_t*>(all.data()),
                                     static_cast<std::uint32_t>(all.size())) < 0)
    return EngineErr::kOutOfMemory;
  result = stream->Compress(m_CompressionLevel > 0 ? m_CompressionLevel : 1, true);
  if (result < 0) return result;
  // Glyph procedures of Type 3 fonts are drawn with the resources of the
  // content that shows them: such lists keep every resource.
  for (CPDFResGroup* g = object.Resources().First(); g; g = g->Next)
    if (g->Resource && g->Resource->GetType() == DOCDRV::otFont && dynamic_cast<CPDFType3*>(g->Resource)) return 0;
  TUsedNames used{&names};
  object.Resources().RemoveGroupsIf(UnusedGroup, &used);
  return 0;
}

std::int32_t CPDF::Optimize(std::int32_t flags, TOptimizeParams* /*params: resolutions are not used here*/) {
  if (!HasDocument() || PageCount() == 0) return 0;
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "Optimize");
  const std::uint8_t options = (flags & ofFlattenLayers) ? 2 : 0;
  const std::uint32_t writerOptions = static_cast<std::uint32_t>(flags & ofDeleteInvPaths);
  try {
    CPDFDocument& doc = Doc();
    // Closed pages may still be compressed beside the caller.
    FinishPageCompression();
    // Layers are on or off as the document's default configuration says.
    Layers().ApplyConfig(Layers().DefaultConfig());
    // Pages, then the templates and tiling patterns they draw, each once.
    for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i) {
      const std::int32_t rc = RewriteObjectContent(*doc.Pages[i], options, writerOptions);
      if (rc < 0) return SetError(rc, "Optimize");
    }
    for (std::int32_t i = 0; i < doc.Templates.Count(); ++i) {
      if (!doc.Templates[i] || doc.Templates[i]->IsWritten()) continue;
      const std::int32_t rc = RewriteObjectContent(*doc.Templates[i], options, writerOptions);
      if (rc < 0) return SetError(rc, "Optimize");
    }
    for (std::int32_t i = 0; i < doc.Patterns.Count(); ++i) {
      if (!doc.Patterns[i] || doc.Patterns[i]->IsWritten()) continue;
      const std::int32_t rc = RewriteObjectContent(*doc.Patterns[i], options, writerOptions);
      if (rc < 0) return SetError(rc, "Optimize");
    }
    // Tiling patterns and Type 3 glyph procedures taken over from input
    // files, each once.
    TImportedRewrite imported;
    imported.ParserOptions = options;
    imported.WriterOptions = writerOptions;
    const std::int32_t rc = RewriteImportedContent(*this, imported);
    if (rc < 0) return SetError(rc, "Optimize");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "Optimize");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "Optimize");
  }
  // Without ofInMemory the pages go to the output file now, as FlushPages
  // writes them, when the document is written to a file.
  if (!(flags & ofInMemory) && m_OutStream && m_OutKind != TOutputKind::Memory && !Doc().Encryption.IsActive())
    return FlushPages(0);
  return 0;
}

} // namespace Tarvoni
