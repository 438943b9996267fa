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
  // For the record being drawn: the path gradient brush of its fill (-1
  // none), and the pen with the offsets of its custom start and end caps
  // (0 none).
  std::int32_t Gradient = -1;
  std::int32_t PenObject = -1;
  std::uint32_t StartCapAt = 0, EndCapAt = 0;
};

} // namespace Tarvoni
