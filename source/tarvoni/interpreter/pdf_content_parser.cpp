// The run loop and tokenizer of the content interpreter: whitespace,
// comments, numbers, names, inline dictionaries and the dispatch of
// operators by their first byte.
#include "tarvoni/interpreter/pdf_content_parser.h"

#include <cstring>
#include <new>

#include "foundation/drv_errlog.h"
#include "tarvoni/interpreter/content_errors.h"

namespace Tarvoni {

namespace {
constexpr const char* kSource = "pdf_parser";
}

CPDFParser::CPDFParser(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources, TContentPieces pieces,
                       CBaseAdaptor& receiver, TContentStreams streams)
    : m_Log(log),
      m_Resources(std::move(resources)),
      m_Pieces(std::move(pieces)),
      m_Receiver(receiver),
      m_Streams(std::move(streams)) {
  std::memset(m_Visibility, 0xFF, sizeof(m_Visibility));
}

CPDFParser::~CPDFParser() = default;

std::uint32_t CPDFParser::CursorOffset() const noexcept {
  return m_Cur && m_Start ? static_cast<std::uint32_t>(m_Cur - m_Start) : 0u;
}

std::int32_t CPDFParser::LogOffset() const noexcept {
  // Measured from the start of the content stream the cursor is in, as a
  // reader of that stream counts.
  const std::size_t offset = CursorOffset();
  if (m_Spans.empty()) return static_cast<std::int32_t>(offset);
  const TPieceSpan& span = m_Spans[PieceAt(offset)];
  return static_cast<std::int32_t>(offset >= span.Start ? offset - span.Start : offset);
}

void CPDFParser::Log(int line, const char* message, bool withOffset) {
  if (m_Log) m_Log->AddMessage(kSource, line, message, -1, withOffset ? LogOffset() : -1);
}

std::int32_t CPDFParser::Tolerate(int line, const char* message, bool withOffset, std::int32_t code) {
  if (!m_Receiver.IgnoreErrors()) return code;
  Log(line, message, withOffset);
  return 0;
}

bool CPDFParser::Prepare() {
  // The content streams are read as one: the operands of an operator may
  // stand in one stream and the operator in the next. The end of a stream
  // is a token boundary, so a line end goes between two streams: "1" at the
  // end of one and "00" at the start of the next are two numbers, and a
  // comment ends with its stream (only operators split after their first
  // letter are joined, see SplitOperatorRest). Whitespace-only streams add
  // nothing. A string operand left open at the end of a stream goes on in
  // the next one (with that line end in it), as readers of PDF read it on:
  // ended at the stream's end, the rest of the string would be read as
  // operators and end the run.
  std::size_t total = 0;
  for (const auto& piece : m_Pieces) total += piece.size() + 1;
  m_Content.reserve(total);
  for (std::size_t i = 0; i < m_Pieces.size(); ++i) {
    auto& piece = m_Pieces[i];
    bool blank = true;
    for (std::uint8_t c : piece)
      if (c > 0x20) {
        blank = false;
        break;
      }
    if (!blank) {
      if (!m_Content.empty()) m_Content.push_back('\n');
      const TRepairTarget target = i < m_Streams.size() ? m_Streams[i] : TRepairTarget();
      m_Spans.push_back(TPieceSpan{m_Content.size(), piece.size(), target});
      m_Content.insert(m_Content.end(), piece.begin(), piece.end());
    }
    std::vector<std::uint8_t>().swap(piece);
  }
  m_Pieces.clear();
  m_Streams.clear();
  m_Start = m_Cur = m_Content.data();
  m_End = m_Start + m_Content.size();
  SkipSpace();
  m_OperandStart = m_Cur;
  m_Prepared = true;
  return true;
}

std::int32_t CPDFParser::Parse() {
  try {
    if (!m_Prepared) Prepare();
    const std::int32_t rc = Run();
    WriteBackRepairs();
    return rc;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

void CPDFParser::ResetTextStep() {
  m_Receiver.ResetTextOutput();
  m_Records.clear();
  m_Strings.Truncate(0);
}

// ------------------------------------------------------------- tokenizer

bool CPDFParser::IsDelimiter(std::uint8_t c) noexcept {
  return c <= 0x20 || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}

void CPDFParser::SkipSpace() noexcept {
  while (m_Cur < m_End && *m_Cur <= 0x20) ++m_Cur;
}

void CPDFParser::SkipSpaceAndComments() noexcept {
  for (;;) {
    SkipSpace();
    if (m_Cur >= m_End || *m_Cur != '%') return;
    while (m_Cur < m_End && *m_Cur != '\n' && *m_Cur != '\r') ++m_Cur;
  }
}

bool CPDFParser::ReadNumber(double& value) {
  const std::uint8_t* p = m_Cur;
  bool negative = false;
  if (p < m_End && (*p == '-' || *p == 0xAD)) {
    negative = true;
    ++p;
  } else if (p < m_End && *p == '+') {
    ++p;
  }
  std::uint32_t integer = 0;
  bool digits = false;
  while (p < m_End && *p >= '0' && *p <= '9') {
    // Past this the remaining digits are skipped and the value kept.
    if (integer <= 429496728u) integer = integer * 10 + (*p - '0');
    digits = true;
    ++p;
  }
  double result = integer;
  if (p < m_End && *p == '.') {
    ++p;
    std::uint32_t fraction = 0;
    double scale = 1.0;
    int counted = 0;
    while (p < m_End && *p >= '0' && *p <= '9') {
      if (counted < 9) {
        fraction = fraction * 10 + (*p - '0');
        scale *= 10.0;
        ++counted;
      }
      ++p;
    }
    result += fraction / scale;
    digits = true;
    // An exponent-like suffix after a fraction is read over and ignored.
    if (p < m_End && (*p == 'E' || *p == 'e' || *p == '-')) {
      ++p;
      if (p < m_End && (*p == '+' || *p == '-' || *p == 0xAD)) ++p;
      while (p < m_End && *p >= '0' && *p <= '9') ++p;
    }
  }
  if (!digits) {
    // Invalid: continue after the sign byte.
    m_Cur = m_Cur + 1;
    return false;
  }
  value = negative ? -result : result;
  m_Cur = p;
  return true;
}

std::int32_t CPDFParser::ReadNumberOperand() {
  if (m_Count >= kMaxOperands) {
    double dropped = 0;
    if (!ReadNumber(dropped)) {
      // still advances past the sign
    }
    SkipSpace();
    return Tolerate(__LINE__, "More than 32 numbers cannot be placed on the stack!", false, kErrUndefinedOperator);
  }
  const std::uint8_t* first = m_Cur;
  double value = 0;
  if (!ReadNumber(value)) {
    SkipSpace();
    return Tolerate(__LINE__, "Unknown operator!", true, kErrUndefinedOperator);
  }
  if (m_Count == 0) m_OperandStart = first;
  m_Stack[m_Count++] = value;
  SkipSpace();
  return 0;
}

bool CPDFParser::ReadName(std::string& out) {
  out.assign(1, '/');
  ++m_Cur;  // the slash
  auto hex = [](std::uint8_t c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  while (m_Cur < m_End && !IsDelimiter(*m_Cur)) {
    const std::uint8_t c = *m_Cur++;
    if (c != '#') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (m_Cur >= m_End) {
      out.push_back('#');
      break;
    }
    const int h = hex(*m_Cur);
    if (h < 0) {
      ++m_Cur;  // # and a non-hex byte are both dropped
      continue;
    }
    ++m_Cur;
    if (m_Cur >= m_End) {
      out.push_back(static_cast<char>(h));
      break;
    }
    const int l = hex(*m_Cur);
    ++m_Cur;  // a non-hex second byte is consumed, the first digit stored alone
    out.push_back(static_cast<char>(l < 0 ? h : (h << 4 | l)));
  }
  return true;
}

std::int32_t CPDFParser::ReadNames() {
  m_Name2.clear();
  const std::uint8_t* slash = m_Cur;
  ReadName(m_Name1);
  if (m_Cur == m_End) RepairDanglingName(slash);
  SkipSpace();
  if (m_Cur < m_End && *m_Cur == '/') {
    slash = m_Cur;
    ReadName(m_Name2);
    if (m_Cur == m_End) RepairDanglingName(slash);
    SkipSpace();
  }
  return 0;
}

void CPDFParser::SkipInlineDictionary() {
  // At "<<": nested dictionaries, arrays, strings and comments are stepped
  // over; their contents are not interpreted.
  int depth = 0;
  while (m_Cur < m_End) {
    const std::uint8_t c = *m_Cur;
    if (c == '<' && m_Cur + 1 < m_End && m_Cur[1] == '<') {
      ++depth;
      m_Cur += 2;
    } else if (c == '>' && m_Cur + 1 < m_End && m_Cur[1] == '>') {
      m_Cur += 2;
      if (--depth <= 0) break;
    } else if (c == '(') {
      int parens = 1;
      ++m_Cur;
      while (m_Cur < m_End && parens > 0) {
        if (*m_Cur == '\\') {
          m_Cur += (m_Cur + 1 < m_End) ? 2 : 1;
          continue;
        }
        if (*m_Cur == '(') ++parens;
        else if (*m_Cur == ')') --parens;
        ++m_Cur;
      }
    } else if (c == '<') {
      while (m_Cur < m_End && *m_Cur != '>') ++m_Cur;
      if (m_Cur < m_End) ++m_Cur;
    } else if (c == '%') {
      while (m_Cur < m_End && *m_Cur != '\n' && *m_Cur != '\r') ++m_Cur;
    } else {
      ++m_Cur;  // arrays, names, numbers: bytes of no meaning here
    }
  }
  Flags |= pfInlineDict;
  SkipSpace();
}

std::int32_t CPDFParser::UndefinedOperator(bool wholeToken) {
  if (Flags & pfCompatibility) {
    // Inside BX ... EX the whole token is skipped and the operands kept; a
    // stray delimiter (")", "}", ">") is a token of one byte.
    Log(__LINE__, "Undefined operator!", true);
    const std::uint8_t* start = m_Cur;
    while (m_Cur < m_End && !IsDelimiter(*m_Cur)) ++m_Cur;
    if (m_Cur == start && m_Cur < m_End) ++m_Cur;
    SkipSpace();
    return 0;
  }
  DropOperands();
  const std::int32_t rc = Tolerate(__LINE__, "Undefined operator!", true, kErrUndefinedOperator);
  const std::uint8_t* start = m_Cur;
  if (wholeToken)
    while (m_Cur < m_End && !IsDelimiter(*m_Cur)) ++m_Cur;
  if (m_Cur == start) ++m_Cur;
  SkipSpace();
  return rc;
}

// --------------------------------------------------------------- run loop

// One token or operator from the byte at the cursor.
std::int32_t CPDFParser::Dispatch(std::uint8_t c) {
  std::int32_t rc = 0;
  switch (c) {
    case '+': case '-': case '.': case 0xAD: case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
    case '8': case '9': rc = ReadNumberOperand(); break;
    case '/': rc = ReadNames(); break;
    case '(': rc = ReadStringOperand(); break;
    case '<':
      if (m_Cur + 1 < m_End && m_Cur[1] == '<') {
        m_Name1.clear();
        SkipInlineDictionary();
      } else if (Flags & pfInText) {
        rc = ReadStringOperand();
      } else {
        return kErrUndefinedOperator;
      }
      break;
    case '[':
      Flags |= pfInArray;
      ++m_Cur;
      SkipSpace();
      break;
    case ']':
      if (!(Flags & pfInArray)) return kErrUndefinedOperator;
      Flags &= ~pfInArray;
      Flags |= pfArrayClosed;
      ++m_Cur;
      SkipSpace();
      break;
    case '\'': rc = OpQuote(false); break;
    case '"': rc = OpQuote(true); break;
    case 'B': rc = OpB(); break;
    case 'C': rc = OpC(true); break;
    case 'c': rc = OpC(false); break;
    case 'D': rc = OpD(); break;
    case 'd': rc = Opd(); break;
    case 'E': rc = OpE(); break;
    case 'F': rc = OpPaint(fmFillNoClose, 1, false, 0); break;
    case 'f': rc = OpPaint(fmFillNoClose, 1, true, fmFillEvOddNoClose); break;
    case 'b': rc = OpPaint(fmFillStroke, 1, true, fmFillStrokeEvOdd); break;
    case 'h': rc = OpPaint(fmClose, 1, false, 0); break;
    case 'n': rc = OpPaint(fmNoFill, 1, false, 0); break;
    case 'G': rc = OpG(true); break;
    case 'g': rc = OpG(false); break;
    case 'K': rc = OpK(true); break;
    case 'k': rc = OpK(false); break;
    case 'J': rc = OpJ(false); break;
    case 'j': rc = OpJ(true); break;
    case 'M': rc = OpM(); break;
    case 'Q': rc = OpQ(false); break;
    case 'q': rc = OpQ(true); break;
    case 'R': rc = OpR(false); break;
    case 'r': rc = OpR(true); break;
    case 'S': rc = OpS(true); break;
    case 's': rc = OpS(false); break;
    case 'T': rc = OpT(); break;
    case 'W': rc = OpClip(); break;
    case 'i': rc = Opi(); break;
    case 'w': rc = Opw(); break;
    case 'l': case 'm': case 'v': case 'y': rc = OpPath(c); break;
    default: rc = UndefinedOperator(); break;
  }
  return rc;
}

// Lends a split operator's first byte to the byte before its second one
// for as long as the operator runs (see TLentByte); nothing when rest is
// null.
class CPDFParser::CJoinedOperator {
 public:
  CJoinedOperator(CPDFParser& parser, const std::uint8_t* rest) : m_Parser(parser) {
    if (!rest) return;
    TLentByte& lent = parser.m_Lent;
    std::uint8_t* base = parser.m_Content.data();
    lent.First = base + (parser.m_Cur - parser.m_Start);
    lent.At = base + (rest - 1 - parser.m_Start);
    lent.FirstSaved = *lent.First;
    lent.Saved = *lent.At;
    *lent.At = *lent.First;
    *lent.First = ' ';
    parser.m_Cur = rest - 1;
    parser.m_OpSecond = rest;
  }
  ~CJoinedOperator() {
    TLentByte& lent = m_Parser.m_Lent;
    if (!lent.At) return;
    *lent.At = lent.Saved;
    *lent.First = lent.FirstSaved;
    lent = TLentByte();
  }
  CJoinedOperator(const CJoinedOperator&) = delete;
  CJoinedOperator& operator=(const CJoinedOperator&) = delete;

 private:
  CPDFParser& m_Parser;
};

std::int32_t CPDFParser::Run() {
  while (m_Cur < m_End) {
    const std::uint8_t c = *m_Cur;
    if (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20) {
      ++m_Cur;
      continue;
    }
    if (c == '%') {
      SkipSpaceAndComments();
      continue;
    }
    m_OpFirst = m_Cur;
    m_OpSecond = m_Cur + 1;
    std::int32_t rc = 0;
    {
      CJoinedOperator joined(*this, SplitOperatorRest(c));
      rc = Dispatch(c);
    }
    if (rc != 0) return rc;
  }
  // End of the content: operands left over are dropped; receivers that
  // draw close the states still open.
  m_OpenSavesAtEnd = static_cast<std::int32_t>(m_Receiver.SavedStateCount());
  const std::int32_t mode = m_Receiver.GetMode();
  if ((m_Count != 0 || m_SaveDepth != 0) && (mode == amParseGState || mode == amRasterPage)) {
    for (; m_SaveDepth > 0; --m_SaveDepth) {
      std::int32_t rc = m_Receiver.RestoreGraphicState(m_Font);
      if (rc < 0) return rc;
    }
  }
  m_Count = 0;
  return 0;
}

} // namespace Tarvoni
