#pragma once
// The reset-form and submit-form actions as the engine describes them. The
// field handles are the engine's field objects, owned by the document.

#include <cstdint>

namespace Tarvoni {

struct TPDFResetFormAction {
  std::int32_t StructSize;
  const void* const* Fields;  // FieldsCount field handles
  std::int32_t FieldsCount;
  std::uint8_t Include;       // the fields are the ones reset, else the ones kept
};

struct TPDFSubmitFormAction {
  std::int32_t StructSize;
  const char* CharSet;
  const void* const* Fields;  // FieldsCount field handles
  std::int32_t FieldsCount;
  std::int32_t Flags;
  const char* URL;
};

}  // namespace Tarvoni
