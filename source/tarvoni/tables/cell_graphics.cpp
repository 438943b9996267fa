// Fonts and colours of cells, set through the engine's public operations.
#include "tarvoni/tables/cell_graphics.h"

#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_color_value.h"

namespace Tarvoni {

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

bool ApplyCellColor(CPDF& pdf, const CCellColor* color, bool stroke) {
  if (!color) {
    // Device RGB starts black.
    if (stroke) pdf.SetStrokeColorSpace(esDeviceRGB);
    else pdf.SetFillColorSpace(esDeviceRGB);
    return true;
  }
  bool ok = true;
  if (color->Kind <= esDeviceGray) {
    if (stroke) pdf.SetStrokeColorSpace(color->Kind);
    else pdf.SetFillColorSpace(color->Kind);
  } else if (color->Handle >= 0 && color->Handle < pdf.GetColorSpaceCount()) {
    if (stroke) pdf.SetExtStrokeColorSpace(color->Handle);
    else pdf.SetExtFillColorSpace(color->Handle);
  } else {
    ok = false;
  }
  if (stroke) pdf.SetStrokeColorF(color->Comps, color->NumComps);
  else pdf.SetFillColorF(color->Comps, color->NumComps);
  return ok;
}

} // namespace Tarvoni
