#pragma once

// The spot channels of Photoshop documents and of the TIFF files Photoshop
// writes: a list of named channels with their display colours, and the walk
// over Photoshop's "8BIM" image resources (channel names, display
// information) that both formats carry.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace DOCDRV {

// A spot channel kept from a CMYK image: its name (malloc'ed,
// NUL-terminated) and display colour (three bytes, default 100, 100, 100;
// fourth byte 0).
struct TSpotColor {
  char* Name = nullptr;
  std::uint8_t Color[4] = {100, 100, 100, 0};
  TSpotColor* Next = nullptr;
};
// Frees a list of spot colours and its names.
void FreeSpotColors(TSpotColor* head);
// Appends a node named by the n bytes of `name` to the list; false when
// memory runs out (the list stays as it was).
bool AppendSpotColor(TSpotColor*& head, TSpotColor*& tail, const std::uint8_t* name, std::size_t n);

// Photoshop resource identifiers of the channel descriptions.
constexpr std::uint32_t kPSResourceChannelNames = 1006;
constexpr std::uint32_t kPSResourceDisplayInfo = 1007;
// Bytes of one channel's display information (colour space, four 16-bit
// components, opacity, kind, padding) and the kind of a spot channel.
constexpr std::size_t kPSDisplayInfoSize = 14;
constexpr std::uint8_t kPSDisplaySpotChannel = 2;

// Visits each "8BIM" resource of a block with its identifier and data; the
// walk goes on while more than 10 bytes remain and the visitor returns
// true, and stops at any other signature or a resource that would pass the
// end of the block.
void ForEachPhotoshopResource(const std::uint8_t* data, std::size_t size,
                              const std::function<bool(std::uint32_t id, const std::uint8_t* data,
                                                       std::uint32_t length)>& visit);

// The names of a channel-names resource (each a length byte and that many
// bytes, up to a zero length or the end), in order.
void ForEachChannelName(const std::uint8_t* data, std::uint32_t length,
                        const std::function<bool(const std::uint8_t* name, std::size_t n)>& visit);

} // namespace DOCDRV
