#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace DRV_FONT {

// Engine error codes raised by the font-program readers and writers and by
// the CMap layer. Each is the negated category bit ORed with the message
// number of the engine's message table.
constexpr std::int32_t E_ERR_READING_TRUETYPE = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 127);   // "Error reading TrueType font!"
constexpr std::int32_t E_CMAP_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 128);   // "CMAP table not found!"
constexpr std::int32_t E_LOCA_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 129);   // "LOCA table not found!"
constexpr std::int32_t E_POST_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 130);   // "POST table not found!"
constexpr std::int32_t E_NAME_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 131);   // "Name table not found!"
constexpr std::int32_t E_ERR_READING_NAME_TABLE = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 132); // "Error reading name table!"
constexpr std::int32_t E_MAXP_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 134);   // "MAXP table not found!"
constexpr std::int32_t E_HEAD_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 135);   // "HEAD table not found!"
constexpr std::int32_t E_HHEA_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 136);   // "HHEA table not found!"
constexpr std::int32_t E_GLYF_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 137);   // "GLYF table not found!"
constexpr std::int32_t E_INVALID_HMTX_TABLE = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 342);     // "Font contains an invalid hmtx table!"
constexpr std::int32_t E_CFF_TABLE_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 398);    // "CFF table not found!"
constexpr std::int32_t E_INVALID_FONT_INDEX = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 414);     // "Invalid font index!"

constexpr std::int32_t E_CJK_NOT_SUPPORTED_BY_FONT = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 202); // "This is a CJK font that does not support the selected code page!"
constexpr std::int32_t E_CJK_ENCODING_NOT_SUPPORTED = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 205); // "Selected CJK encoding is not supported by this font!"
constexpr std::int32_t E_TABLE_TOO_SHORT = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 206);        // "TrueType table is shorter than expected!"

constexpr std::int32_t E_CANNOT_OPEN_FILE = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106);        // "Cannot open file!"
constexpr std::int32_t E_ERR_READING_FILE = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 162);        // "Error reading file!"
constexpr std::int32_t E_ERR_READING_FONT = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293);        // "Error reading font!"
constexpr std::int32_t E_ERR_LOADING_CMAP = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 402);        // "Error loading CMap file!"
constexpr std::int32_t E_BASE_CMAP_NOT_FOUND = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 404);     // "Required base cmap file not found!"
constexpr std::int32_t E_REARRANGEDFONT_IN_CMAP = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 405);  // "The ~rearrangedfont operator is not permitted..."
constexpr std::int32_t E_USEMATRIX_IN_CMAP = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 406);       // "The ~usematrix operator is not permitted..."
constexpr std::int32_t E_GLYPH_TABLE_DAMAGED = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 446);     // "Cannot load TrueType glyph. Glyph table is damaged!"

static_assert(static_cast<std::uint32_t>(E_ERR_READING_TRUETYPE) == 0xEFFFFF81u, "error code layout");
static_assert(static_cast<std::uint32_t>(E_TABLE_TOO_SHORT) == 0xF7FFFF32u, "error code layout");
static_assert(static_cast<std::uint32_t>(E_ERR_LOADING_CMAP) == 0xBFFFFE6Eu, "error code layout");
static_assert(static_cast<std::uint32_t>(E_ERR_READING_FONT) == 0xBFFFFEDBu, "error code layout");

[[noreturn]] inline void Throw(std::int32_t code) { throw DOCDRV::CDrvException(code); }

} // namespace DRV_FONT
