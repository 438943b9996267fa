#pragma once

// Windows metafiles (WMF, the 16-bit format that came before EMF) are read
// here and translated record by record into an enhanced metafile, which
// the EMF converter then draws: the same step the Windows graphics
// interface takes when an old-style metafile is handed to it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tarvoni {

// What a metafile without a placeable header does not say about itself.
struct TWMFDefaults {
  // Logical extent assumed when the file sets no window extent (0, 0: the
  // extent of what it draws).
  std::int32_t Width = 0, Height = 0;
  // Logical units per inch.
  std::int32_t UnitsPerInch = 2400;
};

// True when the data starts like a Windows metafile (placeable header or
// standard header).
bool IsWindowsMetafile(const std::uint8_t* data, std::size_t size) noexcept;

// Translates a Windows metafile into an enhanced metafile whose frame is
// the picture's size in points. 0 or a negative engine error code:
// "Unknown metafile format!" for a header that is not one, "Buffer length
// is shorter than expected!" for records that reach past the data or a
// missing end record, "Invalid handle!" for object indexes outside the
// file's object table.
std::int32_t TranslateWindowsMetafile(const std::uint8_t* data, std::size_t size, const TWMFDefaults& defaults,
                                      std::vector<std::uint8_t>& emf);

} // namespace Tarvoni
