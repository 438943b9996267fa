// The content parser object, its reporting and the scan loop: tokens,
// operands and the dispatch of operators by their first byte.
#include "tarvoni/rewriter/content_parser.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "tarvoni/fonts/imported/vertical_writing.h"
#include "tarvoni/fonts/pdf_ifont.h"

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/reader/pdf_reader_errors.h"
#include "tarvoni/reader/pdf_lexer_chars.h"

namespace Tarvoni {

namespace {
constexpr const char* kSource = "pdf_content_parser";
constexpr std::size_t kMaxString = 32767;

// The message of an engine error caught by the scan loop: its text in the
// message table without the operation-name prefix.
const char* ThrownErrorText(std::int32_t code) {
  const char* text = ErrorMessageTable1(DOCDRV::ErrNumber(code) - 100u);
  return text ? text + 4 : "Unknown error code";
}

bool IsOperatorName(const std::string& token) {
  static const char* const kOperators[] = {
      "b",  "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX", "c",  "cm", "CS", "cs", "d",  "d0", "d1", "Do",
      "DP", "EMC", "ET", "EX", "f",  "F",  "f*", "G",  "g",  "gs", "h",  "i",  "j",  "J",  "K",  "k",  "l",
      "m",  "M",  "MP", "n",  "q",  "Q",  "re", "RG", "rg", "ri", "s",  "S",  "SC", "sc", "SCN", "scn", "sh",
      "T*", "Tc", "Td", "TD", "Tf", "Tj", "TJ", "TL", "Tm", "Tr", "Ts", "Tw", "Tz", "v",  "w",  "W",  "W*", "y"};
  for (const char* op : kOperators)
    if (token == op) return true;
  return false;
}

// Operators that take no operands: one of them may begin a stream.
bool TakesNoOperands(const std::string& token) {
  static const char* const kOperators[] = {"b",  "B",  "b*", "B*", "BI", "BT", "BX", "EMC", "ET", "EX", "f", "F",
                                           "f*", "h",  "n",  "q",  "Q",  "s",  "S",  "T*",  "W",  "W*"};
  for (const char* op : kOperators)
    if (token == op) return true;
  return false;
}

} // namespace

CPDFContentParser::CPDFContentParser(DOCDRV::CErrLog* log, const volatile std::int32_t* cancel, std::uint8_t options,
                                     ContentOpList& list, std::shared_ptr<IContentResources> resources,
                                     TContentPieces pieces)
    : m_Log(log), m_Cancel(cancel), m_Options(options), m_List(list), m_Resources(std::move(resources)),
      m_Pieces(std::move(pieces)) {
  m_Name.reserve(128);
  m_Name2.reserve(128);
}

CPDFContentParser::~CPDFContentParser() = default;

// ------------------------------------------------------------ reporting

void CPDFContentParser::Report(int line, const char* message, bool withOffset) {
  Flags |= pfError;
  Note(line, message, withOffset);
}

void CPDFContentParser::Note(int line, const char* message, bool withOffset) {
  if (m_Log) {
    const std::int32_t offset = withOffset && m_Start ? static_cast<std::int32_t>(m_Cur - m_Start) : -1;
    m_Log->AddMessage(kSource, line, message, -1, offset);
  }
}

void CPDFContentParser::ReportCode(int line, std::int32_t code) {
  Flags |= pfError;
  if (m_Log) m_Log->AddMessage(kSource, line, ThrownErrorText(code), -1, -1);
}

void CPDFContentParser::DiscardOperands() noexcept {
  Flags |= pfError;
  m_Carry.clear();
  m_Name.clear();
  m_Name2.clear();
  m_OperandCount = 0;
}

bool CPDFContentParser::CheckOperandCount(int count) {
  if (m_OperandCount == count) return true;
  SkipSpaces();
  Report(__LINE__, "Number of parameters do not match with operator!");
  if (m_OperandCount < count) {
    DiscardOperands();
    return false;
  }
  return true;
}

bool CPDFContentParser::CheckRange(float value, float min, float max) {
  if (value >= min && value <= max) return true;
  m_OperandCount = 0;
  SkipSpaces();
  // A value out of range is dropped without counting as damage.
  Note(__LINE__, "A number value is outside the valid range!");
  return false;
}

bool CPDFContentParser::CheckIntRange(float value, int min, int max, int& out) {
  const double rounded = static_cast<double>(value) + 0.5;
  if (!std::isfinite(rounded) || rounded > 2e9 || rounded < -2e9) return CheckRange(1e30f, 0, 0);
  out = static_cast<int>(rounded);  // truncation toward zero
  return CheckRange(static_cast<float>(out), static_cast<float>(min), static_cast<float>(max));
}

bool CPDFContentParser::CheckName() {
  if (!m_Name.empty()) return true;
  DiscardOperands();
  // A name written after its operator goes with it; any other token is the
  // start of the next operation and stays.
  if (m_Cur < m_End && *m_Cur == '/') SkipName();
  SkipSpaces();
  Report(__LINE__, "Number of parameters do not match with operator!");
  return false;
}

// ------------------------------------------------------------ streams

bool CPDFContentParser::NextStream() {
  while (m_NextPiece < m_Pieces.size()) {
    const std::vector<std::uint8_t>& piece = m_Pieces[m_NextPiece++];
    m_Start = m_Cur = piece.data();
    m_End = m_Start + piece.size();
    SkipSpaces();
    if (!AtEnd()) return true;
  }
  return false;
}

bool CPDFContentParser::ContentLeft() const noexcept {
  for (std::size_t i = m_NextPiece; i < m_Pieces.size(); ++i)
    for (const std::uint8_t b : m_Pieces[i])
      if (!IsWhite(b)) return true;
  return false;
}

void CPDFContentParser::JoinSplitOperator() {
  const std::uint8_t* t = m_Cur;
  while (t < m_End && !IsDelimiter(*t)) ++t;
  if (t < m_End) return;
  std::size_t next = m_NextPiece;
  while (next < m_Pieces.size() && m_Pieces[next].empty()) ++next;
  if (next >= m_Pieces.size()) return;
  std::vector<std::uint8_t>& piece = m_Pieces[next];
  const std::string tail(m_Cur, m_End);
  const bool whole = IsOperatorName(tail);
  // A token that is no operator by itself goes on at the next token, as
  // the T and E handlers read it; a whole one only where the next stream
  // continues it directly.
  std::size_t from = 0;
  if (!whole)
    while (from < piece.size() && IsWhite(piece[from])) ++from;
  std::size_t to = from;
  while (to < piece.size() && !IsDelimiter(piece[to])) ++to;
  if (to == from) return;
  const std::string head(piece.begin() + static_cast<std::ptrdiff_t>(from), piece.begin() + static_cast<std::ptrdiff_t>(to));
  if (!IsOperatorName(tail + head)) return;
  // The streams of a sound file divide only between tokens: a whole
  // operator followed by a number or by an operator that may begin content
  // ends at the stream end ("[3] 0 d" and then "0 0 m"), unless its operands
  // fit only the joined operator: a name for cs, gs and sh, numbers without
  // a dash array for d0 and d1.
  if (whole) {
    const std::uint8_t h = piece[from];
    if (IsDigit(h) || h == '-' || h == '+' || h == '.') {
      if (tail != "d" || (Flags & pfArrayClosed)) return;
    } else if (TakesNoOperands(head) && m_Name.empty()) {
      return;
    }
  }
  piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(from));
  piece.insert(piece.begin(), tail.begin(), tail.end());
  m_NextPiece = next;
  NextStream();
}

std::uint8_t CPDFContentParser::PeekContinued() {
  if (AtEnd() && !NextStream()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
  return *m_Cur;
}

bool CPDFContentParser::IsDelimiter(std::uint8_t c) noexcept {
  if (c <= 32) return true;
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}': return true;
    default: return false;
  }
}

void CPDFContentParser::SkipSpaces() noexcept {
  while (m_Cur < m_End && *m_Cur <= 32) ++m_Cur;
}

void CPDFContentParser::SkipSpacesAndComments() noexcept {
  for (;;) {
    SkipSpaces();
    if (m_Cur >= m_End || *m_Cur != '%') return;
    while (m_Cur < m_End && *m_Cur != '\n' && *m_Cur != '\r') ++m_Cur;
  }
}

void CPDFContentParser::SkipName() noexcept {
  if (m_Cur < m_End && *m_Cur == '/') ++m_Cur;
  while (m_Cur < m_End && !IsDelimiter(*m_Cur)) ++m_Cur;
}

// ------------------------------------------------------------ tokens

bool CPDFContentParser::ReadNumber(float& out) {
  double sign = 1.0;
  if (*m_Cur == '-' || *m_Cur == 0xAD) sign = -1.0, ++m_Cur;
  else if (*m_Cur == '+') ++m_Cur;
  double value = 0.0;
  bool digits = false, fraction = false;
  while (m_Cur < m_End && IsDigit(*m_Cur)) value = value * 10.0 + (*m_Cur++ - '0'), digits = true;
  if (m_Cur < m_End && *m_Cur == '.') {
    ++m_Cur;
    fraction = true;
    double scale = 0.1;
    while (m_Cur < m_End && IsDigit(*m_Cur)) value += (*m_Cur++ - '0') * scale, scale *= 0.1, digits = true;
  }
  if (digits && fraction && m_Cur < m_End && (*m_Cur == 'E' || *m_Cur == 'e' || *m_Cur == '-')) {
    // Content has no exponents: one written after a fraction, also with a
    // bare minus as in "10.5-3", is passed over and leaves the value as it
    // is, as viewers read it. After an integer it stays the next token.
    ++m_Cur;
    if (m_Cur < m_End && (*m_Cur == '-' || *m_Cur == '+' || *m_Cur == 0xAD)) ++m_Cur;
    while (m_Cur < m_End && IsDigit(*m_Cur)) ++m_Cur;
  }
  if (!digits) {
    Report(__LINE__, "Unknown operator!");
    return false;
  }
  const double v = sign * value;
  out = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
  return true;
}

void CPDFContentParser::ReadNumbers() {
  for (;;) {
    const std::uint8_t* start = m_Cur;
    float value = 0.0f;
    if (ReadNumber(value)) {
      if (m_OperandCount >= kMaxOperands) {
        const std::uint8_t* at = m_Cur;
        m_Cur = start;
        Report(__LINE__, "More than 32 numbers cannot be placed on the stack!");
        m_Cur = at;
      } else {
        m_Operands[m_OperandCount++] = value;
      }
    }
    SkipSpaces();
    if (AtEnd()) return;
    const std::uint8_t c = *m_Cur;
    if (!(IsDigit(c) || c == '-' || c == '+' || c == '.')) return;
  }
}

bool CPDFContentParser::ReadNameInto(std::vector<char>& buf) {
  buf.clear();
  buf.push_back('/');
  ++m_Cur;
  while (m_Cur < m_End && !IsDelimiter(*m_Cur)) {
    std::uint8_t c = *m_Cur++;
    if (c == '#' && m_Cur < m_End) {
      const int h1 = HexDigitValue(*m_Cur);
      if (h1 < 0) {
        ++m_Cur;  // both are dropped
        continue;
      }
      ++m_Cur;
      const int h2 = m_Cur < m_End ? HexDigitValue(*m_Cur) : -1;
      if (m_Cur < m_End) ++m_Cur;  // the second byte is taken or dropped
      c = static_cast<std::uint8_t>(h2 < 0 ? h1 : h1 * 16 + h2);
    }
    if (buf.size() + 1 >= buf.capacity()) Flags |= pfNameGrown;
    buf.push_back(static_cast<char>(c));
  }
  SkipSpaces();
  return !AtEnd();
}

void CPDFContentParser::ReadNames() {
  m_Name2.clear();
  if (!ReadNameInto(m_Name)) {
    if (!NextStream()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
    return;
  }
  if (*m_Cur == '/' && !ReadNameInto(m_Name2) && !NextStream()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
}

void CPDFContentParser::ReadString() {
  m_Str.clear();
  if (*m_Cur == '<') {
    ++m_Cur;
    int high = -1;
    while (m_Cur < m_End) {
      const std::uint8_t c = *m_Cur++;
      const int h = HexDigitValue(c);
      if (h >= 0) {
        if (high < 0) {
          high = h;
        } else {
          if (m_Str.size() < kMaxString) m_Str.push_back(static_cast<std::uint8_t>(high * 16 + h));
          high = -1;
        }
        continue;
      }
      if (c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == '\\')
        continue;
      break;  // '>' or any other byte ends the string
    }
    if (high >= 0 && m_Str.size() < kMaxString) m_Str.push_back(static_cast<std::uint8_t>(high * 16));
    return;
  }
  ++m_Cur;  // '('
  int depth = 1;
  auto put = [this](std::uint8_t b) {
    if (m_Str.size() < kMaxString) m_Str.push_back(b);
  };
  while (m_Cur < m_End) {
    std::uint8_t c = *m_Cur++;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    } else if (c == '\\') {
      if (m_Cur >= m_End) return;
      c = *m_Cur++;
      switch (c) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case '\r':
          if (m_Cur < m_End && *m_Cur == '\n') ++m_Cur;
          continue;
        case '\n': continue;
        default:
          // Only 0 to 7 are octal digits: a backslash before 8 or 9 gives
          // that character, and an escape ends before them ("\18" is the
          // byte 1 and the character 8), as every viewer reads the string.
          // Taking 8 and 9 as digits of the code would change the text.
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int i = 0; i < 2 && m_Cur < m_End && *m_Cur >= '0' && *m_Cur <= '7'; ++i) v = v * 8 + (*m_Cur++ - '0');
            c = static_cast<std::uint8_t>(v);
          }
          break;
      }
    }
    put(c);
  }
}

void CPDFContentParser::SkipString() { ReadString(); }

void CPDFContentParser::MeasureRun(GlyphRun& run) const {
  run.Width = 0.0f;
  double down = 0.0;
  if (run.Len && m_GState.Font && WritesVertically(m_GState.Font) &&
      VerticalStringAdvance(m_GState.Font, run.Bytes, static_cast<std::uint32_t>(run.Len), m_GState.FontSize,
                            m_GState.CharSpacing, m_GState.WordSpacing, down)) {
    // A column moves down by the vertical metrics, not by the widths.
    run.Width = static_cast<float>(down);
  } else if (run.Len && m_GState.Font) {
    double width = 0.0;
    std::vector<std::uint16_t> unicode;
    bool complete = false;
    m_GState.Font->SetFontSize(m_GState.FontSize);
    if (m_GState.Font->MeasureText(run.Bytes, static_cast<std::uint32_t>(run.Len), width, unicode, complete,
                                   m_GState.CharSpacing, m_GState.WordSpacing, m_GState.HorzScaling) >= 0 &&
        std::isfinite(width))
      run.Width = static_cast<float>(width);
  }
}

void CPDFContentParser::AddGlyphRun(float adjust, bool withBytes) {
  auto* run = static_cast<GlyphRun*>(m_List.Alloc(sizeof(GlyphRun)));
  run->Adjust = adjust;
  run->Len = withBytes ? static_cast<std::int32_t>(m_Str.size()) : 0;
  run->Bytes = run->Len ? reinterpret_cast<const std::uint8_t*>(
                              m_List.CopyString(reinterpret_cast<const char*>(m_Str.data()), m_Str.size()))
                        : nullptr;
  MeasureRun(*run);
  run->Next = nullptr;
  if (m_RunsTail) m_RunsTail->Next = run;
  else m_RunsHead = run;
  m_RunsTail = run;
}

void CPDFContentParser::SkipStringOperands() {
  if (Flags & pfInArray) {
    m_OperandCount = 0;
    while (!AtEnd() && *m_Cur != ']') {
      const std::uint8_t c = *m_Cur;
      if (c == '(' || c == '<') ReadString();
      else if (IsDigit(c) || c == '-' || c == '+' || c == '.') {
        ReadNumbers();
        m_OperandCount = 0;
        continue;
      } else break;
      SkipSpaces();
    }
    if (!AtEnd() && *m_Cur == ']') ++m_Cur;
  } else {
    ReadString();
    SkipSpaces();
    if (!AtEnd() && *m_Cur == ']') ++m_Cur;
  }
  Flags &= ~(pfInArray | pfArrayClosed);
  m_OperandCount = 0;
  SkipSpaces();
}

void CPDFContentParser::ReadTextString() {
  m_RunsHead = m_RunsTail = nullptr;
  if (!(Flags & pfInText) || !m_GState.Font) {
    Report(__LINE__, !m_GState.Font ? "No active font!" : "Content stream contains strings outside a text object!");
    SkipStringOperands();
    return;
  }
  if (!(Flags & pfInArray)) {
    ReadString();
    if (!m_Str.empty()) AddGlyphRun(0.0f, true);
    SkipSpaces();
    return;
  }
  float pending = 0.0f;
  for (int i = 0; i < m_OperandCount; ++i) pending += m_Operands[i];
  m_OperandCount = 0;
  if (pending != 0.0f) {
    AddGlyphRun(pending, false);
    pending = 0.0f;
  }
  while (!AtEnd() && (*m_Cur == '(' || *m_Cur == '<')) {
    if (*m_Cur == '<' && m_Cur + 1 < m_End && m_Cur[1] == '<') break;
    ReadString();
    if (!m_Str.empty() || pending != 0.0f) AddGlyphRun(pending, true);
    pending = 0.0f;
    SkipSpacesAndComments();
    // The numbers between strings are summed as they are read: they never
    // go onto the operand stack, however many there are.
    while (!AtEnd() && (IsDigit(*m_Cur) || *m_Cur == '-' || *m_Cur == '+' || *m_Cur == '.')) {
      float value = 0.0f;
      if (ReadNumber(value)) pending += value;
      SkipSpacesAndComments();
    }
  }
  if (pending != 0.0f) AddGlyphRun(pending, false);
}

void CPDFContentParser::ReadAngleBracket() {
  if (m_Cur + 1 < m_End && m_Cur[1] == '<') {
    ReadInlineDict();
    return;
  }
  if (Flags & pfInText) {
    ReadTextString();
    return;
  }
  Report(__LINE__, "Literal strings must be defined in text objects!");
  ReadString();
  SkipSpaces();
}

void CPDFContentParser::CarryText(const std::uint8_t* from, const std::uint8_t* to) {
  m_Carry.insert(m_Carry.end(), reinterpret_cast<const char*>(from), reinterpret_cast<const char*>(to));
}

void CPDFContentParser::SkipInlineComment() {
  while (m_Cur < m_End && *m_Cur != '\n' && *m_Cur != '\r') ++m_Cur;
  if (!AtEnd()) return;
  // A comment ends with its stream: the carried text ends the line, or the
  // comment would take in what the next stream goes on with.
  CarryText(m_CarryStart, m_Cur);
  m_Carry.push_back('\n');
  m_CarryStart = m_Cur;
}

bool CPDFContentParser::ContinueInlineDict(bool report) {
  CarryText(m_CarryStart, m_Cur);
  if (report) Report(__LINE__, "An inline dictionary must not span multiple streams!");
  if (!NextStream()) {
    Report(__LINE__, "Content stream ends in an inline dictionary!", false);
    return false;
  }
  // The two tokens at the seam stay apart in the joined text.
  if (!m_Carry.empty() && !IsWhite(static_cast<std::uint8_t>(m_Carry.back())) && !IsDelimiter(*m_Cur))
    m_Carry.push_back(' ');
  m_CarryStart = m_Cur;
  return true;
}

void CPDFContentParser::ReadInlineDict() {
  m_Carry.clear();
  m_CarryStart = m_Cur;
  int depth = 0;
  // After /MCID its value is read, also when a stream end lies between.
  bool mcidKey = false;
  for (;;) {
    if (AtEnd()) {
      if (!ContinueInlineDict(true)) return;
      continue;
    }
    const std::uint8_t c = *m_Cur;
    if (IsWhite(c)) {
      ++m_Cur;
      continue;
    }
    if (mcidKey) {
      mcidKey = false;
      if (ReadMCID()) continue;
    }
    if (c == '%') {
      SkipInlineComment();
    } else if (c == '(') {
      ReadString();
    } else if (c == '/') {
      const std::uint8_t* nameStart = m_Cur;
      SkipName();
      mcidKey = m_Cur - nameStart == 5 && std::memcmp(nameStart, "/MCID", 5) == 0;
    } else if (c == '<') {
      ++depth;
      ++m_Cur;
    } else if (c == '>') {
      ++m_Cur;
      if (--depth <= 0) break;
    } else if (c == '[') {
      if (!SkipInlineArray()) return;
    } else {
      ++m_Cur;
    }
  }
  CarryText(m_CarryStart, m_Cur);
  SkipSpaces();
  // A string left open at a stream end would swallow what follows once the
  // dictionary is written into one stream: such a dictionary is dropped.
  int open = 0;
  for (std::size_t i = 0; i < m_Carry.size(); ++i) {
    const char b = m_Carry[i];
    if (!open && b == '%') {
      while (i + 1 < m_Carry.size() && m_Carry[i + 1] != '\n' && m_Carry[i + 1] != '\r') ++i;
    } else if (b == '\\') {
      ++i;
    } else if (b == '(') {
      ++open;
    } else if (b == ')' && open > 0) {
      --open;
    }
  }
  if (open) {
    m_Carry.clear();
    Report(__LINE__, "Content stream ends in an inline dictionary!");
  }
}

bool CPDFContentParser::ReadMCID() {
  const std::uint8_t* p = m_Cur;
  const bool negative = *p == '-' || *p == 0xAD;
  if (negative || *p == '+') ++p;
  if (p >= m_End || !IsDigit(*p)) return false;
  long v = 0;
  while (p < m_End && IsDigit(*p)) {
    if (v < 0x7FFFFFF) v = v * 10 + (*p - '0');
    ++p;
  }
  m_Cur = p;
  Flags |= pfHaveMCID;
  if (negative) v = -v;
  if (v > MaxMCID) MaxMCID = static_cast<std::int32_t>(v);
  return true;
}

bool CPDFContentParser::SkipInlineArray() {
  // The open brackets, innermost last: '[' for an array, '<' for each angle
  // bracket of a dictionary or hexadecimal string. Dictionaries and arrays
  // nested in the array are passed over in the same loop, with a list on
  // the heap, so that deep nesting costs no stack.
  std::vector<std::uint8_t> open;
  open.push_back(*m_Cur++);
  while (!open.empty()) {
    if (AtEnd()) {
      // Only a stream end directly inside an array is reported; inside a
      // dictionary in an array the text is carried silently.
      if (!ContinueInlineDict(open.back() == '[')) return false;
      continue;
    }
    const std::uint8_t c = *m_Cur;
    const bool inArray = open.back() == '[';
    if (c == '%') {
      SkipInlineComment();
    } else if (c == '(') {
      ReadString();
    } else if (c == '/') {
      SkipName();
    } else if (c == '[') {
      open.push_back(c);
      ++m_Cur;
    } else if (c == ']' && inArray) {
      open.pop_back();
      ++m_Cur;
    } else if (c == '<' && (!inArray || (m_Cur + 1 < m_End && m_Cur[1] == '<'))) {
      open.push_back(c);
      ++m_Cur;
    } else if (c == '>' && !inArray) {
      open.pop_back();
      ++m_Cur;
    } else {
      ++m_Cur;
    }
  }
  return true;
}

void CPDFContentParser::SkipUnknownOperator(const char* message) {
  if (!message) {
    const std::uint8_t* at = m_Cur;
    SkipName();
    if (m_Cur == at) ++m_Cur;
    const std::uint8_t* start = at;
    auto letter = [](std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (start > m_Start && letter(start[-1])) --start;
    // A token that begins with a byte no operator or delimiter begins with
    // is named from the byte after it.
    if (start < m_Cur && !letter(*start) && (!*start || !std::strchr("[()<]/>{%}", *start))) ++start;
    std::string text = "Unknown operator ";
    text.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(std::min<std::ptrdiff_t>(m_Cur - start, 5)));
    text += "!";
    SkipSpaces();
    m_Carry.clear();
    m_Name.clear();
    m_Name2.clear();
    m_OperandCount = 0;
    Flags &= ~(pfInArray | pfArrayClosed);
    Report(__LINE__, text.c_str());
    return;
  }
  SkipSpaces();
  m_Carry.clear();
  m_Name.clear();
  m_Name2.clear();
  m_OperandCount = 0;
  Flags &= ~(pfInArray | pfArrayClosed);
  Report(__LINE__, message);
}

// ------------------------------------------------------------ the scan loop

std::int32_t CPDFContentParser::ReadToken() {
  try {
    if (!m_Start && !NextStream()) {
      CheckContentEnd();
      return 0;
    }
    for (;;) {
      if (m_Cancel && *m_Cancel) return 2;
      if (AtEnd()) {
        if (!NextStream()) {
          CheckContentEnd();
          return 0;
        }
        continue;
      }
      Dispatch();
    }
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) return e.Code();
    if (m_Log) m_Log->AddMessage(kSource, __LINE__, ThrownErrorText(e.Code()), -1, -1);
    Flags |= pfError;
    try {
      CheckContentEnd();
    } catch (const DOCDRV::CDrvException& e2) {
      return e2.Code();
    } catch (const std::bad_alloc&) {
      return DOCDRV::E_OUT_OF_MEMORY;
    }
    return e.Code() == kErrUndefinedOperator ? e.Code() : 0;
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

void CPDFContentParser::Dispatch() {
  // No operator is longer than three letters: only a short token at the end
  // of a stream may go on in the next one.
  const std::uint8_t first = *m_Cur;
  if (m_End - m_Cur <= 2 && ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) JoinSplitOperator();
  const std::uint8_t c = *m_Cur;
  switch (c) {
    case 0x09: case 0x0A: case 0x0D: case 0x20: case 0x00: case 0x0C:
      SkipSpaces();
      return;
    case '%':
      SkipSpacesAndComments();
      return;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
    case '-': case '+': case '.':
      ReadNumbers();
      return;
    case '/':
      ReadNames();
      return;
    case '(':
      ReadTextString();
      return;
    case '<':
      ReadAngleBracket();
      return;
    case '[':
      Flags |= pfInArray;
      ++m_Cur;
      SkipSpaces();
      if (Flags & pfInText) {
        // A TJ array: its strings and numbers are read as runs.
        if (!AtEnd() && (*m_Cur == '(' || (*m_Cur == '<' && !(m_Cur + 1 < m_End && m_Cur[1] == '<')) ||
                         IsDigit(*m_Cur) || *m_Cur == '-' || *m_Cur == '+' || *m_Cur == '.')) {
          while (!AtEnd() && (IsDigit(*m_Cur) || *m_Cur == '-' || *m_Cur == '+' || *m_Cur == '.')) ReadNumbers();
          if (!AtEnd() && (*m_Cur == '(' || *m_Cur == '<')) ReadTextString();
        }
      }
      return;
    case ']':
      if (Flags & pfInArray) {
        Flags = (Flags & ~pfInArray) | pfArrayClosed;
        ++m_Cur;
        SkipSpaces();
      } else {
        SkipUnknownOperator();
      }
      return;
    case '\'':
      ++m_Cur;
      SkipSpaces();
      NextLine();
      OpTj();
      return;
    case '"':
      OpDoubleQuote();
      return;
    case 'B': OpB(); return;
    case 'C': OpC(true); return;
    case 'c': OpC(false); return;
    case 'D': OpD(); return;
    case 'E': ParseE(); return;
    case 'F': case 'b': case 'f': case 'h': case 'n': OpPaintLetter(c); return;
    case 'G': OpG(true); return;
    case 'g': OpG(false); return;
    case 'K': OpK(true); return;
    case 'k': OpK(false); return;
    case 'R': OpR(false); return;
    case 'r': OpR(true); return;
    case 'J': OpLineParam(false); return;
    case 'j': OpLineParam(true); return;
    case 'M': OpM(); return;
    case 'Q': RestoreGState(); return;
    case 'S': OpS(true); return;
    case 's': OpS(false); return;
    case 'T': OpT(); return;
    case 'W': OpClip(); return;
    case 'd': ParseD(); return;
    case 'i': OpFlatness(); return;
    case 'l': OpPathSegment(pcLine, 2, 1); return;
    case 'm': OpMoveTo(); return;
    case 'v': OpPathSegment(pcCurveV, 4, 1); return;
    case 'y': OpPathSegment(pcCurveY, 4, 1); return;
    case 'q': OpSave(); return;
    case 'w': OpLineWidth(); return;
    default: SkipUnknownOperator(); return;
  }
}

void CPDFContentParser::OpFlatness() {
  ++m_Cur;
  if (AtEnd() || IsWhite(*m_Cur) || *m_Cur == 0xA0) {
    SkipSpaces();
    if (CheckOperandCount(1) && CheckRange(m_Operands[0], 0, 100)) AddFloatOp(okSetFlatness, m_Operands[0]);
    m_OperandCount = 0;
    return;
  }
  if (m_End - m_Cur >= 2 && m_Cur[0] == 'n' && m_Cur[1] == 'f') {
    m_Cur += 2;
    Report(__LINE__, "Unknown operator \"inf\"!");
    if (m_OperandCount < kMaxOperands) m_Operands[m_OperandCount++] = 1.0f;
    SkipSpaces();
    return;
  }
  --m_Cur;
  SkipUnknownOperator();
}

} // namespace Tarvoni
