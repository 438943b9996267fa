#pragma once
// Bridges from the engine's callbacks to the events of a document object.

#include <cstdint>

// The engine's error callback: raises the Error event of the document
// object given as user data and returns its result; without a handler the
// error goes to the standard error stream and the engine gets 0.
std::int32_t MyTErrorProc(const void* data, std::int32_t code, const char* message,
                          std::int32_t type);
