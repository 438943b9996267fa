// The CFF subset: glyphs enter as text uses them, their charstrings copied
// with every subroutine inlined; WriteSubset then writes a self-contained
// CFF program (no subroutines) that holds only those glyphs. A name-keyed
// source stays name-keyed; written for a Type 0 font its glyphs are reached
// by CID = glyph position = subset index. A CID-keyed source stays CID-keyed
// with CID = subset index.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "font/drv_cff.h"
#include "font/drv_font_output.h"
#include "font/drv_standard_strings.h"
#include "font/drv_type2_charstring.h"
#include "foundation/drv_num_convert.h"

namespace DRV_FONT {

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutOp(Bytes& b, std::uint16_t op) {
  if (op >= 256) {
    b.push_back(12);
    b.push_back(static_cast<std::uint8_t>(op - 256));
  } else {
    b.push_back(static_cast<std::uint8_t>(op));
  }
}

// Shortest DICT integer.
void PutInt(Bytes& b, std::int32_t v) {
  if (v >= -107 && v <= 107) {
    b.push_back(static_cast<std::uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    b.push_back(static_cast<std::uint8_t>(247 + (v - 108) / 256));
    b.push_back(static_cast<std::uint8_t>((v - 108) % 256));
  } else if (v >= -1131 && v <= -108) {
    b.push_back(static_cast<std::uint8_t>(251 + (-v - 108) / 256));
    b.push_back(static_cast<std::uint8_t>((-v - 108) % 256));
  } else if (v >= -32768 && v <= 32767) {
    b.push_back(28);
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  } else {
    b.push_back(29);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
  }
}

void PutRaw(Bytes& b, const TCFFDictEntry& e) {
  b.insert(b.end(), e.Raw.begin(), e.Raw.end());
  PutOp(b, e.Op);
}

std::uint8_t OffSizeFor(std::uint64_t lastOffset) {
  if (lastOffset <= 0xFF) return 1;
  if (lastOffset <= 0xFFFF) return 2;
  if (lastOffset <= 0xFFFFFF) return 3;
  return 4;
}

std::uint64_t IndexSize(const std::vector<const Bytes*>& items) {
  if (items.empty()) return 2;
  std::uint64_t data = 0;
  for (const Bytes* b : items) data += b->size();
  return 3 + (items.size() + 1) * OffSizeFor(data + 1) + data;
}

void WriteIndex(CFontOutput& out, const std::vector<const Bytes*>& items) {
  out.WriteU16BE(static_cast<std::uint16_t>(items.size()));
  if (items.empty()) return;
  std::uint64_t data = 0;
  for (const Bytes* b : items) data += b->size();
  const std::uint8_t offSize = OffSizeFor(data + 1);
  out.Write(&offSize, 1);
  std::uint32_t offset = 1;
  auto putOffset = [&](std::uint32_t v) {
    for (int k = offSize - 1; k >= 0; --k) {
      const std::uint8_t byte = static_cast<std::uint8_t>(v >> (8 * k));
      out.Write(&byte, 1);
    }
  };
  putOffset(offset);
  for (const Bytes* b : items) {
    offset += static_cast<std::uint32_t>(b->size());
    putOffset(offset);
  }
  for (const Bytes* b : items)
    if (!b->empty()) out.Write(b->data(), static_cast<std::uint32_t>(b->size()));
}

// The string ID a string operator names. A value that is no string ID (a
// fraction, a negative number, one beyond 16 bits) is damage: the entry is
// left out of the subset rather than written with a made-up string.
bool StringIDOperand(const TCFFDictEntry& e, std::uint16_t& sid) {
  const double v = e.Values.back();
  return v == std::floor(v) && DOCDRV::ToIntegerChecked(v, sid);
}

// The value of a DICT entry as read (the last one when an operator is
// given twice); null when the DICT has none.
const TCFFDictEntry* LastEntry(const TCFFFontDict& d, std::uint16_t op, std::size_t* index = nullptr) {
  for (std::size_t k = d.Entries.size(); k-- > 0;)
    if (d.Entries[k].Op == op && !d.Entries[k].Values.empty()) {
      if (index) *index = k;
      return &d.Entries[k];
    }
  return nullptr;
}

// A real DICT operand: the value with nine decimals, its digits packed in
// nibbles (0xA the point, 0xE the minus sign, 0xF the end).
void PutReal(Bytes& b, double v) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.9f", std::fabs(v));
  std::vector<std::uint8_t> nibbles;
  if (v < 0 && std::strtod(text, nullptr) != 0) nibbles.push_back(0xE);
  for (const char* c = text; *c; ++c) nibbles.push_back(*c == '.' ? 0xA : static_cast<std::uint8_t>(*c - '0'));
  nibbles.push_back(0xF);
  if (nibbles.size() % 2) nibbles.push_back(0xF);
  b.push_back(30);
  for (std::size_t i = 0; i < nibbles.size(); i += 2) b.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
}

// A delta array written as the differences of its absolute values.
void PutDeltas(Bytes& b, const std::vector<std::int32_t>& values, std::uint16_t op) {
  std::int64_t previous = 0;
  for (std::int32_t v : values) {
    const std::int64_t delta = static_cast<std::int64_t>(v) - previous;
    PutInt(b, static_cast<std::int32_t>(std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, delta))));
    previous = v;
  }
  PutOp(b, op);
}

// The Private DICT of a subset, written again from the values read: the
// entries in a fixed order, each only when it differs from its default;
// no local subroutines (the subset's programs have them inlined), and
// nothing at all when the source's DICT held no operator known here.
Bytes PrivateDictBody(const TCFFPrivateDict& p) {
  Bytes b;
  const std::int32_t known = p.KnownOperators - (p.HasSubrs ? 1 : 0);
  if (known <= 0) return b;
  auto putInt = [&](std::uint16_t op, std::int32_t v, std::int32_t unless) {
    if (v == unless) return;
    PutInt(b, v);
    PutOp(b, op);
  };
  auto putReal = [&](std::uint16_t op, std::int64_t fixed1000, std::int64_t unless) {
    if (fixed1000 == unless) return;
    PutReal(b, static_cast<double>(fixed1000) / 1000.0 / 65536.0);
    PutOp(b, op);
  };
  if (!p.BlueValues.empty()) {
    PutDeltas(b, p.BlueValues, 6);
    if (!p.OtherBlues.empty()) PutDeltas(b, p.OtherBlues, 7);
  }
  if (!p.FamilyBlues.empty()) {
    PutDeltas(b, p.FamilyBlues, 8);
    if (!p.FamilyOtherBlues.empty()) PutDeltas(b, p.FamilyOtherBlues, 9);
  }
  putReal(256 + 9, p.BlueScale1000, TCFFPrivateDict{}.BlueScale1000);
  putInt(256 + 10, p.BlueShift, 7);
  putInt(256 + 11, p.BlueFuzz, 1);
  putInt(10, p.StdHW, 0);
  putInt(11, p.StdVW, 0);
  if (!p.StemSnapH.empty()) PutDeltas(b, p.StemSnapH, 256 + 12);
  if (!p.StemSnapV.empty()) PutDeltas(b, p.StemSnapV, 256 + 13);
  if (p.ForceBold) putInt(256 + 14, 1, 0);
  putInt(256 + 17, p.LanguageGroup, 0);
  putReal(256 + 18, p.ExpansionFactor1000, TCFFPrivateDict{}.ExpansionFactor1000);
  putInt(256 + 19, p.InitialRandomSeed, 0);
  putInt(20, p.DefaultWidthX, 0);
  putInt(21, p.NominalWidthX, 0);
  return b;
}

} // namespace

std::int32_t CCFF::GetSubsetIndex(std::uint16_t glyph) const noexcept {
  // A font of one glyph has it at subset index 0 once it is there.
  if (m_GlyphCount == 1 && m_Subset.size() == 1) return 0;
  if (IsCIDKeyed()) {
    if (glyph >= m_CIDToGlyph.size()) return E_CFF_MISSING_GLYPH;
    glyph = m_CIDToGlyph[glyph];
  }
  return glyph < m_SubsetOfGlyph.size() ? m_SubsetOfGlyph[glyph] : -1;
}

std::int32_t CCFF::SubsetWidth(std::uint32_t index) const noexcept {
  if (index >= m_Subset.size()) return 0;
  const TCFFSubsetGlyph& rec = m_Subset[index];
  const TCFFFontDict& dict = IsCIDKeyed() && rec.FD < m_FDs.size() ? m_FDs[rec.FD] : m_Top;
  return rec.Width * 1000 / UnitsPerEmOf(dict);
}

std::uint16_t CCFF::SubsetSourceGlyph(std::uint32_t index) const noexcept {
  return index < m_Subset.size() ? m_Subset[index].Glyph : 0;
}

void CCFF::ClearSubset() noexcept {
  m_Subset.clear();
  m_Programs.clear();
  std::fill(m_SubsetOfGlyph.begin(), m_SubsetOfGlyph.end(), -1);
}

void CCFF::AddGlyph(std::uint16_t& glyph, std::uint16_t code, bool asGlyphId) {
  std::uint16_t gid = glyph;
  if (IsCIDKeyed() && !asGlyphId) {
    if (glyph >= m_CIDToGlyph.size()) {
      glyph = 0;
      return;
    }
    gid = m_CIDToGlyph[glyph];
  }
  if (gid >= m_GlyphCount) gid = 0;
  // .notdef always comes first: CID 0 of a CID-keyed subset.
  if (m_Subset.empty() && gid != 0) {
    std::uint16_t notdef = 0;
    AddGlyph(notdef, 0, true);
  }
  if (m_SubsetOfGlyph[gid] >= 0) {
    glyph = static_cast<std::uint16_t>(m_SubsetOfGlyph[gid]);
    return;
  }
  TCFFSubsetGlyph rec;
  rec.Glyph = gid;
  rec.Code = (IsCIDKeyed() && !asGlyphId) ? glyph : code;
  rec.SID = IsCIDKeyed() ? 0 : m_Charset[gid];
  rec.FD = IsCIDKeyed() ? GetFDIndex(gid) : 0;
  const TCFFFontDict& dict = FontDictOf(gid);
  const std::uint8_t *s, *e;
  ElementRange(m_CharStrings, gid, s, e);
  const std::size_t before = m_Programs.size();
  try {
    rec.Width = Interpreter(dict).WriteGlyph(s, e, dict, m_Programs);
  } catch (...) {
    m_Programs.resize(before);
    throw;
  }
  std::uint8_t accentCodes[2];
  const bool accented = m_Type2 && m_Type2->LastAccents(accentCodes[0], accentCodes[1]);
  rec.Offset = static_cast<std::uint32_t>(before);
  rec.Size = static_cast<std::uint32_t>(m_Programs.size() - before);
  m_Subset.push_back(rec);
  m_SubsetOfGlyph[gid] = static_cast<std::int32_t>(m_Subset.size() - 1);
  glyph = static_cast<std::uint16_t>(m_Subset.size() - 1);
  // An accented character is drawn from the base and accent glyphs of the
  // standard encoding: they enter the subset under those codes. Components
  // of components are not followed (they cannot be accented characters).
  if (accented && !IsCIDKeyed() && !m_AddingComponents) {
    m_AddingComponents = true;
    try {
      for (std::uint8_t accentCode : accentCodes) {
        std::uint16_t component = GlyphOfSID(StandardEncodingSID(accentCode));
        if (component) AddGlyph(component, accentCode, true);
      }
    } catch (...) {
      m_AddingComponents = false;
      throw;
    }
    m_AddingComponents = false;
  }
}

void CCFF::WriteSubset(const char* fontName, bool cidOutput, std::uint8_t flags) {
  if (!m_Output) Throw(DOCDRV::E_UNKNOWN_ERROR);
  const bool cidSource = IsCIDKeyed();
  if (cidSource && !cidOutput) Throw(DOCDRV::E_UNKNOWN_ERROR);
  const bool keepCodes = (flags & 2) != 0;
  if (m_Subset.empty()) {
    std::uint16_t notdef = 0;
    AddGlyph(notdef, 0, true);
  }

  // Glyph order of the output. A name-keyed source is written in the order
  // of its string IDs, unless its glyphs become CIDs by their subset index;
  // the subset indices handed out stay as they are.
  std::vector<std::uint32_t> order;
  order.reserve(m_Subset.size());
  for (std::uint32_t i = 0; i < m_Subset.size(); ++i) order.push_back(i);
  if (!cidSource && (keepCodes || !cidOutput))
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return m_Subset[a].SID < m_Subset[b].SID; });
  const std::uint32_t n = static_cast<std::uint32_t>(order.size());

  // Strings of the subset: a source string gets the next subset string ID
  // when first used (glyph names in glyph order, then the DICTs' strings);
  // standard strings keep their IDs.
  std::vector<std::string> strings;
  std::map<std::uint16_t, std::uint16_t> subsetSID;
  auto addString = [&](const std::string& text) -> std::uint16_t {
    if (strings.size() >= 65535 - kStandardStringCount) Throw(E_ERR_READING_FONT);
    strings.push_back(text);
    return static_cast<std::uint16_t>(kStandardStringCount + strings.size() - 1);
  };
  auto remap = [&](std::uint16_t sid) -> std::uint16_t {
    if (sid < kStandardStringCount || sid == 0xFFFF) return sid;
    auto it = subsetSID.find(sid);
    if (it != subsetSID.end()) return it->second;
    const std::uint16_t to = addString(GetString(sid));
    subsetSID.emplace(sid, to);
    return to;
  };
  std::vector<std::uint16_t> glyphSIDs(n, 0);
  if (!cidSource)
    for (std::uint32_t i = 1; i < n; ++i) glyphSIDs[i] = remap(m_Subset[order[i]].SID);
  // A CID-keyed source names its collection Adobe-Identity-0 in the subset.
  std::uint16_t registrySID = 0xFFFF, orderingSID = 0xFFFF;
  if (cidSource) {
    registrySID = addString("Adobe");
    orderingSID = addString("Identity");
  }
  // String operators in the order their strings are numbered.
  static const std::uint16_t kStringOps[] = {256 + 0, 0, 1, 2, 3, 4, 256 + 21, 256 + 38};
  auto remapDict = [&](const TCFFFontDict& d, std::map<std::size_t, std::uint16_t>& sids) {
    for (std::uint16_t op : kStringOps) {
      std::size_t k = 0;
      std::uint16_t sid = 0;
      if (const TCFFDictEntry* e = LastEntry(d, op, &k))
        if (StringIDOperand(*e, sid)) sids[k] = remap(sid);
    }
  };

  // Used font dicts in FD order, each with the glyphs that use it.
  struct FDOut {
    const TCFFFontDict* Source;
    std::map<std::size_t, std::uint16_t> SIDs;  // entry → subset string ID
    Bytes Body;     // without the Private entry
    Bytes Private;
  };
  std::vector<FDOut> fds;
  std::vector<std::uint8_t> fdOfGlyph(n, 0);
  auto privateBody = [](const TCFFFontDict& d) { return PrivateDictBody(d.PrivateValues); };
  std::map<std::size_t, std::uint16_t> topSIDs;
  remapDict(m_Top, topSIDs);
  if (cidSource) {
    std::vector<std::int32_t> outIndex(m_FDs.size(), -1);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t fd = m_Subset[order[i]].FD;
      if (fd >= m_FDs.size()) Throw(E_ERR_READING_FONT);
      outIndex[fd] = 0;
    }
    for (std::size_t fd = 0; fd < m_FDs.size(); ++fd) {
      if (outIndex[fd] < 0) continue;
      outIndex[fd] = static_cast<std::int32_t>(fds.size());
      fds.push_back(FDOut{&m_FDs[fd], {}, {}, privateBody(m_FDs[fd])});
    }
    for (std::uint32_t i = 0; i < n; ++i) fdOfGlyph[i] = static_cast<std::uint8_t>(outIndex[m_Subset[order[i]].FD]);
    for (FDOut& fd : fds) remapDict(*fd.Source, fd.SIDs);
  }

  // Charset, encoding, FDSelect.
  Bytes charset, encoding, fdSelect;
  std::uint32_t cidBound = cidSource ? static_cast<std::uint32_t>(m_CIDToGlyph.size()) : 0;
  const std::uint32_t d = n < 2 ? 0 : n - 2;
  if (cidOutput) {
    if (keepCodes) {
      charset.push_back(0);
      cidBound = 0;
      for (std::uint32_t i = 1; i < n; ++i) {
        const std::uint16_t code = m_Subset[order[i]].Code;
        charset.push_back(static_cast<std::uint8_t>(code >> 8));
        charset.push_back(static_cast<std::uint8_t>(code));
        cidBound = std::max<std::uint32_t>(cidBound, code + 1u);
      }
    } else if (d >= 256) {
      charset = {2, 0, 1, static_cast<std::uint8_t>(d >> 8), static_cast<std::uint8_t>(d)};
    } else {
      charset = {1, 0, 1, static_cast<std::uint8_t>(d)};
    }
    // A name-keyed program used by CID gives its glyphs the codes 1 on, as
    // far as a one-byte code reaches.
    if (!cidSource) encoding = {1, 1, 1, static_cast<std::uint8_t>(std::min<std::uint32_t>(d, 254))};
  } else {
    // Format 0 unless runs of consecutive string IDs are shorter.
    Bytes runs{1};
    for (std::uint32_t i = 1; i < n;) {
      std::uint32_t k = i + 1;
      while (k < n && k - i < 256 && glyphSIDs[k] == glyphSIDs[k - 1] + 1u) ++k;
      runs.insert(runs.end(), {static_cast<std::uint8_t>(glyphSIDs[i] >> 8), static_cast<std::uint8_t>(glyphSIDs[i]),
                               static_cast<std::uint8_t>(k - i - 1)});
      i = k;
    }
    if (runs.size() < 1 + 2 * static_cast<std::size_t>(n - 1)) {
      charset = std::move(runs);
    } else {
      charset.push_back(0);
      for (std::uint32_t i = 1; i < n; ++i) {
        charset.push_back(static_cast<std::uint8_t>(glyphSIDs[i] >> 8));
        charset.push_back(static_cast<std::uint8_t>(glyphSIDs[i]));
      }
    }
    // A built-in encoding gives the callers' codes when they are to be
    // kept and are not the glyph positions; else it maps code 1 only and
    // the PDF font's own encoding names the glyphs.
    if (m_BuiltInEncoding) {
      bool ownCodes = false;
      for (std::uint32_t i = 1; i < n && keepCodes; ++i)
        if (m_Subset[order[i]].Code != order[i]) ownCodes = true;
      if (ownCodes) {
        // A format 0 encoding holds at most 255 codes.
        const std::uint32_t codes = std::min<std::uint32_t>(n - 1, 255);
        encoding = {0, static_cast<std::uint8_t>(codes)};
        for (std::uint32_t i = 1; i <= codes; ++i) encoding.push_back(static_cast<std::uint8_t>(m_Subset[order[i]].Code));
      } else {
        encoding = {1, 1, 1, 0};
      }
    }
  }
  if (cidSource) {
    // Runs of consecutive glyphs of each font dict: a single font dict
    // used in few runs is written as ranges, else one byte per glyph.
    std::uint32_t runs = 0;
    for (std::uint32_t i = 0; i < n; ++i)
      if (i == 0 || fdOfGlyph[i] != fdOfGlyph[i - 1]) ++runs;
    if (fds.size() == 1 && runs <= n / 4) {
      fdSelect = {3, static_cast<std::uint8_t>(runs >> 8), static_cast<std::uint8_t>(runs)};
      for (std::uint32_t i = 0; i < n; ++i)
        if (i == 0 || fdOfGlyph[i] != fdOfGlyph[i - 1])
          fdSelect.insert(fdSelect.end(), {static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), fdOfGlyph[i]});
      fdSelect.insert(fdSelect.end(), {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    } else {
      fdSelect.push_back(0);
      fdSelect.insert(fdSelect.end(), fdOfGlyph.begin(), fdOfGlyph.end());
    }
  }
  const Bytes topPrivate = cidSource ? Bytes() : privateBody(m_Top);
  // The CIDs written are never past the count given.
  const std::uint32_t cidCount = std::max(cidBound ? cidBound : n, keepCodes ? cidBound : n);

  // A font dict body: the entries a subset carries, in a fixed order, each
  // only when it says more than its default; strings renumbered, numbers
  // as read. Offsets and the Private entry are added by the layout below.
  auto dictBody = [&](const TCFFFontDict& dict, const std::map<std::size_t, std::uint16_t>& sids, Bytes& b,
                      bool top) {
    auto putString = [&](std::uint16_t op) {
      std::size_t k = 0;
      if (!LastEntry(dict, op, &k)) return;
      auto it = sids.find(k);
      if (it == sids.end()) return;  // no string ID: damage, left out
      PutInt(b, it->second);
      PutOp(b, op);
    };
    auto putNumber = [&](std::uint16_t op, double unless) {
      const TCFFDictEntry* e = LastEntry(dict, op);
      if (e && e->Values.back() != unless) PutRaw(b, *e);
    };
    auto putInt = [&](std::uint16_t op, std::int32_t v, std::int32_t unless) {
      if (v == unless) return;
      PutInt(b, v);
      PutOp(b, op);
    };
    if (top && cidSource) {
      PutInt(b, registrySID);
      PutInt(b, orderingSID);
      PutInt(b, 0);
      PutOp(b, 256 + 30);
    }
    for (std::uint16_t op : {0, 1, 2, 3, 4}) putString(op);
    // The box as the reader rounded it; a box without width says nothing.
    if (LastEntry(dict, 5) && dict.FontBBox[0] != dict.FontBBox[2]) {
      for (int i = 0; i < 4; ++i) PutInt(b, dict.FontBBox[i]);
      PutOp(b, 5);
    }
    // UniqueID, XUID and UIDBase are left out: they name the complete font
    // to the caches of PostScript interpreters, and a subset under the same
    // identity could be drawn with the glyphs of the whole font or of
    // another subset.
    putString(256 + 0);
    if (const TCFFDictEntry* fixed = LastEntry(dict, 256 + 1))
      if (fixed->Values.back() != 0) putInt(256 + 1, 1, 0);
    if (LastEntry(dict, 256 + 2)) putInt(256 + 2, dict.ItalicAngle, 0);
    if (LastEntry(dict, 256 + 3)) putInt(256 + 3, dict.UnderlinePosition, -100);
    if (LastEntry(dict, 256 + 4)) putInt(256 + 4, dict.UnderlineThickness, 50);
    putNumber(256 + 5, 0);
    putInt(256 + 6, dict.CharstringType, 2);
    if (!dict.IsIdentityMatrix()) {
      for (int i = 0; i < 6; ++i) PutReal(b, static_cast<double>(dict.Matrix1000[i]) / 1000.0 / 65536.0);
      PutOp(b, 256 + 7);
    }
    putNumber(256 + 8, 0);
    putString(256 + 21);
    if (cidSource)
      for (std::uint16_t op : {256 + 31, 256 + 32, 256 + 33}) putNumber(op, 0);
    if (top && cidSource) putInt(256 + 34, static_cast<std::int32_t>(cidCount), 8720);
    putString(256 + 38);
  };
  for (FDOut& fd : fds) dictBody(*fd.Source, fd.SIDs, fd.Body, false);

  // Top DICT without its offsets.
  Bytes top;
  dictBody(m_Top, topSIDs, top, true);
  if (!cidSource) PutInt(top, static_cast<std::int32_t>(topPrivate.size()));
  // Name and String INDEX contents.
  std::string name = fontName && *fontName ? fontName : m_FontName;
  if (name.empty()) name = "Subset";
  const Bytes nameBytes(name.begin(), name.end());
  std::vector<Bytes> stringBytes;
  stringBytes.reserve(strings.size());
  for (const std::string& str : strings) stringBytes.emplace_back(str.begin(), str.end());
  std::vector<const Bytes*> stringItems;
  for (const Bytes& b : stringBytes) stringItems.push_back(&b);
  std::vector<Bytes> programs(n);
  std::vector<const Bytes*> programItems;
  for (std::uint32_t i = 0; i < n; ++i) {
    const TCFFSubsetGlyph& g = m_Subset[order[i]];
    programs[i].assign(m_Programs.begin() + g.Offset, m_Programs.begin() + g.Offset + g.Size);
    programItems.push_back(&programs[i]);
  }
  const std::vector<const Bytes*> nameItems{&nameBytes};

  // Layout: the offsets are written in their shortest form, so the DICTs
  // holding them change size with them; the layout is repeated until no
  // offset changes. Offsets only grow from pass to pass, so it settles.
  Bytes topFinal;
  std::vector<Bytes> fdBodies(fds.size());
  std::vector<const Bytes*> fdItems;
  for (const Bytes& b : fdBodies) fdItems.push_back(&b);
  std::uint64_t o = 0, charsetPos = 0, encodingPos = 0, charStringsPos = 0, fdArrayPos = 0, privatePos = 0;
  std::vector<std::uint64_t> fdPrivatePos(fds.size(), 0);
  const std::uint64_t encodingValue = m_Top.Encoding <= 1 ? m_Top.Encoding : 0;
  for (int pass = 0;; ++pass) {
    if (pass == 16) Throw(DOCDRV::E_UNKNOWN_ERROR);
    // The DICTs with the offsets of the previous pass.
    topFinal = top;
    if (!cidSource) {
      PutInt(topFinal, static_cast<std::int32_t>(privatePos));
      PutOp(topFinal, 18);
    }
    PutInt(topFinal, static_cast<std::int32_t>(charsetPos));
    PutOp(topFinal, 15);
    if (cidSource) {
      PutInt(topFinal, static_cast<std::int32_t>(encodingPos));
      PutOp(topFinal, 256 + 37);
      PutInt(topFinal, static_cast<std::int32_t>(fdArrayPos));
      PutOp(topFinal, 256 + 36);
    } else {
      PutInt(topFinal, static_cast<std::int32_t>(encoding.empty() ? encodingValue : encodingPos));
      PutOp(topFinal, 16);
    }
    PutInt(topFinal, static_cast<std::int32_t>(charStringsPos));
    PutOp(topFinal, 17);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Every font dict names a Private DICT (of size 0 when it has none):
      // readers take the glyph widths' defaults from it.
      fdBodies[i] = fds[i].Body;
      PutInt(fdBodies[i], static_cast<std::int32_t>(fds[i].Private.size()));
      PutInt(fdBodies[i], static_cast<std::int32_t>(fdPrivatePos[i]));
      PutOp(fdBodies[i], 18);
    }
    // Where everything lands with DICTs of these sizes.
    const std::vector<const Bytes*> topItems{&topFinal};
    std::uint64_t at = 4 + IndexSize(nameItems) + IndexSize(topItems) + IndexSize(stringItems) + 2;
    const std::uint64_t newCharset = at;
    at += charset.size();
    const std::uint64_t newEncoding = cidSource || !encoding.empty() ? at : 0;
    at += cidSource ? fdSelect.size() : encoding.size();
    const std::uint64_t newCharStrings = at;
    at += IndexSize(programItems);
    std::uint64_t newFDArray = 0, newPrivate = 0;
    std::vector<std::uint64_t> newFDPrivate(fds.size(), 0);
    if (cidSource) {
      newFDArray = at;
      at += IndexSize(fdItems);
      for (std::size_t i = 0; i < fds.size(); ++i) {
        newFDPrivate[i] = fds[i].Private.empty() ? 0 : at;
        at += fds[i].Private.size();
      }
    } else {
      newPrivate = at;
      at += topPrivate.size();
    }
    if (at > 0x7FFFFFFF) Throw(DOCDRV::E_OUT_OF_MEMORY);
    const bool settled = newCharset == charsetPos && newEncoding == encodingPos && newCharStrings == charStringsPos &&
                         newFDArray == fdArrayPos && newPrivate == privatePos && newFDPrivate == fdPrivatePos &&
                         at == o;
    charsetPos = newCharset;
    encodingPos = newEncoding;
    charStringsPos = newCharStrings;
    fdArrayPos = newFDArray;
    privatePos = newPrivate;
    fdPrivatePos = newFDPrivate;
    o = at;
    if (settled) break;
  }

  CFontOutput& out = *m_Output;
  out.Reset();
  // The header's offSize: the bytes an offset into the whole output takes.
  const std::uint8_t header[4] = {m_Major, m_Minor, 4, OffSizeFor(o + 1)};
  out.Write(header, 4);
  WriteIndex(out, nameItems);
  const std::vector<const Bytes*> topItems{&topFinal};
  WriteIndex(out, topItems);
  WriteIndex(out, stringItems);
  out.WriteU16BE(0);  // no global subroutines
  if (out.Size() != charsetPos) Throw(DOCDRV::E_UNKNOWN_ERROR);
  out.Write(charset.data(), static_cast<std::uint32_t>(charset.size()));
  const Bytes& afterCharset = cidSource ? fdSelect : encoding;
  if (!afterCharset.empty()) out.Write(afterCharset.data(), static_cast<std::uint32_t>(afterCharset.size()));
  WriteIndex(out, programItems);
  if (cidSource) {
    WriteIndex(out, fdItems);
    for (const FDOut& fd : fds)
      if (!fd.Private.empty()) out.Write(fd.Private.data(), static_cast<std::uint32_t>(fd.Private.size()));
  } else if (!topPrivate.empty()) {
    out.Write(topPrivate.data(), static_cast<std::uint32_t>(topPrivate.size()));
  }
  if (out.Error() < 0) Throw(DOCDRV::E_OUT_OF_MEMORY);
  if (out.Size() != o) Throw(DOCDRV::E_UNKNOWN_ERROR);
}

} // namespace DRV_FONT
