#pragma once

// Constants of tables: element flags, content kinds and layers to clear,
// property ids, alignments and column adjustment. The host class publishes
// the same values as its class constants.

#include <cstdint>

namespace Tarvoni {

enum TableFlags : std::uint32_t {
  tfDefault = 0,
  tfStatic = 1,       // ClearContent leaves the element alone
  tfHeaderRow = 2,    // repeated at the top of every page portion
  tfNoLineBreak = 4,  // text is one line, never wrapped
  tfScaleToRect = 8,  // automatic images and templates fit the row's minimum height
  tfUseImageCS = 16,
  tfAddFlags = 32     // SetFlags ORs instead of replacing
};

enum TableDeleteFlags : std::uint32_t {
  dcText = 1,
  dcImage = 2,
  dcTemplate = 4,
  dcTable = 8,
  dcAllCont = 31,
  dcForeGround = 0x10000000,
  dcBackGround = 0x20000000,
  dcBoth = 0x30000000
};

enum TablePropertyId : std::int32_t {
  tpBackColor = 0,
  tpBorderColor = 1,
  tpGridHorzColor = 2,
  tpGridVertColor = 3,
  tcImageColor = 4,
  tpTextColor = 5,
  tpBorderWidth = 6,
  tpCellSpacing = 7,
  tpCellPadding = 8,
  tpOrientation = 9,
  tpFont = 10,
  tpFontSelMode = 11,
  tpFontSize = 12,
  tpGridWidth = 13
};

enum TableContentType : std::int32_t { cctText = 0, cctImage = 1, cctTable = 2, cctTemplate = 3 };

// Alignment of images, templates and nested tables in their cell; text
// takes a text alignment horizontally (left, center, right, justify).
enum TCellAlign : std::int32_t { coLeft = 0, coTop = 0, coRight = 1, coBottom = 1, coCenter = 2 };

enum TColumnAdjust : std::int32_t { coaUniqueWidth = 0, coaAdjLeft = 1, coaAdjRight = 2 };

// Lengths at or below this count as zero.
constexpr float kTableEpsilon = 1.1920929e-7f;

// The source file name table errors are logged under.
constexpr const char* kTableSourceName = "source/tarvoni/pdf_table";

} // namespace Tarvoni
