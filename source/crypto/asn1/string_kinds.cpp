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

// Unicode of a JIS X 0208 code; 0 when the position is empty.
std::uint16_t JisToUnicode(unsigned row, unsigned cell) {
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  return JISX0208Table[(row - 0x21) * 94 + (cell - 0x21)];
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

bool Decode(int kind, const std::uint8_t* s, std::size_t n, std::vector<std::uint32_t>* text) {
  auto jis = [&](unsigned row, unsigned cell) {
    const std::uint16_t u = JisToUnicode(row, cell);
    if (!u) return Fail(kErrBadJis, 36) == 0;
    text->push_back(u);
    return true;
  };
  switch (kind) {
    case kUconvUcs2:
      for (std::size_t i = 0; i + 1 < n; i += 2) text->push_back(static_cast<std::uint32_t>(s[i] << 8 | s[i + 1]));
      return true;
    case kUconvUtf8:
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
        if ((extra == 1 && u < 0x80) || (extra == 2 && u < 0x800)) return Fail(kErrBadUtf8, 98) == 0;
        text->push_back(u);
        i += extra + 1;
      }
      return true;
    case kUconvShiftJis:
      for (std::size_t i = 0; i < n;) {
        const std::uint8_t c = s[i];
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
          if (i + 1 >= n) return Fail(kErrBadJis, 36) == 0;
          const std::uint16_t code = SjisToJisCode(c, s[i + 1]);
          if (!jis(code >> 8, code & 0xFF)) return false;
          i += 2;
        } else {
          text->push_back(c >= 0xA1 && c <= 0xDF ? 0xFF00u + (c - 0x40u) : c);
          ++i;
        }
      }
      return true;
    default:
      return false;
  }
}

// Appends the octets of one character; false when the destination cannot
// hold it (error word set).
bool Encode(int kind, std::uint32_t u, int* state, Bytes& out) {
  auto jisCode = [&](std::uint16_t* code) {
    *code = ReverseTable()[u & 0xFFFF];
    if (!*code) return Fail(kErrUnknownCode, 82) == 0;
    return true;
  };
  std::uint16_t code = 0;
  switch (kind) {
    case kUconvUcs2:
      out.push_back(static_cast<std::uint8_t>(u >> 8));
      out.push_back(static_cast<std::uint8_t>(u));
      return true;
    case kUconvUtf8: {
      std::uint8_t bytes[3];
      out.insert(out.end(), bytes, bytes + Utf8FromUnit(static_cast<std::uint16_t>(u), bytes));
      return true;
    }
    case kUconvShiftJis:
      if (u < 0x80) {
        out.push_back(static_cast<std::uint8_t>(u));
        return true;
      }
      if (Katakana(u)) {
        out.push_back(static_cast<std::uint8_t>(u - 0xFF00 + 0x40));
        return true;
      }
      if (!jisCode(&code)) return false;
      {
        const unsigned row = code >> 8, cell = code & 0xFF;
        out.push_back(static_cast<std::uint8_t>(((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0)));
        out.push_back(static_cast<std::uint8_t>(
            cell + ((row & 1) ? (cell < 0x60 ? 0x1F : 0x20) : 0x7E)));
      }
      return true;
    case kUconvEucJp:
      if (u < 0x80) {
        out.push_back(static_cast<std::uint8_t>(u));
        return true;
      }
      if (Katakana(u)) {
        out.push_back(0x8E);
        out.push_back(static_cast<std::uint8_t>(u - 0xFF00 + 0x40));
        return true;
      }
      if (!jisCode(&code)) return false;
      out.push_back(static_cast<std::uint8_t>(code >> 8 | 0x80));
      out.push_back(static_cast<std::uint8_t>(code | 0x80));
      return true;
    case kUconvIso2022Jp: {
      static const std::uint8_t kEscapes[3][3] = {{0x1B, '(', 'B'}, {0x1B, '$', 'B'}, {0x1B, '(', 'I'}};
      int want = 0;
      if (Katakana(u)) {
        want = 2;
      } else if (u >= 0x80) {
        if (!jisCode(&code)) return false;
        want = 1;
      }
      if (want != *state) {
        out.insert(out.end(), kEscapes[want], kEscapes[want] + 3);
        *state = want;
      }
      if (want == 0) out.push_back(static_cast<std::uint8_t>(u));
      if (want == 2) out.push_back(static_cast<std::uint8_t>(u - 0xFF40));
      if (want == 1) {
        out.push_back(static_cast<std::uint8_t>(code >> 8));
        out.push_back(static_cast<std::uint8_t>(code));
      }
      return true;
    }
    default:
      return false;
  }
}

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
  std::vector<std::uint32_t> text;
  if (!Decode(from, source, length, &text)) {
    out->clear();
    return -1;
  }
  int state = 0;
  for (std::uint32_t u : text) {
    const std::size_t before = out->size();
    const int stateBefore = state;
    if (!Encode(to, u, &state, *out)) {
      out->clear();
      return -1;
    }
    if (out->size() > capacity) {  // the character does not fit: stop before it
      out->resize(before);
      state = stateBefore;
      break;
    }
  }
  if (to == kUconvIso2022Jp && state != 0 && out->size() + 3 <= capacity)
    out->insert(out->end(), {0x1B, '(', 'B'});
  return static_cast<int>(out->size());
}

}  // namespace DOCDRV
