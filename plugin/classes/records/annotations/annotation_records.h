#pragma once
// Annotation records: new host objects from the engine's annotation records,
// and the line-annotation parameters for the engine.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_annotation_types.h"

// Nil for a null record.
HostObject MakeHostAnnotation(const Tarvoni::TPDFAnnotation* record);
HostObject MakeHostAnnotationEx(const Tarvoni::TPDFAnnotationEx* record);
// Fills the record: 0 for nil (record untouched), else 1.
std::int32_t LineAnnotParameterToEngine(HostObject object, Tarvoni::TLineAnnotParms* record);
