#pragma once

// The state of the EMF+ records that GDI+ writes into GDI comments: the
// object table (records in the loaded file), the world and page
// transformations and the save stack. They are drawn only when the file
// has no GDI rendition of its own.

#include <cstdint>
#include <vector>

#include "tarvoni/metafile/emf_dc_state.h"

namespace Tarvoni {

struct TEMFPlusPoint {
  double x, y;
};

class CEMFRecordReader;

// Points of an EMF+ record at `at`: 32-bit floats or, compressed, 16-bit
// integers; false when the record cannot hold them or they are relative.
bool ReadPlusPoints(CEMFRecordReader& r, std::uint32_t at, std::uint32_t count, bool compressed,
                    std::vector<TEMFPlusPoint>& out);
// An EMF+ path at `at` (version, count, flags, points, point types); false
// when it cannot be read.
bool ReadPlusPath(CEMFRecordReader& p, std::uint32_t at, std::vector<TEMFPlusPoint>& pts,
                  std::vector<std::uint8_t>& types, bool& winding);

// An EMF+ image object that holds a bitmap, as a device-independent bitmap
// (rows bottom-up); alpha tells that its pixels carry alpha. Empty when the
// image is not a bitmap the converter reads.
std::vector<std::uint8_t> PlusBitmapDIB(CEMFRecordReader& r, bool& alpha);

// A colour of an EMF+ gradient: alpha, red, green and blue from 0 to 255.
struct TEMFPlusArgb {
  double a, r, g, b;
};
TEMFPlusArgb PlusArgb(std::uint32_t argb) noexcept;
// As a GDI colour value (alpha dropped).
std::uint32_t PlusColorRef(const TEMFPlusArgb& c) noexcept;

// How a gradient brush's colour runs from one end (0) to the other (1):
// preset colours at positions, factors at positions that mix the two end
// colours, or (neither) straight from one to the other. With gamma
// correction the colours mix in linear light.
struct TEMFPlusBlend {
  std::vector<double> Positions, Factors;
  std::vector<TEMFPlusArgb> Presets;
  bool Gamma = false;
  TEMFPlusArgb At(const TEMFPlusArgb& from, const TEMFPlusArgb& to, double t) const;
};
// Reads the blend of a brush at `at` (a count, the positions, then colours
// with `presets` or factors) and moves `at` past it; an unreadable or
// unsorted blend is left out.
void ReadPlusBlend(CEMFRecordReader& b, std::uint64_t& at, bool presets, TEMFPlusBlend& blend);
// The optional fields of a gradient brush from `at` on, by its flags: the
// brush transform (left as it is when absent), then the blend and gamma
// correction; `at` is moved past them.
void ReadPlusGradientOptions(CEMFRecordReader& b, std::uint32_t flags, std::uint64_t& at, double* transform,
                             TEMFPlusBlend& blend);

struct TEMFPlusObject {
  const std::uint8_t* Data = nullptr;
  std::uint32_t Size = 0;
  std::uint32_t Type = 0;  // 1 brush, 2 pen, 3 path, 5 image, 6 font, 7 string format
  // An object continued over several records, put together (Data points
  // into it).
  std::vector<std::uint8_t> Joined;
};

struct TEMFPlusSaved {
  std::uint32_t Id = 0;
  double World[6] = {1, 0, 0, 1, 0, 0};
  std::uint32_t PageUnit = 2;
  double PageScale = 1;
  CClipRegion Clip;
};

struct CEMFPlusState {
  // Set before the run: the EMF+ records are the only rendition.
  bool Draw = false;
  double DpiX = 96, DpiY = 96;
  double World[6] = {1, 0, 0, 1, 0, 0};
  std::uint32_t PageUnit = 2;  // pixels
  double PageScale = 1;
  TEMFPlusObject Objects[64];
  // The object being continued over several records: its slot (-1 none),
  // its announced size and the parts so far.
  std::int32_t PendingId = -1;
  std::uint32_t PendingSize = 0;
  std::vector<std::uint8_t> Pending;
  std::vector<TEMFPlusSaved> Saved;
  // For the record being drawn: the brush of its fill when it paints more
  // than one colour (a gradient or texture; -1 none), and the pen with the offsets of its custom start and end caps
  // (0 none).
  std::int32_t Paint = -1;
  std::int32_t PenObject = -1;
  std::uint32_t StartCapAt = 0, EndCapAt = 0;
};

} // namespace Tarvoni
