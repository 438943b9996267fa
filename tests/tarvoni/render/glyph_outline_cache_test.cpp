// The per-font glyph cache: glyph matrices, slots by rendering state, node
// lookup and insertion with hit counts.
#include <gtest/gtest.h>

#include <cstring>

#include "tarvoni/render/glyph_outline_cache.h"

namespace glyph_outline_cache_test {

using Tarvoni::CGlyphOutlineCache;
using Tarvoni::CGlyphOutlineSlot;
using Tarvoni::ComputeGlyphMatrix;
using Tarvoni::TCachedGlyph;

TEST(GlyphMatrix, SmallGlyphsAndFixedPointRounding) {
  const struct {
    double scale, hScale;
    double m[6];
    bool small;
    std::int32_t fixed[4];
  } cases[] = {
      {0.012, 1.0, {1, 0, 0, 1, 5, 7}, true, {786, 0, 0, 786}},
      {1.0, 1.0, {0.5, 0, 0, 0.5, 0, 0}, false, {32768, 0, 0, 32768}},
      {0.012, 0.5, {1, 0, 0, 1, 0, 0}, true, {393, 0, 0, 786}},
      {0.012, 1.0, {-1, 0, 0, -1, 0, 0}, true, {-786, 0, 0, -786}},
      {1.0, 1.0, {-0.5 / 65536, 0, 0, 0, 0, 0}, true, {-1, 0, 0, 0}},
      {1.0, 1.0, {1e12, 0, 0, -1e12, 0, 0}, false, {2147483647, 0, 0, -2147483647 - 1}},
  };
  for (const auto& c : cases) {
    double m[6];
    // The call gets a writable copy, so a changed translation would show against the untouched
    // table row.
    std::memcpy(m, c.m, sizeof(m));
    std::int32_t fixed[4] = {};
    EXPECT_EQ(ComputeGlyphMatrix(c.scale, m, c.hScale, fixed), c.small) << c.scale << " " << c.m[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fixed[i], c.fixed[i]) << i;
    EXPECT_EQ(m[4], c.m[4]);  // the translation is the caller's
    EXPECT_EQ(m[5], c.m[5]);
  }
}

// Codes in list order, oldest first.
std::vector<std::uint16_t> Order(const CGlyphOutlineSlot& slot) {
  std::vector<std::uint16_t> codes;
  for (const TCachedGlyph* g = slot.Oldest; g; g = g->Newer) codes.push_back(g->Code);
  return codes;
}

TEST(GlyphOutlineSlot, LookupMovesHitNodesTowardTheStart) {
  CGlyphOutlineSlot slot;
  EXPECT_EQ(slot.Lookup(1), nullptr);
  for (std::uint16_t code : {1, 2, 3}) {
    // Insert hands back the glyph's own storage for the caller to fill: code 3 gets 103 bytes, so
    // Data[102] below is its last one.
    std::uint8_t* data = slot.Insert(100 + code, code, code * 10.0f, -code);
    std::memset(data, code, 100 + code);
  }
  EXPECT_EQ(Order(slot), (std::vector<std::uint16_t>{1, 2, 3}));
  TCachedGlyph* three = slot.Lookup(3);
  ASSERT_NE(three, nullptr);
  // A hit swaps the node with its next older neighbour only, so 3 passes 2 but not 1.
  EXPECT_EQ(Order(slot), (std::vector<std::uint16_t>{1, 3, 2}));
  EXPECT_EQ(three->Code, 3);
  EXPECT_EQ(three->Hits, 1);
  EXPECT_EQ(three->Size, 103u);
  EXPECT_EQ(three->Advance, 30.0f);
  EXPECT_EQ(three->Extra, -3);
  EXPECT_EQ(three->Data[102], 3);
  EXPECT_EQ(slot.Lookup(7), nullptr);
  // Hit counts renumber before they overflow: newest 0, then upward.
  for (int i = 0; i < 0xFFFF; ++i) slot.Lookup(2);
  // The first two of these lookups carry 2 past 3 and then past 1; at the oldest end it stays put.
  EXPECT_EQ(Order(slot), (std::vector<std::uint16_t>{2, 1, 3}));
  std::vector<std::uint16_t> hits;
  for (const TCachedGlyph* g = slot.Newest; g; g = g->Older) hits.push_back(g->Hits);
  // The last of the 65535 lookups triggers the renumbering; an earlier one would have left 2 with
  // more than 2 hits.
  EXPECT_EQ(hits, (std::vector<std::uint16_t>{0, 1, 2}));
  slot.Empty();
  EXPECT_EQ(slot.Lookup(2), nullptr);
  EXPECT_EQ(slot.Oldest, nullptr);
}

TEST(GlyphOutlineCache, SlotsByRenderingStateAndTheLeastHitGivesWay) {
  CGlyphOutlineCache cache(5);
  const std::int32_t m[5][4] = {{786, 0, 0, 786}, {393, 0, 0, 786}, {1, 0, 0, 1}, {2, 0, 0, 2}, {3, 0, 0, 3}};
  // Hits 3, 1, 1, 7 in slots 0 to 3.
  const int hits[4] = {3, 1, 1, 7};
  for (int s = 0; s < 4; ++s) {
    CGlyphOutlineSlot& slot = cache.SelectSlot(m[s], 0, 1.0f);
    EXPECT_EQ(&slot, &cache.Slot(static_cast<std::uint32_t>(s)));
    slot.Insert(8, static_cast<std::uint16_t>(s), 0, 0);
    // Only finding a slot again counts as a hit; the call that sets it up leaves Hits at 0.
    for (int h = 0; h < hits[s]; ++h) cache.SelectSlot(m[s], 0, 1.0f);
    EXPECT_EQ(slot.Hits, static_cast<std::uint32_t>(hits[s]));
  }
  EXPECT_EQ(cache.SlotCount(), 4u);
  // Found again, a slot keeps its glyphs; the line width only counts for
  // stroked modes.
  EXPECT_EQ(&cache.SelectSlot(m[0], 0, 9.0f), &cache.Slot(0));
  EXPECT_NE(cache.Slot(0).Lookup(0), nullptr);
  CGlyphOutlineCache widths(5);
  widths.SelectSlot(m[0], 2, 1.0f);
  widths.SelectSlot(m[0], 2, 2.0f);
  EXPECT_EQ(widths.SlotCount(), 2u);
  widths.SelectSlot(m[0], 1, 1.0f);
  widths.SelectSlot(m[0], 1, 2.0f);
  // Mode 2 made one slot per width, while both widths in mode 1 share a single one: 2 + 1 = 3.
  EXPECT_EQ(widths.SlotCount(), 3u);
  // A fifth state reuses the first of the two least hit slots.
  CGlyphOutlineCache fresh(5);
  for (int s = 0; s < 4; ++s) {
    fresh.SelectSlot(m[s], 0, 1.0f).Insert(8, static_cast<std::uint16_t>(s), 0, 0);
    for (int h = 0; h < hits[s]; ++h) fresh.SelectSlot(m[s], 0, 1.0f);
  }
  // Slots 1 and 2 tie at one hit, and the lower index is taken, with its glyphs and hit count
  // cleared.
  CGlyphOutlineSlot& reused = fresh.SelectSlot(m[4], 0, 1.0f);
  EXPECT_EQ(&reused, &fresh.Slot(1));
  EXPECT_EQ(reused.Lookup(1), nullptr);
  EXPECT_EQ(reused.Hits, 0u);
  // The same parameter keeps the glyphs; another empties every slot.
  fresh.Reset(5);
  EXPECT_EQ(fresh.SlotCount(), 4u);
  EXPECT_NE(fresh.Slot(3).Lookup(3), nullptr);
  fresh.Reset(6);
  EXPECT_EQ(fresh.SlotCount(), 0u);
  EXPECT_EQ(fresh.CurrentSlot(), nullptr);
  // A slot past SlotCount can still be asked for, but it holds no glyph from before the reset.
  EXPECT_EQ(fresh.Slot(3).Lookup(3), nullptr);
}

}  // namespace glyph_outline_cache_test
