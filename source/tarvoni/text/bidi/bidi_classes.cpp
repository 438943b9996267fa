#include "tarvoni/text/bidi/bidi_classes.h"

#include "tarvoni/text/bidi/bidi_class_tables.h"

namespace Tarvoni {

TBidiClass BidiClassOf(std::uint16_t unit) noexcept {
  std::uint8_t code;
  if (unit < 0x3400) {
    code = kClassesBelow3400[unit];
  } else if (unit <= 0x4DB5) {
    return bcL;  // CJK extension A
  } else if (unit < 0x4E00) {
    code = kClasses4DB6[unit - 0x4DB6];
  } else if (unit <= 0x9FBB) {
    return bcL;  // CJK unified ideographs
  } else if (unit < 0xA000) {
    code = kClasses9FBC[unit - 0x9FBC];
  } else if (unit <= 0xA48C) {
    return bcL;  // Yi syllables
  } else if (unit < 0xAC00) {
    code = kClassesA48D[unit - 0xA48D];
  } else if (unit <= 0xD7A3) {
    return bcL;  // Hangul syllables
  } else if (unit < 0xD800) {
    code = kClassesD7A4[unit - 0xD7A4];
  } else if (unit <= 0xF8FF) {
    return bcL;  // surrogate halves and the private use area
  } else if (unit <= 0xFFE6) {
    code = kClassesF900[unit - 0xF900];
  } else {
    return bcON;
  }
  return static_cast<TBidiClass>(code);
}

}  // namespace Tarvoni
