#pragma once

// What the parts of the security handler share and nothing else uses.

#include <cstddef>
#include <cstdint>

#include "crypto/drv_random.h"
#include "foundation/drv_exception.h"

namespace DOCDRV {

// The padding string of passwords for revisions 2 to 4.
extern const std::uint8_t kPasswordPadding[32];

// The random source failed: no key, salt or IV can be made safely.
constexpr std::int32_t kRandomSourceFailed = E_UNKNOWN_ERROR;
// "%s: Either the Open or Owner password is not reversible!": a password
// the stored values would not give back, so that no reader could open the
// file with it.
constexpr std::int32_t kPasswordNotReversible = MakeErrCode(E_VALUE_ERROR, 389);

// Zeroes bytes that held a password or key; not removed by the optimiser.
void WipeBytes(void* bytes, std::size_t count) noexcept;

inline bool SecureRandomIV(std::uint8_t iv[16]) noexcept { return SecureRandomBytes(iv, 16); }

} // namespace DOCDRV
