#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

// Engine error codes of the portable-collection operations.
namespace ColErr {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kBadDate = MakeErrCode(DOCDRV::E_VALUE_ERROR, 343);      // "Invalid date / time value!"
constexpr std::int32_t kTypeMismatch = MakeErrCode(DOCDRV::E_FATAL_ERROR, 344); // "Data type for key "%s" ..."
constexpr std::int32_t kNoCollection = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 346); // "No open collection!"
constexpr std::int32_t kSharedColumn = MakeErrCode(DOCDRV::E_FATAL_ERROR, 347); // "Mulitple columns are set ..."
} // namespace ColErr

} // namespace Tarvoni
