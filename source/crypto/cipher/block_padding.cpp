#include "crypto/cipher/block_padding.h"

namespace DOCDRV {

std::size_t PadBlock(std::size_t blockSize, std::vector<std::uint8_t>& data) {
  const std::size_t n = blockSize - data.size() % blockSize;
  data.insert(data.end(), n, static_cast<std::uint8_t>(n));
  return data.size();
}

int UnpadBlock(std::size_t blockSize, std::uint8_t* data, std::size_t length,
               std::size_t* unpadded) {
  if (length == 0 || blockSize == 0 || length % blockSize || blockSize > 255) return -1;
  const std::uint32_t n = data[length - 1];
  // bad becomes non-zero when n is 0, above the block size, or one of the
  // last n bytes differs from n; every byte of the last block is looked at.
  std::uint32_t bad =
      static_cast<std::uint32_t>(n == 0) | static_cast<std::uint32_t>(n > blockSize);
  for (std::size_t i = 1; i <= blockSize; ++i) {
    const std::uint32_t inPad = static_cast<std::uint32_t>(i <= n);
    bad |= inPad & static_cast<std::uint32_t>(data[length - i] != n);
  }
  if (bad) return -1;
  for (std::size_t i = 1; i <= n; ++i) data[length - i] = 0;
  *unpadded = length - n;
  return 0;
}

}  // namespace DOCDRV
