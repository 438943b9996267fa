// Text replacement in the content a paused text walk reads: the content is
// copied piece by piece into a new content, with new text operators in
// place of the replaced ones.
#include <cstdio>

#include "foundation/drv_exception.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {

// "Stack is not initialized!": no text operator has been read yet.
constexpr std::int32_t kErrNoTextRead = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 231);
// "Unknown error!": a cut asked of a text operator that is no TJ array.
constexpr std::int32_t kErrNotAnArray = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105);

bool IsWhite(std::uint8_t c) noexcept {
  return c == 0xA0 || c == 0x20 || c == 0x0A || c == 0x0D || c == 0x09 || c == 0x08 || c == 0x0C;
}

void Put(std::vector<std::uint8_t>& out, const char* text) {
  while (*text) out.push_back(static_cast<std::uint8_t>(*text++));
}

// The offset after the string that starts at p (a literal or hex string),
// not beyond end; end when the string does not close.
std::uint32_t SkipString(const std::uint8_t* base, std::uint32_t p, std::uint32_t end) noexcept {
  if (base[p] == '<') {
    while (++p < end)
      if (base[p] == '>') return p + 1;
    return end;
  }
  int depth = 0;
  for (; p < end; ++p) {
    const std::uint8_t c = base[p];
    if (c == '\\') {
      ++p;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return p + 1;
    }
  }
  return end;
}

// The start of the number that ends at or before p (whitespace between
// them skipped), not before floor; p itself when no number stands there.
std::uint32_t NumberBefore(const std::uint8_t* base, std::uint32_t p, std::uint32_t floor) noexcept {
  std::uint32_t q = p;
  while (q > floor && IsWhite(base[q - 1])) --q;
  const std::uint32_t end = q;
  while (q > floor && (base[q - 1] == '+' || base[q - 1] == '-' || base[q - 1] == '.' || base[q - 1] == 0xAD ||
                       (base[q - 1] >= '0' && base[q - 1] <= '9')))
    --q;
  return q == end ? p : q;
}

std::uint32_t SkipWhite(const std::uint8_t* base, std::uint32_t p, std::uint32_t end) noexcept {
  while (p < end && IsWhite(base[p])) ++p;
  return p;
}

std::uint32_t SkipNumber(const std::uint8_t* base, std::uint32_t p, std::uint32_t end) noexcept {
  while (p < end && (base[p] == '+' || base[p] == '-' || base[p] == '.' || (base[p] >= '0' && base[p] <= '9'))) ++p;
  return SkipWhite(base, p, end);
}

// True when the operator that ends before p (whitespace skipped, not
// before floor) sets the start of a text line: BT, Td, TD, Tm or T*.
bool LineJustSet(const std::uint8_t* base, std::uint32_t p, std::uint32_t floor) noexcept {
  while (p > floor && IsWhite(base[p - 1])) --p;
  if (p < floor + 2) return false;
  const std::uint8_t a = base[p - 2], b = base[p - 1];
  const bool op = (a == 'B' && b == 'T') || (a == 'T' && (b == 'd' || b == 'D' || b == 'm' || b == '*'));
  // The operator is a whole token: nothing of a name or another word
  // stands right before it.
  const bool alone = p < 3 || IsWhite(base[p - 3]) || base[p - 3] == ']' || base[p - 3] == ')' ||
                     base[p - 3] == '>';
  return op && alone;
}

} // namespace

std::int32_t CPDFParser::ReplaceText(std::vector<std::uint8_t>& out, const std::uint8_t* text,
                                     std::uint32_t length) {
  if (m_LastStringOffset == 0 || !m_Start) return kErrNoTextRead;
  if (m_LastStringOffset < m_CopyPos) return 0;  // replaced before
  const std::uint8_t* base = m_Start;
  const std::uint32_t cursor = CursorOffset();
  const std::uint32_t string = m_LastStringOffset;
  if (string > cursor) return kErrNoTextRead;
  // The bytes before the string, back to its array bracket if it has one.
  std::uint32_t p = string;
  while (p > m_CopyPos && IsWhite(base[p - 1])) --p;
  const bool array = p > m_CopyPos && base[p - 1] == '[';
  std::uint32_t cut = array ? p - 1 : string;
  bool closeArray = false;
  if (!text && length > 0) {
    if (!array) return kErrNotAnArray;
    // The array keeps its first strings and their adjustments; what
    // follows them is not copied.
    std::uint32_t q = SkipNumber(base, SkipWhite(base, p, cursor), cursor);
    std::uint32_t kept = length;
    while (q < cursor && (base[q] == '(' || base[q] == '<')) {
      q = SkipString(base, q, cursor);
      if (--kept == 0) {
        cut = q;
        closeArray = true;
        break;
      }
      q = SkipNumber(base, SkipWhite(base, q, cursor), cursor);
    }
  }
  // At zero leading a T* before the text moves nothing but back to the
  // start of the line; where the line has only just been set (by BT, Td,
  // TD, Tm or another T*) it is not copied with the replacement. After
  // text shown on the line it is copied: without it the new text would
  // follow that text instead of starting the line.
  if (!closeArray && !(!text && length > 0) && m_Receiver.GetLeading() == 0.0f) {
    std::uint32_t q = cut;
    while (q > m_CopyPos && IsWhite(base[q - 1])) --q;
    if (q >= m_CopyPos + 2 && base[q - 1] == '*' && base[q - 2] == 'T' && LineJustSet(base, q - 2, m_CopyPos))
      cut = q - 2;
  }
  // The double quote writes its spacing anew below, so its two operands
  // before the string are not copied: left in place they would stand
  // before that Tw as surplus operands.
  std::uint32_t op = cursor;
  while (op > string && IsWhite(base[op - 1])) --op;
  const std::uint8_t opByte = op > string ? base[op - 1] : 0;
  if (!closeArray && !array && opByte == '"') {
    const std::uint32_t second = NumberBefore(base, string, m_CopyPos);
    if (second < string) cut = NumberBefore(base, second, m_CopyPos);
  }
  out.insert(out.end(), base + m_CopyPos, base + cut);
  if (closeArray) {
    Put(out, "]TJ\n");
  } else if (!out.empty() && !IsWhite(out.back())) {
    out.push_back('\n');  // the last operand copied and what follows stay apart
  }
  // The quote operators move to the next line (and set the spacing) before
  // they show their text; that stays.
  if (!closeArray && op > string) {
    if (opByte == '"') {
      char spacing[96];
      std::snprintf(spacing, sizeof(spacing), "%f Tw\n%f Tc\nT*\n", static_cast<double>(m_Receiver.GetWordSpacing()),
                    static_cast<double>(m_Receiver.GetCharSpacing()));
      Put(out, spacing);
    } else if (opByte == '\'') {
      Put(out, "T*\n");
    }
  }
  if (text) {
    out.insert(out.end(), text, text + length);
    Put(out, "Tj\n");
  }
  m_CopyPos = cursor;
  return 0;
}

void CPDFParser::FlushRemainder(std::vector<std::uint8_t>& out) const {
  const std::uint32_t size = static_cast<std::uint32_t>(m_End - m_Start);
  const std::uint32_t from = m_CopyPos < size ? m_CopyPos : size;
  if (m_Start) out.insert(out.end(), m_Start + from, m_End);
  if (!out.empty() && !IsWhite(out.back())) out.push_back('\n');
}

} // namespace Tarvoni
