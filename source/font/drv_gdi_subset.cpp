#include "font/drv_gdi_subset.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "font/drv_font_errors.h"
#include "font/drv_sfnt_read.h"
#include "foundation/drv_errlog.h"

namespace DRV_FONT {

namespace {

// One glyph of a program: its outline bytes and its raw hmtx entry.
struct TGdiGlyph {
  std::vector<std::uint8_t> Data;
  std::uint16_t Advance = 0;
  std::int16_t Lsb = 0;
  bool Placed = false;  // read from a program; false for an index no glyph took
};

// The tables and glyphs of an sfnt program, read bounds-checked.
struct TGdiProgram {
  std::map<std::uint32_t, std::vector<std::uint8_t>> Tables;  // by tag
  std::vector<TGdiGlyph> Glyphs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> CmapPairs;  // (code, glyph)
  bool Format4 = false;
  std::uint16_t CmapPlatform = 3, CmapEncoding = 1;
  std::vector<std::uint16_t> Targets;  // from dttf; empty without it
};

constexpr std::uint32_t GdiTag(const char (&t)[5]) noexcept {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[2])) << 8 | static_cast<std::uint8_t>(t[3]);
}

// The most glyphs a program may have.
constexpr std::uint32_t kGdiMaxGlyphs = 0xFFFF;

const std::vector<std::uint8_t>& GdiNeed(const TGdiProgram& p, std::uint32_t tag, std::size_t minimum,
                                      std::int32_t code) {
  const auto it = p.Tables.find(tag);
  if (it == p.Tables.end() || it->second.size() < minimum) Throw(code);
  return it->second;
}

void GdiReadTables(const std::uint8_t* data, std::size_t size, TGdiProgram& p) {
  if (!data || size < 12) Throw(E_ERR_READING_TRUETYPE);
  const std::uint32_t count = GetU16(data + 4);
  if (count == 0 || 12 + 16 * static_cast<std::size_t>(count) > size) Throw(E_ERR_READING_TRUETYPE);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + 12 + 16 * i;
    const std::uint32_t offset = GetU32(entry + 8), length = GetU32(entry + 12);
    if (offset > size || length > size - offset) Throw(E_TABLE_TOO_SHORT);
    p.Tables[GetU32(entry)].assign(data + offset, data + offset + length);
  }
}

void GdiReadCmap(TGdiProgram& p) {
  const auto it = p.Tables.find(GdiTag("cmap"));
  if (it == p.Tables.end()) return;
  const std::vector<std::uint8_t>& t = it->second;
  if (t.size() < 4) return;
  const std::uint32_t n = GetU16(t.data() + 2);
  // A Windows subtable of format 4: Unicode first, then symbol.
  std::size_t chosen = 0;
  for (std::uint32_t i = 0; i < n && 4 + 8 * (i + 1) <= t.size(); ++i) {
    const std::uint8_t* r = t.data() + 4 + 8 * i;
    const std::uint32_t offset = GetU32(r + 4);
    if (GetU16(r) != 3 || offset + 4 > t.size() || GetU16(t.data() + offset) != 4) continue;
    if (!chosen || GetU16(r + 2) == 1) {
      chosen = offset;
      p.CmapPlatform = 3;
      p.CmapEncoding = GetU16(r + 2);
    }
  }
  if (!chosen) return;
  const std::uint8_t* s = t.data() + chosen;
  const std::size_t room = t.size() - chosen;
  if (room < 14) return;
  const std::uint32_t length = std::min<std::size_t>(GetU16(s + 2), room);
  const std::uint32_t segs = GetU16(s + 6) / 2;
  if (16 + 8 * static_cast<std::size_t>(segs) > length) Throw(E_INVALID_GDI_SUBSET);
  const std::uint8_t* ends = s + 14;
  const std::uint8_t* starts = ends + 2 * segs + 2;
  const std::uint8_t* deltas = starts + 2 * segs;
  const std::uint8_t* ranges = deltas + 2 * segs;
  p.Format4 = true;
  for (std::uint32_t i = 0; i < segs; ++i) {
    const std::uint32_t start = GetU16(starts + 2 * i), end = GetU16(ends + 2 * i);
    const std::uint16_t delta = GetU16(deltas + 2 * i), range = GetU16(ranges + 2 * i);
    if (end == 0xFFFF || start > end) continue;
    for (std::uint32_t c = start; c <= end; ++c) {
      std::uint32_t g;
      if (range == 0) {
        g = (c + delta) & 0xFFFF;
      } else {
        const std::size_t at = static_cast<std::size_t>(ranges - s) + 2 * i + range + 2 * (c - start);
        if (at + 2 > length) Throw(E_INVALID_GDI_SUBSET);
        g = GetU16(s + at);
        if (g) g = (g + delta) & 0xFFFF;
      }
      if (g) p.CmapPairs.emplace_back(c, g);
    }
  }
}

TGdiProgram ReadGdiProgram(const std::uint8_t* data, std::size_t size, bool dttfDemanded, DOCDRV::CErrLog* log) {
  TGdiProgram p;
  GdiReadTables(data, size, p);
  // The head fields read and written here end with indexToLocFormat at 50.
  const std::vector<std::uint8_t>& head = GdiNeed(p, GdiTag("head"), 52, E_ERR_READING_TRUETYPE);
  const std::vector<std::uint8_t>& maxp = GdiNeed(p, GdiTag("maxp"), 6, E_ERR_READING_TRUETYPE);
  const std::vector<std::uint8_t>& hhea = GdiNeed(p, GdiTag("hhea"), 36, E_ERR_READING_TRUETYPE);
  std::uint32_t glyphCount = GetU16(maxp.data() + 4);
  const bool longLoca = GetI16(head.data() + 50) != 0;
  const std::uint32_t entrySize = longLoca ? 4u : 2u;
  const std::vector<std::uint8_t>& loca = GdiNeed(p, GdiTag("loca"), entrySize, E_LOCA_TABLE_NOT_FOUND);
  // A loca too short for every glyph lowers the glyph count, as the reader
  // of any TrueType program does.
  if (loca.size() < (glyphCount + 1u) * entrySize) {
    glyphCount = static_cast<std::uint32_t>(loca.size() / entrySize) - 1u;
    if (log)
      log->AddMessage("source/font/drv_truetype", longLoca ? 1342 : 1311,
                      "TrueType font contains a damaged Loca table!", -1, -1);
  }
  const auto glyfIt = p.Tables.find(GdiTag("glyf"));
  if (glyfIt == p.Tables.end()) Throw(E_ERR_READING_TRUETYPE);
  const std::vector<std::uint8_t>& glyf = glyfIt->second;
  const std::uint32_t longMetrics = GetU16(hhea.data() + 34);
  const auto hmtxIt = p.Tables.find(GdiTag("hmtx"));
  const std::vector<std::uint8_t> noMetrics;
  const std::vector<std::uint8_t>& hmtx = hmtxIt == p.Tables.end() ? noMetrics : hmtxIt->second;
  p.Glyphs.resize(glyphCount);
  std::uint16_t lastAdvance = 0;
  for (std::uint32_t g = 0; g < glyphCount; ++g) {
    const std::uint32_t from = longLoca ? GetU32(loca.data() + 4 * g) : 2u * GetU16(loca.data() + 2 * g);
    const std::uint32_t to = longLoca ? GetU32(loca.data() + 4 * g + 4) : 2u * GetU16(loca.data() + 2 * g + 2);
    if (from > to || to > glyf.size()) Throw(E_GLYPH_TABLE_DAMAGED);
    p.Glyphs[g].Data.assign(glyf.begin() + from, glyf.begin() + to);
    p.Glyphs[g].Placed = true;
    if (g < longMetrics && 4u * g + 4 <= hmtx.size()) {
      lastAdvance = GetU16(hmtx.data() + 4 * g);
      p.Glyphs[g].Advance = lastAdvance;
      p.Glyphs[g].Lsb = GetI16(hmtx.data() + 4 * g + 2);
    } else {
      p.Glyphs[g].Advance = lastAdvance;
      const std::size_t at = 4u * longMetrics + 2u * (g - longMetrics);
      if (g >= longMetrics && at + 2 <= hmtx.size()) p.Glyphs[g].Lsb = GetI16(hmtx.data() + at);
    }
  }
  GdiReadCmap(p);
  const auto dttf = p.Tables.find(GdiTag("dttf"));
  if (dttf == p.Tables.end()) {
    if (dttfDemanded) Throw(E_INVALID_GDI_SUBSET);
    return p;
  }
  // An 18-byte header, then one glyph id of the full font per glyph, never
  // decreasing.
  if (dttf->second.size() < 18 + 2 * static_cast<std::size_t>(glyphCount)) Throw(E_INVALID_GDI_SUBSET);
  p.Targets.resize(glyphCount);
  for (std::uint32_t g = 0; g < glyphCount; ++g) {
    p.Targets[g] = GetU16(dttf->second.data() + 18 + 2 * g);
    if (g > 0 && p.Targets[g] < p.Targets[g - 1]) Throw(E_INVALID_GDI_SUBSET);
  }
  return p;
}

void GdiPut16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void GdiPut32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  GdiPut16(out, v >> 16);
  GdiPut16(out, v & 0xFFFF);
}

// A cmap with one format 4 subtable over sorted (code, glyph) pairs: a
// segment for every run of consecutive codes with consecutive glyphs.
std::vector<std::uint8_t> BuildGdiCmap(std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs, std::uint16_t platform,
                                    std::uint16_t encoding) {
  std::sort(pairs.begin(), pairs.end());
  struct TSeg {
    std::uint32_t Start, End, Delta;
  };
  std::vector<TSeg> segs;
  for (const auto& pr : pairs) {
    if (pr.first >= 0xFFFF) continue;
    if (!segs.empty() && segs.back().End + 1 == pr.first && ((pr.first + segs.back().Delta) & 0xFFFF) == pr.second) {
      segs.back().End = pr.first;
      continue;
    }
    if (!segs.empty() && segs.back().End >= pr.first) continue;  // a code once
    segs.push_back({pr.first, pr.first, (pr.second - pr.first) & 0xFFFF});
  }
  segs.push_back({0xFFFF, 0xFFFF, 1});
  const std::size_t n = segs.size();
  const std::size_t length = 16 + 8 * n;
  if (length > 0xFFFF) Throw(E_INVALID_GDI_SUBSET);
  std::uint32_t power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  std::vector<std::uint8_t> t;
  GdiPut16(t, 0);
  GdiPut16(t, 1);
  GdiPut16(t, platform);
  GdiPut16(t, encoding);
  GdiPut32(t, 12);
  GdiPut16(t, 4);
  GdiPut16(t, static_cast<std::uint32_t>(length));
  GdiPut16(t, 0);
  GdiPut16(t, static_cast<std::uint32_t>(2 * n));
  GdiPut16(t, 2 * power);
  GdiPut16(t, log);
  GdiPut16(t, static_cast<std::uint32_t>(2 * n - 2 * power));
  for (const TSeg& s : segs) GdiPut16(t, s.End);
  GdiPut16(t, 0);
  for (const TSeg& s : segs) GdiPut16(t, s.Start);
  for (const TSeg& s : segs) GdiPut16(t, s.Delta);
  for (std::size_t i = 0; i < n; ++i) GdiPut16(t, 0);
  return t;
}

std::uint32_t GdiChecksum(const std::vector<std::uint8_t>& t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}

// The number of long hmtx entries a fixed-pitch program keeps, 0 for one
// long entry per glyph. A fixed-pitch program (post's isFixedPitch, or fewer
// than 4 long entries, as the TrueType reader flags it) keeps its own count
// with the advance that all its glyphs share; the glyphs past them repeat
// that advance. A program so flagged whose glyphs advance differently gets
// one long entry per glyph: the short form would give them the wrong
// advances.
std::uint32_t GdiFixedPitchMetrics(const TGdiProgram& base, const std::vector<TGdiGlyph>& glyphs,
                                   std::uint16_t& advance) {
  const auto post = base.Tables.find(GdiTag("post"));
  const bool postFixed = post != base.Tables.end() && post->second.size() >= 16 && GetU32(post->second.data() + 12) != 0;
  const std::uint32_t longMetrics = GetU16(base.Tables.at(GdiTag("hhea")).data() + 34);
  if (!postFixed && longMetrics >= 4) return 0;
  bool any = false;
  for (const TGdiGlyph& g : glyphs) {
    if (!g.Placed) continue;
    if (any && g.Advance != advance) return 0;
    advance = g.Advance;
    any = true;
  }
  if (!any) return 0;
  return std::min<std::uint32_t>(std::max<std::uint32_t>(longMetrics, 1), static_cast<std::uint32_t>(glyphs.size()));
}

// A program of the tables of `base` with new glyphs, metrics, cmap and
// maxp maxima; the dttf table is left out (the numbering is the full
// font's now).
std::vector<std::uint8_t> AssembleGdiProgram(TGdiProgram& base, const std::vector<TGdiGlyph>& glyphs,
                                   const std::vector<std::pair<std::uint32_t, std::uint32_t>>& cmap,
                                   const std::uint16_t* maxima) {
  const std::uint32_t count = static_cast<std::uint32_t>(glyphs.size());
  std::uint16_t fixedAdvance = 0;
  const std::uint32_t fixedLongMetrics = GdiFixedPitchMetrics(base, glyphs, fixedAdvance);
  const std::uint32_t longMetrics = fixedLongMetrics ? fixedLongMetrics : count;
  std::vector<std::uint8_t> glyf, loca, hmtx;
  for (std::uint32_t i = 0; i < count; ++i) {
    const TGdiGlyph& g = glyphs[i];
    GdiPut32(loca, static_cast<std::uint32_t>(glyf.size()));
    glyf.insert(glyf.end(), g.Data.begin(), g.Data.end());
    glyf.resize((glyf.size() + 3) & ~std::size_t(3), 0);
    // A long entry that no glyph took still carries the shared advance: the
    // glyphs after the last long entry advance by it.
    if (i < longMetrics) GdiPut16(hmtx, fixedLongMetrics ? fixedAdvance : g.Advance);
    GdiPut16(hmtx, static_cast<std::uint16_t>(g.Lsb));
  }
  GdiPut32(loca, static_cast<std::uint32_t>(glyf.size()));
  if (glyf.empty()) glyf.assign(4, 0);
  base.Tables.erase(GdiTag("dttf"));
  // Tables indexed by the subset's glyph numbering would address the wrong
  // glyphs now.
  for (const char* tag : {"hdmx", "LTSH", "kern", "GDEF", "GPOS", "GSUB", "JSTF", "VDMX"}) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(tag[i]);
    base.Tables.erase(value);
  }
  base.Tables[GdiTag("glyf")] = std::move(glyf);
  base.Tables[GdiTag("loca")] = std::move(loca);
  base.Tables[GdiTag("hmtx")] = std::move(hmtx);
  std::vector<std::uint8_t>& head = base.Tables[GdiTag("head")];
  // A head cut after indexToLocFormat gets its glyphDataFormat (0) back, so
  // that the program written is a whole one.
  if (head.size() < 54) head.resize(54, 0);
  PutU32(head.data() + 8, 0);   // checkSumAdjustment
  PutU16(head.data() + 50, 1);  // long loca
  std::vector<std::uint8_t>& maxp = base.Tables[GdiTag("maxp")];
  PutU16(maxp.data() + 4, static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; maxima && 6 + 2 * i + 2 <= maxp.size() && i < 13; ++i)
    PutU16(maxp.data() + 6 + 2 * i, maxima[i]);
  PutU16(base.Tables[GdiTag("hhea")].data() + 34, static_cast<std::uint16_t>(longMetrics));
  // Glyph names of the subset's numbering would name the wrong glyphs.
  const auto post = base.Tables.find(GdiTag("post"));
  if (post != base.Tables.end() && post->second.size() >= 32) {
    post->second.resize(32);
    PutU32(post->second.data(), 0x00030000u);
  }
  if (base.Format4) base.Tables[GdiTag("cmap")] = BuildGdiCmap(cmap, base.CmapPlatform, base.CmapEncoding);

  std::vector<std::uint8_t> out;
  const std::uint32_t n = static_cast<std::uint32_t>(base.Tables.size());
  std::uint32_t power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  GdiPut32(out, 0x00010000u);
  GdiPut16(out, n);
  GdiPut16(out, 16 * power);
  GdiPut16(out, log);
  GdiPut16(out, 16 * n - 16 * power);
  std::uint32_t offset = 12 + 16 * n;
  for (const auto& [tag, bytes] : base.Tables) {
    GdiPut32(out, tag);
    GdiPut32(out, GdiChecksum(bytes));
    GdiPut32(out, offset);
    GdiPut32(out, static_cast<std::uint32_t>(bytes.size()));
    offset += static_cast<std::uint32_t>((bytes.size() + 3) & ~std::size_t(3));
  }
  for (const auto& entry : base.Tables) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
    out.resize((out.size() + 3) & ~std::size_t(3), 0);
  }
  return out;
}

// The program's cmap pairs with glyphs renumbered through its dttf table
// (glyphs beyond it dropped).
std::vector<std::pair<std::uint32_t, std::uint32_t>> GdiTargetPairs(const TGdiProgram& p) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (const auto& pr : p.CmapPairs)
    if (pr.second < p.Targets.size()) pairs.emplace_back(pr.first, p.Targets[pr.second]);
  return pairs;
}

std::uint32_t GdiTargetCount(const TGdiProgram& p) {
  return p.Targets.empty() ? 1u : static_cast<std::uint32_t>(p.Targets.back()) + 1u;
}

// Composite glyphs of a subset address their components by the subset's
// glyph ids: each component id is rewritten to the full font's id through
// the dttf table. A component id beyond the table gives
// E_INVALID_GDI_SUBSET, a component record cut short E_GLYPH_TABLE_DAMAGED.
void RenumberGdiComponents(TGdiGlyph& glyph, const std::vector<std::uint16_t>& targets) {
  std::vector<std::uint8_t>& d = glyph.Data;
  // Only numberOfContours -1 marks a composite; other values are kept as
  // they are.
  if (d.size() < 10 || GetI16(d.data()) != -1) return;
  constexpr std::uint16_t kArgsAreWords = 0x0001, kScale = 0x0008, kMore = 0x0020,
                          kXYScale = 0x0040, kTwoByTwo = 0x0080;
  std::size_t at = 10;
  for (;;) {
    if (at + 4 > d.size()) Throw(E_GLYPH_TABLE_DAMAGED);
    const std::uint16_t flags = GetU16(d.data() + at);
    const std::uint16_t component = GetU16(d.data() + at + 2);
    if (component >= targets.size()) Throw(E_INVALID_GDI_SUBSET);
    PutU16(d.data() + at + 2, targets[component]);
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kScale)
      at += 2;
    else if (flags & kXYScale)
      at += 4;
    else if (flags & kTwoByTwo)
      at += 8;
    if (at > d.size()) Throw(E_GLYPH_TABLE_DAMAGED);
    if (!(flags & kMore)) return;
  }
}

// The glyphs of a subset program at the places its dttf table gives, their
// components renumbered; a later glyph with the same id replaces an
// earlier one.
void PlaceGdiGlyphs(const TGdiProgram& p, std::vector<TGdiGlyph>& glyphs) {
  for (std::size_t g = 0; g < p.Glyphs.size(); ++g) {
    TGdiGlyph& placed = glyphs[p.Targets[g]];
    placed = p.Glyphs[g];
    RenumberGdiComponents(placed, p.Targets);
  }
}

} // namespace

std::vector<std::uint8_t> BuildFormat4Cmap(
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs, std::uint16_t platform,
    std::uint16_t encoding) {
  return BuildGdiCmap(std::move(pairs), platform, encoding);
}

bool IsGdiSubset(const std::uint8_t* data, std::size_t size) noexcept {
  if (!data || size < 12) return false;
  if (GetU32(data) != 0x00010000u && std::memcmp(data, "true", 4) != 0) return false;
  const std::uint32_t count = GetU16(data + 4);
  if (12 + 16 * static_cast<std::size_t>(count) > size) return false;
  for (std::uint32_t i = 0; i < count; ++i)
    if (std::memcmp(data + 12 + 16 * i, "dttf", 4) == 0) return true;
  return false;
}

std::vector<std::uint8_t> ExpandGdiSubset(const std::uint8_t* data, std::size_t size, DOCDRV::CErrLog* log) {
  TGdiProgram p = ReadGdiProgram(data, size, true, log);
  const std::uint32_t count = GdiTargetCount(p);
  if (count > kGdiMaxGlyphs) Throw(E_INVALID_GDI_SUBSET);
  std::vector<TGdiGlyph> glyphs(count);
  PlaceGdiGlyphs(p, glyphs);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = GdiTargetPairs(p);
  return AssembleGdiProgram(p, glyphs, pairs, nullptr);
}

std::vector<std::uint8_t> MergeGdiSubset(const std::uint8_t* expanded, std::size_t expandedSize,
                                         const std::uint8_t* delta, std::size_t deltaSize, DOCDRV::CErrLog* log) {
  TGdiProgram base = ReadGdiProgram(expanded, expandedSize, false, log);
  const TGdiProgram other = ReadGdiProgram(delta, deltaSize, true, log);
  const std::uint32_t count = std::max<std::uint32_t>(GdiTargetCount(other), static_cast<std::uint32_t>(base.Glyphs.size()));
  if (count > kGdiMaxGlyphs) Throw(E_INVALID_GDI_SUBSET);
  std::vector<TGdiGlyph> glyphs(count);
  for (std::size_t g = 0; g < base.Glyphs.size(); ++g) glyphs[g] = base.Glyphs[g];
  PlaceGdiGlyphs(other, glyphs);
  if (!base.Format4 || !other.Format4) Throw(E_INVALID_GDI_SUBSET);
  // This font's pairs first when the other has fewer glyphs than the merged
  // count (this font's glyph count by now), else the other's; the second
  // adds the codes not yet mapped.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> first = base.CmapPairs, second = GdiTargetPairs(other);
  if (other.Glyphs.size() >= count) std::swap(first, second);
  std::map<std::uint32_t, std::uint32_t> byCode;
  for (const auto& pr : first) byCode.emplace(pr.first, pr.second);
  for (const auto& pr : second) byCode.emplace(pr.first, pr.second);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(byCode.begin(), byCode.end());
  // The maxp maxima of both, each the larger.
  std::uint16_t maxima[13] = {};
  const std::vector<std::uint8_t>& a = base.Tables.at(GdiTag("maxp"));
  const std::vector<std::uint8_t>& b = other.Tables.at(GdiTag("maxp"));
  for (std::size_t i = 0; i < 13; ++i) {
    const std::uint16_t x = 6 + 2 * i + 2 <= a.size() ? GetU16(a.data() + 6 + 2 * i) : 0;
    const std::uint16_t y = 6 + 2 * i + 2 <= b.size() ? GetU16(b.data() + 6 + 2 * i) : 0;
    maxima[i] = std::max(x, y);
  }
  return AssembleGdiProgram(base, glyphs, pairs, maxima);
}

} // namespace DRV_FONT
