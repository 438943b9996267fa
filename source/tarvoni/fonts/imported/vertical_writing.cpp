/*
 * Answers whether a font writes down a column and measures how far its codes move there. Imported
 * composite fonts are recognised by a dynamic cast, and their CMaps are loaded before the writing
 * mode or the first map is read. A string is measured code by code: the font gives the byte count
 * and horizontal width, the first CMap gives the CID, and the descendant gives the vertical
 * metrics for it.
 */
#include "tarvoni/fonts/imported/vertical_writing.h"

#include <cmath>

#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {

// The imported composite font with its CMaps loaded, or null.
CPDFType0* LoadedType0(DRV_FONT::IFont* font) {
  auto* type0 = dynamic_cast<CPDFType0*>(font);
  if (!type0 || !type0->Descendant || type0->LoadMaps() < 0 || !type0->CMaps().First) return nullptr;
  return type0;
}

} // namespace

bool WritesVertically(DRV_FONT::IFont* font) {
  if (!font) return false;
  // The maps are loaded before WMode is read; when loading fails the font counts as horizontal.
  if (auto* type0 = dynamic_cast<CPDFType0*>(font)) return type0->LoadMaps() >= 0 && type0->WMode == 1;
  return font->IsVertical();
}

void VerticalMetrics(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length, double width,
                     double fontSize, float& w1y, float& vx, float& vy) {
  // The defaults are set first, so they stand when the font is no composite one. vx is half the
  // width in glyph units: width 6 at size 12 gives 250.
  w1y = -1000.0f;
  vx = fontSize > 0 ? static_cast<float>(width * 500.0 / fontSize) : 500.0f;
  vy = 880.0f;
  CPDFType0* type0 = LoadedType0(font);
  if (!type0) return;
  std::uint32_t cid = 0;
  type0->CMaps().First->DecodeCode(code, static_cast<std::int32_t>(length), cid);
  type0->Descendant->VerticalMetricsOf(cid, w1y, vx, vy);
}

bool VerticalStringAdvance(DRV_FONT::IFont* font, const std::uint8_t* codes, std::uint32_t length, double fontSize,
                           double charSpacing, double wordSpacing, double& down) {
  down = 0.0;
  if (!codes || !LoadedType0(font)) return false;
  // The size stays set on the font after the call.
  font->SetFontSize(fontSize);
  std::uint32_t i = 0;
  while (i < length) {
    double width = 0.0;
    std::uint32_t unicode = 0, used = 0, characters = 0;
    const std::int32_t rc = font->MeasureChar(codes + i, length - i, width, unicode, used, characters, charSpacing,
                                              wordSpacing, 100.0);
    if (rc < 0) return false;
    // Fonts report the bytes of the code either way.
    if (rc > 1) used = static_cast<std::uint32_t>(rc);
    // At least one byte is used, so the loop always moves on, and never more than remain.
    if (used == 0) used = 1;
    if (used > length - i) used = length - i;
    float w1y = 0, vx = 0, vy = 0;
    VerticalMetrics(font, codes + i, used, width, fontSize, w1y, vx, vy);
    // The displacement is w1y x size + Tc (+ Tw): up is positive there.
    double step = w1y / 1000.0 * fontSize + charSpacing;
    if (used == 1 && codes[i] == 0x20) step += wordSpacing;
    // With w1y -1000, size 12 and character spacing 1 the step is -11, so down grows by 11.
    down -= step;
    i += used;
  }
  return std::isfinite(down);
}

} // namespace Tarvoni
