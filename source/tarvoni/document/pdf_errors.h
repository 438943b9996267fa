#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

// Engine error codes raised by the object model and its writers.
constexpr std::int32_t kErrOpenPage = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 103);       // "Open page detected!"
constexpr std::int32_t kErrNoPDFInMemory = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 102);   // "No pdf file in memory!"
constexpr std::int32_t kErrInvalidValue = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);    // "Invalid value!"
constexpr std::int32_t kErrIndexRange = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);
constexpr std::int32_t kErrTooFewXRefEntries = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 196);  // "PDF file contains less objects than expected!"
constexpr std::int32_t kErrCanceled = DOCDRV::MakeErrCode(DOCDRV::E_WARNING, 216);             // "Operation canceled!"
constexpr std::int32_t kErrEnumUndefined = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 234);   // "Enum constant is not defined!"
constexpr std::int32_t kErrNoFreeLinkName = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 424);  // "Cannot find a free object link name!"
constexpr std::int32_t kErrTooManyObjects = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 450);  // "Maximum number of indirect objects exceeded! ..."
constexpr std::int32_t kErrDictTooLarge = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 467);    // "A dictionary contains more than 4095 elements!"
constexpr std::int32_t kErrArrayTooLarge = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 471);   // "An array contains more than 8191 elements!"
constexpr std::int32_t kErrLZWInlineImage = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 381);  // "LZW compressed inline image found!"
constexpr std::int32_t kErrFileContainsLayers = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 310);   // "File contains layers!"

static_assert(static_cast<std::uint32_t>(kErrArrayTooLarge) == 0xDFFFFE29u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrLZWInlineImage) == 0xDFFFFE83u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrFileContainsLayers) == 0xDFFFFECAu, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrTooFewXRefEntries) == 0xDFFFFF3Cu, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrEnumUndefined) == 0xF7FFFF16u, "error code layout");

// The largest number of indirect objects a file may hold.
constexpr std::int32_t kMaxIndirectObjects = 0x7FFFFF;

} // namespace Tarvoni
