#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

// Engine error codes of the bookmark, action and destination operations.
namespace NavErr {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kNullString = MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);       // "String value cannot be NULL!"
constexpr std::int32_t kNoParent = MakeErrCode(DOCDRV::E_VALUE_ERROR, 197);         // "Parent bookmark does not exist!"
constexpr std::int32_t kInvalidActionHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 235);
constexpr std::int32_t kInvalidObjectHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 236);
constexpr std::int32_t kEventUndefined = MakeErrCode(DOCDRV::E_VALUE_ERROR, 237);
constexpr std::int32_t kNotJavaScript = MakeErrCode(DOCDRV::E_VALUE_ERROR, 238);
constexpr std::int32_t kInvalidObjectType = MakeErrCode(DOCDRV::E_VALUE_ERROR, 240);
constexpr std::int32_t kDuplicateScriptName = MakeErrCode(DOCDRV::E_VALUE_ERROR, 243);
constexpr std::int32_t kInvalidFieldHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 247);
constexpr std::int32_t kInvalidActionIndex = MakeErrCode(DOCDRV::E_VALUE_ERROR, 255);
constexpr std::int32_t kDuplicateDest = MakeErrCode(DOCDRV::E_WARNING, 348);         // "... already a destination with this name!"
constexpr std::int32_t kParentIsChild = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 466);   // "The parent bookmark is already a child ..."
constexpr std::int32_t kStructSize = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408);
// Refused chain: the action is already in the chain or would close a cycle
// ("An action for the specified event is already defined!").
constexpr std::int32_t kActionInChain = MakeErrCode(DOCDRV::E_VALUE_ERROR, 239);
} // namespace NavErr

// Object types of the action operations (host constants ot*).
enum TObjType : std::int32_t {
  otActionObj = 0, otAnnotationObj = 1, otBookmarkObj = 2, otCatalogObj = 3, otFieldObj = 4, otPageObj = 5,
  otPageLinkObj = 6,
};

// Parent flags of the bookmark operations.
constexpr std::int32_t BMK_INSERT = 0x20000000;
constexpr std::int32_t BMK_ADD_CHILDREN = 0x40000000;

} // namespace Tarvoni
