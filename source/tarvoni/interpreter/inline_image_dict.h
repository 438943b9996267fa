#pragma once

// The values of inline image dictionaries, shared by the content
// interpreter and the checking content parser: a byte reader over the
// dictionary text, the filter names and the decode parameters of a filter.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace DOCDRV {
class CBaseDecodeParams;
}

namespace Tarvoni {

// The reader of one inline image dictionary over [p, e).
class CInlineDictReader {
 public:
  CInlineDictReader(const std::uint8_t*& p, const std::uint8_t* e) : m_P(p), m_E(e) {}

  void SkipSpace() {
    while (m_P < m_E && (*m_P <= 0x20 || *m_P == '%')) {
      if (*m_P == '%') {
        while (m_P < m_E && *m_P != '\n' && *m_P != '\r') ++m_P;
      } else {
        ++m_P;
      }
    }
  }
  static bool IsDelimiter(std::uint8_t c) {
    return c <= 0x20 || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
           c == ']' || c == '{' || c == '}';
  }
  std::string Name() {
    std::string out;
    if (m_P >= m_E || *m_P != '/') return out;
    out.push_back('/');
    ++m_P;
    while (m_P < m_E && !IsDelimiter(*m_P)) out.push_back(static_cast<char>(*m_P++));
    return out;
  }
  // An unsigned number; a fraction after it is skipped (fraction, when
  // given, receives where it starts, or null). False when none.
  bool Unsigned(std::int64_t& out, const std::uint8_t** fraction = nullptr) {
    if (fraction) *fraction = nullptr;
    SkipSpace();
    if (m_P >= m_E || *m_P < '0' || *m_P > '9') return false;
    std::int64_t v = 0;
    while (m_P < m_E && *m_P >= '0' && *m_P <= '9') {
      if (v < 0x7FFFFFFF) v = v * 10 + (*m_P - '0');
      ++m_P;
    }
    if (m_P < m_E && *m_P == '.') {
      if (fraction) *fraction = m_P;
      ++m_P;
      while (m_P < m_E && *m_P >= '0' && *m_P <= '9') ++m_P;
    }
    out = v > 0x7FFFFFFF ? 0x7FFFFFFF : v;
    return true;
  }
  bool Number(double& out) {
    SkipSpace();
    const char* start = reinterpret_cast<const char*>(m_P);
    std::size_t n = 0;
    char buf[40];
    while (m_P < m_E && n + 1 < sizeof(buf) && (std::strchr("+-.0123456789", *m_P) && *m_P)) buf[n++] = static_cast<char>(*m_P++);
    buf[n] = 0;
    if (!n) return false;
    (void)start;
    out = std::strtod(buf, nullptr);
    return true;
  }
  bool Word(const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(m_E - m_P) >= n && std::memcmp(m_P, word, n) == 0 &&
        (m_P + n >= m_E || IsDelimiter(m_P[n]))) {
      m_P += n;
      return true;
    }
    return false;
  }
  // Steps over one value: name, number, string, array or dictionary. Every
  // step consumes at least one byte, so damaged values (a stray ")" or "}",
  // a lone ">", a closing bracket without an opening one) end the value.
  void SkipValue() {
    SkipSpace();
    int depth = 0;
    do {
      if (m_P >= m_E) return;
      const std::uint8_t c = *m_P;
      if (c == '[' || (c == '<' && m_P + 1 < m_E && m_P[1] == '<')) {
        ++depth;
        m_P += c == '[' ? 1 : 2;
      } else if (c == ']' || (c == '>' && m_P + 1 < m_E && m_P[1] == '>')) {
        if (depth > 0) --depth;
        m_P += c == ']' ? 1 : 2;
      } else if (c == '(') {
        int parens = 1;
        ++m_P;
        while (m_P < m_E && parens) {
          if (*m_P == '\\' && m_P + 1 < m_E) ++m_P;
          else if (*m_P == '(') ++parens;
          else if (*m_P == ')') --parens;
          ++m_P;
        }
      } else if (c == '<') {
        while (m_P < m_E && *m_P != '>') ++m_P;
        if (m_P < m_E) ++m_P;
      } else if (c == '/') {
        ++m_P;
        while (m_P < m_E && !IsDelimiter(*m_P)) ++m_P;
      } else if (c <= 0x20 || c == '%') {
        const std::uint8_t* before = m_P;
        SkipSpace();
        if (m_P == before) ++m_P;
      } else if (IsDelimiter(c)) {
        ++m_P;  // ")", "{", "}" or a lone ">": no value starts here
      } else {
        while (m_P < m_E && !IsDelimiter(*m_P)) ++m_P;
      }
    } while (depth > 0);
  }
  const std::uint8_t*& m_P;
  const std::uint8_t* m_E;
};


// The filter code (DOCDRV::dfASCII85Decode ...) of a filter name, in its
// abbreviated or full form; -1 for a name that is not a filter.
std::int32_t InlineFilterCode(const std::string& name);

// The word true (consumed); any other value is skipped and gives false.
bool ReadInlineBool(CInlineDictReader& r);

// The decode parameters of one filter: a dictionary (read into the
// parameter object of the filter's kind) or any other value, such as null
// (skipped; no object).
std::unique_ptr<DOCDRV::CBaseDecodeParams> ReadInlineDecodeParams(CInlineDictReader& r, std::uint32_t code);

} // namespace Tarvoni
