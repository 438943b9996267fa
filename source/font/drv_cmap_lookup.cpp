/*
 * Looks codes up in a parsed CMap, splits text into codes, and writes the table back out as a
 * ToUnicode CMap. A lookup takes two steps, FindRange for the code space range and FindEntry
 * inside it, and several callers fall back on NotDefCID. The text functions chain two maps: the
 * encoding map turns bytes into a CID, and this map is then searched with that CID as its code.
 * FindRange keeps its last hit in m_LastRange, so even a plain lookup changes the object.
 */
#include <algorithm>
#include <cstring>

#include "font/drv_cmap_parser.h"
#include "font/drv_font_output.h"

namespace DRV_FONT {

namespace {

// An entry stores one start value, to which the distance from FirstCode is added. With FirstCode
// 0x20 and value 1, code 0x41 gives 1 + 0x21 = 34. The sum is cut to 16 bits.
std::uint16_t EntryValue(const TCMapEntry& e, std::uint32_t code) noexcept {
  return static_cast<std::uint16_t>(e.Values[0] + (code - e.FirstCode));
}

bool IsSingle(const TCMapEntry& e) noexcept { return e.FirstCode == e.LastCode; }

}  // namespace

// Tries the range of the previous hit, then searches from both ends towards the middle. CodeLength
// is not compared; the numeric value alone decides. m_LastRange must be cleared when ranges are
// deleted, as FreeTables, TakeTables and Finish do.
TCodeSpaceRange* CCMapParser::FindRange(std::uint32_t code) noexcept {
  if (m_LastRange && code >= m_LastRange->FirstCode && code <= m_LastRange->LastCode) return m_LastRange;
  if (m_Ranges.Count == 0) return nullptr;
  for (std::uint32_t i = 0, j = m_Ranges.Count - 1; i <= j; ++i) {
    TCodeSpaceRange* a = m_Ranges.Items[i];
    if (code >= a->FirstCode && code <= a->LastCode) return m_LastRange = a;
    TCodeSpaceRange* b = m_Ranges.Items[j];
    if (code >= b->FirstCode && code <= b->LastCode) return m_LastRange = b;
    // The indices are unsigned: decrementing j at 0 would wrap and run the loop past the array.
    if (j == 0) break;
    --j;
  }
  return nullptr;
}

// The entries need not be sorted. Where two overlap, the one met first from either end wins, so
// array order matters.
TCMapEntry* CCMapParser::FindEntry(TCodeSpaceRange& range, std::uint32_t code) noexcept {
  const std::uint32_t n = range.Entries.Count;
  if (n == 0) return nullptr;
  TCMapEntry* items = range.Entries.Items;
  for (std::uint32_t i = 0, j = n - 1; i <= j; ++i) {
    if (code >= items[i].FirstCode && code <= items[i].LastCode) return &items[i];
    if (code >= items[j].FirstCode && code <= items[j].LastCode) return &items[j];
    if (j == 0) break;
    --j;
  }
  return nullptr;
}

// Unlike an entry, a notdef range gives its one CID to the whole span without adding an offset.
// Callers that have no byte length at hand pass withLength as false. The result 0 also stands for
// no match.
std::uint32_t CCMapParser::NotDefCID(std::uint32_t code, std::uint32_t length, bool withLength) const noexcept {
  const std::uint32_t n = m_NotDefs.Count;
  if (n == 0) return 0;
  const TNotDefRange* items = m_NotDefs.Items;
  auto match = [&](const TNotDefRange& r) {
    return code >= r.FirstCode && code <= r.LastCode && (!withLength || r.CodeLength == length);
  };
  for (std::uint32_t i = 0, j = n - 1; i <= j; ++i) {
    if (match(items[i])) return items[i].CID;
    if (match(items[j])) return items[j].CID;
    if (j == 0) break;
    --j;
  }
  return 0;
}

// CID of a code that a range holds: its entry's value, else the notdef CID.
std::uint32_t CCMapParser::LookupCode(std::uint32_t code, std::uint32_t length, bool& found) noexcept {
  TCodeSpaceRange* range = FindRange(code);
  // Tells a code outside the ranges from one inside that maps to CID 0; both return 0.
  found = range != nullptr;
  if (!range) return 0;
  if (TCMapEntry* e = FindEntry(*range, code)) return EntryValue(*e, code);
  return NotDefCID(code, length, true);
}

std::uint32_t CCMapParser::CodeToCID(std::uint32_t code) {
  TCodeSpaceRange* range = FindRange(code);
  if (!range) return 0;
  TCMapEntry* e = FindEntry(*range, code);
  return e ? EntryValue(*e, code) : 0;
}

// Returns the bytes used. Bytes are joined, first one highest, until the value falls into a range.
// With ranges 00..80 and 8140..9FFC, the bytes 81 40 miss as 0x81, then hit as 0x8140 and use 2.
// Null, empty or cut-off text returns 1, so a caller's loop still moves on.
std::uint32_t CCMapParser::DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) {
  cid = 0;
  bool found;
  if (m_MinCodeLength == 2 && m_MaxCodeLength == 2) {
    if (!bytes || length < 2) return 1;
    cid = LookupCode(static_cast<std::uint32_t>(bytes[0]) << 8 | bytes[1], 2, found);
    return 2;
  }
  // m_MaxCodeLength is 0 after Reset; without this test the function would report 0 bytes used.
  if (!bytes || length <= 0 || m_MaxCodeLength == 0) return 1;
  std::uint32_t code = 0;
  for (std::uint32_t taken = 1; taken <= m_MaxCodeLength; ++taken) {
    if (taken > static_cast<std::uint32_t>(length)) return 1;  // the text ends inside the code
    code = code << 8 | bytes[taken - 1];
    if (taken >= m_MinCodeLength && FindRange(code)) {
      cid = LookupCode(code, taken, found);
      return taken;
    }
  }
  return m_MaxCodeLength;
}

std::uint32_t CCMapParser::DecodeCodeW(const std::uint16_t* units, std::int32_t count, std::uint32_t& cid) {
  cid = 0;
  if (!units || count <= 0 || m_MaxCodeLength == 1) return 1;
  bool found;
  if (m_MinCodeLength == 2 && m_MaxCodeLength == 2) {
    cid = LookupCode(units[0], 2, found);
    return 1;
  }
  // A unit carries no byte length, so the notdef match derives it from the value: 0x41 counts as
  // one byte, 0x8140 as two.
  if (FindRange(units[0])) cid = LookupCode(units[0], units[0] > 0xFF ? 2 : 1, found);
  return 1;
}

std::uint32_t CCMapParser::LookupUnicode(std::uint32_t code) {
  if (code == 0) return 0;
  TCodeSpaceRange* range = FindRange(code);
  if (!range) return 0;
  TCMapEntry* e = FindEntry(*range, code);
  if (!e) return NotDefCID(code, 0, false);
  return IsSingle(*e) ? e->Values[0] : EntryValue(*e, code);
}

// Returns the unit count; units may be null to ask for the count alone, and otherwise needs room
// for 32. A range without an entry yields the notdef CID, a code outside the ranges yields 0.
std::uint32_t CCMapParser::LookupUnicodeStr(std::uint32_t code, std::uint16_t* units) {
  code &= 0xFFFF;
  TCodeSpaceRange* range = code ? FindRange(code) : nullptr;
  TCMapEntry* e = range ? FindEntry(*range, code) : nullptr;
  if (!e) {
    if (units) units[0] = static_cast<std::uint16_t>(range ? NotDefCID(code, 0, false) : 0);
    return 1;
  }
  if (!IsSingle(*e)) {
    if (units) units[0] = EntryValue(*e, code);
    return 1;
  }
  std::uint32_t n = e->ValueCount > 32 ? 32 : e->ValueCount;
  if (units) std::memcpy(units, e->Values, sizeof(std::uint16_t) * n);
  return n;
}

// Unlike LookupUnicodeStr, gives 0 units for a missing entry and writes to units without a null
// test.
std::uint32_t CCMapParser::MappedValues(std::uint32_t code, std::uint16_t* units) {
  TCodeSpaceRange* range = FindRange(code & 0xFFFF);
  TCMapEntry* e = range ? FindEntry(*range, code & 0xFFFF) : nullptr;
  if (!e) return 0;
  if (!IsSingle(*e)) {
    units[0] = EntryValue(*e, code & 0xFFFF);
    return 1;
  }
  const std::uint32_t n = e->ValueCount > 32 ? 32 : e->ValueCount;
  std::memcpy(units, e->Values, sizeof(std::uint16_t) * n);
  return n;
}

std::int32_t CCMapParser::FindSpaceCode() {
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    const TCodeSpaceRange* r = m_Ranges.Items[i];
    for (std::uint32_t k = 0; k < r->Entries.Count; ++k) {
      const TCMapEntry& e = r->Entries.Items[k];
      if (e.ValueCount != 1) continue;
      if (IsSingle(e)) {
        if (e.Values[0] == 32) return static_cast<std::int32_t>(e.FirstCode);
      } else {
        // The span holds the space if it starts at or below 32 and reaches it. Codes 1..95 with
        // start value 30 give 1 + 32 - 30 = 3.
        std::uint64_t v = e.Values[0];
        if (v <= 32 && v + (e.LastCode - e.FirstCode) >= 32)
          return static_cast<std::int32_t>(e.FirstCode + 32 - v);
      }
    }
  }
  return -1;
}

void CCMapParser::GetCodeRange(std::uint32_t& first, std::uint32_t& last) const {
  first = last = 0;
  if (m_Ranges.Count == 0) return;
  first = 0xFFFFFFFFu;
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    first = std::min(first, m_Ranges.Items[i]->FirstCode);
    last = std::max(last, m_Ranges.Items[i]->LastCode);
  }
}

// Decodes one code through the encoding map, then looks its CID up here. count is set even when
// units is null. A CID outside the ranges gives U+FFFD; one inside a range but without an entry
// gives the notdef value, which can be 0.
std::uint32_t CCMapParser::DecodeToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                           std::uint16_t* units, std::uint32_t& count) {
  std::uint32_t cid = 0;
  const std::uint32_t used = encoding.DecodeCode(bytes, length, cid);
  count = 1;
  TCodeSpaceRange* range = FindRange(cid);
  std::uint16_t value;
  if (!range) {
    value = 0xFFFD;
  } else if (TCMapEntry* e = FindEntry(*range, cid)) {
    if (IsSingle(*e)) {
      count = e->ValueCount > 32 ? 32 : e->ValueCount;
      if (units && e->Values) std::memcpy(units, e->Values, sizeof(std::uint16_t) * count);
      return used;
    }
    value = EntryValue(*e, cid);
  } else {
    value = static_cast<std::uint16_t>(NotDefCID(cid, used, true));
  }
  if (units) units[0] = value;
  return used;
}

// Appends to out and returns the number of codes, which can differ from the number of units added.
// If out cannot grow, the units appended so far stay in it.
std::int32_t CCMapParser::TextToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                        TUnicodeArray& out, float& width, const float* widths,
                                        std::uint32_t widthCount, float defaultWidth, float) {
  width = 0.0f;
  if (length < 1) return 0;
  std::int32_t codes = 0;
  auto append1 = [&](std::uint16_t v) {
    if (out.Count == out.Capacity && !out.GrowTo(out.Capacity + (out.AllocBy ? out.AllocBy : 1))) return false;
    out.Items[out.Count++] = v;
    return true;
  };
  while (length > 0) {
    std::uint32_t cid = 0;
    std::uint32_t n = encoding.DecodeCode(bytes, length, cid);
    // A decoder reporting 0 bytes would make this loop endless.
    if (n == 0) n = 1;
    width += (widths && cid < widthCount) ? widths[cid] : defaultWidth;
    TCodeSpaceRange* range = FindRange(cid);
    bool ok = true;
    if (!range) {
      ok = append1(0xFFFD);
    } else if (TCMapEntry* e = FindEntry(*range, cid)) {
      if (IsSingle(*e)) {
        if (out.Count + e->ValueCount > out.Capacity && !out.GrowTo(out.Count + e->ValueCount)) ok = false;
        else {
          std::memcpy(out.Items + out.Count, e->Values, sizeof(std::uint16_t) * e->ValueCount);
          out.Count += e->ValueCount;
        }
      } else {
        ok = append1(EntryValue(*e, cid));
      }
    } else {
      std::uint32_t v = NotDefCID(cid, n, true);
      // A notdef value of 0 becomes U+FFFD here, whereas DecodeToUnicode passes the 0 on.
      ok = append1(static_cast<std::uint16_t>(v ? v : 0xFFFD));
    }
    if (!ok) return DOCDRV::E_OUT_OF_MEMORY;
    ++codes;
    // Leaves before the subtraction when the code used up the text or claims more than is left, so
    // length cannot go negative.
    if (n >= static_cast<std::uint32_t>(length)) break;
    bytes += n;
    length -= static_cast<std::int32_t>(n);
  }
  return codes;
}

void CCMapParser::WriteUnicodeOf(std::uint32_t code, CFontOutput& out) {
  code &= 0xFFFF;
  TCodeSpaceRange* range = FindRange(code);
  if (!range) {
    out.WriteStr(code == 0 ? "<0000>\n" : "<FFFD>\n");
    return;
  }
  TCMapEntry* e = FindEntry(*range, code);
  if (!e) {
    std::uint32_t v = NotDefCID(code, 0, false);
    out.Printf("<%.4X>\n", code == 0 ? 0u : (v ? v : 0xFFFDu));
    return;
  }
  if (!IsSingle(*e)) {
    out.Printf("<%.4X>\n", static_cast<unsigned>(EntryValue(*e, code)));
    return;
  }
  out.WriteStr("<");
  for (std::uint32_t i = 0; i < e->ValueCount; ++i) out.Printf("%.4X", static_cast<unsigned>(e->Values[i]));
  out.WriteStr(">\n");
}

namespace {

// The digit count carries the code length, which ReadCode derives from it. Code 0x41 of length 2
// must become <0041>, not <41>.
void WriteCode(CFontOutput& out, std::uint32_t code, std::uint32_t length) {
  switch (length) {
    case 1: out.Printf("<%.2X>", code); break;
    case 2: out.Printf("<%.4X>", code); break;
    case 3: out.Printf("<%.6X>", code); break;
    default: out.Printf("<%.8X>", code); break;
  }
}

void WriteDestination(CFontOutput& out, const TCMapEntry& e) {
  if (e.ValueCount == 1) {
    out.Printf("<%.4X>\n", static_cast<unsigned>(e.Values[0]));
    return;
  }
  out.WriteStr("<");
  for (std::uint32_t i = 0; i < e.ValueCount; ++i) out.Printf("%.4X", static_cast<unsigned>(e.Values[i]));
  out.WriteStr(">\n");
}

}  // namespace

// Codes longer than 4 bytes end the call before out is reset, so its former contents remain. Write
// errors are checked once, at the end.
void CCMapParser::WriteToUnicodeCMap(CFontOutput& out) {
  if (m_MaxCodeLength > 4) return;
  out.Reset();
  out.SetGrowBy(65536);
  out.WriteStr("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n");
  out.WriteStr("/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n");
  out.WriteStr("/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n");
  out.Printf("%u begincodespacerange\n", m_Ranges.Count);
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    TCodeSpaceRange* r = m_Ranges.Items[i];
    if (r->CodeLength < 1 || r->CodeLength > 4) Throw(DOCDRV::E_UNKNOWN_ERROR);
    WriteCode(out, r->FirstCode, r->CodeLength);
    WriteCode(out, r->LastCode, r->CodeLength);
    out.WriteStr("\n");
    // Sorts the live entries, not a copy, so later FindEntry calls see the new order too.
    std::sort(r->Entries.Items, r->Entries.Items + r->Entries.Count,
              [](const TCMapEntry& a, const TCMapEntry& b) { return a.FirstCode < b.FirstCode; });
  }
  out.WriteStr("endcodespacerange\n");
  for (std::uint32_t i = 0; i < m_Ranges.Count; ++i) {
    const TCodeSpaceRange* r = m_Ranges.Items[i];
    // A bfchar line has no last code, so one entry spanning several codes turns the whole range
    // into bfrange blocks; one-code entries then repeat their code.
    bool allSingle = true;
    for (std::uint32_t k = 0; k < r->Entries.Count; ++k) allSingle = allSingle && IsSingle(r->Entries.Items[k]);
    const char* kind = allSingle ? "bfchar" : "bfrange";
    std::uint32_t k = 0;
    do {
      // CMap blocks hold at most 100 entries: 250 become 100, 100 and 50. The body runs at least
      // once, so a range without entries writes a block with count 0.
      std::uint32_t n = std::min<std::uint32_t>(100, r->Entries.Count - k);
      out.Printf("%u begin%s\n", n, kind);
      for (std::uint32_t m = 0; m < n; ++m, ++k) {
        const TCMapEntry& e = r->Entries.Items[k];
        WriteCode(out, e.FirstCode, r->CodeLength);
        if (!allSingle) WriteCode(out, e.LastCode, r->CodeLength);
        WriteDestination(out, e);
      }
      out.Printf("end%s\n", kind);
    } while (k < r->Entries.Count);
  }
  out.WriteStr("endcmap\nCMapName currentdict/CMap defineresource pop end end");
  if (out.Error() < 0) Throw(out.Error());
}

} // namespace DRV_FONT
