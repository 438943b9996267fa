/*
 * Turns each text run the rasterizer reports into a RasterShowText event on the host side.
 * EnableRasterShowText sets a flag and installs the bridge as the engine's hook. For each run the
 * bridge tests the flag, takes the latest document object, looks up its handler, converts
 * matrices, records and text into host objects and calls the handler. The flag is the state both
 * share: a missing handler clears it, and the next enabling sets it again.
 */
#include "classes/main/render/raster_text_bridge.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "classes/records/fonts/font_records.h"
#include "classes/main/main_class.h"
#include "classes/main/main_events.h"
#include "classes/records/matrix_records.h"
#include "host/host_arrays.h"
#include "host/held_host_objects.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "tarvoni/api/engine_font_records.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace {

// Read on the rendering thread, written on the host thread.
std::atomic<bool> gRasterShowTextEnabled{false};

// The cast reads the run's doubles as a TPDFMatrix, so they must lie in the order and number of
// that record's fields.
HostObject Matrix(const double* m) { return MatrixToHost(reinterpret_cast<const Tarvoni::TPDFMatrix*>(m)); }

// Gives one host object per text record, in the order of the run. Without records the array comes
// back empty, and without an array the loop does not start.
HostArray TextRecords(const Tarvoni::TRasterTextRun& run) {
  HostArray array = NewHostObjectArray(-1);
  for (std::uint32_t i = 0; array && run.Records && i < run.Count; ++i) {
    const Tarvoni::TTextRecord& r = run.Records[i];
    HostObject item =
        MakeHostTextRecordA(reinterpret_cast<const char*>(r.Text), static_cast<std::int32_t>(r.Length), r.Advance);
    HostObjectArray::Append(array, item);
    if (item) host::OMBRUnlockObject(item);  // the array keeps it
  }
  return array;
}

// The Unicode text of each record, through the font's own mapping; empty
// without a font.
HostArray UnicodeTexts(const Tarvoni::TRasterTextRun& run) {
  HostArray array = NewHostStringArray(-1);
  if (!array || !run.Font) return array;
  // One buffer serves all records of the run; clear keeps its memory, so later records seldom
  // allocate.
  std::vector<std::uint16_t> units(10);
  for (std::uint32_t i = 0; run.Records && i < run.Count; ++i) {
    const Tarvoni::TTextRecord& r = run.Records[i];
    units.clear();
    // Counts UTF-16 units. It stays 0 for a record without text, which still adds a string, so
    // that the array index keeps matching the record index.
    std::int32_t n = 0;
    if (r.Text && r.Length) {
      const auto translate = [&] {
        return Tarvoni::TranslateString2(run.Font, r.Text, r.Length, units.data(), std::uint32_t(units.size()));
      };
      // The first guess is two units per byte: 3 bytes give room for 6. If the translation reports
      // 8, the buffer grows to 8 and the text is translated again.
      units.resize(std::size_t(r.Length) * 2);
      n = translate();
      // A code can stand for several characters (a ligature's ToUnicode
      // entry): the buffer grows to the whole translation.
      if (n > 0 && std::size_t(n) > units.size()) {
        units.resize(std::size_t(n));
        n = translate();
      }
      if (n < 0) n = 0;
      // The second pass may report another count than the first; the cut keeps the string builder
      // from reading past the buffer.
      if (std::size_t(n) > units.size()) n = static_cast<std::int32_t>(units.size());
    }
    // The builder takes a length in bytes, so 5 units are passed as 10.
    HostString text = BuildHostString(units.data(), std::int64_t(n) * 2, HostEncoding::UTF16);
    HostStringArray::Append(array, text);
    if (text) host::OMBRUnlockString(text);
  }
  return array;
}

}  // namespace

void EnableRasterShowText() {
  // The flag is set before the hook is installed, so that the first run reported finds it on.
  gRasterShowTextEnabled = true;
  Tarvoni::SetRasterShowTextProc(&RasterShowTextBridge);
}

void RasterShowTextBridge(const Tarvoni::TRasterTextRun& run) {
  if (!gRasterShowTextEnabled) return;
  HostObject object = LastDocumentObject;
  if (!object) return;
  void* handler = FindEventHandler(object, kEventRasterShowText);
  if (!handler) {
    // The hook stays installed; later runs return at the flag test above without looking for a
    // handler again.
    gRasterShowTextEnabled = false;
    return;
  }
  try {
    // Holds the four converted values until the block ends, also when the handler throws.
    host::HeldObjects held;
    HostObject before = held.Hold(Matrix(run.MatrixBefore));
    HostObject after = held.Hold(Matrix(run.MatrixAfter));
    HostArray records = held.Hold(TextRecords(run));
    HostArray texts = held.Hold(UnicodeTexts(run));
    // The handler gets the font as a plain integer the size of a pointer, 0 when the run has no
    // font.
    const std::intptr_t fontRef = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(run.Font));
    CallEventHandler<void>(handler, object, nullptr, AfterHandler::Return, before, after, records, texts,
                           double(run.Width), run.Vertical, fontRef, double(run.TextScale));
  } catch (...) {
    // The rasterizer goes on with the page whatever the handler did.
  }
}
