/*
 * Checks the conversions between UTF-8, UTF-16, UTF-32, code pages, PDFDoc and XML text, and the
 * slots that hold many of the results. Text converted through CUnicodeBuffers lies in slots which
 * that object owns and reuses in turn, so a result must be read or copied before the rotation
 * returns to it. Functions that take the address of a pointer allocate a block instead, and the
 * test frees it. Valid text is compared with iconv as an independent decoder; illegal text is
 * checked against fixed results, because the functions differ in how they treat lone surrogates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/drv_codetables.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_unicode.h"
#include "foundation/drv_utf8.h"
#include "iconv_peer.h"

namespace unicode_test {

using namespace DOCDRV;

namespace {

using Units = std::vector<std::uint16_t>;

// Copies by Length, so the terminator is left out and the result outlives the reuse of the slot.
Units SlotUnits(const TUnicodeSlot* s) { return Units(s->Units(), s->Units() + s->Length); }
std::string SlotBytes(const TUnicodeSlot* s) { return std::string(s->Bytes(), s->Length); }

std::string EncodeAll(const Units& u) {
  // Four bytes per unit is more than enough, since a unit takes at most three bytes and a
  // surrogate pair four. The extra byte is for the terminator and is not part of the limit passed
  // on.
  std::vector<char> out(4 * u.size() + 1);
  std::uint32_t n = EncodeUTF8(u.data(), static_cast<std::uint32_t>(u.size()), out.data(),
                               static_cast<std::uint32_t>(out.size() - 1));
  EXPECT_EQ(out[n], 0);
  return std::string(out.data(), n);
}

} // namespace

TEST(UnicodeTest, UTF8ToUTF16HandlesSupplementaryAndIllegalSequences) {
  CUnicodeBuffers ub;
  CErrLog log;
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(SlotUnits(ub.UTF8ToUTF16("\xF0\x9F\x98\x80", 4, &log)), (Units{0xD83D, 0xDE00}));
  EXPECT_EQ(log.Count(), 0);
  // 0xF8 would start a five-byte form, which is illegal. The conversion ends there with one log
  // entry and does not resume at the z.
  EXPECT_EQ(SlotUnits(ub.UTF8ToUTF16("a\xF8\x88\x80\x80\x80z", 7, &log)), (Units{'a'}));
  ASSERT_EQ(log.Count(), 1);
  EXPECT_STREQ(log.Entry(0)->Message, "Illegal UTF-8 sequence!");
  EXPECT_STREQ(log.Entry(0)->SrcFile, "font/drv_unicode");
  // The recorded source name and line are compared exactly, so changing what is logged for this
  // error breaks the test.
  EXPECT_EQ(log.Entry(0)->SrcLine, 960);
  EXPECT_EQ(log.Entry(0)->ObjNum, -1);
  // Truncated sequences, surrogates encoded in UTF-8, overlong forms and
  // code points above U+10FFFF all end the conversion.
  for (const char* bad : {"ab\xE4\xB8", "ab\xED\xA0\x80", "ab\xC0\xAF", "ab\xF4\x90\x80\x80", "ab\x80", "ab\xFF"}) {
    // The log may be null. Illegal input then still gives a slot with the text before the error,
    // and not a null pointer.
    const TUnicodeSlot* s = ub.UTF8ToUTF16(bad, static_cast<std::uint32_t>(std::strlen(bad)), nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SlotUnits(s), (Units{'a', 'b'})) << bad;
    EXPECT_EQ(s->Units()[2], 0);
  }
  // Byte-order marks are dropped wherever they are.
  EXPECT_EQ(SlotUnits(ub.UTF8ToUTF16("\xEF\xBB\xBFx\xEF\xBB\xBFy\xEF\xBF\xBE", 11, nullptr)), (Units{'x', 'y'}));
  EXPECT_EQ(ub.UTF8ToUTF16("", 0, nullptr)->Length, 0u);
}

TEST(UnicodeTest, UTF8DecodingAgreesWithIconvOnValidText) {
  IconvPeer peer("UTF-8");
  ASSERT_TRUE(peer.Ok());
  CUnicodeBuffers ub;
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint32_t> cps;
    for (int k = 0; k < 20; ++k) {
      std::uint32_t c;
      // Surrogates have no valid UTF-8 form and byte-order marks are dropped by UTF8ToUTF16, so
      // either would break the exact round trip. Zero is drawn again too.
      do {
        // The four cases give code points of one, two, three and four UTF-8 bytes. Each range ends
        // just below the next: 0x80 + 0x780 = 0x800.
        switch (rng() % 4) {
          case 0: c = rng() % 0x80; break;
          case 1: c = 0x80 + rng() % 0x780; break;
          case 2: c = 0x800 + rng() % 0xF800; break;
          default: c = 0x10000 + rng() % 0x100000; break;
        }
      } while ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF || c == 0xFFFE || c == 0);
      cps.push_back(c);
    }
    const TUnicodeSlot* u16 = ub.UTF32ToUTF16(cps.data(), static_cast<std::uint32_t>(cps.size()));
    std::string utf8 = EncodeAll(SlotUnits(u16));
    // The length computed in advance must equal the bytes really written, or a buffer sized by it
    // would not fit.
    EXPECT_EQ(utf8.size(), UTF8LengthOfUTF16(u16->Units(), u16->Length));
    std::vector<std::uint32_t> expected;
    ASSERT_TRUE(peer.Decode(std::vector<std::uint8_t>(utf8.begin(), utf8.end()), expected));
    EXPECT_EQ(expected, cps);
    // Back to UTF-16 and on to code points: the round trip is exact.
    const TUnicodeSlot* back = ub.UTF8ToUTF16(utf8.data(), static_cast<std::uint32_t>(utf8.size()), nullptr);
    std::uint32_t* u32 = nullptr;
    std::int32_t n = UTF16ToUTF32(back->Units(), back->Length, &u32);
    ASSERT_EQ(n, static_cast<std::int32_t>(cps.size()));
    EXPECT_EQ(std::vector<std::uint32_t>(u32, u32 + n), cps);
    EXPECT_EQ(u32[n], 0u);
    std::free(u32);
  }
}

TEST(UnicodeTest, LegalityIsWellFormedUTF8) {
  // Every 1- to 4-byte prefix class that iconv accepts is legal here, and the
  // other way round (sampled over lead and second bytes).
  IconvPeer peer("UTF-8");
  for (int lead = 0; lead < 256; ++lead) {
    // The second byte runs past both ends of the trail range 0x80 to 0xBF. This also covers the
    // narrower limits after some leads, such as 0xED, where a second byte above 0x9F would encode
    // a surrogate.
    for (int second = 0x70; second < 0xD0; ++second) {
      std::uint8_t seq[4] = {std::uint8_t(lead), std::uint8_t(second), 0x80, 0x80};
      // The table gives the number of trail bytes for a lead byte; adding one gives the whole
      // length. Lengths of five and six must be refused, although the table knows them.
      std::uint32_t len = GetUTF8TrailTable()[lead] + 1;
      if (len > 4) {
        EXPECT_FALSE(IsLegalUTF8(seq, len));
        continue;
      }
      std::vector<std::uint32_t> out;
      // Asking for exactly one code point makes sure that iconv read the bytes as a single
      // sequence.
      bool ok = peer.Decode(std::vector<std::uint8_t>(seq, seq + len), out) && out.size() == 1;
      EXPECT_EQ(IsLegalUTF8(seq, len), ok) << std::hex << lead << " " << second;
    }
  }
}

TEST(UnicodeTest, EncodeUTF8HandlesSurrogatesAndLimit) {
  EXPECT_EQ(EncodeAll({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(UTF8LengthOfUTF16(Units{0xD83D, 0xDE00}.data(), 2), 4u);
  // A lone high surrogate is written as three bytes and the A behind it is lost. The literal is
  // split because B is a hex digit and would join the escape before it.
  EXPECT_EQ(EncodeAll({0xD83D, 'A', 'B'}), "\xED\xA0\xBD" "B");  // the unit after it is skipped
  EXPECT_EQ(UTF8LengthOfUTF16(Units{0xD83D, 'A', 'B'}.data(), 3), 4u);
  EXPECT_EQ(EncodeAll({'a', 0xD83D}), "a\xED\xA0\xBD");
  // A lone low surrogate writes nothing, but here the unit after it is kept.
  EXPECT_EQ(EncodeAll({0xDE00, 'a'}), "a");
  EXPECT_EQ(UTF8LengthOfUTF16(Units{0xDE00, 'a'}.data(), 2), 1u);
  char out[8];
  Units text{'a', 0x20AC, 'b'};
  // One byte is used and the euro sign needs three, which makes 4 against a limit of 3. No partial
  // character is written, and the b that would fit is not tried.
  EXPECT_EQ(EncodeUTF8(text.data(), 3, out, 3), 1u);  // the euro sign would pass the limit
  EXPECT_STREQ(out, "a");
}

TEST(UnicodeTest, UTF8ToAnsiAndPDFDoc) {
  CUnicodeBuffers ub;
  CErrLog log;
  struct Case {
    const char* in;
    const char* ansi;
  } cases[] = {{"\xEF\xBB\xBF" "A", "A"}, {"\xC3\xA9", "\xE9"}, {"\xE4\xB8\x80", "?"}, {"\xC2\xA0", "?"},
               {"\xE2\x82\xAC", "\x80"}, {"\xF0\x9F\x98\x80", "?"}};
  // A character without an ANSI byte becomes one question mark, also when it needs two UTF-16
  // units. This is no error, so the log stays empty.
  for (const auto& c : cases) EXPECT_EQ(SlotBytes(ub.UTF8ToAnsiStr(c.in, &log)), c.ansi) << c.in;
  EXPECT_EQ(log.Count(), 0);
  // C0 80 is an overlong form of zero and therefore illegal: the result is empty and the error is
  // logged.
  EXPECT_EQ(SlotBytes(ub.UTF8ToAnsi("\xC0\x80", 2, &log)), "");
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.Entry(0)->SrcLine, 1436);

  char out[16];
  EXPECT_EQ(UTF8ToPDFDoc("\xE2\x80\xA2", 3, out, 15), 1u);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x80);
  EXPECT_EQ(UTF8ToPDFDoc("\xC3\xA9", 2, out, 15), 1u);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xE9);
  // PDFDoc has the euro sign at 0xA0, while the ANSI conversion above gives 0x80.
  EXPECT_EQ(UTF8ToPDFDoc("\xE2\x82\xAC\xE4\xB8\x80x", 7, out, 15), 3u);
  EXPECT_STREQ(out, "\xA0?x");
  // The limit counts characters without the terminator, so the buffer must hold one byte more than
  // the limit.
  EXPECT_EQ(UTF8ToPDFDoc("abcdef", 6, out, 4), 4u);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(UTF8ToPDFDoc("a\xC0", 2, out, 4), 1u);  // stops silently
}

TEST(UnicodeTest, UTF16ToUTF32DropsUnpairedSurrogates) {
  struct Case {
    Units in;
    std::vector<std::uint32_t> out;
  } cases[] = {
      {{0xD83D, 0xDE00, 'a'}, {0x1F600, 'a'}},
      {{0xD83D, 'x', 'a'}, {'a'}},       // dropped with the unit after it
      {{0xDE00, 'x', 'a'}, {'a'}},
      {{'a', 0xD83D}, {'a', 0xD83D}},    // last position: kept
      {{'a', 0xDE00}, {'a', 0xDE00}},
  };
  for (const auto& c : cases) {
    std::uint32_t* out = nullptr;
    std::int32_t n = UTF16ToUTF32(c.in.data(), static_cast<std::uint32_t>(c.in.size()), &out);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + n), c.out);
    std::free(out);
  }
  std::uint32_t* out = reinterpret_cast<std::uint32_t*>(1);
  EXPECT_EQ(UTF16ToUTF32(nullptr, 3, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(UnicodeTest, UTF32ToUTF16ReplacesOutOfRangeAndDropsSurrogates) {
  CUnicodeBuffers ub;
  std::uint32_t in[] = {0x41, 0x110000, 0x1F600, 0xD800, 0x42};
  // A value above 0x10FFFF is replaced by 0xFFFD, while a surrogate vanishes without a
  // replacement.
  EXPECT_EQ(SlotUnits(ub.UTF32ToUTF16(in, 5)), (Units{0x41, 0xFFFD, 0xD83D, 0xDE00, 0x42}));
}

TEST(UnicodeTest, SlotsRotate) {
  CUnicodeBuffers ub;
  const TUnicodeSlot* first = ub.UTF8ToUTF16("a", 1, nullptr);
  const TUnicodeSlot* seen[6] = {first};
  for (int i = 1; i < 6; ++i) {
    seen[i] = ub.UTF8ToUTF16("b", 1, nullptr);
    // Six successive results must lie in six different slots, so a caller can hold that many at
    // once.
    for (int k = 0; k < i; ++k) EXPECT_NE(seen[i], seen[k]);
  }
  EXPECT_EQ(SlotUnits(first), Units{'a'});  // still valid after five more
  EXPECT_EQ(ub.UTF8ToUTF16("c", 1, nullptr), first);  // the seventh reuses the first
  // Byte results rotate through three slots, whichever function asks for them: the fourth request
  // returns the first slot again.
  const TUnicodeSlot* b1 = ub.GetByteBuffer(4);
  const TUnicodeSlot* b2 = ub.UTF16ToUTF8(Units{'x'}.data(), 1);
  const TUnicodeSlot* b3 = ub.UTF8ToAnsiStr("y", nullptr);
  EXPECT_NE(b1, b2);
  EXPECT_NE(b2, b3);
  EXPECT_EQ(ub.GetByteBuffer(1), b1);
  // Slots grow but keep room for the terminator.
  const TUnicodeSlot* big = ub.GetBuffer(5000);
  EXPECT_GE(big->Capacity, 5000u);
}

// A slot filled by a table conversion is reused by a conversion that fills
// it to its recorded capacity: the terminator must still fit (the sanitizer
// build reports a write past the buffer otherwise).
TEST(UnicodeTest, SlotsGrownByTableConversionKeepRoomForTheTerminator) {
  CUnicodeBuffers ub;
  const std::string bytes(1000, 'A');
  const std::uint16_t* text = ub.BytesToUTF16(WinAnsiToUnicode, bytes.data(), 1000);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(ub.Slot(3).Capacity, 1023u);  // 1024 units, one kept for the terminator
  // The first UTF-16 result of a new object lies in slot 3. Five more conversions use up the other
  // slots, so the next one comes back to it.
  for (int i = 0; i < 5; ++i) ub.UTF8ToUTF16("a", 1, nullptr);
  // Capacity 1023 gives 511 code points, or 1022 units, with the terminator at index 1022. A
  // recorded capacity of 1024 would give 1024 units and put the terminator one past the buffer.
  const std::vector<std::uint32_t> faces(ub.Slot(3).Capacity / 2, 0x1F600);
  const TUnicodeSlot* s = ub.UTF32ToUTF16(faces.data(), static_cast<std::uint32_t>(faces.size()));
  ASSERT_EQ(s, &ub.Slot(3));
  ASSERT_EQ(s->Length, 2 * faces.size());
  EXPECT_EQ(s->Units()[0], 0xD83D);
  EXPECT_EQ(s->Units()[s->Length - 1], 0xDE00);
  EXPECT_EQ(s->Units()[s->Length], 0);
}

TEST(UnicodeTest, BytesAndCodePagesToUTF16) {
  CUnicodeBuffers ub;
  std::uint16_t* out = ub.BytesToUTF16(GetCodePageTable(cp1250), "a\x81\x8A", 3);
  ASSERT_NE(out, nullptr);
  // The range includes the terminator. Byte 0x81 has no character in this code page and becomes a
  // question mark.
  EXPECT_EQ((Units(out, out + 4)), (Units{'a', '?', 0x0160, 0}));
  out = ub.CodePageToUTF16(cpCJK_EUC_KR_Uni, "\xB0\xA1x", nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((Units(out, out + 3)), (Units{0xAC00, 'x', 0}));
  out = ub.CodePageToUTF16(cpCJK_EUC_KR_Uni, "", nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(ub.CodePageToUTF16(cpUnicode, "abc", nullptr), nullptr);
  // Visual-order Hebrew needs the text layer's reordering.
  EXPECT_EQ(ub.CodePageToUTF16(cp862, "\x80\x81", nullptr), nullptr);
  // The callback reorders the text in place. It receives the length in units and mode 1, and
  // returns true for success.
  auto reverse = [](std::uint16_t* t, std::uint32_t n, std::int32_t mode) {
    EXPECT_EQ(mode, 1);
    for (std::uint32_t i = 0; i < n / 2; ++i) std::swap(t[i], t[n - 1 - i]);
    return true;
  };
  // The bytes stand for 0x05D0 and 0x05D1 in visual order; the callback swaps them. Without it the
  // same text gave null above.
  out = ub.CodePageToUTF16(cp862, "\x80\x81", reverse);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((Units(out, out + 2)), (Units{0x05D1, 0x05D0}));
  EXPECT_NE(ub.CodePageToUTF16(cp862, "\x80", nullptr), nullptr);  // one character needs no reordering
}

TEST(UnicodeTest, XMLText) {
  Units text{'A', '<', 0x09, 0x20AC, '&', '"', '\'', '>', 0xD83D, 0xDE00, 0xDE00, 'z'};
  char* out = nullptr;
  std::int32_t n = UTF16ToXMLText(text.data(), static_cast<std::uint32_t>(text.size()), &out);
  ASSERT_GT(n, 0);
  // The pair becomes one four-byte sequence. The lone low surrogate behind it ends the conversion,
  // so the z is missing.
  EXPECT_EQ(std::string(out, n), "A&lt; \xE2\x82\xAC&amp;&quot;&apos;&gt;\xF0\x9F\x98\x80");
  // Control characters are replaced by spaces in the caller's own text, so the input must be
  // writable. This is why the ANSI text below is an array.
  EXPECT_EQ(text[2], 0x20);
  std::free(out);
  char ansi[] = "a\x80\x0A<";
  n = AnsiToXMLText(ansi, 4, &out);
  EXPECT_EQ(std::string(out, n), "a\xE2\x82\xAC &lt;");
  EXPECT_EQ(ansi[2], ' ');
  std::free(out);
  // Growth beyond the first estimate.
  Units amps(1000, '&');
  n = UTF16ToXMLText(amps.data(), 1000, &out);
  // Each ampersand grows to the five bytes of its entity: 1000 * 5 = 5000.
  EXPECT_EQ(n, 5000);
  std::free(out);
}

TEST(UnicodeTest, UnicodeRangeBits) {
  auto bits = [](const Units& u) {
    std::uint32_t r[4] = {0, 0, 0, 0};
    ComputeUnicodeRanges(u.data(), static_cast<std::uint32_t>(u.size()), r);
    return std::vector<std::uint32_t>(r, r + 4);
  };
  EXPECT_EQ(bits({0x41, 0x416}), (std::vector<std::uint32_t>{1u | 1u << 9, 0, 0, 0}));
  // The pair is U+1F004, which belongs to bit 122. That is bit 26 of the fourth word.
  EXPECT_EQ(bits({0xD83C, 0xDC04}), (std::vector<std::uint32_t>{0, 0, 0, 1u << (122 - 96)}));
  EXPECT_EQ(bits({0xD83D, 0xDE00}), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  // A lone high surrogate sets bit 57, the bit for surrogates, and the A behind it is skipped, so
  // bit 0 stays clear.
  EXPECT_EQ(bits({0xD83D, 'A'}), (std::vector<std::uint32_t>{0, 1u << (57 - 32), 0, 0}));
  EXPECT_EQ(bits({0xDE00, 'A', 0x09}), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  struct Case {
    std::uint32_t cp;
    // The value -1 stands for a code point without a range, for which the function returns 0.
    int bit;
  } cases[] = {{0x0041, 0},    {0x0500, 9},   {0x2DE5, 9},    {0xA650, 9},    {0x0710, 71},
               {0x0E90, 25},   {0x3400, 59},  {0x9FFF, 59},   {0x20000, 59},  {0x4DC0, 99},
               {0xAC00, 56},   {0xD800, 57},  {0xE000, 60},   {0xFE00, 91},   {0xFF10, 68},
               {0x1D400, 89},  {0x1F000, 122}, {0xE0001, 92}, {0xF0000, 90},  {0x100000, 90},
               {0x0800, -1},   {0x1A20, -1},  {0x2FE0, -1},   {0xD7B0, -1},   {0x1F600, -1}};
  for (const auto& c : cases) {
    std::uint32_t r[4] = {0, 0, 0, 0};
    EXPECT_EQ(SetUnicodeRangeBit(c.cp, r), c.bit >= 0 ? 1 : 0) << std::hex << c.cp;
    if (c.bit >= 0) {
      // Comparing the whole word shows that no other bit in it was set: bit 71 is bit 7 of word 2.
      EXPECT_EQ(r[c.bit / 32], 1u << (c.bit % 32)) << std::hex << c.cp;
    }
  }
}

TEST(UnicodeTest, AsciiRunsAroundMultiByteAndIllegalBytes) {
  CUnicodeBuffers ub;
  // Moving the position from 0 to 23 covers each offset within an eight- or sixteen-byte block, so
  // a fast path for ASCII runs would be left and entered at each alignment.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(30, 'a');
    text.insert(at, "\xE2\x82\xAC");
    const TUnicodeSlot* s = ub.UTF8ToUTF16(text.data(), static_cast<std::uint32_t>(text.size()), nullptr);
    ASSERT_EQ(s->Length, 31u);
    EXPECT_EQ(s->Units()[at], 0x20AC) << at;
    EXPECT_EQ(s->Units()[at + 1], 'a') << at;
    std::string bad(30, 'b');
    bad[at] = '\xFF';
    s = ub.UTF8ToUTF16(bad.data(), static_cast<std::uint32_t>(bad.size()), nullptr);
    EXPECT_EQ(s->Length, at) << at;  // everything before the illegal byte, nothing after
    EXPECT_EQ(s->Units()[at], 0);
  }
}

TEST(UnicodeTest, RandomBytesNeverReadPastTheInput) {
  // Exactly sized heap blocks: a read past the end is a sanitizer error.
  std::mt19937 rng(4242);
  CUnicodeBuffers ub;
  for (int round = 0; round < 3000; ++round) {
    std::uint32_t n = 1 + rng() % 12;
    auto* data = static_cast<char*>(std::malloc(n));
    for (std::uint32_t i = 0; i < n; ++i) {
      // Half of the bytes come from this list of ASCII, trail, lead and illegal bytes. Sequences
      // cut off at the end of the block thus occur far more often than with evenly spread values.
      static const unsigned char interesting[] = {0x41, 0x80, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF8, 0xFF};
      data[i] = static_cast<char>(rng() % 2 ? interesting[rng() % sizeof(interesting)] : rng());
    }
    const TUnicodeSlot* s = ub.UTF8ToUTF16(data, n, nullptr);
    ASSERT_NE(s, nullptr);
    // Each UTF-16 unit comes from at least one input byte, and four bytes give two units, so the
    // length cannot exceed n.
    EXPECT_LE(s->Length, n);
    const TUnicodeSlot* a = ub.UTF8ToAnsi(data, n, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_LE(a->Length, n);
    char pdfdoc[16];
    EXPECT_LE(UTF8ToPDFDoc(data, n, pdfdoc, 15), n);
    std::free(data);
  }
}

TEST(UnicodeTest, UTF16ToUTF8StringIsAlwaysValidUTF8) {
  struct Case {
    Units units;
    std::string utf8;
  };
  const Case cases[] = {
      {{0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},           // a pair is one code point
      {{0xD83D, 0x41}, "\xEF\xBF\xBD" "A"},              // lone high surrogate
      {{0xDE00}, "\xEF\xBF\xBD"},                        // lone low surrogate
      {{0x41, 0xD83D}, "A\xEF\xBF\xBD"},                 // high surrogate at the end
  };
  for (const Case& c : cases) {
    // Unlike EncodeUTF8, this function turns a lone surrogate into U+FFFD and keeps the unit after
    // it.
    EXPECT_EQ(UTF16ToUTF8String(c.units.data(), c.units.size()), c.utf8);
    Units terminated = c.units;
    // The form without a length reads up to a zero unit, which the case data lacks, so a
    // terminated copy is needed.
    terminated.push_back(0);
    EXPECT_EQ(UTF16ToUTF8String(terminated.data()), c.utf8);
  }
  EXPECT_EQ(UTF16ToUTF8String(nullptr), "");
}

}  // namespace unicode_test
