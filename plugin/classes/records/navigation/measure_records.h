#pragma once
// Viewport, measure, number-format and point-data records: new host objects
// from the engine's records. Each gives nil for a null record or handle.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_measure_types.h"
#include "tarvoni/api/pdf_operation_types.h"

HostObject MakeHostViewport(const Tarvoni::TPDFViewport* record);
HostObject MakeHostMeasure(const Tarvoni::TPDFMeasure* record);
HostObject MakeHostNumberFormat(const Tarvoni::TPDFNumberFormat* record);
HostObject MakeHostPointData(const char* name, const float* values, std::uint32_t count);
// New objects read from the engine's measure, number-format and point-data
// objects by handle (handles of a record the engine just filled); nil for a
// null handle or one the engine cannot read.
HostObject MeasureToHost(const void* handle);
HostObject NumberFormatToHost(Tarvoni::TNumberFormatHandle handle);
HostObject MakeHostPointDataDictionary(const void* handle);
// A host object array of number formats; nil for no handles or count 0.
HostArray MakeHostNumberFormatArray(const Tarvoni::TNumberFormatHandle* handles, std::uint32_t count);
// A host Single array with a copy of the values; nil for none.
HostArray MakeHostSingleArray(const float* values, std::uint32_t count);
