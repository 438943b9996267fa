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
constexpr std::int32_t kScanlineTooShort = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 435); // "Scanline length is too short for the specified pixel format!"
constexpr std::int32_t kNullFileHandle = MakeErrCode(DOCDRV::E_FATAL_ERROR, 1104);
constexpr std::int32_t kNotImplemented = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 1108);    // "This function is not implemented!"
// Codes that operations of many areas report; a source names the ones it
// uses with a using-declaration, so sources compiled in one batch share them.
constexpr std::int32_t kNoActiveFont = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 101);       // "No active font!"
constexpr std::int32_t kFontNotFound = MakeErrCode(DOCDRV::E_WARNING, 116);            // "Font not found!"
constexpr std::int32_t kNullString = MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);          // "String value cannot be NULL!"
constexpr std::int32_t kFileTooShort = MakeErrCode(DOCDRV::E_FILE_ERROR, 160);         // "File size is shorter than expected!"
constexpr std::int32_t kErrNoImportFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 187);      // "No open import file!"
constexpr std::int32_t kCanceled = MakeErrCode(DOCDRV::E_WARNING, 216);                // "Operation canceled!"
constexpr std::int32_t kTooSmall = MakeErrCode(DOCDRV::E_VALUE_ERROR, 227);            // "The field width or height is too small!"
constexpr std::int32_t kBadColorSpace = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);      // "Invalid base or alternate color space!"
constexpr std::int32_t kUnknownError = kUnknown;
constexpr std::int32_t kOpenPath = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 123);          // "Open path found! ..."
constexpr std::int32_t kTextInOpenPath = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 299);    // "Open path found! Text cannot be drawn ..."
constexpr std::int32_t kComponentCount = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 387);    // "Number of components does not match ..."
constexpr std::int32_t kMissingGlyphs = MakeErrCode(DOCDRV::E_WARNING, 400);          // "Font: "%s" %d Glyphs not found!"
constexpr std::int32_t kErrStructSize = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408);      // "Structure size must be set to sizeof(StructureName)!"
constexpr std::int32_t kFontSizeNotPositive = MakeErrCode(DOCDRV::E_VALUE_ERROR, 112);  // "Font size must be greater zero!"
constexpr std::int32_t kBufferTooShort = MakeErrCode(DOCDRV::E_VALUE_ERROR, 149);       // "Buffer length is shorter than expected!"
constexpr std::int32_t kStackNotInitialized = MakeErrCode(DOCDRV::E_VALUE_ERROR, 231);  // "Stack is not initialized!"
constexpr std::int32_t kErrNoImageOutput = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 369);    // "No image in memory! ..."
constexpr std::int32_t kTooManyNested = MakeErrCode(DOCDRV::E_FILE_ERROR, 430);         // "Too many nested marked content operators!"
constexpr std::int32_t kFontNameNotFoundA = MakeErrCode(DOCDRV::E_WARNING, 452);        // "Font "%s" not found!"
constexpr std::int32_t kFontNameNotFoundW = MakeErrCode(DOCDRV::E_WARNING, 453);        // "Font "%S" not found!" (UTF-16 name)

// The fatal form of a code: errors while a file is written end the document.
constexpr std::int32_t MadeFatal(std::int32_t code) {
  return static_cast<std::int32_t>(0u - ((0u - static_cast<std::uint32_t>(code)) | DOCDRV::E_FATAL_ERROR));
}
} // namespace EngineErr

// Flags of engine settings and arguments that several operation areas test.
namespace EngineFlags {
constexpr std::uint32_t gfAnsiStringIsUTF8 = 0x20;   // graphics flag: 8-bit text arguments are UTF-8
constexpr std::uint32_t kZUGFeRDMask = 0x70000;      // the ZUGFeRD bits of the document settings
constexpr std::int32_t kPageIndexBit = 0x40000000;   // a field index counts on the page, not in the document
} // namespace EngineFlags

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
