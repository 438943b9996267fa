#pragma once

// The success flag of the flat entries: 1 when the operation returned 0,
// else 0 (the error code stays in the engine's error state).

#include <cstdint>

namespace Tarvoni {

constexpr std::int32_t SuccessFlag(std::int32_t result) noexcept { return result == 0 ? 1 : 0; }

} // namespace Tarvoni
