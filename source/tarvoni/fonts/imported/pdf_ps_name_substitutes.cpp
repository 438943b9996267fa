// Host families that stand in for common PostScript fonts that a document
// names without embedding them.
#include <cstdint>

#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"

namespace Tarvoni {

namespace {
// Name is the full PostScript name without a leading slash; the search neither strips one nor
// matches prefixes, so "/Times" finds nothing.
struct TPSNameRow {
  const char* Name;
  const char* Family;
  std::uint32_t Style;  // weight << 20, plus fsItalic
};

// Puts the weight in bits 20 and up and leaves the low 20 bits clear for style flags: W(700) is
// 700 * 1048576 = 734003200. A weight has to stay below 4096, or its top bits drop out of the
// 32-bit value.
constexpr std::uint32_t W(std::uint32_t weight, bool italic = false) {
  return weight << 20 | (italic ? DRV_FONT::fsItalic : 0u);
}

constexpr const char* kArial = "Arial";
constexpr const char* kNarrow = "Arial Narrow";
constexpr const char* kCourier = "Courier New";
constexpr const char* kTimes = "Times New Roman";
constexpr const char* kPalatino = "Palatino Linotype";
constexpr const char* kGaramond = "Garamond";
constexpr const char* kBookman = "ITC Bookman";
constexpr const char* kCentury = "Century Schoolbook";
constexpr const char* kBodoni = "Bodoni MT";

// No two names are equal when case is ignored, so the order of the rows cannot change a result; a
// new row has to keep that. Cuts without a family of their own fall back on a near one:
// Century725BT-BoldCondensed gives the same family and style as Century-Bold.
constexpr TPSNameRow kRows[] = {
    {"BauerBodoni-Roman", kBodoni, W(400)},
    {"BauerBodoni-Bold", kBodoni, W(700)},
    {"BauerBodoni-BoldItalic", kBodoni, W(700, true)},
    {"BauerBodoni-Italic", kBodoni, W(400, true)},
    {"Bookman-Light", kBookman, W(300)},
    {"Bookman-LightItalic", kBookman, W(300, true)},
    {"Bookman-Demi", kBookman, W(600)},
    {"Bookman-DemiItalic", kBookman, W(600, true)},
    {"Bookman-Bold", kBookman, W(700)},
    {"Bookman-BoldItalic", kBookman, W(700, true)},
    {"Century-Book", kCentury, W(400)},
    {"Century-BookItalic", kCentury, W(400, true)},
    {"Century-Bold", kCentury, W(700)},
    {"Century-BoldItalic", kCentury, W(700, true)},
    {"Century725BT-BoldCondensed", kCentury, W(700)},
    {"Century725BT-RomanCondensed", kCentury, W(400)},
    {"CenturyExpanded", kCentury, W(400)},
    {"CenturyExpanded-Italic", kCentury, W(400, true)},
    {"Courier", kCourier, W(400)},
    {"Courier-Book", kCourier, W(400)},
    {"Courier-BookItalic", kCourier, W(400, true)},
    {"Courier-Roman", kCourier, W(400)},
    {"CourierStd", kCourier, W(400)},
    {"Courier Std", kCourier, W(400)},
    {"Courier-Bold", kCourier, W(700)},
    {"Courier-Oblique", kCourier, W(400, true)},
    {"Courier-BoldOblique", kCourier, W(700, true)},
    {"Garamond-Book", kGaramond, W(400)},
    {"Garamond-BookItalic", kGaramond, W(400, true)},
    {"Garamond-Regular", kGaramond, W(400)},
    {"Garamond-Bold", kGaramond, W(700)},
    {"Garamond-BoldItalic", kGaramond, W(700, true)},
    {"Garamond-Italic", kGaramond, W(400, true)},
    {"Helvetica", kArial, W(400)},
    {"Helvetica-Book", kArial, W(400)},
    {"Helvetica-Roman", kArial, W(400)},
    {"Helvetica-Regular", kArial, W(400)},
    {"Helvetica-Bold", kArial, W(700)},
    {"Helvetica-Oblique", kArial, W(400, true)},
    {"Helvetica-BoldOblique", kArial, W(700, true)},
    {"Helvetica-Condensed", kNarrow, W(400)},
    {"Helvetica-Condensed-Bold", kNarrow, W(700)},
    {"Helvetica-Condensed-Black", kNarrow, W(700)},
    {"Helvetica-Condensed-Light", kNarrow, W(300)},
    {"NewCenturySchlbk-Roman", kCentury, W(400)},
    {"NewCenturySchlbk-Bold", kCentury, W(700)},
    {"NewCenturySchlbk-Italic", kCentury, W(400, true)},
    {"NewCenturySchlbk-BoldItalic", kCentury, W(700, true)},
    {"Palatino", kPalatino, W(400)},
    {"Palatino-Book", kPalatino, W(400)},
    {"Palatino-BookItalic", kPalatino, W(400, true)},
    {"Palatino-Regular", kPalatino, W(400)},
    {"Palatino-Roman", kPalatino, W(400)},
    {"Palatino-Bold", kPalatino, W(700)},
    {"Palatino-Italic", kPalatino, W(400, true)},
    {"Palatino-BoldItalic", kPalatino, W(700, true)},
    {"Times", kTimes, W(400)},
    {"Times-Book", kTimes, W(400)},
    {"Times-Roman", kTimes, W(400)},
    {"Times-Bold", kTimes, W(700)},
    {"Times-Italic", kTimes, W(400, true)},
    {"Times-BoldItalic", kTimes, W(700, true)},
    {"Verdana", kArial, W(400)},
    {"Verdana-Book", kArial, W(400)},
    {"Verdana-Regular", kArial, W(400)},
    {"Verdana-Bold", kArial, W(700)},
    {"Verdana-Italic", kArial, W(400, true)},
    {"Verdana-BoldItalic", kArial, W(700, true)},
    {"ZapfDingbats", "Zapf Dingbats", W(400)},
};
// Ties the table to kLast in GetPSNameSubstitute, which is the index of the last row. When rows
// are added or removed, both numbers change together.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 69, "the table has 69 names");

// Folds only the ASCII letters A to Z, so the result does not depend on the locale. Both strings
// must be non-null and end in a zero.
bool SameIgnoringCase(const char* a, const char* b) noexcept {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    // Also ends the loop when one string is shorter: "times" against "Times-Roman" meets 0 against
    // '-' here, so neither pointer runs past its terminator.
    if (x != y) return false;
    if (!x) return true;
  }
}
} // namespace

// On success, family points to a string literal, which the caller must not free. On failure,
// family and style keep the values the caller gave them.
bool GetPSNameSubstitute(const char* name, const char*& family, std::uint32_t& style) noexcept {
  if (!name) return false;
  constexpr int kLast = 68;
  // Rows are compared from both ends towards the middle.
  for (int i = 0; i <= kLast / 2; ++i) {
    // Pass 0 tries rows 0 and 68, pass 1 rows 1 and 67, and pass 34 tries the middle row 34 twice,
    // which is harmless. "Verdana-Italic", row 66, is thus found in pass 2.
    for (int row : {i, kLast - i}) {
      if (!SameIgnoringCase(name, kRows[row].Name)) continue;
      family = kRows[row].Family;
      style = kRows[row].Style;
      return true;
    }
  }
  return false;
}

} // namespace Tarvoni
