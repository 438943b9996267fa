/*
 * Checks how PDF names and text strings are stored, converted, compared and written. Names go in
 * through several setters that bring different encodings to one stored form with a leading slash,
 * and writing then adds the escapes. String values are converted and escaped as they are written,
 * and helpers create, replace, delete, search and copy them. The tests look at raw bytes
 * throughout, because the encoding flags decide how the same input comes out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_pdf_name.h"
#include "foundation/drv_stream.h"
#include "tarvoni/document/pdf_string_value.h"

namespace pdf_name_string_test {

using namespace DOCDRV;

namespace {
std::string Written(const CPDFName& n) {
  CStream out(0);
  n.Write(out);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
}
// An empty name may have no text pointer at all, so it is tested before a string is built from it.
std::string Stored(const CPDFName& n) { return n.Text() ? std::string(n.Text(), n.Length()) : ""; }
// Builds the string byte by byte, so zero bytes and values above 0x7F can be listed as plain
// numbers.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}
} // namespace

TEST(PDFName, SettersStoreTheSlashOnce) {
  CPDFName n;
  EXPECT_EQ(n.SetName("Type", 4, false), 0);
  EXPECT_EQ(Stored(n), "/Type");
  // The word combines the length, slash included, with the encoding flags: four letters and the
  // slash give 5.
  EXPECT_EQ(n.Word(), 5u);
  EXPECT_EQ(n.SetName("/Type", 5, true), 0);
  EXPECT_EQ(Stored(n), "/Type");
  EXPECT_EQ(n.Word(), 5u | CPDFName::kPDFDoc);
  EXPECT_EQ(n.SetName("A much longer name", 18, false), 0);
  EXPECT_EQ(Stored(n), "/A much longer name");
  // A length of zero empties the name, whatever the pointer holds.
  EXPECT_EQ(n.SetName("x", 0, false), 0);
  EXPECT_TRUE(n.IsEmpty());
  EXPECT_EQ(n.Word(), 0u);

  const std::uint16_t slashA[] = {'/', 'A'};
  EXPECT_EQ(n.SetUnicode(slashA, 2), 0);
  EXPECT_EQ(Stored(n), "/A");
  // The mark FE FF announces big-endian UTF-16. 0041 is A, and the surrogate pair D83D DE00
  // becomes the four UTF-8 bytes F0 9F 98 80, so with the slash six bytes are stored.
  const std::uint8_t utf16[] = {0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00};
  EXPECT_EQ(n.SetTextString(utf16, 8), 0);
  EXPECT_EQ(Stored(n), Bytes({0x2F, 0x41, 0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(n.Word(), 6u | CPDFName::kFinalBytes);
  const std::uint8_t bomOnly[] = {0xFE, 0xFF};
  EXPECT_EQ(n.SetTextString(bomOnly, 2), 0);
  EXPECT_TRUE(n.IsEmpty());
  const std::uint8_t abc[] = {'A', 'B', 'C'};
  EXPECT_EQ(n.SetTextString(abc, 3), 0);
  EXPECT_EQ(Stored(n), "/ABC");
  // The reversed mark FF FE makes the pair E9 00 read as U+00E9, stored as C3 A9.
  const std::uint8_t le[] = {0xFF, 0xFE, 0xE9, 0x00};
  EXPECT_EQ(n.SetTextString(le, 4), 0);
  EXPECT_EQ(Stored(n), "/\xc3\xa9");
  // With false the byte E9 is converted to UTF-8; with true the bytes are taken as they are, and a
  // lone E9 is not valid UTF-8.
  EXPECT_EQ(n.SetStr("caf\xe9", false), 0);
  EXPECT_EQ(Stored(n), "/caf\xc3\xa9");
  EXPECT_TRUE(n.IsValidUTF8());
  EXPECT_EQ(n.SetStr("caf\xe9", true), 0);
  EXPECT_FALSE(n.IsValidUTF8());
}

TEST(PDFName, WrittenWithTheEscapesOfItsForm) {
  struct Case {
    const char* text;
    bool pdfDoc;
    bool finalBytes;
    const char* written;
  };
  // The same E9 is written as #C3#A9 after conversion to UTF-8 but as #E9 in the PDFDoc form,
  // where 0x80, the euro, moves to A0. Bytes taken as final still get escapes for characters such
  // as # and /, while 7F and 80 go out unchanged.
  const Case cases[] = {
      {"\xe9", false, false, "/#C3#A9"},
      {"\xe9", true, false, "/#E9"},
      {"\xc3\xa9", false, true, "/#C3#A9"},
      {"A B(1)", false, false, "/A#20B#281#29"},
      {"F1", false, false, "/F1"},
      {"\x80", true, false, "/#A0"},
      {"a#b/c", false, true, "/a#23b#2Fc"},
      {"\x7f\x80", false, true, "/\x7f\x80"},
  };
  for (const Case& c : cases) {
    CPDFName n;
    ASSERT_EQ(n.SetName(c.text, static_cast<std::uint32_t>(std::strlen(c.text)), c.pdfDoc), 0);
    // This second setter replaces the name just stored, so for these rows the final-bytes form
    // decides the output.
    if (c.finalBytes) {
      ASSERT_EQ(n.SetStr(c.text, true), 0);
    }
    EXPECT_EQ(Written(n), c.written) << c.text;
  }
  CPDFName empty;
  EXPECT_EQ(Written(empty), "/");
  CStream out(0);
  CPDFName page;
  page.SetName("Page", 4, false);
  WriteNameKey(page, "/Type", out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()), "/Type/Page");
}

TEST(PDFName, ComparesAndCopies) {
  CPDFName n;
  n.SetStr("Caf\xe9", false);
  // The text is converted like the stored name before comparing, so E9 matches the stored C3 A9,
  // and a leading slash makes no difference.
  EXPECT_EQ(n.CompareText("Caf\xe9", false), 0);
  EXPECT_EQ(n.CompareText("/Caf\xe9", false), 0);
  EXPECT_NE(n.CompareText("Cafe", false), 0);
  EXPECT_EQ(n.CompareText(nullptr, false), -1);
  CPDFName t;
  t.SetName("On", 2, false);
  EXPECT_EQ(t.CompareStr("On"), 0);
  EXPECT_EQ(t.CompareStr("/On"), 0);
  EXPECT_EQ(t.CompareStr("Off"), 1);
  EXPECT_EQ(t.CompareStr(nullptr), 1);
  // For the same pair CompareStr gives 1 and CompareText -1, so the signs of the two methods can't
  // be mixed in one ordering.
  EXPECT_EQ(t.CompareText("Off", true), -1);
  CPDFName none;
  EXPECT_EQ(none.CompareStr(nullptr), 0);
  EXPECT_EQ(none.CompareStr("A"), -1);
  CPDFName copy;
  EXPECT_EQ(n.CopyTo(copy), 0);
  EXPECT_EQ(Stored(copy), Stored(n));
  EXPECT_EQ(copy.Word(), n.Word());
  // Copying an empty name clears the target; what it held before must not survive.
  EXPECT_EQ(none.CopyTo(copy), 0);
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(StringValue, WrittenAsLiteralTextStrings) {
  CStream out(0);
  CString euro;
  ASSERT_EQ(euro.SetValue("\x80", 1, CString::kWinAnsi), 0);
  CBaseObject::TObjNumRef ref{3, 0};
  Tarvoni::WriteStringValue(euro, "/T", 2, out, nullptr, ref);
  // Writing changes the value itself: the WinAnsi euro 0x80 is now held as PDFDoc 0xA0, the byte
  // expected in the output.
  EXPECT_EQ(euro.Class(), CString::kPDFDoc);
  const std::uint16_t paren[] = {0x0028};
  CString wide;
  ASSERT_EQ(wide.SetValue(paren, 2, CString::kUnicode), 0);  // a byte count
  ASSERT_TRUE(wide.IsUnicode());
  Tarvoni::WriteStringValueAt(wide, "", 0, out, nullptr, 4);
  CString special;
  // Six bytes: a, backslash, b, closing parenthesis, carriage return and backspace. All but the
  // letters come out with a backslash.
  special.SetValue("a\\b)\r\x08", 6, CString::kRawBytes);
  Tarvoni::WriteStringValue(special, "", 0, out, nullptr, ref);
  CString empty;
  Tarvoni::WriteStringValue(empty, "/E", 2, out, nullptr, ref);
  // The four values follow each other without separators. In the UTF-16 one the escape works on
  // bytes: the mark FE FF and the high byte 00 are followed by a backslash, 5C, before the low
  // byte 28.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize()),
            Bytes({'/', 'T', 0x28, 0xA0, 0x29, 0x28, 0xFE, 0xFF, 0x00, 0x5C, 0x28, 0x29}) +
                "(a\\\\b\\)\\r\\b)/E()");
}

TEST(StringValue, SettersCreateAndDeleteValues) {
  CString* value = nullptr;
  const std::uint16_t hi[] = {'H', 'i', 0};
  // The setter takes the pointer by reference: it creates the value when there is none, and for
  // empty text deletes it and sets the pointer back to null.
  Tarvoni::SetStringW(value, hi);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Length(), 2u);
  const std::uint16_t none[] = {0};
  Tarvoni::SetStringW(value, none);
  EXPECT_EQ(value, nullptr);
  Tarvoni::SetStringA(value, "abc");
  ASSERT_NE(value, nullptr);
  Tarvoni::SetStringA(value, "");
  EXPECT_EQ(value, nullptr);
  Tarvoni::CPDFStringObj* obj = nullptr;
  Tarvoni::SetStringObjW(obj, hi);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->GetTypeCode(), 105);
  // A null text deletes the object just as an empty one does for the plain values above.
  Tarvoni::SetStringObjW(obj, nullptr);
  EXPECT_EQ(obj, nullptr);
}

TEST(StringValue, ArraysAreSearchedAndCopied) {
  Tarvoni::CStringArray a;
  CString probe;
  probe.SetValue("two", 3, 0);
  EXPECT_EQ(Tarvoni::FindStringValue(a, probe), -1);
  for (const char* t : {"one", "two", "three", "four"}) {
    auto* s = new CString;
    s->SetValue(t, static_cast<std::uint32_t>(std::strlen(t)), 0);
    // The array takes over the string, so the test never deletes it.
    a.AddOwned(s);
  }
  EXPECT_EQ(Tarvoni::FindStringValue(a, probe), 1);
  probe.SetValue("four", 4, 0);
  EXPECT_EQ(Tarvoni::FindStringValue(a, probe), 3);
  probe.SetValue("five", 4, 0);
  EXPECT_EQ(Tarvoni::FindStringValue(a, probe), -1);
  Tarvoni::CStringArray b;
  auto* old = new CString;
  old->SetValue("old", 3, 0);
  b.AddOwned(old);
  // Copying replaces what the target held: the old entry is gone and the count is 4, not 5. An
  // empty source leaves an empty target.
  EXPECT_EQ(Tarvoni::CopyStringArray(a, b), 0);
  ASSERT_EQ(b.Count(), 4);
  EXPECT_EQ(b.AllocBy(), 4);
  EXPECT_EQ(std::string(b[2]->Bytes(), b[2]->Length()), "three");
  Tarvoni::CStringArray empty;
  EXPECT_EQ(Tarvoni::CopyStringArray(empty, b), 0);
  EXPECT_EQ(b.Count(), 0);
}

}  // namespace pdf_name_string_test
