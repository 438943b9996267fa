#pragma once
// Bytes that hold key material or passwords: zeroed before their memory is
// released, so no secret stays behind in freed storage. Reserve the final
// size first where a buffer grows, since a reallocation leaves the old
// storage as it was.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DOCDRV {

inline void WipeMemory(void* p, std::size_t n) noexcept {
  volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

class SecretBytes : public std::vector<std::uint8_t> {
 public:
  using std::vector<std::uint8_t>::vector;
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = default;
  SecretBytes& operator=(const SecretBytes& other) {
    Wipe();
    std::vector<std::uint8_t>::operator=(other);
    return *this;
  }
  SecretBytes& operator=(const std::vector<std::uint8_t>& other) {
    Wipe();
    std::vector<std::uint8_t>::operator=(other);
    return *this;
  }
  ~SecretBytes() { Wipe(); }
  void Wipe() noexcept { WipeMemory(data(), capacity()); }
};

}  // namespace DOCDRV
