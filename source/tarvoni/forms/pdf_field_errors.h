#pragma once
// Engine error codes of the form-field operations.

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

namespace FieldErr {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kNoOpenPage = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100);       // "No open page!"
constexpr std::int32_t kOutOfMemory = MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);       // "Out of memory!"
constexpr std::int32_t kInvalidValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);      // "Invalid value!"
constexpr std::int32_t kInvalidHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);     // "Invalid handle!"
constexpr std::int32_t kCodePage = MakeErrCode(DOCDRV::E_VALUE_ERROR, 141);          // "Code page is not supported!"
constexpr std::int32_t kNullString = MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);        // "String value cannot be NULL!"
constexpr std::int32_t kColorSpace = MakeErrCode(DOCDRV::E_VALUE_ERROR, 153);        // "Error reading color space!"
constexpr std::int32_t kNoParent = MakeErrCode(DOCDRV::E_VALUE_ERROR, 217);          // "Parent field does not exist!"
constexpr std::int32_t kKindMismatch = MakeErrCode(DOCDRV::E_VALUE_ERROR, 218);      // "The Parent and child field type must be the same!"
constexpr std::int32_t kEmptyName = MakeErrCode(DOCDRV::E_VALUE_ERROR, 220);         // "The field name cannot be an empty string!"
constexpr std::int32_t kEmptyExpValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 222);     // "The export value cannot be an empty string!"
constexpr std::int32_t kSymbolFont = MakeErrCode(DOCDRV::E_VALUE_ERROR, 223);        // "Form fields do not support symbol fonts!"
constexpr std::int32_t kTooSmall = MakeErrCode(DOCDRV::E_VALUE_ERROR, 227);          // "The field width or height is too small!"
constexpr std::int32_t kNotTextField = MakeErrCode(DOCDRV::E_VALUE_ERROR, 228);      // "Field must be a text field handle!"
constexpr std::int32_t kNullPointer = MakeErrCode(DOCDRV::E_VALUE_ERROR, 232);       // "Pointer cannot be NULL!"
constexpr std::int32_t kEnumUndefined = MakeErrCode(DOCDRV::E_VALUE_ERROR, 234);     // "Enum constant is not defined!"
constexpr std::int32_t kInvalidFieldHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 247); // "Invalid field handle!"
constexpr std::int32_t kWrongFieldType = MakeErrCode(DOCDRV::E_VALUE_ERROR, 242);    // "Operation or property is not defined for the selected field type!"
constexpr std::int32_t kTransparentText = MakeErrCode(DOCDRV::E_VALUE_ERROR, 244);   // "The text color must not be transparent!"
constexpr std::int32_t kDuplicateValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 246);    // "Duplicate value!"
constexpr std::int32_t kValueIndex = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 269);       // "Value index does not exist!"
constexpr std::int32_t kPeriodInName = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 278);     // "A field name must not contain a period character (.)!"
constexpr std::int32_t kBadColorSpace = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);    // "Invalid base or alternate color space!"
constexpr std::int32_t kXFAForm = MakeErrCode(DOCDRV::E_WARNING, 361);               // "XFA Forms cannot be edited with Tarvoni!"
constexpr std::int32_t kComboNotEditable = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 447); // "Combo box is not editable. ..."
} // namespace FieldErr

} // namespace Tarvoni
