// The replacement of find and replace. The records that hold an occurrence
// are deleted from the content and their text is written again as new text
// objects, leaving out the matched characters and putting the new text
// where each occurrence began; the records that follow on the same line are
// rewritten shifted by the difference in width. Every piece is measured with
// the font it is written in before anything is written, so that a piece no
// font can show fails the call while the content is still as it was.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "tarvoni/api/engine_font_records.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "tarvoni/text/edit/edit_text_engine.h"
#include "tarvoni/text/edit/edit_text_geometry.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kSelectByFamilyName = 0;      // smFamilyName
constexpr std::int32_t kSelectByPostScriptName = 1;  // smPostScriptName
constexpr std::int32_t kUnicodeCodePage = 39;        // cpUnicode
// Bit 0 of the font descriptor flags: a fixed-pitch font.
constexpr std::uint32_t kFixedPitchFlag = 1;
// TestGlyphs: every character of the text has a glyph.
constexpr std::int32_t kAllGlyphsPresent = -1;

const char* FallbackFontName(std::uint32_t fontFlags) {
  return (fontFlags & kFixedPitchFlag) ? "Courier New" : "Arial";
}

// The installed face that fontconfig's configuration gives for the
// fallback family in the style asked for: the family itself, or the
// metric-compatible family the configuration puts in its place (Liberation
// Sans for Arial); empty when the configuration knows neither, so that a
// family no one has fails as it would by name. It stands in when the host
// named no font folder in which the family itself could be found.
std::string MetricCompatibleFallbackFile(std::uint32_t fontFlags, std::uint32_t style) {
  TSystemFontRequest request = SystemFontRequestForStyle(FallbackFontName(fontFlags), style);
  request.Format = TSystemFontFormat::TrueType;
  request.KnownFamilyOnly = true;
  return FindSystemFont(request).Path;
}

// The name a font is asked for by: its family name, or for a font that has
// none (the standard fonts of imported pages) its /BaseFont without slash
// and subset tag, taken as a PostScript name. False for no name at all.
bool FontRequestName(const DRV_FONT::IFont* font, char (&name)[kFamilyNameBytes + 1], std::uint32_t& style,
                     bool& family) {
  family = BuildFamilyNameAndStyle(font, name, &style) != 0;
  if (name[0] || !font) return name[0] != 0;
  const char* base = font->GetBaseFontName();
  std::string plain = base ? base : "";
  if (!plain.empty() && plain[0] == '/') plain.erase(0, 1);
  if (plain.size() > 7 && plain[6] == '+') plain.erase(0, 7);
  const std::size_t n = std::min<std::size_t>(plain.size(), kFamilyNameBytes);
  plain.copy(name, n);
  name[n] = 0;
  family = false;
  return n > 0;
}

}  // namespace

void EditTextEngine::ReplacePattern(const std::uint16_t* newText) {
  std::uint32_t length = 0;
  while (newText && newText[length]) ++length;
  m_NewText = newText;
  m_NewLength = length;
  m_HaveActive = false;
  m_Pieces.clear();
  m_PieceText.clear();
  Require(InitStack(m_Pdf, &m_Stack), "InitStack");
  m_RecordCounter = 0;
  m_Next = 0;
  m_Template = -1;
  bool inTemplate = false;
  try {
    while (m_Next < m_Matches.size()) {
      const std::int32_t handle = m_Matches[m_Next].TemplateHandle;
      if (handle != m_Template) {
        // The content done so far is complete: its pieces go in and it is
        // written back before the next template is opened.
        WritePieces();
        Require(FlushPageContent(m_Pdf, &m_Stack), "FlushPageContent");
        if (inTemplate) EndTemplate(m_Pdf);
        inTemplate = false;
        Require(EditTemplate2(m_Pdf, handle), "EditTemplate2");
        inTemplate = true;
        m_Template = handle;
        // Each page and template has a font selection of its own.
        m_HaveActive = false;
        Require(InitStack(m_Pdf, &m_Stack), "InitStack");
        m_RecordCounter = 0;
      }
      const std::size_t before = m_Next;
      RewriteLine(m_Next);
      // An occurrence whose place was passed already stays as it is.
      if (m_Next == before) ++m_Next;
    }
    WritePieces();
    Require(FlushPageContent(m_Pdf, &m_Stack), "FlushPageContent");
  } catch (...) {
    // Nothing measured so far is written; the content keeps its text until
    // the next walk of the text stack starts afresh.
    m_Pieces.clear();
    m_PieceText.clear();
    if (inTemplate) EndTemplate(m_Pdf);
    throw;
  }
  if (inTemplate) EndTemplate(m_Pdf);
}

bool EditTextEngine::ReadRecord() {
  m_LastRead = GetPageText(m_Pdf, &m_Stack);
  if (!m_LastRead) return false;
  ++m_RecordCounter;
  return true;
}

bool EditTextEngine::StartsHere(std::int32_t kerning, std::int32_t character) const noexcept {
  if (m_InOccurrence || m_Next >= m_Matches.size()) return false;
  const TextMatch& n = m_Matches[m_Next];
  return n.TemplateHandle == m_Template && n.StartRecord == CurrentRecord() && n.StartKerning == kerning &&
         n.StartChar == character;
}

void EditTextEngine::SkipPassedMatches() noexcept {
  while (!m_InOccurrence && m_Next < m_Matches.size() && m_Matches[m_Next].TemplateHandle == m_Template &&
         m_Matches[m_Next].StartRecord <= CurrentRecord())
    ++m_Next;
}

void EditTextEngine::RewriteLine(std::size_t index) {
  using namespace edit_text;
  const TextMatch m = m_Matches[index];
  while (static_cast<std::int32_t>(m_RecordCounter) < m.StartRecord)
    if (!ReadRecord()) throw EditTextError(-1, "The content no longer holds the text found");
  if (static_cast<std::int32_t>(m_RecordCounter) > m.StartRecord) return;
  // The end of the record before the occurrence: where an occurrence that
  // begins at the gap before its record is written.
  TPDFMatrix gapStart{1, 0, 0, 1, 0, 0};
  if (m_RecordCounter > 0) gapStart = MovedAlong(RecordMatrix(m_Stack), static_cast<double>(m_Stack.TextWidth));
  if (!ReadRecord()) throw EditTextError(-1, "The content no longer holds the text found");
  TPDFMatrix r = RecordMatrix(m_Stack);
  m_InOccurrence = false;
  if (m.StartKerning < 0) {
    DeleteRecord(0);
    m_Write = gapStart;
    if (StartsHere(-1, -1)) {
      BeginOccurrence();
      ++m_Pos;  // the gap stands for the pattern's leading space
      if (Complete()) m_InOccurrence = false;
    }
    RewriteRecord(0);
  } else {
    DeleteRecord(m.StartKerning);
    double offset = 0;
    for (std::int32_t k = 0; m_Stack.Kerning && k < m.StartKerning && k < std::int32_t(m_Stack.KerningCount); ++k)
      offset += static_cast<double>(m_Stack.Kerning[k].Width) - m_Stack.Kerning[k].Advance;
    m_Write = MovedAlong(r, offset);
    RewriteRecord(static_cast<std::uint32_t>(m.StartKerning));
  }
  SkipPassedMatches();
  m_Angle = BaselineAngle(r);
  EndPoint(r, m_Stack, m_EndX, m_EndY);
  m_HalfSpace = HalfSpace(r, m_Stack);
  m_LineMatrix = Inverse(r);
  for (;;) {
    // An occurrence first on its line begins a line of its own.
    if (!m_InOccurrence && m_Next < m_Matches.size()) {
      const TextMatch& n = m_Matches[m_Next];
      if (n.TemplateHandle == m_Template && n.StartRecord == static_cast<std::int32_t>(m_RecordCounter) &&
          n.FirstOnLine)
        break;
    }
    if (!ReadRecord()) break;
    r = RecordMatrix(m_Stack);
    const std::int32_t angle = BaselineAngle(r);
    const LineDistance d = MeasureGap(r, m_Angle, m_EndX, m_EndY, m_LineMatrix);
    if (m_InOccurrence) {
      DeleteRecord(0);
      // The gap before the record stands for a space of the pattern; the
      // output does not move inside an occurrence.
      if (d.along > m_HalfSpace && Expects(u' ')) {
        ++m_Pos;
        if (Complete()) m_InOccurrence = false;
      }
    } else {
      // Another line: the record and the rest stay as they are.
      if (angle != m_Angle || d.across > 2.0 || d.along < -m_HalfSpace || d.along > 6 * m_HalfSpace) break;
      DeleteRecord(0);
      if (StartsHere(-1, -1)) {
        BeginOccurrence();
        ++m_Pos;
        if (Complete()) m_InOccurrence = false;
      } else {
        // The gap keeps its width; it was measured in page units.
        const double scale = BaselineScale(m_Write);
        if (scale > 0 && std::isfinite(d.along / scale)) m_Write = MovedAlong(m_Write, d.along / scale);
      }
    }
    RewriteRecord(0);
    SkipPassedMatches();
    m_Angle = angle;
    EndPoint(r, m_Stack, m_EndX, m_EndY);
    m_HalfSpace = HalfSpace(r, m_Stack);
  }
}

void EditTextEngine::DeleteRecord(std::int32_t fromKerning) {
  if (m_Stack.TextLen == 0) return;
  // The kerning records stay readable for the rewriting after the delete.
  const std::uint32_t count = m_Stack.KerningCount;
  m_Stack.DeleteKerningAt = fromKerning > 0 ? fromKerning : 0;
  const std::int32_t ok = ReplacePageText(m_Pdf, nullptr, &m_Stack);
  m_Stack.DeleteKerningAt = 0;
  m_Stack.KerningCount = count;
  // Text written again over text that stayed would show twice.
  Require(ok, "ReplacePageText");
}

void EditTextEngine::BeginOccurrence() {
  AddPiece(m_NewText, m_NewLength);
  m_InOccurrence = true;
  m_Pos = 0;
  ++m_Next;
}

void EditTextEngine::RewriteRecord(std::uint32_t firstKerning) {
  const double kerningGap = -static_cast<double>(m_Stack.SpaceWidth) * 0.5;
  for (std::uint32_t k = firstKerning; m_Stack.Kerning && k < m_Stack.KerningCount; ++k) {
    const TTextRecordW& record = m_Stack.Kerning[k];
    const auto kerning = static_cast<std::int32_t>(k);
    if (StartsHere(kerning, -1)) {
      // The occurrence begins at this kerning gap, which stands for its
      // leading space: the new text goes before the gap.
      BeginOccurrence();
      ++m_Pos;
      if (Complete()) m_InOccurrence = false;
    } else if (m_InOccurrence && record.Advance < kerningGap && Expects(u' ')) {
      ++m_Pos;
      if (Complete()) m_InOccurrence = false;
    } else {
      m_Write = edit_text::MovedAlong(m_Write, -static_cast<double>(record.Advance));
    }
    std::uint32_t piece = 0;
    for (std::uint32_t c = 0; record.Text && c < record.Length; ++c) {
      if (StartsHere(kerning, static_cast<std::int32_t>(c))) {
        AddPiece(record.Text + piece, c - piece);
        piece = c;
        BeginOccurrence();
      }
      if (!m_InOccurrence) continue;
      if (edit_text::SameCharacter(record.Text[c], m_Pattern[m_Pos])) {
        ++m_Pos;
        piece = c + 1;
        if (Complete()) m_InOccurrence = false;
      } else {
        // The content differs from what was found: the occurrence ends here.
        m_InOccurrence = false;
      }
    }
    if (record.Text && piece < record.Length) AddPiece(record.Text + piece, record.Length - piece);
  }
}

void EditTextEngine::AddPiece(const std::uint16_t* text, std::uint32_t length) {
  if (!text || length == 0) return;
  const FontChoice font = ChooseFont(text, length);
  ChangeFontSize(m_Pdf, m_Stack.FontSize);
  Piece p;
  p.matrix = m_Write;
  p.text = m_PieceText.size();
  p.length = length;
  p.font = font;
  p.fontFlags = m_Stack.FontFlags;
  p.fontSize = m_Stack.FontSize;
  p.drawMode = m_Stack.DrawMode;
  p.fillSpace = m_Stack.FillCS;
  p.strokeSpace = m_Stack.StrokeCS;
  p.fillColor = m_Stack.FillColor;
  p.strokeColor = m_Stack.StrokeColor;
  try {
    m_PieceText.insert(m_PieceText.end(), text, text + length);
    m_Pieces.push_back(p);
  } catch (const std::bad_alloc&) {
    throw EditTextError(-1, "Out of memory!");
  }
  const double width = GetTextWidthExW(m_Pdf, text, length);
  if (std::isfinite(width)) m_Write = edit_text::MovedAlong(m_Write, width);
}

EditTextEngine::FontChoice EditTextEngine::ChooseFont(const std::uint16_t* text, std::uint32_t length) {
  const FontChoice own{m_Stack.Font, false};
  std::int32_t first = kAllGlyphsPresent;
  if (ActivateFont(own, m_Stack.FontFlags)) {
    first = TestGlyphsW(m_Pdf, -1, text, length);
    if (first == kAllGlyphsPresent) return own;
  }
  const FontChoice fallback{m_Stack.Font, true};
  const bool haveFallback = ActivateFont(fallback, m_Stack.FontFlags);
  const std::int32_t missing = haveFallback ? TestGlyphsW(m_Pdf, -1, text, length) : first;
  if (haveFallback && missing == kAllGlyphsPresent) return fallback;
  char name[kFamilyNameBytes + 1] = {};
  std::uint32_t style = 0;
  bool family = false;
  FontRequestName(m_Stack.Font, name, style, family);
  std::string what = "the text";
  if (missing >= 0 && static_cast<std::uint32_t>(missing) < length) {
    char unit[16];
    std::snprintf(unit, sizeof(unit), "U+%04X", static_cast<unsigned>(text[missing]));
    what = unit;
  }
  throw EditTextError(-1, "No font for " + what + ": the text's font \"" + name + "\" " +
                              (first == kAllGlyphsPresent ? "cannot be had" : "has no glyph for it") + " and \"" +
                              FallbackFontName(m_Stack.FontFlags) + "\" " +
                              (haveFallback ? "has none either" : "cannot be had"));
}

// Selects the font of the choice (or the fallback when the record's font
// cannot be had); false when no font could be selected.
bool EditTextEngine::ActivateFont(const FontChoice& choice, std::uint32_t fontFlags) {
  if (m_HaveActive && m_Active == choice) return true;
  m_HaveActive = false;
  char name[kFamilyNameBytes + 1] = {};
  std::uint32_t style = 0;
  bool family = false;
  const bool named = FontRequestName(choice.font, name, style, family);
  std::int32_t handle = -1;
  if (!choice.fallback && named) {
    SetFontSelMode(m_Pdf, family ? kSelectByFamilyName : kSelectByPostScriptName);
    handle = SetFontA(m_Pdf, name, static_cast<std::int32_t>(style), 10.0, true, kUnicodeCodePage);
  }
  if (handle < 0) {
    SetFontSelMode(m_Pdf, kSelectByFamilyName);
    handle = SetFontA(m_Pdf, FallbackFontName(fontFlags), static_cast<std::int32_t>(style), 10.0, true,
                      kUnicodeCodePage);
    if (handle < 0) {
      const std::string file = MetricCompatibleFallbackFile(fontFlags, style);
      if (!file.empty())
        handle = LoadFontExA(m_Pdf, file.c_str(), 0, static_cast<std::int32_t>(style), 10.0, true, kUnicodeCodePage);
    }
    if (handle < 0) return false;
  }
  m_Active = choice;
  m_HaveActive = true;
  return true;
}

void EditTextEngine::WritePieces() {
  for (const Piece& p : m_Pieces) {
    // Every piece had its font when it was measured.
    if (!ActivateFont(p.font, p.fontFlags)) Require(0, "SetFont");
    SetFillColorSpace(m_Pdf, p.fillSpace);
    SetFillColor(m_Pdf, p.fillColor);
    SetStrokeColorSpace(m_Pdf, p.strokeSpace);
    SetStrokeColor(m_Pdf, p.strokeColor);
    SetTextDrawMode(m_Pdf, p.drawMode);
    ChangeFontSize(m_Pdf, p.fontSize);
    const std::uint16_t* text = m_PieceText.data() + p.text;
    const bool handled = m_PrepareWrite && m_PrepareWrite(m_PrepareWriteData, p.matrix, text, p.length);
    if (!handled) WriteTextMatrixExW(m_Pdf, &p.matrix, text, p.length);
  }
  m_Pieces.clear();
  m_PieceText.clear();
}

}  // namespace Tarvoni
