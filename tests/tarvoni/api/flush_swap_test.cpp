// Pages written before the document is closed, the swap file, and the
// small operations of the engine object that need no document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "render_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/drv_color_management.h"
#include "test_requirements.h"
#include "font_files.h"

namespace flush_swap_test {

using namespace engineobj_test;

namespace {

constexpr std::uint32_t fpfDefault = 0, fpfExclLastPage = 2;
constexpr std::int32_t pfDIN_A4 = 1, pfDIN_A5 = 2, pfUS_Letter = 19;
constexpr std::int32_t fmFill = 0;
constexpr std::uint32_t kPageWrittenEarly = 0xF7FFFF98u;  // "Invalid page number!"

// The format of page n (1-based) in the flushed documents: A4, A5, Letter in turn.
std::int32_t FormatOf(std::int32_t n) {
  const std::int32_t formats[3] = {pfDIN_A4, pfDIN_A5, pfUS_Letter};
  return formats[(n - 1) % 3];
}
std::string SizeOf(std::int32_t n) {
  const char* sizes[3] = {"595 x 842 pts (A4)", "419 x 595 pts", "612 x 792 pts (letter)"};
  return sizes[(n - 1) % 3];
}

std::int32_t AppendDrawnPage(Tarvoni::IPDF* pdf, std::int32_t n) {
  if (Tarvoni::SetPageFormat(pdf, FormatOf(n)) != 1 || Tarvoni::Append(pdf) != 1) return 0;
  if (n == 1 || n == 13) {
    // A resource shared by a page written early and a page written at the close.
    auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
    Tarvoni::TPDFExtGState gs;
    Tarvoni::CPDF::InitExtGState(gs);
    gs.FillAlpha = 0.5f;
    engine->OpenPage()->AddResource(engine->FindOrCreateExtGState(gs));
  }
  // A bar whose length tells the pages apart.
  return Tarvoni::Rectangle(pdf, 10, 10, 10.0 * n, 10, fmFill);
}

std::size_t CountPageObjects(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find("/Type/Page/"); at != std::string::npos; at = bytes.find("/Type/Page/", at + 1))
    ++count;
  return count;
}

std::size_t TempFilesIn(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") ++count;
  return count;
}

} // namespace

// 25 pages written in three rounds: every page ends up in the file once, in
// order, with its own content, under a page tree of three leaves.
TEST(FlushPages, PagesWrittenEarlyKeepTheirPlaceAndContent) {
  const std::string path = TmpPath("engineobj_flush.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  for (std::int32_t n = 1; n <= 5; ++n) {
    ASSERT_EQ(AppendDrawnPage(pdf, n), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  ASSERT_EQ(Tarvoni::FlushPages(pdf, fpfExclLastPage), 1);
  std::fflush(nullptr);
  EXPECT_EQ(CountPageObjects(ReadFile(path)), 4u);  // pages 1 to 4
  EXPECT_EQ(ReadFile(path).compare(0, 8, "%PDF-1.4"), 0);
  // The pages written so far are in this file: the output cannot move elsewhere.
  const std::string other = TmpPath("engineobj_flush_other.pdf");
  EXPECT_EQ(Tarvoni::OpenOutputFileA(pdf, other.c_str()), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(static_cast<Tarvoni::CPDF*>(pdf)->LastError()), 0xF7FFFF8Du);
  EXPECT_FALSE(FileExists(other));

  for (std::int32_t n = 6; n <= 12; ++n) {
    ASSERT_EQ(AppendDrawnPage(pdf, n), 1);
    if (n < 12) {
      ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    }
  }
  // The open page stays in memory.
  ASSERT_EQ(Tarvoni::FlushPages(pdf, fpfDefault), 1);
  std::fflush(nullptr);
  EXPECT_EQ(CountPageObjects(ReadFile(path)), 11u);
  EXPECT_EQ(static_cast<std::uint32_t>(static_cast<Tarvoni::CPDF*>(pdf)->SetMetadata(3, 5, "<x/>", 4)), 0xF7FFFF74u);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);

  // Pages in the file already cannot be opened, moved or deleted; later ones can.
  auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
  EXPECT_EQ(static_cast<std::uint32_t>(engine->EditPage(3)), kPageWrittenEarly);
  EXPECT_EQ(static_cast<std::uint32_t>(engine->DeletePage(11)), kPageWrittenEarly);
  EXPECT_EQ(static_cast<std::uint32_t>(engine->MovePage(12, 2)), kPageWrittenEarly);
  EXPECT_EQ(static_cast<std::uint32_t>(engine->ExchangePages(1, 12)), kPageWrittenEarly);
  EXPECT_EQ(engine->GetPageCount(), 12);

  for (std::int32_t n = 13; n <= 25; ++n) {
    ASSERT_EQ(AppendDrawnPage(pdf, n), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);

  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  const std::string info = RunTool("pdfinfo -f 1 -l 25 '" + path + "'");
  EXPECT_EQ(InfoField(info, "Pages"), "25");
  for (std::int32_t n = 1; n <= 25; ++n) {
    char key[32];
    std::snprintf(key, sizeof(key), "Page %4d size", n);
    EXPECT_EQ(InfoField(info, key), SizeOf(n)) << n;
  }
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(CountPageObjects(bytes), 25u);
  EXPECT_EQ(bytes.find("/Type/ExtGState"), bytes.rfind("/Type/ExtGState"));
  EXPECT_NE(bytes.find("/Type/ExtGState"), std::string::npos);
  // Leaves of 10, 10 and 5 pages under the root.
  EXPECT_NE(bytes.find("/Type/Pages/Count 5/Parent"), std::string::npos);
  EXPECT_NE(bytes.find("/Type/Pages/Count 25/Kids["), std::string::npos);
  // A page written in the first round carries its own bar: 30 points for page 3.
  const GrayPage page = RenderGray(path, 3, "engineobj_flush_p3");
  ASSERT_GT(page.height, 0);
  EXPECT_TRUE(page.Dark(35, page.height - 15));
  EXPECT_FALSE(page.Dark(45, page.height - 15));
}

TEST(FlushPages, OnlyFileOutputsCanBeFlushed) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.FlushPages(0)), 0u);  // nothing to write
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(pdf.FlushPages(0), 0);  // no pages yet
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.FlushPages(0)), 0xFBFFFE50u);
  EXPECT_EQ(pdf.HaveOpenDoc(), 1);  // a syntax error leaves the document
  EXPECT_EQ(pdf.CloseFile(), 0);
}

// A subset font first used on a page written early still carries the
// glyphs of the pages written at the close: the pages render exactly as
// those of the same document written in one go.
TEST(FlushPages, SubsetFontKeepsGlyphsOfLaterPages) {
  const char* font = test_fonts::FontFile("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(FileExists(font), "fonts-dejavu-core");
  const char* lines[3] = {"Early page abc", "Later page XYZ 0123", "Last page qwerty"};
  auto make = [&](const std::string& path, bool flush) {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(pdf.Append(), 0);
      // Every page selects the font again; it is the same font object.
      ASSERT_GE(pdf.LoadFontExA(font, 0, 0, 20, true, 1252), 0);
      ASSERT_EQ(pdf.WriteTextA(50, 400, lines[i]), 0);
      ASSERT_EQ(pdf.EndPage(), 0);
      if (flush && i == 0) {
        ASSERT_EQ(pdf.FlushPages(0), 0);
      }
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
  };
  const std::string flushed = TmpPath("engineobj_flush_subset.pdf");
  const std::string whole = TmpPath("engineobj_flush_subset_whole.pdf");
  make(flushed, true);
  make(whole, false);
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(flushed, &qpdf)) << qpdf;
  for (int page = 1; page <= 3; ++page) {
    const GrayPage a = RenderGray(flushed, page, "engineobj_flush_subset_a");
    const GrayPage b = RenderGray(whole, page, "engineobj_flush_subset_b");
    ASSERT_FALSE(b.pixels.empty());
    std::size_t ink = 0;
    for (std::uint8_t v : b.pixels) ink += v < 128;
    EXPECT_GT(ink, 100u) << "page " << page;
    EXPECT_TRUE(a.pixels == b.pixels) << "page " << page;
  }
  const std::string bytes = ReadFile(flushed);
  EXPECT_EQ(bytes.find("/FontFile2"), bytes.rfind("/FontFile2"));  // one font program
}

// A write failure while flushing ends the document: nothing claims success.
TEST(FlushPages, WriteFailureIsFatalAndFreesTheDocument) {
  const std::string path = TmpPath("engineobj_flush_readonly.pdf");
  WriteFile(path, "x");
  std::FILE* handle = std::fopen(path.c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.BeginDoc(handle), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  const std::int32_t result = pdf.FlushPages(0);
  EXPECT_LT(result, 0);
  EXPECT_NE((0u - static_cast<std::uint32_t>(result)) & 0x20000000u, 0u);
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  EXPECT_EQ(pdf.GetPageCount(), 0);
  std::fclose(handle);
}

// The swap file lives in the chosen folder from the start of a document to
// its end; the settings survive documents.
TEST(SwapFile, TemporaryFileFollowsTheDocument) {
  const std::string folder = TmpPath("engineobj_swap");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.SetUseSwapFileEx(true, 64, folder.c_str()), 0);
    EXPECT_EQ(TempFilesIn(folder), 1u);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    EXPECT_EQ(TempFilesIn(folder), 1u);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(TempFilesIn(folder), 1u);  // a memory document is kept until freed
    ASSERT_EQ(pdf.FreePDF(), 0);
    EXPECT_EQ(TempFilesIn(folder), 0u);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    EXPECT_EQ(TempFilesIn(folder), 1u);

    // No threshold: no swap file for the next document.
    ASSERT_EQ(pdf.SetUseSwapFile(false, 0), 0);
    ASSERT_EQ(pdf.FreePDF(), 0);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    EXPECT_EQ(TempFilesIn(folder), 0u);

    // A folder that does not exist cannot take the file.
    ASSERT_EQ(pdf.FreePDF(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetUseSwapFileEx(true, 8, "/nonexistent-folder/swap")), 0xBFFFFF96u);
    ASSERT_EQ(pdf.SetUseSwapFileEx(true, 8, folder.c_str()), 0);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  }
  // Deleting the engine object removes the file.
  EXPECT_EQ(TempFilesIn(folder), 0u);
}

// A swap setting whose file cannot be made is reported and not kept: the
// documents that follow begin, and the last working setting still holds.
TEST(SwapFile, FailedSettingIsNotKept) {
  const std::string folder = TmpPath("engineobj_swap_failed");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    Tarvoni::CPDF pdf;
    EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetUseSwapFileEx(true, 64, "/nonexistent-folder/swap")), 0xBFFFFF96u);
    EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    EXPECT_EQ(pdf.HaveOpenDoc(), 1);
    ASSERT_EQ(pdf.FreePDF(), 0);

    ASSERT_EQ(pdf.SetUseSwapFileEx(true, 64, folder.c_str()), 0);
    ASSERT_EQ(pdf.FreePDF(), 0);
    EXPECT_EQ(TempFilesIn(folder), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetUseSwapFileEx(true, 8, "/nonexistent-folder/swap")), 0xBFFFFF96u);
    EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    EXPECT_EQ(TempFilesIn(folder), 1u);
  }
  EXPECT_EQ(TempFilesIn(folder), 0u);
}

namespace {

std::uintmax_t TempBytesIn(const std::string& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") bytes += entry.file_size();
  return bytes;
}

// Every image object of a written file, dictionary and data, in file order.
std::vector<std::string> ImageObjects(const std::string& pdf) {
  std::vector<std::string> images;
  for (std::size_t at = pdf.find("/Subtype/Image"); at != std::string::npos; at = pdf.find("/Subtype/Image", at + 1)) {
    const std::size_t end = pdf.find("endstream", at);
    if (end == std::string::npos) break;
    images.push_back(pdf.substr(at, end - at));
  }
  return images;
}

// A page with a small image, a large one of noise and a large one with an
// alpha channel (its soft mask is an image of its own); `swapFolder` empty
// writes it without a swap file. Returns the bytes the swap file held
// before the close.
std::uintmax_t WriteNoisePage(const std::string& path, const std::string& swapFolder) {
  Tarvoni::CPDF pdf;
  if (!swapFolder.empty() && pdf.SetUseSwapFileEx(false, 1, swapFolder.c_str()) != 0) return 0;
  if (pdf.CreateNewPDFA(path.c_str()) != 0 || pdf.Append() != 0) return 0;
  pdf.SetCompressionFilter(0);
  std::uint32_t seed = 12345;
  auto noise = [&seed](std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
  };
  const std::vector<std::uint8_t> small(4 * 4 * 3, 0x40);
  const std::vector<std::uint8_t> rgb = noise(160 * 160 * 3), rgba = noise(120 * 120 * 4);
  if (pdf.InsertRawImage(small.data(), 24, 0, 4, 4, 10, 10, 20, 20) < 0) return 0;
  if (pdf.InsertRawImage(rgb.data(), 24, 0, 160, 160, 40, 40, 160, 160) < 0) return 0;
  if (pdf.InsertRawImage(rgba.data(), 32, 0, 120, 120, 220, 40, 120, 120) < 0) return 0;
  const std::uintmax_t swapped = swapFolder.empty() ? 0 : TempBytesIn(swapFolder);
  if (pdf.EndPage() != 0 || pdf.CloseFile() != 0) return 0;
  return swapped;
}

} // namespace

// Encoded image data over the swap limit goes to the swap file and comes
// back unchanged when the file is written.
TEST(SwapFile, ImagesOverTheLimitMoveToTheSwapFileAndComeBackWhenWritten) {
  const std::string folder = TmpPath("engineobj_swap_images");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string plain = TmpPath("engineobj_swap_images_plain.pdf");
  const std::string swapped = TmpPath("engineobj_swap_images_swapped.pdf");
  WriteNoisePage(plain, "");
  // The two large images and the soft mask went out; the small one stayed.
  EXPECT_GT(WriteNoisePage(swapped, folder), 160u * 160 * 3 + 120u * 120 * 3);
  EXPECT_EQ(TempFilesIn(folder), 0u);
  std::string out;
  EXPECT_TRUE(QpdfCheck(swapped, &out)) << out;
  const std::vector<std::string> expected = ImageObjects(ReadFile(plain));
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_TRUE(ImageObjects(ReadFile(swapped)) == expected);
}

// An image whose data is in the swap file when its colours are converted
// to the managed output family is written with the converted data, as the
// same image held in memory.
TEST(SwapFile, SwappedImagesAreWrittenWithTheirConvertedColours) {
  const std::string srgb = "/usr/share/color/icc/sRGB.icc";
  const std::string cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
  ASSERT_INSTALLED(FileExists(srgb) && FileExists(cmyk), "icc-profiles-free and ghostscript");
  constexpr std::int32_t ofInMemory = 1, ofConvertAllColors = 2, csCMYK = 1;
  const std::string folder = TmpPath("engineobj_swap_converted");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> written;
  for (bool swap : {false, true}) {
    const std::string path = TmpPath(swap ? "engineobj_swap_converted.pdf" : "engineobj_swap_converted_plain.pdf");
    Tarvoni::CPDF pdf;
    if (swap) {
      ASSERT_EQ(pdf.SetUseSwapFileEx(false, 1, folder.c_str()), 0);
    }
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    Tarvoni::TPDFColorProfiles profiles{};
    profiles.DefInRGBA = srgb.c_str();
    profiles.DeviceProfileA = cmyk.c_str();
    ASSERT_EQ(pdf.InitColorManagement(&profiles, csCMYK, 0), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.SetUseTransparency(false), 0);
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    std::uint32_t seed = 7;
    for (auto& b : rgb) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    ASSERT_GE(pdf.InsertRawImage(rgb.data(), 24, 0, 64, 64, 10, 10, 64, 64), 0) << pdf.GetErrorMessage();
    if (swap) {
      ASSERT_EQ(pdf.Images().Count(), 1);
      EXPECT_TRUE(pdf.Images().At(0)->SwappedOut);
    }
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.Optimize(ofInMemory | ofConvertAllColors, nullptr), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    written.push_back(ReadFile(path));
  }
  const std::vector<std::string> expected = ImageObjects(written[0]);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_NE(expected[0].find("/DeviceCMYK"), std::string::npos) << expected[0].substr(0, 200);
  EXPECT_TRUE(ImageObjects(written[1]) == expected);
}

// A JPEG 2000 image in the swap file that PDF/A-1 has stored again is
// written with its new data, as the same image held in memory.
TEST(SwapFile, SwappedImagesAreWrittenAsStoredAgainForPdfA1) {
  const std::string srgb = "/usr/share/color/icc/sRGB.icc";
  ASSERT_INSTALLED(FileExists(srgb), "icc-profiles-free");
  constexpr std::int32_t cfJP2K = 7, ctPDFA_1b = 0, coDefault = 0x10FFFF;
  const std::string folder = TmpPath("engineobj_swap_pdfa");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> written;
  for (bool swap : {false, true}) {
    const std::string path = TmpPath(swap ? "engineobj_swap_pdfa.pdf" : "engineobj_swap_pdfa_plain.pdf");
    Tarvoni::CPDF pdf;
    if (swap) {
      ASSERT_EQ(pdf.SetUseSwapFileEx(false, 1, folder.c_str()), 0);
    }
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.SetCompressionFilter(cfJP2K), 0);
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    std::uint32_t seed = 99;
    for (auto& b : rgb) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    ASSERT_GE(pdf.InsertRawImage(rgb.data(), 24, 0, 64, 64, 10, 10, 64, 64), 0) << pdf.GetErrorMessage();
    if (swap) {
      ASSERT_EQ(pdf.Images().Count(), 1);
      EXPECT_TRUE(pdf.Images().At(0)->SwappedOut);
    }
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t rc = pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr);
    ASSERT_GE(rc, 0) << pdf.GetErrorMessage();
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(srgb.c_str()), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    written.push_back(ReadFile(path));
  }
  const std::vector<std::string> expected = ImageObjects(written[0]);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(expected[0].find("/JPXDecode"), std::string::npos) << expected[0].substr(0, 200);
  EXPECT_TRUE(ImageObjects(written[1]) == expected);
}

TEST(SelfTest, DigestsSizesAndExceptionsReportOk) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const std::int32_t result = Tarvoni::SelfTest(pdf);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  Tarvoni::DeletePDF(pdf);
  EXPECT_EQ(result, 1);
  EXPECT_NE(err.find("   MD5: 7CF50C2EA4CCFA412A9E142E79EE8E50 ok\n"), std::string::npos) << err;
  EXPECT_NE(err.find("  SHA1: 6150781962B1E9A27D4E0C76B91983DA97CBAC3F ok\n"), std::string::npos);
  EXPECT_NE(err.find("SHA256: 0C47DF254E4DACAABAF61A8461B5DD07472CE16EF9373CD4C7D259C05AEC3F26 ok\n"),
            std::string::npos);
  EXPECT_NE(err.find("sizeof SI64: 8 ok\n"), std::string::npos);
  EXPECT_NE(err.find("Big Endian: 0 ok\n"), std::string::npos);
  EXPECT_NE(err.find("long check: Byte 1: 1 Byte 2: 2 Byte 3: 3 Byte 4: 4\n"), std::string::npos);
  EXPECT_EQ(err.find("wrong"), std::string::npos);
  EXPECT_NE(out.find("\nExceptions work well: Error code -536871017\n\n"), std::string::npos) << out;
}

TEST(EngineAccessors, PageObjectLanguageIntentsAndTransparency) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.GetLanguage(), nullptr);
  EXPECT_EQ(pdf.GetOutputIntentCount(), 0);
  EXPECT_EQ(pdf.GetDocUsesTransparency(0), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.SetLanguage("de-CH"), 0);
  EXPECT_STREQ(pdf.GetLanguage(), "de-CH");
  ASSERT_EQ(pdf.SetLanguage(""), 0);
  EXPECT_EQ(pdf.GetLanguage(), nullptr);

  EXPECT_EQ(pdf.GetPageObject(1), nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.LastError()), 0xBFFFFF44u);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.GetPageObject(2), pdf.OpenPage());
  EXPECT_NE(pdf.GetPageObject(1), nullptr);
  EXPECT_EQ(pdf.GetPageObject(0), nullptr);
  EXPECT_EQ(Tarvoni::GetPageObject(nullptr, 1), nullptr);

  ASSERT_EQ(pdf.SetCheckBoxChar(3), 0);
  EXPECT_EQ(pdf.GetCheckBoxChar(), 3);
  ASSERT_EQ(pdf.SetBorderStyle(2), 0);
  EXPECT_EQ(pdf.GetBorderStyle(), 2);

  // A normal blend mode without alpha is opaque; half alpha is not.
  Tarvoni::TPDFExtGState gs;
  Tarvoni::CPDF::InitExtGState(gs);
  gs.BlendMode = Tarvoni::bmNormal;
  pdf.FindOrCreateExtGState(gs);
  EXPECT_EQ(pdf.GetDocUsesTransparency(0), 0);
  gs.FillAlpha = 0.5f;
  pdf.FindOrCreateExtGState(gs);
  EXPECT_EQ(pdf.GetDocUsesTransparency(0), 1);
  pdf.AddOutputIntentObject();
  EXPECT_EQ(pdf.GetOutputIntentCount(), 1);
}

// Deleting a page releases the content streams only it used.
TEST(DeletePage, ReleasesTheContentOfThePage) {
  const std::string path = TmpPath("engineobj_delete_content.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.Rectangle(10, 10, 20.0 * n, 10, fmFill), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
  const std::string packet = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  ASSERT_EQ(pdf.SetMetadata(3 /* page */, 2, packet.data(), static_cast<std::uint32_t>(packet.size())), 0);
  const std::int32_t streams = pdf.Doc().Streams.Count();
  EXPECT_EQ(pdf.DeletePage(2), 2);
  // Its content stream and its metadata stream go with it.
  EXPECT_EQ(pdf.Doc().Streams.Count(), streams - 2);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  // The former page 3 with its 60-point bar is now page 2.
  const GrayPage page = RenderGray(path, 2, "engineobj_delete_p2");
  ASSERT_GT(page.height, 0);
  EXPECT_TRUE(page.Dark(65, page.height - 15));
}

}  // namespace flush_swap_test
