/*
 * Helpers through which document code reads names and page indexes, writes escaped names, and
 * decodes or replaces stream data. The stream functions share one rule: an opaque stream adds
 * nothing to a decode target. Failures while writing filters are thrown as exceptions.
 */
#include "tarvoni/document/pdf_object_access.h"

#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_page_ref.h"

namespace Tarvoni {

namespace {
// '#' is in the list because it introduces an escape itself: a literal one is written as #23.
bool IsNameDelimiter(unsigned char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': case '#':
      return true;
    default:
      // Bytes above 0x80 are escaped; 0x80 itself stays as it is.
      return c <= 0x20 || c > 0x80;
  }
}

bool IsContentSpace(std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
} // namespace

const char* CurrentName(const DOCDRV::CBaseResource* resource) noexcept {
  return resource ? resource->ListedName() : nullptr;
}

void ClearExtraKeys(DOCDRV::CBaseObject* object) {
  object->ForgetExtraKeys();
}

std::int32_t PageRefIndex(const DOCDRV::CBaseObject* pageRef) {
  // Page references are made by the importer, which records the index.
  const auto* ref = dynamic_cast<const CPDFPageRef*>(pageRef);
  // The cast also yields null for a null pointer or an object of another class, and both give -1.
  return ref ? ref->PageIndex : -1;
}

void WriteNameBytes(DOCDRV::CStream& out, const char* bytes, std::uint32_t length) {
  char chunk[600];
  std::uint32_t used = 0;
  chunk[used++] = '/';
  for (std::uint32_t i = 0; i < length; ++i) {
    // One byte needs up to three characters. At 596 used there is still room, ending at 599 of
    // 600; above that the chunk is written out first, so names may have any length.
    if (used > sizeof(chunk) - 4) {
      PutBytes(out, chunk, used);
      used = 0;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (IsNameDelimiter(c)) {
      static const char kHex[] = "0123456789ABCDEF";
      // The high half of the byte comes first: '(' is 0x28 and becomes "#28".
      chunk[used++] = '#';
      chunk[used++] = kHex[c >> 4];
      chunk[used++] = kHex[c & 0xF];
    } else {
      chunk[used++] = static_cast<char>(c);
    }
  }
  PutBytes(out, chunk, used);
}

bool StreamIsEncoded(DOCDRV::CStreamObj* stream) {
  // Data still waiting in an input file counts as encoded until its filters
  // were applied.
  if (stream->GetSource()) return true;
  // Reached only without a source, so the filters of data still in an input file are left
  // untouched.
  return stream->RemoveNullFilters();
}

void StreamDecodeInto(DOCDRV::CStreamObj* stream, DOCDRV::CStream& target) {
  if (StreamIsOpaque(stream)) return;
  stream->DecodeInto(target, false, nullptr);
}

void StreamDecodeJoined(DOCDRV::CStreamObj* stream, DOCDRV::CStream& target) {
  // Tested here as well as in StreamDecodeInto, so that a skipped stream leaves no stray line end
  // behind.
  if (StreamIsOpaque(stream)) return;
  // Without the line end, "Q" followed by "q" would read as the single token "Qq".
  if (target.GetSize() > 0 && !IsContentSpace(target.LastByte())) Put(target, "\n");
  StreamDecodeInto(stream, target);
}

void StreamWriteFilters(DOCDRV::CStreamObj* stream, DOCDRV::CStream& out) {
  const std::int32_t result = DOCDRV::WriteFilterArray(stream->Filters(), out, stream->GetSource() != nullptr);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

void StreamTakeData(DOCDRV::CStreamObj* stream, DOCDRV::CStream& buffer) {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  buffer.DetachBuffer(data, size);
  buffer.SetPosition(0);
  // Has to come before AdoptBuffer: the old filters do not describe the new bytes, and freeing
  // later would drop the data just taken over.
  stream->FreeBuffer();  // also drops the filter chain
  stream->AdoptBuffer(&data, size);
}

} // namespace Tarvoni
