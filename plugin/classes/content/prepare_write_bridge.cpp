/*
 * Passes a piece of replacement text from the engine to the PrepareWrite handler of the current
 * edit-text object, which is held in one file-wide variable. The bridge finds the handler, builds
 * a string and a matrix object for it and gives back its answer; a missing object, a missing
 * handler or an exception answers false.
 */
#include "classes/content/prepare_write_bridge.h"

#include "classes/records/matrix_records.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

namespace {

// Plain variable: the engine calls the bridge on the host's thread.
HostObject gCurrentEditText = nullptr;

OMBRevent gPrepareWriteEvent = {"PrepareWrite(M as TarvoniMatrixZVK, text as string) as boolean", 0, {}};

}  // namespace

void SetCurrentEditText(HostObject object) { gCurrentEditText = object; }

void ForgetCurrentEditText(HostObject object) {
  // Destroying an object that is not the current one must leave the registration of the current
  // one alone.
  if (gCurrentEditText == object) gCurrentEditText = nullptr;
}

OMBRevent* PrepareWriteEvent() { return &gPrepareWriteEvent; }

bool PrepareWriteBridge(void*, const Tarvoni::TPDFMatrix& matrix, const std::uint16_t* text, std::uint32_t length) {
  HostObject object = gCurrentEditText;
  if (!object) return false;
  void* handler = host::GetEventInstance(object, &gPrepareWriteEvent);
  if (!handler) return false;
  HostString piece = nullptr;
  HostObject m = nullptr;
  bool result = false;
  try {
    // The length counts 16-bit units and the builder takes bytes, so 5 units become 10; widening
    // first keeps the doubling from overflowing 32 bits.
    piece = BuildHostString(text, std::int64_t(length) * 2, HostEncoding::UTF16);
    m = MatrixToHost(&matrix);
    using Handler = bool (*)(HostObject, HostObject, HostString);
    result = reinterpret_cast<Handler>(handler)(object, m, piece);
  } catch (...) {
    result = false;
  }
  // Reached after an exception too, since the catch does not return; whichever of the two was
  // built is released here.
  if (piece) host::OMBRUnlockString(piece);
  if (m) host::OMBRUnlockObject(m);
  return result;
}
