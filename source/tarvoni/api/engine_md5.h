#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarvoni {

// MD5 digest (RFC 1321) of a byte block. The engine object uses it for the
// file identifier and the document UUID of the XMP packet, where only the
// spread of the bits matters, not any security property.
void EngineMD5(const void* data, std::size_t length, std::uint8_t digest[16]);

} // namespace Tarvoni
