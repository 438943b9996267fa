#pragma once
// The edit-text engine's hook before each piece of replacement text is
// written, as the event PrepareWrite of an edit-text object. The hook
// carries no object: the event goes to the edit-text object whose
// FindPattern or ReplacePattern ran last.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_operation_types.h"

// Set by FindPattern and ReplacePattern; an object being destroyed takes
// itself out, so that the bridge never reaches a freed object.
void SetCurrentEditText(HostObject object);
void ForgetCurrentEditText(HostObject object);

// The event row of TarvoniEditTextZVK's PrepareWrite.
OMBRevent* PrepareWriteEvent();

// Raises PrepareWrite for one piece; true when the handler took the piece
// over (the engine then does not write it). False without an object or a
// handler, and when the handler raised an exception.
bool PrepareWriteBridge(void* unused, const Tarvoni::TPDFMatrix& matrix, const std::uint16_t* text,
                        std::uint32_t length);
