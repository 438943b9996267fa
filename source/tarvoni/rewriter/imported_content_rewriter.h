#pragma once

// Re-writing content that the document keeps as copies of an input file's
// objects: tiling patterns and the glyph procedures of Type 3 fonts. Their
// streams are parsed with the resources of the copy and replaced in place
// by the re-written content (Flate-compressed). Content that would lose a
// resource it names (text in a font the copy cannot decode, for instance)
// stays as it was.

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>

#include "tarvoni/rewriter/content_rewriter.h"

namespace DOCDRV {
class CBaseObject;
}

namespace Tarvoni {

class CPDF;
class IContentResources;
struct TContentConversion;
class CContentColorTarget;

// Options of the re-writes; each object is re-written once per driving
// operation, however often it is drawn.
struct TImportedRewrite {
  std::uint8_t ParserOptions = 0;   // 2: hidden optional content removed
  std::uint32_t WriterOptions = 0;  // bits of the writer state
  // The limits of a conformance conversion (copied for each re-write), or
  // null.
  const TContentConversion* Conversion = nullptr;
  // The device family colours are converted to, or null.
  const CContentColorTarget* Colors = nullptr;
  std::set<const void*> Done;
  // What the forms drawn by the content of the run put on the page.
  TFormDrawings Forms;
};

// A copied tiling pattern (an imported stream of /PatternType 1); other
// objects are left alone. 0, or a negative code when the engine failed
// (not for content that cannot be re-written).
std::int32_t RewriteImportedPattern(CPDF& pdf, DOCDRV::CBaseObject& pattern, TImportedRewrite& run);

// The glyph procedures of an imported Type 3 font (other fonts are left
// alone) for the codes given, each once per run: read with the font's own
// resources, or with those of the content that shows them (shownWith) when
// the font has none. A procedure's d0 or d1 takes the glyph's width from
// the font's /Widths (in glyph space), and an empty procedure gets a d0
// with it. 0 or a negative code.
std::int32_t RewriteImportedType3Glyphs(CPDF& pdf, DOCDRV::CBaseObject& font, const std::bitset<256>& codes,
                                        std::shared_ptr<IContentResources> shownWith, TImportedRewrite& run);

// The copied tiling patterns of the whole document.
std::int32_t RewriteImportedContent(CPDF& pdf, TImportedRewrite& run);

} // namespace Tarvoni
