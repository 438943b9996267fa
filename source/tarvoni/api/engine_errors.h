#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

// Engine error codes reported by the document, page and information
// operations of the engine object.
namespace EngineErr {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kNoOpenPage = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100);         // "No open page!"
constexpr std::int32_t kOpenPage = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 103);           // "Open page detected!"
constexpr std::int32_t kNoPDFInMemory = MakeErrCode(DOCDRV::E_FATAL_ERROR, 102);       // "No pdf file in memory!"
constexpr std::int32_t kInvalidPageNum = MakeErrCode(DOCDRV::E_VALUE_ERROR, 104);      // "Invalid page number!"
constexpr std::int32_t kUnknown = MakeErrCode(DOCDRV::E_FATAL_ERROR, 105);             // "Unknown error!"
constexpr std::int32_t kCannotOpenFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 106);       // "Cannot open file!"
constexpr std::int32_t kOrientation = MakeErrCode(DOCDRV::E_VALUE_ERROR, 107);         // "Orientation must be a multiple of 90!"
constexpr std::int32_t kDocumentOpen = MakeErrCode(DOCDRV::E_FATAL_ERROR, 111);
constexpr std::int32_t kOutOfMemory = MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);         // "Out of memory!"
constexpr std::int32_t kInvalidValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);        // "Invalid value!"
constexpr std::int32_t kInvalidHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);       // "Invalid handle!"
constexpr std::int32_t kNotMemoryDocument = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 151);
constexpr std::int32_t kPageNotFound = MakeErrCode(DOCDRV::E_FILE_ERROR, 188);         // "Page does not exist!"
constexpr std::int32_t kNullPointer = MakeErrCode(DOCDRV::E_VALUE_ERROR, 232);         // "Pointer cannot be NULL!"
constexpr std::int32_t kEnumUndefined = MakeErrCode(DOCDRV::E_VALUE_ERROR, 234);       // "Enum constant is not defined!"
constexpr std::int32_t kNoOutputFile = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 432);
constexpr std::int32_t kNullFileHandle = MakeErrCode(DOCDRV::E_FATAL_ERROR, 1104);
constexpr std::int32_t kNotImplemented = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 1108);    // "This function is not implemented!"
} // namespace EngineErr

static_assert(static_cast<std::uint32_t>(EngineErr::kNoOpenPage) == 0xFBFFFF9Cu, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kNotImplemented) == 0xFBFFFBACu, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kDocumentOpen) == 0xDFFFFF91u, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kNullFileHandle) == 0xDFFFFBB0u, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kCannotOpenFile) == 0xBFFFFF96u, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kNotMemoryDocument) == 0xFBFFFF69u, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kPageNotFound) == 0xBFFFFF44u, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kInvalidPageNum) == 0xF7FFFF98u, "error code layout");
static_assert(static_cast<std::uint32_t>(EngineErr::kOrientation) == 0xF7FFFF95u, "error code layout");

} // namespace Tarvoni
