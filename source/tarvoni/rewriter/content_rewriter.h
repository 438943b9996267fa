#pragma once

// Rewrites the content of a page, form, pattern or glyph procedure: the
// checking parser records it, the re-emit writer table writes it back
// balanced, checked and without redundant operators.

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/interpreter/content_resources.h"

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

// A resource name the writer gave anew (writer option bit 0x20): the
// resource's type code (DOCDRV::TObjType: the kind of list it is in), the
// name recorded from the source and the new name, both with "/". The new
// name has the prefix of its kind ('F' fonts, 'G' graphics states, 'C'
// colour spaces, 'P' patterns, 'S' shadings and PostScript XObjects, 'I'
// images, 'T' forms, 'Y' property lists). Kept: the content still names
// the resource by its recorded name too (Fresh is that name), so the
// resource keeps it beside any new one.
struct TContentLinkName {
  std::int32_t Type = 0;
  std::string Recorded;
  std::string Fresh;
  bool Kept = false;
};

// The codes of a Type 3 font that the content shows and whose glyph
// procedures the font has; each of these procedures is re-written once.
struct TType3Use {
  DRV_FONT::IFont* Font = nullptr;
  std::bitset<256> Codes;
};

struct TRewrittenContent {
  std::vector<std::string> Streams;  // the new content, in order
  std::int32_t MarkingOps = 0;       // drawing operations written
  bool Repaired = false;             // the content had defects that were repaired or dropped
  float Type3Width = 0.0f;           // d0 / d1 width of a glyph procedure
  std::vector<TNestedContent> Forms; // forms the content draws, each once
  std::vector<TType3Use> Type3Glyphs; // Type 3 glyphs the content shows, by font
  std::vector<TContentLinkName> LinkNames;  // with new link names only
  std::vector<std::string> EmptyForms;      // names of forms and tiling patterns left out: they draw nothing
  // Graphics states whose /Font the new content selects with Tf instead,
  // the font listed in the resources: the states need no longer set it.
  std::vector<std::string> StateFonts;
};

// Where the content starts: a page or tiling pattern from the initial
// graphics state; a form XObject or glyph procedure from the state where
// it is drawn, which may differ at every place that draws it. The cell of
// an uncoloured tiling pattern starts from the initial state too, and its
// colour operators are ignored: it paints in the colour given where the
// pattern is used.
enum class TContentStart { InitialState, InheritedState, UncolouredPattern };

struct TContentConversion;
class CContentColorTarget;

// Whether the forms content draws put anything on the page, found once per
// driving operation (a form is told by its identity): the Do of a form
// that draws nothing is not written.
struct TFormDrawings {
  std::map<const void*, bool> Draws;
  int Depth = 0;  // forms being looked into, one inside the other
};

// options: 2 removes hidden optional content, 4 drops PostScript XObjects; writerOptions: the option
// bits of the writer state (ContentWriterOptions); conversion: the limits of a
// conformance conversion, or null for the re-emit layout; colors: the device family
// colours are converted to, or null to keep them; forms: what is known of the
// forms the content draws (null: found for this content alone); glyphWidth: for the glyph
// procedure of a Type 3 font, the glyph's width as the font gives it, which the procedure's
// leading d0 or d1 takes (an empty procedure gets "width 0 d0"), or null for other content.
// Returns 0 or a negative engine error code; on failure the content is to be left as it was.
std::int32_t RewriteContent(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources, TContentPieces pieces,
                            std::uint8_t options, TRewrittenContent& out, const volatile std::int32_t* cancel = nullptr,
                            std::uint32_t writerOptions = 0, TContentStart start = TContentStart::InitialState,
                            TContentConversion* conversion = nullptr, const CContentColorTarget* colors = nullptr,
                            TFormDrawings* forms = nullptr, const float* glyphWidth = nullptr);

} // namespace Tarvoni
