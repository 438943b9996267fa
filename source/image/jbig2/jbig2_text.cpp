// Text regions (symbol instances placed on a region), the symbol-ID
// Huffman table of Huffman-coded text regions, and code table segments.
#include <algorithm>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"

namespace DOCDRV {

namespace {

constexpr std::size_t kIntContexts = 512;
// Lines a code table segment may define: far beyond any real table. Each
// line takes as few as 2 bits of data and 16 bytes of memory, so without
// this bound a stream could make its decoder hold 64 times its own size.
constexpr std::size_t kMaxTableLines = 1u << 16;
// Symbols a text region may draw on: far beyond any real page, whose
// dictionaries hold thousands. A region may refer to one dictionary many
// times, so without a bound a short stream could make the decoder hold
// billions of symbol references.
constexpr std::size_t kMaxTextSymbols = std::size_t(1) << 22;
// What one symbol instance costs of its region's compose budget at least:
// decoding an instance takes about as long as composing 50 (Huffman) to 150
// (arithmetic) pixels. A region of n pixels holds n / 16 instances (from
// 2^20 for small regions to 2^24 for the largest); real pages place far
// fewer.
constexpr std::uint64_t kMinInstanceCost = 256;

// Positions follow 32-bit two's complement arithmetic: hostile values wrap
// (and land outside the region) instead of overflowing.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t CodeLength(std::uint64_t symbols) {
  std::int32_t length = 0;
  while ((std::uint64_t(1) << length) < symbols) ++length;
  return length;
}
} // namespace

void CJB2Decoder::ResetIntContexts(std::int32_t symbolCodeLength) {
  for (std::vector<std::uint8_t>* a : {&m_IA.IADH, &m_IA.IADW, &m_IA.IAEX, &m_IA.IAAI, &m_IA.IADT, &m_IA.IAFS,
                                       &m_IA.IADS, &m_IA.IAIT, &m_IA.IARI, &m_IA.IARDW, &m_IA.IARDH, &m_IA.IARDX,
                                       &m_IA.IARDY})
    a->assign(kIntContexts, 0);
  if (symbolCodeLength < 0 || symbolCodeLength > 30) Fail();
  // IAID holds 2^(SBSYMCODELEN + 1) contexts; symbol IDs use those below
  // 2^SBSYMCODELEN, the rest stay cleared.
  m_IA.IAID.assign(std::size_t(2) << symbolCodeLength, 0);
}

std::unique_ptr<CJB2Bitmap> CJB2Decoder::DecodeEmbeddedRefinement(std::uint32_t bytes, std::int32_t width,
                                                                  std::int32_t height, std::int32_t templ,
                                                                  const CJB2Bitmap* reference, std::int32_t dx,
                                                                  std::int32_t dy, const std::int32_t* at) {
  m_Huff.Align();
  const std::uint8_t* start = m_Pos;
  const std::uint8_t* end = static_cast<std::size_t>(m_End - m_Pos) < bytes ? m_End : m_Pos + bytes;
  m_Arith.InitDec(start, end);
  std::unique_ptr<CJB2Bitmap> bitmap = DecodeRefinement(width, height, templ, false, reference, dx, dy, at);
  m_Pos = end;
  return bitmap;
}

std::unique_ptr<CJB2Bitmap> CJB2Decoder::DecodeTextRegion(const TJB2TextParams& p, const std::int32_t* sbrat) {
  if (p.SBW < 0 || p.SBH < 0) Fail();
  std::unique_ptr<CJB2Bitmap> region(new CJB2Bitmap(p.SBW, p.SBH));
  region->AllocData();
  region->Fill(p.SBDEFPIXEL ? 0xFF : 0x00);
  const std::int32_t strips = 1 << p.LOGSBSTRIPS;
  // Fields whose OOB the stream rules forbid keep their previous value (0).
  auto decode = [&](std::int32_t& value, const TJB2HuffLine* table, std::vector<std::uint8_t>& contexts) {
    return p.SBHUFF ? m_Huff.Decode(value, table) : m_Arith.DecodeInt(value, contexts.data());
  };
  std::int32_t dt = 0;
  decode(dt, p.SBHUFFDT, m_IA.IADT);
  std::int32_t stript = static_cast<std::int32_t>(static_cast<std::uint32_t>(dt) * static_cast<std::uint32_t>(-strips));
  std::int32_t firsts = 0;
  std::uint32_t instances = 0;
  std::uint64_t composed = 0;
  const std::uint64_t budget = region->ComposeBudget();
  while (instances < p.SBNUMINSTANCES && !Aborted()) {
    dt = 0;
    decode(dt, p.SBHUFFDT, m_IA.IADT);
    stript = Wrap(std::int64_t(stript) + std::int64_t(dt) * strips);
    std::int32_t dfs = 0;
    decode(dfs, p.SBHUFFFS, m_IA.IAFS);
    firsts = Wrap(std::int64_t(firsts) + dfs);
    std::int32_t curs = firsts;
    if (Aborted()) break;
    for (;;) {
      std::int32_t curt = 0;
      if (strips != 1) {
        if (p.SBHUFF) curt = static_cast<std::int32_t>(m_Huff.ReadBits(static_cast<std::uint32_t>(p.LOGSBSTRIPS)));
        else m_Arith.DecodeInt(curt, m_IA.IAIT.data());
      }
      const std::int32_t ti = Wrap(std::int64_t(stript) + curt);
      std::uint32_t id = 0;
      if (p.SBHUFF) {
        if (p.SBSYMCODES) {
          std::int32_t v = -1;
          id = m_Huff.Decode(v, p.SBSYMCODES) ? static_cast<std::uint32_t>(v) : 0xFFFFFFFFu;
        } else {
          id = m_Huff.ReadBits(static_cast<std::uint32_t>(p.SBSYMCODELEN));
        }
      } else {
        id = m_Arith.DecodeIAID(static_cast<std::uint32_t>(p.SBSYMCODELEN), m_IA.IAID.data());
      }
      std::uint64_t placed = 0;
      if (id < p.SBNUMSYMS) {
        std::int32_t ri = 0;
        if (p.SBREFINE) {
          if (p.SBHUFF) ri = static_cast<std::int32_t>(m_Huff.ReadBit());
          else m_Arith.DecodeInt(ri, m_IA.IARI.data());
        }
        const CJB2Bitmap* symbol = p.SBSYMS[id];
        std::unique_ptr<CJB2Bitmap> refined;
        if (ri != 0) {
          std::int32_t rdw = 0, rdh = 0, rdx = 0, rdy = 0;
          decode(rdw, p.SBHUFFRDW, m_IA.IARDW);
          decode(rdh, p.SBHUFFRDH, m_IA.IARDH);
          decode(rdx, p.SBHUFFRDX, m_IA.IARDX);
          decode(rdy, p.SBHUFFRDY, m_IA.IARDY);
          if (!symbol) Fail();
          const std::int64_t w = std::int64_t(rdw) + symbol->Width, h = std::int64_t(rdh) + symbol->Height;
          if (w < 0 || h < 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) Fail();
          // Floor halves: -3 / 2 is -2 here.
          const std::int32_t dx = static_cast<std::int32_t>((std::int64_t(rdw) >> 1) + rdx);
          const std::int32_t dy = static_cast<std::int32_t>((std::int64_t(rdh) >> 1) + rdy);
          if (p.SBHUFF) {
            std::int32_t size = 0;
            m_Huff.Decode(size, p.SBHUFFRSIZE);
            refined = DecodeEmbeddedRefinement(static_cast<std::uint32_t>(size), static_cast<std::int32_t>(w),
                                               static_cast<std::int32_t>(h), p.SBRTEMPLATE, symbol, dx, dy, sbrat);
          } else {
            refined = DecodeRefinement(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), p.SBRTEMPLATE,
                                       false, symbol, dx, dy, sbrat);
          }
          symbol = refined.get();
        }
        if (symbol) {
          const std::int32_t wi = symbol->Width, hi = symbol->Height;
          std::int32_t x, y;
          if (!p.TRANSPOSED) {
            x = curs;
            y = (p.REFCORNER & 1) ? ti : Wrap(std::int64_t(ti) - (hi - 1));
            curs = Wrap(std::int64_t(curs) + wi - 1);
          } else {
            y = curs;
            x = (p.REFCORNER < 2) ? ti : Wrap(std::int64_t(ti) - (wi - 1));
            curs = Wrap(std::int64_t(curs) + hi - 1);
          }
          placed = region->CoveredPixels(x, y, wi, hi);
          region->Compose(*symbol, x, y, p.SBCOMBOP);
        }
      }
      // Instances that miss the region or name no symbol still cost: a
      // hostile count would otherwise run on for billions of them.
      composed += std::max(placed, kMinInstanceCost);
      if (composed > budget) Fail();
      ++instances;
      std::int32_t ids = 0;
      if (!decode(ids, p.SBHUFFDS, m_IA.IADS)) break;  // the strip ends
      if (Aborted() || instances >= p.SBNUMINSTANCES) break;
      curs = Wrap(std::int64_t(curs) + ids + p.SBDSOFFSET);
    }
  }
  return region;
}

void CJB2Decoder::ReadSymbolIDTable(std::uint32_t symbols, std::vector<TJB2HuffLine>& table) {
  m_Huff.Align();
  std::vector<TJB2HuffLine> runCodes;
  for (std::int32_t i = 0; i < 35; ++i) {
    TJB2HuffLine line;
    line.PrefLen = m_Huff.ReadBits(4);
    if (i < 32) {
      line.RangeLow = i;
    } else if (i == 32) {
      line.RangeLow = 259, line.RangeLen = 2;
    } else if (i == 33) {
      line.RangeLow = 515, line.RangeLen = 3;
    } else {
      line.RangeLow = 523, line.RangeLen = 7;
    }
    runCodes.push_back(line);
  }
  runCodes.push_back({0, 0, TJB2HuffLine::kEnd, 0});
  AssignHuffCodes(runCodes);
  // Symbol counts beyond what the data can describe fail rather than
  // allocate: every run code takes at least one bit.
  if (symbols > static_cast<std::uint64_t>(m_End - m_Pos) * 8 * 138 + 138) Fail();
  table.clear();
  table.reserve(symbols + 1);
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < symbols;) {
    std::int32_t code = 0;
    if (!m_Huff.Decode(code, runCodes.data())) Fail();
    std::uint32_t repeat = 1, length = 0;
    if (code <= 256) {
      length = static_cast<std::uint32_t>(code);
    } else if (code <= 512) {
      repeat = static_cast<std::uint32_t>(code - 256), length = previous;
    } else {
      repeat = static_cast<std::uint32_t>(code - 512), length = 0;
    }
    for (std::uint32_t k = 0; k < repeat && i < symbols; ++k, ++i)
      table.push_back({static_cast<std::int32_t>(i), length, 0, 0});
    previous = length;
  }
  table.push_back({0, 0, TJB2HuffLine::kEnd, 0});
  AssignHuffCodes(table);
  m_Huff.Align();
}

void CJB2Decoder::ReadTextRegion(const TJB2SegHeader& header, bool immediate) {
  const TJB2RegionInfo info = ReadRegionInfo();
  const std::uint16_t flags = ReadU16();
  TJB2TextParams p;
  p.SBHUFF = flags & 1;
  p.SBREFINE = (flags >> 1) & 1;
  p.LOGSBSTRIPS = (flags >> 2) & 3;
  p.REFCORNER = (flags >> 4) & 3;
  p.TRANSPOSED = (flags >> 6) & 1;
  p.SBCOMBOP = (flags >> 7) & 3;
  p.SBDEFPIXEL = (flags >> 9) & 1;
  p.SBDSOFFSET = (flags >> 10) & 0x1F;
  if (p.SBDSOFFSET > 15) p.SBDSOFFSET -= 32;
  p.SBRTEMPLATE = (flags >> 15) & 1;
  const std::uint16_t huffFlags = p.SBHUFF ? ReadU16() : 0;
  std::int32_t sbrat[4] = {0, 0, 0, 0};
  if (p.SBREFINE && p.SBRTEMPLATE == 0)
    for (std::int32_t& a : sbrat) a = static_cast<std::int8_t>(ReadU8());
  p.SBNUMINSTANCES = ReadU32();
  p.SBW = info.Width;
  p.SBH = info.Height;

  std::size_t symbolCount = 0;
  for (std::uint32_t number : header.Referred) {
    const CJB2Segment* s = FindSegment(number);
    if (s && s->GetKind() == CJB2Segment::kSymbol) {
      if (s->GetCount() > kMaxTextSymbols - symbolCount) Fail();
      symbolCount += s->GetCount();
    }
  }
  std::vector<CJB2Bitmap*> symbols;
  symbols.reserve(symbolCount);
  std::vector<const TJB2HuffLine*> userTables;
  for (std::uint32_t number : header.Referred) {
    const CJB2Segment* s = FindSegment(number);
    if (!s) continue;
    if (s->GetKind() == CJB2Segment::kSymbol) {
      const auto* dict = static_cast<const CJB2Symbol*>(s);
      symbols.insert(symbols.end(), dict->Symbols, dict->Symbols + dict->Count);
    } else if (s->GetKind() == CJB2Segment::kCodeTable) {
      userTables.push_back(s->GetLines()->data());
    }
  }
  p.SBSYMS = symbols.data();
  p.SBNUMSYMS = static_cast<std::uint32_t>(symbols.size());
  p.SBSYMCODELEN = p.SBNUMSYMS >= 2 ? CodeLength(p.SBNUMSYMS) : (p.SBHUFF ? 1 : 0);

  std::vector<TJB2HuffLine> idTable;
  if (!p.SBHUFF) {
    ResetIntContexts(p.SBSYMCODELEN);
    StartArith();
  } else {
    std::size_t nextUser = 0;
    auto select = [&](std::int32_t field, std::initializer_list<std::int32_t> standard) -> const TJB2HuffLine* {
      if (static_cast<std::size_t>(field) < standard.size() && standard.begin()[field] != 0)
        return JB2StandardTable(standard.begin()[field]);
      if (nextUser >= userTables.size()) Fail();
      return userTables[nextUser++];
    };
    p.SBHUFFFS = select(huffFlags & 3, {6, 7, 0, 0});
    p.SBHUFFDS = select((huffFlags >> 2) & 3, {8, 9, 10, 0});
    p.SBHUFFDT = select((huffFlags >> 4) & 3, {11, 12, 13, 0});
    p.SBHUFFRDW = select((huffFlags >> 6) & 3, {14, 15, 0, 0});
    p.SBHUFFRDH = select((huffFlags >> 8) & 3, {14, 15, 0, 0});
    p.SBHUFFRDX = select((huffFlags >> 10) & 3, {14, 15, 0, 0});
    p.SBHUFFRDY = select((huffFlags >> 12) & 3, {14, 15, 0, 0});
    p.SBHUFFRSIZE = select((huffFlags >> 14) & 1, {1, 0});
    ReadSymbolIDTable(p.SBNUMSYMS, idTable);
    p.SBSYMCODES = idTable.data();
  }
  if (p.SBREFINE) PrepareContexts(m_GR, p.SBRTEMPLATE ? 1024 : 8192);
  std::unique_ptr<CJB2Bitmap> region = DecodeTextRegion(p, sbrat);
  if (Aborted()) return;
  PlaceRegion(std::move(region), header, info, immediate, true);
}

void CJB2Decoder::ReadCodeTable(std::uint32_t number) {
  const std::uint8_t flags = ReadU8();
  const bool oob = flags & 1;
  const std::uint32_t prefixBits = ((flags >> 1) & 7) + 1;
  const std::uint32_t rangeBits = ((flags >> 4) & 7) + 1;
  const std::int32_t low = static_cast<std::int32_t>(ReadU32());
  const std::int32_t high = static_cast<std::int32_t>(ReadU32());
  m_Huff.Align();
  std::unique_ptr<CJB2CodeTable> table(new CJB2CodeTable(number));
  std::vector<TJB2HuffLine>& lines = table->Lines;
  lines.reserve(8);
  std::int64_t current = low;
  while (current < high) {
    // Beyond the end of the data every line reads prefix length 0, so it
    // drops out of the table, as do the range and OOB lines read after it:
    // stopping here gives the same table without walking a hostile range
    // of billions of values line by line.
    if (m_Huff.AtEnd()) break;
    TJB2HuffLine line;
    line.RangeLow = static_cast<std::int32_t>(current);
    line.PrefLen = m_Huff.ReadBits(prefixBits);
    // Range lengths above 32 step the range by 2^(length mod 32); such a
    // line reads that many value bits and keeps the last 32.
    line.RangeLen = static_cast<std::int32_t>(m_Huff.ReadBits(rangeBits));
    current += std::int64_t(1) << (line.RangeLen & 31);
    if (line.PrefLen == 0) continue;  // no code: it would drop out below
    if (lines.size() >= kMaxTableLines) Fail();
    lines.push_back(line);
  }
  lines.push_back({Wrap(std::int64_t(low) - 1), m_Huff.ReadBits(prefixBits), TJB2HuffLine::kLower, 0});
  lines.push_back({high, m_Huff.ReadBits(prefixBits), 32, 0});
  if (oob) lines.push_back({0, m_Huff.ReadBits(prefixBits), TJB2HuffLine::kOOB, 0});
  lines.push_back({0, 0, TJB2HuffLine::kEnd, 0});
  AssignHuffCodes(lines);
  m_Segments.Add(std::move(table));
}

} // namespace DOCDRV
