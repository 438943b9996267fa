// Fuzz target: a CMap program parsed, queried and written back as a
// ToUnicode CMap.
#include <cstdint>

#include "font/drv_cmap_parser.h"
#include "font/drv_font_output.h"
#include "font/drv_font_stream.h"
#include "foundation/drv_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace DRV_FONT;
  if (size > (1u << 22)) return 0;
  CCMapParser cmap;
  CFontStream stream;
  stream.AttachBuffer(data, static_cast<std::uint32_t>(size));
  try {
    // Both flags come from the input length, so no byte of the program is spent on them: 21 bytes
    // sets both, 14 only the first.
    cmap.ParseCMap(nullptr, stream, size % 7 == 0, size % 3 == 0);
    std::uint32_t cid = 0;
    // The step is whatever DecodeCode returns, so codes of different lengths are read back to
    // back; none starts past byte 63.
    for (std::size_t i = 0; i < size && i < 64; i += cmap.DecodeCode(data + i, static_cast<std::int32_t>(size - i), cid)) {
    }
    std::uint16_t units[32];
    cmap.LookupUnicodeStr(0x20, units);
    cmap.FindSpaceCode();
    CFontOutput out;
    cmap.WriteToUnicodeCMap(out);
  } catch (const DOCDRV::CDrvException&) {
  }
  return 0;
}
