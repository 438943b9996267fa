#pragma once

// Re-writing content that the document keeps as copies of an input file's
// objects: tiling patterns and the glyph procedures of Type 3 fonts. Their
// streams are parsed with the resources of the copy and replaced in place
// by the re-written content (Flate-compressed). Content that would lose a
// resource it names (text in a font the copy cannot decode, for instance)
// stays as it was.

#include <cstdint>
#include <set>

namespace DOCDRV {
class CBaseObject;
}

namespace Tarvoni {

class CPDF;

// Options of the re-writes; each object is re-written once per driving
// operation, however often it is drawn.
struct TImportedRewrite {
  std::uint8_t ParserOptions = 0;   // 2: hidden optional content removed
  std::uint32_t WriterOptions = 0;  // bits of the writer state
  std::set<const void*> Done;
};

// A copied tiling pattern (an imported stream of /PatternType 1); other
// objects are left alone. 0, or a negative code when the engine failed
// (not for content that cannot be re-written).
std::int32_t RewriteImportedPattern(CPDF& pdf, DOCDRV::CBaseObject& pattern, TImportedRewrite& run);

// Every glyph procedure of an imported Type 3 font (other fonts are left
// alone); the procedures keep their d0 or d1. 0 or a negative code.
std::int32_t RewriteImportedType3(CPDF& pdf, DOCDRV::CBaseObject& font, TImportedRewrite& run);

// The copied tiling patterns and Type 3 fonts of the whole document.
std::int32_t RewriteImportedContent(CPDF& pdf, TImportedRewrite& run);

} // namespace Tarvoni
