#pragma once

// The device context a metafile draws through: attributes, selected
// objects, mapping and clipping, copied whole by SaveDC.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_poly_clipper.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

// A clip region as closed contours in PDF user space (even-odd).
struct CClipRegion {
  std::vector<std::vector<DOCDRV::TPolyPoint>> Contours;
  // Set: the region covers nothing (an intersection came out empty); an
  // empty region without it means "no clipping".
  bool Nothing = false;
  bool Empty() const noexcept { return Contours.empty() && !Nothing; }
  void Clear() noexcept {
    Contours.clear();
    Nothing = false;
  }
};

// Bits of CEMFDCState::DCFlags.
enum : std::uint32_t {
  dcOpaqueBk = 1u,
  dcEmulateBold = 2u,
  dcEmulateItalic = 4u,
  dcAlternateFill = 8u,
  dcNullBrush = 0x100u,
  dcNullPen = 0x200u,
};

// A brush (or the brush of a pen) that paints with a pattern: a hatch in
// its colour, or a bitmap of the record that created it.
struct TEMFPaintPattern {
  std::int32_t Hatch = 0;  // hatch style + 1, 0 for none
  // The colour of the hatch lines when the brush gives its own (a hatched
  // brush object, which leaves the solid brush colour as it was); above
  // 0xFFFFFF the colour painted with is used.
  std::uint32_t HatchColor = 0xFFFFFFFFu;
  // The creating record of a bitmap brush (inside the loaded file) and
  // where its bitmap info and bits lie in it.
  const std::uint8_t* Record = nullptr;
  std::uint32_t RecordSize = 0, OffBmi = 0, CbBmi = 0, OffBits = 0, CbBits = 0;
  // A monochrome brush: its set bits take the background colour and its
  // clear bits the text colour; other bitmaps keep their own colours.
  bool Mono = false;
  bool Any() const noexcept { return Hatch != 0 || Record != nullptr; }
};

struct CEMFDCState {
  std::uint32_t BkColor = 0xFFFFFF;
  std::string DashText;  // dash operator line of the selected pen, empty for solid
  std::uint32_t ArcClockwise = 0;
  std::uint32_t BrushColor = 0xFFFFFF;
  std::uint32_t DCFlags = dcOpaqueBk | dcAlternateFill;
  // The pattern the selected brush paints with instead of its colour.
  TEMFPaintPattern BrushPattern;
  DRV_FONT::IFont* Font = nullptr;
  double FontSize = 0;      // em height in logical units
  double FontWidth = 0;     // lfWidth, 0 for the natural width
  std::uint32_t FontStyle = 0;
  // PitchAndFamily and CharSet of the selected logical font.
  std::uint8_t FontPitchFamily = 0, FontCharSet = 0;
  std::int32_t LineCap = 1;
  std::int32_t LineJoin = 1;
  double PenWidth = 1;      // in output units, fixed when the pen is selected
  std::int32_t MapModeSet = 1;
  double World[6] = {1, 0, 0, 1, 0, 0};
  CClipRegion MetaRegion;
  float MiterLimit = 10;
  std::int32_t CurrentX = 0, CurrentY = 0;
  CClipRegion ClipRegion;
  std::int32_t ROP2 = 13;
  std::uint32_t StretchBltMode = 0;
  std::uint32_t PenColor = 0;
  // The pattern a geometric extended pen strokes with instead of its colour.
  TEMFPaintPattern PenPattern;
  std::uint32_t TextAlign = 0;
  std::int32_t Escapement = 0;
  std::uint32_t TextColor = 0;
  std::int32_t PathTextMode = 0;
  std::int32_t MapMode = 8;
  double MapScaleX = 1, MapScaleY = 1;
  // The CreatePalette record of the selected logical palette (none: the
  // system palette).
  const std::uint8_t* Palette = nullptr;
  std::uint32_t PaletteSize = 0;
  double Viewport[4] = {0, 0, 1, 1};
  double Window[4] = {0, 0, 1, 1};
  // Clip levels ("q" with a clipping path) opened at this save level.
  std::int32_t ClipDepth = 0;
  // A saved level whose clip levels were closed while a later level was
  // current: its clip region is written again when it is restored.
  bool ClipClosed = false;
};

// One slot of the object table: the record that created the object; the
// object takes effect from its record each time it is selected.
struct CEMFObjectSlot {
  bool Used = false;
  std::uint32_t Kind = 0;
  const std::uint8_t* Record = nullptr;
  std::uint32_t RecordSize = 0;
};

enum TEMFObjectKind : std::uint32_t {
  okBrush = 0,
  okExtPen = 1,
  okFont = 2,
  okMonoBrush = 3,
  okPalette = 4,
  okPatternBrush = 5,
  okPen = 6,
  okRegion = 7,
};

// A GDI colour value 0x00BBGGRR. Palette indexes (0x01000000 | index) are
// looked up in the given CreatePalette record when there is one; otherwise
// those up to lastIndex are the static system colours (20 of them and two
// black entries). Any other value keeps its low three bytes.
std::uint32_t ResolveColorRef(std::uint32_t value, std::uint32_t lastIndex = 21, const std::uint8_t* palette = nullptr,
                              std::uint32_t paletteSize = 0) noexcept;
// Pens and brushes know the palette indexes 0 to 20 only.
constexpr std::uint32_t kLastPenBrushIndex = 20;

} // namespace Tarvoni
