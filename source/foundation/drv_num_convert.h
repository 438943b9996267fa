#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace DOCDRV {

// Numbers read from a file (font dictionaries, image tags, PDF operands) are
// doubles or floats of any value, NaN and infinities included. Converting one
// to an integer type whose range does not hold it is undefined behaviour, so
// every such conversion goes through these checks.

// True when v is finite and its integer part lies within T's range, so that
// static_cast<T>(v) is defined.
template <class T>
bool FitsInInteger(double v) {
  static_assert(std::is_integral<T>::value, "an integer type");
  // The bounds are powers of two, exact in a double whatever T's width.
  constexpr int bits = std::numeric_limits<T>::digits;
  const double upper = std::ldexp(1.0, bits);  // exclusive
  const double lower = std::is_signed<T>::value ? -upper : 0.0;
  // The integer part is what the conversion keeps: -0.5 becomes 0.
  return v > lower - 1.0 && v < upper;  // NaN fails both comparisons
}

// v converted to T when it fits; otherwise false and `out` unchanged.
template <class T>
bool ToIntegerChecked(double v, T& out) {
  if (!FitsInInteger<T>(v)) return false;
  out = static_cast<T>(v);
  return true;
}

// v converted to T, held to T's range; NaN gives `nanValue`.
template <class T>
T ToIntegerClamped(double v, T nanValue = 0) {
  if (std::isnan(v)) return nanValue;
  if (FitsInInteger<T>(v)) return static_cast<T>(v);
  return v < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

}  // namespace DOCDRV
