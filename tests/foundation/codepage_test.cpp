/*
 * Checks the single-byte code page tables and the CJK decoders against iconv, which serves as the
 * reference. The decoder tests generate a list of codes, run each one through a decoder and
 * through an IconvPeer, and compare the two results as lists of code points. Where the engine is
 * meant to differ, a deviation callback supplies the expected characters and the peer is not
 * asked. Fixed cases cover what iconv can't answer: tables without a peer, the fonts' own
 * readings, truncated or stray bytes, and how the output buffer is allocated, reused and
 * terminated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "foundation/drv_codepage.h"
#include "foundation/drv_codetables.h"
#include "iconv_peer.h"

namespace codepage_test {

using namespace DOCDRV;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Codes = std::vector<std::uint32_t>;

// Runs a decoder and returns its output as code points (surrogate pairs
// joined), checking the terminator and the result count.
Codes Decode(TCJKDecoder decoder, const Bytes& in) {
  // A null buffer with capacity 0 makes the decoder allocate the output itself, and the helper
  // then owns it and frees it.
  std::uint16_t* buf = nullptr;
  std::uint32_t cap = 0;
  std::int32_t n = decoder(in.data(), static_cast<std::uint32_t>(in.size()), &buf, &cap);
  Codes out;
  // Empty input must return 0 without allocating, so this path has no terminator to check and
  // nothing to free.
  if (in.empty()) {
    EXPECT_EQ(n, 0);
    EXPECT_EQ(buf, nullptr);
    return out;
  }
  EXPECT_GE(n, 0);
  // The count must stay strictly below the capacity, because the terminator at buf[n] takes one
  // more unit. EXPECT is used instead of ASSERT since ASSERT can't return from a function that
  // yields a value.
  EXPECT_LT(static_cast<std::uint32_t>(n), cap);
  EXPECT_EQ(buf[n], 0);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t u = buf[i];
    // A high surrogate is joined only when a low one follows inside the result: 0xD840 0xDC0B
    // gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B. An unpaired surrogate is kept as it is, so it
    // shows up as a mismatch.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && buf[i + 1] >= 0xDC00 && buf[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (buf[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(u);
  }
  std::free(buf);
  return out;
}

// Bytes run together without spaces, so each needs its leading zero: {0xB0, 0x05} prints as b005.
// The cast to int is needed because a stream prints an 8-bit integer as a character.
std::string Hex(const Bytes& b) {
  std::ostringstream s;
  s << std::hex;
  for (auto x : b) s << (x < 16 ? "0" : "") << int(x);
  return s.str();
}

std::string Hex(const Codes& c) {
  std::ostringstream s;
  s << std::hex << "[";
  for (auto x : c) s << " " << x;
  return s.str() + " ]";
}

// What a code should decode to when the peer and the engine differ on
// purpose: returns true and sets `expected` for such a code.
using Deviation = std::function<bool(const Bytes& code, Codes& expected)>;

// Compares every code of a set with iconv: a code iconv accepts must decode
// to the same characters, a code iconv rejects to nothing, except where the
// deviation says otherwise. `wrap` puts the code into a complete text.
void CompareWithPeer(const char* charset, TCJKDecoder decoder, const std::vector<Bytes>& codes,
                     const Deviation& deviation = nullptr,
                     const std::function<Bytes(const Bytes&)>& wrap = nullptr,
                     const std::function<Bytes(const Bytes&)>& peerWrap = nullptr) {
  // ASSERT here leaves this function only. The calling test carries on after it, which matters to
  // callers that compare several sets in a loop.
  IconvPeer peer(charset);
  ASSERT_TRUE(peer.Ok()) << charset;
  int mismatches = 0, mapped = 0;
  std::ostringstream report;
  for (const Bytes& code : codes) {
    // The peer reads the engine's text unless `peerWrap` is given. Two different texts are needed
    // when the decoder takes bare codes and iconv knows the set only inside an escape sequence.
    Bytes text = wrap ? wrap(code) : code;
    Bytes peerText = peerWrap ? peerWrap(code) : text;
    Codes expected;
    // A deviation that returns true replaces the peer's answer completely, and an empty `expected`
    // then means that the code yields nothing. When iconv rejects the text, `expected` is cleared
    // so that partial output can't count as the reference.
    if (!(deviation && deviation(code, expected))) {
      if (!peer.Decode(peerText, expected)) expected.clear();
    }
    Codes got = Decode(decoder, text);
    // Counts the codes that should give a character. The final check on it stops a comparison from
    // passing just because both sides rejected everything.
    if (!expected.empty()) ++mapped;
    if (got != expected) {
      // The report stops after ten codes to stay readable, while the counter goes on and gives the
      // full number.
      if (++mismatches <= 10) report << Hex(code) << ": engine " << Hex(got) << " peer " << Hex(expected) << "\n";
    }
  }
  EXPECT_EQ(mismatches, 0) << charset << "\n" << report.str();
  EXPECT_GT(mapped, 0) << charset;
}

// Both ranges include their upper end, and the lead byte varies slowest. The counters are int
// because an 8-bit counter could never pass an upper bound of 0xFF.
std::vector<Bytes> AllPairs(int leadLo, int leadHi, int trailLo, int trailHi) {
  std::vector<Bytes> v;
  for (int l = leadLo; l <= leadHi; ++l)
    for (int t = trailLo; t <= trailHi; ++t) v.push_back({std::uint8_t(l), std::uint8_t(t)});
  return v;
}

// The 7-bit form of a 94 by 94 set, 8836 codes. Setting the high bit of both bytes gives the EUC
// form, so 0x30 0x21 becomes 0xB0 0xA1.
std::vector<Bytes> Set94Codes() { return AllPairs(0x21, 0x7E, 0x21, 0x7E); }

bool InRange(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// ------------------------------------------------------------ single byte

struct SingleByteCase {
  // Pairs the engine's code page number with the name under which iconv knows the same mapping.
  std::int32_t codePage;
  const char* charset;
};

// Both the conversion tables and the font tables are checked over this list, so a page added here
// is tested in both.
const SingleByteCase kSingleByte[] = {
    {cp1250, "CP1250"},         {cp1251, "CP1251"},         {cp1252, "CP1252"},         {cp1253, "CP1253"},
    {cp1254, "CP1254"},         {cp1255, "CP1255"},         {cp1256, "CP1256"},         {cp1257, "CP1257"},
    {cp1258, "CP1258"},         {cp8859_2, "ISO-8859-2"},   {cp8859_3, "ISO-8859-3"},   {cp8859_4, "ISO-8859-4"},
    {cp8859_5, "ISO-8859-5"},   {cp8859_6, "ISO-8859-6"},   {cp8859_7, "ISO-8859-7"},   {cp8859_8, "ISO-8859-8"},
    {cp8859_9, "ISO-8859-9"},   {cp8859_10, "ISO-8859-10"}, {cp8859_13, "ISO-8859-13"}, {cp8859_14, "ISO-8859-14"},
    {cp8859_15, "ISO-8859-15"}, {cp8859_16, "ISO-8859-16"}, {cp437, "IBM437"},          {cp737, "CP737"},
    {cp775, "CP775"},           {cp850, "IBM850"},          {cp852, "IBM852"},          {cp855, "IBM855"},
    {cp857, "IBM857"},          {cp860, "IBM860"},          {cp861, "IBM861"},          {cp862, "IBM862"},
    {cp863, "IBM863"},          {cp864, "IBM864"},          {cp865, "IBM865"},          {cp866, "IBM866"},
    {cp869, "IBM869"},          {cp874, "CP874"},           {cpMacRoman, "MACINTOSH"},  {cpRoman8, "HP-ROMAN8"},
};

// The engine's own choices where it differs from the standard mappings.
bool SingleByteDeviation(std::int32_t cp, int b, std::uint32_t& expected) {
  // The chain relies on the numeric order of the constants: the Windows pages end at cp1258, the
  // ISO 8859 pages follow up to cp8859_16, and the rest come after. The cp1252 case has to precede
  // the general one for 0x7F, which would otherwise expect 0 instead of the bullet.
  if (cp <= cp1258) {
    if (cp == cp1252 && (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) {
      expected = 0x2022;  // as WinAnsiEncoding
      return true;
    }
    if (b == 0x7F) {
      expected = 0;
      return true;
    }
  } else if (cp <= cp8859_16) {
    // Covers the delete code and the control codes 0x80 to 0x9F, for which the tables hold 0,
    // meaning no character.
    if (b >= 0x7F && b <= 0x9F) {
      expected = 0;
      return true;
    }
    if (cp == cp8859_6 && b >= 0x30 && b <= 0x39) {
      // The digit's value is kept and only the block changes: 0x35 becomes 0x0660 + 5 = 0x0665.
      expected = 0x0660 + (b - 0x30);  // Arabic-Indic digits
      return true;
    }
  } else if (cp == cp864 && b == 0x25) {
    expected = 0x25;
    return true;
  } else if (cp == cpMacRoman) {
    // 0xF0 has to give the replacement character here, not 0, and 0xCA an ordinary space, not a
    // no-break space.
    switch (b) {
      case 0xBD: expected = 0x2126; return true;
      case 0xCA: expected = 0x0020; return true;
      case 0xDB: expected = 0x00A4; return true;
      case 0xF0: expected = 0xFFFD; return true;
      case 0xC6: expected = 0x2206; return true;  // Apple's increment sign, not the Greek delta
      default: break;
    }
  }
  // On false `expected` has not been written, so the caller must fill it in itself.
  return false;
}

} // namespace

TEST(CodePageTest, SingleByteTablesMatchIconv) {
  for (const auto& c : kSingleByte) {
    const std::uint16_t* table = GetCodePageTable(c.codePage);
    ASSERT_NE(table, nullptr) << c.charset;
    IconvPeer peer(c.charset);
    ASSERT_TRUE(peer.Ok()) << c.charset;
    for (int b = 0; b < 256; ++b) {
      std::uint32_t expected;
      // Control codes map to themselves on each page, whatever iconv or the deviations would say,
      // so they are decided first.
      if (b < 0x20) {
        expected = b;
      } else if (!SingleByteDeviation(c.codePage, b, expected)) {
        Codes out;
        // A table cell holds a single 16-bit value. A byte that iconv rejects, or turns into
        // anything but one character, is therefore expected as 0.
        expected = (peer.Decode({std::uint8_t(b)}, out) && out.size() == 1) ? out[0] : 0;
      }
      EXPECT_EQ(table[b], expected) << c.charset << " byte " << std::hex << b;
    }
  }
}

TEST(CodePageTest, TablesWithoutPeerFollowTheirDefinitions) {
  const std::uint16_t* symbol = GetCodePageTable(cpSymbol);
  const std::uint16_t* dingbats = GetCodePageTable(cpDingbats);
  const std::uint16_t* expert = GetCodePageTable(cpMacExpert);
  const std::uint16_t* pdfdoc = GetCodePageTable(cpPDFDocEncoding);
  // The pointers are indexed right below, so a missing table has to end the test here.
  ASSERT_TRUE(symbol && dingbats && expert && pdfdoc);
  for (int b = 0; b < 0x20; ++b) {
    EXPECT_EQ(symbol[b], b);
    EXPECT_EQ(dingbats[b], b);
    EXPECT_EQ(expert[b], b);
  }
  // The symbol table moves printable codes into the private use area at 0xF000, so 0x41 reads as
  // 0xF041, while the control codes tested above stay as they are.
  for (int b = 0x20; b < 256; ++b) EXPECT_EQ(symbol[b], 0xF000 + b);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(pdfdoc[b], PDFDocToUnicode[b]);
  EXPECT_EQ(dingbats[0x21], 0x2701);
  EXPECT_EQ(dingbats[0x25], 0x260E);
  EXPECT_EQ(dingbats[0x80], 0xF8D7);  // ornaments without a character of their own
  EXPECT_EQ(dingbats[0xAC], 0x2460);
  EXPECT_EQ(dingbats[0xFE], 0x27BE);
  EXPECT_EQ(dingbats[0xFF], 0xFF);  // codes without an ornament stand for themselves
  EXPECT_EQ(expert[0x21], 0xF721);  // exclamsmall
  EXPECT_EQ(expert[0x31], 0xF731);  // oneoldstyle
  EXPECT_EQ(expert[0x61], 0xF761);  // Asmall
  EXPECT_EQ(expert[0x2C], 0x002C);
  // Numbers without a single-byte table, among them Unicode, a CJK page and a negative value, give
  // null. Callers must test the pointer before they index it.
  EXPECT_EQ(GetCodePageTable(cpUnicode), nullptr);
  EXPECT_EQ(GetCodePageTable(57), nullptr);
  EXPECT_EQ(GetCodePageTable(cpCJK_GBK_Uni), nullptr);
  EXPECT_EQ(GetCodePageTable(-1), nullptr);
  // Spot checks of a defined and an undefined code: 0x80 is the euro sign in cp1252, and 0x81 has
  // no character in cp1250.
  EXPECT_EQ(GetCodePageTable(cp1252)[0x80], 0x20AC);
  EXPECT_EQ(GetCodePageTable(cp1250)[0x81], 0);
}

// The fonts read these codes differently from the text conversion; every
// other code of a font table is the conversion's.
TEST(CodePageTest, FontTablesDifferOnlyInTheirOwnCodes) {
  struct Cell {
    std::int32_t codePage;
    int code;
    std::uint16_t value;
  };
  // This list does two jobs. The first loop asserts each value, and `listed` exempts the same
  // cells from the comparison with the conversion table, so a new cell is both checked and excused
  // there. A value of 0 means that the font has no character for the code.
  const Cell cells[] = {
      {cp1250, 0xA0, 0x0020},     {cp1250, 0xD0, 0x00D0},     {cp1250, 0xF0, 0x00F0},
      {cp1252, 0x7F, 0x2022},     {cp1252, 0x81, 0x2022},     {cp1252, 0x9D, 0x2022},
      {cp1253, 0xAA, 0x00AA},     {cp1255, 0xAC, 0x00AD},     {cp8859_2, 0xD0, 0x00D0},
      {cp8859_6, 0x30, 0x0660},   {cp8859_6, 0x39, 0x0669},   {cp8859_7, 0xA4, 0},
      {cp8859_7, 0xA5, 0},        {cp8859_7, 0xAA, 0},        {cp8859_8, 0xFD, 0},
      {cp8859_8, 0xFE, 0},        {cp8859_15, 0xB5, 0x03BC},  {cp8859_15, 0xB7, 0x2022},
      {cp864, 0x25, 0x0025},      {cp874, 0xA0, 0x0020},      {cpMacRoman, 0xDB, 0x00A4},
      {cpMacRoman, 0xCA, 0x00A0},
      {cpMacRoman, 0xAD, 0},      {cpMacRoman, 0xB0, 0},      {cpMacRoman, 0xB2, 0},
      {cpMacRoman, 0xB3, 0},      {cpMacRoman, 0xB6, 0},      {cpMacRoman, 0xB7, 0},
      {cpMacRoman, 0xB8, 0},      {cpMacRoman, 0xB9, 0},      {cpMacRoman, 0xBA, 0},
      {cpMacRoman, 0xBD, 0},      {cpMacRoman, 0xC3, 0},      {cpMacRoman, 0xC5, 0},
      {cpMacRoman, 0xC6, 0},      {cpMacRoman, 0xD7, 0},      {cpMacRoman, 0xF0, 0},
      {cpRoman8, 0xA0, 0},        {cpRoman8, 0xB0, 0x203E},   {cpRoman8, 0xB3, 0x02DA},
      {cpRoman8, 0xF3, 0x03BC},   {cpRoman8, 0xF6, 0x00AD},
  };
  for (const Cell& c : cells) {
    const std::uint16_t* font = GetFontCodePageTable(c.codePage);
    ASSERT_NE(font, nullptr) << c.codePage;
    EXPECT_EQ(font[c.code], c.value) << "code page " << c.codePage << " code " << std::hex << c.code;
  }
  // Codes of the fonts' own choices that the conversion already shares.
  const auto listed = [&](std::int32_t cp, int b) {
    if (cp == cp1252 && (b == 0x8D || b == 0x8F || b == 0x90)) return true;
    if (cp == cp8859_6 && b >= 0x30 && b <= 0x39) return true;
    if (b == 0x7F) return true;  // the delete code: checked below
    for (const Cell& c : cells)
      if (c.codePage == cp && c.code == b) return true;
    return false;
  };
  // Walks all 256 codes of each page. Any difference between font and conversion table that is not
  // listed fails here, so an accidental change to either table is noticed.
  for (const auto& sb : kSingleByte) {
    const std::uint16_t* font = GetFontCodePageTable(sb.codePage);
    const std::uint16_t* conversion = GetCodePageTable(sb.codePage);
    for (int b = 0; b < 256; ++b) {
      if (!listed(sb.codePage, b)) {
        EXPECT_EQ(font[b], conversion[b]) << sb.charset << " code " << std::hex << b;
      }
    }
    // No code page but cp1252 gives the fonts a character for 0x7F.
    if (sb.codePage != cp1252) {
      EXPECT_EQ(font[0x7F], 0) << sb.charset;
    }
  }
  // Compares addresses, not contents: for PDFDocEncoding both functions must return the very same
  // table.
  EXPECT_EQ(GetFontCodePageTable(cpPDFDocEncoding), GetCodePageTable(cpPDFDocEncoding));
  EXPECT_EQ(GetFontCodePageTable(cpUnicode), nullptr);
}

// ------------------------------------------------------------ CJK decoders

TEST(CJKDecoderTest, EdgeCases) {
  // The rows pin down recovery as well as mapping. A stray byte is dropped and reading resumes at
  // the next one, so EUC-KR 0x80 0x41 gives 0x41, while a lone lead byte at the end gives nothing.
  // Big5 0x88 0x62 shows one code producing two characters. In HZ a tilde before a line feed
  // vanishes with it, and an unknown escape such as ~x is dropped whole. An ISO-2022-JP escape cut
  // off by the end of the text leaves what came before it intact.
  struct Case {
    TCJKDecoder decoder;
    Bytes in;
    Codes out;
  } cases[] = {
      {DecodeEUCJP, {0xB0, 0xA1}, {0x4E9C}},
      {DecodeEUCJP, {0x8E, 0xB1}, {0xFF71}},
      {DecodeEUCJP, {0xA1, 0xDD}, {0xFF0D}},
      {DecodeEUCKR, {0xB0, 0xA1}, {0xAC00}},
      {DecodeEUCKR, {0x80, 0x41}, {0x41}},
      {DecodeEUCKR, {0xB0}, {}},
      {DecodeBig5, {0xA4, 0x40}, {0x4E00}},
      {DecodeBig5, {0xA1, 0x5A}, {}},
      {DecodeBig5, {0x88, 0x62}, {0x00CA, 0x0304}},
      {DecodeHZ, {'~', '{', '0', '!', '~', '}'}, {0x554A}},
      {DecodeHZ, {'~', '~'}, {'~'}},
      {DecodeHZ, {'a', '~', '\n', 'b', '~', 'x', 'c'}, {'a', 'b', 'c'}},
      {DecodeISO2022JP, {0x1B, '(', 'J', 0x5C}, {0x00A5}},
      {DecodeISO2022JP, {0x1B, '$', 'B', 0x30, 0x21}, {0x4E9C}},
      {DecodeISO2022JP, {'a', 0x1B, '$'}, {'a'}},
      {DecodeISO646JP, {0x41, 0x5C}, {0x41, 0x00A5}},
      {DecodeISO646CN, {0x24, 0x7E, 0x80}, {0x00A5, 0x203E, 0x20}},
      {DecodeISO2022KR, {0x1B, '$', ')', 'C', 0x0E, 0x30, 0x21, 0x0F, 'A'}, {0xAC00, 'A'}},
      {DecodeISO2022KR, {'x', 0x0E, 0x30, 0x21}, {'x'}},  // SO before the designation ends it
      {DecodeISO2022CN, {0x1B, '$', ')', 'A', 0x0E, 0x30, 0x21, 0x0F, 'A'}, {0x554A, 'A'}},
      {DecodeISO2022CN, {0x0E, 0x30, 0x21, 'x'}, {}},  // no set yet: skipped
      {DecodeCP932, {0x5C, 0x7E, 0xB1, 0x88, 0x9F}, {0x00A5, 0x203E, 0xFF71, 0x4E9C}},
      {DecodeCP932, {0xF0, 0x40}, {0xE000}},
      {DecodeCP950, {0x81, 0x40, 0x8E, 0x40, 0xFA, 0x40}, {0xEEB8, 0xE311, 0xE000}},
      {DecodeCP949, {0xA0, 0x41}, {0xC7B8}},  // lead 0xA0 holds Hangul syllables too
      {DecodeJohab, {0x88, 0x61, 0x5C}, {0xAC00, 0x20A9}},
      {DecodeJohab, {0x88, 0x41}, {0x3131}},  // initial consonant alone
      {DecodeGBK, {0xA1, 0xA4, 0xA1, 0xAA, 0x80, 0xFF}, {0x00B7, 0x2014, 0x80, 0xFF}},
      {DecodeGB12345, {0x30, 0x21, 0x41}, {0x554A}},
      {DecodeISOIR165, {0x30, 0x21, 0x41}, {0x554A, 0x41}},
      {DecodeEUCTW, {0x8E, 0xA2, 0xA1, 0xA1}, {0x4E42}},
  };
  // The loop continues after a failure, so the running index tells which row of the table went
  // wrong.
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.decoder, c.in), c.out) << "case " << i << " " << Hex(c.in);
    ++i;
  }
  // A null input counts as empty even with a length of 5: the decoder returns 0 and leaves the
  // caller's buffer null.
  std::uint16_t* buf = nullptr;
  std::uint32_t cap = 0;
  EXPECT_EQ(DecodeGBK(nullptr, 5, &buf, &cap), 0);
  EXPECT_EQ(buf, nullptr);
  // The CJK constants form an unbroken run from cpCJK_Big5_Uni to cpCJK_JOHAB_Uni, and each number
  // in it must have a decoder. The random input test loops over the same run and calls the
  // decoders without a null check.
  for (int cp = cpCJK_Big5_Uni; cp <= cpCJK_JOHAB_Uni; ++cp) EXPECT_NE(GetCJKDecoder(cp), nullptr);
  EXPECT_EQ(GetCJKDecoder(cpCJK_JOHAB_Uni + 1), nullptr);
  EXPECT_EQ(GetCJKDecoder(cp874), nullptr);
}

TEST(CJKDecoderTest, DecodersReuseAndGrowTheCallersBuffer) {
  std::uint16_t* buf = nullptr;
  std::uint32_t cap = 0;
  Bytes text(100, 'a');
  // 100 bytes at two units each plus the terminator make the expected capacity of 201.
  ASSERT_EQ(DecodeEUCTW(text.data(), 100, &buf, &cap), 100);
  EXPECT_EQ(cap, 201u);  // decoders that may write surrogate pairs reserve two units a byte
  std::uint16_t* first = buf;
  // Ten bytes fit into the 201 units already there, so the pointer and the capacity must both stay
  // unchanged. One free at the end is enough for both calls for that reason.
  ASSERT_EQ(DecodeEUCKR(text.data(), 10, &buf, &cap), 10);
  EXPECT_EQ(buf, first);  // large enough: not touched
  EXPECT_EQ(cap, 201u);
  std::free(buf);
}

TEST(CJKDecoderTest, RandomInputNeverOverrunsTheBuffer) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int cp = cpCJK_Big5_Uni; cp <= cpCJK_JOHAB_Uni; ++cp) {
    TCJKDecoder decoder = GetCJKDecoder(cp);
    for (int round = 0; round < 200; ++round) {
      // Lengths run from 1 to 40. Zero is left out because the helper treats empty input as a
      // separate case.
      Bytes in(1 + rng() % 40);
      // About a third of the bytes fall between 0x1B and 0x1E. Escape then appears roughly once in
      // twelve bytes instead of once in 256, which drives the decoders with escape sequences into
      // their different states much more often.
      for (auto& b : in) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0x1B + rng() % 4 : rng());
      Decode(decoder, in);  // checks count and terminator; sanitizers check the accesses
    }
  }
}

TEST(CJKDecoderTest, EUCJPMatchesIconv) {
  auto codes = AllPairs(0x80, 0xFF, 0xA1, 0xFE);
  // Three-byte codes start with 0x8F. Taking every third column leaves 94 * 32 = 3008 of the 8836
  // cells and still touches each row.
  for (int r = 0xA1; r <= 0xFE; ++r)
    for (int c = 0xA1; c <= 0xFE; c += 3) codes.push_back({0x8F, std::uint8_t(r), std::uint8_t(c)});
  CompareWithPeer("EUC-JP", DecodeEUCJP, codes, [](const Bytes& code, Codes& expected) {
    if (code.size() == 2 && code[0] == 0xA1 && code[1] == 0xDD) {
      expected = {0xFF0D};  // the minus sign reads as the full-width hyphen-minus
      return true;
    }
    // Must come before the range that starts at 0xF5, which would otherwise claim 0xFF as a
    // user-defined row.
    if (code.size() == 2 && code[0] == 0xFF) {
      expected.clear();
      return true;
    }
    // Ten user-defined rows of 94 cells fill the private use area from 0xE000: 0xF5 0xA1 gives
    // 0xE000, and 0xFE 0xFE gives 0xE000 + 939 = 0xE3AB.
    if (code.size() == 2 && code[0] >= 0xF5) {
      expected = {0xE000 + 94u * (code[0] - 0xF5) + (code[1] - 0xA1)};
      return true;
    }
    // The user-defined rows of the three-byte set continue right behind the two-byte ones, since
    // 0xE000 + 940 is 0xE3AC.
    if (code.size() == 3 && code[1] >= 0xF5) {
      expected = {0xE3ACu + 94u * (code[1] - 0xF5) + (code[2] - 0xA1)};
      return true;
    }
    // For 0xA9 0xB0 the first byte is dropped, and 0xB0 is then a lead byte with nothing after it,
    // so the whole text yields nothing. Rows from 0xF5 up have already returned above.
    if (code.size() == 2 && code[0] >= 0x80 && code[0] != 0x8E && code[0] != 0x8F &&
        !(InRange(code[0], 0xA1, 0xA8) || InRange(code[0], 0xB0, 0xF4))) {
      expected.clear();  // a stray byte is skipped alone; the trail byte then is a lead
      return true;
    }
    return false;
  });
}

TEST(CJKDecoderTest, EUCKRMatchesIconv) {
  // The same character is left out under its other codes too, 0x22 0x68 in ISO-2022-KR and 0xD9
  // 0xE8 in Johab, so these three exceptions belong together.
  CompareWithPeer("EUC-KR", DecodeEUCKR, AllPairs(0xA1, 0xFE, 0xA1, 0xFE), [](const Bytes& code, Codes& expected) {
    if (code[0] == 0xA2 && code[1] == 0xE8) {  // later addition to KS X 1001, not in the engine's set
      expected.clear();
      return true;
    }
    return false;
  });
}

TEST(CJKDecoderTest, EUCTWMatchesIconv) {
  // Plane 1 is tested in its two-byte form and, through the plane byte 0xA1, once more in the
  // four-byte form. The long codes use every second column, which still makes 8 * 94 * 47 = 35344
  // of them.
  auto codes = AllPairs(0xA1, 0xFE, 0xA1, 0xFE);
  for (int plane : {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xAF})
    for (int r = 0xA1; r <= 0xFE; ++r)
      for (int c = 0xA1; c <= 0xFE; c += 2) codes.push_back({0x8E, std::uint8_t(plane), std::uint8_t(r), std::uint8_t(c)});
  CompareWithPeer("EUC-TW", DecodeEUCTW, codes);
}

TEST(CJKDecoderTest, GBKMatchesIconv) {
  // The sweep deliberately includes trail bytes that form no code, such as 0x7F. With no deviation
  // given, the engine has to reject exactly the pairs that iconv rejects.
  auto codes = AllPairs(0x81, 0xFE, 0x40, 0xFE);
  for (int b = 0; b < 0x80; ++b) codes.push_back({std::uint8_t(b)});
  CompareWithPeer("GBK", DecodeGBK, codes);
}

TEST(CJKDecoderTest, CP949MatchesIconv) {
  auto codes = AllPairs(0x81, 0xFE, 0x41, 0xFE);
  CompareWithPeer("UHC", DecodeCP949, codes, [](const Bytes& code, Codes& expected) {
    // Concerns the trail bytes 0x5B to 0x60 and 0x7B to 0x80. The pair 0x81 0x5B must give nothing
    // at all, not a left bracket for its second byte.
    if (code[1] < 0x81 && !InRange(code[1], 0x41, 0x5A) && !InRange(code[1], 0x61, 0x7A)) {
      expected.clear();  // not a trail byte: the pair is skipped as a whole
      return true;
    }
    return false;
  });
}

TEST(CJKDecoderTest, CP932MatchesIconv) {
  std::vector<Bytes> codes;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // Bytes 0xA1 to 0xDF are half-width katakana that stand alone, so they are no lead bytes here
    // and are added as single codes further down. The other leads named here take no part in the
    // comparison.
    if (lead == 0xA0 || (lead >= 0xA1 && lead <= 0xDF) || lead == 0xEB || lead == 0xEC || lead == 0xEF) continue;
    for (int t = 0x40; t <= 0xFC; ++t) codes.push_back({std::uint8_t(lead), std::uint8_t(t)});
  }
  for (int b = 0xA1; b <= 0xDF; ++b) codes.push_back({std::uint8_t(b)});
  CompareWithPeer("CP932", DecodeCP932, codes, [](const Bytes& code, Codes& expected) {
    if (code.size() != 2) return false;
    // Each lead byte has 188 trail bytes, 63 from 0x40 to 0x7E and 125 from 0x80 to 0xFC. The gap
    // at 0x7F is why the upper part subtracts 0x41: 0x80 is position 63, directly after 0x7E. So
    // 0xF1 0x40 gives 0xE000 + 188 = 0xE0BC. A trail byte of 0x7F is left for iconv to judge.
    if (InRange(code[0], 0xF0, 0xF9) && code[1] != 0x7F) {
      std::uint32_t pos = code[1] < 0x7F ? code[1] - 0x40 : code[1] - 0x41;
      expected = {0xE000 + (code[0] - 0xF0) * 188u + pos};  // user-defined characters
      return true;
    }
    // JIS X 0208 characters where Microsoft's table picks other code points.
    static const std::pair<std::uint16_t, std::uint32_t> kJIS[] = {
        {0x8160, 0x301C}, {0x8161, 0x2016}, {0x8191, 0x00A2}, {0x8192, 0x00A3}, {0x81CA, 0x00AC}};
    // The two bytes are joined with the lead on top, so {0x81, 0x60} is looked up as 0x8160 and
    // must give the wave dash 0x301C.
    for (auto [sjis, u] : kJIS) {
      if ((code[0] << 8 | code[1]) == sjis) {
        expected = {u};
        return true;
      }
    }
    return false;
  });
}

TEST(CJKDecoderTest, CP950MatchesIconvAndWindowsUserArea) {
  auto codes = AllPairs(0x81, 0xFE, 0x40, 0x7E);
  // The trail bytes form two separate ranges, hence two lists. The gap from 0x7F to 0xA0 is not
  // swept.
  auto upper = AllPairs(0x81, 0xFE, 0xA1, 0xFE);
  codes.insert(codes.end(), upper.begin(), upper.end());
  CompareWithPeer("BIG5", DecodeCP950, codes, [](const Bytes& code, Codes& expected) {
    std::uint32_t lead = code[0];
    // Numbers the 63 low and 94 high trail bytes as one run of 157, so 0xA1 becomes position 63.
    std::uint32_t pos = code[1] <= 0x7E ? code[1] - 0x40 : code[1] - 0xA1 + 63;
    // The three user areas join without a gap. Leads 0xFA to 0xFE take 5 * 157 = 785 cells from
    // 0xE000 and end before 0xE311. Leads 0x8E to 0xA0 take 19 * 157 = 2983 more and end before
    // 0xEEB8, where leads 0x81 to 0x8D begin.
    if (InRange(lead, 0x81, 0x8D)) expected = {0xEEB8 + (lead - 0x81) * 157 + pos};
    else if (InRange(lead, 0x8E, 0xA0)) expected = {0xE311 + (lead - 0x8E) * 157 + pos};
    else if (InRange(lead, 0xFA, 0xFE)) expected = {0xE000 + (lead - 0xFA) * 157 + pos};
    else return false;
    return true;
  });
}

TEST(CJKDecoderTest, JohabMatchesIconv) {
  std::vector<Bytes> codes;
  for (int lead = 0x84; lead <= 0xF9; ++lead) {
    if ((lead >= 0xD4 && lead <= 0xD8) || lead == 0xDF) continue;  // no lead bytes
    for (int t = 0x31; t <= 0xFE; ++t) codes.push_back({std::uint8_t(lead), std::uint8_t(t)});
  }
  // Final consonants as Hangul Compatibility Jamo, by 5-bit final field.
  static const std::uint16_t kFinal[32] = {0,      0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136,
                                           0x3137, 0x3139, 0x313A, 0x313B, 0x313C, 0x313D, 0x313E, 0x313F,
                                           0x3140, 0x3141, 0,      0x3142, 0x3144, 0x3145, 0x3146, 0x3147,
                                           0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E, 0,      0};
  CompareWithPeer("JOHAB", DecodeJohab, codes, [](const Bytes& code, Codes& expected) {
    std::uint32_t lead = code[0], t = code[1];
    if (lead == 0xD9 && t == 0xE8) {  // later addition to KS X 1001, not in the engine's set
      expected.clear();
      return true;
    }
    // Lead bytes above 0xD3 are not built from consonant and vowel fields, so the bit split below
    // would mean nothing for them and the peer decides.
    if (!InRange(lead, 0x84, 0xD3)) return false;
    // Below the top bit a Hangul code holds three 5-bit fields for initial, medial and final. 0x88
    // 0x61 splits into 2, 3 and 1, the syllable 0xAC00. A final on its own has initial 1 and
    // medial 2: 0x84 0x42 has final field 2 and must give 0x3131. Final fields with a 0 in the
    // table are left to iconv.
    std::uint32_t ini = (lead >> 2) & 31, med = ((lead & 3) << 3) | (t >> 5), fin = t & 31;
    // A final consonant alone (initial and medial fill): iconv has no
    // character for it, the engine gives the compatibility jamo.
    if (ini == 1 && med == 2 && kFinal[fin]) {
      expected = {kFinal[fin]};
      return true;
    }
    return false;
  });
}

TEST(CJKDecoderTest, ISO2022JPMatchesIconv) {
  CompareWithPeer("ISO-2022-JP", DecodeISO2022JP, Set94Codes(), [](const Bytes& code, Codes& expected) {
    // The same minus sign as 0xA1 0xDD in EUC-JP, here without the high bits.
    if (code[0] == 0x21 && code[1] == 0x5D) {
      expected = {0xFF0D};
      return true;
    }
    return false;
  }, [](const Bytes& code) {
    // ESC $ B selects the two-byte set, and ESC ( B returns to ASCII after the code.
    return Bytes{0x1B, '$', 'B', code[0], code[1], 0x1B, '(', 'B'};
  });
  IconvPeer peer("ISO-2022-JP");
  // The second part checks the Roman set chosen by ESC ( J. It is not plain ASCII: the edge cases
  // show 0x5C reading as the yen sign there. The peer must accept each of these bytes, so a
  // refusal ends the test instead of counting as an empty result.
  for (int b = 0x20; b < 0x7F; ++b) {
    Bytes text{0x1B, '(', 'J', std::uint8_t(b)};
    Codes expected;
    ASSERT_TRUE(peer.Decode(text, expected));
    EXPECT_EQ(Decode(DecodeISO2022JP, text), expected) << b;
  }
}

TEST(CJKDecoderTest, ISO2022KRMatchesIconv) {
  std::vector<Bytes> codes;
  // Leaves out the rows 0x2D to 0x2F, 0x49 and 0x7E.
  for (const Bytes& code : Set94Codes()) {
    // Other first bytes are copied as single characters in this mode.
    if (InRange(code[0], 0x21, 0x2C) || InRange(code[0], 0x30, 0x48) || InRange(code[0], 0x4A, 0x7D)) codes.push_back(code);
  }
  CompareWithPeer("ISO-2022-KR", DecodeISO2022KR, codes, [](const Bytes& code, Codes& expected) {
    if (code[0] == 0x22 && code[1] == 0x68) {
      expected.clear();
      return true;
    }
    return false;
  }, [](const Bytes& code) {
    // The designation ESC $ ) C has to stand before the shift-out 0x0E, because a shift without it
    // ends the decoding. 0x0F shifts back to single bytes.
    return Bytes{0x1B, '$', ')', 'C', 0x0E, code[0], code[1], 0x0F};
  });
}

TEST(CJKDecoderTest, ISO2022CNMatchesIconvForEverySet) {
  const struct {
    Bytes prefix;
  } sets[] = {
      {{0x1B, '$', ')', 'A', 0x0E}},              // GB 2312
      {{0x1B, '$', ')', 'G', 0x0E}},              // CNS 11643 plane 1
      {{0x1B, '$', ')', 'E', 0x0E}},              // ISO-IR-165
      {{0x1B, '$', '*', 'H', 0x1B, 'N'}},         // plane 2 by single shift
      {{0x1B, '$', '+', 'I', 0x1B, 'O'}},         // plane 3 by single shift 3
      {{0x1B, '$', '+', 'M', 0x1B, 'O'}},         // plane 7
  };
  for (const auto& s : sets) {
    // Prefixes ending in 0x0E switch the mode until 0x0F switches it back, so the text needs that
    // byte at its end. ESC N and ESC O apply to the next character only and need no closing byte.
    bool shifted = s.prefix.back() == 0x0E;
    CompareWithPeer("ISO-2022-CN-EXT", DecodeISO2022CN, Set94Codes(), [&](const Bytes& code, Codes& expected) {
      // Byte 3 of a prefix is the letter that names the set, so this exception applies to the
      // ISO-IR-165 entry alone.
      if (s.prefix[3] == 'E' && code[0] == 0x2A && code[1] == 0x67) {
        expected = {'g'};  // GB 1988 row: every cell falls back to ISO 646-CN
        return true;
      }
      return false;
    }, [&](const Bytes& code) {
      Bytes text = s.prefix;
      text.push_back(code[0]);
      text.push_back(code[1]);
      if (shifted) text.push_back(0x0F);
      return text;
    });
  }
}

TEST(CJKDecoderTest, ISOIR165MatchesIconv) {
  // The decoder takes bare two-byte codes, so no `wrap` is passed. iconv reaches the same set
  // through ISO-2022-CN-EXT, and its text therefore carries the designation and the shifts.
  CompareWithPeer("ISO-2022-CN-EXT", DecodeISOIR165, Set94Codes(), [](const Bytes& code, Codes& expected) {
    if (code[0] == 0x2A && code[1] == 0x67) {
      expected = {'g'};
      return true;
    }
    return false;
  }, nullptr, [](const Bytes& code) {
    return Bytes{0x1B, '$', ')', 'E', 0x0E, code[0], code[1], 0x0F};
  });
}

TEST(CJKDecoderTest, Big5MatchesIconvWhereTheSetsAgree) {
  std::vector<Bytes> codes;
  for (int lead = 0x88; lead <= 0xFE; ++lead) {
    if (lead == 0x8C) continue;  // no lead byte
    for (int t = 0x40; t <= 0xFE; ++t)
      if (t <= 0x7E || t >= 0xA1) codes.push_back({std::uint8_t(lead), std::uint8_t(t)});
  }
  // Codes that stand for two characters, such as 0x88 0x62, are compared too, because the whole
  // list of code points has to match.
  CompareWithPeer("BIG5-HKSCS", DecodeBig5, codes);
}

TEST(CJKDecoderTest, HZReadsGB2312) {
  IconvPeer peer("EUC-CN");
  ASSERT_TRUE(peer.Ok());
  for (const Bytes& code : Set94Codes()) {
    if (code[0] == '~' || code[1] == '~') continue;  // escapes of HZ
    Codes expected;
    // EUC-CN is the same set with the high bit on both bytes: 0x30 0x21 is asked as 0xB0 0xA1.
    if (!peer.Decode({std::uint8_t(code[0] | 0x80), std::uint8_t(code[1] | 0x80)}, expected)) expected.clear();
    EXPECT_EQ(Decode(DecodeHZ, {'~', '{', code[0], code[1], '~', '}'}), expected) << Hex(code);
  }
}

TEST(CJKDecoderTest, GB12345HasTraditionalFormsOverGB2312) {
  // Values checked against Perl's Encode (gb12345-raw) when the table was
  // generated: simplified characters of GB 2312 become traditional ones,
  // row 0x78 holds additions, and codes GB 12345 lacks fall back to GB 2312.
  struct Case {
    Bytes in;
    Codes out;
  } cases[] = {
      {{0x30, 0x21}, {0x554A}},          // same in both
      {{0x30, 0x28}, {0x769A}},          // GB 2312 U+7691
      {{0x51, 0x6F}, {0x63DA}},          // GB 2312 U+626C
      {{0x78, 0x21}, {0x896C}},          // not in GB 2312
      {{0x21, 0x2C}, {0x2016}},          // GB 2312 fallback
      {{0x30, 0x21, 0x41}, {0x554A}},    // odd last byte dropped
      {{0x20, 0x41}, {}},                // not a code
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(DecodeGB12345, c.in), c.out) << Hex(c.in);
  IconvPeer peer("EUC-CN");
  int traditional = 0;
  // A code known to GB 2312 must give exactly one character, either its traditional form or the GB
  // 2312 one as fallback. The count of differing results shows that the table holds traditional
  // forms at all, since a decoder that always fell back would leave it at 0.
  for (const Bytes& code : Set94Codes()) {
    Codes gb, got = Decode(DecodeGB12345, code);
    peer.Decode({std::uint8_t(code[0] | 0x80), std::uint8_t(code[1] | 0x80)}, gb);
    if (!gb.empty()) {
      EXPECT_EQ(got.size(), 1u) << Hex(code);  // every GB 2312 character is readable
      if (got != gb) ++traditional;
    }
  }
  EXPECT_GT(traditional, 2000);
}

TEST(CJKDecoderTest, ISO646MatchesIconv) {
  for (auto [charset, decoder] : {std::pair{"ISO646-CN", DecodeISO646CN}, std::pair{"ISO646-JP", DecodeISO646JP}}) {
    IconvPeer peer(charset);
    ASSERT_TRUE(peer.Ok()) << charset;
    for (int b = 0; b < 0x80; ++b) {
      Codes expected;
      ASSERT_TRUE(peer.Decode({std::uint8_t(b)}, expected));
      EXPECT_EQ(Decode(decoder, {std::uint8_t(b)}), expected) << charset << " " << b;
    }
    // Bytes from 0x80 up lie outside the 7-bit sets. Both decoders turn each into a space instead
    // of dropping it, and iconv is not consulted for that.
    EXPECT_EQ(Decode(decoder, {0x80, 0xFF}), (Codes{0x20, 0x20}));
  }
}

}  // namespace codepage_test
