#pragma once
// The full form-field record and the form actions that name fields: new host
// objects from the engine's records, with the kids, fonts, barcode
// parameters and signature dictionary the records refer to by handle.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_form_action_types.h"
#include "tarvoni/fonts/pdf_font_records.h"

// How the handles of a field record are read: each reader fills the record
// (its size word set where it has one) for a handle and returns 1, or 0
// when it cannot. A null reader reads nothing. Every handle is read while
// the object is made, while the engine's record is fresh: the objects keep
// no handle.
struct FieldExReaders {
  std::int32_t (*ReadField)(const void* field, Tarvoni::TPDFFieldEx* record);
  std::int32_t (*ReadBarcode)(const void* barcode, Tarvoni::TPDFBarcode* record);
  std::int32_t (*ReadSigDict)(const void* signature, Tarvoni::TPDFSigDict* record);
  std::int32_t (*ReadFontObj)(const void* font, Tarvoni::TPDFFontObj* record);
  std::int32_t (*ReadFontInfo)(const void* font, Tarvoni::TPDFFontInfo* record);
};

// Most kids or fields a record object holds, and the deepest nesting of kids
// converted: deeper kids (a cycle among the engine's fields, say) stay nil.
constexpr std::int32_t kMaxFieldHandles = 1 << 16;
constexpr std::int32_t kMaxFieldDepth = 32;

// A new TarvoniFieldExZVK; nil for a null record or a size word that is no
// version's. Fields a smaller version lacks stay 0 or nil.
HostObject MakeHostFieldEx(const Tarvoni::TPDFFieldEx* record, const FieldExReaders* readers);
HostObject MakeHostResetFormAction(const Tarvoni::TPDFResetFormAction* record, const FieldExReaders* readers);
HostObject MakeHostSubmitFormAction(const Tarvoni::TPDFSubmitFormAction* record, const FieldExReaders* readers);
