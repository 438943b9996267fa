/*
 * Checks CString, whose text carries a class (raw bytes, WinAnsi, PDFDoc or Unicode) that decides
 * how it is converted and compared, together with the code tables behind those conversions. The
 * helpers set bytes under a chosen class and copy the results out by length, so embedded zeros
 * stay visible. The tests go from the tables through conversion, comparison and searching to
 * editing, ownership and output to a CStream. Several expected values follow from two bytes that
 * differ between encodings: the bullet is 0x95 in WinAnsi and 0x80 in PDFDoc, the euro sign 0x80
 * and 0xA0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_codetables.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"

namespace string_test {

using namespace DOCDRV;

namespace {

// Length counts 16-bit units here, so this is meant for strings of class kUnicode.
std::vector<std::uint16_t> UnitsOf(const CString& s) {
  return std::vector<std::uint16_t>(s.Units(), s.Units() + s.Length());
}

// The length comes from strlen, so text with zero bytes has to go through SetValue directly. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void SetBytesOfClass(CString& s, const char* text, std::uint32_t cls) {
  ASSERT_EQ(s.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), cls), 0);
}

// The bytes a stream holds.
std::vector<unsigned char> Content(const CStream& stream) {
  // An empty stream may have no buffer, and the null check turns that into an empty vector.
  const std::uint8_t* data = stream.GetBuffer(0);
  return data ? std::vector<unsigned char>(data, data + stream.GetSize()) : std::vector<unsigned char>{};
}

} // namespace

TEST(CodeTablesTest, WinAnsiAndPDFDocTablesAgreeWithTheirCharacters) {
  EXPECT_EQ(WinAnsiToUnicode[0x80], 0x20AC);
  // Codes without a character of their own read as the bullet, so they cannot be told apart once
  // converted.
  for (int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(WinAnsiToUnicode[b], 0x2022) << b;
  EXPECT_EQ(PDFDocToUnicode[0x80], 0x2022);
  EXPECT_EQ(PDFDocToUnicode[0xA0], 0x20AC);
  EXPECT_EQ(PDFDocToUnicode[0x7F], 0);
  EXPECT_EQ(PDFDocToUnicode[0x18], 0x02D8);
  // Every WinAnsi character that PDFDocEncoding has survives the byte
  // translation in both directions.
  for (int b = 0x20; b < 256; ++b) {
    // The first six bytes all read as the bullet and would come back as 0x95, and 0xA0 has no
    // PDFDoc counterpart. An included byte such as 0x80 goes to 0xA0, reads as 0x20AC and returns
    // to 0x80.
    if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || b == 0xA0) continue;
    int p = WinAnsiToPDFDoc[b];
    EXPECT_EQ(PDFDocToUnicode[p], WinAnsiToUnicode[b]) << std::hex << b;
    EXPECT_EQ(PDFDocToWinAnsi[p], b) << std::hex << b;
  }
  // Every row of the reverse table maps back through WinAnsiToUnicode,
  // except the soft hyphen which WinAnsi writes as a hyphen.
  for (int i = 0; i < kUnicodeToWinAnsiCount; ++i) {
    const auto& row = UnicodeToWinAnsi[i];
    if (row.Unicode == 0xAD) {
      EXPECT_EQ(row.Byte, 0x2D);
      continue;
    }
    EXPECT_EQ(WinAnsiToUnicode[row.Byte], row.Unicode) << i;
  }
}

// A byte order mark selects the order and is not stored. Without one, kBigEndian decides and
// little endian is the default, so 00 41 becomes 0x0041 with the flag and 0x4100 without it.
TEST(StringTest, SetValueReadsUTF16WithAndWithoutByteOrderMark) {
  struct Case {
    std::vector<unsigned char> in;
    std::uint32_t flags;
    std::vector<std::uint16_t> out;
  } cases[] = {
      {{0xFE, 0xFF, 0x00, 0x41}, CString::kUnicode, {0x0041}},
      {{0xFF, 0xFE, 0x41, 0x00}, CString::kUnicode, {0x0041}},
      {{0x00, 0x41}, CString::kUnicode | CString::kBigEndian, {0x0041}},
      {{0x00, 0x41}, CString::kUnicode, {0x4100}},
      {{0xFE, 0xFF, 0x00, 0x41, 0x00}, CString::kUnicode, {0x0041}},  // odd byte dropped
      {{0x41}, CString::kUnicode, {}},
  };
  for (const auto& c : cases) {
    CString s;
    ASSERT_EQ(s.SetValue(c.in.data(), static_cast<std::uint32_t>(c.in.size()), c.flags), 0);
    EXPECT_EQ(s.Class(), CString::kUnicode);
    EXPECT_EQ(UnitsOf(s), c.out);
    // Even the single-byte case, which yields no units, must provide the terminating zero.
    EXPECT_EQ(s.Units()[s.Length()], 0);
  }
}

TEST(StringTest, SetUnicodeNarrowsWhenWinAnsiHoldsEveryCharacter) {
  CString s;
  const std::uint16_t euro[] = {0x41, 0x20AC};
  ASSERT_EQ(s.SetUnicode(euro, 2), 0);
  EXPECT_EQ(s.Class(), CString::kWinAnsi);
  EXPECT_STREQ(s.Bytes(), "\x41\x80");
  const std::uint16_t nbsp[] = {0x41, 0xA0};
  ASSERT_EQ(s.SetUnicode(nbsp, 2), 0);
  // One character that cannot be narrowed keeps the whole string wide, including the A that would
  // fit.
  EXPECT_EQ(s.Class(), CString::kUnicode);
  EXPECT_EQ(UnitsOf(s), (std::vector<std::uint16_t>{0x41, 0xA0}));
}

TEST(StringTest, ToAnsiMapsMissingCharactersToQuestionMark) {
  CString s;
  const std::uint16_t text[] = {0x4E00, 0x41, 0x2122, 0xA0};
  // 0x4E00 has no WinAnsi byte, so the string stays Unicode here and ToAnsi does the real mapping.
  ASSERT_EQ(s.SetUnicode(text, 4), 0);
  s.ToAnsi();
  EXPECT_EQ(s.Class(), CString::kWinAnsi);
  EXPECT_EQ(std::string(s.Bytes(), s.Length()), "?A\x99?");
}

TEST(StringTest, ConversionsBetweenClassesRoundTrip) {
  CString s;
  SetBytesOfClass(s, "\x95\x80 x", CString::kWinAnsi);
  s.ToAltCodePage();
  EXPECT_EQ(s.Class(), CString::kPDFDoc);
  EXPECT_EQ(std::string(s.Bytes(), s.Length()), "\x80\xA0 x");
  // The class picks the table: as PDFDoc, 0x80 becomes the bullet and 0xA0 the euro sign.
  ASSERT_EQ(s.ToUnicode(), 0);
  EXPECT_EQ(UnitsOf(s), (std::vector<std::uint16_t>{0x2022, 0x20AC, 0x20, 0x78}));
  s.ToAnsi();
  EXPECT_EQ(std::string(s.Bytes(), s.Length()), "\x95\x80 x");

  SetBytesOfClass(s, "\x01\xFF", CString::kRawBytes);
  ASSERT_EQ(s.ToUnicode(), 0);
  // Raw bytes go through no table; each one becomes the unit of the same value.
  EXPECT_EQ(UnitsOf(s), (std::vector<std::uint16_t>{0x01, 0xFF}));
  s.NarrowUnicode();
  EXPECT_EQ(s.Class(), CString::kWinAnsi);
  EXPECT_EQ(std::string(s.Bytes(), s.Length()), "\x01\xFF");
}

TEST(StringTest, ToAnsiBufferFollowsWinAnsiRoundTrip) {
  CString s;
  SetBytesOfClass(s, "a\x7F\x81\xA0\x80", CString::kWinAnsi);
  char buf[16];
  // Bytes pass through Unicode and back: 0x7F and 0x81 become the bullet, 0x95, while 0xA0 has no
  // way back and turns into a question mark. The limit of 15 leaves one place in the buffer for
  // the terminator.
  EXPECT_EQ(s.ToAnsiBuffer(buf, 15), 5u);
  EXPECT_STREQ(buf, "a\x95\x95?\x80");
  EXPECT_EQ(s.ToAnsiBuffer(buf, 2), 2u);
  EXPECT_STREQ(buf, "a\x95");
  std::uint16_t wide[8];
  EXPECT_EQ(s.ToUTF16Buffer(wide, 7), 5u);
  EXPECT_EQ(wide[4], 0x20AC);
  EXPECT_EQ(wide[5], 0);
}

TEST(StringTest, CompareAcrossClasses) {
  CString pdfdoc, win, raw, wide;
  SetBytesOfClass(pdfdoc, "\x80", CString::kPDFDoc);
  SetBytesOfClass(win, "\x95", CString::kWinAnsi);
  SetBytesOfClass(raw, "\x95", CString::kRawBytes);
  const std::uint16_t bullet[] = {0x2022};
  // SetValue keeps the text wide, whereas SetUnicode would narrow a lone bullet to WinAnsi and the
  // mixed-width comparisons would not be reached.
  wide.SetValue("\x20\x22", 2, CString::kUnicode | CString::kBigEndian);
  ASSERT_EQ(UnitsOf(wide), std::vector<std::uint16_t>(bullet, bullet + 1));

  EXPECT_EQ(pdfdoc.Compare(win), 0);
  EXPECT_EQ(win.Compare(pdfdoc), 0);
  EXPECT_EQ(wide.Compare(win), 0);
  EXPECT_EQ(wide.Compare(pdfdoc), 0);
  EXPECT_EQ(win.Compare(wide), 0);
  EXPECT_EQ(win.Compare(raw), 0);       // byte against byte
  EXPECT_EQ(pdfdoc.Compare(raw), -1);   // 0x80 < 0x95
  // The operand order matters: WinAnsi accepts raw bytes on the right, but raw bytes on the left
  // refuse WinAnsi.
  EXPECT_THROW(raw.Compare(win), CDrvException);
  try {
    raw.CompareStr("x", CString::kWinAnsi);
    // Reached only when nothing was thrown, so a missing exception fails the test.
    FAIL();
  } catch (const CDrvException& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xDFFFFF97u);
  }
  EXPECT_THROW(win.CompareStr("x", 0x30000000), CDrvException);

  EXPECT_EQ(win.CompareStr("\x95", CString::kWinAnsi), 0);
  EXPECT_EQ(win.CompareStr("\x95z", CString::kWinAnsi), -1);
  EXPECT_EQ(win.CompareStr("", CString::kWinAnsi), 1);
  // A null argument is not treated as an empty string: against text it gives -1 where "" gives 1,
  // and it equals only a string that is itself empty.
  EXPECT_EQ(win.CompareStr(nullptr, CString::kWinAnsi), -1);
  CString empty;
  EXPECT_EQ(empty.CompareStr(nullptr, CString::kWinAnsi), 0);
  const std::uint16_t bulletZ[] = {0x2022, 0};
  EXPECT_EQ(win.CompareW(bulletZ), 0);
  EXPECT_EQ(pdfdoc.CompareW(bulletZ), 0);
}

TEST(StringTest, CountedComparisonsTestLengthFirst) {
  CString s;
  SetBytesOfClass(s, "abc", CString::kWinAnsi);
  // "ab" is a prefix of "abc", yet the differing counts already make the result nonzero.
  EXPECT_NE(s.CompareN("ab", 2, CString::kWinAnsi), 0);
  EXPECT_EQ(s.CompareN("abc", 3, CString::kWinAnsi), 0);
  const std::uint16_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(s.CompareNW(abc, 3), 0);
  EXPECT_NE(s.CompareNW(abc, 2), 0);
}

// After a mismatch the search does not back up in the text. In "aaab" the pattern "aab" fails on
// the third a, and the match beginning at the second a is missed. An empty pattern is found only
// in an empty text.
TEST(StringTest, ContainsFoldsAsciiAndRestartsWithoutRetry) {
  struct Case {
    const char* text;
    const char* pattern;
    bool found;
  } cases[] = {
      {"", "", true}, {"x", "", false}, {"xab", "ab", true}, {"aaab", "aab", false},
      {"Hello World", "WORLD", true}, {"abc", "abcd", false},
  };
  for (const auto& c : cases) {
    CString t, p;
    SetBytesOfClass(t, c.text, CString::kWinAnsi);
    SetBytesOfClass(p, c.pattern, CString::kWinAnsi);
    EXPECT_EQ(t.Contains(p), c.found) << c.text << " / " << c.pattern;
  }
  CString wide, pat;
  const std::uint16_t text[] = {0x20AC, 'a', 'B'};
  wide.SetUnicode(text, 3);  // narrows to WinAnsi 80 61 42
  // The literal is split because A and B are hex digits and would otherwise extend the escape.
  // Across the classes 0x80 and 0xA0 are both the euro sign, and a matches A through case folding.
  SetBytesOfClass(pat, "\xA0" "AB", CString::kPDFDoc);  // PDFDoc A0 is the euro sign
  EXPECT_TRUE(wide.Contains(pat));
}

TEST(StringTest, EditsInPlace) {
  CString s;
  SetBytesOfClass(s, "Arial,Bold", CString::kWinAnsi);
  s.SplitAtComma();
  EXPECT_EQ(std::string(s.Bytes(), s.Length()), "Arial");
  // A comma at index 0 or 1 does not split, so these strings stay whole.
  for (const char* same : {",Bold", "a,b"}) {
    SetBytesOfClass(s, same, CString::kWinAnsi);
    s.SplitAtComma();
    EXPECT_EQ(std::string(s.Bytes(), s.Length()), same);
  }
  SetBytesOfClass(s, " a\xA0 b ", CString::kPDFDoc);
  s.RemoveSpaces();
  EXPECT_EQ(std::string(s.Bytes(), s.Length()), "ab");
  EXPECT_EQ(s.Class(), CString::kPDFDoc);
  // The explicit length brings the two zeros into the string, which strlen would have cut off.
  s.SetValue("ab\0\0", 4, CString::kWinAnsi);
  s.TrimTrailingZeros();
  EXPECT_EQ(s.Length(), 2u);
  // A length beyond the current one changes nothing; Truncate never extends.
  s.Truncate(5);
  EXPECT_EQ(s.Length(), 2u);
  s.Truncate(1);
  EXPECT_STREQ(s.Bytes(), "a");
  s.SetValue("xy", 2, CString::kPDFDoc);
  s.Truncate(0);
  // Cutting to 0 does more than shorten: the data pointer becomes null and the word is reset.
  EXPECT_EQ(s.Word(), 0u);
  EXPECT_EQ(s.Data(), nullptr);
}

TEST(StringTest, CopyMoveAndByteBuffers) {
  CString a, b, c;
  const std::uint16_t text[] = {0x4E00, 0x41};
  a.SetUnicode(text, 2);
  ASSERT_EQ(a.CopyTo(b), 0);
  EXPECT_EQ(b.Compare(a), 0);
  // The copy carries the zero unit behind its two characters, so it can be read as terminated text
  // too.
  EXPECT_EQ(b.Units()[2], 0);
  b.MoveTo(c);
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(c.Word(), a.Word());

  CString bytes;
  EXPECT_EQ(bytes.SetBytes("abc", 0), 0);
  EXPECT_EQ(bytes.Data(), nullptr);
  EXPECT_EQ(bytes.SetBytes("\x00\x01\x02", 3), 3);
  CString copy;
  // Assign copies from the object into its argument, so copy is the target here.
  EXPECT_EQ(bytes.Assign(copy), 3);
  EXPECT_EQ(std::memcmp(copy.Data(), "\x00\x01\x02", 3), 0);
  ASSERT_EQ(copy.Resize(2), 0);
  EXPECT_EQ(copy.Length(), 2u);
  ASSERT_EQ(copy.Resize(0), 0);
  EXPECT_EQ(copy.Data(), nullptr);
  void* buf = std::malloc(4);
  std::uint32_t len = 4;
  // The string takes over the malloc block and clears both the pointer and the length on the
  // caller's side, which leaves one owner.
  copy.AdoptBytes(&buf, &len);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(copy.Length(), 4u);
}

TEST(StringTest, WriteUTF16BEHandsTextToStream) {
  CString s;
  s.SetValue("\x00\x41\x00\x42", 4, CString::kUnicode | CString::kBigEndian);
  CStream stream(0);
  ASSERT_EQ(stream.Append("old", 3), 3);
  // The old stream content is replaced, not extended. Two bytes of mark plus two units of two
  // bytes make 6, which also becomes the grow step, and the string is left empty.
  s.WriteUTF16BE(stream);
  EXPECT_EQ(Content(stream), (std::vector<unsigned char>{0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}));
  EXPECT_EQ(stream.GetGrowBy(), 6u);
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.Word(), 0u);

  s.SetValue("ab", 2, CString::kWinAnsi);
  // Text that is not Unicode goes out as its own bytes, with no mark and no widening.
  s.WriteUTF16BE(stream);
  EXPECT_EQ(Content(stream), (std::vector<unsigned char>{'a', 'b'}));
  EXPECT_EQ(s.Data(), nullptr);

  s.SetValue("xyz", 3, CString::kPDFDoc);
  s.MoveToStream(stream);
  EXPECT_EQ(Content(stream), (std::vector<unsigned char>{'x', 'y', 'z'}));
  EXPECT_EQ(s.Data(), nullptr);
}

}  // namespace string_test
