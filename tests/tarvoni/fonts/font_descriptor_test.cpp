// Font names parsed into family and style, standard-font names and
// substitutes, encoding and descriptor objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/pdf_object_access.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace font_descriptor_test {

namespace {

using Tarvoni::CPDFFontDescriptor;

// ParseFontName returns true when it has cut a style or separator off the name, and false when the
// family is the name as given. The style is filled in either way: Arial-Bold stays whole but still
// gets weight 700.
TEST(FontNames, ParseFontNameSeparatesFamilyAndStyle) {
  struct Case {
    const char* name;
    // FontWeight of the descriptor, where 0 means that none is given and the weight comes from the
    // name.
    float weight;
    std::uint32_t flags;
    const char* family;
    // The weight sits in the bits from 20 upward and the italic flag below them, so bold italic is
    // italic | (700u << 20). Without a weight word the value is 400.
    std::uint32_t style;
    bool separated;
  };
  const std::uint32_t italic = DRV_FONT::fsItalic;
  // The table covers a subset prefix, which is dropped, as well as styles after a comma, after a
  // hyphen and directly after the family. Flag 0x40 is the italic bit of a PDF font descriptor and
  // makes Helvetica italic though its name has no style word.
  const Case cases[] = {
      {"ABCDEF+Arial,BoldItalic", 0, 0, "Arial", italic | (700u << 20), true},
      {"ArialBold", 0, 0, "Arial", 700u << 20, true},
      {"Arial-Bold", 0, 0, "Arial-Bold", 700u << 20, false},
      {"FooExtraBold", 0, 0, "Foo", 800u << 20, true},
      {"FooSemiBold", 0, 0, "Foo", 600u << 20, true},
      {"FooUltraLight", 0, 0, "Foo", 200u << 20, true},
      {"Arial,Italic", 0, 0, "Arial", italic | (400u << 20), true},
      {"Arial-Italic", 0, 0, "Arial", italic | (400u << 20), true},
      {"ArialItalic", 0, 0, "Arial", italic | (400u << 20), true},
      {"ArialBold", 600, 0, "ArialBold", 600u << 20, false},  // the descriptor's weight wins
      {"Helvetica", 0, 0x40, "Helvetica", italic | (400u << 20), false},
      {"Bold", 0, 0, "Bold", 700u << 20, false},  // style words only: the name stays the family
      {",Bold", 0, 0, "", 700u << 20, true},
  };
  for (const Case& c : cases) {
    // A new descriptor for each case, so that weight and flags don't carry over from the one
    // before.
    CPDFFontDescriptor desc;
    desc.FontWeight = c.weight;
    desc.Flags = c.flags;
    // Filled beforehand, so a call that returned false without writing the family would be
    // noticed.
    char family[128] = "unchanged";
    std::uint32_t style = 0;
    EXPECT_EQ(
        desc.ParseFontName(c.name, static_cast<std::uint32_t>(std::strlen(c.name)), family, style),
        c.separated)
        << c.name;
    EXPECT_STREQ(family, c.family) << c.name;
    EXPECT_EQ(style, c.style) << c.name;
  }
}

// The family buffer holds 128 bytes, so 127 characters and the terminator fit. The 200 characters
// are cut to that length both when the whole name is the family and when the part before a comma
// is.
TEST(FontNames, LongNamesGiveAFamilyOf127Characters) {
  const std::string name(200, 'x');
  CPDFFontDescriptor desc;
  char family[128];
  std::uint32_t style = 0;
  desc.ParseFontName(name.c_str(), static_cast<std::uint32_t>(name.size()), family, style);
  EXPECT_EQ(std::strlen(family), 127u);
  const std::string commaName = name + ",Bold";
  desc.ParseFontName(commaName.c_str(), static_cast<std::uint32_t>(commaName.size()), family,
                     style);
  EXPECT_EQ(std::strlen(family), 127u);
  // A null family pointer is accepted, and the call then returns false.
  EXPECT_FALSE(
      desc.ParseFontName(name.c_str(), static_cast<std::uint32_t>(name.size()), nullptr, style));
}

// The indexes run from 0 to 13, with Courier from 0, Helvetica from 4, Times from 8, then Symbol
// and ZapfDingbats. Within the first three families bold adds 1 and italic adds 2, so Arial,Bold
// is 4 + 1 = 5. The leading slash is optional, but case counts: /arial gives -1.
TEST(FontNames, StandardFontNamesAndAliases) {
  auto index = [](const char* name) {
    return Tarvoni::StdFontIndexFromName(name, static_cast<std::uint32_t>(std::strlen(name)));
  };
  EXPECT_EQ(index("/Arial,Bold"), 5);
  EXPECT_EQ(index("Times-Roman"), 8);
  EXPECT_EQ(index("/TimesNewRoman,BoldItalic"), 11);
  EXPECT_EQ(index("/ZapfDingbats"), 13);
  EXPECT_EQ(index("/arial"), -1);
  EXPECT_EQ(index("/Helvetica-Narrow"), -1);
  EXPECT_EQ(index("/"), -1);
  EXPECT_STREQ(Tarvoni::GetStdFontName(3), "Courier-BoldOblique");
  // 14 is one past the last name and gives null.
  EXPECT_EQ(Tarvoni::GetStdFontName(14), nullptr);
}

// Unlike StdFontIndexFromName, which answers -1 for an unknown name, the substitute falls back to
// a usable index. A recognised family gives the base and its style the offset: CourierNewItalic is
// 0 + 2, and Arial,BoldItalic is 4 + 3.
TEST(FontNames, SubstitutesForFontsWithoutProgram) {
  auto substitute = [](const char* name, std::uint32_t flags) {
    CPDFFontDescriptor desc;
    desc.Flags = flags;
    return Tarvoni::GetStdFontSubstitute(name, static_cast<std::uint32_t>(std::strlen(name)),
                                         &desc);
  };
  EXPECT_EQ(substitute("/TimesNewRoman,Bold", 0), 9);
  EXPECT_EQ(substitute("Arial,BoldItalic", 0), 7);
  EXPECT_EQ(substitute("ZapfDingbats", 0), 13);
  EXPECT_EQ(substitute("Helvetica-Bold", 0), 5);
  EXPECT_EQ(substitute("CourierNewItalic", 0), 2);
  // Symbol has no bold variant, so the style is ignored.
  EXPECT_EQ(substitute("Symbol,Bold", 0), 12);
  // For an unknown name the descriptor flags choose: fixed pitch leads to Courier, and italic adds
  // 2.
  EXPECT_EQ(substitute("Unknown", Tarvoni::fdFixedPitch | Tarvoni::fdItalic), 2);
  EXPECT_EQ(substitute("Unknown", Tarvoni::fdSerif), 8);
  EXPECT_EQ(substitute("", 0), 4);
  // With neither name nor descriptor the result is 4, Helvetica, as for an empty name.
  EXPECT_EQ(Tarvoni::GetStdFontSubstitute(nullptr, 0, nullptr), 4);
}

TEST(FontEncoding, DifferencesAndNotDefCodes) {
  Tarvoni::CPDFEncoding encoding;
  EXPECT_TRUE(encoding.IsNotDefCode(0));
  EXPECT_FALSE(encoding.IsNotDefCode(65));
  // Looks only at the Differences, which are still empty, whereas IsNotDefCode also takes the base
  // encoding into account and so reports code 0.
  EXPECT_FALSE(encoding.IsNotDefDifference(0));
  EXPECT_EQ(encoding.GetCodePage(), 63);
  encoding.BaseEncoding = Tarvoni::beMacRoman;
  EXPECT_EQ(encoding.GetCodePage(), 62);
  encoding.HasDifferences = true;
  // A run gives its first code and then names for consecutive codes: 32 is /space and 33 is
  // /.notdef.
  encoding.Differences.push_back({32, {"/space", "/.notdef"}});
  encoding.Differences.push_back({65, {"/A"}});
  EXPECT_TRUE(encoding.IsNotDefDifference(33));
  EXPECT_TRUE(encoding.IsNotDefCode(33));
  EXPECT_TRUE(encoding.IsNotDefCode(0));  // no run covers it
  EXPECT_FALSE(encoding.IsNotDefCode(65));
  // Returns 1 when a run covers the code and its name was replaced. Code 66 lies just past the run
  // at 65, so that call returns 0 and adds nothing, as the written object below shows.
  EXPECT_EQ(encoding.SetDifferenceName(65, "Aring"), 1);
  EXPECT_EQ(encoding.SetDifferenceName(66, "B"), 0);
  std::string name;
  EXPECT_EQ(encoding.GetDifferenceName(65, name), 1);
  // The name was set without a slash but is kept with one, like the other names in the runs.
  EXPECT_EQ(name, "/Aring");

  Tarvoni::CPDF pdf;
  // No file is created in this test, so the cross-reference table is set up by hand before an
  // object is written.
  pdf.Doc().XRef.reset(new Tarvoni::CPDFXRef());
  pdf.Doc().XRef->Grow(8, 1);
  encoding.SetObjNum(3);
  DOCDRV::CStream out(256);
  encoding.WriteObject(pdf, out);
  const std::string bytes(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  EXPECT_EQ(bytes,
            "3 0 obj\r<</Type/Encoding/BaseEncoding/MacRomanEncoding/Differences[32/space/.notdef "
            "65/Aring]>>\rendobj\r");
  encoding.WriteObject(pdf, out);  // once only
  EXPECT_EQ(out.GetSize(), bytes.size());
}

// Keys that a font descriptor must have are written even when their value is 0, such as CapHeight
// and StemV. Optional ones that were not set, such as the weight and the family, are left out.
TEST(FontDescriptorObject, WritesAlwaysPresentKeysAndSkipsZeros) {
  Tarvoni::CPDF pdf;
  pdf.Doc().XRef.reset(new Tarvoni::CPDFXRef());
  pdf.Doc().XRef->Grow(8, 1);
  CPDFFontDescriptor desc;
  desc.SetObjNum(4);
  // The number sign starts a hex escape in a PDF name, so it is itself written as #23.
  desc.FontName = "/My#Font";
  desc.Flags = 32;
  desc.Ascent = 700;
  // This value is exact in binary, so the text must be -200.5 with no rounding digits.
  desc.Descent = -200.5f;
  DOCDRV::CStream out(512);
  desc.WriteObject(pdf, out);
  const std::string bytes(reinterpret_cast<const char*>(out.GetBuffer(0)), out.GetSize());
  EXPECT_EQ(bytes,
            "4 0 obj\r<</Type/FontDescriptor/FontName/My#23Font/Flags 32/FontBBox[0 0 0 0]/Ascent "
            "700/CapHeight 0"
            "/Descent -200.5/StemV 0/ItalicAngle 0>>\rendobj\r");
  // C3 opens a two-byte UTF-8 sequence and nothing follows it, so CheckFontName replaces the whole
  // name. C3 A9 is a complete character, and that name stays.
  desc.FontName = "/Bad\xC3";
  desc.CheckFontName();
  EXPECT_EQ(desc.FontName, "/UnknownFont");
  desc.FontName = "/Caf\xC3\xA9";
  desc.CheckFontName();
  EXPECT_EQ(desc.FontName, "/Caf\xC3\xA9");
}

}  // namespace

namespace {

// A TrueType font dictionary around a descriptor with an embedded program:
// the descriptor and font-file writers in a whole document.
class CEmbeddedTestFont : public DRV_FONT::IFont {
 public:
  // The descriptor is only pointed to, not owned, and must live until the document has been
  // written.
  explicit CEmbeddedTestFont(CPDFFontDescriptor* descriptor)
      : IFont(0, DRV_FONT::fokTrueType), m_Desc(descriptor) {}
  // Takes numbers for the font and then for its descriptor, and returns the next free one. A font
  // that is unused or already numbered returns next unchanged, so repeated calls use up no
  // numbers. The descriptor must have its number before WriteFontObject prints the reference to
  // it.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override {
    if (IsNumbered() || !IsUsed()) return next;
    next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
    return m_Desc->AssignObjNumbers(next, mark, numberPass);
  }
  void WriteFontObject(Tarvoni::IObjectWriter& pdf, DOCDRV::CStream& out) override {
    if (IsWritten()) return;
    // Marked before anything is written, so a second call adds no duplicate object.
    SetWritten();
    // The header also opens the dictionary, which is why the text below starts with a key and yet
    // ends with >>.
    pdf.WriteObjHeader(out, GetObjNum(), 0);
    // The fixed text has 139 characters, so a reference of up to ten digits and the terminator
    // still fit.
    char dict[160];
    std::snprintf(
        dict, sizeof(dict),
        "/Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 65/LastChar 65/Widths[684]"
        "/Encoding/WinAnsiEncoding/FontDescriptor %d 0 R>>\rendobj\r",
        m_Desc->GetObjNum());
    out.Write(dict, static_cast<std::uint32_t>(std::strlen(dict)));
    // The descriptor is written from here, right after the endobj of the font, and so follows it
    // in the file.
    m_Desc->WriteObject(pdf, out);
  }
  void LoadForEditing() override {}
  void CloseFontFile() override {}
  void UseFullEncoding() override {}
  std::int32_t CompleteEncoding() override { return 0; }
  std::int32_t InitSpaceWidth() override { return 0; }
  bool HasNameKey(std::int32_t, std::uint32_t) const override { return false; }
  const char* GetBaseFontName() const override { return "DejaVuSans"; }
  // Must equal the length of the name returned above, ten characters.
  std::uint32_t GetBaseFontNameLength() const override { return 10; }
  Tarvoni::CPDFFontDescriptor* GetFontDescriptor() const override { return m_Desc; }
  std::int32_t GetFontFileSubtype() const override { return DRV_FONT::ffsNoSubtype; }
  const char* GetDescriptorFontName() const override { return "DejaVuSans"; }
  std::int32_t GetFontType() const override { return DRV_FONT::ftTrueType; }
  std::uint32_t GetDescriptorFlags() const override { return 32; }
  const char* GetPostScriptName() const override { return "DejaVuSans"; }
  bool IsFontFileOpen() const override { return false; }
  void SetEncoding(Tarvoni::CPDFEncoding*, bool) override {}
  bool OpenFontFile() override { return true; }
  void ResetRenderState() override {}

 private:
  CPDFFontDescriptor* m_Desc;
};

// Puts a real TrueType program into a one-page document, writes it to disk and lets qpdf, pdffonts
// and pdftotext read it, so the writers are checked by programs that share no code with them.
TEST(FontDescriptorObject, EmbeddedProgramPassesQpdfAndIsListedAsEmbedded) {
  const char* const path = test_fonts::FontFile("DejaVu Sans:style=Book");
  std::FILE* file = std::fopen(path, "rb");
  ASSERT_INSTALLED(file != nullptr, "fonts-dejavu-core");
  std::string program;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) program.append(buffer, n);
  std::fclose(file);

  Tarvoni::CPDF pdf;
  Tarvoni::CPDFFontFile fontFile;
  fontFile.FileKind = Tarvoni::CPDFFontFile::fkTrueType;
  // Length1 is the length of the program before any compression, so it is set from the bytes that
  // were read.
  fontFile.Length1 = static_cast<std::int32_t>(program.size());
  fontFile.Write(program.data(), static_cast<std::uint32_t>(program.size()));
  CPDFFontDescriptor desc;
  desc.FontName = "/DejaVuSans";
  desc.Flags = Tarvoni::fdNonsymbolic;
  // Left, bottom, right and top, in thousandths of the font size like the other measures here.
  desc.FontBBox[0] = -1021;
  desc.FontBBox[1] = -463;
  desc.FontBBox[2] = 1793;
  desc.FontBBox[3] = 1232;
  desc.Ascent = 760;
  desc.Descent = -240;
  desc.CapHeight = 729;
  desc.StemV = 87;
  desc.FontFile = &fontFile;
  const char family[] = "DejaVu Sans";
  // sizeof counts the terminator, which must not become part of the family string.
  ASSERT_EQ(desc.FontFamily.SetValue(family, sizeof(family) - 1, 0), 0);
  CEmbeddedTestFont font(&desc);

  Tarvoni::CPDFPage* page = pdf.AppendPage();
  page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 200, 200});
  // The page must list the font among its resources, because the content below selects it by the
  // name that CurrentName returns.
  page->AddResource(&font);
  ASSERT_EQ(page->BeginContent(pdf, 256), 0);
  // Draws the letter A, code 65, the only one for which the font dictionary gives a width. At 50,
  // 100 with size 24 it lies well inside the 200 by 200 page.
  const std::string content =
      std::string("BT ") + Tarvoni::CurrentName(&font) + " 24 Tf 50 100 Td (A) Tj ET\n";
  page->CurrentStream()->Write(content.data(), static_cast<std::uint32_t>(content.size()));
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  const std::string file_path = std::string(test_build::OutputRoot()) + "/descriptor_embedded.pdf";
  std::FILE* written = std::fopen(file_path.c_str(), "wb");
  ASSERT_NE(written, nullptr);
  std::fwrite(out.GetBuffer(0), 1, out.GetSize(), written);
  std::fclose(written);

  // Error output is merged into the result, so when a tool is missing or complains, its message
  // appears in the failed check. The exit status is not used, and if popen fails the result is
  // empty.
  auto run = [](const std::string& command) {
    std::string result;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[4096];
    std::size_t k;
    while (p && (k = std::fread(buf, 1, sizeof(buf), p)) > 0) result.append(buf, k);
    if (p) pclose(p);
    return result;
  };
  const std::string check = run("qpdf --check '" + file_path + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  const std::string fonts = run("pdffonts '" + file_path + "'");
  // The match includes the column spacing of pdffonts. The yes is its column for embedded; the two
  // that follow, for subset and Unicode map, are no, as the whole program is embedded and no
  // ToUnicode map is written.
  EXPECT_NE(
      fonts.find(
          "DejaVuSans                           TrueType          WinAnsi          yes no  no"),
      std::string::npos)
      << fonts;
  // The dash sends the extracted text to standard output, where run can collect it.
  EXPECT_NE(run("pdftotext '" + file_path + "' -").find("A"), std::string::npos);
}

}  // namespace

}  // namespace font_descriptor_test
