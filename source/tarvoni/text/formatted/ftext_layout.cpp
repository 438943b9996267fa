// Line layout of formatted text.
#include "tarvoni/text/formatted/ftext_layout.h"

#include <algorithm>
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kOutOfMemory;
// Returned by PushIndent once more levels are open than the indent stack can hold.
constexpr std::int32_t kListDepth = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 261);
using Tarvoni::EngineErr::kNoActiveFont;

// The two Convert overloads pick the font's call from the character type, so AddRun and ShowLabel
// can be written once as templates. The space count the font reports is not used here.
std::int32_t Convert(DRV_FONT::IFont& font, DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                     double& width, double cs, double hs) {
  std::uint32_t spaces = 0;
  return font.WriteTextA(out, text, length, width, cs, 0, hs, spaces);
}
std::int32_t Convert(DRV_FONT::IFont& font, DOCDRV::CStream& out, const std::uint16_t* text,
                     std::uint32_t& length, double& width, double cs, double hs) {
  std::uint32_t spaces = 0;
  return font.WriteTextW(out, text, length, width, cs, 0, hs, spaces);
}
double CharWidth(DRV_FONT::IFont& font, const char* text, std::uint32_t n, double cs, double hs) {
  return font.GetTextWidthA(text, n, cs, 0, hs);
}
double CharWidth(DRV_FONT::IFont& font, const std::uint16_t* text, std::uint32_t n, double cs, double hs) {
  return font.GetTextWidthW(text, n, cs, 0, hs);
}
// Units of the character at `text`: a surrogate pair stays together.
std::uint32_t CharUnits(const char*, std::uint32_t) noexcept { return 1; }
// Checking `left` first keeps the test from reading past the text. The units D83D DE00 count as 2,
// so a split word never breaks inside the pair; a lone surrogate counts as 1.
std::uint32_t CharUnits(const std::uint16_t* text, std::uint32_t left) noexcept {
  return (left >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) ? 2
                                                                                                        : 1;
}

} // namespace

// Words are collected by AddRunA and AddRunW as runs whose codes lie in one shared buffer, and
// nothing of a line is drawn until FlushLine knows its full width. Only the two low bits of
// `align` are kept, so a whole flags word can be passed. Without a font the line height starts at
// 0.
CFTextLayout::CFTextLayout(IFTextOutput& output, std::int32_t align, const TFTextRect& rect, double spaceWidth,
                           double tabWidth, std::uint32_t decoration, bool measureOnly)
    : m_Out(output),
      m_Align(align & 3),
      m_Decoration(decoration & (kFTextUnderline | kFTextStrikeout)),
      m_MeasureOnly(measureOnly),
      m_LeftEdge(rect.Left),
      m_LineWidth(rect.Width()),
      m_SpaceWidth(spaceWidth),
      m_TabWidth(tabWidth),
      m_LineHeight(output.State().Font ? output.State().Font->GetFontSize() : 0) {
  m_Runs.reserve(64);
}

double CFTextLayout::Indent() const noexcept {
  double sum = 0;
  // The second bound matters because m_IndentTop goes on counting levels that were refused and
  // have no entry in the array.
  for (std::int32_t i = 0; i <= m_IndentTop && i < kFTextMaxIndents; ++i) sum += m_Indents[i];
  return sum;
}

// Records a run at the current X with a copy of the text state, then moves X past it. The used
// width stops before `advance`, so the space after the last word does not count in alignment. Word
// spacing is added to X only after a run that has codes.
std::int32_t CFTextLayout::AppendRun(bool spaceFollows, double advance, std::uint32_t offset, std::uint32_t codes,
                                     double width) {
  const TFTextState& s = m_Out.State();
  try {
    // The vector grows before anything else changes, so when memory runs out X, the gap count and
    // the used width are as they were.
    m_Runs.emplace_back();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  TFTextRun& r = m_Runs.back();
  r.Color = s.Fill;
  r.Font = s.Font;
  r.FontSize = s.Font ? s.Font->GetFontSize() : 0;
  r.CharSpacing = s.CharSpacing;
  r.TextRise = s.TextRise;
  r.HorzScaling = s.HorzScaling;
  r.Decoration = m_Decoration;
  r.SpaceFollows = spaceFollows;
  r.CodeOffset = offset;
  r.CodeLength = codes;
  r.Width = width;
  r.X = X;
  if (m_Decoration & (kFTextUnderline | kFTextStrikeout)) m_HasDecoration = true;
  X += width;
  if (codes > 0 || width > 0) m_UsedWidth = X;
  X += advance;
  if (spaceFollows) {
    ++m_GapCount;
    if (codes > 0) X += s.WordSpacing;
  }
  // A raised run makes room above the line; a lowered one below it.
  const double rise = r.TextRise;
  if (codes > 0) {
    if (rise > m_MaxRise) {
      m_MaxRise = rise;
      if (rise + r.FontSize > m_LineHeight) {
        // Moving Y moves the whole line, including runs collected earlier, because they are drawn
        // with the final Y. With a line height of 12, a 10 point run raised by 5 needs 15, so Y
        // drops by 3.
        Y -= rise + r.FontSize - m_LineHeight;
        m_LineHeight = rise + r.FontSize;
      }
    } else if (rise < m_MinRise) {
      // A lowered run leaves this baseline alone; FlushLine adds the depth to the step to the next
      // line.
      m_MinRise = rise;
    }
    // The line height is the largest font size on the line; the leading
    // only spaces the lines apart.
    if (m_LineHeight < r.FontSize) m_LineHeight = r.FontSize;
  }
  return 0;
}

// The advance is passed as the run's width, so unlike the space after a word it counts as used
// width. No check against the line width is made, so this does not break the line.
std::int32_t CFTextLayout::AddEmptyRun(bool spaceFollows, double advance) {
  const double x = X;
  const std::int32_t rc = AppendRun(spaceFollows, 0, m_Codes.GetSize(), 0, advance);
  if (rc < 0) return rc;
  // Even with a zero advance, the distance X has already moved on this line counts as used.
  m_UsedWidth = std::max(m_UsedWidth, x + advance);
  return 0;
}

// Encodes the word at the end of the shared buffer first, since its width decides what happens. A
// word that fits is appended, one that fits only an empty line is carried over with its codes, and
// one wider than any line is either sent back to the caller or split.
template <class C>
std::int32_t CFTextLayout::AddRun(bool spaceFollows, double advance, const C* text, std::uint32_t length,
                                  std::uint32_t& consumed) {
  consumed = length;
  if (length == 0) return AddEmptyRun(spaceFollows, advance);
  TFTextState& s = m_Out.State();
  if (!s.Font) return kNoActiveFont;
  DRV_FONT::IFont& font = *s.Font;
  const std::uint32_t start = m_Codes.GetSize();
  m_Codes.SetPosition(start);
  std::uint32_t units = length;
  double w = 0;
  std::int32_t rc = Convert(font, m_Codes, text, units, w, s.CharSpacing, s.HorzScaling);
  if (rc < 0) return rc;
  if (m_Codes.GetError() < 0) return kOutOfMemory;
  if (font.TakeNewMissingCount() != 0) m_MissingGlyphFont = &font;
  if (X + w > m_LineWidth) {
    if (w > m_LineWidth) {
      // The trial codes are removed, because the word is encoded again either from the next line
      // or only in part.
      m_Codes.SetSize(start);
      m_Codes.SetPosition(start);
      if (!m_Runs.empty()) {
        // The word starts again on an empty line.
        consumed = 0;
        return BreakLine();
      }
      // Wider than a whole line: the characters that fit stay here.
      double x = X;
      std::uint32_t fit = 0;
      while (fit < length) {
        const std::uint32_t n = CharUnits(text + fit, length - fit);
        const double cw = CharWidth(font, text + fit, n, s.CharSpacing, s.HorzScaling);
        // Measured from X, not from 0, since a distance may already have been advanced on a line
        // without runs.
        if (x + cw > m_LineWidth) break;
        x += cw;
        fit += n;
      }
      if (fit == 0) {
        consumed = 0;
        return kNothingFits;
      }
      units = fit;
      rc = Convert(font, m_Codes, text, units, w, s.CharSpacing, s.HorzScaling);
      if (rc < 0) return rc;
      if (m_Codes.GetError() < 0) return kOutOfMemory;
      consumed = fit;
      // The separator after the word belongs to the rest.
      spaceFollows = false;
      advance = 0;
    } else {
      // Keep the codes: they move to the new line.
      const std::uint32_t size = m_Codes.GetSize();
      std::string word;
      try {
        // BreakLine empties the code buffer through ResetLine, so the word's bytes must be held
        // outside it. They return at offset 0, and since the width is at most the line width the
        // word fits there without another check.
        word.assign(reinterpret_cast<const char*>(m_Codes.GetBuffer(start)), size - start);
      } catch (const std::bad_alloc&) {
        return kOutOfMemory;
      }
      m_Codes.SetSize(start);
      rc = BreakLine();
      if (rc < 0) return rc;
      m_Codes.SetPosition(0);
      if (m_Codes.Write(word.data(), static_cast<std::uint32_t>(word.size())) < 0) return kOutOfMemory;
      return AppendRun(spaceFollows, advance, 0, m_Codes.GetSize(), w);
    }
  }
  const std::uint32_t size = m_Codes.GetSize();
  // Text that encodes to no codes still keeps its advance and its gap.
  if (size == start) return AddEmptyRun(spaceFollows, advance);
  return AppendRun(spaceFollows, advance, start, size - start, w);
}

std::int32_t CFTextLayout::AddRunA(bool spaceFollows, double advance, const char* text, std::uint32_t length,
                                   std::uint32_t& consumed) {
  return AddRun(spaceFollows, advance, text, length, consumed);
}

std::int32_t CFTextLayout::AddRunW(bool spaceFollows, double advance, const std::uint16_t* text,
                                   std::uint32_t length, std::uint32_t& consumed) {
  return AddRun(spaceFollows, advance, text, length, consumed);
}

// The distance is not divided between lines. With a line width of 100 and X at 80, a distance of
// 30 ends the line and leaves X at 30 on the next.
std::int32_t CFTextLayout::AdvanceX(double distance) {
  if (X + distance > m_LineWidth) {
    const std::int32_t rc = BreakLine();
    if (rc < 0) return rc;
    X = distance;
    return 0;
  }
  X += distance;
  return 0;
}

std::int32_t CFTextLayout::AdvanceSpace() {
  const TFTextState& s = m_Out.State();
  // Breaks only when the last run already ends in a space. The space itself is added to X without
  // a run, so justification does not stretch it.
  if (!m_Runs.empty() && m_Runs.back().SpaceFollows && X + m_SpaceWidth > m_LineWidth) {
    const std::int32_t rc = BreakLine();
    if (rc < 0) return rc;
  }
  X += m_SpaceWidth + s.WordSpacing + s.CharSpacing;
  return 0;
}

// Starts an empty line at `nextY`. The edges, indents, alignment and decoration stay, and since
// run offsets point into the code buffer, both are emptied together.
void CFTextLayout::ResetLine(double nextY) {
  m_Runs.clear();
  m_GapCount = 0;
  m_UsedWidth = 0;
  m_HasDecoration = false;
  X = 0;
  Y = nextY;
  m_LineHeight = 0;
  m_MaxRise = 0;
  m_MinRise = 0;
  m_Codes.SetSize(0);
  m_Codes.SetPosition(0);
}

// Places and draws the collected runs, updates the marks and moves Y to the next baseline.
// Measuring does all of this except the drawing, so positions agree in both modes. A line without
// runs still moves down by the leading.
std::int32_t CFTextLayout::FlushLine(bool lastLine) {
  TFTextState& s = m_Out.State();
  TFTextMarks& marks = m_Out.Marks();
  if (m_Runs.empty()) {
    marks.LowestBaseline = std::min(marks.LowestBaseline, Y);
    marks.LastX = m_LeftEdge + X;
    marks.LastY = Y;
    ResetLine(Y - s.Leading);
    return 0;
  }
  std::int32_t gaps = m_GapCount;
  if (m_Runs.back().SpaceFollows) --gaps;  // a trailing gap is not stretched
  double lineStart = m_LeftEdge;
  double gap = 0;
  switch (m_Align) {
    case taRight: lineStart = m_LeftEdge + m_LineWidth - m_UsedWidth; break;
    case taCenter: lineStart = m_LeftEdge + (m_LineWidth - m_UsedWidth) / 2; break;
    case taJustify:
      // Three words, each followed by a space, count 3 gaps, of which 2 are stretched. With a line
      // width of 200 and 180 used, each grows by 10, the words shift by 0, 10 and 20, and the last
      // ends at the right edge. A single word has no gap, and the test avoids dividing by zero.
      if (!lastLine && gaps > 0) gap = (m_LineWidth - m_UsedWidth) / gaps;
      break;
    default: break;
  }
  const double fontSize = s.Font ? s.Font->GetFontSize() : 0;
  double offset = 0;
  double lastEnd = lineStart;
  const char* codes = reinterpret_cast<const char*>(m_Codes.GetBuffer(0));
  for (const TFTextRun& run : m_Runs) {
    if (run.CodeLength > 0) {
      const double x = lineStart + run.X + offset;
      if (!m_MeasureOnly) {
        const std::int32_t rc = m_Out.ShowRun(run, codes + run.CodeOffset, x, Y + run.TextRise);
        if (rc < 0) return rc;
      }
      lastEnd = x + run.Width;
    }
    if (run.SpaceFollows) offset += gap;
  }
  marks.LowestBaseline = std::min(marks.LowestBaseline, Y + m_MinRise);
  marks.LastX = lastEnd;
  marks.LastY = Y;
  // Must come before ResetLine, as the lines are derived from the runs and the current Y.
  if (m_HasDecoration && !m_MeasureOnly) DrawDecorations(lineStart, gap);
  // Drawing gave the fonts the sizes of their runs: the text goes on in
  // the size it has.
  if (s.Font) s.Font->SetFontSize(fontSize);
  // m_MinRise is zero or negative. From a baseline of 700 with a leading of 12 and a run lowered
  // by 3, the next baseline is 685.
  ResetLine(Y - s.Leading + m_MinRise);
  return 0;
}

void CFTextLayout::DrawDecorations(double lineStart, double gap) {
  // Two open segments, one per kind of line; a run continues a segment
  // when it has the first run's colour, font, size and rise.
  struct TSegment {
    const TFTextRun* First = nullptr;
    double Start = 0, End = 0;
  };
  TSegment open[2];
  const std::uint32_t bits[2] = {kFTextUnderline, kFTextStrikeout};
  auto close = [&](int k) {
    TSegment& seg = open[k];
    // Segments of almost no length, such as those of empty runs without an advance, are not
    // stroked.
    if (seg.First && seg.End - seg.Start > 0.01) {
      DRV_FONT::IFont& font = *seg.First->Font;
      // The size is set before asking for the line's width and position, because the font object
      // may by now have the size of another run.
      font.SetFontSize(seg.First->FontSize);
      const double width = k == 0 ? font.GetUnderlineWidth() : font.GetStrikeoutWidth();
      const double pos = k == 0 ? font.GetUnderlinePosition() : font.GetStrikeoutPosition();
      m_Out.StrokeLine(seg.Start, seg.End, Y + seg.First->TextRise + pos, width, seg.First->Color);
    }
    seg.First = nullptr;
  };
  double offset = 0;
  for (const TFTextRun& run : m_Runs) {
    const double x = lineStart + run.X + offset;
    for (int k = 0; k < 2; ++k) {
      TSegment& seg = open[k];
      const bool has = (run.Decoration & bits[k]) != 0 && run.Font;
      // Closing happens before `End` is moved, so the old line stops at the end of its last
      // matching run and not at the start of this one.
      if (seg.First && (!has || !(seg.First->Font == run.Font && seg.First->FontSize == run.FontSize &&
                                  seg.First->TextRise == run.TextRise && seg.First->Color.SameColor(run.Color))))
        close(k);
      if (!has) continue;
      if (!seg.First) {
        seg.First = &run;
        seg.Start = x;
      }
      seg.End = x + run.Width;
    }
    if (run.SpaceFollows) {
      offset += gap;
      // A segment spans the stretched gap to the next run that continues it.
    }
  }
  close(0);
  close(1);
}

// The sixth level is counted but changes neither edge nor width. Runs already waiting on the line
// would be drawn from the new edge, because FlushLine reads it only when the line ends.
std::int32_t CFTextLayout::PushIndent(double amount) {
  ++m_IndentTop;
  if (m_IndentTop >= kFTextMaxIndents) return kListDepth;
  m_Indents[m_IndentTop] = amount;
  m_LeftEdge += amount;
  m_LineWidth -= amount;
  return 0;
}

std::int32_t CFTextLayout::PopIndent() {
  if (m_IndentTop < 0) return 0;
  // The pending line belongs to the inner level, so it is drawn before the edge moves back. This
  // also steps down one line when no runs are waiting.
  const std::int32_t rc = FlushLine(true);
  if (rc < 0) return rc;
  // A refused level never moved the edges, so there is nothing to undo but the count.
  if (m_IndentTop < kFTextMaxIndents) {
    m_LeftEdge -= m_Indents[m_IndentTop];
    m_LineWidth += m_Indents[m_IndentTop];
  }
  --m_IndentTop;
  return 0;
}

// Keeps the open indents on the new rectangle. With edges at 50 and 550 and indents of 20 and 15,
// the left edge becomes 85 and the width 465. X, Y and waiting runs are not touched.
void CFTextLayout::ResetForPage(const TFTextRect& rect) {
  const double indent = Indent();
  m_LeftEdge = rect.Left + indent;
  m_LineWidth = rect.Width() - indent;
}

// Draws at once instead of collecting a run, and uses its own buffer so the codes of the current
// line stay intact. The label ignores the character spacing, scaling and rise of the text state.
template <class C>
static std::int32_t ShowLabel(IFTextOutput& out, bool measureOnly, DOCDRV::CStream& buffer, double x, double y,
                              const C* text, std::uint32_t length) {
  TFTextState& s = out.State();
  if (measureOnly || !s.Font || length == 0) return 0;
  buffer.SetSize(0);
  buffer.SetPosition(0);
  std::uint32_t units = length;
  double w = 0;
  const std::int32_t rc = Convert(*s.Font, buffer, text, units, w, 0, 100);
  if (rc < 0) return rc;
  if (buffer.GetError() < 0) return kOutOfMemory;
  if (buffer.GetSize() == 0) return 0;
  TFTextRun run;
  run.Color = s.Fill;
  run.Font = s.Font;
  run.FontSize = s.Font->GetFontSize();
  run.HorzScaling = 100;
  run.Width = w;
  run.CodeLength = buffer.GetSize();
  return out.ShowRun(run, reinterpret_cast<const char*>(buffer.GetBuffer(0)), x, y);
}

// A negative offset puts the label inside the indent: with the left edge at 70, an offset of -15
// draws it at 55. X returns to 0 so the item's text starts at the left edge whatever the label's
// width.
std::int32_t CFTextLayout::WriteLabelA(double xOffset, const char* text, std::uint32_t length) {
  DOCDRV::CStream buffer(64);
  const std::int32_t rc = ShowLabel(m_Out, m_MeasureOnly, buffer, m_LeftEdge + xOffset, Y, text, length);
  X = 0;
  return rc;
}

std::int32_t CFTextLayout::WriteLabelW(double xOffset, const std::uint16_t* text, std::uint32_t length) {
  DOCDRV::CStream buffer(64);
  const std::int32_t rc = ShowLabel(m_Out, m_MeasureOnly, buffer, m_LeftEdge + xOffset, Y, text, length);
  X = 0;
  return rc;
}

} // namespace Tarvoni
