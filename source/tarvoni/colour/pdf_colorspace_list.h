#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

// The colour spaces of the engine object: its three device spaces (they
// outlive documents) and the document's colour-space list, whose handles are
// indices. The list owns its spaces; a space never owns its base or
// alternate space.
class CPDFColorSpaces {
 public:
  CPDFColorSpaces();
  CPDFColorSpaces(const CPDFColorSpaces&) = delete;
  CPDFColorSpaces& operator=(const CPDFColorSpaces&) = delete;
  ~CPDFColorSpaces();

  // Device space of kind 0 RGB, 1 CMYK, 2 gray.
  IPDFColorSpace* Device(std::int32_t kind) const noexcept { return m_Device[kind == 0 ? 0 : kind == 1 ? 1 : 2]; }
  IPDFColorSpace* const* DeviceSpaces() const noexcept { return m_Device; }

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_List.size()); }
  // Null for a handle out of range.
  IPDFColorSpace* At(std::int32_t handle) const noexcept;
  // Takes the space over; its handle. Throws out of memory (the space is freed).
  std::int32_t Add(std::unique_ptr<IPDFColorSpace> space);
  // Removes and frees the last space (an operation that failed after adding it).
  void RemoveLast() noexcept;
  // Frees the document's spaces; the device spaces stay.
  void Clear() noexcept;

 private:
  CRGBColorSpace m_RGB{nullptr};
  CCMYKColorSpace m_CMYK{nullptr};
  CGrayColorSpace m_Gray{nullptr};
  IPDFColorSpace* m_Device[3] = {&m_RGB, &m_CMYK, &m_Gray};
  std::vector<std::unique_ptr<IPDFColorSpace>> m_List;
};

} // namespace Tarvoni
