#pragma once
// Block padding of PKCS #5 / PKCS #7: n bytes of value n, 1 <= n <= block size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DOCDRV {

// Appends the padding; returns the new length.
std::size_t PadBlock(std::size_t blockSize, std::vector<std::uint8_t>& data);
// Checks the padding at the end of length bytes in time that does not depend
// on where it is wrong, so a caller's answer does not reveal the plaintext.
// On success the padding bytes are zeroed, *unpadded receives the length
// without them and 0 is returned; otherwise -1 and nothing is changed.
int UnpadBlock(std::size_t blockSize, std::uint8_t* data, std::size_t length,
               std::size_t* unpadded);

}  // namespace DOCDRV
