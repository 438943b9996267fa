/*
 * Receives the operators a CPDFParser reads and passes them to a CRenderer, keeping two graphics
 * states in step: the base adaptor's GState, which holds the text position, colours and spacing,
 * and the renderer's own, which it paints with. Setters such as SetLineWidth update the base first
 * and then the renderer; colours cross over in SyncFill and SyncStroke, glyph positions in
 * TextToDevice. Pattern cells and soft mask groups come back from the renderer through RunNested,
 * which parses them into a fresh CRasterPage. Resources form a stack with the page's at the
 * bottom, so SetResources has to precede content that names shadings or opens forms.
 */
#include "tarvoni/render/raster_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/imported/vertical_writing.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/document/value_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/glyph_source.h"
#include "tarvoni/render/raster_text_hook.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

// Kinds whose components are amounts of ink, where 1 is full colour and 0 is none, the reverse of
// a gray level.
bool CountsInk(std::int32_t kind) { return kind == esSeparation || kind == esDeviceN || kind == esNChannel; }

// An Indexed space of the document (made here or taken over with an
// imported page) keeps the colour bound to it, so that the renderer looks
// the index up in the space's table; bound by its component count like
// other spaces, the index would be read as a gray level.
bool BindIndexed(TColorValue& color, const TContentColorSpace& cs, std::int32_t model, std::int32_t intent) {
  IPDFColorSpace* space = cs.Space;
  // Both refusals come before the colour is touched, so a false result leaves it as the base
  // adaptor set it.
  if (!space || space->Kind() != esIndexed) return false;
  if (space->PrepareConversion(intent, model) < 0) return false;
  color.InitFromColorSpace(space);
  color.Comps[0] = 0.0f;  // the initial colour is index 0
  return true;
}

// sc/scn in an Indexed space give the index itself; the space reads
// components as index / 255.
void StoreIndex(TColorValue& color, const double* values, std::int32_t count) {
  // Requires the bound space as well as the kind, so a colour that BindIndexed could not bind
  // keeps the components it has.
  if (color.Kind != esIndexed || !color.ColorSpace || count < 1) return;
  const double v = values[0];
  // An operand of 2.6 is stored as 3 / 255 and one of 300 as 1.0; NaN and infinity become index 0.
  color.Comps[0] = std::isfinite(v) ? static_cast<float>(std::clamp(std::round(v), 0.0, 255.0) / 255.0) : 0.0f;
}

// The renderer's device colour of a colour as the base part keeps it; a
// one-component ink space is taken as gray with the ink inverted.
void CopyColor(const TColorValue& from, bool ink, TColorValue& to) {
  to = from;
  // An ink amount of 0.25 becomes gray 0.75. The inversion is made on the renderer's copy, so
  // GState keeps the ink amount and repeated syncs do not invert it twice.
  if (ink && to.Kind == esDeviceGray && to.NumComps == 1) to.Comps[0] = 1.0f - to.Comps[0];
}

} // namespace

CRasterPage::CRasterPage(CRenderer& renderer, CGlyphSource* glyphs)
    : CBaseAdaptor(amRasterPage), m_Renderer(renderer), m_Glyphs(glyphs), m_PreviousRunner(renderer.PatternRunner()) {
  // The receiver becomes the renderer's pattern runner for its lifetime and the destructor puts
  // the former one back, so receivers sharing a renderer must end in reverse order and the
  // renderer must outlive them.
  renderer.SetPatternRunner(this);
}

CRasterPage::~CRasterPage() { m_Renderer.SetPatternRunner(m_PreviousRunner); }

std::int32_t CRasterPage::RunPatternCell(const TNestedContent& content, CRenderer& target) {
  return RunNested(content, target, false);
}

std::int32_t CRasterPage::RunSoftMaskGroup(const TNestedContent& content, CRenderer& target) {
  return RunNested(content, target, true);
}

// Parses nested content into a receiver of its own on the target renderer. Content without
// resources uses the innermost set of this receiver. With inheritState the nested receiver begins
// with this one's colours and text parameters, otherwise with a fresh state; the result is the
// parser's.
std::int32_t CRasterPage::RunNested(const TNestedContent& content, CRenderer& target, bool inheritState) {
  std::shared_ptr<IContentResources> resources =
      content.Resources ? content.Resources : (m_Resources.empty() ? nullptr : m_Resources.back());
  CRasterPage nested(target, m_Glyphs);
  if (resources) nested.SetResources(resources);
  if (inheritState) {
    // Colours with their spaces and operands, line and text parameters go
    // on; the matrix starts at the nested content's own space, and alpha,
    // blend mode and soft mask start anew as the renderer's do.
    nested.GState.CopyFrom(GState);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(nested.GState.CTM, identity, sizeof identity);
    nested.GState.FillAlpha = nested.GState.StrokeAlpha = 1.0f;
    nested.GState.BlendMode = 0;
    nested.GState.SoftMask = false;
    // The copied colours hold ink amounts that are not yet inverted, so their flags must go with
    // them: without the flag, full ink of 1.0 would be synced as gray 1.0, which is white.
    nested.m_FillInk = m_FillInk;
    nested.m_StrokeInk = m_StrokeInk;
    // BeginPattern reads the operands for uncoloured patterns, so a pattern chosen inside the
    // group can still find the colour set outside it.
    nested.m_FillOperands = m_FillOperands;
    nested.m_StrokeOperands = m_StrokeOperands;
  }
  // The parser consumes its pieces, and content is const and may be run again for another cell, so
  // it is given a copy.
  TContentPieces pieces = content.Pieces;
  CPDFParser parser(target.ErrorLog(), resources, std::move(pieces), nested);
  return parser.Parse();
}

std::int32_t CRasterPage::GetColorModel() const { return m_Renderer.ColorModel(); }

std::int32_t CRasterPage::MoveTo(double x, double y) { return m_Renderer.MoveTo(x, y); }
std::int32_t CRasterPage::LineTo(double x, double y) { return m_Renderer.LineTo(x, y); }
// Takes the first control point and the end point, whereas BezierTo2 takes the second control
// point and the end point.
std::int32_t CRasterPage::BezierTo1(double x1, double y1, double x3, double y3) {
  return m_Renderer.CurveToY(x1, y1, x3, y3);
}
std::int32_t CRasterPage::BezierTo2(double x2, double y2, double x3, double y3) {
  return m_Renderer.CurveToV(x2, y2, x3, y3);
}
std::int32_t CRasterPage::BezierTo3(double x1, double y1, double x2, double y2, double x3, double y3) {
  return m_Renderer.CurveTo(x1, y1, x2, y2, x3, y3);
}
std::int32_t CRasterPage::Rectangle(double x, double y, double w, double h) { return m_Renderer.Rectangle(x, y, w, h); }
std::int32_t CRasterPage::ClosePath(std::int32_t fillMode) { return m_Renderer.PaintPath(fillMode); }
std::int32_t CRasterPage::ClipPath(bool evenOdd, std::int32_t fillMode) {
  return m_Renderer.PaintPathClip(evenOdd ? 1 : 0, fillMode);
}

// The base saves first and a refusal returns before the renderer is reached, so the two state
// stacks keep the same depth.
std::int32_t CRasterPage::SaveGraphicState() {
  const std::int32_t rc = CBaseAdaptor::SaveGraphicState();
  if (rc < 0) return rc;
  return m_Renderer.SaveGraphicState();
}

std::int32_t CRasterPage::RestoreGraphicState(DRV_FONT::IFont*& font) {
  const std::int32_t rc = CBaseAdaptor::RestoreGraphicState(font);
  // A restore without a save changes nothing: the renderer names it in its
  // log ("Invalid RestoreGraphicState()!") and the content goes on.
  if (rc == kErrUnbalancedSave) return m_Renderer.RestoreGraphicState();
  if (rc < 0) return rc;
  return m_Renderer.RestoreGraphicState();
}

std::int32_t CRasterPage::MulMatrix(const double* m) {
  CBaseAdaptor::MulMatrix(m);
  m_Renderer.MulMatrix(m);
  return m_Renderer.AbortValue();
}

// The base keeps the matrix as given, while the renderer gets it multiplied by the page matrix.
// The renderer's CTM therefore leads to device space and GState.CTM does not, which is why
// TextToDevice uses the renderer's.
void CRasterPage::SetMatrix(const double* m) {
  CBaseAdaptor::SetMatrix(m);
  double device[6];
  ConcatMatrix(m, m_Renderer.PageMatrix(), device);
  m_Renderer.SetMatrix(device);
  // The width itself is unchanged; it is set again after the matrix so that it takes effect under
  // the new one.
  m_Renderer.SetLineWidth(m_Renderer.GState().LineWidth);
}

void CRasterPage::SetLineWidth(double w) {
  CBaseAdaptor::SetLineWidth(w);
  m_Renderer.SetLineWidth(static_cast<float>(w));
}
void CRasterPage::SetLineCapStyle(std::int32_t v) {
  CBaseAdaptor::SetLineCapStyle(v);
  m_Renderer.SetLineCap(v);
}
void CRasterPage::SetLineJoinStyle(std::int32_t v) {
  CBaseAdaptor::SetLineJoinStyle(v);
  m_Renderer.SetLineJoin(v);
}
void CRasterPage::SetMiterLimit(float v) {
  CBaseAdaptor::SetMiterLimit(v);
  m_Renderer.SetMiterLimit(v);
}
std::int32_t CRasterPage::SetLineDashPattern(const double* values, double phase, std::int32_t count) {
  // The renderer takes the count before the phase, the reverse of this method's order; int and
  // double convert silently, so a swap would still compile.
  m_Renderer.SetDash(values, count, phase);
  return m_Renderer.AbortValue();
}
std::int32_t CRasterPage::SetRenderingIntent(std::int32_t intent, const char* a, const char* b) {
  CBaseAdaptor::SetRenderingIntent(intent, a, b);
  // A negative intent reaches the base only, and the renderer goes on with the intent it had.
  if (intent >= 0) m_Renderer.SetRenderingIntent(intent);
  return 0;
}

std::int32_t CRasterPage::SetExtGState(const TContentExtGState& gs) {
  CBaseAdaptor::SetExtGState(gs);
  // A mask that cannot be built is logged by the renderer. An error of its
  // group's content ends this content, as the same error in this content
  // would; a transfer function that cannot be used only loses the mask, and
  // the page goes on unless the error ends all work.
  const std::int32_t rc = m_Renderer.SetExtGState(gs);
  if (rc < 0) {
    const bool transferOnly = gs.SoftMask && gs.SoftMask->TransferError < 0;
    if (!transferOnly || (DOCDRV::ErrCategory(rc) & DOCDRV::E_FATAL_ERROR)) return rc;
  }
  return m_Renderer.AbortValue();
}

// Hands the current fill colour to the renderer. Setting a plain colour ends the use of a pattern,
// so the pattern, its tiling and its state are dropped, and the renderer is notified last, when
// the new values are in place. A pattern must therefore be selected after the colour operands, as
// BeginPattern does.
void CRasterPage::SyncFill() {
  CopyColor(GState.FillColor, m_FillInk, m_Renderer.GState().FillColor);
  m_Renderer.GState().FillPattern = nullptr;
  m_Renderer.GState().FillPatternObject = nullptr;
  m_Renderer.GState().FillTiling.reset();
  m_Renderer.GState().FillPatternState.reset();
  m_Renderer.FillColorChanged();
}

void CRasterPage::SyncStroke() {
  CopyColor(GState.StrokeColor, m_StrokeInk, m_Renderer.GState().StrokeColor);
  m_Renderer.GState().StrokePattern = nullptr;
  m_Renderer.GState().StrokePatternObject = nullptr;
  m_Renderer.GState().StrokeTiling.reset();
  m_Renderer.GState().StrokePatternState.reset();
  m_Renderer.StrokeColorChanged();
}

// The steps build on one another: the base sets the initial colour, an ink space raises it to full
// ink, an Indexed space binds it to its table, and an imported space replaces it with its own
// converted initial colour. The sync comes last so that the renderer sees the finished colour.
std::int32_t CRasterPage::SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  const std::int32_t rc = CBaseAdaptor::SetFillColorSpace(cs, colorModel);
  // SetImportedColor already yields a device colour for imported spaces, so the flag stays off for
  // them; otherwise a gray result would be inverted in CopyColor.
  m_FillInk = CountsInk(cs.Kind) && !cs.Imported;
  if (m_FillInk) GState.FillColor.Comps[0] = 1.0f;  // full ink
  BindIndexed(GState.FillColor, cs, m_Renderer.ColorModel(), GState.RenderingIntent);
  if (cs.Imported) SetImportedColor(GState.FillColor, cs.Imported, nullptr, 0);
  SyncFill();
  return rc;
}

// Follows the same order as SetFillColorSpace, with the stroke's own flag, colour and operands.
std::int32_t CRasterPage::SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  const std::int32_t rc = CBaseAdaptor::SetStrokeColorSpace(cs, colorModel);
  m_StrokeInk = CountsInk(cs.Kind) && !cs.Imported;
  if (m_StrokeInk) GState.StrokeColor.Comps[0] = 1.0f;
  BindIndexed(GState.StrokeColor, cs, m_Renderer.ColorModel(), GState.RenderingIntent);
  if (cs.Imported) SetImportedColor(GState.StrokeColor, cs.Imported, nullptr, 0);
  SyncStroke();
  return rc;
}

void CRasterPage::SetFillColorKind(std::int32_t kind) {
  CBaseAdaptor::SetFillColorKind(kind);
  // A flag left over from an earlier Separation space would invert the new gray level.
  m_FillInk = false;
  SyncFill();
}

void CRasterPage::SetStrokeColorKind(std::int32_t kind) {
  CBaseAdaptor::SetStrokeColorKind(kind);
  m_StrokeInk = false;
  SyncStroke();
}

// The base stores the operands as components, and then an Indexed or imported space overwrites
// them with its own reading before the sync. GState.FillImported holds the imported space chosen
// earlier, so the colour space must be set before its operands.
std::int32_t CRasterPage::SetFillColor(const double* values, std::int32_t count, const std::uint8_t* a,
                                       const std::uint8_t* b) {
  CBaseAdaptor::SetFillColor(values, count, a, b);
  StoreIndex(GState.FillColor, values, count);
  if (GState.FillImported) SetImportedColor(GState.FillColor, GState.FillImported, values, count);
  // The raw operands are kept for BeginPattern, which reads them as the colour of an uncoloured
  // pattern. At most 32 are kept, and a negative count gives an empty list.
  m_FillOperands.assign(values, values + std::max(0, std::min(count, 32)));
  SyncFill();
  return m_Renderer.AbortValue();
}

std::int32_t CRasterPage::SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t* a,
                                         const std::uint8_t* b) {
  CBaseAdaptor::SetStrokeColor(values, count, a, b);
  StoreIndex(GState.StrokeColor, values, count);
  if (GState.StrokeImported) SetImportedColor(GState.StrokeColor, GState.StrokeImported, values, count);
  m_StrokeOperands.assign(values, values + std::max(0, std::min(count, 32)));
  SyncStroke();
  return m_Renderer.AbortValue();
}

// Reads an imported colour space once and keeps it under the address of its object. A failed read
// is kept as null, so a damaged space is not read again at each colour change. The result belongs
// to the map and lives as long as this receiver.
const CImportedColorSpace* CRasterPage::ImportedSpace(const DOCDRV::CBaseObject* copied) {
  auto found = m_ImportedSpaces.find(copied);
  if (found == m_ImportedSpaces.end()) {
    auto space = std::make_unique<CImportedColorSpace>();
    if (!space->Read(CImportedValue::Of(copied))) space.reset();
    found = m_ImportedSpaces.emplace(copied, std::move(space)).first;
  }
  return found->second.get();
}

void CRasterPage::SetImportedColor(TColorValue& color, const DOCDRV::CBaseObject* copied, const double* values,
                                   std::int32_t count) {
  const CImportedColorSpace* space = ImportedSpace(copied);
  // A space that could not be read leaves the colour as the base adaptor set it.
  if (!space) return;
  // The initial colour: index 0, full ink of separations, else zeros.
  const bool ink = space->Kind() == esSeparation || space->Kind() == esDeviceN;
  float in[kMaxColorComps];
  for (std::int32_t i = 0; i < kMaxColorComps; ++i) {
    // Slots beyond the given operands take the initial value as well: a DeviceN colour with the
    // single operand 0.2 becomes 0.2, 1, 1 and so on, and with null values every slot does.
    const double v = i < count && values ? values[i] : (ink ? 1.0 : 0.0);
    in[i] = std::isfinite(v) ? static_cast<float>(std::clamp(v, -1e6, 1e6)) : 0.0f;
  }
  space->DeviceColor(in, color);
}

std::int32_t CRasterPage::BeginText() {
  CBaseAdaptor::BeginText();
  return m_Renderer.AbortValue();
}

// Text used for clipping takes effect when the text object ends, not glyph by glyph, so the clip
// is applied here.
void CRasterPage::EndText() { m_Renderer.ApplyTextClip(); }

void CRasterPage::SetTextDrawMode(std::int32_t v) {
  CBaseAdaptor::SetTextDrawMode(v);
  m_Renderer.SetTextRenderMode(v);
}

void CRasterPage::SetFont(DRV_FONT::IFont* font, float size) {
  CBaseAdaptor::SetFont(font, size);
  if (font) font->SetFontSize(size);
}

// Maps a unit of one em at the current text position to device space. With size 12 and scale 50
// the first matrix is 6 0 0 12 0 rise. With a text matrix of 2 0 0 2 10 20, a line start of 5 and
// an advance of 3, x0 is 8 and the origin moves to 8 * 2 + 10 = 26. The rise sits in the innermost
// matrix, so it is scaled by the text matrix but not by the font size.
void CRasterPage::TextToDevice(double out[6]) {
  const double x0 = GState.LineStartX + GState.TextAdvanceX;
  const double y0 = GState.LineStartY + GState.TextAdvanceY;
  const double* t = TextMatrix;
  const double h = GState.TextScale / 100.0;
  const double fs = GState.FontSize;
  // [fs*h 0 0 fs 0 rise] x T(x0, y0) x Tm x CTM
  const double text[6] = {fs * h, 0, 0, fs, 0, GState.TextRise};
  const double moved[6] = {t[0], t[1], t[2], t[3], x0 * t[0] + y0 * t[2] + t[4], x0 * t[1] + y0 * t[3] + t[5]};
  double m[6];
  ConcatMatrix(text, moved, m);
  ConcatMatrix(m, m_Renderer.GState().CTM, out);
}

// Draws the records and, when a hook is set, tells it where the run began and ended. The matrix
// and advance must be taken before DrawTextRun, which moves the text position. A failed run
// returns without calling the hook.
std::int32_t CRasterPage::ShowText(const std::vector<TTextRecord>& records) {
  const TRasterShowTextProc hook = GetRasterShowTextProc();
  if (!hook) return DrawTextRun(records);
  TRasterTextRun run;
  TextToDevice(run.MatrixBefore);
  const double startX = GState.TextAdvanceX, startY = GState.TextAdvanceY;
  const std::int32_t rc = DrawTextRun(records);
  if (rc < 0) return rc;
  TextToDevice(run.MatrixAfter);
  // Points into the caller's vector, so the hook can rely on it only during the call.
  run.Records = records.data();
  run.Count = static_cast<std::uint32_t>(records.size());
  run.Font = GState.Font;
  run.Vertical = WritesVertically(run.Font);
  // Vertical text moves towards negative y, so the difference is taken the other way round: from 0
  // to -24 gives a width of 24.
  run.Width = static_cast<float>(run.Vertical ? startY - GState.TextAdvanceY : GState.TextAdvanceX - startX);
  run.CharSpacing = GState.CharSpacing;
  run.WordSpacing = GState.WordSpacing;
  run.TextScale = GState.TextScale;
  hook(run);
  return rc;
}

// A run without font draws nothing; the hook still hears of it, with no
// records and no font.
void CRasterPage::ShowTextWithoutFont() {
  const TRasterShowTextProc hook = GetRasterShowTextProc();
  if (!hook) return;
  TRasterTextRun run;
  TextToDevice(run.MatrixBefore);
  TextToDevice(run.MatrixAfter);
  run.Records = nullptr;
  run.Count = 0;
  run.Font = nullptr;
  run.Vertical = false;
  run.Width = 0.0f;
  run.CharSpacing = GState.CharSpacing;
  run.WordSpacing = GState.WordSpacing;
  run.TextScale = GState.TextScale;
  hook(run);
}

// Measures, paints and steps over the codes of each record, moving GState's text advance as it
// goes. The position moves whether or not a glyph was painted, so invisible text and codes without
// an outline still take their space.
std::int32_t CRasterPage::DrawTextRun(const std::vector<TTextRecord>& records) {
  DRV_FONT::IFont* font = GState.Font;
  // Without a font, or at size 0, a record draws nothing, moves the text
  // position by nothing and is not counted.
  if (!font || GState.FontSize == 0) return m_Renderer.AbortValue();
  m_Renderer.BeginTextRecord();
  const bool vertical = WritesVertically(font);
  for (const TTextRecord& r : records) {
    // The adjustment applies before the record's own text, and a record that has no text still
    // moves the position by it.
    if (r.Advance != 0.0f) {
      if (vertical) GState.TextAdvanceY -= r.Advance;
      else AdvanceText(-r.Advance);
    }
    if (!r.Text) continue;
    // The size lives in the font object, which other text states can share, so it is set again
    // from GState before measuring.
    font->SetFontSize(GState.FontSize);
    std::uint32_t i = 0;
    while (i < r.Length) {
      double width = 0.0;
      std::uint32_t unicode = 0, used = 0, characters = 0;
      const std::int32_t rc = font->MeasureChar(r.Text + i, r.Length - i, width, unicode, used, characters,
                                                GState.CharSpacing, GState.WordSpacing, GState.TextScale);
      if (rc < 0) return rc;
      // Fonts report the bytes of the code either way.
      if (rc > 1) used = static_cast<std::uint32_t>(rc);
      // At least one byte is used, so the loop ends, and no more than the record has left: a font
      // reporting 2 bytes per code steps through 3 bytes as 2 and then 1.
      if (used == 0) used = 1;
      if (used > r.Length - i) used = r.Length - i;
      m_Renderer.CountGlyph();
      float w1y = 0, vx = 0, vy = 0;
      if (vertical) VerticalMetrics(font, r.Text + i, used, width, GState.FontSize, w1y, vx, vy);
      const DRV_FONT::CGlyphOutline* outline = nullptr;
      double unitsPerEm = 1000.0;
      if (m_Glyphs && !(m_Renderer.GState().TextRenderFlags & tdInvisible) &&
          m_Glyphs->Outline(font, r.Text + i, used, outline, unitsPerEm) && outline && unitsPerEm > 0) {
        double m[6];
        // Computed anew for each glyph because the text advance has moved since the last one.
        TextToDevice(m);
        // A vertical glyph hangs from its vertical origin: its horizontal
        // origin lies the position vector before the text position.
        if (vertical) {
          // The position vector is in thousandths of an em, so with vx 500, vy 880 and a plain 12
          // unit matrix the glyph moves left by 6 and down by 10.56.
          const double dx = vx / 1000.0, dy = vy / 1000.0;
          m[4] -= dx * m[0] + dy * m[2];
          m[5] -= dx * m[1] + dy * m[3];
        }
        // The matrix maps one em while outlines are in font units, so its four linear entries are
        // divided by the units per em. The translation is already in device space and stays as it
        // is.
        const double s = 1.0 / unitsPerEm;
        const double glyph[6] = {m[0] * s, m[1] * s, m[2] * s, m[3] * s, m[4], m[5]};
        TGlyphCoverageKey key;
        key.Font = font;
        key.Length = std::min<std::uint32_t>(used, 4);
        // The code bytes are packed with the first byte highest, so 0x01 0x41 gives 0x0141. The
        // length belongs to the key because it tells the two-byte code 0x0041 from the one-byte
        // code 0x41. Codes longer than 4 bytes do not fit and are painted without a key.
        for (std::uint32_t k = 0; k < key.Length; ++k) key.Code = (key.Code << 8) | r.Text[i + k];
        const std::int32_t prc = m_Renderer.PaintGlyph(*outline, glyph, used <= 4 ? &key : nullptr, unitsPerEm);
        if (prc) return prc;
      }
      if (vertical) {
        // Down the column by w1y; character and word spacing are added to
        // the displacement as they are in horizontal writing.
        double step = w1y / 1000.0 * GState.FontSize + GState.CharSpacing;
        // Word spacing goes to the single-byte code 32 alone; a two-byte code 0x0020 gets none.
        // With w1y -1000, size 12 and character spacing 1 the step is -12 + 1 = -11.
        if (used == 1 && r.Text[i] == 0x20) step += GState.WordSpacing;
        GState.TextAdvanceY += step;
      } else {
        // MeasureChar was given the spacings and the scale, so they are not added again here.
        AdvanceText(static_cast<float>(width));
      }
      i += used;
    }
  }
  return m_Renderer.EndTextRecord();
}

std::int32_t CRasterPage::InsertImage(const TContentImage& image, std::int32_t, bool) {
  return m_Renderer.DrawImage(image);
}

// Replaces the whole stack with one bottom entry. Forms push and pop above it, and the size checks
// in BeginTemplate and EndTemplate keep it in place.
void CRasterPage::SetResources(std::shared_ptr<IContentResources> resources) {
  m_Resources.clear();
  m_Resources.push_back(std::move(resources));
}

std::int32_t CRasterPage::DrawShading(const char* name) {
  IContentResources* resources = m_Resources.empty() ? nullptr : m_Resources.back().get();
  // Imported content names its shadings as values, the document's own as shading objects, and the
  // renderer takes either. Without resources the cast yields null and the renderer is called with
  // a null object.
  if (auto* values = dynamic_cast<CValueResources*>(resources)) return m_Renderer.DrawShading(values->ShadingValue(name));
  return m_Renderer.DrawShading(resources ? resources->ShadingObject(name) : nullptr);
}

// Opens a form on the base state, the token stack and the resource stack before asking the
// renderer, which receives the matrix and the box itself. Result 1 means the form is skipped, and
// then everything pushed here has to be taken back at once.
std::int32_t CRasterPage::BeginTemplate(const TNestedContent& form) {
  const std::int32_t rc = CBaseAdaptor::SaveGraphicState();
  if (rc < 0) return rc;
  CBaseAdaptor::MulMatrix(form.Matrix);
  m_FormTokens.push_back(Template);
  // A form without resources repeats the enclosing entry, so each open form has one entry to pop.
  if (!m_Resources.empty()) m_Resources.push_back(form.Resources ? form.Resources : m_Resources.back());
  const std::int32_t result = m_Renderer.BeginTemplate(form.Matrix, form.HasBBox ? form.BBox : nullptr, &form);
  if (result == 1) {
    // A skipped form ends here: EndTemplate does not follow.
    m_FormTokens.pop_back();
    if (m_Resources.size() > 1) m_Resources.pop_back();
    DRV_FONT::IFont* font = nullptr;
    CBaseAdaptor::RestoreGraphicState(font);
  }
  return result;
}

std::int32_t CRasterPage::EndTemplate(const void* token) {
  Template = token;
  DRV_FONT::IFont* font = nullptr;
  // An end without an open form leaves the base state and the resources alone, though the renderer
  // is still told.
  if (!m_FormTokens.empty()) {
    m_FormTokens.pop_back();
    if (m_Resources.size() > 1) m_Resources.pop_back();
    CBaseAdaptor::RestoreGraphicState(font);
  }
  return m_Renderer.EndTemplate();
}

// Selects a pattern for filling or stroking without painting anything. Tiling patterns have a
// paint type above 0; for others tiling stays null, and storing that null clears the tiling of an
// earlier pattern. Returns 1 when the pattern was taken and -1 after an abort.
std::int32_t CRasterPage::BeginPattern(const TNestedContent& pattern, bool fill) {
  std::shared_ptr<TTilingPattern> tiling;
  if (pattern.PaintType > 0) {
    // Kept with the colour; the cell is run when a path is painted with it.
    tiling = std::make_shared<TTilingPattern>();
    // The cell runs after this call has returned, so its content is copied into a shared object
    // that the graphics state keeps.
    tiling->Content = pattern;
    if (pattern.PaintType == 2) {
      // Uncoloured: the operands of scn are a colour of the underlying space.
      const std::vector<double>& set = fill ? m_FillOperands : m_StrokeOperands;
      const std::int32_t n = static_cast<std::int32_t>(set.size());
      float comps[4] = {0, 0, 0, 0};
      for (std::int32_t i = 0; i < n && i < 4; ++i) comps[i] = static_cast<float>(set[static_cast<std::size_t>(i)]);
      TColorValue device;
      // The number of operands picks the space: 1 is gray, 4 is CMYK and anything else RGB with
      // missing components at 0, so 0.5 and 0.2 become RGB 0.5, 0.2, 0.
      device.InitDevice(n == 1 ? esDeviceGray : n == 4 ? esDeviceCMYK : esDeviceRGB);
      device.SetComponentsN(comps, n == 1 || n == 4 ? n : 3);
      // Converted now, because later colour operators overwrite the stored operands before the
      // cell may be run.
      tiling->Color = m_Renderer.DeviceColor(device);
    }
  }
  CRenderGState& gs = m_Renderer.GState();
  if (fill) {
    gs.FillPattern = pattern.Identity ? pattern.Identity : &pattern;
    gs.FillPatternObject = pattern.Resource;
    gs.FillTiling = std::move(tiling);
    gs.FillShadingPattern = pattern.ShadingPattern;
    gs.FillPatternState = pattern.PatternState;
  } else {
    gs.StrokePattern = pattern.Identity ? pattern.Identity : &pattern;
    gs.StrokePatternObject = pattern.Resource;
    gs.StrokeTiling = std::move(tiling);
    gs.StrokeShadingPattern = pattern.ShadingPattern;
    gs.StrokePatternState = pattern.PatternState;
  }
  return m_Renderer.AbortValue() ? -1 : 1;
}

} // namespace Tarvoni
