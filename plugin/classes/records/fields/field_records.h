#pragma once
// Form-field records: new host objects from the engine's records, and the
// barcode parameters for the engine.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_field_types.h"

// Nil for a null record.
HostObject MakeHostField(const Tarvoni::TPDFField* record);
HostObject MakeHostChoiceValue(const Tarvoni::TPDFChoiceValue* record);
HostObject MakeHostBarcode(const Tarvoni::TPDFBarcode* record);
// Fills the engine's barcode record from a TarvoniBarcodeZVK. The caption and
// symbology views the record points to stay with the barcode object until
// its next use or its end.
void BarcodeToRecord(HostObject barcode, Tarvoni::TPDFBarcode* record);
HostObject MakeHostSigDict(const Tarvoni::TPDFSigDict* record);
// Fills the record (size set) from a barcode object: 0 for nil (record
// untouched), else 1. Its texts are views the object keeps until the next
// conversion or its end.
std::int32_t BarcodeToEngine(HostObject object, Tarvoni::TPDFBarcode* record);
