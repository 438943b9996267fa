#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace DOCDRV {

// Error codes of the byte streams, stream filters and compressing streams.
constexpr std::int32_t ERR_OPEN_FILE = MakeErrCode(E_FILE_ERROR, 106);          // "Cannot open file!"
constexpr std::int32_t ERR_COMPRESS_STREAM = MakeErrCode(E_FATAL_ERROR, 114);   // "Error compressing stream!"
constexpr std::int32_t ERR_READ_FILE = MakeErrCode(E_FILE_ERROR, 162);          // "Error reading file!"
constexpr std::int32_t ERR_UNSUPPORTED_FILTER = MakeErrCode(E_FILE_ERROR, 168); // "Unsupported compresion filter!"
constexpr std::int32_t ERR_DECOMPRESS_STREAM = MakeErrCode(E_FILE_ERROR, 170);  // "Error decompressing stream!"
constexpr std::int32_t ERR_INVALID_STREAM_VALUES = MakeErrCode(E_FILE_ERROR, 172); // "Stream contains invalid values!"
constexpr std::int32_t ERR_CREATE_TEMP_FILE = MakeErrCode(E_FILE_ERROR, 264);   // "Unable to create a temp file!"
constexpr std::int32_t ERR_WRITE_OUTPUT = MakeErrCode(E_FATAL_ERROR, 425);      // "Cannot write data to output file!"
constexpr std::int32_t ERR_OPEN_PROXY = MakeErrCode(E_FATAL_ERROR, 454);        // "Cannot open proxy!"

static_assert(static_cast<std::uint32_t>(ERR_DECOMPRESS_STREAM) == 0xBFFFFF56u, "error code");
static_assert(static_cast<std::uint32_t>(ERR_INVALID_STREAM_VALUES) == 0xBFFFFF54u, "error code");
static_assert(static_cast<std::uint32_t>(ERR_WRITE_OUTPUT) == 0xDFFFFE57u, "error code");
static_assert(static_cast<std::uint32_t>(ERR_CREATE_TEMP_FILE) == 0xBFFFFEF8u, "error code");
static_assert(static_cast<std::uint32_t>(ERR_OPEN_FILE) == 0xBFFFFF96u, "error code");
static_assert(static_cast<std::uint32_t>(ERR_OPEN_PROXY) == 0xDFFFFE3Au, "error code");
static_assert(static_cast<std::uint32_t>(ERR_COMPRESS_STREAM) == 0xDFFFFF8Eu, "error code");
static_assert(static_cast<std::uint32_t>(ERR_UNSUPPORTED_FILTER) == 0xBFFFFF58u, "error code");

} // namespace DOCDRV
