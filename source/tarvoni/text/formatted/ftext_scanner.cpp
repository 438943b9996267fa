// The formatted-text scanner.
#include "tarvoni/text/formatted/ftext_scanner.h"

#include <new>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/text/formatted/ftext_reorder.h"
#include "tarvoni/text/formatted/ftext_tags.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kOutOfMemory;
constexpr double kMinStep = 1.1920929e-7;  // 2^-23

inline std::uint32_t Unit(char c) noexcept { return static_cast<unsigned char>(c); }
inline std::uint32_t Unit(std::uint16_t c) noexcept { return c; }

double BlankWidth(DRV_FONT::IFont& font, bool wide, double cs, double hs) {
  if (wide) {
    const std::uint16_t blank = ' ';
    return font.GetTextWidthW(&blank, 1, cs, 0, hs);
  }
  return font.GetTextWidthA(" ", 1, cs, 0, hs);
}

// Results of a page-break step besides error codes.
constexpr std::int32_t kGoOn = 0;
constexpr std::int32_t kEnd = 1;

template <class C>
class TScanner {
 public:
  TScanner(IFTextHost& host, const TFTextRequest& request, const C* text, std::uint32_t length)
      : m_Host(host), m_Request(request), m_Text(text), m_Length(length) {}

  std::int32_t Run(DRV_FONT::IFont*& missingGlyphFont);

 private:
  static constexpr bool kWide = sizeof(C) == 2;

  TFTextState& S() { return m_Host.State(); }
  TFTextRect& R() { return m_Host.Rect(); }
  bool Below() { return R().HasBottom && m_Layout->Y < R().Bottom; }
  double FontSize() { return S().Font ? S().Font->GetFontSize() : 0; }
  void MeasureSpace() {
    if (S().Font) m_Layout->SetSpaceWidth(BlankWidth(*S().Font, kWide, S().CharSpacing, S().HorzScaling));
  }
  std::int32_t Add(bool blank, double advance, std::uint32_t from, std::uint32_t count, std::uint32_t& consumed);
  // Hands the pending word (or an empty run after a tag) to the layout.
  // Returns 0, kNothingFits or an error; `rescan` tells that the layout
  // handed the word (or part of it) back.
  std::int32_t AddPending(bool blank, double advance, std::uint32_t end, bool& rescan);
  std::int32_t PageBreak(bool requested);
  // After part of a word was placed, the line taking the rest may lie below
  // the bottom: it goes to the next page (or the call stops) first.
  std::int32_t BreakIfBelow() { return Below() ? PageBreak(false) : kGoOn; }
  std::int32_t ApplyTag(std::int32_t kind, const TFTextTagParam& p, std::uint32_t tagStart,
                        std::uint32_t paramStart, std::uint32_t close, bool& reread);
  std::int32_t ListItem(const TFTextTagParam& p);

  IFTextHost& m_Host;
  TFTextRequest m_Request;
  const C* m_Text;
  std::uint32_t m_Length;
  CFTextLayout* m_Layout = nullptr;
  std::uint32_t m_Start = 0;  // start of the pending word
  bool m_AfterTag = false;
  // The tags just read follow a word directly ("word\ul# next"): the blank
  // after them separates that word from the next and stays.
  bool m_TagFollowsWord = false;
  bool m_LastTagNewPage = false;
  // Position just after a page-break tag: a blank there starts no line.
  std::uint32_t m_DropBlankAt = ~0u;
};

template <class C>
std::int32_t TScanner<C>::Add(bool blank, double advance, std::uint32_t from, std::uint32_t count,
                              std::uint32_t& consumed) {
  if constexpr (kWide)
    return m_Layout->AddRunW(blank, advance, m_Text + from, count, consumed);
  else
    return m_Layout->AddRunA(blank, advance, m_Text + from, count, consumed);
}

template <class C>
std::int32_t TScanner<C>::AddPending(bool blank, double advance, std::uint32_t end, bool& rescan) {
  rescan = false;
  const std::uint32_t count = end - m_Start;
  if (count == 0 && !m_AfterTag) return 0;
  std::uint32_t consumed = 0;
  const std::int32_t rc = Add(blank, advance, m_Start, count, consumed);
  if (rc != 0) return rc;
  m_AfterTag = false;
  m_Start += consumed;
  rescan = consumed < count;
  return 0;
}

template <class C>
std::int32_t TScanner<C>::PageBreak(bool requested) {
  const bool below = Below();
  if (!below) {
    const std::int32_t rc = m_Layout->FlushLine(true);
    if (rc < 0) return rc;
  }
  // A line whose baseline lies below the bottom is not drawn outside the
  // rectangle; without a new page it is dropped.
  if ((m_Request.Flags & kFTextStopAtBottom) || m_Request.MeasureOnly || !m_Request.ApiCall) return kEnd;
  const std::int32_t rc = m_Host.NewPage(*m_Layout, requested || m_LastTagNewPage, kWide);
  if (rc < 0) return rc;
  TFTextRect& r = R();
  m_Layout->Y = r.Top - FontSize();
  // One line fits every page, however low the rectangle.
  if (r.HasBottom && m_Layout->Y < r.Bottom) r.Bottom = m_Layout->Y - kMinStep;
  m_Host.Marks().LowestBaseline = m_Layout->Y;
  return kGoOn;
}

template <class C>
std::int32_t TScanner<C>::ListItem(const TFTextTagParam& p) {
  TFTextState& s = S();
  double labelWidth = 0;
  std::int32_t rc = 0;
  if (p.I > 999) {
    const std::string label = std::to_string(p.I - 1000) + ".";
    if constexpr (kWide) {
      std::u16string wide(label.begin(), label.end());
      const auto* units = reinterpret_cast<const std::uint16_t*>(wide.data());
      const auto n = static_cast<std::uint32_t>(wide.size());
      if (s.Font) labelWidth = s.Font->GetTextWidthW(units, n, 0, 0, 100);
      rc = m_Layout->WriteLabelW(p.F1, units, n);
    } else {
      const auto n = static_cast<std::uint32_t>(label.size());
      if (s.Font) labelWidth = s.Font->GetTextWidthA(label.data(), n, 0, 0, 100);
      rc = m_Layout->WriteLabelA(p.F1, label.data(), n);
    }
  } else {
    DRV_FONT::IFont* textFont = s.Font;
    const double size = FontSize();
    m_Host.SelectBulletFont(size);
    const char bullet = static_cast<char>(p.I);
    if (S().Font) labelWidth = S().Font->GetTextWidthA(&bullet, 1, S().CharSpacing, 0, S().HorzScaling);
    rc = m_Layout->WriteLabelA(p.F1, &bullet, 1);
    m_Host.ReselectFont(textFont, size);
  }
  if (rc < 0) return rc;
  m_Layout->X = 0;
  rc = m_Layout->PushIndent(p.F1 + p.F2 + labelWidth);
  if (rc < 0 && m_Request.ApiCall) return m_Host.ReportListDepth(rc);
  return 0;
}

template <class C>
std::int32_t TScanner<C>::ApplyTag(std::int32_t kind, const TFTextTagParam& p, std::uint32_t tagStart,
                                   std::uint32_t paramStart, std::uint32_t close, bool& reread) {
  reread = false;
  CFTextLayout& L = *m_Layout;
  TFTextState& s = S();
  const bool first = tagStart == 0;
  switch (kind) {
    case ftkUnderline:
    case ftkStrikeout:
    case ftkBothLines: {
      const std::uint32_t bits = kind == ftkUnderline ? kFTextUnderline
                                 : kind == ftkStrikeout ? kFTextStrikeout
                                                        : kFTextUnderline | kFTextStrikeout;
      L.SetDecoration(first ? bits : L.Decoration() ^ bits);
      return 0;
    }
    case ftkNewPage: return PageBreak(true);
    case ftkListItem:
      if (L.HasRuns()) {
        const std::int32_t rc = L.FlushLine(true);
        if (rc < 0) return rc;
      }
      if (Below()) {
        reread = true;  // read again on the next page
        return PageBreak(false);
      }
      return ListItem(p);
    case ftkTabLength:
      L.SetTabWidth(p.I * L.SpaceWidth());
      m_Host.SetTabLen(p.I);
      return 0;
    case ftkLeading: s.Leading = p.F1; return 0;
    case ftkCharSpacing: s.CharSpacing = p.F1; return 0;
    case ftkTextRise: s.TextRise = p.F1; return 0;
    case ftkFont: {
      const double size = FontSize();
      std::int32_t rc;
      if (p.I >= 0) {
        rc = m_Host.SelectFontByHandle(p.I);
      } else if constexpr (kWide) {
        rc = m_Host.SelectFontByNameW(m_Text + paramStart, close - paramStart);
      } else {
        rc = m_Host.SelectFontByNameA(m_Text + paramStart, close - paramStart);
      }
      if (rc < 0 && !m_Host.DocumentAlive()) return rc;
      if (S().Font && size > 0) S().Font->SetFontSize(size);
      MeasureSpace();
      return 0;
    }
    case ftkFontSize: {
      if (!s.Font) return 0;
      const double v = p.F1;
      const double leading = s.Leading;
      const double height = L.LineHeight();
      s.Font->SetFontSize(v);
      MeasureSpace();
      if (v > height) {
        L.Y -= v - leading;
      } else if (v < height && L.UsedWidth() <= 0.01) {
        L.Y -= v - leading;
        L.SetLineHeight(v);
        m_Host.Marks().LowestBaseline = L.Y;
      }
      s.Leading = v;
      return Below() ? PageBreak(false) : 0;
    }
    case ftkFillColor: s.Fill.SetPackedByCount(static_cast<std::uint32_t>(p.I)); return 0;
    case ftkTextScaling:
      s.HorzScaling = p.F1;
      if (p.F1 == 100) MeasureSpace();
      else L.SetSpaceWidth(L.SpaceWidth() * p.F1 / 100.0);
      return 0;
    case ftkBookmark: {
      // Measuring leaves the document as it was: the bookmark comes with the
      // text when it is written.
      if (m_Request.MeasureOnly) return 0;
      const double y = L.Y + (L.LineHeight() > 0 ? L.LineHeight() : FontSize());
      if constexpr (kWide)
        return m_Host.AddBookmarkW(m_Text + paramStart, close - paramStart, y);
      else
        return m_Host.AddBookmarkA(m_Text + paramStart, close - paramStart, y);
    }
    case ftkEndList: {
      const std::int32_t rc = L.PopIndent();
      if (rc < 0) return rc;
      return Below() ? PageBreak(false) : 0;
    }
    default: return 0;
  }
}

template <class C>
std::int32_t TScanner<C>::Run(DRV_FONT::IFont*& missingGlyphFont) {
  missingGlyphFont = nullptr;
  TFTextState& s = S();
  if (!s.Font) return 0;
  // Right-to-left stretches are reordered line by line on a copy: UTF-16
  // text in a Unicode font unless the bidirectional mode is off, 8-bit text
  // in a font of a right-to-left code page always.
  std::vector<C> reordered;
  bool reorder;
  if constexpr (kWide)
    reorder = m_Host.ReorderRightToLeft();
  else
    reorder = s.Font->IsRightToLeft();
  if (reorder && m_Length >= 2) {
    try {
      reordered.assign(m_Text, m_Text + m_Length);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    const bool rightToLeft = m_Host.RightToLeftParagraphs();
    const bool tags = (m_Request.Flags & kFTextNoTags) == 0;
    std::uint32_t lineStart = 0;
    bool tagged = false;
    for (std::uint32_t i = 0; i <= m_Length; ++i) {
      if (i == m_Length || Unit(reordered[i]) == '\r' || Unit(reordered[i]) == '\n') {
        // A line with tags keeps running from the left: run order reversed,
        // a tag would stand beside other words than those it formats.
        const bool lineRightToLeft = rightToLeft && !tagged;
        if constexpr (kWide)
          ReorderLineForDisplay(reordered.data() + lineStart, i - lineStart, lineRightToLeft);
        else
          ReorderLineForDisplay(reordered.data() + lineStart, i - lineStart, s.Font->GetCodePage(), lineRightToLeft);
        lineStart = i + 1;
        tagged = false;
      } else if (tags && Unit(reordered[i]) == '\\') {
        tagged = true;
      }
    }
    m_Text = reordered.data();
  }
  if (FontSize() >= s.Leading) s.Leading = FontSize();
  const double space = BlankWidth(*s.Font, kWide, s.CharSpacing, s.HorzScaling);
  CFTextLayout layout(m_Host, m_Request.Flags & 3, R(), space, space * m_Host.TabLen(), m_Request.Decoration,
                      m_Request.MeasureOnly);
  m_Layout = &layout;
  layout.Y = R().Top - s.Leading;
  m_Host.Marks().LowestBaseline = layout.Y;
  const bool tags = (m_Request.Flags & kFTextNoTags) == 0;
  std::int32_t rc = 0;
  std::uint32_t i = 0;
  bool rescan = false;
  for (;;) {
    const std::uint32_t c = i < m_Length ? Unit(m_Text[i]) : 0;
    if (c == 0) {
      // The last word is placed whole however long it is and however often
      // it had to be split: giving up on a long last chunk would drop the
      // rest of the text together with the runs of the unfinished line.
      rc = AddPending(false, 0, i, rescan);
      if (rc != 0) break;
      if (rescan) {
        i = m_Start;
        rc = BreakIfBelow();
        if (rc != kGoOn) break;
        continue;
      }
      if (Below()) {
        rc = PageBreak(false);
        if (rc != kGoOn) break;
        continue;
      }
      rc = layout.FlushLine(true);
      break;
    }
    if (c == ' ' || c == '\t' || c == '-') {
      const bool blank = c == ' ';
      const double advance = c == ' ' ? layout.SpaceWidth() : c == '\t' ? layout.TabWidth() : 0;
      const std::uint32_t end = c == '-' ? i + 1 : i;
      // A blank right after a page break, or after a tag that changes the
      // text state or the decoration and stands between blanks (or at the
      // start of a line), separates nothing: the tag stands where the blank
      // would.
      if (end == m_Start && (i == m_DropBlankAt || (m_AfterTag && !m_TagFollowsWord)) && c != '-') {
        m_AfterTag = false;
        i = m_Start = i + 1;
        continue;
      }
      if (end == m_Start && !m_AfterTag) {
        // A separator without a word before it only moves on.
        rc = c == ' ' ? layout.AdvanceSpace() : c == '\t' ? layout.AdvanceX(layout.TabWidth()) : 0;
        if (rc < 0) break;
        if (c == '-') {
          rc = AddPending(false, 0, end, rescan);  // a lone hyphen is a word
          if (rc != 0) break;
        }
      } else {
        rc = AddPending(blank, advance, end, rescan);
        if (rc != 0) break;
        if (rescan) {
          i = m_Start;
          rc = BreakIfBelow();
          if (rc != kGoOn) break;
          continue;
        }
      }
      i = m_Start = i + 1;
      if (Below()) {
        rc = PageBreak(false);
        if (rc != kGoOn) break;
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      rc = AddPending(false, 0, i, rescan);
      if (rc != 0) break;
      if (rescan) {
        i = m_Start;
        rc = BreakIfBelow();
        if (rc != kGoOn) break;
        continue;
      }
      const std::uint32_t next = (c == '\r' && i + 1 < m_Length && Unit(m_Text[i + 1]) == '\n') ? i + 2 : i + 1;
      if (Below()) {
        // The line moves to the new page; the break is taken there.
        rc = PageBreak(false);
        if (rc != kGoOn) break;
        continue;
      }
      rc = layout.FlushLine(true);
      if (rc < 0) break;
      i = m_Start = next;
      continue;
    }
    if (c != '\\' || !tags) {
      ++i;
      continue;
    }
    // A backslash.
    const C* end = m_Text + m_Length;
    bool alignment = false;
    if (i + 1 < m_Length && Unit(m_Text[i + 1]) == '\\') {
      if (ParseFTextTag(m_Text + i + 2, end, alignment) >= 0) {
        // An escaped tag: one backslash and the tag's text are printed.
        rc = AddPending(false, 0, i, rescan);
        if (rc != 0) break;
        if (rescan) {
          i = m_Start;
          rc = BreakIfBelow();
          if (rc != kGoOn) break;
          continue;
        }
        m_Start = i + 1;
        i += 3;
      } else {
        i += 2;
      }
      continue;
    }
    const std::int32_t kind = ParseFTextTag(m_Text + i + 1, end, alignment);
    if (kind < 0) {
      ++i;
      continue;
    }
    TFTextTagParam param;
    const std::uint32_t paramStart = i + 4;
    std::uint32_t close = i + 3;  // the "#" of a tag without parameter
    if (!alignment && kind >= ftkListItem) {
      const C* cursor = nullptr;
      if (!ParseFTextTagParam(kind, m_Text + paramStart, end, cursor, param)) {
        // Not a valid tag: its text stays in the word.
        const std::uint32_t examined = static_cast<std::uint32_t>(cursor - m_Text);
        i = examined + 1 > i + 1 ? examined + 1 : i + 1;
        continue;
      }
      if (kind != ftkEndList) close = static_cast<std::uint32_t>(cursor - m_Text);
    }
    const bool followsWord = i > m_Start || (m_AfterTag && m_TagFollowsWord);
    rc = AddPending(false, 0, i, rescan);
    if (rc != 0) break;
    if (rescan) {
      i = m_Start;
      rc = BreakIfBelow();
      if (rc != kGoOn) break;
      continue;
    }
    m_LastTagNewPage = false;
    if (alignment) {
      m_AfterTag = false;
      if (kind != layout.Align()) {
        rc = layout.FlushLine(true);
        if (rc < 0) break;
        layout.SetAlign(kind);
      }
      i = m_Start = close + 1;
      if (Below()) {
        rc = PageBreak(false);
        if (rc != kGoOn) break;
      }
      continue;
    }
    bool reread = false;
    rc = ApplyTag(kind, param, i, paramStart, close, reread);
    if (rc < 0 || rc == kEnd || rc == CFTextLayout::kNothingFits) break;
    if (reread) {
      m_Start = i;
      continue;
    }
    m_LastTagNewPage = kind == ftkNewPage;
    m_DropBlankAt = kind == ftkNewPage ? close + 1 : ~0u;
    m_AfterTag = kind == ftkUnderline || kind == ftkStrikeout || kind == ftkBothLines ||
                 (kind >= ftkTabLength && kind <= ftkTextScaling);
    m_TagFollowsWord = followsWord;
    i = m_Start = close + 1;
  }
  missingGlyphFont = layout.MissingGlyphFont();
  m_Layout = nullptr;
  // Text left over: it ran below the rectangle, or a word's first
  // character is wider than a whole line.
  if (rc == kEnd || rc == CFTextLayout::kNothingFits) return kFTextDidNotFit;
  return rc < 0 ? rc : 0;
}

} // namespace

std::int32_t FormatTextA(IFTextHost& host, const TFTextRequest& request, const char* text, std::uint32_t length,
                         DRV_FONT::IFont*& missingGlyphFont) {
  missingGlyphFont = nullptr;
  if (!text || length == 0) return 0;
  return TScanner<char>(host, request, text, length).Run(missingGlyphFont);
}

std::int32_t FormatTextW(IFTextHost& host, const TFTextRequest& request, const std::uint16_t* text,
                         std::uint32_t length, DRV_FONT::IFont*& missingGlyphFont) {
  missingGlyphFont = nullptr;
  if (!text || length == 0) return 0;
  // A leading byte-order mark is not text.
  if (text[0] == 0xFEFF || text[0] == 0xFFFE) {
    ++text;
    --length;
  }
  if (length == 0) return 0;
  return TScanner<std::uint16_t>(host, request, text, length).Run(missingGlyphFont);
}

} // namespace Tarvoni
