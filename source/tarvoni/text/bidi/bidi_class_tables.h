#pragma once
// The byte tables behind BidiClassOf: one class code per UTF-16 unit of the
// stretches that range tests do not answer.

#include <cstdint>

namespace Tarvoni {

extern const std::uint8_t kClassesBelow3400[0x3400];
extern const std::uint8_t kClasses4DB6[0x4A];
extern const std::uint8_t kClasses9FBC[0x44];
extern const std::uint8_t kClassesA48D[0x773];
extern const std::uint8_t kClassesD7A4[0x5C];
extern const std::uint8_t kClassesF900[0x6E7];

}  // namespace Tarvoni
