// The CFF subset: glyphs enter as text uses them, their charstrings copied
// with every subroutine inlined; WriteSubset then writes a self-contained
// CFF program (no subroutines) that holds only those glyphs, either
// name-keyed (for simple fonts) or CID-keyed with CID = subset index (for
// Type 0 fonts).
#include <algorithm>
#include <cmath>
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

// Offsets use the five-byte form, so that a DICT's size does not depend on
// the offsets it holds and the layout needs one pass.
void PutOffset(Bytes& b, std::uint32_t v) {
  b.push_back(29);
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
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

bool IsSIDOperator(std::uint16_t op) {
  return op <= 4 || op == 256 + 0 || op == 256 + 21 || op == 256 + 38;
}

// The string ID a string operator names. A value that is no string ID (a
// fraction, a negative number, one beyond 16 bits) is damage: the entry is
// left out of the subset rather than written with a made-up string.
bool StringIDOperand(const TCFFDictEntry& e, std::uint16_t& sid) {
  const double v = e.Values.back();
  return v == std::floor(v) && DOCDRV::ToIntegerChecked(v, sid);
}

// Operators the writer sets itself, or leaves out of a subset.
bool IsDroppedTopOperator(std::uint16_t op) {
  switch (op) {
    case 13: case 14:                              // UniqueID, XUID: a subset is another font
    case 15: case 16: case 17: case 18:            // offsets
    case 256 + 30: case 256 + 31: case 256 + 32:   // ROS and CID font data
    case 256 + 33: case 256 + 34: case 256 + 35:
    case 256 + 36: case 256 + 37:
      return true;
    default:
      return false;
  }
}

bool IsIdentityMatrix(const TCFFFontDict& d) {
  return !d.HasFontMatrix || (d.FontMatrix[0] == 0.001 && d.FontMatrix[1] == 0 && d.FontMatrix[2] == 0 &&
                              d.FontMatrix[3] == 0.001 && d.FontMatrix[4] == 0 && d.FontMatrix[5] == 0);
}

} // namespace

std::int32_t CCFF::GetSubsetIndex(std::uint16_t glyph) const noexcept {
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

  // Glyph order of the output: subset order (.notdef is always first).
  std::vector<std::uint32_t> order;
  order.reserve(m_Subset.size());
  for (std::uint32_t i = 0; i < m_Subset.size(); ++i) order.push_back(i);
  const std::uint32_t n = static_cast<std::uint32_t>(order.size());

  // Strings of the subset, numbered in order of first use.
  std::vector<std::string> strings;
  std::map<std::string, std::uint16_t> stringSIDs;
  auto sidOfText = [&](const std::string& text) -> std::uint16_t {
    for (std::uint32_t s = 0; s < kStandardStringCount; ++s)
      if (text == StandardString(s)) return static_cast<std::uint16_t>(s);
    auto it = stringSIDs.find(text);
    if (it != stringSIDs.end()) return it->second;
    if (strings.size() >= 65535 - kStandardStringCount) Throw(E_ERR_READING_FONT);
    const std::uint16_t sid = static_cast<std::uint16_t>(kStandardStringCount + strings.size());
    strings.push_back(text);
    stringSIDs.emplace(text, sid);
    return sid;
  };
  auto remap = [&](std::uint16_t sid) -> std::uint16_t {
    if (sid < kStandardStringCount) return sid;
    return sidOfText(GetString(sid));
  };

  // Charset and encoding.
  Bytes charset, encoding, fdSelect;
  if (!cidOutput) {
    charset.push_back(0);
    for (std::uint32_t i = 1; i < n; ++i) {
      const std::uint16_t sid = remap(m_Subset[order[i]].SID);
      charset.push_back(static_cast<std::uint8_t>(sid >> 8));
      charset.push_back(static_cast<std::uint8_t>(sid));
    }
    // Codes of the callers as the program's own encoding (format 0).
    encoding.push_back(0);
    std::vector<std::uint8_t> codes;
    for (std::uint32_t i = 1; i < n && codes.size() < 255; ++i)
      codes.push_back(static_cast<std::uint8_t>(m_Subset[order[i]].Code));
    encoding.push_back(static_cast<std::uint8_t>(codes.size()));
    encoding.insert(encoding.end(), codes.begin(), codes.end());
  } else if (keepCodes) {
    charset.push_back(0);
    for (std::uint32_t i = 1; i < n; ++i) {
      charset.push_back(static_cast<std::uint8_t>(m_Subset[order[i]].Code >> 8));
      charset.push_back(static_cast<std::uint8_t>(m_Subset[order[i]].Code));
    }
  } else if (n >= 2) {
    const std::uint32_t left = n - 2;
    charset = {2, 0, 1, static_cast<std::uint8_t>(left >> 8), static_cast<std::uint8_t>(left)};
  } else {
    charset.push_back(0);
  }
  std::uint32_t cidCount = n;
  if (cidOutput && keepCodes)
    for (std::uint32_t i = 1; i < n; ++i)
      if (m_Subset[order[i]].Code + 1u > cidCount) cidCount = m_Subset[order[i]].Code + 1u;

  // Font DICTs of the output with their Private DICTs.
  struct FDOut {
    const TCFFFontDict* Source;
    Bytes Body;     // without the Private entry
    Bytes Private;
  };
  std::vector<FDOut> fds;
  std::vector<std::uint8_t> fdOfGlyph(n, 0);
  auto privateBody = [](const TCFFFontDict& d) {
    Bytes b;
    for (const TCFFDictEntry& e : d.Private)
      if (e.Op != 19) PutRaw(b, e);
    return b;
  };
  const bool moveMatrix = cidOutput && !cidSource && !IsIdentityMatrix(m_Top);
  if (cidOutput) {
    if (cidSource) {
      std::map<std::uint8_t, std::uint8_t> outIndex;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t fd = m_Subset[order[i]].FD;
        if (fd >= m_FDs.size()) Throw(E_ERR_READING_FONT);
        auto it = outIndex.find(fd);
        if (it == outIndex.end()) {
          it = outIndex.emplace(fd, static_cast<std::uint8_t>(fds.size())).first;
          FDOut out{&m_FDs[fd], {}, privateBody(m_FDs[fd])};
          for (const TCFFDictEntry& e : m_FDs[fd].Entries) {
            if (e.Op == 18 || IsDroppedTopOperator(e.Op)) continue;
            if (IsSIDOperator(e.Op) && !e.Values.empty()) {
              std::uint16_t sid = 0;
              if (!StringIDOperand(e, sid)) continue;
              PutInt(out.Body, remap(sid));
              PutOp(out.Body, e.Op);
            } else {
              PutRaw(out.Body, e);
            }
          }
          fds.push_back(std::move(out));
        }
        fdOfGlyph[i] = it->second;
      }
    } else {
      FDOut out{&m_Top, {}, privateBody(m_Top)};
      for (const TCFFDictEntry& e : m_Top.Entries)
        if (e.Op == 256 + 7 && moveMatrix) PutRaw(out.Body, e);
      fds.push_back(std::move(out));
    }
    if (fds.size() == 1) {
      fdSelect = {3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    } else {
      fdSelect.push_back(0);
      fdSelect.insert(fdSelect.end(), fdOfGlyph.begin(), fdOfGlyph.end());
    }
  }
  const Bytes topPrivate = cidOutput ? Bytes() : privateBody(m_Top);

  // Top DICT without its offsets.
  Bytes top;
  if (cidOutput) {
    PutInt(top, sidOfText("Adobe"));
    PutInt(top, sidOfText("Identity"));
    PutInt(top, 0);
    PutOp(top, 256 + 30);
  }
  for (const TCFFDictEntry& e : m_Top.Entries) {
    if (IsDroppedTopOperator(e.Op)) continue;
    if (e.Op == 256 + 7 && moveMatrix) {
      for (int k = 0; k < 4; ++k) PutInt(top, k == 0 || k == 3 ? 1 : 0);
      PutInt(top, 0);
      PutInt(top, 0);
      PutOp(top, e.Op);
      continue;
    }
    if (IsSIDOperator(e.Op) && !e.Values.empty()) {
      std::uint16_t sid = 0;
      if (!StringIDOperand(e, sid)) continue;
      PutInt(top, remap(sid));
      PutOp(top, e.Op);
    } else {
      PutRaw(top, e);
    }
  }
  if (cidOutput) {
    PutInt(top, static_cast<std::int32_t>(cidCount));
    PutOp(top, 256 + 34);
  }
  // Name and String INDEX contents.
  std::string name = fontName && *fontName ? fontName : m_FontName;
  if (name.empty()) name = "Subset";
  const Bytes nameBytes(name.begin(), name.end());
  std::vector<Bytes> stringBytes;
  stringBytes.reserve(strings.size());
  for (const std::string& s : strings) stringBytes.emplace_back(s.begin(), s.end());
  std::vector<const Bytes*> stringItems;
  for (const Bytes& b : stringBytes) stringItems.push_back(&b);
  std::vector<Bytes> programs(n);
  std::vector<const Bytes*> programItems;
  for (std::uint32_t i = 0; i < n; ++i) {
    const TCFFSubsetGlyph& g = m_Subset[order[i]];
    programs[i].assign(m_Programs.begin() + g.Offset, m_Programs.begin() + g.Offset + g.Size);
    programItems.push_back(&programs[i]);
  }

  // FD DICTs with their (fixed-size) Private entries.
  std::vector<Bytes> fdBodies(fds.size());
  std::vector<const Bytes*> fdItems;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    fdBodies[i] = fds[i].Body;
    PutOffset(fdBodies[i], static_cast<std::uint32_t>(fds[i].Private.size()));
    PutOffset(fdBodies[i], 0);  // placeholder of the same size
    PutOp(fdBodies[i], 18);
    fdItems.push_back(&fdBodies[i]);
  }

  // Layout.
  Bytes topFinal = top;
  if (!cidOutput) PutOffset(topFinal, static_cast<std::uint32_t>(topPrivate.size()));
  const std::size_t topFixed = topFinal.size();
  const std::uint32_t entryBytes = cidOutput ? (5 + 1) + (5 + 2) + (5 + 2) + (5 + 1) : (5 + 1) + (5 + 1) + (5 + 1) + (5 + 1);
  Bytes topProbe(topFixed + entryBytes);
  const std::vector<const Bytes*> topItemsProbe{&topProbe};
  const std::vector<const Bytes*> nameItems{&nameBytes};
  std::uint64_t o = 4 + IndexSize(nameItems) + IndexSize(topItemsProbe) + IndexSize(stringItems) + 2;
  const std::uint64_t charsetPos = o;
  o += charset.size();
  const std::uint64_t encodingPos = o;
  o += cidOutput ? fdSelect.size() : encoding.size();
  const std::uint64_t charStringsPos = o;
  o += IndexSize(programItems);
  std::uint64_t fdArrayPos = 0, privatePos = 0;
  std::vector<std::uint64_t> fdPrivatePos(fds.size());
  if (cidOutput) {
    fdArrayPos = o;
    o += IndexSize(fdItems);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      fdPrivatePos[i] = o;
      o += fds[i].Private.size();
    }
  } else {
    privatePos = o;
    o += topPrivate.size();
  }
  if (o > 0x7FFFFFFF) Throw(DOCDRV::E_OUT_OF_MEMORY);

  if (!cidOutput) {
    PutOffset(topFinal, static_cast<std::uint32_t>(privatePos));
    PutOp(topFinal, 18);
  }
  PutOffset(topFinal, static_cast<std::uint32_t>(charsetPos));
  PutOp(topFinal, 15);
  if (cidOutput) {
    PutOffset(topFinal, static_cast<std::uint32_t>(encodingPos));
    PutOp(topFinal, 256 + 37);
    PutOffset(topFinal, static_cast<std::uint32_t>(fdArrayPos));
    PutOp(topFinal, 256 + 36);
  } else {
    PutOffset(topFinal, static_cast<std::uint32_t>(encodingPos));
    PutOp(topFinal, 16);
  }
  PutOffset(topFinal, static_cast<std::uint32_t>(charStringsPos));
  PutOp(topFinal, 17);
  if (topFinal.size() != topProbe.size()) Throw(DOCDRV::E_UNKNOWN_ERROR);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    Bytes& b = fdBodies[i];
    // Rewrite the placeholder offset (the five bytes before operator 18).
    const std::uint32_t v = fds[i].Private.empty() ? 0 : static_cast<std::uint32_t>(fdPrivatePos[i]);
    const std::size_t at = b.size() - 1 - 4;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
  }

  CFontOutput& out = *m_Output;
  out.Reset();
  const std::uint8_t header[4] = {m_Major, m_Minor, 4, OffSizeFor(o)};
  out.Write(header, 4);
  WriteIndex(out, nameItems);
  const std::vector<const Bytes*> topItems{&topFinal};
  WriteIndex(out, topItems);
  WriteIndex(out, stringItems);
  out.WriteU16BE(0);  // no global subroutines
  if (out.Size() != charsetPos) Throw(DOCDRV::E_UNKNOWN_ERROR);
  out.Write(charset.data(), static_cast<std::uint32_t>(charset.size()));
  const Bytes& afterCharset = cidOutput ? fdSelect : encoding;
  if (!afterCharset.empty()) out.Write(afterCharset.data(), static_cast<std::uint32_t>(afterCharset.size()));
  WriteIndex(out, programItems);
  if (cidOutput) {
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
