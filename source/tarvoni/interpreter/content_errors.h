#pragma once

// Engine error codes of the content-stream interpreter and its receivers.

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

// "Content stream contains undefined operators!"
constexpr std::int32_t kErrUndefinedOperator = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 230);
// "Content stream contains unbalanced save/restore operators!"
constexpr std::int32_t kErrUnbalancedSave = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 229);
// "Number of operants does not match with operator!"
constexpr std::int32_t kErrOperandCount = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 429);
// "Too many nested marked content operators!"
constexpr std::int32_t kErrMarkedContentDepth = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 430);
// "Content stream contains a damaged or invalid inline image!"
constexpr std::int32_t kErrDamagedInlineImage = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 439);
// "Missing font resource!" when errors are not ignored.
constexpr std::int32_t kErrMissingFont = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 445);
// "Resource object not found!"
constexpr std::int32_t kErrResourceNotFound = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 297);
// "Invalid inline color space found!"
constexpr std::int32_t kErrInlineColorSpace = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 298);
// "Image stream uses an unknown filter!"
constexpr std::int32_t kErrUnknownImageFilter = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 292);
// "Enum constant is not defined!"
constexpr std::int32_t kErrContentEnum = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 234);
// "Object exceeds maximum recursion depth!": forms, patterns and glyph
// procedures nested deeper than CPDFParser::kMaxNesting.
constexpr std::int32_t kErrNestingTooDeep = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 444);
// "Content stream exceeds nested graphic states limit!": more saved states
// than CBaseAdaptor::kMaxSavedStates. Reading content for drawing or for a
// receiver reports it as a file error: a fatal error would free the
// caller's document because one page it only reads is hostile, and the
// renderer draws what comes before the limit. Conversions, which must
// refuse such content, raise it fatal (below).
constexpr std::int32_t kErrTooManySavedStates = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 384);

// "A number value in content stream exceeds PDF limits!": a conversion to
// PDF/A-1 met a position beyond 32767.
constexpr std::int32_t kErrContentNumberLimit = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 382);
// "Content stream exceeds nested graphic states limit!": a conversion met
// q nested deeper than PDF/A allows.
constexpr std::int32_t kErrContentSaveLimit = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 384);

// "The use of PostScript XObjects is prohibited in PDF/A!": a conversion
// met a PostScript XObject it was not asked to delete.
constexpr std::int32_t kErrContentPostScript = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 388);
// "The Interploate key of an inline image is set to true!": a conversion
// met an inline image that asks for interpolation.
constexpr std::int32_t kErrContentInterpolation = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 311);

static_assert(static_cast<std::uint32_t>(kErrContentNumberLimit) == 0xDFFFFE82u, "error code layout");
// "Missing glyph!": a conversion met a glyph the font lacks in text whose
// moves it cannot keep without that glyph.
constexpr std::int32_t kErrContentMissingGlyph = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 309);

// "Stack overflow!": content re-written by Optimize or a conversion draws
// forms nested deeper than the re-writer follows.
constexpr std::int32_t kErrFormsTooDeep = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);

static_assert(static_cast<std::uint32_t>(kErrFormsTooDeep) == 0xEFFFFED0u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrContentPostScript) == 0xDFFFFE7Cu, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrContentInterpolation) == 0xDFFFFEC9u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrContentMissingGlyph) == 0xDFFFFECBu, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrContentSaveLimit) == 0xDFFFFE80u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrUndefinedOperator) == 0xF7FFFF1Au, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrUnbalancedSave) == 0xF7FFFF1Bu, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrOperandCount) == 0xBFFFFE53u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrMarkedContentDepth) == 0xBFFFFE52u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrDamagedInlineImage) == 0xBFFFFE49u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrMissingFont) == 0xBFFFFE43u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrResourceNotFound) == 0xBFFFFED7u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrInlineColorSpace) == 0xBFFFFED6u, "error code layout");
static_assert(static_cast<std::uint32_t>(kErrUnknownImageFilter) == 0xBFFFFEDCu, "error code layout");

} // namespace Tarvoni
