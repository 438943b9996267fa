/*
 * Turns colour-setting operators into gray operators that fill exactly the bytes of the old ones.
 * The fill and stroke callbacks call the base adaptor first and then hand over to Convert, which
 * reads the tracked colour kind from GState for sc and scn. Convert names the operator from its
 * own text, works out one gray value and appends a TEdit to Edits. The content itself is not
 * written here: an edit only points at the old text and offers replacements.
 */
#include "tarvoni/interpreter/convert/pdf_color_convert.h"

#include <algorithm>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/interpreter/content_errors.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kDoesNotFit = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 230);

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// The operator name that ends the span ("rg", "G", ...), trailing white
// space skipped.
std::string OperatorOf(const std::uint8_t* start, const std::uint8_t* end) {
  const std::uint8_t* p = end;
  while (p > start && p[-1] <= 0x20) --p;
  // Only letters are collected, so a span that ends in a digit or a bracket gives an empty name,
  // which matches no operator in Convert.
  const std::uint8_t* q = p;
  while (q > start && ((q[-1] >= 'a' && q[-1] <= 'z') || (q[-1] >= 'A' && q[-1] <= 'Z'))) --q;
  return std::string(q, p);
}
} // namespace

// Adjust is forced to 0 without ccfToGrayAdjust, so Convert can add it to every channel without
// testing the flag again.
CColorConvert::CColorConvert(std::int32_t flags, float adjust)
    : CBaseAdaptor(amColorConvert), Flags(flags), Adjust((flags & ccfToGrayAdjust) ? adjust : 0.0f) {
  GState.FillColor.SetPacked(2, 0);
  GState.StrokeColor.SetPacked(2, 0);
}

std::int32_t CColorConvert::SetFillColor(const double* values, std::int32_t count, const std::uint8_t* start,
                                         const std::uint8_t* end) {
  CBaseAdaptor::SetFillColor(values, count, start, end);
  return Convert(values, count, start, end, false);
}

std::int32_t CColorConvert::SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t* start,
                                           const std::uint8_t* end) {
  CBaseAdaptor::SetStrokeColor(values, count, start, end);
  return Convert(values, count, start, end, true);
}

std::int32_t CColorConvert::Convert(const double* values, std::int32_t count, const std::uint8_t* start,
                                    const std::uint8_t* end, bool stroke) {
  // Without a source span there is nothing to overwrite; the colour has still reached the base
  // adaptor by then.
  if (!start || !end || end <= start || !values) return 0;
  const std::string op = OperatorOf(start, end);
  bool gray = op == (stroke ? "G" : "g") && count == 1;
  bool rgb = op == (stroke ? "RG" : "rg") && count == 3;
  if (op == (stroke ? "SC" : "sc") || op == (stroke ? "SCN" : "scn")) {
    // A colour of a device space selected by cs/CS. The new operator
    // selects DeviceGray, so later colours of that space must become gray
    // too: only the conversions that change every colour of the space.
    const std::int32_t kind = (stroke ? GState.StrokeColor : GState.FillColor).Kind;
    gray = kind == esDeviceGray && count == 1;
    rgb = kind == esDeviceRGB && count == 3 && (Flags & (ccfToGrayAdjust | ccfRGB_To_Gray));
  }
  if (!gray && !rgb) return 0;  // CMYK and the other spaces stay
  const char letter = stroke ? 'G' : 'g';
  double v = 0;
  std::vector<const char*> forms;
  if (gray) {
    if (!(Flags & ccfToGrayAdjust)) return 0;
    // The sum is clamped, so 0.9 with an Adjust of 0.25 becomes 1 and not 1.15.
    v = Clamp01(values[0] + Adjust);
    forms = {"%.5f X\n", "%.4f X\n", "%.3f X\n", "%.2f X\n", "%.1f X\n"};
  } else if (Flags & (ccfToGrayAdjust | ccfRGB_To_Gray)) {
    const double r = Clamp01(values[0] + Adjust), g = Clamp01(values[1] + Adjust), b = Clamp01(values[2] + Adjust);
    // The weights add up to 1, so white stays 1 and black stays 0. With no Adjust, "1 0 0 rg" plus
    // a line feed (9 bytes) gives 0.3: "0.300000 g" with its line feed needs 11 bytes and is
    // dropped, while "0.3000 g" with its line feed needs 9 and fits.
    v = 0.3 * r + 0.59 * g + 0.11 * b;
    forms = {"%f X\n", "%.4f X\n"};
  } else {
    // Only practically white and black become gray.
    if (values[0] > 0.995 && values[1] > 0.995 && values[2] > 0.995) v = 1;
    else if (values[0] < 0.011 && values[1] < 0.011 && values[2] < 0.011) v = 0;
    else return 0;
    forms = {v == 1 ? "1 X\n" : "0 X\n"};
  }
  const std::size_t span = static_cast<std::size_t>(end - start);
  char buffer[64];
  TEdit edit{start, {}};
  for (const char* form : forms) {
    std::string format(form);
    // The X placeholder stands just before the closing line feed, hence the second place from the
    // end.
    format[format.size() - 2] = letter;
    const std::int32_t n = DOCDRV::FormatStr(buffer, buffer + sizeof(buffer) - 1, format.c_str(), v);
    if (n <= 0 || static_cast<std::size_t>(n) > span) continue;
    std::string text(buffer, static_cast<std::size_t>(n));
    text.resize(span, ' ');
    edit.Texts.push_back(std::move(text));
  }
  // Reached when even the shortest form is longer than the span; the exception leaves Edits
  // without an entry for this operator.
  if (edit.Texts.empty()) throw DOCDRV::CDrvException(kDoesNotFit);
  Edits.push_back(std::move(edit));
  return 0;
}

} // namespace Tarvoni
