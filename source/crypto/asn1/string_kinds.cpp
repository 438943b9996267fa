#include "crypto/asn1/string_kinds.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "crypto/asn1/jis_text.h"
#include "crypto/error/crypto_error.h"
#include "foundation/drv_cjk_tables.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kErrBadJis = 0x7010, kErrBadUtf8 = 0x7011, kErrUnknownCode = 0x7012;

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModUconv, location, 0);
  return -1;
}

// The reverse table, built once: JIS X 0208 code of each BMP code point.
const std::uint16_t* ReverseTable() {
  static const std::unique_ptr<std::uint16_t[]> table = [] {
    std::unique_ptr<std::uint16_t[]> t(new std::uint16_t[0x10000]());
    for (unsigned i = kSet94Size; i-- > 0;) {
      const std::uint16_t u = JISX0208Table[i];
      if (u) t[u] = static_cast<std::uint16_t>((0x21 + i / 94) << 8 | (0x21 + i % 94));
    }
    return t;
  }();
  return table.get();
}

bool Katakana(std::uint32_t u) { return u >= 0xFF61 && u <= 0xFF9F; }

// One character of Japanese text, as the Shift_JIS, EUC-JP and ISO-2022-JP
// writers take it: a single octet, a JIS X 0208 code, or a half-width
// katakana octet (0xA1-0xDF).
struct JapaneseChar {
  enum Form { kSingle, kJis, kKana } form;
  std::uint16_t value;
};

// The JIS X 0208 code of a code point, from the reverse table over the three
// ranges that hold JIS characters. A code point inside them without a
// character gives code 0 (so Shift_JIS, EUC-JP and ISO-2022-JP output stays
// one character per character); outside them "unknown code".
bool UnicodeToJis(std::uint32_t u, std::uint16_t* code) {
  const bool covered = (u >= 0x80 && u <= 0x451) || (u >= 0x2000 && u <= 0x9FA0) || (u >= 0xFF01 && u <= 0xFFE5);
  if (!covered) return Fail(kErrUnknownCode, 82) == 0;
  *code = ReverseTable()[u];
  return true;
}

bool UnicodeToJapanese(std::uint32_t u, JapaneseChar* c) {
  if (u < 0x80) {
    *c = {JapaneseChar::kSingle, static_cast<std::uint16_t>(u)};
    return true;
  }
  if (Katakana(u)) {
    *c = {JapaneseChar::kKana, static_cast<std::uint16_t>(u - 0xFF00 + 0x40)};
    return true;
  }
  c->form = JapaneseChar::kJis;
  return UnicodeToJis(u, &c->value);
}

// Unicode of one Shift_JIS character. JIS X 0208 codes go through the table
// as in the ISO-2022-JP and EUC-JP readers (U+30FB where the table has no
// character); single octets keep their value, katakana move to U+FF61-U+FF9F.
bool JapaneseToUnicode(const JapaneseChar& c, std::uint32_t* u) {
  if (c.form == JapaneseChar::kSingle) {
    *u = c.value;
    return true;
  }
  if (c.form == JapaneseChar::kKana) {
    *u = 0xFF00u + (c.value - 0x40u);
    return true;
  }
  std::uint8_t unit[2];
  if (JisToUcs2Char(static_cast<std::uint8_t>(c.value >> 8), static_cast<std::uint8_t>(c.value), unit) != 0)
    return false;
  *u = static_cast<std::uint32_t>(unit[0] << 8 | unit[1]);
  return true;
}

// The characters of Shift_JIS text: octets below 0x80 and 0x80, 0xA0,
// 0xFD-0xFF stand alone, 0xA1-0xDF are katakana, the others lead a
// two-octet JIS X 0208 character (a lead octet at the very end fails
// rather than reading past the text).
bool SplitShiftJis(const std::uint8_t* s, std::size_t n, std::vector<JapaneseChar>* text) {
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t c = s[i];
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (i + 1 >= n) return Fail(kErrBadJis, 36) == 0;
      text->push_back({JapaneseChar::kJis, SjisToJisCode(c, s[i + 1])});
      i += 2;
    } else {
      text->push_back({c >= 0xA1 && c <= 0xDF ? JapaneseChar::kKana : JapaneseChar::kSingle, c});
      ++i;
    }
  }
  return true;
}

// Code points of UCS-2 or UTF-8 text. An odd last UCS-2 octet is dropped and
// a UTF-8 sequence cut off by the end fails, so nothing past the text is
// read.
bool DecodeUnicode(int kind, const std::uint8_t* s, std::size_t n, std::vector<std::uint32_t>* text) {
  if (kind == kUconvUcs2) {
    for (std::size_t i = 0; i + 1 < n; i += 2) text->push_back(static_cast<std::uint32_t>(s[i] << 8 | s[i + 1]));
    return true;
  }
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t c = s[i];
    std::uint32_t u = 0;
    std::size_t extra = 0;
    if (c < 0x80) {
      u = c;
    } else if ((c & 0xE0) == 0xC0) {
      u = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      u = c & 0x0F;
      extra = 2;
    } else {
      return Fail(kErrBadUtf8, 98) == 0;
    }
    if (n - i <= extra) return Fail(kErrBadUtf8, 98) == 0;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return Fail(kErrBadUtf8, 98) == 0;
      u = u << 6 | (s[i + k] & 0x3F);
    }
    // Overlong forms (C1 81 for "A") are refused: accepting them would let
    // one character pass under several encodings, past any check made on
    // the UTF-8 text.
    if ((extra == 1 && u < 0x80) || (extra == 2 && u < 0x800)) return Fail(kErrBadUtf8, 98) == 0;
    text->push_back(u);
    i += extra + 1;
  }
  return true;
}

// The output area: a character is written whole or not at all.
struct Output {
  Bytes& out;
  std::size_t capacity;
  bool Room(std::size_t n) const { return out.size() <= capacity && capacity - out.size() >= n; }
};

// Writes one code point as UCS-2 or UTF-8; false when it does not fit.
bool PutUnicode(int kind, std::uint32_t u, Output& o) {
  std::uint8_t bytes[3];
  std::size_t n = 2;
  if (kind == kUconvUcs2) {
    bytes[0] = static_cast<std::uint8_t>(u >> 8);
    bytes[1] = static_cast<std::uint8_t>(u);
  } else {
    n = Utf8FromUnit(static_cast<std::uint16_t>(u), bytes);
  }
  if (!o.Room(n)) return false;
  o.out.insert(o.out.end(), bytes, bytes + n);
  return true;
}

// Writes one character as Shift_JIS, EUC-JP or ISO-2022-JP; false when it
// does not fit. ISO-2022-JP writes the escape sequence of a new state when
// three octets are free, before the character itself is measured, and stays
// in the state it ends in: no return to ASCII is added at the end.
bool PutJapanese(int kind, const JapaneseChar& c, int* state, Output& o) {
  std::uint8_t bytes[2];
  std::size_t n = 1;
  const std::uint8_t hi = static_cast<std::uint8_t>(c.value >> 8), lo = static_cast<std::uint8_t>(c.value);
  switch (kind) {
    case kUconvShiftJis:
      if (c.form == JapaneseChar::kJis) {
        JisToSjisChar(hi, lo, bytes);
        n = 2;
      } else {
        bytes[0] = lo;
      }
      break;
    case kUconvEucJp:
      if (c.form == JapaneseChar::kJis) {
        bytes[0] = static_cast<std::uint8_t>(hi | 0x80);
        bytes[1] = static_cast<std::uint8_t>(lo | 0x80);
        n = 2;
      } else if (c.form == JapaneseChar::kKana) {
        bytes[0] = 0x8E;
        bytes[1] = lo;
        n = 2;
      } else {
        bytes[0] = lo;
      }
      break;
    default: {  // ISO-2022-JP
      static const std::uint8_t kEscapes[3][3] = {{0x1B, '(', 'B'}, {0x1B, '$', 'B'}, {0x1B, '(', 'I'}};
      const int want = c.form == JapaneseChar::kJis ? 1 : c.form == JapaneseChar::kKana ? 2 : 0;
      if (want != *state) {
        if (!o.Room(3)) return false;
        o.out.insert(o.out.end(), kEscapes[want], kEscapes[want] + 3);
        *state = want;
      }
      if (c.form == JapaneseChar::kJis) {
        bytes[0] = hi;
        bytes[1] = lo;
        n = 2;
      } else {
        bytes[0] = c.form == JapaneseChar::kKana ? static_cast<std::uint8_t>(lo & 0x7F) : lo;
      }
      break;
    }
  }
  if (!o.Room(n)) return false;
  o.out.insert(o.out.end(), bytes, bytes + n);
  return true;
}

bool IsJapanese(int kind) { return kind == kUconvShiftJis || kind == kUconvEucJp || kind == kUconvIso2022Jp; }

}  // namespace

std::size_t Utf8FromUnit(std::uint16_t unit, std::uint8_t out[3]) {
  if (unit < 0x80) {
    out[0] = static_cast<std::uint8_t>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | unit >> 6);
    out[1] = static_cast<std::uint8_t>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<std::uint8_t>(0xE0 | unit >> 12);
  out[1] = static_cast<std::uint8_t>(0x80 | (unit >> 6 & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | (unit & 0x3F));
  return 3;
}

std::uint16_t SjisToJisCode(std::uint8_t lead, std::uint8_t trail) {
  const unsigned a = lead < 0xA0 ? (lead + 0x40) & 0xFF : lead;
  unsigned row = (2 * a - 0x60) & 0xFF;
  if (trail <= 0x9E) --row;
  const unsigned cell = trail > 0x9E ? trail - 0x7E : trail < 0x7F ? trail - 0x1F : trail - 0x20;
  return static_cast<std::uint16_t>((row & 0xFF) << 8 | (cell & 0xFF));
}

int UconvConvert(int from, int to, const std::uint8_t* source, std::size_t length, Bytes* out,
                 std::size_t capacity) {
  out->clear();
  if (from < 1 || from > 5 || to < 1 || to > 5) return Fail(kErrBadParameter, 16);
  if (!source && length) return Fail(kErrNullPointer, 48);
  if (from == to) {
    out->assign(source, source + std::min(length, capacity));
    return static_cast<int>(out->size());
  }
  // Japanese source text goes character by character, escape sequences
  // and code points without a character included.
  if (from == kUconvIso2022Jp) return JisTextConvert(to, source, length, out, capacity);
  if (from == kUconvEucJp) return EucTextConvert(to, source, length, out, capacity);
  Output o{*out, capacity};
  int state = 0;
  bool done = true;
  if (from == kUconvShiftJis) {
    // Shift_JIS reaches EUC-JP and ISO-2022-JP by arithmetic on the JIS
    // code, so single octets and codes without a character pass through.
    std::vector<JapaneseChar> text;
    done = SplitShiftJis(source, length, &text);
    for (std::size_t i = 0; done && i < text.size(); ++i) {
      std::uint32_t u = 0;
      if (IsJapanese(to)) {
        if (!PutJapanese(to, text[i], &state, o)) break;
      } else if (!(done = JapaneseToUnicode(text[i], &u)) || !PutUnicode(to, u, o)) {
        break;
      }
    }
  } else {
    std::vector<std::uint32_t> text;
    done = DecodeUnicode(from, source, length, &text);
    for (std::size_t i = 0; done && i < text.size(); ++i) {
      JapaneseChar c{};
      if (!IsJapanese(to)) {
        if (!PutUnicode(to, text[i], o)) break;
      } else if (!(done = UnicodeToJapanese(text[i], &c)) || !PutJapanese(to, c, &state, o)) {
        break;
      }
    }
  }
  if (!done) {
    out->clear();
    return -1;
  }
  return static_cast<int>(out->size());
}

}  // namespace DOCDRV
