// The character collection (Registry, Ordering, Supplement) of OpenType
// fonts whose CFF program is CID-keyed, noted while a font folder is read.
#include <cstdio>
#include <memory>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_font_stream.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

namespace {
// The collection is named at the start of the Top DICT, and the strings
// follow it closely: this much of the table is enough.
constexpr std::uint32_t kProbeBytes = 256 * 1024;
} // namespace

void CHostFontList::ReadCIDInfo(std::FILE* file, std::uint32_t offset, std::uint32_t length) {
  if (!m_Current || length < 4) return;
  const std::uint32_t n = length < kProbeBytes ? length : kProbeBytes;
  std::vector<std::uint8_t> data(n);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(data.data(), 1, n, file) != n) return;
  DRV_FONT::CFontStream stream;
  stream.AttachBuffer(data.data(), n);
  DRV_FONT::CCFF cff(&stream, nullptr);
  DRV_FONT::TCFFROS ros;
  bool found = false;
  // A damaged CFF table leaves the font without a collection; the sfnt
  // reader decides about the font itself when it is loaded.
  if (cff.ReadROS(ros, found) != 0 || !found) return;
  auto info = std::make_unique<THostCIDInfo>();
  info->Registry = ros.Registry;
  info->Ordering = ros.Ordering;
  info->CollectionKey = ros.Key;
  info->Supplement = ros.Supplement;
  m_Current->CIDInfo = std::move(info);
}

} // namespace Tarvoni
