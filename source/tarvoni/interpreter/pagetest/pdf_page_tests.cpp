/*
 * Judges a page operator by operator, answering -1 at the first that settles the question and 0
 * while it stays open. Paths and text are sorted into fill, stroke or both, and that paint is put
 * to FillDecides and StrokeDecides, which go by the current colour. The colour receiver also keeps
 * a shading decision for each side, saved and restored in step with the graphics state, because a
 * shading pattern paints colours the current colour does not show.
 */
#include "tarvoni/interpreter/pagetest/pdf_page_tests.h"

#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/document/colour_tone.h"
#include "tarvoni/interpreter/document/image_space.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

namespace {
enum TPaintGroup { pgNone, pgFill, pgStroke, pgBoth };

// Closing a path and the even-odd rule change its shape, not its paint, so these variants fall
// together. Modes outside the list leave the page undecided.
TPaintGroup GroupOfFillMode(std::int32_t mode) {
  switch (mode) {
    case fmFillNoClose: case fmFill: case fmFillEvOdd: case fmFillEvOddNoClose: return pgFill;
    case fmStrokeNoClose: case fmStroke: return pgStroke;
    case fmFillStrokeNoClose: case fmFillStroke: case fmFillStrokeEvOdd: case fmFillStrokeEvOddNoClose: return pgBoth;
    default: return pgNone;
  }
}

// Text drawing modes 0 and 4 fill, 1 and 5 stroke, 2 and 6 do both; 3 and 7
// paint nothing.
TPaintGroup GroupOfTextMode(std::int32_t mode) {
  switch (mode) {
    case 0: case 4: return pgFill;
    case 1: case 5: return pgStroke;
    case 2: case 6: return pgBoth;
    default: return pgNone;
  }
}
} // namespace

std::int32_t CPageTest::ClosePath(std::int32_t fillMode) {
  switch (GroupOfFillMode(fillMode)) {
    case pgFill: return FillDecides() ? -1 : 0;
    case pgStroke: return StrokeDecides() ? -1 : 0;
    case pgBoth: return DecidesEither() ? -1 : 0;
    default: return 0;
  }
}

std::int32_t CPageTest::TextDecision() const {
  switch (GroupOfTextMode(GState.TextDrawMode)) {
    case pgFill: return FillDecides() ? -1 : 0;
    case pgStroke: return StrokeDecides() ? -1 : 0;
    case pgBoth: return DecidesEither() ? -1 : 0;
    default: return 0;
  }
}

// The records of one call share the same paint, so the first visible unit answers for them all.
// Text of blanks alone leaves the question open, and a negative result of measuring is returned as
// an error.
std::int32_t CPageTest::ShowText(const std::vector<TTextRecord>& records) {
  DRV_FONT::IFont* font = GState.Font;
  for (const TTextRecord& r : records) {
    if (!r.Text || !r.Length) continue;
    m_Units.clear();
    std::int32_t rc = 0;
    if (font) {
      double width = 0;
      bool complete = false;
      font->SetFontSize(GState.FontSize);
      rc = font->MeasureText(r.Text, r.Length, width, m_Units, complete, GState.CharSpacing, GState.WordSpacing,
                             GState.TextScale);
      if (rc < 0) return rc;
    }
    if (m_Units.empty()) {
      // Codes without Unicode values still paint glyphs.
      const std::int32_t decision = TextDecision();
      if (decision != 0) return decision;
      continue;
    }
    for (std::uint16_t unit : m_Units) {
      // Spaces and no-break spaces leave no ink, whatever the current colour is.
      if (unit == 0x20 || unit == 0xA0) continue;
      return TextDecision();
    }
  }
  return 0;
}

std::int32_t CPageTest::BeginTemplate(const TNestedContent& form) {
  Template = form.Identity;
  return 0;
}

std::int32_t CPageTest::BeginPattern(const TNestedContent& pattern, bool) {
  Template = pattern.Identity;
  return SaveGraphicState();
}

std::int32_t CPageTest::EndPattern(const void* token) {
  Template = token;
  DRV_FONT::IFont* font = nullptr;
  return RestoreGraphicState(font);
}

// DecidesTone applies the same rule to the tone of a whole colour space; the two must change
// together.
bool CColorPage::Decides(const TColorValue& color) const {
  const std::int32_t tone = color.ClassifyTone();
  return tone == 4 || (tone == 2 && GrayIsColor);
}

std::int32_t CColorPage::InsertImage(const TContentImage& image, std::int32_t, bool) {
  // An image mask paints the fill colour.
  if (image.ImageMask) return FillDecides() ? -1 : 0;
  // A space the resources do not let this receiver read goes by its
  // component count: one is gray, others (or none known) colour.
  CImportedColorSpace space;
  if (!ReadImageSpace(image, space)) return image.Components == 1 ? 0 : -1;
  // Other one-bit images are black and white, except a palette of two
  // entries, which may hold any colours.
  if (image.BitsPerComponent * space.Components() == 1 && space.Kind() != esIndexed) return 0;
  // The samples are not read: a space of tone 4 decides the page even when the pixels shown are
  // gray.
  return DecidesTone(SpaceTone(space));
}

std::int32_t CColorPage::PaintShading(const char*, const TContentShading& shading) {
  switch (shading.SpaceKind) {
    case esDeviceGray:
    // CalGray gives only grays, as DeviceGray does: counting it as colour
    // would call a page of grays a colour page.
    case esCalGray:
      return GrayIsColor ? -1 : 0;
    case esICCBased:
      return shading.SpaceComponents == 1 ? 0 : -1;
    default:
      return -1;
  }
}

std::int32_t CColorPage::BeginPattern(const TNestedContent& pattern, bool fill) {
  // Set before the pattern's own save, so that its restore keeps it.
  const std::int32_t decision = pattern.Shading.ShadingType != 0 ? PaintShading(nullptr, pattern.Shading) : kNoShading;
  (fill ? m_Shadings.Fill : m_Shadings.Stroke) = decision;
  // The base calls the virtual SaveGraphicState, which lands in this class and pushes the decision
  // just set.
  return CPageTest::BeginPattern(pattern, fill);
}

std::int32_t CColorPage::SaveGraphicState() {
  const std::int32_t rc = CPageTest::SaveGraphicState();
  // Pushed only after the base has saved, which keeps this stack as deep as the base's own.
  if (rc == 0) m_SavedShadings.push_back(m_Shadings);
  return rc;
}

std::int32_t CColorPage::RestoreGraphicState(DRV_FONT::IFont*& font) {
  const std::int32_t rc = CPageTest::RestoreGraphicState(font);
  if (rc == 0 && !m_SavedShadings.empty()) {
    m_Shadings = m_SavedShadings.back();
    m_SavedShadings.pop_back();
  }
  return rc;
}

std::int32_t CColorPage::SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  // A newly set space ends the hold of an earlier shading pattern; BeginPattern sets the decision
  // again for the next one.
  m_Shadings.Fill = kNoShading;
  return CPageTest::SetFillColorSpace(cs, colorModel);
}

std::int32_t CColorPage::SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) {
  m_Shadings.Stroke = kNoShading;
  return CPageTest::SetStrokeColorSpace(cs, colorModel);
}

void CColorPage::SetFillColorKind(std::int32_t kind) {
  m_Shadings.Fill = kNoShading;
  CPageTest::SetFillColorKind(kind);
}

void CColorPage::SetStrokeColorKind(std::int32_t kind) {
  m_Shadings.Stroke = kNoShading;
  CPageTest::SetStrokeColorKind(kind);
}

// With a pattern as the current colour, a kept -1 gives true and 0 gives false; kNoShading, or a
// colour of another kind, falls back to Decides.
bool CColorPage::FillDecides() const { return SideDecides(GState.FillColor, m_Shadings.Fill); }

bool CColorPage::StrokeDecides() const { return SideDecides(GState.StrokeColor, m_Shadings.Stroke); }

} // namespace Tarvoni
