#include "tarvoni/rewriter/content_rewriter.h"

#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_parser.h"
#include "tarvoni/rewriter/content_writer.h"

namespace Tarvoni {

namespace {

// Forms inside forms followed at most; a deeper one ends the re-write.
constexpr int kMaxFormDepth = 50;

// Whether the form or tiling pattern `nested` puts anything on the page:
// its content re-written as it would be, marking operations counted (a
// form from the state where it is drawn, a pattern cell from its own).
// Content the parser had to repair, or that fails, counts as drawing: the
// form keeps its Do, the pattern its scn, rather than lose what another
// reader may still show. Forms nested deeper than kMaxFormDepth throw
// "Stack overflow!".
bool NestedDraws(const TNestedContent* nested, TContentStart start, DOCDRV::CErrLog* log, std::uint8_t options,
                 std::uint32_t writerOptions, const TContentConversion* conversion,
                 const CContentColorTarget* colors, TFormDrawings& drawings) {
  const void* identity = nested ? nested->Identity : nullptr;
  if (!identity) return true;
  const auto known = drawings.Draws.find(identity);
  if (known != drawings.Draws.end()) return known->second;
  if (drawings.Depth >= kMaxFormDepth) throw DOCDRV::CDrvException(kErrFormsTooDeep);
  // A form that draws itself counts as drawing while it is looked into.
  drawings.Draws[identity] = true;
  TContentConversion limits;
  if (conversion) limits = *conversion;
  limits.SaveDepth = 0;
  ++drawings.Depth;
  TRewrittenContent content;
  const std::int32_t rc = RewriteContent(log, nested->Resources, nested->Pieces, options, content, nullptr,
                                         writerOptions, start, conversion ? &limits : nullptr, colors, &drawings);
  --drawings.Depth;
  if (rc == kErrFormsTooDeep) throw DOCDRV::CDrvException(rc);
  const bool draws = rc < 0 || content.MarkingOps > 0 || content.Repaired;
  drawings.Draws[identity] = draws;
  return draws;
}

bool FormDraws(const void* identity, const std::vector<TNestedContent>& forms, DOCDRV::CErrLog* log,
               std::uint8_t options, std::uint32_t writerOptions, const TContentConversion* conversion,
               const CContentColorTarget* colors, TFormDrawings& drawings) {
  const TNestedContent* form = nullptr;
  for (const TNestedContent& f : forms) form = form ? form : (f.Identity == identity ? &f : nullptr);
  return NestedDraws(form, TContentStart::InheritedState, log, options, writerOptions, conversion, colors, drawings);
}

// The same for the tiling pattern a pattern record sets.
bool PatternDraws(const PatternRecord& record, IContentResources* resources, DOCDRV::CErrLog* log,
                  std::uint8_t options, std::uint32_t writerOptions, const TContentConversion* conversion,
                  const CContentColorTarget* colors, TFormDrawings& drawings) {
  if (record.PatternType != 1 || !record.Pattern || !record.Pattern->Identity || !record.PatName || !resources)
    return true;
  const auto known = drawings.Draws.find(record.Pattern->Identity);
  if (known != drawings.Draws.end()) return known->second;
  TNestedContent cell;
  if (!resources->TilingPattern(record.PatName, cell) || !cell.Resources) return true;
  // Known by the object the record names, however the resources read it.
  cell.Identity = record.Pattern->Identity;
  return NestedDraws(&cell, TContentStart::InitialState, log, options, writerOptions, conversion, colors, drawings);
}

// The glyph's width in the d0 or d1 a glyph procedure starts with; an
// empty procedure gets a d0 of its own. A procedure that starts with
// anything else keeps its operations.
void ForceGlyphWidth(ContentOpList& list, float width) {
  if (list.Count() == 0) {
    auto* r = static_cast<GlyphMetricRecord*>(list.AddOp(okSetCharWidth));
    r->V[0] = width;
    r->V[1] = 0.0f;
    return;
  }
  auto* first = static_cast<GlyphMetricRecord*>(list.Records()[0]);
  if (list.Kinds()[0] == okSetCharWidth) first->V[0] = width;
  else if (list.Kinds()[0] == okSetCacheDevice) first->V[4] = width;
}

} // namespace

std::int32_t RewriteContent(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources, TContentPieces pieces,
                            std::uint8_t options, TRewrittenContent& out, const volatile std::int32_t* cancel, std::uint32_t writerOptions,
                            TContentStart start, TContentConversion* conversion, const CContentColorTarget* colors,
                            TFormDrawings* forms, const float* glyphWidth) {
  try {
    ContentOpList list;
    const std::shared_ptr<IContentResources> looked = resources;
    CPDFContentParser parser(log, cancel, options, list, std::move(resources), std::move(pieces));
    parser.SetColorTarget(colors);
    if (start == TContentStart::InheritedState) parser.InheritState();
    if (start == TContentStart::UncolouredPattern) parser.Flags |= CPDFContentParser::pfUncoloured;
    const std::int32_t rc = parser.ReadToken();
    if (rc < 0) return rc;
    if (rc == 2) return 0;  // cancelled: nothing is replaced
    out.Repaired = (parser.Flags & CPDFContentParser::pfError) != 0;
    out.Type3Width = parser.Type3Width;
    if (glyphWidth) ForceGlyphWidth(list, *glyphWidth);
    out.Forms = parser.Forms();
    out.Type3Glyphs = parser.Type3Glyphs();
    out.StateFonts = parser.StateFonts();
    // A form that draws nothing leaves no Do behind (nor the save levels
    // and marked content that held only it); a tiling pattern that draws
    // nothing is not named.
    TFormDrawings local;
    TFormDrawings& drawings = forms ? *forms : local;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const std::uint8_t kind = list.Kinds()[i];
      if (kind == okSetFillPattern || kind == okSetStrokePattern) {
        // A tiling pattern that draws nothing is not named: the writer
        // sets its pattern space again instead, which paints nothing too.
        auto* record = static_cast<PatternRecord*>(list.Records()[i]);
        if (PatternDraws(*record, looked.get(), log, options, writerOptions, conversion, colors, drawings)) continue;
        record->DrawsNothing = 1;
        out.EmptyForms.emplace_back(record->PatName);
        continue;
      }
      if (kind != okDrawForm && kind != okDrawGroupForm) continue;
      const auto* record = static_cast<const ResourceRecord*>(list.Records()[i]);
      if (FormDraws(record->Identity, out.Forms, log, options, writerOptions, conversion, colors, drawings)) continue;
      list.Kinds()[i] = okDeleted;
      if (record->Name) out.EmptyForms.emplace_back(record->Name);
    }
    ContentWriterState state;
    state.Init(writerOptions, options);
    ContentWriterOps table;
    if (conversion) table.InitForConversion(*conversion);
    else table.Init();
    ContentOutput output;
    output.Current();
    out.MarkingOps = table.Run(state, list.Kinds(), list.Records(), list.Count(), output);
    out.Streams = std::move(output.Streams);
    out.LinkNames = std::move(state.LinkNames);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

} // namespace Tarvoni
