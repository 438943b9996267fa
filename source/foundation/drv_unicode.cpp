/*
 * Converts text between UTF-8, UTF-16, UTF-32, 8-bit and multi-byte code pages and XML text, and
 * maps code points to OS/2 range bits. UTF-8 input goes through one decoder that checks each
 * sequence before computing its value, so a bad sequence ends a conversion and the text before it
 * is kept. The free functions write to memory supplied by the caller or newly allocated, while the
 * buffer class wraps the same conversions around slots that it reuses in rotation. Slot capacities
 * leave out the terminator, but the decoders count it, so the wrappers add or subtract one
 * whenever they pass a buffer on.
 */
#include "foundation/drv_unicode.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_codetables.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"

namespace DOCDRV {

namespace {

const char kIllegalUTF8[] = "Illegal UTF-8 sequence!";
const char kUnicodeModule[] = "font/drv_unicode";

// Number of bytes that follow a lead byte, filled once at construction. Continuation bytes 0x80 to
// 0xBF also get 0; a stray one is then treated as a one-byte sequence, which IsLegalUTF8 refuses
// because it is not below 0x80.
struct TUTF8Tables {
  std::uint8_t trail[256];
  TUTF8Tables() noexcept {
    for (int b = 0; b < 256; ++b)
      trail[b] = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
  }
};
const TUTF8Tables kUTF8;

// Subtracted after accumulating a sequence as value * 64 + byte.
const std::uint32_t kUTF8Offsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                       0x03C82080u, 0xFA082080u, 0x82082080u};

// Resizes a block to needBytes and records newCapacity, which is in whatever unit the caller
// counts. On failure both the pointer and the capacity keep their old values, so the old block
// stays valid and owned. A null block is simply allocated, as realloc does.
bool GrowRaw(void** data, std::uint32_t* capacity, std::uint64_t needBytes, std::uint32_t newCapacity) noexcept {
  if (needBytes > 0x7FFFFFFFull) return false;
  void* grown = std::realloc(*data, static_cast<std::size_t>(needBytes));
  if (!grown) return false;
  *data = grown;
  *capacity = newCapacity;
  return true;
}

inline bool IsHighSurrogate(std::uint32_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(std::uint32_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes the multi-byte sequence at p[i] (lead byte 0x80 or above) into c
// and advances i. False for an illegal or truncated sequence.
inline bool DecodeSequence(const std::uint8_t* p, std::uint32_t length, std::uint32_t& i, std::uint32_t& c) noexcept {
  std::uint32_t extra = kUTF8.trail[p[i]];
  // The remaining bytes must cover the lead and its trail. With 2 bytes left and a lead of 0xE2 (2
  // trail bytes), 2 >= 2 reports a truncated sequence before anything past the end is read. Since
  // i is below length, the subtraction cannot wrap.
  if (extra >= length - i || !IsLegalUTF8(p + i, extra + 1)) return false;
  std::uint32_t v = 0;
  // The marker bits of all bytes are summed along with the payload, and one subtraction removes
  // them. For C3 A9, 0xC3 * 64 + 0xA9 is 0x3169, and minus 0x3080 that leaves 0xE9.
  for (std::uint32_t k = 0; k <= extra; ++k) v = (v << 6) + p[i + k];
  c = v - kUTF8Offsets[extra];
  i += extra + 1;
  return true;
}

// Walks UTF-8 text and hands every code point (byte-order marks dropped) to
// the sink, which returns false to stop. Returns false when an illegal or
// truncated sequence ended the walk.
template <class Sink>
bool WalkUTF8(const std::uint8_t* p, std::uint32_t length, Sink&& sink) noexcept {
  std::uint32_t i = 0;
  while (i < length) {
    std::uint32_t c = p[i];
    if (c < 0x80) {
      ++i;
    } else {
      if (!DecodeSequence(p, length, i, c)) return false;
      // These two values are dropped wherever they occur in the text, not just at its start.
      if (c == 0xFEFF || c == 0xFFFE) continue;
    }
    // A sink that has had enough is no error, so the result stays true; false is kept for bad
    // input.
    if (!sink(c)) return true;
  }
  return true;
}

// Without a log the bad sequence passes silently; the conversion result is the same either way.
void LogIllegal(CErrLog* log, std::int32_t line) noexcept {
  if (log) log->AddMessage(kUnicodeModule, line, kIllegalUTF8, -1, -1);
}

// UTF-8 encoding of one code point; returns the byte count.
inline std::uint32_t PutUTF8(std::uint32_t c, char* out) noexcept {
  // Neither checks for room nor writes a terminator, so callers compare UTF8Size with the space
  // left first.
  auto* o = reinterpret_cast<unsigned char*>(out);
  if (c < 0x80) {
    o[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  // For U+20AC the top 4 bits give E2, the middle 6 give 82 and the low 6 give AC.
  if (c < 0x10000) {
    o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

// Must agree with the branches of PutUTF8, because the room checks rely on this count and PutUTF8
// then writes without checking.
inline std::uint32_t UTF8Size(std::uint32_t c) noexcept { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

} // namespace

// ---------------------------------------------------------------- free functions

const std::uint8_t* GetUTF8TrailTable() noexcept { return kUTF8.trail; }

bool IsLegalUTF8(const std::uint8_t* s, std::uint32_t length) noexcept {
  // Five and six byte forms are refused here, so DecodeSequence uses just the first four entries
  // of the offset table.
  if (length < 1 || length > 4 || !s) return false;
  std::uint8_t lead = s[0];
  if (length == 1) return lead < 0x80;
  // C0 and C1 could only start overlong forms of ASCII, and leads above F4 would pass U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return false;
  // The caller's length has to be exactly the one the lead byte announces, neither shorter nor
  // longer.
  if (static_cast<std::uint32_t>(kUTF8.trail[lead]) + 1 != length) return false;
  for (std::uint32_t k = 1; k < length; ++k)
    if (s[k] < 0x80 || s[k] > 0xBF) return false;
  std::uint8_t second = s[1];
  // Four leads narrow the second byte further: after E0 and F0 a low value would be an overlong
  // form, after ED a high one would encode a surrogate, and after F4 a high one would pass
  // U+10FFFF.
  switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second < 0xA0;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second < 0x90;
    default: return true;
  }
}

std::uint32_t EncodeUTF8(const std::uint16_t* units, std::uint32_t count, char* out, std::uint32_t limit) noexcept {
  // A null units pointer, unlike a null out, still produces an empty, terminated text.
  if (!out) return 0;
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; units && i < count; ++i) {
    std::uint32_t c = units[i];
    if (c < 0x80) {
      if (w + 1 > limit) break;
      out[w++] = static_cast<char>(c);
      continue;
    }
    if (IsHighSurrogate(c)) {
      if (i + 1 < count) {
        std::uint32_t next = units[i + 1];
        // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes 4 bytes.
        if (IsLowSurrogate(next)) c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        // A high surrogate before any other unit is written as itself and the
        // unit after it is skipped.
        if (w + UTF8Size(c) > limit) break;
        ++i;
      }
    } else if (IsLowSurrogate(c)) {
      // A low surrogate that no high surrogate claimed writes nothing.
      continue;
    }
    std::uint32_t size = UTF8Size(c);
    // Stops instead of skipping, so the output is a prefix of the full conversion and never ends
    // inside a multi-byte character.
    if (w + size > limit) break;
    w += PutUTF8(c, out + w);
  }
  // Here w is at most limit, which is why out needs one byte more than the limit.
  out[w] = 0;
  return w;
}

// Follows the same surrogate rules as EncodeUTF8, so the result is the smallest limit with which
// that function writes the whole text. The terminator is not counted. A change to the handling of
// unpaired surrogates has to be made in both.
std::uint32_t UTF8LengthOfUTF16(const std::uint16_t* units, std::uint32_t count) noexcept {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; units && i < count; ++i) {
    std::uint32_t c = units[i];
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (IsHighSurrogate(c)) {
      if (i + 1 < count) {
        n += IsLowSurrogate(units[i + 1]) ? 4 : 3;
        ++i;
      } else {
        n += 3;
      }
    } else if (IsLowSurrogate(c)) {
      continue;
    } else {
      n += 3;
    }
  }
  return n;
}

std::int32_t DecodeUTF8ToBuffer(const char* bytes, std::uint32_t length, std::uint16_t** buffer,
                                std::uint32_t* capacity, CErrLog* log) noexcept {
  // Missing pointers are reported with the out-of-memory code as well, so a caller needs just one
  // test for failure.
  if (!buffer || !capacity) return E_OUT_OF_MEMORY;
  if (!bytes) length = 0;
  // One unit per input byte is always enough (a 4-byte sequence gives 2).
  std::uint64_t need = static_cast<std::uint64_t>(length) + 1;
  // The capacity here includes the terminator, so a text of 10 bytes asks for 11 units.
  if (!*buffer || *capacity < need) {
    // A void pointer copy for GrowRaw; *buffer is replaced only after success, so the caller still
    // owns a valid block when memory runs out.
    void* data = *buffer;
    if (!GrowRaw(&data, capacity, need * 2, static_cast<std::uint32_t>(need))) return E_OUT_OF_MEMORY;
    *buffer = static_cast<std::uint16_t*>(data);
  }
  std::uint16_t* out = *buffer;
  // The unit count w never passes the byte count i: sequences of 1 to 3 bytes give at most one
  // unit, and 4 bytes give two. That is why no write below checks for room.
  std::uint32_t w = 0, i = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
  bool ok = true;
  while (i < length) {
    // ASCII fast path: eight bytes at a time while none has the high bit.
    while (length - i >= 8) {
      std::uint64_t block;
      // Copying into a local lets the block start at any address, with no alignment needed.
      std::memcpy(&block, p + i, 8);
      // The mask picks the top bit of each byte, so the test works for either byte order. A block
      // with a non-ASCII byte is left to the code below, which handles one character and then
      // returns to this fast path.
      if (block & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) out[w + k] = p[i + k];
      w += 8;
      i += 8;
    }
    if (i >= length) break;
    std::uint32_t c = p[i];
    if (c < 0x80) {
      out[w++] = static_cast<std::uint16_t>(c);
      ++i;
      continue;
    }
    if (!DecodeSequence(p, length, i, c)) {
      ok = false;
      break;
    }
    if (c == 0xFEFF || c == 0xFFFE) continue;
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c > 0xFFFF) {
      // U+1F600 leaves 0xF600; its upper 10 bits 0x3D give D83D and its lower 10 bits 0x200 give
      // DE00.
      c -= 0x10000;
      out[w++] = static_cast<std::uint16_t>(0xD800 + (c >> 10));
      out[w++] = static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF));
    } else if (c < 0xD800 || c > 0xDFFF) {
      out[w++] = static_cast<std::uint16_t>(c);
    }
  }
  // Bad input does not make the result negative: the text decoded so far is terminated and
  // returned, and only the log tells the caller that it was cut short.
  if (!ok) LogIllegal(log, 960);
  out[w] = 0;
  return static_cast<std::int32_t>(w);
}

std::uint32_t UTF8ToPDFDoc(const char* bytes, std::uint32_t length, char* out, std::uint32_t limit) noexcept {
  if (!out) return 0;
  std::uint32_t w = 0;
  if (bytes) {
    // The result of the walk is not used, so illegal UTF-8 ends the output early without a
    // message.
    WalkUTF8(reinterpret_cast<const std::uint8_t*>(bytes), length, [&](std::uint32_t c) {
      // Each character gives one byte, so this test alone keeps w within the limit and leaves room
      // for the terminator.
      if (w >= limit) return false;
      if (c >= 0xD800 && c <= 0xDFFF) return true;
      // Stays in place for code points that the table lacks and for those above 0xFFFF.
      int b = '?';
      if (c <= 0x7E) {
        b = static_cast<int>(c);
      } else if (c <= 0xFFFF) {
        // Searches from both ends towards the middle, two entries a round, until the indexes meet
        // at 191 after at most 65 rounds. If a value occurs twice, the entry nearer to an end
        // wins.
        for (int lo = 127, hi = 255; lo <= hi; ++lo, --hi) {
          if (PDFDocToUnicode[lo] == c) {
            b = lo;
            break;
          }
          if (PDFDocToUnicode[hi] == c) {
            b = hi;
            break;
          }
        }
      }
      out[w++] = static_cast<char>(b);
      return true;
    });
  }
  out[w] = 0;
  return w;
}

std::int32_t UTF16ToUTF32(const std::uint16_t* units, std::uint32_t count, std::uint32_t** out) noexcept {
  if (!out) return 0;
  *out = nullptr;
  // No text gives a count of 0 and a null array, so there is no terminator to read in that case.
  if (!units || count == 0) return 0;
  // One entry per unit is enough, because a surrogate pair shrinks to one code point and nothing
  // expands.
  auto* dst = static_cast<std::uint32_t*>(std::malloc((static_cast<std::size_t>(count) + 1) * 4));
  if (!dst) return E_OUT_OF_MEMORY;
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t c = units[i];
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      if (i + 1 >= count) {
        dst[w++] = c;  // a lone surrogate at the end is kept as it is
        break;
      }
      std::uint32_t next = units[i + 1];
      ++i;
      if (IsHighSurrogate(c) && IsLowSurrogate(next)) dst[w++] = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      // Otherwise the surrogate is dropped together with the unit after it.
      continue;
    }
    dst[w++] = c;
  }
  dst[w] = 0;
  *out = dst;
  return static_cast<std::int32_t>(w);
}

namespace {

// Growing output of the XML text writers.
class CXMLOut {
 public:
  // The constructor cannot report a failed allocation itself, so Ok has to be checked before the
  // first Put or Finish.
  explicit CXMLOut(std::uint32_t initial) noexcept {
    m_Cap = initial;
    m_Buf = static_cast<char*>(std::malloc(m_Cap));
  }
  // Frees the buffer on the early error returns of the writers; after Finish the pointer is null
  // and this does nothing.
  ~CXMLOut() { std::free(m_Buf); }
  bool Ok() const noexcept { return m_Buf != nullptr; }
  // Appends one code point, as an entity or as UTF-8. False means that memory ran out; what was
  // written before is kept until destruction.
  bool Put(std::uint32_t c) noexcept {
    const char* entity = nullptr;
    switch (c) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '\'': entity = "&apos;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: break;
    }
    std::uint32_t need = entity ? static_cast<std::uint32_t>(std::strlen(entity)) : UTF8Size(c);
    // The extra byte is held back for the terminator, which lets Finish write it without a check
    // of its own.
    if (!Reserve(need + 1)) return false;
    if (entity) {
      std::memcpy(m_Buf + m_Len, entity, need);
      m_Len += need;
    } else {
      m_Len += PutUTF8(c, m_Buf + m_Len);
    }
    return true;
  }
  std::int32_t Finish(char** out) noexcept {
    m_Buf[m_Len] = 0;
    *out = m_Buf;
    // Gives up ownership so that the destructor does not free the caller's text. No Put may
    // follow.
    m_Buf = nullptr;
    return static_cast<std::int32_t>(m_Len);
  }

 private:
  bool Reserve(std::uint32_t n) noexcept {
    if (static_cast<std::uint64_t>(m_Len) + n <= m_Cap) return true;
    // Doubling keeps the number of reallocations low, and adding n makes one step sufficient:
    // capacity 24 with 22 bytes used and 7 wanted grows to 55. The 64-bit sum cannot wrap before
    // the size test.
    std::uint64_t cap = static_cast<std::uint64_t>(m_Cap) * 2 + n;
    if (cap > 0x7FFFFFFFull) return false;
    void* grown = std::realloc(m_Buf, static_cast<std::size_t>(cap));
    if (!grown) return false;
    m_Buf = static_cast<char*>(grown);
    m_Cap = static_cast<std::uint32_t>(cap);
    return true;
  }
  char* m_Buf;
  std::uint32_t m_Cap;
  // Bytes written so far, without the terminator.
  std::uint32_t m_Len{0};
};

} // namespace

std::int32_t UTF16ToXMLText(std::uint16_t* units, std::uint32_t count, char** out) noexcept {
  if (!out) return E_OUT_OF_MEMORY;
  *out = nullptr;
  if (!units) count = 0;
  // The size is only a first guess, since entities and multi-byte characters make the buffer grow.
  CXMLOut xml(count + 14);
  if (!xml.Ok()) return E_OUT_OF_MEMORY;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t c = units[i];
    // Tabs and line breaks fall under this rule too and become spaces.
    if (c < 0x20) {
      units[i] = 0x20;
      c = 0x20;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      if (i + 1 >= count) break;  // unpaired: dropped
      // The next unit is consumed before the pair is checked, so a mismatch drops both units, even
      // when the second one is an ordinary letter.
      std::uint32_t next = units[++i];
      if (!(IsHighSurrogate(c) && IsLowSurrogate(next))) continue;
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
    }
    if (!xml.Put(c)) return E_OUT_OF_MEMORY;
  }
  return xml.Finish(out);
}

std::int32_t AnsiToXMLText(char* bytes, std::uint32_t length, char** out) noexcept {
  if (!out) return E_OUT_OF_MEMORY;
  *out = nullptr;
  if (!bytes) length = 0;
  CXMLOut xml(length + 14);
  if (!xml.Ok()) return E_OUT_OF_MEMORY;
  for (std::uint32_t i = 0; i < length; ++i) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    std::uint32_t c = WinAnsiToUnicode[static_cast<unsigned char>(bytes[i])];
    // The test looks at the mapped value, not the byte, but the space is written back over the
    // byte itself.
    if (c < 0x20) {
      bytes[i] = 0x20;
      c = 0x20;
    }
    if (!xml.Put(c)) return E_OUT_OF_MEMORY;
  }
  return xml.Finish(out);
}

// ---------------------------------------------------------------- Unicode ranges

namespace {

// One block with both ends included. Several blocks may share a bit, as 0x0600 and 0x0750 share
// bit 13. Entries must stay sorted and free of overlap for the binary search in
// SetUnicodeRangeBit.
struct TRangeBit {
  std::uint32_t First;
  std::uint32_t Last;
  std::uint8_t Bit;
};

// The blocks of the OpenType OS/2 Unicode-range table, sorted by code point.
const TRangeBit kRangeBits[] = {
    {0x0000, 0x007F, 0},    {0x0080, 0x00FF, 1},    {0x0100, 0x017F, 2},    {0x0180, 0x024F, 3},
    {0x0250, 0x02AF, 4},    {0x02B0, 0x02FF, 5},    {0x0300, 0x036F, 6},    {0x0370, 0x03FF, 7},
    {0x0400, 0x052F, 9},    {0x0530, 0x058F, 10},   {0x0590, 0x05FF, 11},   {0x0600, 0x06FF, 13},
    {0x0700, 0x074F, 71},   {0x0750, 0x077F, 13},   {0x0780, 0x07BF, 72},   {0x07C0, 0x07FF, 14},
    {0x0900, 0x097F, 15},   {0x0980, 0x09FF, 16},   {0x0A00, 0x0A7F, 17},   {0x0A80, 0x0AFF, 18},
    {0x0B00, 0x0B7F, 19},   {0x0B80, 0x0BFF, 20},   {0x0C00, 0x0C7F, 21},   {0x0C80, 0x0CFF, 22},
    {0x0D00, 0x0D7F, 23},   {0x0D80, 0x0DFF, 73},   {0x0E00, 0x0E7F, 24},   {0x0E80, 0x0EFF, 25},
    {0x0F00, 0x0FFF, 70},   {0x1000, 0x109F, 74},   {0x10A0, 0x10FF, 26},   {0x1100, 0x11FF, 28},
    {0x1200, 0x139F, 75},   {0x13A0, 0x13FF, 76},   {0x1400, 0x167F, 77},   {0x1680, 0x169F, 78},
    {0x16A0, 0x16FF, 79},   {0x1700, 0x177F, 84},   {0x1780, 0x17FF, 80},   {0x1800, 0x18AF, 81},
    {0x1900, 0x194F, 93},   {0x1950, 0x197F, 94},   {0x1980, 0x19DF, 95},   {0x19E0, 0x19FF, 80},
    {0x1A00, 0x1A1F, 96},   {0x1B00, 0x1B7F, 27},   {0x1B80, 0x1BBF, 112},  {0x1C00, 0x1C4F, 113},
    {0x1C50, 0x1C7F, 114},  {0x1D00, 0x1DBF, 4},    {0x1DC0, 0x1DFF, 6},    {0x1E00, 0x1EFF, 29},
    {0x1F00, 0x1FFF, 30},   {0x2000, 0x206F, 31},   {0x2070, 0x209F, 32},   {0x20A0, 0x20CF, 33},
    {0x20D0, 0x20FF, 34},   {0x2100, 0x214F, 35},   {0x2150, 0x218F, 36},   {0x2190, 0x21FF, 37},
    {0x2200, 0x22FF, 38},   {0x2300, 0x23FF, 39},   {0x2400, 0x243F, 40},   {0x2440, 0x245F, 41},
    {0x2460, 0x24FF, 42},   {0x2500, 0x257F, 43},   {0x2580, 0x259F, 44},   {0x25A0, 0x25FF, 45},
    {0x2600, 0x26FF, 46},   {0x2700, 0x27BF, 47},   {0x27C0, 0x27EF, 38},   {0x27F0, 0x27FF, 37},
    {0x2800, 0x28FF, 82},   {0x2900, 0x297F, 37},   {0x2980, 0x2AFF, 38},   {0x2B00, 0x2BFF, 37},
    {0x2C00, 0x2C5F, 97},   {0x2C60, 0x2C7F, 29},   {0x2C80, 0x2CFF, 8},    {0x2D00, 0x2D2F, 26},
    {0x2D30, 0x2D7F, 98},   {0x2D80, 0x2DDF, 75},   {0x2DE0, 0x2DFF, 9},    {0x2E00, 0x2E7F, 31},
    {0x2E80, 0x2FDF, 59},   {0x2FF0, 0x2FFF, 59},   {0x3000, 0x303F, 48},   {0x3040, 0x309F, 49},
    {0x30A0, 0x30FF, 50},   {0x3100, 0x312F, 51},   {0x3130, 0x318F, 52},   {0x3190, 0x319F, 59},
    {0x31A0, 0x31BF, 51},   {0x31C0, 0x31EF, 61},   {0x31F0, 0x31FF, 50},   {0x3200, 0x32FF, 54},
    {0x3300, 0x33FF, 55},   {0x3400, 0x4DBF, 59},   {0x4DC0, 0x4DFF, 99},   {0x4E00, 0x9FFF, 59},
    {0xA000, 0xA4CF, 83},   {0xA500, 0xA63F, 12},   {0xA640, 0xA69F, 9},    {0xA700, 0xA71F, 5},
    {0xA720, 0xA7FF, 29},   {0xA800, 0xA82F, 100},  {0xA840, 0xA87F, 53},   {0xA880, 0xA8DF, 115},
    {0xA900, 0xA92F, 116},  {0xA930, 0xA95F, 117},  {0xAA00, 0xAA5F, 118},  {0xAC00, 0xD7AF, 56},
    {0xD800, 0xDFFF, 57},   {0xE000, 0xF8FF, 60},   {0xF900, 0xFAFF, 61},   {0xFB00, 0xFB4F, 62},
    {0xFB50, 0xFDFF, 63},   {0xFE00, 0xFE0F, 91},   {0xFE10, 0xFE1F, 65},   {0xFE20, 0xFE2F, 64},
    {0xFE30, 0xFE4F, 65},   {0xFE50, 0xFE6F, 66},   {0xFE70, 0xFEFF, 67},   {0xFF00, 0xFFEF, 68},
    {0xFFF0, 0xFFFF, 69},   {0x10000, 0x1013F, 101}, {0x10140, 0x1018F, 102}, {0x10190, 0x101CF, 119},
    {0x101D0, 0x101FF, 120}, {0x10280, 0x102DF, 121}, {0x10300, 0x1032F, 85}, {0x10330, 0x1034F, 86},
    {0x10380, 0x1039F, 103}, {0x103A0, 0x103DF, 104}, {0x10400, 0x1044F, 87}, {0x10450, 0x1047F, 105},
    {0x10480, 0x104AF, 106}, {0x10800, 0x1083F, 107}, {0x10900, 0x1091F, 58}, {0x10920, 0x1093F, 121},
    {0x10A00, 0x10A5F, 108}, {0x12000, 0x1247F, 110}, {0x1D000, 0x1D24F, 88}, {0x1D300, 0x1D35F, 109},
    {0x1D360, 0x1D37F, 111}, {0x1D400, 0x1D7FF, 89}, {0x1F000, 0x1F09F, 122}, {0x20000, 0x2A6DF, 59},
    {0x2F800, 0x2FA1F, 61}, {0xE0000, 0xE007F, 92}, {0xE0100, 0xE01EF, 91}, {0xF0000, 0xFFFFD, 90},
    {0x100000, 0x10FFFD, 90},
};

} // namespace

// Only ever adds bits, so the caller clears ranges before the first call and can then collect many
// characters in it.
int SetUnicodeRangeBit(std::uint32_t codePoint, std::uint32_t ranges[4]) noexcept {
  int lo = 0, hi = static_cast<int>(sizeof(kRangeBits) / sizeof(kRangeBits[0])) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const TRangeBit& r = kRangeBits[mid];
    if (codePoint < r.First) {
      hi = mid - 1;
    } else if (codePoint > r.Last) {
      lo = mid + 1;
    } else {
      // The upper part of the bit number picks the word and the lower 5 bits the position: U+4E00
      // has bit 59, which is bit 27 of ranges[1].
      ranges[r.Bit >> 5] |= 1u << (r.Bit & 31);
      return 1;
    }
  }
  // The code point lies in a gap of the table, such as 0x0800 to 0x08FF; ranges is unchanged.
  return 0;
}

void ComputeUnicodeRanges(const std::uint16_t* units, std::uint32_t count, std::uint32_t ranges[4]) noexcept {
  for (std::uint32_t i = 0; units && i < count; ++i) {
    std::uint32_t c = units[i];
    // Control characters would otherwise set bit 0 for a text without any Basic Latin letters.
    if (c < 0x20) continue;
    if (IsHighSurrogate(c)) {
      if (i + 1 < count) {
        std::uint32_t next = units[i + 1];
        // D835 DC00 combines to U+1D400 and sets bit 89. A high surrogate without its partner
        // keeps its own value and sets bit 57.
        if (IsLowSurrogate(next)) c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;  // the unit after a high surrogate is never examined on its own
      }
    } else if (IsLowSurrogate(c)) {
      // A low surrogate in first position sets no bit and takes the following unit with it.
      ++i;
      continue;
    }
    SetUnicodeRangeBit(c, ranges);
  }
}

// ---------------------------------------------------------------- rotating buffers

void CUnicodeBuffers::Init() noexcept {
  // Overwrites the pointers without freeing them, so on an object in use Free has to come first.
  for (auto& s : m_Slots) s = TUnicodeSlot{nullptr, 0, 0};
  m_ByteCounter = 0;
  m_UnicodeCounter = 0;
}

void CUnicodeBuffers::Free() noexcept {
  for (auto& s : m_Slots) {
    // Clearing each slot after the free makes a repeated call harmless, and the next conversion
    // allocates anew. The counters keep their place in the rotation.
    std::free(s.Data);
    s = TUnicodeSlot{nullptr, 0, 0};
  }
}

TUnicodeSlot* CUnicodeBuffers::NextByteSlot() noexcept {
  // The counter is 1-based and runs 1, 2, 3, 1; 0 occurs only before the first use.
  m_ByteCounter = m_ByteCounter >= kByteSlots ? 1 : m_ByteCounter + 1;
  return &m_Slots[m_ByteCounter - 1];
}

TUnicodeSlot* CUnicodeBuffers::NextUnicodeSlot() noexcept {
  m_UnicodeCounter = m_UnicodeCounter >= kUnicodeSlots ? 1 : m_UnicodeCounter + 1;
  // The UTF-16 slots lie behind the byte slots, at indexes 3 to 8, so the two rotations never
  // overwrite each other.
  return &m_Slots[kByteSlots + m_UnicodeCounter - 1];
}

TUnicodeSlot* CUnicodeBuffers::GetBuffer(std::uint32_t units) noexcept {
  // The turn is taken before the allocation, so a failed call also moves the rotation on.
  TUnicodeSlot* s = NextUnicodeSlot();
  if (!s->Data || s->Capacity < units) {
    // The 2 extra bytes hold the terminator, which the recorded capacity leaves out. A request for
    // 0 units therefore still gets a real block.
    std::uint64_t bytes = 2ull * units + 2;
    if (!GrowRaw(&s->Data, &s->Capacity, bytes, units)) return nullptr;
  }
  // The slot is handed out as empty text; whoever fills it sets Length afterwards.
  s->Length = 0;
  static_cast<std::uint16_t*>(s->Data)[0] = 0;
  return s;
}

TUnicodeSlot* CUnicodeBuffers::GetByteBuffer(std::uint32_t bytes) noexcept {
  TUnicodeSlot* s = NextByteSlot();
  if (!s->Data || s->Capacity < bytes) {
    if (!GrowRaw(&s->Data, &s->Capacity, static_cast<std::uint64_t>(bytes) + 1, bytes)) return nullptr;
  }
  s->Length = 0;
  static_cast<char*>(s->Data)[0] = 0;
  return s;
}

TUnicodeSlot* CUnicodeBuffers::UTF16ToUTF8(const std::uint16_t* units, std::uint32_t count) noexcept {
  // Three bytes per unit is the worst case, since a surrogate pair needs 4 bytes for two units.
  // Computing in 64 bits lets the size test see the true value.
  std::uint64_t need = 3ull * count + 1;
  if (need > 0x7FFFFFF0ull) return nullptr;
  TUnicodeSlot* s = GetByteBuffer(static_cast<std::uint32_t>(need));
  if (!s) return nullptr;
  s->Length = EncodeUTF8(units, count, static_cast<char*>(s->Data), s->Capacity);
  return s;
}

TUnicodeSlot* CUnicodeBuffers::UTF8ToUTF16(const char* bytes, std::uint32_t length, CErrLog* log) noexcept {
  TUnicodeSlot* s = NextUnicodeSlot();
  auto* data = static_cast<std::uint16_t*>(s->Data);
  // The slot's capacity counts the units before the terminator.
  std::uint32_t cap = s->Data ? s->Capacity + 1 : 0;
  // Works on local copies of pointer and capacity. The slot takes them over only after success,
  // and until then its old fields still describe its old block.
  std::int32_t n = DecodeUTF8ToBuffer(bytes, length, &data, &cap, log);
  if (n < 0) return nullptr;
  s->Data = data;
  // On success the capacity is at least 1, because the decoder makes room for a terminator even
  // for empty text, so this cannot wrap.
  s->Capacity = cap - 1;
  s->Length = static_cast<std::uint32_t>(n);
  return s;
}

TUnicodeSlot* CUnicodeBuffers::UTF8ToAnsi(const char* bytes, std::uint32_t length, CErrLog* log) noexcept {
  if (!bytes) length = 0;
  // The input may itself be one of the last two byte results; an older one sits in the slot that
  // is about to be overwritten.
  TUnicodeSlot* s = GetByteBuffer(length);  // never more bytes out than in
  if (!s) return nullptr;
  auto* out = static_cast<unsigned char*>(s->Data);
  std::uint32_t w = 0;
  bool ok = WalkUTF8(reinterpret_cast<const std::uint8_t*>(bytes), length, [&](std::uint32_t c) {
    if (c > 0xFFFF) out[w++] = '?';
    else if (c < 0xD800 || c > 0xDFFF) out[w++] = UnicodeToWinAnsiByte(c);
    return true;
  });
  // The part converted before the bad sequence is still returned.
  if (!ok) LogIllegal(log, 1436);
  out[w] = 0;
  s->Length = w;
  return s;
}

TUnicodeSlot* CUnicodeBuffers::UTF8ToAnsiStr(const char* text, CErrLog* log) noexcept {
  return UTF8ToAnsi(text, text ? static_cast<std::uint32_t>(std::strlen(text)) : 0, log);
}

TUnicodeSlot* CUnicodeBuffers::UTF32ToUTF16(const std::uint32_t* codePoints, std::uint32_t count) noexcept {
  if (!codePoints) count = 0;
  // Keeps 2 * count within 32 bits for the worst case of a surrogate pair per code point.
  if (count > 0x3FFFFFF0u) return nullptr;
  TUnicodeSlot* s = GetBuffer(2 * count);
  if (!s) return nullptr;
  auto* out = static_cast<std::uint16_t*>(s->Data);
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t c = codePoints[i];
    // Values beyond Unicode become the replacement character, while surrogate values are left out
    // by the last branch.
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c > 0xFFFF) {
      c -= 0x10000;
      out[w++] = static_cast<std::uint16_t>(0xD800 + (c >> 10));
      out[w++] = static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF));
    } else if (c < 0xD800 || c > 0xDFFF) {
      out[w++] = static_cast<std::uint16_t>(c);
    }
  }
  out[w] = 0;
  s->Length = w;
  return s;
}

std::uint16_t* CUnicodeBuffers::BytesToUTF16(const std::uint16_t* table, const char* bytes, std::uint32_t count) noexcept {
  // A missing table or text gives an empty result, so null is returned only when memory runs out.
  if (!table || !bytes) count = 0;
  TUnicodeSlot* s = NextUnicodeSlot();
  if (!s->Data || s->Capacity < count) {
    // Whole blocks of 1024 units; the slot's capacity counts the units
    // before the terminator, as every other user of the slot reads it.
    std::uint64_t units = (static_cast<std::uint64_t>(count) + 1 + 1023) / 1024 * 1024;
    // For 1023 bytes this allocates 1024 units and records 1023; for 1024 bytes it takes 2048
    // units.
    if (!GrowRaw(&s->Data, &s->Capacity, units * 2, static_cast<std::uint32_t>(units - 1))) return nullptr;
  }
  auto* out = static_cast<std::uint16_t*>(s->Data);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t u = table[static_cast<unsigned char>(bytes[i])];
    // A 0 unit inside the text would look like its terminator.
    out[i] = u ? u : '?';
  }
  out[count] = 0;
  s->Length = count;
  return out;
}

std::uint16_t* CUnicodeBuffers::DecodeCJK(TCJKDecoder decoder, const char* bytes, std::uint32_t length) noexcept {
  if (!decoder) return nullptr;
  if (!bytes) length = 0;
  TUnicodeSlot* s = NextUnicodeSlot();
  if (length == 0) {
    // Nothing to decode: an empty text.
    if (!s->Data && !GrowRaw(&s->Data, &s->Capacity, 2, 0)) return nullptr;
    // The slot may still hold an earlier result, so the terminator is written even when nothing
    // was allocated.
    static_cast<std::uint16_t*>(s->Data)[0] = 0;
    s->Length = 0;
    return static_cast<std::uint16_t*>(s->Data);
  }
  auto* data = static_cast<std::uint16_t*>(s->Data);
  // Decoders count the terminator in their capacity, the slots do not.
  std::uint32_t cap = data ? s->Capacity + 1 : 0;
  // The decoder may replace the buffer and must then update both values, as DecodeUTF8ToBuffer
  // does. After a negative result the slot still refers to the block that was passed in.
  std::int32_t n = decoder(reinterpret_cast<const std::uint8_t*>(bytes), length, &data, &cap);
  if (n < 0) return nullptr;
  s->Data = data;
  s->Capacity = cap - 1;
  s->Length = static_cast<std::uint32_t>(n);
  return data;
}

std::uint16_t* CUnicodeBuffers::CodePageToUTF16(std::int32_t codePage, const char* text, TBidiReorder reorder) noexcept {
  std::uint32_t length = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
  // Multi-byte code pages are tried first; the single-byte table is looked up only when there is
  // no decoder.
  if (TCJKDecoder decoder = GetCJKDecoder(codePage)) return DecodeCJK(decoder, text, length);
  const std::uint16_t* table = GetCodePageTable(codePage);
  if (!table) return nullptr;
  std::uint16_t* out = BytesToUTF16(table, text, length);
  // Text of fewer than two characters has no order to change, so it succeeds even without a
  // reorder function.
  if (out && codePage == cp862 && length >= 2) {
    // Stored in visual order: bring the text into logical order.
    if (!reorder || !reorder(out, length, 1)) return nullptr;
  }
  return out;
}

} // namespace DOCDRV
