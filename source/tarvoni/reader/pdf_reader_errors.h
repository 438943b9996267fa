#pragma once

// Engine error codes the PDF reader returns or raises.

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

using DOCDRV::E_FATAL_ERROR;
using DOCDRV::E_FILE_ERROR;
using DOCDRV::E_VALUE_ERROR;
using DOCDRV::MakeErrCode;

constexpr std::int32_t ERR_CANNOT_OPEN_FILE = MakeErrCode(E_FILE_ERROR, 106);      // "Cannot open file!"
constexpr std::int32_t ERR_READ_FILE = MakeErrCode(E_FILE_ERROR, 162);             // "Error reading file!"
constexpr std::int32_t ERR_FILE_HEADER = MakeErrCode(E_FILE_ERROR, 165);           // "Invalid file header!"
constexpr std::int32_t ERR_NO_STARTXREF = MakeErrCode(E_FILE_ERROR, 166);          // "Cannot find startxref!"
constexpr std::int32_t ERR_READ_TRAILER = MakeErrCode(E_FILE_ERROR, 167);          // "Error reading trailer!"
constexpr std::int32_t ERR_UNSUPPORTED_FILTER = MakeErrCode(E_FILE_ERROR, 168);    // "Unsupported compresion filter!"
constexpr std::int32_t ERR_STREAM_SHORT = MakeErrCode(E_FILE_ERROR, 169);          // "Stream object is shorter than expected!"
constexpr std::int32_t ERR_UNSUPPORTED_ENCRYPTION = MakeErrCode(E_FILE_ERROR, 176);  // "Unsupported encryption filter!"
constexpr std::int32_t ERR_NEED_PASSWORD = MakeErrCode(E_FILE_ERROR, 178);
constexpr std::int32_t ERR_BAD_OPEN_PASSWORD = MakeErrCode(E_FILE_ERROR, 179);
constexpr std::int32_t ERR_BAD_OWNER_PASSWORD = MakeErrCode(E_FILE_ERROR, 180);
constexpr std::int32_t ERR_ENCRYPTION_181 = MakeErrCode(E_FILE_ERROR, 181);
constexpr std::int32_t ERR_READ_XREF = MakeErrCode(E_FILE_ERROR, 182);             // "Error reading xref!"
constexpr std::int32_t ERR_PAGE_TREE = MakeErrCode(E_FILE_ERROR, 184);             // "Error reading Page Tree!"
constexpr std::int32_t ERR_READ_DICTIONARY = MakeErrCode(E_FILE_ERROR, 190);       // "Error reading dictionary!"
constexpr std::int32_t ERR_READ_OBJECT = MakeErrCode(E_FILE_ERROR, 194);           // "Error reading object!"
constexpr std::int32_t ERR_NAME_TOO_LONG = MakeErrCode(E_FILE_ERROR, 463);         // "Name length exceeds Tarvoni limits!"
constexpr std::int32_t ERR_INVALID_VALUE = MakeErrCode(E_VALUE_ERROR, 115);        // "Invalid value!"
constexpr std::int32_t ERR_OUT_OF_MEMORY = DOCDRV::E_OUT_OF_MEMORY;
constexpr std::int32_t ERR_UNKNOWN = DOCDRV::E_UNKNOWN_ERROR;

static_assert(static_cast<std::uint32_t>(ERR_CANNOT_OPEN_FILE) == 0xBFFFFF96u, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_FILE_HEADER) == 0xBFFFFF5Bu, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_UNSUPPORTED_FILTER) == 0xBFFFFF58u, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_UNSUPPORTED_ENCRYPTION) == 0xBFFFFF50u, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_NEED_PASSWORD) == 0xBFFFFF4Eu, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_READ_XREF) == 0xBFFFFF4Au, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_PAGE_TREE) == 0xBFFFFF48u, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_READ_DICTIONARY) == 0xBFFFFF42u, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_READ_OBJECT) == 0xBFFFFF3Eu, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_NAME_TOO_LONG) == 0xBFFFFE31u, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_INVALID_VALUE) == 0xF7FFFF8Du, "code layout");
static_assert(static_cast<std::uint32_t>(ERR_UNKNOWN) == 0xDFFFFF97u, "code layout");

inline bool IsFatalError(std::int32_t code) {
  return code < 0 && (DOCDRV::ErrCategory(code) & E_FATAL_ERROR) != 0;
}

// Codes after which an open is not retried by scanning: wrong passwords,
// unsupported encryption and memory exhaustion.
inline bool IsNoRepairError(std::int32_t code) {
  return code == ERR_UNSUPPORTED_ENCRYPTION || code == ERR_NEED_PASSWORD ||
         code == ERR_BAD_OPEN_PASSWORD || code == ERR_BAD_OWNER_PASSWORD ||
         code == ERR_ENCRYPTION_181 || code == ERR_OUT_OF_MEMORY;
}

} // namespace Tarvoni
