#pragma once

#include <cstdint>
#include <cstdio>

namespace Tarvoni {

// Tag that keeps the operations of the interface which are not built yet
// apart: each one takes the tag of its own slot, so two operations of the
// same name (an older form and its newer form) never collide.
template <int Slot>
struct TSlot {};

// Result type of an operation by the convention of its flat entry.
using TResult_s = std::int32_t;
using TResult_v = std::int32_t;
using TResult_m = std::int32_t;
using TResult_p = std::int32_t;
using TResult_x = std::int32_t;
using TResult_d = double;
using TResult_b = std::uint8_t;
using TResult_h = std::uint16_t;
using TResult_n = void;

// The fill mode taken by the older ClosePath form (slot 48). Its values are
// those of the newer form (slot 454); the two forms share a name and a
// parameter list, so the older one takes this type of its own to stay apart.
enum class TPathFillMode : std::int32_t {};

// The raw-image record of raw row insertion (defined with the image objects).
struct TPDFRawImage;
// ICC profiles of the colour-management set-up (tarvoni/colour/drv_color_management.h).
struct TPDFColorProfilesEx;
struct TPDFColorProfiles;
// The public image record (defined with the image objects).
struct TPDFImage;
// The values of an extended graphics state (defined with the ExtGState objects).
struct TPDFExtGState;
// The description of a colour space (pdf_colorspace_types.h).
struct TPDFColorSpaceObj;
// One output intent of a document (pdf_colorspace_types.h).
struct TPDFOutputIntent;
// The resolutions of Optimize (pdf_settings_types.h).
struct TOptimizeParams;

// A rectangle given to or returned by the page-box operations.
struct TPDFBoxRect {
  double Left;
  double Bottom;
  double Right;
  double Top;
};

// The caller's record of GetPrintSettings. PrintRanges points to
// PrintRangesCount pairs of first and last page, owned by the document.
struct TPDFPrintSettingsRecord {
  std::int32_t DuplexMode;
  std::int32_t NumCopies;
  std::int32_t PickTrayByPDFSize;
  const std::int32_t* PrintRanges;
  std::int32_t PrintRangesCount;
  std::int32_t PrintScaling;
  std::uint8_t Reserved[40];
};

// A page of the document (the page operations hand out its object).
class CPDFPage;
// A page renderer behind a rasterizer handle, the options of one rendering
// and the bitmap record of RenderAnnotOrField (pdf_render_types.h).
class CRenderer;
struct TRasterImageRecord;
struct TPDFBitmap;
// The caller's content-stack record of the content-editing operations.
struct TPDFStack;
// The callback table of ParseContent (pdf_parse_types.h).
struct TParseInterfaceOps;

// A rectangle of a metafile in its logical units.
struct TRectL {
  std::int32_t Left, Top, Right, Bottom;
};

// A matrix in PDF order: x' = a x + c y + x, y' = b x + d y + y.
struct TPDFMatrix {
  double a, b, c, d, x, y;
};

// A viewport of a page as GetViewport fills it; the pointers stay owned by
// the document. Exactly one of the two names is set, or neither.
struct TPDFViewport {
  std::int32_t StructSize;  // at least 36
  float BBox[4];
  const void* Measure;
  const char* NameA;
  const std::uint16_t* NameW;
  const void* PtData;
};

} // namespace Tarvoni
