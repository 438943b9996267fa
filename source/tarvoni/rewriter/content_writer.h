#pragma once

// The writer side of a replay: the writer state that follows what has been
// written, and the table of writer entries, one per operation kind, that
// turns a recorded operation list back into content. The re-emit layout
// writes every operation in compact form under its recorded resource name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tarvoni/rewriter/content_rewriter.h"

#include "tarvoni/rewriter/content_gstate.h"
#include "tarvoni/rewriter/content_op_list.h"

namespace Tarvoni {

// Option bits of the writer state.
enum ContentWriterOptions : std::uint32_t {
  ofNewLinkNames = 0x20,    // resources are named anew by their kind
  ofDeleteInvPaths = 0x40,  // paths ended by n without a clip are dropped
};

class ContentWriterOps;

// What a conformance conversion asks of the content it re-writes: the
// nesting of q that PDF/A allows and, for PDF/A-1, positions within its
// number limits (cm, Tm and Td within +-32767; TJ numbers beyond it are
// written as several numbers that add up to the same move), no visible text
// showing a glyph that its font's program lacks, inline images without
// interpolation and no PostScript XObject.
struct TContentConversion {
  static constexpr std::int32_t kMaxSaveDepth = 28;
  static constexpr double kMaxNumber = 32767.0;
  bool NumberLimits = false;
  std::int32_t SaveDepth = 0;  // q nesting at the current operation
  // Whether the font's program lacks the glyph of the character code given
  // (its bytes). Text that is drawn, stroked or clipped with (not invisible
  // text) showing such a character ends the conversion with "Missing
  // glyph!". Null: glyphs are not checked.
  std::function<bool(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length)> LacksGlyph;
  // Invisible text (render mode 3) is checked too: PDF/A-2 and later allow
  // no missing glyph in any text, PDF/A-1 only in text that is seen.
  bool InvisibleTextToo = false;
  // A PostScript XObject the parser left in ends the conversion; false
  // writes it as it is.
  bool RefusePostScript = true;
  // An inline image that asks for interpolation (/I or /Interpolate true)
  // ends the conversion; false writes it as it is, flag included.
  bool RefuseInterpolation = true;
  // Content the re-writer has to leave as it was although its reading met
  // defects (and may have ended at one) ends the conversion with
  // "undefined operators"; false keeps it as it was.
  bool WholeContentOnly = false;
};

struct ContentWriterState {
  void Init(std::uint32_t options1, std::uint32_t options2) noexcept;
  // Save and restore of the written graphics state; Restore without a
  // saved state throws "Unknown error!".
  void Save();
  void Restore();

  ContentGState State;
  bool TextPositioned = false;
  double LastTextMatrix[6] = {1, 0, 0, 1, 0, 0};
  double LineOrigin[2] = {0, 0};
  std::uint32_t Options1 = 0;
  std::uint32_t Options2 = 0;
  std::int32_t NestingDepth = 0;
  std::vector<ContentGState> SaveList;
  // The name to write for a resource of the type code given (the kind of
  // resource list it is in): the recorded one, or with option bit 0x20 (new
  // link names) a fresh name with the prefix of its kind, the same for every
  // use of one recorded name of that type.
  const char* LinkName(std::int32_t type, const char* recorded);
  // The recorded name, which the content goes on using under new link
  // names: the resource is listed under it too.
  const char* KeepName(std::int32_t type, const char* recorded);
  std::vector<TContentLinkName> LinkNames;
};

// Content written by a replay: the streams in order (a new one starts when
// one passes the size limit).
struct ContentOutput {
  std::vector<std::string> Streams;
  std::string& Current() {
    if (Streams.empty()) Streams.emplace_back();
    return Streams.back();
  }
};

class ContentWriterOps {
 public:
  using Entry = void (*)(ContentWriterOps& table, ContentWriterState& state, void* record, ContentOutput& out);

  // A stream is closed and the next one started past this size.
  static constexpr std::size_t kMaxStreamSize = 52428760;

  // Fills the table with the re-emit layout.
  void Init() noexcept;
  // The conversion layout: the re-emit layout whose save, restore, matrix
  // and text entries keep the limits of the conversion (which must outlive
  // the table); breaking one throws its engine error.
  void InitForConversion(TContentConversion& conversion) noexcept;
  // Replays a list; returns the number of marking operations written.
  std::int32_t Run(ContentWriterState& state, std::uint8_t* kinds, void** records, std::int32_t count,
                   ContentOutput& out);

  // Writes a path's construction operators; returns true when it opened a
  // translated section the caller closes with "Q" after its painting operator.
  bool WritePath(const PathRecord& path, bool translate, ContentOutput& out);

  Entry Entries[okKindCount] = {};
  bool PathTranslation = true;
  DRV_FONT::IFont* LastFont = nullptr;
  TContentConversion* Conversion = nullptr;
};

// Number text of the engine's formatter: at most `decimals` decimals, no
// trailing zeros.
void AppendNumber(std::string& out, double value, int decimals);
// A PDF name with its leading slash, characters outside the regular set
// written as #xx.
void AppendName(std::string& out, const char* name);
// A TJ number; with split, a magnitude beyond 32767 becomes several numbers
// of at most that magnitude with the same sum. A leading space separates it
// from what precedes when needed.
void AppendAdjustment(std::string& out, double value, bool split);
// String bytes as the body of a literal string.
void AppendEscaped(std::string& out, const std::uint8_t* bytes, std::size_t length);

} // namespace Tarvoni
