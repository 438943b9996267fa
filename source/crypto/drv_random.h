#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// Fills bytes from the operating system's cryptographic random source. Keys,
// salts and IVs of encrypted output come from here, never from rand().
// False when the source failed (the bytes are then not to be used).
bool SecureRandomBytes(std::uint8_t* bytes, std::size_t count) noexcept;

} // namespace DOCDRV
