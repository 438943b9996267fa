// Fuzz target: a font file as the host font list reads it while scanning a
// font folder (table directory, names, style, collections), then filed,
// matched and listed.
#include <cstdint>
#include <cstdio>

#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tarvoni;
  if (size < 12 || size > (1u << 24)) return 0;
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!f) return 0;
  CHostFontList list;
  try {
    list.ReadFontFile(f, "/fuzz/font.ttf", static_cast<std::uint32_t>(size));
  } catch (const DOCDRV::CDrvException&) {
  }
  std::fclose(f);
  TSysFontInfo info{};
  info.StructSize = sizeof(info);
  std::int32_t handle = 0;
  for (int i = 0; i < 64; ++i) {
    handle = list.GetSysFontInfo(handle, 0x00020103, &info);
    if (handle == 0) break;
  }
  for (const auto& head : list.List(fbtTrueType).Heads) {
    bool inexact = false;
    CHostFontList::SelectFamilyRecord(head.get(), 700u << 20 | 1, 700, inexact);
    CHostFontList::FindHostFamily(list.List(fbtTrueType), 0, head->PostScriptKeys[0], 1);
  }
  return 0;
}
