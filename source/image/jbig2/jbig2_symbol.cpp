// Symbol dictionaries: new symbols in height classes (generic coding, a
// collective bitmap per class with Huffman coding, or refinements and
// aggregates of earlier symbols), then the exported selection.
#include <cstring>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"

namespace DOCDRV {

namespace {

// Symbols one dictionary may hold, input and new together: far more than
// any real dictionary, few enough that hostile counts fail early.
constexpr std::uint64_t kMaxSymbols = 1u << 20;

// The smallest number of bits that gives each symbol its own code: 1 symbol needs 0, 5 need 3, 8
// need 3 and 9 need 4.
std::int32_t CodeLength(std::uint64_t symbols) {
  std::int32_t length = 0;
  while ((std::uint64_t(1) << length) < symbols) ++length;
  return length;
}
} // namespace

// The work state of one dictionary; frees every symbol still in it.
struct TJB2SymDictParams {
  TJB2SymDictParams() = default;
  // Symbols holds owning raw pointers, so a copy would delete the same bitmaps twice.
  TJB2SymDictParams(const TJB2SymDictParams&) = delete;
  TJB2SymDictParams& operator=(const TJB2SymDictParams&) = delete;
  ~TJB2SymDictParams() {
    for (CJB2Bitmap* s : Symbols) delete s;
  }
  const TJB2HuffLine* HuffDH = nullptr;
  const TJB2HuffLine* HuffDW = nullptr;
  const TJB2HuffLine* HuffBMSize = nullptr;
  const TJB2HuffLine* HuffAggInst = nullptr;
  // Borrowed line pointers in the order of referral; the code table segments own the lines.
  std::vector<const TJB2HuffLine*> UserTables;
  std::uint16_t Flags = 0;
  // The last symbol dictionary referred to, whose retained contexts may seed this one; null when
  // there is none.
  const CJB2Symbol* LastReferred = nullptr;
  std::uint32_t NumExSyms = 0, NumInSyms = 0, NumNewSyms = 0;
  // Slots 0 to NumInSyms - 1 hold clones of the inputs and the new symbols follow in decoding
  // order. A null slot is a symbol not decoded yet or one without a bitmap.
  std::vector<CJB2Bitmap*> Symbols;  // input symbols, then the new ones
  std::int32_t SymCodeLen = 0;
  std::int32_t SDAT[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::int32_t SDRAT[4] = {0, 0, 0, 0};
  std::vector<std::int32_t> Widths;  // of the current height class (Huffman)

  bool Huff() const { return Flags & 1; }
  bool RefAgg() const { return (Flags >> 1) & 1; }
  std::int32_t Template() const { return (Flags >> 10) & 3; }
  std::int32_t RTemplate() const { return (Flags >> 12) & 1; }
};

// Which adaptive template bytes are present depends on the flags, so Flags must be read first, and
// a wrong count would shift every later field.
void CJB2Decoder::ReadSymbolDictHeader(const TJB2SegHeader& header, TJB2SymDictParams& d) {
  d.Flags = ReadU16();
  if (!d.Huff()) {
    const std::int32_t count = d.Template() == 0 ? 8 : 2;
    for (std::int32_t i = 0; i < count; ++i) d.SDAT[i] = static_cast<std::int8_t>(ReadU8());
  }
  if (d.RefAgg() && d.RTemplate() == 0)
    for (std::int32_t& a : d.SDRAT) a = static_cast<std::int8_t>(ReadU8());
  d.NumExSyms = ReadU32();
  d.NumNewSyms = ReadU32();
  // Inputs are gathered first and cloned only after the total has been checked, so excessive
  // counts fail before any bitmap is copied.
  std::vector<const CJB2Symbol*> inputs;
  std::uint64_t inSyms = 0;
  for (std::uint32_t number : header.Referred) {
    const CJB2Segment* s = FindSegment(number);
    if (!s) continue;
    if (s->GetKind() == CJB2Segment::kSymbol) {
      inputs.push_back(static_cast<const CJB2Symbol*>(s));
      inSyms += s->GetCount();
    } else if (s->GetKind() == CJB2Segment::kCodeTable) {
      // Four is the most SetupSymbolDict can use: one each for height, width, bitmap size and
      // aggregate count.
      if (d.UserTables.size() >= 4) Fail();
      d.UserTables.push_back(s->GetLines()->data());
    }
  }
  const std::uint64_t total = inSyms + d.NumNewSyms;
  if (total > kMaxSymbols || d.NumExSyms > total) Fail();
  d.NumInSyms = static_cast<std::uint32_t>(inSyms);
  // Symbol IDs cover inputs and new symbols together: 5 inputs and 4 new ones make 9, so 4 bits.
  // With fewer than two symbols, Huffman coding still spends one bit and arithmetic coding none.
  d.SymCodeLen = total >= 2 ? CodeLength(total) : (d.Huff() ? 1 : 0);
  // All slots are made at once and the vector is not resized later, as ReadSymbolDict passes its
  // data pointer to the text region parameters.
  d.Symbols.assign(static_cast<std::size_t>(total), nullptr);
  std::size_t slot = 0;
  for (const CJB2Symbol* dict : inputs) {
    // The slot advances for a missing bitmap too; otherwise the IDs of all later symbols would
    // shift.
    for (std::uint32_t i = 0; i < dict->Count; ++i, ++slot)
      if (dict->Symbols[i]) d.Symbols[slot] = dict->Symbols[i]->Clone();
    d.LastReferred = dict;
  }
}

// Runs after the header is read, since it needs the flags, the code length and the collected
// tables.
void CJB2Decoder::SetupSymbolDict(TJB2SymDictParams& d) {
  const bool useRetained = (d.Flags >> 8) & 1;
  if (!d.Huff()) {
    PrepareContexts(m_GB, kGenericContexts[d.Template()],
                    useRetained && d.LastReferred ? &d.LastReferred->RetainedGB : nullptr);
    ResetIntContexts(d.SymCodeLen);
    StartArith();
  } else {
    std::size_t nextUser = 0;
    // Each call takes the next user table, so the four selections below must stay in this order.
    // If only height and aggregate count ask for user tables, the first goes to HuffDH and the
    // second to HuffAggInst.
    auto user = [&]() {
      if (nextUser >= d.UserTables.size()) Fail();
      return d.UserTables[nextUser++];
    };
    const std::int32_t dh = (d.Flags >> 2) & 3, dw = (d.Flags >> 4) & 3;
    d.HuffDH = dh == 0 ? JB2StandardTable(4) : dh == 1 ? JB2StandardTable(5) : user();
    d.HuffDW = dw == 0 ? JB2StandardTable(2) : dw == 1 ? JB2StandardTable(3) : user();
    d.HuffBMSize = (d.Flags >> 6) & 1 ? user() : JB2StandardTable(1);
    d.HuffAggInst = (d.Flags >> 7) & 1 ? user() : JB2StandardTable(1);
    m_Huff.Align();
  }
  // Refinement contexts are prepared in Huffman mode as well, unlike the generic ones above.
  if (d.RefAgg())
    PrepareContexts(m_GR, kRefinementContexts[d.RTemplate()],
                    useRetained && d.LastReferred ? &d.LastReferred->RetainedGR : nullptr);
}

void CJB2Decoder::ReadSymbolDict(const TJB2SegHeader& header) {
  TJB2SymDictParams d;
  ReadSymbolDictHeader(header, d);
  SetupSymbolDict(d);
  const bool huff = d.Huff();
  // Both coders report false for an out-of-band value, which the width loop takes as the end of a
  // height class.
  auto decode = [&](std::int32_t& value, const TJB2HuffLine* table, std::vector<std::uint8_t>& contexts) {
    return huff ? m_Huff.Decode(value, table) : m_Arith.DecodeInt(value, contexts.data());
  };

  // Refinement and aggregate symbols are decoded as text regions.
  TJB2TextParams text;
  text.SBHUFF = huff;
  text.SBREFINE = true;
  text.REFCORNER = 1;
  text.SBHUFFFS = JB2StandardTable(6);
  text.SBHUFFDS = JB2StandardTable(8);
  text.SBHUFFDT = JB2StandardTable(11);
  text.SBHUFFRDW = text.SBHUFFRDH = text.SBHUFFRDX = text.SBHUFFRDY = JB2StandardTable(15);
  text.SBHUFFRSIZE = JB2StandardTable(1);
  // The text parameters see the live slots, so an aggregate can use symbols decoded earlier in
  // this same dictionary.
  text.SBSYMS = d.Symbols.data();
  text.SBSYMCODELEN = d.SymCodeLen;
  text.SBRTEMPLATE = d.RTemplate();

  std::int32_t height = 0;
  std::uint32_t decoded = 0;
  std::uint64_t pixels = 0;
  while (decoded < d.NumNewSyms) {
    if (Aborted()) return;
    std::int32_t dh = 0;
    decode(dh, d.HuffDH, m_IA.IADH);
    // Heights are deltas from the previous class: 10 and then 5 give classes of height 10 and 15.
    // The sum is taken in 64 bits so that an extreme delta cannot overflow before the range check.
    if (dh < 0 && std::int64_t(height) + dh <= 0) Fail();
    if (std::int64_t(height) + dh > 65535) Fail();
    height += dh;
    // Width deltas start again from 0 in each height class.
    std::int32_t width = 0;
    std::int64_t totalWidth = 0;
    const std::uint32_t classStart = decoded;
    d.Widths.clear();
    for (;;) {
      std::int32_t dw = 0;
      if (!decode(dw, d.HuffDW, m_IA.IADW)) break;  // the height class ends
      if (decoded >= d.NumNewSyms) Fail();
      if (dw < 0 && std::int64_t(width) + dw <= 0) Fail();
      if (std::int64_t(width) + dw > 65535) Fail();
      width += dw;
      // Symbols beyond what a page could show mean damaged data.
      pixels += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
      if (pixels > CJB2Bitmap::kMaxPixels) Fail();
      std::unique_ptr<CJB2Bitmap> symbol;
      if (!d.RefAgg()) {
        if (!huff) {
          symbol = DecodeGenericRegion(false, 0, width, height, d.Template(), false, false, nullptr, d.SDAT);
        } else {
          // Only the width is noted here; the bitmap is cut from the collective one once the class
          // has ended, and until then the slot stays null.
          d.Widths.push_back(width);
          totalWidth += width;
        }
      } else {
        std::int32_t instances = 0;
        if (!decode(instances, d.HuffAggInst, m_IA.IAAI)) break;
        // A single instance is coded in short form, as one symbol ID with an offset and a
        // refinement, without a text region around it.
        if (instances == 1) {
          std::uint32_t id = 0;
          std::int32_t rdx = 0, rdy = 0;
          if (huff) {
            id = m_Huff.ReadBits(static_cast<std::uint32_t>(d.SymCodeLen));
            m_Huff.Decode(rdx, JB2StandardTable(15));
            m_Huff.Decode(rdy, JB2StandardTable(15));
          } else {
            id = m_Arith.DecodeIAID(static_cast<std::uint32_t>(d.SymCodeLen), m_IA.IAID.data());
            m_Arith.DecodeInt(rdx, m_IA.IARDX.data());
            m_Arith.DecodeInt(rdy, m_IA.IARDY.data());
          }
          // The null check also rejects references to symbols not decoded yet: with 3 inputs and 2
          // new symbols done, ID 5 is still an empty slot.
          if (id >= d.Symbols.size() || !d.Symbols[id]) Fail();
          if (huff) {
            std::int32_t size = 0;
            m_Huff.Decode(size, JB2StandardTable(1));
            symbol = DecodeEmbeddedRefinement(static_cast<std::uint32_t>(size), width, height, d.RTemplate(),
                                              d.Symbols[id], rdx, rdy, d.SDRAT);
          } else {
            symbol = DecodeRefinement(width, height, d.RTemplate(), false, d.Symbols[id], rdx, rdy, d.SDRAT);
          }
        } else {
          if (instances < 0) Fail();
          text.SBW = width;
          text.SBH = height;
          text.SBNUMINSTANCES = static_cast<std::uint32_t>(instances);
          // Limits the aggregate to the inputs and the new symbols finished so far.
          text.SBNUMSYMS = d.NumInSyms + decoded;
          symbol = DecodeTextRegion(text, d.SDRAT);
        }
      }
      if (symbol) d.Symbols[d.NumInSyms + decoded] = symbol.release();
      ++decoded;
    }
    if (huff && !d.RefAgg()) {
      std::int32_t size = 0;
      m_Huff.Decode(size, d.HuffBMSize);
      // The bitmap data starts on a byte boundary, so the unread bits of the current byte are
      // dropped before the decoder reads bytes directly.
      m_Huff.Align();
      if (totalWidth > 65535) Fail();
      std::unique_ptr<CJB2Bitmap> collective;
      // Size 0 marks an uncompressed bitmap, whose rows are read straight into the buffer.
      if (size == 0) {
        collective.reset(new CJB2Bitmap(static_cast<std::int32_t>(totalWidth), height));
        collective->AllocData();
        ReadBytes(collective->Data, static_cast<std::size_t>(collective->Stride) * static_cast<std::size_t>(height));
      } else {
        const std::uint8_t* start = m_Pos;
        collective = DecodeGenericRegion(true, size, static_cast<std::int32_t>(totalWidth), height, 0, false, false,
                                         nullptr, d.SDAT);
        // The stated size, not what the region decoder consumed, decides where the next class
        // begins. A size beyond the remaining data stops at m_End.
        m_Pos = static_cast<std::size_t>(m_End - start) < static_cast<std::uint32_t>(size) ? m_End : start + size;
      }
      std::int32_t x = 0;
      for (std::size_t i = 0; i < d.Widths.size(); ++i) {
        // Widths of 8, 10 and 5 are cut at x = 0, 8 and 18. The slots take ownership of the
        // extracted bitmaps.
        d.Symbols[d.NumInSyms + classStart + i] = collective->Extract(x, 0, d.Widths[i], height);
        x += d.Widths[i];
      }
    }
  }

  // The export: alternating runs of symbols left out and symbols exported.
  std::unique_ptr<CJB2Symbol> dict(new CJB2Symbol(header.Number));
  dict->AllocSymbols(d.NumExSyms);
  // The segment list takes ownership on the next line, so this raw pointer is kept for filling the
  // dictionary.
  CJB2Symbol* kept = dict.get();
  m_Segments.Add(std::move(dict));
  const std::uint64_t total = d.Symbols.size();
  std::uint64_t index = 0, exported = 0, runs = 0;
  // The first run counts symbols left out. With 3 inputs and 2 new symbols, the runs 3 and 2
  // export just the new ones.
  bool exporting = false;
  while (index < total) {
    // Runs of length 0 make no progress: a stream needs at most two per symbol.
    if (++runs > 2 * total + 2) Fail();
    std::int32_t run = 0;
    if (!decode(run, JB2StandardTable(1), m_IA.IAEX)) Fail();
    if (run < 0 || index + static_cast<std::uint64_t>(run) > total) Fail();
    if (exporting) {
      // The target array has NumExSyms slots, so a run must be checked before it is written.
      if (exported + static_cast<std::uint64_t>(run) > d.NumExSyms) Fail();
      for (std::int32_t i = 0; i < run; ++i) {
        CJB2Bitmap*& source = d.Symbols[static_cast<std::size_t>(index) + static_cast<std::size_t>(i)];
        CJB2Bitmap*& target = kept->Symbols[exported++];
        // Without inputs the bitmaps are moved instead of cloned, and the source is cleared so
        // that the destructor of d does not free them. This works because index only moves forward
        // and no slot is visited twice.
        if (d.NumInSyms == 0) {
          target = source;
          source = nullptr;
        } else if (source) {
          target = source->Clone();
        }
      }
    }
    index += static_cast<std::uint64_t>(run);
    exporting = !exporting;
  }
  if (exported != d.NumExSyms) Fail();
  // Keeps the adapted arithmetic contexts for a later dictionary, which picks them up in
  // SetupSymbolDict through LastReferred.
  if (!huff && ((d.Flags >> 9) & 1)) {
    kept->RetainedGB = m_GB;
    if (d.RefAgg()) kept->RetainedGR = m_GR;
  }
}

} // namespace DOCDRV
