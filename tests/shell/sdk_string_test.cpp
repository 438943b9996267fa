/*
 * Checks the string class and its encoding conversions by building strings from explicit bytes and
 * comparing bytes, encoding and storage record. Storage pointers are compared where sharing
 * matters: equal text is not enough there, the record has to be the same one. Some expected
 * conversions are literals; others come from the iconv program, which IconvTool runs on a
 * temporary file, so the machine running the tests needs that program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/sdk/byte_utils.h"
#include "shell/sdk/sdk_string.h"
#include "test_build.h"

namespace sdk_string_test {

using shellsdk::MakeString;
using shellsdk::string;
namespace sdk = shellsdk;

namespace {
// Taken by length, not up to a zero: UTF-16 text such as 00 41 holds zero bytes.
std::string Bytes(const string& s) { return std::string(s.CString(), s.Length()); }
string S(const std::string& bytes, uint32_t encoding) {
  return MakeString(bytes.data(), bytes.size(), encoding);
}

// What the system's iconv program makes of the bytes.
std::string IconvTool(const std::string& bytes, const char* from, const char* to) {
  // A file of this process's own: test shards run side by side.
  static int calls = 0;
  const std::string in = std::string(test_build::OutputRoot()) + "/iconv-in-" +
                         std::to_string(getpid()) + "-" + std::to_string(++calls) + ".bin";
  FILE* f = std::fopen(in.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Closed before iconv starts, so the bytes are in the file and not still in the buffer.
  std::fclose(f);
  const std::string cmd = std::string("iconv -f ") + from + " -t " + to + " '" + in + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  std::remove(in.c_str());
  return out;
}
}  // namespace

TEST(ShellString, RecordLayoutAndSharing) {
  string a = S(std::string(300, 'x'), sdk::kEncodingASCII);
  EXPECT_EQ(a.PString()[0], 255);
  EXPECT_EQ(a.Storage()->capacity, 305u);
  // The text starts at an even address, which lets UTF-16 text be read as 16-bit units in place.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.CString()) % 2, 0u);
  EXPECT_EQ(a.CString()[300], 0);
  string b = a;
  EXPECT_EQ(a.Storage(), b.Storage());
  EXPECT_EQ(a.Storage()->refCount, 2);
  // Asking for a writable character separates b from the shared record first; a keeps its x, and b
  // keeps the encoding.
  b.MutableChar(0) = 'y';
  EXPECT_NE(a.Storage(), b.Storage());
  EXPECT_EQ(a[0], 'x');
  EXPECT_EQ(b[0], 'y');
  EXPECT_EQ(b.Encoding(), sdk::kEncodingASCII);
  string empty;
  EXPECT_EQ(empty[0], 0);
  EXPECT_STREQ(empty.CString(), "");
  EXPECT_EQ(empty.PString()[0], 0);
  // The conversions: the text, and its length-prefixed form a byte before.
  const char* text = b;
  const unsigned char* prefixed = b;
  EXPECT_EQ(prefixed + 1, reinterpret_cast<const unsigned char*>(text));
  EXPECT_EQ(prefixed[0], 255);
  const unsigned char* emptyPrefixed = empty;
  EXPECT_EQ(emptyPrefixed[0], 0);
}

TEST(ShellString, Cutting) {
  const string s = S("hello", sdk::kEncodingUTF8);
  EXPECT_TRUE(sdk::left(s, 0).IsEmpty());
  // A cut that keeps the whole text hands back the same record, also when 9 characters are asked
  // of 5.
  EXPECT_EQ(sdk::left(s, 5).Storage(), s.Storage());
  EXPECT_EQ(sdk::left(s, 9).Storage(), s.Storage());
  EXPECT_EQ(Bytes(sdk::left(s, 2)), "he");
  EXPECT_EQ(sdk::left(s, 2).Encoding(), sdk::kEncodingUTF8);
  EXPECT_EQ(Bytes(sdk::right(s, 3)), "llo");
  // The range runs from -2 up to 2 and is clipped at the start, which leaves positions 0 and 1.
  EXPECT_EQ(Bytes(sdk::mid(s, -2, 4)), "he");
  EXPECT_EQ(Bytes(sdk::mid(s, 1)), "ello");
  EXPECT_EQ(sdk::mid(s, 0).Storage(), s.Storage());
  EXPECT_TRUE(sdk::mid(s, 5).IsEmpty());
  EXPECT_EQ(Bytes(sdk::mid(s, 3, 10)), "lo");
  EXPECT_EQ(sdk::mid(s, 0, 5).Storage(), s.Storage());
  EXPECT_TRUE(sdk::trim(S(" \t \t", sdk::kEncodingASCII)).IsEmpty());
  EXPECT_EQ(Bytes(sdk::trim(S("\t a b \t", sdk::kEncodingASCII))), "a b");
  EXPECT_EQ(Bytes(sdk::ltrim(S("  a ", sdk::kEncodingASCII))), "a ");
  EXPECT_EQ(Bytes(sdk::rtrim(S("  a ", sdk::kEncodingASCII))), "  a");
}

TEST(ShellString, JoiningBringsEncodingsTogether) {
  const string utf8 = S("\xC3\xA9", sdk::kEncodingUTF8);
  const string ascii = S("ab", sdk::kEncodingASCII);
  const string joined = utf8 + ascii;
  // The literal is split because a and b are hex digits and would be read as part of the escape.
  EXPECT_EQ(Bytes(joined), "\xC3\xA9" "ab");
  EXPECT_EQ(joined.Encoding(), sdk::kEncodingUTF8);

  const string roman = S("\x8E", sdk::kEncodingMacRoman);  // e acute
  const string utf16 = S(std::string("\x00\x41", 2), sdk::kEncodingUTF16);
  // Neither side can take the other's bytes as they are, so both meet in UTF-16: 0x8E becomes 00
  // E9 and the A stays 00 41.
  const string mixed = roman + utf16;
  EXPECT_EQ(mixed.Encoding(), sdk::kEncodingUTF16);
  EXPECT_EQ(Bytes(mixed), std::string("\x00\xE9\x00\x41", 4));

  string grow = S("a", sdk::kEncodingASCII);
  grow += "bc";
  grow += S("d", sdk::kEncodingASCII);
  EXPECT_EQ(Bytes(grow), "abcd");
  EXPECT_EQ(grow.Encoding(), sdk::kEncodingASCII);
  EXPECT_EQ((string() + 'x').Encoding(), sdk::kEncodingASCII);
  // A byte above 0x7F is not ASCII, and a lone char says nothing of its encoding, so the result is
  // unknown.
  EXPECT_EQ((ascii + '\xE9').Encoding(), sdk::kEncodingUnknown);
  EXPECT_EQ((string() + ascii).Storage(), ascii.Storage());
}

TEST(ShellString, Comparing) {
  EXPECT_EQ(S("ABC", sdk::kEncodingASCII).Compare(S("abc", sdk::kEncodingASCII)), 0);
  EXPECT_NE(S("ABC", sdk::kEncodingASCII).CompareWithCase(S("abc", sdk::kEncodingASCII)), 0);
  EXPECT_GT(S("abc", sdk::kEncodingASCII).CompareWithCase(S("ab", sdk::kEncodingASCII)), 0);
  // Different encodings compare after conversion.
  EXPECT_EQ(S("\x8E", sdk::kEncodingMacRoman).CompareWithCase(S("\xC3\xA9", sdk::kEncodingUTF8)), 0);
  EXPECT_EQ(S("x", sdk::kEncodingASCII).CompareWithCase("x"), 0);
  EXPECT_TRUE(string().ContainsOnlyASCII());
  // Both bytes are below 0x80, but in UTF-16 they form a single 16-bit unit, not two letters.
  EXPECT_FALSE(S("ab", sdk::kEncodingUTF16).ContainsOnlyASCII());
  EXPECT_FALSE(S("\xC3\xA9", sdk::kEncodingUTF8).ContainsOnlyASCII());
}

// With false the two must fit together as they stand: ASCII yields to an encoding that keeps its
// bytes, in either order, and with UTF-16 there is no such fit. With true the answer may be a
// Unicode form to convert to, so 0 and 1280 meet in UTF-8.
TEST(ShellEncodings, CommonEncodingRules) {
  using sdk::CommonEncoding;
  EXPECT_EQ(CommonEncoding(sdk::kEncodingASCII, sdk::kEncodingUTF8, false), sdk::kEncodingUTF8);
  EXPECT_EQ(CommonEncoding(sdk::kEncodingASCII, 1280, false), 1280u);
  EXPECT_EQ(CommonEncoding(1280, sdk::kEncodingASCII, false), 1280u);
  EXPECT_EQ(CommonEncoding(sdk::kEncodingASCII, sdk::kEncodingUTF16, false), sdk::kEncodingUnknown);
  EXPECT_EQ(CommonEncoding(0, sdk::kEncodingUTF16, true), sdk::kEncodingUTF16);
  EXPECT_EQ(CommonEncoding(sdk::kEncodingUTF8, sdk::kEncodingUTF16, true), sdk::kEncodingUTF8);
  EXPECT_EQ(CommonEncoding(0, 1280, true), sdk::kEncodingUTF8);
  uint32_t base, variant, format;
  sdk::GetEncodingAttributes(sdk::kEncodingUTF16LE, &base, &variant, &format);
  EXPECT_EQ(base, 256u);
  EXPECT_EQ(format, 5u);
  sdk::GetEncodingAttributes(1280, &base, &variant, &format);
  EXPECT_EQ(base, 1280u);
  EXPECT_EQ(format, 0u);
}

TEST(ShellEncodings, IconvNames) {
  EXPECT_STREQ(sdk::IconvNameForEncoding(515), "ISO_8859-3");
  EXPECT_STREQ(sdk::IconvNameForEncoding(1047), "CP862");
  EXPECT_STREQ(sdk::IconvNameForEncoding(1285), "CP1255");
  EXPECT_STREQ(sdk::IconvNameForEncoding(2561), "CP932");
  EXPECT_STREQ(sdk::IconvNameForEncoding(0xFFFF), "UTF-8");
  EXPECT_EQ(sdk::IconvNameForEncoding(3), nullptr);
}

TEST(ShellEncodings, ConversionsAgreeWithTheIconvTool) {
  struct Case {
    uint32_t from, to;
    const char *fromName, *toName;
    std::string text;
  } cases[] = {
      {sdk::kEncodingUTF8, 1280, "UTF-8", "CP1252", "caf\xC3\xA9 \xE2\x82\xAC"},
      {sdk::kEncodingUTF8, sdk::kEncodingUTF16, "UTF-8", "UTF-16BE", "gr\xC3\xBC\xC3\x9F" "e"},
      {1282, sdk::kEncodingUTF8, "CP1251", "UTF-8", "\xcf\xf0\xe8\xe2\xe5\xf2"},
      {sdk::kEncodingUTF8, 2080, "UTF-8", "ISO-2022-JP", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {sdk::kEncodingUTF8, sdk::kEncodingUTF32, "UTF-8", "UTF-32", "a"},
  };
  // In the first case C3 A9 becomes E9 and E2 82 AC becomes 80. The tool is asked for UTF-16BE
  // because plain UTF-16 would let it add a byte order mark. ISO-2022-JP switches character sets
  // with escape sequences, and the exact comparison covers those too.
  for (const Case& c : cases) {
    const string out = sdk::ConvertEncoding(S(c.text, c.from), c.to);
    EXPECT_EQ(Bytes(out), IconvTool(c.text, c.fromName, c.toName)) << c.toName;
    EXPECT_EQ(out.Encoding(), c.to);
  }
}

TEST(ShellEncodings, AsciiMeetsEncodingsThatSpellItDifferently) {
  // The 16- and 32-bit Unicode forms and EBCDIC do not hold ASCII text as
  // its own bytes: joining converts first, and what comes out reads right.
  struct Case {
    string a, b;
    std::string text;  // the joined text in UTF-8
  } cases[] = {
      {S("ab", sdk::kEncodingASCII), S(std::string("A\0", 2), sdk::kEncodingUTF16LE), "abA"},
      {S(std::string("\0A", 2), sdk::kEncodingUTF16BE), S("ab", sdk::kEncodingASCII), "Aab"},
      {S("ab", sdk::kEncodingASCII), S(std::string("\0\0\0A", 4), 0x0E000100), "abA"},
      {S("\xC1", 3073), S("ab", sdk::kEncodingASCII), "Aab"},
  };
  for (const Case& c : cases) {
    const string joined = c.a + c.b;
    // The result is asked for its own encoding, so the test holds whichever encoding the join
    // settles on.
    const char* name = sdk::IconvNameForEncoding(joined.Encoding());
    // A null name must end the test here, since IconvTool builds its command from it.
    ASSERT_NE(name, nullptr) << c.text;
    EXPECT_EQ(IconvTool(Bytes(joined), name, "UTF-8"), c.text);
  }
  EXPECT_EQ(S("A", sdk::kEncodingASCII).Compare(S(std::string("A\0", 2), sdk::kEncodingUTF16LE)), 0);
  EXPECT_FALSE(S(std::string("A\0", 2), sdk::kEncodingUTF16LE).ContainsOnlyASCII());
  EXPECT_EQ(Bytes(sdk::ConvertEncoding(S("ab", sdk::kEncodingASCII), 3073)),
            IconvTool("ab", "US-ASCII", "CP037"));
}

TEST(ShellEncodings, InvalidBytesAndCaching) {
  // An invalid byte inside the text becomes "?"; one at the end fails.
  EXPECT_EQ(Bytes(sdk::ConvertEncoding(S("a\xFF" "b", sdk::kEncodingUTF8), 1280)), "a?b");
  EXPECT_TRUE(sdk::ConvertEncoding(S("ab\xFF", sdk::kEncodingUTF8), 1280).IsEmpty());
  // Code 3 has no iconv name, so there is nothing to convert from and the result is empty.
  EXPECT_TRUE(sdk::ConvertEncoding(S("ab", 3), sdk::kEncodingUTF8).IsEmpty());
  const string ascii = S("plain", sdk::kEncodingASCII);
  const string once = sdk::ConvertEncoding(ascii, sdk::kEncodingUTF8);
  const string twice = sdk::ConvertEncoding(ascii, sdk::kEncodingUTF8);
  EXPECT_EQ(Bytes(once), "plain");
  // The second call returns the record of the first, not just equal bytes.
  EXPECT_EQ(once.Storage(), twice.Storage());
  EXPECT_EQ(sdk::ConvertEncoding(ascii, sdk::kEncodingUnknown).Storage(), ascii.Storage());
}

TEST(ShellEncodings, WideAndUTF16Forms) {
  string w;
  const wchar_t wide[] = {L'h', L'\x20AC'};
  // The count is in characters, as the array has no closing zero; Length then counts bytes.
  w.ConstructFromWString(wide, 2);
  EXPECT_EQ(w.Length(), 4u);
  EXPECT_EQ(w.Encoding(), sdk::kEncodingUTF16);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(w.CString())[1], 0x20AC);
  const string swapped = sdk::ConvertUsc2ByteSwapped(w.Storage());
  // The euro sign is the second unit, bytes 2 and 3. Before the swap it reads as 0x20AC in the
  // machine's own order; after it, the high byte 0x20 comes first.
  EXPECT_EQ(static_cast<unsigned char>(swapped[2]), 0x20);
  EXPECT_EQ(static_cast<unsigned char>(swapped[3]), 0xAC);
  EXPECT_EQ(Bytes(sdk::UnicodeChar(0x20AC, sdk::kEncodingUTF8)), "\xE2\x82\xAC");
  EXPECT_EQ(Bytes(sdk::UnicodeChar(0xE9, 1280)), "\xE9");
  const string unknown = S("\xC3\xA9", sdk::kEncodingUnknown);
  // Bytes of unknown encoding are read as UTF-8 here: C3 A9 gives the one unit 00 E9, and the
  // source keeps its own encoding.
  EXPECT_EQ(Bytes(unknown.GetUTF16String()), std::string("\x00\xE9", 2));
  EXPECT_EQ(unknown.Encoding(), sdk::kEncodingUnknown);
  EXPECT_EQ(sdk::GetSystemEncoding(), sdk::kEncodingUTF8);
}

}  // namespace sdk_string_test
