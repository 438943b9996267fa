// Text inside a path bracket: GDI adds the glyph outlines to the path, so
// the text is drawn only when the path is painted, in the way it is
// painted. The text records are kept with the font and mapping they met
// and replayed by the painting record: filled in the brush colour, stroked
// with the pen, both, or as a clip.
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// Text records one bracket keeps; more are damaged data.
constexpr std::size_t kMaxPathTexts = 4096;

} // namespace

void CEMF::DeferPathText(CEMFRecordReader& r, std::int32_t kind) {
  Debug("Text inside a path bracket");
  if (m_PathTexts.size() >= kMaxPathTexts) return;
  TEMFPathText t;
  t.Record = r.Data();
  t.Size = r.Size();
  t.Kind = kind;
  t.Text = TextState(m_DC);
  m_PathTexts.push_back(t);
}

CEMF::TEMFTextState CEMF::TextState(const CEMFDCState& dc) {
  TEMFTextState s;
  s.Font = dc.Font;
  s.FontSize = dc.FontSize;
  s.FontWidth = dc.FontWidth;
  s.FontStyle = dc.FontStyle;
  s.Escapement = dc.Escapement;
  s.TextAlign = dc.TextAlign;
  s.CurrentX = dc.CurrentX;
  s.CurrentY = dc.CurrentY;
  s.Opaque = (dc.DCFlags & dcOpaqueBk) != 0;
  for (int i = 0; i < 6; ++i) s.World[i] = dc.World[i];
  s.MapMode = dc.MapMode;
  s.MapModeSet = dc.MapModeSet;
  s.MapScaleX = dc.MapScaleX;
  s.MapScaleY = dc.MapScaleY;
  for (int i = 0; i < 4; ++i) {
    s.Viewport[i] = dc.Viewport[i];
    s.Window[i] = dc.Window[i];
  }
  s.TextColor = dc.TextColor;
  s.BkColor = dc.BkColor;
  return s;
}

void CEMF::ApplyTextState(const TEMFTextState& s) {
  m_DC.Font = s.Font;
  m_DC.FontSize = s.FontSize;
  m_DC.FontWidth = s.FontWidth;
  m_DC.FontStyle = s.FontStyle;
  m_DC.Escapement = s.Escapement;
  m_DC.TextAlign = s.TextAlign;
  m_DC.CurrentX = s.CurrentX;
  m_DC.CurrentY = s.CurrentY;
  m_DC.DCFlags = s.Opaque ? (m_DC.DCFlags | dcOpaqueBk) : (m_DC.DCFlags & ~dcOpaqueBk);
  for (int i = 0; i < 6; ++i) m_DC.World[i] = s.World[i];
  m_DC.MapMode = s.MapMode;
  m_DC.MapModeSet = s.MapModeSet;
  m_DC.MapScaleX = s.MapScaleX;
  m_DC.MapScaleY = s.MapScaleY;
  for (int i = 0; i < 4; ++i) {
    m_DC.Viewport[i] = s.Viewport[i];
    m_DC.Window[i] = s.Window[i];
  }
  m_DC.TextColor = s.TextColor;
  m_DC.BkColor = s.BkColor;
  UpdateTransform();
}

void CEMF::ReplayPathTexts(std::int32_t mode) {
  if (m_PathTexts.empty()) return;
  std::vector<TEMFPathText> texts;
  texts.swap(m_PathTexts);
  m_OutState.FlushFigure();
  if (mode == kPathTextClip) {
    // The glyphs clip what follows, at the level of the device context, so
    // that RestoreDC and a new clip region end the clip.
    m_OutState.SaveState();
    ++m_DC.ClipDepth;
  }
  PlayPathTexts(texts, mode);
}

void CEMF::PlayPathTexts(const std::vector<TEMFPathText>& texts, std::int32_t mode) {
  const TEMFTextState live = TextState(m_DC);
  // A hatched brush fills glyphs in the colour of its lines.
  const TEMFPaintPattern& paint = m_DC.BrushPattern;
  const std::uint32_t brush = paint.Hatch && paint.HatchColor <= 0xFFFFFFu ? paint.HatchColor : m_DC.BrushColor;
  m_PathTextMode = mode;
  for (const TEMFPathText& t : texts) {
    ApplyTextState(t.Text);
    // Filled glyphs take the brush colour.
    if (mode == kPathTextFill || mode == kPathTextFillStroke) m_DC.TextColor = brush;
    CEMFRecordReader r(t.Record, t.Size);
    if (t.Kind == 2) SmallTextOut(r);
    else ExtTextOut(r, t.Kind == 1);
  }
  m_PathTextMode = -1;
  ApplyTextState(live);
  // The font of the last text stays selected, as GDI leaves it.
  if (!texts.empty()) {
    m_DC.Font = texts.back().Text.Font;
    m_DC.FontSize = texts.back().Text.FontSize;
  }
}

bool CEMF::PathTextOutlines(std::vector<std::vector<DOCDRV::TPolyPoint>>& out) {
  if (!m_PDF) return false;
  const std::size_t before = out.size();
  m_TextOutlines = &out;
  m_TextOutlinesFailed = false;
  // Nothing is written while the outlines are collected.
  PlayPathTexts(m_PathTexts, kPathTextClip);
  m_TextOutlines = nullptr;
  if (m_TextOutlinesFailed) out.resize(before);
  return !m_TextOutlinesFailed;
}

} // namespace Tarvoni
