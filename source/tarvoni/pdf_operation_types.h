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

// A rectangle given to or returned by the page-box operations.
struct TPDFBoxRect {
  double Left;
  double Bottom;
  double Right;
  double Top;
};

} // namespace Tarvoni
