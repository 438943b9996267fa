// Separation information of pages: shared dictionaries per colorant, the
// pages they list, and the queries.
#include <gtest/gtest.h>

#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace separation_info_test {

using namespace engineobj_test;
using namespace Tarvoni;

namespace {

// Attaches separation information to pages and checks the dictionaries that end up in the file. A
// test creates spot colour spaces, opens a page and calls SetSeparationInfo, which enters the page
// in the dictionary for the colorant of that space; GetSeparationInfo and DeleteSeparationInfo
// then act on the open page. Pages share a dictionary by colorant name, not by colour space
// handle. The file must be closed before its bytes are searched or handed to other tools.
constexpr std::int32_t kNoOpenPage = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100);
constexpr std::int32_t kInvalidHandle = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after the last hit, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SeparationInfo, PagesOfOneColorantShareADictionary) {
  IPDF* pdf = NewPDF();
  const std::string path = TmpPath("separation_info.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  const std::int32_t a = pdf->CreateSeparationCS("Spot", esDeviceCMYK, -1, 0xFF000000u);
  // The name matches the first space but the alternate space and colour differ, which shows that
  // the name alone decides about sharing.
  const std::int32_t b = pdf->CreateSeparationCS("Spot", esDeviceRGB, -1, 0x0000FFu);
  const std::int32_t other = pdf->CreateSeparationCS("Other", esDeviceGray, -1, 0);
  const char* two[] = {"Spot", "Other"};
  const std::int32_t devicen = pdf->CreateDeviceNColorSpace(two, 2, "{ pop pop 0 }", esDeviceGray, 0);
  ASSERT_GE(devicen, 0);
  // No page has been appended yet, so there is nothing to attach the information to.
  EXPECT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(a)), kNoOpenPage);

  ASSERT_EQ(Append(pdf), 1);
  // Both variables start with values the call must overwrite, so the checks below show that they
  // are set even when the page has no information.
  const char* colorant = "x";
  std::int32_t kind = -1;
  EXPECT_EQ(pdf->GetSeparationInfo(&colorant, &kind), 1);  // none yet: no error
  EXPECT_EQ(colorant, nullptr);
  EXPECT_EQ(kind, esSeparation);
  // A DeviceN space with two colorants is refused, as the dictionary names a single device
  // colorant.
  EXPECT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(devicen)), kInvalidHandle);
  EXPECT_EQ(pdf->SetSeparationInfo(99), kInvalidHandle);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(a)), 0);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(a)), 0);  // the page is listed once
  EXPECT_EQ(pdf->GetSeparationInfo(&colorant, &kind), 0);
  EXPECT_STREQ(colorant, "Spot");
  EXPECT_EQ(kind, esSeparation);
  ASSERT_EQ(EndPage(pdf), 1);

  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(b)), 0);  // same colorant, same dictionary
  ASSERT_EQ(EndPage(pdf), 1);

  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(a)), 0);
  // With false the call affects the open page only; the dictionary itself stays because pages 1
  // and 2 still use it.
  ASSERT_EQ(pdf->DeleteSeparationInfo(false), 0);  // page 3 leaves the dictionary
  EXPECT_EQ(pdf->GetSeparationInfo(&colorant, &kind), 1);
  ASSERT_EQ(EndPage(pdf), 1);

  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(other)), 0);
  ASSERT_EQ(EndPage(pdf), 1);

  auto* engine = dynamic_cast<CPDF*>(pdf);
  ASSERT_NE(engine, nullptr);
  // Four calls with three different spaces leave two dictionaries, one for Spot and one for Other.
  EXPECT_EQ(engine->SeparationInfos().size(), 2u);
  // Made from a space, not attached to a page.
  const std::int32_t made = pdf->CreateSeparationInfo(static_cast<std::uint32_t>(a));
  // Indices 0 and 1 belong to Spot and Other, so the new one gets 2. The Spot dictionary already
  // used by pages is not returned, but a second call with the same space gives 2 again.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(pdf->CreateSeparationInfo(static_cast<std::uint32_t>(a)), made);
  EXPECT_EQ(pdf->CreateSeparationInfo(static_cast<std::uint32_t>(devicen)), kInvalidHandle);
  const char* one[] = {"Solo"};
  // A DeviceN space with one colorant is accepted, unlike the one with two. The empty program
  // hands its single input on as the gray value.
  const std::int32_t solo = pdf->CreateDeviceNColorSpace(one, 1, "{ }", esDeviceGray, 0);
  EXPECT_EQ(pdf->CreateSeparationInfo(static_cast<std::uint32_t>(solo)), 3);

  ASSERT_EQ(CloseFile(pdf), 1);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  DeletePDF(pdf);

  const std::string raw = ReadFile(path);
  // The trailing space restricts the search to page entries that refer to a dictionary: pages 1, 2
  // and 4 have one, page 3 lost its own.
  EXPECT_EQ(Count(raw, "/SeparationInfo "), 3u);
  const std::size_t spot = raw.find("/DeviceColorant/Spot/Pages[");
  ASSERT_NE(spot, std::string::npos);
  // The search text is 27 characters long, so the substring holds just what stands between the
  // brackets, and every " R" in it ends one page reference.
  const std::string pages = raw.substr(spot + 27, raw.find(']', spot) - spot - 27);
  EXPECT_EQ(Count(pages, " R"), 2u) << pages;  // pages 1 and 2, not 3
  EXPECT_NE(raw.find("/DeviceColorant/Other/Pages["), std::string::npos);
  EXPECT_EQ(raw.find("/ColorSpace 1"), std::string::npos);
}

// A dictionary made from a colour space and then attached to a page names
// the colorant and the pages only.
TEST(SeparationInfo, DictionaryMadeFromASpaceNamesNoColourSpace) {
  IPDF* pdf = NewPDF();
  const std::string path = TmpPath("separation_info_created.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  SetCompressionLevel(pdf, 0);
  const std::int32_t yellow = pdf->CreateSeparationCS("Yellow", esDeviceCMYK, 0, 0x0000FF00u);
  ASSERT_GE(yellow, 0);
  // This 0 is the index of the first dictionary, whereas the 0 from SetSeparationInfo below means
  // success.
  EXPECT_EQ(pdf->CreateSeparationInfo(static_cast<std::uint32_t>(yellow)), 0);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(yellow)), 0);
  const char* colorant = nullptr;
  std::int32_t kind = -1;
  EXPECT_EQ(pdf->GetSeparationInfo(&colorant, &kind), 0);
  EXPECT_EQ(kind, esSeparation);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  // The keys are printed sorted, so the order in which they were written does not matter and an
  // additional key would show up.
  const std::string info = test_tools::RunTool(
      "/usr/bin/python3 -c \"import sys, pikepdf; f = pikepdf.open(sys.argv[1]); d = f.pages[0].obj.SeparationInfo; "
      "print(sorted(d.keys()), d.DeviceColorant)\" '" + path + "'");
  EXPECT_EQ(info, "['/DeviceColorant', '/Pages'] /Yellow\n");
}

TEST(SeparationInfo, DeletingForAllPagesDropsEveryDictionary) {
  IPDF* pdf = NewPDF();
  const std::string path = TmpPath("separation_info_deleted.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  const std::int32_t a = pdf->CreateSeparationCS("Spot", esDeviceCMYK, -1, 0xFF000000u);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(a)), 0);
  ASSERT_EQ(EndPage(pdf), 1);
  // Deleting for the current page needs an open page; deleting for all pages, as in the next call,
  // does not.
  EXPECT_EQ(pdf->DeleteSeparationInfo(false), kNoOpenPage);
  ASSERT_EQ(pdf->DeleteSeparationInfo(true), 0);
  // A page added after the deletion must not bring a dictionary back.
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  DeletePDF(pdf);
  EXPECT_EQ(ReadFile(path).find("/SeparationInfo"), std::string::npos);
}

TEST(SeparationInfo, ATemplateInsideAPageSetsThePagesDictionaryButCannotAskForIt) {
  IPDF* pdf = NewPDF();
  const std::string path = TmpPath("separation_info_template.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  const std::int32_t spot = pdf->CreateSeparationCS("Spot", esDeviceCMYK, -1, 0xFF000000u);
  // The empty first page makes the target page 2, so a reference to the wrong page would be
  // noticed.
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_GE(pdf->BeginTemplate(100, 100), 0);
  ASSERT_EQ(pdf->SetSeparationInfo(static_cast<std::uint32_t>(spot)), 0);  // for page 2
  const char* colorant = "x";
  std::int32_t kind = -1;
  // The query looks at the open object itself, while setting the information went through to the
  // page around the template.
  EXPECT_EQ(pdf->GetSeparationInfo(&colorant, &kind), kNoOpenPage) << "the open object is a template";
  ASSERT_GE(pdf->EndTemplate(), 0);
  // With the template closed, the page is the open object again and shows what was set inside it.
  EXPECT_EQ(pdf->GetSeparationInfo(&colorant, &kind), 0);
  EXPECT_STREQ(colorant, "Spot");
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  DeletePDF(pdf);
  const std::string raw = ReadFile(path);
  EXPECT_EQ(Count(raw, "/SeparationInfo "), 1u);
  // The dictionary lists page 2 alone, as qpdf numbers the pages.
  const std::string pages = RunTool("qpdf --show-pages '" + path + "'");
  // Takes the object reference that qpdf prints for the second page and expects it as the sole
  // entry between the brackets.
  const std::string second = Between(pages, "page 2: ", "\n");
  ASSERT_FALSE(second.empty()) << pages;
  EXPECT_NE(raw.find("/DeviceColorant/Spot/Pages[" + second + "]"), std::string::npos) << pages;
}

} // namespace

}  // namespace separation_info_test
