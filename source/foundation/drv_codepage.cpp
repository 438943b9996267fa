/*
 * Converts text in Chinese, Japanese and Korean encodings to UTF-16 and finds the conversion table
 * for other code pages. GetCJKDecoder or GetDoubleByteDecoder picks a Decode function, which
 * passes its body to RunDecoder; that grows the caller's buffer, runs the body over a COut and
 * returns the number of units written. The bodies turn bytes into row and cell or lead and trail
 * positions and look these up in the generated tables, mostly dropping what is invalid or
 * unmapped. Shift states live in local variables, so nothing carries over to the next call: a
 * character cut off at the end of the input is not completed by later input.
 */
#include "foundation/drv_codepage.h"

#include <cstdlib>

#include "foundation/drv_cjk_tables.h"
#include "foundation/drv_exception.h"

namespace DOCDRV {

namespace {

// Output of a decoder. The buffer was sized from the input length before
// decoding; the bound check only guards against a decoder producing more
// than that estimate.
class COut {
 public:
  // One unit is held back from the capacity, so Put can fill the buffer up to m_End and Finish
  // still has room for the terminator. Finish writes without a check and needs a capacity of at
  // least 1; Reserve gives 2 or more, since RunDecoder turns away empty input.
  COut(std::uint16_t* buf, std::uint32_t capacity) noexcept : m_Buf(buf), m_End(capacity ? capacity - 1 : 0) {}

  // One code point: above U+10FFFF becomes U+FFFD, above U+FFFF a surrogate
  // pair, a surrogate code point is dropped.
  void Put(std::uint32_t c) noexcept {
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0xD800 && c <= 0xDFFF) return;
    if (c > 0xFFFF) {
      // A pair that does not fit is dropped whole, so the output never ends in half a surrogate
      // pair.
      if (m_Pos + 2 > m_End) return;
      // U+20000 becomes 0x10000 here; its upper bits, 0x40, give 0xD840 and its lower ten bits, 0,
      // give 0xDC00.
      c -= 0x10000;
      m_Buf[m_Pos++] = static_cast<std::uint16_t>(0xD800 + (c >> 10));
      m_Buf[m_Pos++] = static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF));
      return;
    }
    // Zero is stored like any other code point, so a NUL byte in the input can put a NUL unit
    // inside the text. The length has to come from the returned count, not from a search for the
    // terminator.
    if (m_Pos < m_End) m_Buf[m_Pos++] = static_cast<std::uint16_t>(c);
  }
  // A mapped character; unmapped (0) produces nothing.
  void PutMapped(std::uint32_t c) noexcept {
    if (c) Put(c);
  }
  std::int32_t Finish() noexcept {
    m_Buf[m_Pos] = 0;
    return static_cast<std::int32_t>(m_Pos);
  }

 private:
  std::uint16_t* m_Buf;
  std::uint32_t m_End;
  std::uint32_t m_Pos{0};
};

// Raises the capacity to (pairs ? 2n + 1 : n + 1) units. False when the
// buffer cannot grow (it is then unchanged).
bool Reserve(std::uint32_t n, bool pairs, std::uint16_t** buffer, std::uint32_t* capacity) noexcept {
  // Computed in 64 bits because 2n + 1 can overflow 32 bits. The limit below also keeps the count
  // within the signed 32-bit result of Finish.
  std::uint64_t need = (pairs ? 2ull * n : n) + 1;
  if (need > 0x7FFFFFFFull) return false;
  // A large enough buffer is reused as it is, so one buffer can serve many calls. With a null
  // buffer the capacity value is ignored.
  if (*buffer && *capacity >= need) return true;
  // The result goes to a separate pointer because a failed realloc leaves the old block allocated,
  // and the caller must still be able to free it. The buffer must therefore be null or come from
  // the malloc family.
  void* grown = std::realloc(*buffer, static_cast<std::size_t>(need) * 2);
  if (!grown) return false;
  *buffer = static_cast<std::uint16_t*>(grown);
  *capacity = static_cast<std::uint32_t>(need);
  return true;
}

inline bool In(std::uint32_t b, std::uint32_t lo, std::uint32_t hi) noexcept { return b >= lo && b <= hi; }

// The range check lets callers pass raw input bytes: a bad row or cell gives 0 instead of an index
// outside the 8836 entries. Codes with the high bit set must be masked with 0x7F first, or they
// come out as unmapped.
inline std::uint32_t Set94(const std::uint16_t* table, std::uint32_t row, std::uint32_t cell) noexcept {
  if (!In(row, 0x21, 0x7E) || !In(cell, 0x21, 0x7E)) return 0;
  return table[(row - 0x21) * 94 + (cell - 0x21)];
}
// The 32-bit form serves the CNS planes whose tables hold code points above U+FFFF.
inline std::uint32_t Set94(const std::uint32_t* table, std::uint32_t row, std::uint32_t cell) noexcept {
  if (!In(row, 0x21, 0x7E) || !In(cell, 0x21, 0x7E)) return 0;
  return table[(row - 0x21) * 94 + (cell - 0x21)];
}

// Position of a Big5 trail byte (0x40-0x7E, 0xA1-0xFE), or -1.
inline int Big5Trail(std::uint32_t t) noexcept {
  if (In(t, 0x40, 0x7E)) return static_cast<int>(t - 0x40);
  // The second range continues after the 63 positions of the first: 0x7E gives 62, 0xA1 gives 63
  // and 0xFE gives 156, the last of the 157 trails.
  if (In(t, 0xA1, 0xFE)) return static_cast<int>(t - 0xA1 + 63);
  return -1;
}

inline std::uint32_t JISX0208(std::uint32_t row, std::uint32_t cell) noexcept {
  // Limits the lookup to rows 0x21-0x28 and 0x30-0x74, whatever the table holds elsewhere.
  // CP932Body relies on this, as its lead bytes also reach the rows between.
  if (!(In(row, 0x21, 0x28) || In(row, 0x30, 0x74))) return 0;
  return Set94(JISX0208Table, row, cell);
}

inline std::uint32_t KSX1001(std::uint32_t row, std::uint32_t cell) noexcept {
  return Set94(KSX1001Table, row, cell);
}

using TDecodeBody = void (*)(const std::uint8_t* in, std::uint32_t n, COut& out);

// Shared frame of the Decode functions. The body cannot report an error; it just stops early, and
// what it has written so far is terminated and counted.
std::int32_t RunDecoder(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buffer, std::uint32_t* capacity,
                        bool pairs, TDecodeBody body) {
  // Here the buffer is left untouched and not even terminated, so after a result of 0 the caller
  // must not assume that it holds an empty string.
  if (!in || n == 0 || !buffer || !capacity) return 0;
  if (!Reserve(n, pairs, buffer, capacity)) return E_OUT_OF_MEMORY;
  COut out(*buffer, *capacity);
  body(in, n, out);
  return out.Finish();
}

// ---------------------------------------------------------------- Big5 family

void Big5Body(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b <= 0x80) {
      out.Put(b);
      ++i;
      continue;
    }
    // Leads 0xC6, 0xC7 and 0xF9 belong to both sets. Big5 is asked first, and the HKSCS table is
    // used only where Big5 has no character.
    bool big5Lead = In(b, 0xA1, 0xC7) || In(b, 0xC9, 0xF9);
    bool hkLead = In(b, 0x88, 0x8B) || In(b, 0x8D, 0xA0) || In(b, 0xC6, 0xC8) || In(b, 0xF9, 0xFE);
    if (!big5Lead && !hkLead) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    int t = Big5Trail(in[i + 1]);
    i += 2;
    // The trail byte is already consumed, so an invalid one is dropped together with its lead.
    if (t < 0) continue;
    std::uint32_t c = big5Lead ? Big5Table[(b - 0xA1) * kBig5Trails + t] : 0;
    if (!c && hkLead) {
      // The index has moved past both bytes, so in[i - 1] is the trail byte. The full code is
      // needed because HKSCSPairs is keyed by code, not by table position.
      std::uint32_t code = b << 8 | in[i - 1];
      for (const auto& pair : HKSCSPairs) {
        if (pair.Code == code) {
          out.Put(pair.First);
          out.Put(pair.Second);
          break;
        }
      }
      c = HKSCSTable[(b - 0x87) * kBig5Trails + t];
    }
    out.PutMapped(c);
  }
}

void CP950Body(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b <= 0x80) {
      out.Put(b);
      ++i;
      continue;
    }
    if (b == 0xFF) {
      ++i;
      continue;
    }
    // From here the lead is 0x81-0xFE, which lets the last branch below take 0xFA-0xFE without a
    // test.
    if (i + 1 >= n) break;
    int t = Big5Trail(in[i + 1]);
    i += 2;
    if (t < 0) continue;
    if (In(b, 0xA1, 0xF9)) {
      out.PutMapped(CP950Table[(b - 0xA1) * kBig5Trails + t]);
    } else if (In(b, 0x81, 0x8D)) {
      // User-defined characters in the Private Use Area, 157 to a lead byte.
      out.Put(0xEEB8 + (b - 0x81) * kBig5Trails + static_cast<std::uint32_t>(t));
    } else if (In(b, 0x8E, 0xA0)) {
      // The three user-defined ranges adjoin: the 5 leads from 0xFA fill 785 code points from
      // U+E000, so 0x8E starts at U+E311; its 19 leads fill 2983 more, so 0x81 starts at U+EEB8.
      out.Put(0xE311 + (b - 0x8E) * kBig5Trails + static_cast<std::uint32_t>(t));
    } else {  // 0xFA-0xFE
      out.Put(0xE000 + (b - 0xFA) * kBig5Trails + static_cast<std::uint32_t>(t));
    }
  }
}

// ---------------------------------------------------------------- Japanese

void EUCJPBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b < 0x80) {
      out.Put(b);
      ++i;
    } else if (In(b, 0xA1, 0xA8) || In(b, 0xB0, 0xF4) || In(b, 0xF5, 0xFE)) {
      if (i + 1 >= n) break;
      std::uint32_t t = in[i + 1];
      i += 2;
      if (!In(t, 0xA1, 0xFE)) continue;
      // Ten leads of 94 cells fill U+E000 to U+E3AB. The three-byte form below goes on at U+E3AC,
      // so the two user-defined areas do not overlap.
      if (b >= 0xF5) out.Put(0xE000 + 94 * (b - 0xF5) + (t - 0xA1));
      else out.PutMapped(JISX0208(b & 0x7F, t & 0x7F));
    } else if (b == 0x8E) {
      if (i + 1 >= n) break;
      std::uint32_t t = in[i + 1];
      i += 2;
      // Half-width katakana: 0xA1 to 0xDF map in order to U+FF61 to U+FF9F.
      if (In(t, 0xA1, 0xDF)) out.Put(0xFF61 + (t - 0xA1));
    } else if (b == 0x8F) {
      if (i + 2 >= n) break;
      std::uint32_t r = in[i + 1], c = in[i + 2];
      i += 3;
      if (!In(c, 0xA1, 0xFE)) continue;
      // Only these rows are looked up in JIS X 0212; rows 0xF5-0xFE are user-defined, and other
      // rows produce nothing although their three bytes are consumed.
      if (r == 0xA2 || r == 0xA6 || r == 0xA7 || In(r, 0xA9, 0xAB) || In(r, 0xB0, 0xED))
        out.PutMapped(Set94(JISX0212Table, r & 0x7F, c & 0x7F));
      else if (In(r, 0xF5, 0xFE))
        out.Put(0xE3AC + 94 * (r - 0xF5) + (c - 0xA1));
    } else {
      ++i;
    }
  }
}

void CP932Body(const std::uint8_t* in, std::uint32_t n, COut& out) {
  // The order must match the lead-byte order of CP932ExtTable, because the position found here is
  // the row index into it.
  static const std::uint8_t kExtLeads[6] = {0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC};
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b <= 0x80) {
      // The single bytes follow the Japanese ISO 646 set: 0x5C is the yen sign and 0x7E the
      // overline, not backslash and tilde.
      out.Put(b == 0x5C ? 0x00A5 : b == 0x7E ? 0x203E : b);
      ++i;
      continue;
    }
    if (In(b, 0xA1, 0xDF)) {
      out.Put(0xFF61 + (b - 0xA1));
      ++i;
      continue;
    }
    int ext = -1;
    for (int k = 0; k < 6; ++k)
      if (kExtLeads[k] == b) ext = k;
    bool jisLead = In(b, 0x81, 0x9F) || In(b, 0xE0, 0xEA);
    bool pua = In(b, 0xF0, 0xF9);
    if (ext < 0 && !jisLead && !pua) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    std::uint32_t t = in[i + 1];
    i += 2;
    if (!(In(t, 0x40, 0x7E) || In(t, 0x80, 0xFC))) continue;
    // Closes the gap at 0x7F, which is no trail byte: 0x7E gives 62, 0x80 gives 63 and 0xFC gives
    // 187.
    std::uint32_t tpos = t < 0x7F ? t - 0x40 : t - 0x41;
    // Tested first because lead 0x87 also lies in the range of ordinary JIS X 0208 leads.
    if (ext >= 0) {
      out.PutMapped(CP932ExtTable[ext * kSJISTrails + tpos]);
    } else if (pua) {
      out.Put(0xE000 + (b - 0xF0) * kSJISTrails + tpos);
    } else {
      // Shift_JIS to JIS X 0208 row and cell: each lead byte covers two rows.
      std::uint32_t rowPair = b <= 0x9F ? b - 0x81 : b - 0xC1;
      // The first 94 trail positions are the odd row, the rest the even one. For 0x82 0xA0,
      // rowPair is 1 and tpos 95, so the row is 0x21 + 2 + 1 = 0x24 and the cell 0x22, which is
      // U+3042.
      std::uint32_t row = 0x21 + 2 * rowPair + (tpos >= 94 ? 1 : 0);
      std::uint32_t cell = 0x21 + (tpos >= 94 ? tpos - 94 : tpos);
      out.PutMapped(JISX0208(row, cell));
    }
  }
}

void ISO2022JPBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  enum { kASCII, kRoman, kJIS } state = kASCII;
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b == 0x1B) {
      if (i + 2 >= n) break;
      std::uint32_t b1 = in[i + 1], b2 = in[i + 2];
      // An escape sequence that is not recognised is consumed as well but leaves the character set
      // as it was.
      i += 3;
      if (b1 == '(' && b2 == 'B') state = kASCII;
      else if (b1 == '(' && b2 == 'J') state = kRoman;
      else if (b1 == '$' && (b2 == '@' || b2 == 'B')) state = kJIS;
      continue;
    }
    if (state == kJIS) {
      if (i + 1 >= n) break;
      out.PutMapped(JISX0208(b, in[i + 1]));
      i += 2;
      continue;
    }
    ++i;
    // The encoding is 7-bit, so outside the two-byte set a byte with the high bit set is skipped.
    if (b >= 0x80) continue;
    if (state == kRoman && b == 0x5C) b = 0x00A5;
    else if (state == kRoman && b == 0x7E) b = 0x203E;
    out.Put(b);
  }
}

void ISO646JPBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t b = in[i];
    // A byte above 0x7F becomes a space instead of being dropped, so the output has exactly one
    // unit per input byte.
    out.Put(b == 0x5C ? 0x00A5 : b == 0x7E ? 0x203E : b >= 0x80 ? 0x20 : b);
  }
}

// ---------------------------------------------------------------- Korean

void EUCKRBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b < 0x80) {
      out.Put(b);
      ++i;
    } else if (In(b, 0xA1, 0xFE)) {
      if (i + 1 >= n) break;
      std::uint32_t t = in[i + 1];
      i += 2;
      if (In(t, 0xA1, 0xFE)) out.PutMapped(KSX1001(b & 0x7F, t & 0x7F));
    } else {
      ++i;
    }
  }
}

// Position of a Unified Hangul Code trail byte, or -1.
inline int UHCTrail(std::uint32_t t) noexcept {
  // Three runs of 26, 26 and 126 trail bytes are joined into positions 0 to 177, the column order
  // of UHCTable.
  if (In(t, 0x41, 0x5A)) return static_cast<int>(t - 0x41);
  if (In(t, 0x61, 0x7A)) return static_cast<int>(t - 0x61 + 26);
  if (In(t, 0x81, 0xFE)) return static_cast<int>(t - 0x81 + 52);
  return -1;
}

void CP949Body(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b < 0x81) {
      out.Put(b);
      ++i;
      continue;
    }
    if (b == 0xFF) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    std::uint32_t t = in[i + 1];
    i += 2;
    // With both bytes at 0xA1 or above the code is plain KS X 1001: 0xB0 0xA1 is row 0x30, cell
    // 0x21. Other trails under leads up to 0xC6 are the added Hangul syllables; under higher leads
    // they give nothing.
    if (In(b, 0xA1, 0xFE) && In(t, 0xA1, 0xFE)) {
      out.PutMapped(KSX1001(b & 0x7F, t & 0x7F));
    } else if (b <= 0xC6) {
      // Lead 0xA0 is a full row of Hangul syllables like 0x81-0x9F.
      int pos = UHCTrail(t);
      if (pos >= 0 && (b <= 0xA0 || t <= 0xA0)) out.PutMapped(UHCTable[(b - 0x81) * kUHCTrails + pos]);
    }
  }
}

void ISO2022KRBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  bool designated = false, ks = false;
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b == 0x1B) {
      // Only the KS X 1001 designation is accepted. Another or incomplete escape ends the
      // decoding, keeping the text written so far.
      if (i + 3 >= n || in[i + 1] != '$' || in[i + 2] != ')' || in[i + 3] != 'C') return;
      designated = true;
      i += 4;
      continue;
    }
    if (b == 0x0E) {
      if (!designated) return;
      ks = true;
      ++i;
      continue;
    }
    if (b == 0x0F) {
      ks = false;
      if (i + 1 < n) out.Put(in[i + 1]);
      i += 2;
      continue;
    }
    // While shifted out, only a byte in one of these row ranges starts a pair. Others, such as a
    // space or line feed, pass through below as single characters.
    if (ks && (In(b, 0x21, 0x2C) || In(b, 0x30, 0x48) || In(b, 0x4A, 0x7D))) {
      if (i + 1 >= n) break;
      std::uint32_t c = in[i + 1];
      i += 2;
      if (In(c, 0x21, 0x7E)) out.PutMapped(KSX1001(b, c));
      continue;
    }
    out.Put(b);
    ++i;
  }
}

// Johab jamo fields to Unicode. Index tables give the position of each 5-bit
// field value among the modern jamo, -1 for an invalid value, -2 for fill.
const std::int8_t kJohabInitial[32] = {-1, -2, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       14, 15, 16, 17, 18, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The 21 vowels are not contiguous: field values 8, 9, 16, 17, 24 and 25 are gaps, and 2 is the
// fill value.
const std::int8_t kJohabMedial[32] = {-1, -1, -2, 0,  1,  2,  3,  4,  -1, -1, 5,  6,  7,  8,  9,  10,
                                      -1, -1, 11, 12, 13, 14, 15, 16, -1, -1, 17, 18, 19, 20, -1, -1};
// Positions start at 1 because 0 stands for "no final" in the syllable formula. Field value 18 is
// a gap, so the positions after it lag by one more.
const std::int8_t kJohabFinal[32] = {-1, -2, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                     15, 16, -1, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, -1, -1};
// Hangul Compatibility Jamo of the 19 initial consonants and 27 final ones.
const std::uint16_t kCompatInitial[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                          0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                          0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
// The unused entry 0 lets the positions 1 to 27 of kJohabFinal index this table directly.
const std::uint16_t kCompatFinal[28] = {0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136,
                                        0x3137, 0x3139, 0x313A, 0x313B, 0x313C, 0x313D, 0x313E,
                                        0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145, 0x3146,
                                        0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

std::uint32_t JohabHangul(std::uint32_t code) noexcept {
  // The code holds three 5-bit fields below its top bit. For 0x8861 they are 2, 3 and 1: initial
  // 0, medial 0 and a fill for the final, which gives U+AC00. In 0x8862 the last field is 2, final
  // 1, so the result is U+AC01.
  int ini = kJohabInitial[(code >> 10) & 31];
  int med = kJohabMedial[(code >> 5) & 31];
  int fin = kJohabFinal[code & 31];
  if (ini == -1 || med == -1 || fin == -1) return 0;
  // Unicode orders the syllables by initial, then 21 medials, then 28 finals including none, so a
  // filled final counts as 0.
  if (ini >= 0 && med >= 0) return 0xAC00 + (static_cast<std::uint32_t>(ini) * 21 + static_cast<std::uint32_t>(med)) * 28 + (fin < 0 ? 0 : static_cast<std::uint32_t>(fin));
  // A single jamo: exactly one field set, the others fill.
  if (ini >= 0 && med == -2 && fin == -2) return kCompatInitial[ini];
  // The compatibility vowels stand in Unicode in the same order as the positions, so an offset
  // from U+314F replaces a table.
  if (ini == -2 && med >= 0 && fin == -2) return 0x314F + static_cast<std::uint32_t>(med);
  if (ini == -2 && med == -2 && fin >= 0) return kCompatFinal[fin];
  return 0;
}

void JohabBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b < 0x80) {
      out.Put(b == 0x5C ? 0x20A9 : b);
      ++i;
      continue;
    }
    // These leads are exactly those whose initial field is 1 to 20, that is the fill value and the
    // 19 consonants.
    bool hangul = In(b, 0x84, 0xD3);
    bool other = In(b, 0xD9, 0xDE) || In(b, 0xE0, 0xF9);
    if (!hangul && !other) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    std::uint32_t t = in[i + 1];
    i += 2;
    if (hangul) {
      if (In(t, 0x41, 0x7E) || In(t, 0x81, 0xFE)) out.PutMapped(JohabHangul(b << 8 | t));
      continue;
    }
    if (!(In(t, 0x31, 0x7E) || In(t, 0x91, 0xFE))) continue;
    if (b == 0xDA && In(t, 0xA1, 0xD3)) continue;  // jamo: encoded in the Hangul area
    // Each lead byte carries two KS X 1001 rows.
    std::uint32_t firstRow = b <= 0xDE ? 0x21 + 2 * (b - 0xD9) : 0x4A + 2 * (b - 0xE0);
    // The trails form runs of 78 and 110 positions, together two rows of 94. For 0xD9 0xA1 the
    // position is 16 + 78 = 94, which is the first cell of the second row: row 0x22, cell 0x21.
    std::uint32_t pos = t <= 0x7E ? t - 0x31 : t - 0x91 + 78;
    std::uint32_t row = firstRow + (pos >= 94 ? 1 : 0);
    std::uint32_t cell = 0x21 + (pos >= 94 ? pos - 94 : pos);
    out.PutMapped(KSX1001(row, cell));
  }
}

// ---------------------------------------------------------------- Chinese

void GBKBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    // 0x80 and 0xFF are not lead bytes here and pass through as U+0080 and U+00FF.
    if (b < 0x81 || b == 0xFF) {
      out.Put(b);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    std::uint32_t t = in[i + 1];
    i += 2;
    if (In(t, 0x40, 0xFE)) out.PutMapped(GBKTable[(b - 0x81) * kGBKTrails + (t - 0x40)]);
  }
}

inline bool GB2312Row(std::uint32_t r) noexcept { return In(r, 0x21, 0x29) || In(r, 0x30, 0x77); }

void GB12345Body(const std::uint8_t* in, std::uint32_t n, COut& out) {
  // Two-byte codes only; an odd last byte is dropped. GB 12345 is GB 2312
  // with the traditional forms: its own table first, GB 2312 after it.
  for (std::uint32_t i = 0; i + 1 < n; i += 2) {
    // The bytes are not masked, so codes must come in 7-bit form, 0x21-0x7E. The row limits of GB
    // 2312 apply only to the fallback.
    std::uint32_t u = Set94(GB12345Table, in[i], in[i + 1]);
    out.PutMapped(u ? u : GB2312ToUnicode(in[i], in[i + 1]));
  }
}

void HZBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  bool gb = false;
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    // The tilde is tested only where a character begins, so 0x7E as the second byte of a pair
    // stays a cell number. No GB 2312 row starts with 0x7E, so the test hides no character.
    if (b == '~') {
      if (i + 1 >= n) break;
      std::uint32_t c = in[i + 1];
      i += 2;
      if (c == '{') gb = true;
      else if (c == '}') gb = false;
      else if (c == '~') out.Put('~');
      // "~" with a line feed joins lines; with anything else both are dropped.
      continue;
    }
    if (!gb) {
      out.Put(b);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    out.PutMapped(GB2312ToUnicode(b, in[i + 1]));
    i += 2;
  }
}

void ISO646CNBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t b = in[i];
    out.Put(b == 0x24 ? 0x00A5 : b == 0x7E ? 0x203E : b >= 0x80 ? 0x20 : b);
  }
}

void ISOIR165Body(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  // Masking the high bits accepts both the 7-bit and the 8-bit form of the codes.
  for (; i + 1 < n; i += 2) out.PutMapped(ISOIR165ToUnicode(in[i] & 0x7F, in[i + 1] & 0x7F));
  // An odd last byte is kept as a single character, unlike in GB12345Body.
  if (i < n) out.Put(in[i]);
}

inline std::uint32_t CNSChar(std::uint32_t plane, std::uint32_t row, std::uint32_t cell) noexcept {
  return CNS11643PlaneToUnicode(plane, row, cell);
}

void EUCTWBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b <= 0x80) {
      out.Put(b);
      ++i;
    } else if (In(b, 0xA1, 0xFE)) {
      if (i + 1 >= n) break;
      std::uint32_t t = in[i + 1];
      i += 2;
      if (In(t, 0xA1, 0xFE)) out.PutMapped(CNSChar(1, b & 0x7F, t & 0x7F));
    } else if (b == 0x8E) {
      if (i + 1 >= n) break;
      std::uint32_t p = in[i + 1];
      // Planes 1 to 7 and 15 are accepted. For another plane byte just the two bytes read are
      // dropped, and the row and cell after them are decoded afresh as an ordinary two-byte code.
      if (!(In(p, 0xA1, 0xA7) || p == 0xAF)) {
        i += 2;
        continue;
      }
      if (i + 3 >= n) break;
      std::uint32_t r = in[i + 2], c = in[i + 3];
      i += 4;
      if (In(r, 0xA1, 0xFE) && In(c, 0xA1, 0xFE)) out.PutMapped(CNSChar(p - 0xA0, r & 0x7F, c & 0x7F));
    } else {
      ++i;
    }
  }
}

void ISO2022CNBody(const std::uint8_t* in, std::uint32_t n, COut& out) {
  enum TSet { kNone, kGB, kCNS1, kIR165 };
  TSet current = kNone, remembered = kNone;
  bool twoByte = false;
  std::uint32_t ss3Plane = 0;
  auto lookup = [](TSet set, std::uint32_t r, std::uint32_t c) -> std::uint32_t {
    switch (set) {
      case kGB: return GB2312ToUnicode(r, c);
      case kCNS1: return CNS11643PlaneToUnicode(1, r, c);
      case kIR165: return ISOIR165ToUnicode(r, c);
      default: return 0;
    }
  };
  std::uint32_t i = 0;
  while (i < n) {
    std::uint32_t b = in[i];
    if (b == 0x1B) {
      if (i + 1 >= n) break;
      std::uint32_t b1 = in[i + 1];
      if (b1 == 'N' || b1 == 'O') {
        // Single shift: the next two bytes are one character of plane 2 or
        // of the plane chosen for single shift 3.
        if (i + 3 >= n) break;
        // Plane 2 needs no designation. For single shift 3 a plane of 0 means that none has been
        // chosen yet, and the character is dropped.
        std::uint32_t plane = b1 == 'N' ? 2 : ss3Plane;
        if (plane) out.PutMapped(CNS11643PlaneToUnicode(plane, in[i + 2], in[i + 3]));
        i += 4;
        continue;
      }
      if (i + 3 >= n) break;
      std::uint32_t b2 = in[i + 2], b3 = in[i + 3];
      i += 4;
      // Escapes other than the single shifts are taken as four bytes long; those not handled below
      // are consumed without effect.
      if (b1 != '$') continue;
      if (b2 == ')') {
        if (b3 == 'A') current = kGB;
        else if (b3 == 'G') current = kCNS1;
        else if (b3 == 'E') current = kIR165;
      } else if (b2 == '+' && In(b3, 'I', 'M')) {
        ss3Plane = 3 + (b3 - 'I');
      }
      continue;
    }
    if (b == 0x0F) {  // SI
      remembered = current;
      twoByte = false;
      if (i + 1 < n) out.Put(in[i + 1]);
      i += 2;
      continue;
    }
    if (b == 0x0E) {  // SO
      ++i;
      if (!twoByte) {
        if (remembered != kNone) current = remembered;
        twoByte = true;
        continue;
      }
      if (i + 1 >= n) break;
      out.PutMapped(lookup(current, in[i], in[i + 1]));
      i += 2;
      continue;
    }
    if (!twoByte) {
      if (b < 0x80) out.Put(b);
      ++i;
      continue;
    }
    // Without a designated set the bytes cannot be paired, so they are skipped one at a time.
    if (current == kNone) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    std::uint32_t c = in[i + 1];
    i += 2;
    if (b >= 0x80 || c >= 0x80) continue;
    out.PutMapped(lookup(current, b, c));
  }
}

} // namespace

// ---------------------------------------------------------------- lookups

std::uint32_t GB2312ToUnicode(std::uint32_t row, std::uint32_t cell) noexcept {
  // Rows 0x2A-0x2F and those above 0x77 are refused here, so ISOIR165ToUnicode can treat row 0x2A
  // on its own.
  if (!GB2312Row(row)) return 0;
  return Set94(GB2312Table, row, cell);
}

std::uint32_t ISO646CNToUnicode(std::uint32_t byte) noexcept {
  if (byte == 0x24) return 0x00A5;
  if (byte == 0x7E) return 0x203E;
  // Returns 0 for bytes outside the 7-bit set, where ISO646CNBody writes a space.
  return byte < 0x80 ? byte : 0;
}

std::uint32_t ISOIR165ExtToUnicode(std::uint32_t row, std::uint32_t cell) noexcept {
  // Answers just for rows 0x2B-0x2F and 0x7A-0x7E. A result of 0 for another row does not mean
  // that the full set lacks the character.
  if (!(In(row, 0x2B, 0x2F) || In(row, 0x7A, 0x7E))) return 0;
  return Set94(ISOIR165Table, row, cell);
}

std::uint32_t ISOIR165ToUnicode(std::uint32_t row, std::uint32_t cell) noexcept {
  // ISO-IR-165 is GB 2312 with the GB 6345.1 and GB 8565.2 additions; the
  // full set is one table, GB 2312 and GB 1988 are the fallbacks.
  std::uint32_t u = Set94(ISOIR165Table, row, cell);
  if (!u) u = GB2312ToUnicode(row, cell);
  // Row 0x2A holds the single-byte set as two-byte codes, with the cell number as the byte: cell
  // 0x24 gives the yen sign unless the main table has its own entry.
  if (!u && row == 0x2A && In(cell, 0x21, 0x7E)) u = ISO646CNToUnicode(cell);
  return u;
}

std::uint32_t CNS11643PlaneToUnicode(std::uint32_t plane, std::uint32_t row, std::uint32_t cell) noexcept {
  // Planes 1 and 2 use the 16-bit tables, the others the 32-bit ones, so a caller must allow for
  // surrogate pairs from plane 3 on.
  switch (plane) {
    case 1: return Set94(CNSPlane1Table, row, cell);
    case 2: return Set94(CNSPlane2Table, row, cell);
    case 3: return Set94(CNSPlane3Table, row, cell);
    case 4: return Set94(CNSPlane4Table, row, cell);
    case 5: return Set94(CNSPlane5Table, row, cell);
    case 6: return Set94(CNSPlane6Table, row, cell);
    case 7: return Set94(CNSPlane7Table, row, cell);
    case 15: return Set94(CNSPlane15Table, row, cell);
    default: return 0;
  }
}

// ---------------------------------------------------------------- decoders

std::int32_t DecodeBig5(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  // Needs the larger estimate: one two-byte code can give a surrogate pair or a base letter with
  // its combining mark.
  return RunDecoder(in, n, buf, cap, true, Big5Body);
}
// The smaller estimate is enough, as each character takes at least one byte and gives at most one
// unit. A body that could write more units than it reads bytes must pass true, or its output would
// be cut off.
std::int32_t DecodeEUCJP(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, EUCJPBody);
}
std::int32_t DecodeEUCKR(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, EUCKRBody);
}
std::int32_t DecodeEUCTW(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, true, EUCTWBody);
}
std::int32_t DecodeGBK(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, GBKBody);
}
std::int32_t DecodeGB12345(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, GB12345Body);
}
std::int32_t DecodeHZ(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, HZBody);
}
std::int32_t DecodeISO2022CN(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, true, ISO2022CNBody);
}
std::int32_t DecodeISO2022JP(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, ISO2022JPBody);
}
std::int32_t DecodeISO2022KR(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, ISO2022KRBody);
}
std::int32_t DecodeISO646CN(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, ISO646CNBody);
}
std::int32_t DecodeISO646JP(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, ISO646JPBody);
}
std::int32_t DecodeISOIR165(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, true, ISOIR165Body);
}
std::int32_t DecodeCP932(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, CP932Body);
}
std::int32_t DecodeCP949(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, true, CP949Body);
}
std::int32_t DecodeCP950(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, CP950Body);
}
std::int32_t DecodeJohab(const std::uint8_t* in, std::uint32_t n, std::uint16_t** buf, std::uint32_t* cap) {
  return RunDecoder(in, n, buf, cap, false, JohabBody);
}

TCJKDecoder GetCJKDecoder(std::int32_t codePage) noexcept {
  // Indexed by the distance from cpCJK_Big5_Uni, so the order here must follow the numbering of
  // the cpCJK constants. A new decoder needs its place in both.
  static const TCJKDecoder kDecoders[17] = {
      DecodeBig5,      DecodeEUCJP,     DecodeEUCKR,     DecodeEUCTW,     DecodeGBK,       DecodeGB12345,
      DecodeHZ,        DecodeISO2022CN, DecodeISO2022JP, DecodeISO2022KR, DecodeISO646CN,  DecodeISO646JP,
      DecodeISOIR165,  DecodeCP932,     DecodeCP949,     DecodeCP950,     DecodeJohab};
  if (codePage < cpCJK_Big5_Uni || codePage > cpCJK_JOHAB_Uni) return nullptr;
  return kDecoders[codePage - cpCJK_Big5_Uni];
}

TCJKDecoder GetDoubleByteDecoder(std::int32_t codePage) noexcept {
  // Each encodes the same characters as the Windows form of its code page.
  static const std::int32_t kDecoderPages[5] = {cpCJK_932_Uni, cpCJK_950_Uni, cpCJK_GBK_Uni, cpCJK_949_Uni,
                                                cpCJK_JOHAB_Uni};
  // Null tells the caller that the code page has no double-byte decoder.
  if (codePage < cpShiftJIS || codePage > cpJohab) return nullptr;
  // Two steps: the distance from cpShiftJIS picks an entry of kDecoderPages, and that code page
  // picks the decoder. cpShiftJIS itself thus leads to DecodeCP932.
  return GetCJKDecoder(kDecoderPages[codePage - cpShiftJIS]);
}

const std::uint16_t* GetCodePageTable(std::int32_t codePage) noexcept {
  // Code pages up to cp874 are their own index into CodePageTables. cpUnicode lies in that range
  // but has no table to return, and the pages below use fixed slots after it.
  if (codePage >= 0 && codePage <= cp874 && codePage != cpUnicode) return CodePageTables[codePage];
  switch (codePage) {
    case cpMacRoman: return CodePageTables[39];
    case cpDingbats: return CodePageTables[40];
    case cpMacExpert: return CodePageTables[41];
    case cpRoman8: return CodePageTables[42];
    case cpPDFDocEncoding: return CodePageTables[43];
    default: return nullptr;
  }
}

const std::uint16_t* GetFontCodePageTable(std::int32_t codePage) noexcept {
  // A table listed for fonts takes precedence over the general one for the same code page. The
  // result is null when neither has an entry.
  for (const TFontCodePageTable& own : FontCodePageTables)
    if (own.CodePage == codePage) return own.Values;
  return GetCodePageTable(codePage);
}

} // namespace DOCDRV
