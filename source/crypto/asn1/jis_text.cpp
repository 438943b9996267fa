#include "crypto/asn1/jis_text.h"

#include <initializer_list>

#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"
#include "foundation/drv_cjk_tables.h"

namespace DOCDRV {

namespace {

// The character set at the current position of ISO-2022-JP text.
enum JisMode : int {
  kModeAscii = 100,
  kModeJisX0208 = 101,
  kModeKatakana = 102,
};

constexpr std::uint32_t kErrBadJis = 0x7010, kErrUnsupportedCode = 0x0013;
constexpr std::uint32_t kLocNullBuffer = 32, kLocJisTable = 36, kLocJisUtf8 = 37;
// Where an EUC-JP octet that starts no character is reported, by target.
constexpr std::uint32_t kLocEucToJis = 64, kLocEucToSjis = 65, kLocEucToUcs2 = 66, kLocEucToUtf8 = 67;

// The table holds rows of 96 positions (94 used) from row 0x21 to the
// first positions of row 0x74.
constexpr int kTableRow = 96, kTableLast = 7975;
constexpr std::uint16_t kMiddleDot = 0x30FB;

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModUconv, location, 0);
  return -1;
}

// Result of one character step.
enum StepResult : int { kStepDone = 0, kStepNoRoom = 1, kStepFailed = -1 };

// Writes the octets of one character when they fit: a character is written
// whole or not at all.
struct Output {
  Bytes& out;
  std::size_t capacity;
  bool Fits(std::size_t need) const { return need <= capacity && out.size() <= capacity - need; }
  void Put(std::initializer_list<std::uint8_t> octets) { out.insert(out.end(), octets); }
};

int Utf8Unit(std::uint16_t unit, Output& o) {
  std::uint8_t bytes[3];
  const std::size_t n = Utf8FromUnit(unit, bytes);
  o.out.insert(o.out.end(), bytes, bytes + n);
  return kStepDone;
}

// JIS X 0208 (c, d) in the target kind; room for need octets is checked
// by the caller's rule of each target.
int JisX0208Char(int to, std::uint8_t c, std::uint8_t d, Output& o) {
  std::uint8_t two[2];
  switch (to) {
    case kUconvShiftJis:
      if (!o.Fits(2)) return kStepNoRoom;
      JisToSjisChar(c, d, two);
      o.Put({two[0], two[1]});
      return kStepDone;
    case kUconvEucJp:
      if (!o.Fits(2)) return kStepNoRoom;
      o.Put({static_cast<std::uint8_t>(c | 0x80), static_cast<std::uint8_t>(d | 0x80)});
      return kStepDone;
    case kUconvUcs2:
      if (!o.Fits(2)) return kStepNoRoom;
      if (JisToUcs2Char(c, d, two) != 0) return kStepFailed;
      o.Put({two[0], two[1]});
      return kStepDone;
    case kUconvUtf8:
      // Room for the longest form, whatever this character needs.
      if (!o.Fits(3)) return kStepNoRoom;
      if (JisToUcs2Char(c, d, two) != 0) return kStepFailed;
      return Utf8Unit(static_cast<std::uint16_t>(two[0] << 8 | two[1]), o);
    default:
      return kStepDone;
  }
}

// Half-width katakana given by its JIS X 0201 octet c (0x21..0x5F).
int KatakanaChar(int to, std::uint8_t c, Output& o) {
  const std::uint8_t low = static_cast<std::uint8_t>(c + 0x40);
  switch (to) {
    case kUconvShiftJis:
      if (!o.Fits(1)) return kStepNoRoom;
      o.Put({static_cast<std::uint8_t>(c | 0x80)});
      return kStepDone;
    case kUconvEucJp:
      if (!o.Fits(2)) return kStepNoRoom;
      o.Put({0x8E, static_cast<std::uint8_t>(c | 0x80)});
      return kStepDone;
    case kUconvUcs2:
      if (!o.Fits(2)) return kStepNoRoom;
      o.Put({0xFF, low});
      return kStepDone;
    case kUconvUtf8:
      if (!o.Fits(3)) return kStepNoRoom;
      return Utf8Unit(static_cast<std::uint16_t>(0xFF00 | low), o);
    default:
      return kStepDone;
  }
}

// One character of ISO-2022-JP text at p in the given mode; consumed
// receives the source octets it took.
int JisStep(int to, int mode, const std::uint8_t* p, Output& o, std::size_t* consumed) {
  const std::uint8_t c = p[0];
  switch (mode) {
    case kModeJisX0208:
      *consumed = 2;
      return JisX0208Char(to, c, p[1], o);
    case kModeKatakana:
      *consumed = 1;
      return KatakanaChar(to, c, o);
    default:
      *consumed = 1;
      // Octets above ASCII are copied; only UTF-8 has no form for them.
      if (to == kUconvUcs2) {
        if (!o.Fits(2)) return kStepNoRoom;
        o.Put({0x00, c});
        return kStepDone;
      }
      if (!o.Fits(1)) return kStepNoRoom;
      if (to == kUconvUtf8 && c >= 0x80) return Fail(kErrBadJis, kLocJisUtf8);
      o.Put({c});
      return kStepDone;
  }
}

// The mode an escape sequence at p selects and its length; 0 when the
// octets there are no escape sequence.
std::size_t EscapeSequence(const std::uint8_t* p, std::size_t left, int* mode) {
  if (left >= 3 && p[1] == 0x24 && (p[2] == 0x40 || p[2] == 0x42)) {
    *mode = kModeJisX0208;
    return 3;
  }
  if (left >= 3 && p[1] == 0x28 && (p[2] == 0x42 || p[2] == 0x48 || p[2] == 0x4A)) {
    *mode = kModeAscii;
    return 3;
  }
  if (left >= 3 && p[1] == 0x28 && p[2] == 0x49) {
    *mode = kModeKatakana;
    return 3;
  }
  if (left >= 2 && (p[1] == 0x48 || p[1] == 0x4B)) {
    *mode = p[1] == 0x48 ? kModeAscii : kModeJisX0208;
    return 2;
  }
  return 0;
}

int Finish(int result, Bytes* out) {
  if (result < 0) {
    out->clear();
    return -1;
  }
  return static_cast<int>(out->size());
}

}  // namespace

void JisToSjisChar(std::uint8_t j1, std::uint8_t j2, std::uint8_t sjis[2]) {
  unsigned s1 = ((j1 + 1u) >> 1) + 0x70;
  if (s1 >= 0xA0) s1 += 0x40;
  unsigned s2 = 0;
  if ((j1 & 1) == 0)
    s2 = j2 + 0x7Eu;
  else
    s2 = j2 + 0x1Fu > 0x7E ? j2 + 0x20u : j2 + 0x1Fu;
  sjis[0] = static_cast<std::uint8_t>(s1);
  sjis[1] = static_cast<std::uint8_t>(s2);
}

int JisToUcs2Char(std::uint8_t j1, std::uint8_t j2, std::uint8_t ucs2[2]) {
  const int index = j1 * kTableRow + j2 - (0x21 * kTableRow + 0x21);
  if (((j1 | j2) & 0x80) || index < 0) return Fail(kErrBadJis, kLocJisTable);
  std::uint16_t unit = kMiddleDot;
  if (index <= kTableLast && index % kTableRow < 94) {
    const std::uint16_t mapped = JISX0208Table[index / kTableRow * 94 + index % kTableRow];
    if (mapped) unit = mapped;
  }
  // The engine's shared table reads these two as their full-width forms
  // (what text in documents means by them); certificate texts follow the
  // standard JIS X 0208 mapping: REVERSE SOLIDUS and MINUS SIGN.
  if (j1 == 0x21 && j2 == 0x40) unit = 0x005C;
  if (j1 == 0x21 && j2 == 0x5D) unit = 0x2212;
  ucs2[0] = static_cast<std::uint8_t>(unit >> 8);
  ucs2[1] = static_cast<std::uint8_t>(unit);
  return 0;
}

int JisTextConvert(int to, const std::uint8_t* source, std::size_t length, Bytes* out,
                   std::size_t capacity) {
  // A null output is refused like a null source, before anything is
  // written through it.
  if (!out) return Fail(kErrNullPointer, kLocNullBuffer);
  out->clear();
  if (!source) return Finish(Fail(kErrNullPointer, kLocNullBuffer), out);
  Output o{*out, capacity};
  int mode = kModeAscii;
  std::size_t i = 0;
  while (i < length) {
    // Shifts and escape sequences (any number in a row) before a character;
    // an ESC that starts no known sequence is a character itself.
    while (i < length) {
      std::size_t skip = 0;
      if (source[i] == 0x0F) {
        mode = kModeAscii;
        skip = 1;
      } else if (source[i] == 0x0E) {
        mode = kModeKatakana;
        skip = 1;
      } else if (source[i] == 0x1B) {
        skip = EscapeSequence(source + i, length - i, &mode);
      }
      if (skip == 0) break;
      i += skip;
    }
    const std::size_t need = mode == kModeJisX0208 ? 2 : 1;
    if (length - i < need) break;
    std::size_t consumed = 0;
    const int step = JisStep(to, mode, source + i, o, &consumed);
    if (step == kStepNoRoom) break;
    if (step == kStepFailed) return Finish(-1, out);
    i += consumed;
  }
  return Finish(0, out);
}

int EucTextConvert(int to, const std::uint8_t* source, std::size_t length, Bytes* out,
                   std::size_t capacity) {
  // A null output is refused like a null source, before anything is
  // written through it.
  if (!out) return Fail(kErrNullPointer, kLocNullBuffer);
  out->clear();
  if (!source) return Finish(Fail(kErrNullPointer, kLocNullBuffer), out);
  static const std::uint8_t kEscapes[3][3] = {{0x1B, 0x28, 0x42}, {0x1B, 0x24, 0x42}, {0x1B, 0x28, 0x49}};
  Output o{*out, capacity};
  int mode = kModeAscii;  // of ISO-2022-JP output
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t b = source[i];
    int charMode = kModeAscii;
    if (b >= 0xA1 && b <= 0xFE)
      charMode = kModeJisX0208;
    else if (b == 0x8E)
      charMode = kModeKatakana;
    else if (b >= 0x80) {
      const std::uint32_t location = to == kUconvIso2022Jp ? kLocEucToJis
                                     : to == kUconvShiftJis ? kLocEucToSjis
                                     : to == kUconvUcs2     ? kLocEucToUcs2
                                                            : kLocEucToUtf8;
      return Finish(Fail(kErrUnsupportedCode, location), out);
    }
    const std::size_t need = charMode == kModeAscii ? 1 : 2;
    if (length - i < need) break;
    const std::uint8_t c = need == 2 ? source[i + 1] : 0;
    int step = kStepDone;
    if (to == kUconvIso2022Jp) {
      // The escape to the character's set and the character go out together.
      const std::size_t escape = charMode != mode ? 3 : 0;
      const std::size_t size = escape + (charMode == kModeJisX0208 ? 2 : 1);
      if (!o.Fits(size)) break;
      if (escape) {
        const std::uint8_t* e = kEscapes[charMode - kModeAscii];
        o.Put({e[0], e[1], e[2]});
        mode = charMode;
      }
      if (charMode == kModeJisX0208)
        o.Put({static_cast<std::uint8_t>(b & 0x7F), static_cast<std::uint8_t>(c & 0x7F)});
      else
        o.Put({static_cast<std::uint8_t>(charMode == kModeKatakana ? c & 0x7F : b)});
    } else if (charMode == kModeJisX0208) {
      step = JisX0208Char(to, static_cast<std::uint8_t>(b & 0x7F), static_cast<std::uint8_t>(c & 0x7F), o);
    } else if (charMode == kModeKatakana) {
      // The octet after SS2 is the JIS X 0201 octet with its top bit set.
      step = KatakanaChar(to, static_cast<std::uint8_t>(c & 0x7F), o);
    } else {
      std::size_t taken = 0;
      step = JisStep(to, kModeAscii, source + i, o, &taken);
    }
    if (step == kStepNoRoom) break;
    if (step == kStepFailed) return Finish(-1, out);
    i += need;
  }
  // ISO-2022-JP output that left ASCII returns to it when there is room.
  if (to == kUconvIso2022Jp && mode != kModeAscii && o.Fits(3)) o.Put({0x1B, 0x28, 0x42});
  return Finish(0, out);
}

}  // namespace DOCDRV
