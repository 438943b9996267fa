#pragma once
// Graphics-state, optimisation and print-settings records and their
// conversions to and from the engine's records.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_operation_types.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/document/pdf_ext_gstate.h"

// The engine record of an extended graphics state to create; all zero for nil.
Tarvoni::TPDFExtGState ExtGStateToEngine(HostObject object);
// New host objects; nil for a null record.
HostObject MakeHostExtGState2(const Tarvoni::TPDFExtGState2* record);
HostObject MakeHostPrintSettings(const Tarvoni::TPDFPrintSettingsRecord* record);
// Copies the parameters into the record: 0 for nil (record untouched), else 1.
std::int32_t OptimizeParamsToEngine(HostObject object, Tarvoni::TOptimizeParams* record);

// The instance data of a parse-interface object: the document whose
// ParseContent call last used it, and that document's engine.
struct ParseInterfaceData {
  HostObject document;  // not held: the parse runs inside the document's call
  void* engine;
};
// Null for nil or an object of another class.
ParseInterfaceData* ParseInterfaceRecord(HostObject object);
