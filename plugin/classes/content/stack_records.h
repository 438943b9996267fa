#pragma once
// The content stack object (TarvoniStackZVK): the engine's text-stack
// record through which the main class walks and edits page text.

#include "host/host_types.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

// The record a stack object holds; null for nil or when it holds none.
Tarvoni::TPDFStack* HostStackRecord(HostObject stack);
