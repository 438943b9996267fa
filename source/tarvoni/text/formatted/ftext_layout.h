#pragma once

// The line layout of formatted text: collects the words of one line as
// runs of encoded codes, breaks lines and words that do not fit, and emits
// each finished line with its alignment, justification, text state and
// underline and strike-out lines. In measuring mode the same layout is
// computed and nothing is drawn.

#include <cstdint>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/text/formatted/ftext_output.h"
#include "tarvoni/text/text_align.h"

namespace Tarvoni {

// Decoration bits of runs (those of the font style word).
constexpr std::uint32_t kFTextUnderline = 4;
constexpr std::uint32_t kFTextStrikeout = 8;

// Nested list levels the indent stack holds; opening one more is an error.
constexpr std::int32_t kFTextMaxIndents = 5;

class CFTextLayout {
 public:
  CFTextLayout(IFTextOutput& output, std::int32_t align, const TFTextRect& rect, double spaceWidth,
               double tabWidth, std::uint32_t decoration, bool measureOnly);
  CFTextLayout(const CFTextLayout&) = delete;
  CFTextLayout& operator=(const CFTextLayout&) = delete;

  // Result of AddRun besides 0 and negative error codes: not even one
  // character fits on an empty line.
  static constexpr std::int32_t kNothingFits = 1;

  // Adds a word of `length` units followed by `advance` (a space or tab
  // width, or 0). `consumed` receives how many units were placed: all of
  // them, 0 when the line was ended and the word must be scanned again on
  // the next line, or the part of a word wider than a whole line that fit.
  std::int32_t AddRunA(bool spaceFollows, double advance, const char* text, std::uint32_t length,
                       std::uint32_t& consumed);
  std::int32_t AddRunW(bool spaceFollows, double advance, const std::uint16_t* text, std::uint32_t length,
                       std::uint32_t& consumed);
  std::int32_t AddEmptyRun(bool spaceFollows, double advance);
  std::int32_t AdvanceX(double distance);
  std::int32_t AdvanceSpace();
  std::int32_t FlushLine(bool lastLine);
  std::int32_t BreakLine() { return FlushLine(false); }
  // 0, or the list-depth error code when the stack is full (the level is
  // still counted so that the matching pop removes it).
  std::int32_t PushIndent(double amount);
  std::int32_t PopIndent();
  void ResetForPage(const TFTextRect& rect);
  // Writes a list label at `xOffset` from the left edge on the current
  // baseline in the current font (nothing when measuring).
  std::int32_t WriteLabelA(double xOffset, const char* text, std::uint32_t length);
  std::int32_t WriteLabelW(double xOffset, const std::uint16_t* text, std::uint32_t length);

  // Position: x relative to the left edge, y the baseline.
  double X = 0;
  double Y = 0;

  std::int32_t Align() const noexcept { return m_Align; }
  void SetAlign(std::int32_t align) noexcept { m_Align = align & 3; }
  std::uint32_t Decoration() const noexcept { return m_Decoration; }
  void SetDecoration(std::uint32_t bits) noexcept { m_Decoration = bits; }
  double SpaceWidth() const noexcept { return m_SpaceWidth; }
  void SetSpaceWidth(double w) noexcept { m_SpaceWidth = w; }
  double TabWidth() const noexcept { return m_TabWidth; }
  void SetTabWidth(double w) noexcept { m_TabWidth = w; }
  double LineHeight() const noexcept { return m_LineHeight; }
  void SetLineHeight(double h) noexcept { m_LineHeight = h; }
  double UsedWidth() const noexcept { return m_UsedWidth; }
  bool HasRuns() const noexcept { return !m_Runs.empty(); }
  double LeftEdge() const noexcept { return m_LeftEdge; }
  double LineWidth() const noexcept { return m_LineWidth; }
  double Indent() const noexcept;  // sum of the active indents
  bool MeasureOnly() const noexcept { return m_MeasureOnly; }
  // A font that reported codes without glyph while converting, or null.
  DRV_FONT::IFont* MissingGlyphFont() const noexcept { return m_MissingGlyphFont; }

 private:
  template <class C>
  std::int32_t AddRun(bool spaceFollows, double advance, const C* text, std::uint32_t length,
                      std::uint32_t& consumed);
  std::int32_t AppendRun(bool spaceFollows, double advance, std::uint32_t offset, std::uint32_t codes,
                         double width);
  void DrawDecorations(double lineStart, double gap);
  void ResetLine(double nextY);

  IFTextOutput& m_Out;
  std::int32_t m_Align;
  std::uint32_t m_Decoration;
  bool m_MeasureOnly;
  double m_LeftEdge;
  double m_LineWidth;
  double m_SpaceWidth;
  double m_TabWidth;
  double m_LineHeight;
  double m_UsedWidth = 0;
  double m_MaxRise = 0;
  double m_MinRise = 0;
  std::int32_t m_GapCount = 0;
  bool m_HasDecoration = false;
  double m_Indents[kFTextMaxIndents] = {};
  std::int32_t m_IndentTop = -1;
  DRV_FONT::IFont* m_MissingGlyphFont = nullptr;
  DOCDRV::CStream m_Codes{8192};
  std::vector<TFTextRun> m_Runs;
};

} // namespace Tarvoni
