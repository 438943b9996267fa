// Pattern dictionaries (patterns cut from one collective bitmap) and
// halftone regions (a gray-scale grid whose values select patterns).
#include <algorithm>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"

namespace DOCDRV {

namespace {

// What one grid cell costs of its region's compose budget at least: a
// hostile grid of billions of cells would otherwise run on for long.
// The floor lets a region hold about one cell per pixel.
constexpr std::uint64_t kMinCellCost = 16;
} // namespace

void CJB2Decoder::ReadPatternDict(const TJB2SegHeader& header) {
  const std::uint8_t flags = ReadU8();
  const bool mmr = flags & 1;
  const std::int32_t templ = (flags >> 1) & 3;
  const std::int32_t width = ReadU8(), height = ReadU8();
  const std::uint32_t grayMax = ReadU32();
  // The patterns side by side form one generic region, at most 65535 pixels
  // wide, so a dictionary holds at most 65535 patterns. Patterns of no width
  // or height are empty (they draw nothing) but are held to the same count:
  // nothing else bounds it, and the data states it as it likes. Both are
  // checked before any pattern is made.
  const std::uint64_t collectiveWidth = (std::uint64_t(grayMax) + 1) * static_cast<std::uint64_t>(width);
  if (collectiveWidth > 65535 || grayMax >= 65535) Fail();
  std::int32_t at[8] = {-width, 0, -3, -1, 2, -2, -2, -2};
  if (!mmr) {
    PrepareContexts(m_GB, kGenericContexts[templ]);
    StartArith();
  }
  const std::int32_t length = header.DataLength > 7 ? header.DataLength - 7 : 0;
  std::unique_ptr<CJB2Bitmap> collective = DecodeGenericRegion(
      mmr, length, static_cast<std::int32_t>(collectiveWidth), height, templ, false, false, nullptr, at);
  if (Aborted()) return;
  std::unique_ptr<CJB2Pattern> dict(new CJB2Pattern(header.Number));
  dict->AllocPatterns(grayMax + 1);
  for (std::uint32_t g = 0; g <= grayMax; ++g)
    dict->Patterns[g] = collective->Extract(static_cast<std::int32_t>(g) * width, 0, width, height);
  m_Segments.Add(std::move(dict));
}

void CJB2Decoder::ReadHalftoneRegion(const TJB2SegHeader& header, bool immediate) {
  const TJB2RegionInfo info = ReadRegionInfo();
  const std::uint8_t flags = ReadU8();
  const bool mmr = flags & 1;
  const std::int32_t templ = (flags >> 1) & 3;
  const bool enableSkip = (flags >> 3) & 1;
  const std::int32_t combop = (flags >> 4) & 7;
  const bool defPixel = (flags >> 7) & 1;
  const std::uint32_t gridW = ReadU32(), gridH = ReadU32();
  const std::int32_t gridX = static_cast<std::int32_t>(ReadU32()), gridY = static_cast<std::int32_t>(ReadU32());
  const std::int32_t stepX = ReadU16(), stepY = ReadU16();
  if (info.Width == 0 || info.Height == 0 || gridW == 0 || gridH == 0 || header.ReferredCount != 1) Fail();
  const CJB2Segment* s = FindSegment(header.Referred[0]);
  if (!s || s->GetKind() != CJB2Segment::kPattern) Fail();
  const auto* dict = static_cast<const CJB2Pattern*>(s);
  const std::uint32_t patterns = dict->Count;
  if (patterns == 0 || !dict->Patterns[0]) Fail();
  const std::int32_t patW = dict->Patterns[0]->Width, patH = dict->Patterns[0]->Height;
  std::uint32_t bitsPerPixel = 0;
  while ((std::uint64_t(1) << bitsPerPixel) < patterns) ++bitsPerPixel;
  const std::uint64_t cells = std::uint64_t(gridW) * gridH;
  // Bitplanes are generic regions, which are at most 65535 pixels wide.
  if (bitsPerPixel > 0 && (gridW > 65535 || gridH > 65535)) Fail();

  std::unique_ptr<CJB2Bitmap> region(new CJB2Bitmap(info.Width, info.Height));
  region->AllocData();
  // Every cell costs at least kMinCellCost: a grid that cannot fit its
  // region's budget fails before its planes are decoded. The budget (at
  // most 2^32) keeps the cell count, and so each side of the grid, within
  // 2^28, and the gray values (2 bytes each) to at most one per pixel of
  // the region, which its page holds.
  const std::uint64_t budget = region->ComposeBudget();
  if (cells > budget / kMinCellCost) Fail();
  region->Fill(defPixel ? 0xFF : 0x00);
  if (!mmr) {
    PrepareContexts(m_GB, kGenericContexts[templ]);
    StartArith();
  }

  const std::int32_t gw = static_cast<std::int32_t>(gridW), gh = static_cast<std::int32_t>(gridH);
  // Cell positions in 1/256 pixel; 64-bit so that hostile grids cannot overflow.
  auto cellX = [&](std::int64_t mg, std::int64_t ng) { return (gridX + mg * stepY + ng * stepX) >> 8; };
  auto cellY = [&](std::int64_t mg, std::int64_t ng) { return (gridY + mg * stepX - ng * stepY) >> 8; };
  std::unique_ptr<CJB2Bitmap> skip;
  if (enableSkip) {
    skip.reset(new CJB2Bitmap(gw, gh));
    skip->AllocData();
    skip->Fill(0);
    for (std::int32_t mg = 0; mg < gh; ++mg)
      for (std::int32_t ng = 0; ng < gw; ++ng) {
        const std::int64_t x = cellX(mg, ng), y = cellY(mg, ng);
        if (x + patW <= 0 || x >= info.Width || y + patH <= 0 || y >= info.Height) skip->SetPixel(ng, mg);
      }
  }

  // A single pattern needs no planes: every gray value is 0. A dictionary
  // holds at most 65535 patterns, so 16 bits hold every value.
  std::vector<std::uint16_t> gray(bitsPerPixel > 0 ? static_cast<std::size_t>(cells) : 0, 0);
  const std::int32_t at[8] = {templ <= 1 ? 3 : 2, -1, -3, -1, 2, -2, -2, -2};
  for (std::uint32_t plane = 0; plane < bitsPerPixel; ++plane) {
    std::unique_ptr<CJB2Bitmap> bits =
        DecodeGenericRegion(mmr, 0, gw, gh, templ, false, enableSkip, skip.get(), at);
    if (Aborted()) return;
    for (std::int32_t mg = 0; mg < gh; ++mg) {
      const std::uint8_t* row = bits->RowPtr(mg);
      std::uint16_t* g = &gray[static_cast<std::size_t>(mg) * gw];
      for (std::int32_t ng = 0; ng < gw; ++ng) {
        const std::uint32_t bit = (row[ng >> 3] >> (7 - (ng & 7))) & 1;
        g[ng] = static_cast<std::uint16_t>((g[ng] << 1) | (bit ^ (g[ng] & 1)));  // undoes the Gray coding
      }
    }
  }

  std::uint64_t composed = 0;
  for (std::int32_t mg = 0; mg < gh; ++mg)
    for (std::int32_t ng = 0; ng < gw; ++ng) {
      if (skip && skip->GetPixel(ng, mg)) continue;
      const std::uint32_t value = gray.empty() ? 0 : gray[static_cast<std::size_t>(mg) * gw + ng];
      if (value >= patterns) Fail();
      const CJB2Bitmap* pattern = dict->Patterns[value];
      const std::int64_t x = cellX(mg, ng), y = cellY(mg, ng);
      // Cells far outside the region place nothing.
      if (!pattern || x + pattern->Width <= 0 || x >= info.Width || y + pattern->Height <= 0 || y >= info.Height)
        continue;
      // Overlapping patterns are what the combination operator is for; only
      // a pile far beyond any real page fails.
      composed += std::max(region->CoveredPixels(x, y, pattern->Width, pattern->Height), kMinCellCost);
      if (composed > budget) Fail();
      region->Compose(*pattern, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), combop);
    }
  PlaceRegion(std::move(region), header, info, immediate, true);
}

} // namespace DOCDRV
