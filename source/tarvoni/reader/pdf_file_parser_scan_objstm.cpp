// Repair of files whose objects live in object streams: the scan finds only
// objects with a header of their own, so when the cross-reference stream
// that listed the compressed objects is damaged or cut off, the objects
// inside the object streams the scan met are registered from the streams'
// own tables.

#include <algorithm>

#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_lexer_chars.h"

namespace Tarvoni {

namespace {

// Reads "objNum offset" pairs from the head of decoded object-stream data;
// stops at the first pair that is not two unsigned integers.
std::vector<std::uint32_t> ReadObjStreamNumbers(const std::vector<std::uint8_t>& data, std::uint32_t n) {
  std::vector<std::uint32_t> numbers;
  std::size_t pos = 0;
  auto readUInt = [&](std::uint32_t& out) {
    while (pos < data.size() && IsWhiteByte(data[pos])) ++pos;
    if (pos == data.size() || !IsDigit(data[pos])) return false;
    std::uint64_t v = 0;
    while (pos < data.size() && IsDigit(data[pos])) {
      v = v * 10 + static_cast<std::uint64_t>(data[pos++] - '0');
      if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t objNum = 0, offset = 0;
    if (!readUInt(objNum) || !readUInt(offset)) break;
    numbers.push_back(objNum);
  }
  return numbers;
}

}  // namespace

std::int32_t CPDFFileParser::ReadScannedObjStreams() {
  // Object streams in the order the scan met them, which is file order:
  // of two definitions of one object the later one in the file wins, as
  // it does for objects with headers.
  for (std::uint32_t streamNum : m_ScannedObjStreams) {
    if (streamNum >= EntryCount()) continue;
    const TXRefEntry& stm = m_Entries[streamNum];
    if ((stm.KindDetail & XREF_KIND_MASK) != XREF_IN_USE || stm.Offset == 0) continue;
    const std::uint64_t streamOffset = stm.Offset;
    std::int32_t err = 0;
    CPDFParsedObj* obj = GetObject(streamNum, &err);
    if (IsFatalError(err)) return err;
    if (obj == nullptr || obj->Type() != potStream) continue;
    auto* dict = static_cast<CPDFParsedDict*>(obj);
    std::int32_t n = 0, first = 0;
    if (!IsName(FindKey(dict->First, "/Type", 5), "/ObjStm") || !GetIntKey(dict->First, "/N", 2, n) || n <= 0 ||
        !GetIntKey(dict->First, "/First", 6, first) || first < 0)
      continue;
    // Only the table of contents before /First is needed: decoding stops
    // a little after it, so that a repair does not inflate every object
    // stream of the file in full.
    std::vector<std::uint8_t> data;
    std::int64_t size;
    {
      struct TCeiling {
        std::uint64_t& Value;
        std::uint64_t Saved;
        ~TCeiling() { Value = Saved; }
      } ceiling{m_MaxDecodedSize, m_MaxDecodedSize};
      m_MaxDecodedSize = std::min<std::uint64_t>(m_MaxDecodedSize, static_cast<std::uint64_t>(first) + 64);
      size = GetStreamData(TObjIdent{streamNum, 0}, dict, data);
    }
    if (size < 0 && IsFatalError(static_cast<std::int32_t>(size))) return static_cast<std::int32_t>(size);
    if (size <= 0) {
      Log(__LINE__, "Object stream cannot be decoded!", streamNum, static_cast<std::int64_t>(streamOffset));
      continue;
    }
    // Every pair takes at least four bytes of the data.
    std::uint32_t pairs = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), data.size() / 4 + 1));
    std::vector<std::uint32_t> numbers = ReadObjStreamNumbers(data, pairs);
    for (std::uint32_t index = 0; index < numbers.size() && index <= XREF_DETAIL_MASK; ++index) {
      std::uint32_t objNum = numbers[index];
      if (objNum == 0 || objNum == streamNum) continue;
      if (objNum >= m_Entries.DenseSize()) GrowEntries(static_cast<std::uint64_t>(objNum) + 1);
      TXRefEntry* found = RegisterEntry(objNum);
      if (found == nullptr) continue;
      TXRefEntry& e = *found;
      std::uint32_t kind = e.KindDetail & XREF_KIND_MASK;
      // The position of the definition the entry holds now: its own header,
      // or the object stream it was found in.
      std::uint64_t current = 0;
      if (kind == XREF_IN_USE)
        current = e.Offset;
      else if (kind == XREF_COMPRESSED && e.ObjNum < EntryCount())
        current = m_Entries[e.ObjNum].Offset;
      if (kind != 0 && current > streamOffset) continue;
      e.ObjNum = streamNum;
      e.KindDetail = XREF_COMPRESSED | index;
      e.Parsed = nullptr;
    }
  }
  return 0;
}

}  // namespace Tarvoni
