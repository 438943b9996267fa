#pragma once

// The part of an image that marks the page: the smallest rectangle of
// pixels whose gray value is at most 252, read from the decoded samples of
// an engine image, an image taken over from an input file or an inline
// image.

#include <cstdint>

namespace Tarvoni {

class CImportedColorSpace;
struct TContentImage;

// The rectangle in pixels of an image of Width x Height: columns x1..x2
// and rows y1..y2 counted from the top row, both ends included.
struct TPixelBox {
  std::int32_t Width = 0, Height = 0;
  std::int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const noexcept { return x2 < x1 || y2 < y1; }
};

enum class TDarkBoxResult {
  Found,       // box holds the dark pixels
  NoneDark,    // the image marks nothing
  Unreadable,  // the samples cannot be examined here: the whole image counts
  Failed       // decoding the image failed with an error
};

// space: the image's colour space when it could be read (null otherwise),
// through which samples of other than device spaces become gray values.
// error receives the code of a failed decoding.
TDarkBoxResult DarkPixelBox(const TContentImage& image, const CImportedColorSpace* space, TPixelBox& box,
                            std::int32_t& error);

} // namespace Tarvoni
