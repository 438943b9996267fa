// Fonts and colours of cells, set through the engine's public operations and
// its current fill and stroke colours.
#include "tarvoni/tables/cell_graphics.h"

#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_color_reset.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/tables/table_types.h"

namespace Tarvoni {

namespace {

// Log lines of a colour space that is gone, for filling and stroking.
constexpr std::int32_t kFillSpaceLine = 779;
constexpr std::int32_t kStrokeSpaceLine = 803;

} // namespace

bool SelectCellFont(CPDF& pdf, const TCellProps& props) {
  if (props.Font) {
    pdf.SetFontSelMode(props.FontSelMode);
    return pdf.SetFontByKey(props.Font->NameKey, props.Font->Style, props.FontSize, props.Font->Embed,
                            props.Font->CodePage) >= 0;
  }
  pdf.SetFontSelMode(0);
  static const std::uint32_t helvetica = [] {
    std::uint32_t state = 0xFFFFFFFFu;
    return DOCDRV::CRC32Str(state, DOCDRV::crcExact, "Helvetica");
  }();
  return pdf.SetFontByKey(helvetica, kDefaultCellFontStyle, props.FontSize, false, 2) >= 0;
}

void ApplyCellColor(CPDF& pdf, const CCellColor* color, bool stroke) {
  if (!color) {
    // Device RGB starts black.
    if (stroke) pdf.SetStrokeColorSpace(esDeviceRGB);
    else pdf.SetFillColorSpace(esDeviceRGB);
    return;
  }
  if (color->Kind <= esDeviceGray) {
    if (stroke) pdf.SetStrokeColorSpace(color->Kind);
    else pdf.SetFillColorSpace(color->Kind);
  } else if (color->Handle >= 0 && color->Handle < pdf.GetColorSpaceCount()) {
    if (stroke) pdf.SetExtStrokeColorSpace(color->Handle);
    else pdf.SetExtFillColorSpace(color->Handle);
  } else {
    pdf.ErrLog().AddMessage(kTableSourceName, stroke ? kStrokeSpaceLine : kFillSpaceLine,
                            "Invalid color space handle!", -1, -1);
  }
  CContentWriter* writer = pdf.DrawingTarget();
  if (!writer) return;
  // As many components as the current space has: the colour holds 32, the
  // unused ones 0, so a space that stayed as it was never reads past them
  // and raises no count mismatch of its own.
  TDrawState& state = writer->State();
  if (stroke) {
    state.Stroke.SetComponents(color->Comps);
    state.StrokePattern = nullptr;  // a colour replaces a pattern
  } else {
    state.Fill.SetComponents(color->Comps);
    state.FillPattern = nullptr;
  }
}

void ResetStrokeColor(CPDF& pdf) {
  if (CContentWriter* writer = pdf.DrawingTarget()) ResetColorComponents(writer->State().Stroke);
}

} // namespace Tarvoni
