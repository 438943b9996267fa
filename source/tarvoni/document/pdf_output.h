#pragma once

#include <cstdint>

#include "foundation/drv_stream.h"

namespace Tarvoni {

// Small writing helpers shared by every object writer. A failed write of the
// output ends the whole write-out: the stream's error code is thrown as an
// engine exception and reported by the close step.

void PutBytes(DOCDRV::CStream& out, const void* bytes, std::uint32_t count);

template <std::uint32_t N>
inline void Put(DOCDRV::CStream& out, const char (&literal)[N]) {
  PutBytes(out, literal, N - 1);
}
void PutText(DOCDRV::CStream& out, const char* text);

// Formats through the engine's formatter (%d %u %f %R %n %s ...) into a
// 512-byte scratch buffer and writes the result.
void PutF(DOCDRV::CStream& out, const char* format, ...);

// A name of `length` bytes (its "/" not included) as "/" and the bytes,
// every one that is not a regular character written as #xx; names of any
// length are written whole.
void PutName(DOCDRV::CStream& out, const char* name, std::uint32_t length);

// ">>\rendobj\r": the end of every dictionary object.
void WriteDictEnd(DOCDRV::CStream& out);
// "\rendobj\r": the end of an object whose value is not a dictionary.
void WriteObjEnd(DOCDRV::CStream& out);

} // namespace Tarvoni
