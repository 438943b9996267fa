// Type 0 fonts of imported documents: CID widths, encoding CMaps given by
// name or embedded (with usecmap parents), ToUnicode streams, and damaged
// CMaps and descendants that must not break the import.
#include <gtest/gtest.h>

#include <string>

#include "imported/imported_font_test_util.h"
#include "tarvoni/fonts/imported/pdf_type0.h"

namespace type0_fonts_test {

using namespace impfont_test;
using Tarvoni::CPDFType0;

namespace {

std::string Type0(const std::string& encoding, const std::string& extra = "") {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding " + encoding + " /DescendantFonts [5 0 R] " + extra +
         " >>";
}

std::string Descendant(const std::string& ordering, const std::string& widths) {
  return "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
         ordering + ") /Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 " + widths + " >>";
}

const char* kDescriptor = "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 -200 1000 800] >>";

std::string CMapProgram(const std::string& body, const std::string& use = "") {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + use + " " + body +
         " endcmap CMapName currentdict /CMap defineresource pop end end";
}

// Where entries of /W overlap, the first width other than /DW decides.
TEST_F(ImportedFonts, CIDWidthsComeFromBothFormsOfW) {
  Open(PageWithFont(Type0("/Identity-H"),
                    {Descendant("Identity", "/W [1 [500 600] 10 12 300 20 [700] 2 [650] 11 [1000 800] "
                                            "30 [1000] 30 31 444] /DW2 [880 -1000] "
                                            "/W2 [1 1 -900 250 880]"),
                     kDescriptor}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->IsVertical());
  ASSERT_EQ(f->LoadMaps(), 0);
  const struct {
    std::uint32_t Cid;
    float Width;
  } cases[] = {{0, 1000}, {1, 500}, {2, 600}, {3, 1000}, {10, 300}, {11, 300}, {12, 300}, {13, 1000}, {20, 700}, {21, 1000},
                 {30, 444}, {31, 444}};
  for (const auto& c : cases) EXPECT_EQ(f->WidthOf(c.Cid), c.Width) << c.Cid;
  EXPECT_EQ(f->Descendant->VertAdvanceOf(1), -900.0f);
  EXPECT_EQ(f->Descendant->VertAdvanceOf(2), -1000.0f);
  f->SetFontSize(10.0);
  double width = 0;
  // Identity ordering: CIDs are taken as Unicode.
  EXPECT_EQ(Decode(*f, std::string("\x00\x41\x00\x01", 4), &width), u"A\u0001");
  EXPECT_NEAR(width, 10.0 + 5.0, 1e-6);
}

TEST_F(ImportedFonts, IdentityVIsVerticalAndToUnicodeDecodes) {
  const std::string toUnicode = CMapProgram(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <0003> <0061> endbfrange");
  Open(PageWithFont(Type0("/Identity-V", "/ToUnicode 7 0 R"),
                    {Descendant("Japan1", ""), kDescriptor, Stream("", toUnicode)}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  // Readers of the page's text ask the font itself how it writes.
  EXPECT_TRUE(f->IsVertical());
  ASSERT_EQ(f->LoadMaps(), 0);
  EXPECT_EQ(f->GetWritingMode(), 1);
  EXPECT_EQ(Decode(*f, std::string("\x00\x01\x00\x03", 4)), u"ac");
}

TEST_F(ImportedFonts, PredefinedCMapsDecodeThroughTheUCS2Map) {
  UsePopplerCMaps();
  Open(PageWithFont(Type0("/90ms-RKSJ-H"), {Descendant("Japan1", ""), kDescriptor}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->LoadMaps(), 0);
  // "A" in one byte, then the two-byte code of hiragana a.
  EXPECT_EQ(Decode(*f, "A\x82\xa0"), u"A\u3042");
}

TEST_F(ImportedFonts, EmbeddedCMapFollowsItsParentStream) {
  UsePopplerCMaps();
  const std::string parent =
      CMapProgram("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <41> <5A> 34 endcidrange");
  const std::string child = CMapProgram("1 begincidchar <61> 66 endcidchar", "/Parent usecmap");
  Open(PageWithFont(Type0("7 0 R"),
                    {Descendant("Japan1", ""), kDescriptor,
                     Stream("/Type /CMap /CMapName /Child /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                            "/Supplement 2 >> /UseCMap 8 0 R",
                            child),
                     Stream("/Type /CMap /CMapName /Parent /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                            "/Supplement 2 >>",
                            parent)}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->LoadMaps(), 0);
  std::uint32_t cid = 0;
  EXPECT_EQ(f->CMaps().First->DecodeCode(reinterpret_cast<const std::uint8_t*>("B"), 1, cid), 1u);
  EXPECT_EQ(cid, 35u);  // from the parent's range
  f->CMaps().First->DecodeCode(reinterpret_cast<const std::uint8_t*>("a"), 1, cid);
  EXPECT_EQ(cid, 66u);  // from the child
  // Adobe-Japan1 CIDs 34 and 35 are A and B.
  EXPECT_EQ(Decode(*f, "AB"), u"AB");
}

TEST_F(ImportedFonts, DamagedType0FontsAreLoggedNotFatal) {
  const std::string loop = CMapProgram("1 begincodespacerange <00> <FF> endcodespacerange", "/Loop usecmap");
  struct TCase {
    const char* Name;
    std::string Font;
    std::vector<std::string> More;
    bool Imported;
    const char* Message;
  } cases[] = {
      {"usecmap loop", Type0("7 0 R"),
       {Descendant("Japan1", ""), kDescriptor, Stream("/Type /CMap /CMapName /Loop /UseCMap 7 0 R", loop)}, true,
       "uses itself"},
      {"no descendant", "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H >>", {}, false,
       nullptr},
      {"unknown descendant subtype", Type0("/Identity-H"),
       {"<< /Type /Font /Subtype /CIDFontType9 >>"}, false, "Unknown font format!"},
      {"damaged widths", Type0("/Identity-H"),
       {Descendant("Identity", "/W [1 [500 (x)] 2 99 0 R]"), kDescriptor}, true, "damaged"},
      {"missing CMap", Type0("/No-Such-CMap"), {Descendant("Japan1", ""), kDescriptor}, true, nullptr},
      // The CIDs of a font cannot be read without their collection.
      {"collection that is no dictionary", Type0("/Identity-H"),
       {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo 5 /FontDescriptor 6 0 R >>", kDescriptor},
       false, "Invalid value!"},
      {"no subtype", "<< /Type /Font /BaseFont /Test >>", {}, false, nullptr},
  };
  for (const TCase& c : cases) {
    engine.ErrLog().Clear();
    Open(PageWithFont(c.Font, c.More));
    DRV_FONT::IFont* f = PageFont();
    EXPECT_EQ(f != nullptr, c.Imported) << c.Name;
    if (c.Message) {
      EXPECT_TRUE(Logged(c.Message)) << c.Name;
    }
    if (f) Decode(*f, std::string("\x00\x41\x42", 3));  // decoding never fails hard
  }
}

// A /UseCMap that is neither a CMap's name nor a CMap stream is the
// identity, without a word.
TEST_F(ImportedFonts, AUseCMapThatIsNoCMapIsTheIdentity) {
  const std::string program =
      CMapProgram("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <00> <FF> 0 endcidrange");
  Open(PageWithFont(Type0("7 0 R"),
                    {Descendant("Identity", ""), kDescriptor,
                     Stream("/Type /CMap /CMapName /OneByte /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                            "/Supplement 0 >> /UseCMap 12",
                            program)}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->EncodingCMap, nullptr);
  EXPECT_EQ(f->EncodingCMap->UseCMapName, "Identity");
  EXPECT_FALSE(Logged("CMap"));
}

// Elements of /W that refer to no array are reported once, with the first
// of them, and nothing else is said of the widths read around them.
TEST_F(ImportedFonts, WidthReferencesToNoArrayAreReportedOnce) {
  Open(PageWithFont(Type0("/Identity-H"),
                    {Descendant("Identity", "/W [1 7 0 R 2 7 0 R 3 [400]]"), kDescriptor, "<< /Q 1 >>"}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->WidthOf(3), 400.0f);
  DOCDRV::CErrLog& log = engine.ErrLog();
  std::vector<std::string> messages;
  for (std::int32_t i = 0; i < log.Count(); ++i)
    if (const DOCDRV::TErrLogEntry* e = log.Entry(i); e && e->Message) messages.push_back(e->Message);
  EXPECT_EQ(messages, std::vector<std::string>{"Font contains a damaged or missing CID widths array!"});
}

TEST(CIDSystemInfo, UCS2NamesHaveALengthLimit) {
  Tarvoni::TCIDSystemInfo info{"Adobe", "Japan1", 4};
  char name[128];
  ASSERT_TRUE(info.GetUCS2Name(name));
  EXPECT_STREQ(name, "Adobe-Japan1-UCS2");
  info.Registry.assign(100, 'R');
  info.Ordering.assign(30, 'O');
  EXPECT_FALSE(info.GetUCS2Name(name));
  // Only the length limits it: an empty Registry still gives a name.
  Tarvoni::TCIDSystemInfo noRegistry{"", "Japan1", 4};
  ASSERT_TRUE(noRegistry.GetUCS2Name(name));
  EXPECT_STREQ(name, "-Japan1-UCS2");
}

} // namespace

namespace {

TEST_F(ImportedFonts, ImportFileFontsUseTheEnginesCMapFolders) {
  ASSERT_GT(engine.SetCMapDirA(kPopplerCMaps, Tarvoni::lcmRecursive), 0);  // the number of CMaps found
  Open(PageWithFont(Type0("/90ms-RKSJ-H"), {Descendant("Japan1", ""), kDescriptor}));
  Tarvoni::TImportPage* page = file->FindPage(1);
  ASSERT_NE(page, nullptr);
  DRV_FONT::IFont* f = file->Fonts().ImportFontResource(page->Resources, "/F1");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file->Fonts().ImportFontResource(page->Resources, "/F1"), f);  // imported once
  EXPECT_EQ(Decode(*f, "\x82\xa0"), u"\u3042");
}

} // namespace

namespace {

// How the font writes follows its encoding CMap, also when the file of a
// predefined one is not there to read.
TEST_F(ImportedFonts, VerticalCMapsWriteVerticallyWithOrWithoutTheirFiles) {
  const struct {
    const char* Encoding;
    bool Vertical;
  } cases[] = {{"/Identity-V", true}, {"/UniGB-UTF16-V", true}, {"/UniGB-UTF16-H", false}, {"/Identity-H", false}};
  for (bool withFiles : {false, true}) {
    if (withFiles) UsePopplerCMaps();
    for (const auto& c : cases) {
      Open(PageWithFont(Type0(c.Encoding), {Descendant("GB1", ""), kDescriptor}));
      auto* f = dynamic_cast<CPDFType0*>(PageFont());
      ASSERT_NE(f, nullptr) << c.Encoding;
      EXPECT_EQ(f->IsVertical(), c.Vertical) << c.Encoding << (withFiles ? " with" : " without") << " CMap files";
    }
  }
}

TEST_F(ImportedFonts, FormFieldsNeedAUnicodeBasedCMap) {
  UsePopplerCMaps();
  const struct {
    const char* Encoding;
    bool Usable;
  } cases[] = {{"/Identity-H", false}, {"/90ms-RKSJ-H", false}, {"/UniJIS-UCS2-H", true}};
  for (const auto& c : cases) {
    engine.ErrLog().Clear();
    Open(PageWithFont(Type0(c.Encoding), {Descendant("Japan1", ""), kDescriptor}));
    auto* f = dynamic_cast<CPDFType0*>(PageFont());
    ASSERT_NE(f, nullptr) << c.Encoding;
    EXPECT_EQ(f->LoadMetricsFont(), c.Usable) << c.Encoding;
    EXPECT_EQ(Logged("Form fields require fonts with an Unicode based cmap!"), !c.Usable) << c.Encoding;
  }
}

} // namespace

namespace {

TEST_F(ImportedFonts, CompositeTextWidthsAndUnsupportedCodes) {
  Open(PageWithFont(Type0("/Identity-H"), {Descendant("Identity", "/W [32 [250] 65 [600]]"), kDescriptor}));
  auto* f = dynamic_cast<CPDFType0*>(PageFont());
  ASSERT_NE(f, nullptr);
  f->SetFontSize(12.0);
  // A one-byte space is not a space in a two-byte encoding: no word spacing.
  const std::string codes("\x00\x20\x00\x41", 4);
  EXPECT_NEAR(f->GetCodeStringWidth(reinterpret_cast<const std::uint8_t*>(codes.data()), 4, 1.0, 2.0, 100.0),
              (250 + 600) * 0.012 + 2 * 1.0, 1e-5);  // the scale is single precision
  // A 16-bit code of the single unit 32 is: its word spacing is added before scaling.
  const std::uint16_t units[] = {0x20, 0x41, 0x0000, 0x41};
  EXPECT_NEAR(f->GetTextWidthW(units, 2, 0.0, 2.0, 50.0), (2 + 250 + 600) * 0.012 * 0.5, 1e-5);
  EXPECT_EQ(f->FindUnsupportedCharW(units, 4), 2);
  EXPECT_EQ(f->FindUnsupportedCharA(codes.data(), 4), -1);
  const std::string withNotdef("\x00\x41\x00\x00", 4);
  EXPECT_EQ(f->FindUnsupportedCharA(withNotdef.data(), 4), 2);
}

// The font-file subtype a Type 0 font reports names its descendant's kind
// of program: the outlines its dictionary gives and what its font file
// holds (the first bytes of a /FontFile3 program that claims CIDFontType0C
// or OpenType decide both).
TEST_F(ImportedFonts, DescendantsReportTheKindOfTheirProgram) {
  const std::string cff("\x01\x00\x04\x04", 4), trueType("\x00\x01\x00\x00", 4);
  const struct {
    const char* subtype;  // of the descendant
    const char* fileKey;  // none: no program
    const char* streamKeys;
    std::string data;
    std::int32_t reported;
  } cases[] = {
      {"/CIDFontType0", nullptr, "", "", 1},
      {"/CIDFontType0", "/FontFile", "/Length1 20 /Length2 0 /Length3 0", "%!PS-AdobeFont-1.0: T", 5},
      {"/CIDFontType0", "/FontFile3", "", cff, 5},
      {"/CIDFontType0", "/FontFile3", "/Subtype /Type1C", cff, 1},
      {"/CIDFontType0", "/FontFile3", "/Subtype /CIDFontType0C", cff, 1},
      {"/CIDFontType0", "/FontFile3", "/Subtype /CIDFontType0C", trueType, 4},
      {"/CIDFontType0", "/FontFile3", "/Subtype /OpenType", "OTTO", 3},
      {"/CIDFontType0", "/FontFile2", "", trueType, 5},
      {"/CIDFontType2", nullptr, "", "", 4},
      {"/CIDFontType2", "/FontFile2", "", trueType, 4},
      {"/CIDFontType2", "/FontFile2", "", "OTTO", 4},
      {"/CIDFontType2", "/FontFile3", "/Subtype /OpenType", cff, 2},
      {"/CIDFontType2", "/FontFile3", "/Subtype /OpenType", "typ1", 3},
      {"/CIDFontType2", "/FontFile3", "/Subtype /CIDFontType0C", cff, 1},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.subtype) + " " + (c.fileKey ? c.fileKey : "-") + " " + c.streamKeys;
    const std::string descendant = "<< /Type /Font /Subtype " + std::string(c.subtype) +
                                   " /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                                   "/Supplement 0 >> /FontDescriptor 6 0 R >>";
    const std::string descriptor = "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 -200 1000 800] " +
                                   std::string(c.fileKey ? std::string(c.fileKey) + " 7 0 R" : "") + " >>";
    Open(PageWithFont(Type0("/Identity-H"),
                      {descendant, descriptor, Stream(c.streamKeys, c.data + std::string(32, '\0'))}));
    auto* f = dynamic_cast<CPDFType0*>(PageFont());
    ASSERT_NE(f, nullptr) << label;
    EXPECT_EQ(f->GetFontFileSubtype(), c.reported) << label;
  }
}

} // namespace

}  // namespace type0_fonts_test
