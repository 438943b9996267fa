#pragma once

// Error codes and small readers shared by the importers of colour
// resources.

#include <cstdint>
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {
namespace ResourceImport {

constexpr std::int32_t kErrColorSpace = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 153);  // "Error reading color space!"
constexpr std::int32_t kErrFunction = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 291);     // "Error reading PDF function!"
constexpr std::int32_t kErrInvalidRef = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 192);   // "Invalid object reference!"

// Colour spaces nest (Indexed bases, alternates, DeviceN colorants and
// process spaces) and functions nest (stitching); deeper values are damage
// or an attack.
constexpr int kMaxNesting = 12;

using NavImport::KeyIs;

inline const char* NameText(const CPDFParsedObj* node) {
  return node && node->Type() == potName ? static_cast<const CPDFParsedName*>(node)->Text : nullptr;
}

// True for keys that describe a stream's encoding rather than its content.
inline bool IsStreamKey(const CPDFParsedObj* entry) {
  return KeyIs(entry, "/Length") || KeyIs(entry, "/Filter") || KeyIs(entry, "/DecodeParms") ||
         KeyIs(entry, "/F") || KeyIs(entry, "/FFilter") || KeyIs(entry, "/FDecodeParms") || KeyIs(entry, "/DL");
}

}  // namespace ResourceImport
}  // namespace Tarvoni
