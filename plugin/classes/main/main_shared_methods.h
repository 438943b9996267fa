#pragma once
// The shared (class) methods of the main document class: packing and
// unpacking of the engine's colour and font-style values, which host
// programs need without a document object, and the few engine services
// that need none either.

#include "host/class_definition.h"
#include "host/host_types.h"

// The shared property TarvoniVersion and the shared method
// GetTarvoniVersion: the engine's version text.
HostString TarvoniVersionGetter();

// The rows of the shared-method table, in registration order.
OMBRmethodDefinition* MainClassSharedMethods();
HostWord MainClassSharedMethodCount();
