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
// "%s: Either the Open or Owner password is not reversible!"
constexpr std::int32_t kPasswordNotReversible = MakeErrCode(E_VALUE_ERROR, 389);
// "%s: The password has characters that PDFDocEncoding cannot represent ..."
constexpr std::int32_t kPasswordNotPDFDoc = MakeErrCode(E_VALUE_ERROR, 1135);
// "%s: The password is not valid UTF-8 or has characters that SASLprep prohibits!"
constexpr std::int32_t kPasswordProhibited = MakeErrCode(E_VALUE_ERROR, 1136);

// Zeroes bytes that held a password or key; not removed by the optimiser.
void WipeBytes(void* bytes, std::size_t count) noexcept;

inline bool SecureRandomIV(std::uint8_t iv[16]) noexcept { return SecureRandomBytes(iv, 16); }

} // namespace DOCDRV
