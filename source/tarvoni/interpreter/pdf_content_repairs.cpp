// Content streams of one run: the seams between them, operators split at a
// seam, and the repairs made while reading, which keep every piece's
// length and go back into the stream objects the pieces were read from
// (or the stored copies of imported glyph procedures).
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {

// The stream takes the repaired bytes of its piece, unfiltered. A stream
// that no longer holds what was read from it (another length) is left.
void WriteBackPiece(DOCDRV::CStreamObj& stream, const std::uint8_t* data, std::size_t size) {
  const std::uint32_t position = stream.GetPosition();
  const bool atEnd = position >= stream.GetSize();
  stream.Decompress();  // also lets go of bytes still in an input file
  if (stream.GetSize() != size) return;
  std::memcpy(stream.GetBuffer(0), data, size);
  stream.SetPosition(atEnd ? stream.GetSize() : std::min(position, stream.GetSize()));
}

// A stream copied from an input file takes the repaired bytes as its data,
// stored without filters. A copy that no longer decodes to what was read
// from it (another length) is left.
void WriteBackPiece(CPDFImportedObject& copied, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> decoded;
  if (!CImportedValue::Of(&copied).DecodedData(decoded) || decoded.size() != size) return;
  for (const char* key : {"/Filter", "/DecodeParms", "/DL"})
    while (copied.RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)))) {
    }
  copied.Data().assign(data, data + size);
  copied.HasDigest = false;
}

} // namespace

std::size_t CPDFParser::PieceAt(std::size_t offset) const noexcept {
  // The last piece that starts at or before the offset.
  auto it = std::upper_bound(m_Spans.begin(), m_Spans.end(), offset,
                             [](std::size_t o, const TPieceSpan& span) { return o < span.Start; });
  return it == m_Spans.begin() ? 0 : static_cast<std::size_t>(it - m_Spans.begin()) - 1;
}

bool CPDFParser::AtSeam(const std::uint8_t* p) const noexcept {
  if (p <= m_Start || p >= m_End || *p != '\n') return false;
  const std::size_t offset = static_cast<std::size_t>(p - m_Start);
  const TPieceSpan& span = m_Spans[PieceAt(offset)];
  return offset >= span.Start + span.Size;
}

const std::uint8_t* CPDFParser::SplitOperatorRest(std::uint8_t c) const noexcept {
  switch (c) {
    case 'C': case 'c': case 'D': case 'd': case 'E': case 'R': case 'r': case 'S': case 's': case 'T': case 'W': break;
    default: return nullptr;
  }
  if (!AtSeam(m_Cur + 1)) return nullptr;
  const std::uint8_t* rest = m_Cur + 2;
  while (rest < m_End && *rest <= 0x20) ++rest;  // the next piece's leading blanks
  if (rest >= m_End) return nullptr;
  // A complete W or dash operator stays whole at the end of its piece: W
  // takes only a * from the next piece (W followed by n there is the usual
  // clip), and d after an operand array only stands for d0 or d1 when no
  // array came before it (the next piece may well begin with a number).
  if (c == 'W' && *rest != '*') return nullptr;
  if (c == 'd' && (Flags & pfArrayClosed)) return nullptr;
  return rest;
}

void CPDFParser::Repair(const std::uint8_t* from, const std::uint8_t* to, std::uint8_t with) {
  for (const std::uint8_t* p = std::max(from, m_Start); p < to && p < m_End; ++p) {
    if (AtSeam(p)) continue;
    const std::size_t offset = static_cast<std::size_t>(p - m_Start);
    std::uint8_t& byte = m_Content[offset];
    if (byte == with) continue;
    byte = with;
    m_Spans[PieceAt(offset)].Repaired = true;
    Flags |= pfModified;
  }
}

void CPDFParser::BlankOperator(const std::uint8_t* end) {
  // A split operator's first byte is lent for now: it is blanked in its
  // own place, and stays blank when given back.
  if (m_Lent.First) {
    const std::size_t offset = static_cast<std::size_t>(m_Lent.First - m_Content.data());
    if (m_Lent.FirstSaved != ' ') {
      m_Lent.FirstSaved = ' ';
      m_Spans[PieceAt(offset)].Repaired = true;
      Flags |= pfModified;
    }
  } else {
    Repair(m_OpFirst, m_OpFirst + 1, ' ');
  }
  Repair(m_OpSecond, end, ' ');
}

void CPDFParser::RepairDanglingName(const std::uint8_t* slash) {
  // Only a name that ends the whole content: the operator it was meant
  // for is missing. The byte before it goes too unless another piece
  // holds it.
  if (!m_Receiver.CanModifyContent()) return;
  const TPieceSpan& span = m_Spans[PieceAt(static_cast<std::size_t>(slash - m_Start))];
  const std::uint8_t* from = slash > m_Start + span.Start ? slash - 1 : slash;
  Repair(from, m_End, ' ');
  Log(__LINE__, "Content stream contains errors!", false);
}

void CPDFParser::WriteBackRepairs() {
  if (!(Flags & pfModified) || !m_Receiver.CanModifyContent() || !m_Start) return;
  // The pieces the run has read to their end; the one it stopped in keeps
  // its bytes.
  const std::size_t reached = static_cast<std::size_t>(m_Cur - m_Start);
  bool pending = false;
  for (TPieceSpan& span : m_Spans) {
    if (!span.Repaired) continue;
    if (!span.Target || span.Start + span.Size > reached) {
      pending = pending || static_cast<bool>(span.Target);
      continue;
    }
    const std::uint8_t* repaired = m_Content.data() + span.Start;
    if (span.Target.Stream) WriteBackPiece(*span.Target.Stream, repaired, span.Size);
    else WriteBackPiece(*span.Target.Copied, repaired, span.Size);
    span.Repaired = false;
  }
  if (!pending) Flags &= ~pfModified;
}

} // namespace Tarvoni
