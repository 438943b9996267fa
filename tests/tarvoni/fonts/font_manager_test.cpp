// The font manager's services beside the searches of new text: fonts made
// again from another font's program, searches by name, and the substitute
// fonts of imported fonts without a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "font_files.h"
#include "run_tool.h"
#include "test_requirements.h"

namespace font_manager_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::QpdfCheck;
using engineobj_test::ReadFile;
using engineobj_test::TmpPath;
using engineobj_test::WriteFile;

constexpr std::int32_t cp1252 = 2;
constexpr std::uint32_t kRegular = 400u << 20, kBold = 700u << 20;
constexpr std::uint32_t kHostFontsFirst = 0x00020104;  // TrueType, OpenType, Type 1

std::string Installed(const char* postScriptName) {
  Tarvoni::TSystemFontRequest request;
  request.PostScriptName = postScriptName;
  return Tarvoni::FindSystemFont(request).Path;
}

class FontManager : public ::testing::Test {
 protected:
  void Begin(const std::string& tag) {
    path = TmpPath("font_manager_" + tag + ".pdf");
    ASSERT_GE(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_GE(pdf.Append(), 0);
  }
  Tarvoni::CPDFFontManager& Manager() { return pdf.FontManager(); }

  Tarvoni::CPDF pdf;
  std::string path;
};

// A font made again from the program of another is a new font of the same
// kind, name, style and size, in every program kind; both write text into
// a file that qpdf accepts.
TEST_F(FontManager, ReloadFontMakesANewFontFromTheSourcesProgram) {
  const std::string sans = Installed("LiberationSans"), type1 = Installed("NimbusRoman-Regular");
  ASSERT_INSTALLED(!sans.empty(), "fonts-liberation2");
  ASSERT_INSTALLED(!type1.empty(), "fonts-urw-base35");
  Begin("reload");
  const std::string bytes = ReadFile(sans);
  struct TSource {
    const char* what;
    std::int32_t handle;
  } sources[] = {
      {"TrueType file", pdf.LoadFontExA(sans.c_str(), 0, 0, 12, true, cp1252)},
      {"TrueType buffer", pdf.LoadFont(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 13, true, cp1252)},
      {"Type 1 file", pdf.LoadFontExA(type1.c_str(), 0, 0, 14, true, cp1252)},
      {"standard font", pdf.SetFontA("Helvetica", 2, 15, false, cp1252)},
  };
  double y = 750;
  for (const TSource& s : sources) {
    SCOPED_TRACE(s.what);
    ASSERT_GE(s.handle, 0);
    DRV_FONT::IFont* source = Manager().FontAt(s.handle);
    ASSERT_NE(source, nullptr);
    const std::int32_t count = Manager().FontCount();
    DRV_FONT::IFont* copy = nullptr;
    try {
      copy = Manager().ReloadFont(*source, 0, true, cp1252);
    } catch (const DOCDRV::CDrvException& e) {
      FAIL() << "error " << std::hex << e.Code();
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(Manager().FontCount(), count + 1);
    EXPECT_EQ(copy->GetHandle(), count);
    EXPECT_EQ(copy->GetFontObjectType(), source->GetFontObjectType());
    EXPECT_STREQ(copy->GetBaseFontName(), source->GetBaseFontName());
    EXPECT_EQ(copy->GetFontStyle(), source->GetFontStyle());
    EXPECT_EQ(copy->GetWeight(), source->GetWeight());
    EXPECT_EQ(copy->GetFontSize(), source->GetFontSize());
    const DOCDRV::CString* sourcePath = source->GetFontFilePath();
    const DOCDRV::CString* copyPath = copy->GetFontFilePath();
    ASSERT_EQ(sourcePath == nullptr, copyPath == nullptr);
    if (sourcePath) {
      EXPECT_EQ(std::string(copyPath->Bytes(), copyPath->Length()),
                std::string(sourcePath->Bytes(), sourcePath->Length()));
    }
    for (std::int32_t handle : {s.handle, copy->GetHandle()}) {
      ASSERT_GE(pdf.ChangeFont(handle), 0);
      ASSERT_GE(pdf.WriteTextA(40, y, "Reloaded fonts write text"), 0);
      y -= 20;
    }
  }
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
}

// A program file that is gone cannot be loaded again: the error is thrown
// and the font list stays as it was.
TEST_F(FontManager, ReloadFontOfAVanishedFileThrowsAndLeavesTheList) {
  const std::string sans = Installed("LiberationSans");
  ASSERT_INSTALLED(!sans.empty(), "fonts-liberation2");
  Begin("reload_vanished");
  const std::string copy = TmpPath("font_manager_vanished.ttf");
  WriteFile(copy, ReadFile(sans));
  const std::int32_t handle = pdf.LoadFontExA(copy.c_str(), 0, 0, 12, true, cp1252);
  ASSERT_GE(handle, 0);
  std::remove(copy.c_str());
  const std::int32_t count = Manager().FontCount();
  std::int32_t code = 0;
  try {
    Manager().ReloadFont(*Manager().FontAt(handle), 0, true, cp1252);
  } catch (const DOCDRV::CDrvException& e) {
    code = e.Code();
  }
  EXPECT_LT(code, 0);
  EXPECT_EQ(Manager().FontCount(), count);
}

// Font files are named with slashes or backslashes, by paths of at most 768
// characters (a missing path cannot be opened, like an empty one); a program
// too short to tell its kind is an error reading the font. Nothing that
// fails is added to the font list.
TEST_F(FontManager, FontFilePathsAndTooShortPrograms) {
  const std::string sans = Installed("LiberationSans");
  ASSERT_INSTALLED(!sans.empty(), "fonts-liberation2");
  Begin("paths");
  // A folder deep enough for file paths of 768 and 769 characters.
  std::string folder = TmpPath("folders");
  ASSERT_LT(folder.size(), 700u);
  std::filesystem::create_directories(folder);
  while (folder.size() < 700) {
    folder += "/" + std::string(std::min<std::size_t>(200, 700 - folder.size()), 'd');
    std::filesystem::create_directories(folder);
  }
  const std::string path768 = folder + "/" + std::string(768 - folder.size() - 5, 'f') + ".ttf";
  const std::string path769 = folder + "/" + std::string(769 - folder.size() - 5, 'f') + ".ttf";
  WriteFile(path768, ReadFile(sans));
  WriteFile(path769, ReadFile(sans));
  ASSERT_EQ(path768.size(), 768u);
  std::string backslashed = path768;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');

  const std::int32_t handle = pdf.LoadFontExA(path768.c_str(), 0, 0, 12, true, cp1252);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(pdf.LoadFontExA(backslashed.c_str(), 0, 0, 12, true, cp1252), handle) << "the same file again";
  const std::int32_t count = Manager().FontCount();
  const std::string threeBytes = ReadFile(sans).substr(0, 3);
  const std::string threeByteFile = TmpPath("font_manager_three_bytes.ttf");
  WriteFile(threeByteFile, threeBytes);
  const struct {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  } failures[] = {
      {"769 characters", pdf.LoadFontExA(path769.c_str(), 0, 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106)},
      {"empty path", pdf.LoadFontExA("", 0, 0, 12, true, cp1252), DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106)},
      {"missing path", pdf.LoadFontExA(nullptr, 0, 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106)},
      {"missing UTF-16 path", pdf.LoadFontExW(nullptr, 0, 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106)},
      {"three bytes", pdf.LoadFont(threeBytes.data(), 3, 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293)},
      {"three-byte file", pdf.LoadFontExA(threeByteFile.c_str(), 0, 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293)},
  };
  for (const auto& f : failures) EXPECT_EQ(f.result, f.expected) << f.what;
  EXPECT_EQ(Manager().FontCount(), count);

  ASSERT_GE(pdf.ChangeFont(handle), 0);
  ASSERT_GE(pdf.WriteTextA(40, 750, "A font from a deep folder"), 0);
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
}

// The first four bytes of a program tell its kind: "OTTO" and "typ1" open
// an OpenType font with CFF outlines, whose only face is loaded whatever
// collection index is asked for; bytes of no sfnt kind are read as a Type 1
// program and fail with its errors. Nothing that fails stays in the list.
TEST_F(FontManager, ProgramKindsFollowTheirFirstBytes) {
  const std::string otf = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
  const std::string program = ReadFile(otf);
  ASSERT_EQ(program.compare(0, 4, "OTTO"), 0) << otf;
  Begin("kinds");
  const std::string typ1 = "typ1" + program.substr(4);
  const std::string typ1File = TmpPath("font_manager_typ1.otf");
  WriteFile(typ1File, typ1);
  const auto size = [](const std::string& bytes, std::uint32_t member) {
    return static_cast<std::uint32_t>(bytes.size()) | member << 28;
  };
  const struct {
    const char* what;
    std::int32_t handle;
  } loaded[] = {
      {"OTTO, collection index 2", pdf.LoadFont(program.data(), size(program, 2), 0, 12, true, cp1252)},
      {"typ1", pdf.LoadFont(typ1.data(), size(typ1, 0), 0, 12, true, 39)},
      {"typ1 file, collection index 1", pdf.LoadFontExA(typ1File.c_str(), 1, 0, 12, true, cp1252)},
  };
  double y = 750;
  for (const auto& l : loaded) {
    ASSERT_GE(l.handle, 0) << l.what;
    DRV_FONT::IFont* font = Manager().FontAt(l.handle);
    ASSERT_NE(font, nullptr) << l.what;
    EXPECT_EQ(font->GetFontObjectType(), DRV_FONT::fokOpenType) << l.what;
    EXPECT_EQ(font->GetCollectionIndex(), 0) << l.what;
    ASSERT_GE(pdf.ChangeFont(l.handle), 0) << l.what;
    ASSERT_GE(pdf.WriteTextA(40, y -= 30, "Text in an OpenType font"), 0) << l.what;
  }
  const std::int32_t count = Manager().FontCount();
  const std::string garbage = "ABCD" + std::string(400, 'x');
  const std::string garbageFile = TmpPath("font_manager_garbage.ttf");
  WriteFile(garbageFile, garbage);
  const struct {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  } failures[] = {
      {"unknown bytes", pdf.LoadFont(garbage.data(), size(garbage, 0), 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293)},
      {"unknown bytes in a file", pdf.LoadFontExA(garbageFile.c_str(), 0, 0, 12, true, cp1252),
       DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293)},
      {"unknown bytes for glyph indexes", pdf.LoadFont(garbage.data(), size(garbage, 0), 0, 12, true, 65),
       DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 163)},
  };
  for (const auto& f : failures) EXPECT_EQ(f.result, f.expected) << f.what;
  EXPECT_EQ(Manager().FontCount(), count);
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string text = test_tools::RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("Text in an OpenType font"), std::string::npos) << text;
}

// A collection whose faces are an OpenType font with CFF outlines and a
// TrueType font: each face loads, from the file and from memory, as what it
// is, and its text is written with the program it came from.
TEST_F(FontManager, CollectionFacesLoadAsTheKindTheyAre) {
  const std::string otf = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
  const std::string ttf = Installed("LiberationSans");
  ASSERT_EQ(ReadFile(otf).compare(0, 4, "OTTO"), 0) << otf;
  ASSERT_INSTALLED(!ttf.empty(), "fonts-liberation2");
  const std::string ttc = TmpPath("font_manager_faces.ttc");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont, TTCollection; c = TTCollection(); "
                      "c.fonts = [TTFont('" + otf + "'), TTFont('" + ttf + "')]; c.save('" + ttc + "')\"");
  const std::string program = ReadFile(ttc);
  ASSERT_EQ(program.compare(0, 4, "ttcf"), 0);
  Begin("faces");
  const std::int32_t cff = pdf.LoadFontExA(ttc.c_str(), 0, 0, 12, true, cp1252);
  ASSERT_GE(cff, 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.WriteTextA(40, 750, "The CFF face"), 0);
  const std::int32_t glyf = pdf.LoadFontExA(ttc.c_str(), 1, 0, 12, true, cp1252);
  ASSERT_GE(glyf, 0) << pdf.GetErrorMessage();
  EXPECT_NE(glyf, cff);
  ASSERT_GE(pdf.WriteTextA(40, 700, "The TrueType face"), 0);
  const std::int32_t fromMemory = pdf.LoadFont(program.data(), static_cast<std::uint32_t>(program.size()), 0, 12,
                                               true, 39);
  ASSERT_GE(fromMemory, 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.WriteTextA(40, 650, "The CFF face from memory"), 0);
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string fonts = test_tools::RunTool("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("Type 1C"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID Type 0C"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
}

// Collection faces without a name table: an OpenType face carries its
// name in its CFF data and loads; a TrueType face without one, or with one
// that names no family, fails with an error that leaves the document and
// the text written before and after whole. Fonts:
// /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf and
// /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf, put into the collection
// without their name tables, and DejaVuSans.ttf again with a name table
// that holds its copyright notice only.
TEST_F(FontManager, CollectionFacesWithoutNameTableLeaveTheDocumentWhole) {
  const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_INSTALLED(FileExists(otf), "fonts-urw-base35");
  ASSERT_INSTALLED(FileExists(ttf), "fonts-dejavu-core");
  const std::string ttc = TmpPath("font_manager_nameless.ttc");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont, TTCollection\n"
                      "faces = [TTFont('" + otf + "'), TTFont('" + ttf + "'), TTFont('" + ttf + "')]\n"
                      "for f in faces[:2]: del f['name']\n"
                      "faces[2]['name'].names = [n for n in faces[2]['name'].names if n.nameID == 0]\n"
                      "c = TTCollection(); c.fonts = faces; c.save('" + ttc + "')\"");
  ASSERT_EQ(ReadFile(ttc).compare(0, 4, "ttcf"), 0);
  path = TmpPath("font_manager_nameless_faces.pdf");
  ASSERT_GE(pdf.CreateNewPDFA(path.c_str()), 0);
  // Loaded before any page: without a name to make a resource name of,
  // the face has none until the page that uses it lists it.
  const std::int32_t nameless = pdf.LoadFontExA(ttc.c_str(), 0, 0, 12, true, cp1252);
  ASSERT_GE(nameless, 0) << pdf.GetErrorMessage();
  DRV_FONT::IFont* face = Manager().FontAt(nameless);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->ListedName(), nullptr);
  ASSERT_GE(pdf.Append(), 0);
  ASSERT_GE(pdf.ChangeFont(nameless), 0);
  ASSERT_GE(pdf.WriteTextA(40, 750, "The nameless CFF face"), 0);
  ASSERT_NE(face->ListedName(), nullptr);
  EXPECT_EQ(std::string(face->ListedName()).substr(0, 3), "/FT");
  for (const std::int32_t index : {1, 2}) {
    const std::int32_t refused = pdf.LoadFontExA(ttc.c_str(), index, 0, 12, true, cp1252);
    EXPECT_LT(refused, 0) << index;
    EXPECT_EQ(DOCDRV::ErrCategory(refused) & DOCDRV::E_FATAL_ERROR, 0u) << index << ": " << std::hex << refused;
  }
  ASSERT_GE(pdf.WriteTextA(40, 700, "Written on"), 0);
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string text = test_tools::RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("The nameless CFF face"), std::string::npos) << text;
  EXPECT_NE(text.find("Written on"), std::string::npos) << text;
}

// A font loaded from a file is what its program is, whatever style the
// caller gave: a later search for the bold face finds the bold program, not
// the regular one that was loaded with a bold request.
TEST_F(FontManager, FontsFromFilesKeepTheStyleOfTheirProgram) {
  const std::string regular = Installed("LiberationSans"), bold = Installed("LiberationSans-Bold");
  ASSERT_INSTALLED(!regular.empty() && !bold.empty(), "fonts-liberation2");
  Begin("program_style");
  ASSERT_EQ(pdf.LoadFontExA(regular.c_str(), 0, static_cast<std::int32_t>(kBold), 12, true, cp1252), 0);
  const std::string boldBytes = ReadFile(bold);
  ASSERT_EQ(pdf.LoadFont(boldBytes.data(), static_cast<std::uint32_t>(boldBytes.size()), 0, 12, true, cp1252), 1);
  EXPECT_EQ(pdf.SetFontA("Liberation Sans", static_cast<std::int32_t>(kBold), 12, true, cp1252), 1);
  ASSERT_GE(pdf.WriteTextA(40, 750, "Bold face"), 0);
  EXPECT_EQ(pdf.SetFontA("Liberation Sans", static_cast<std::int32_t>(kRegular), 12, true, cp1252), 0);
  ASSERT_GE(pdf.WriteTextA(40, 720, "Regular face"), 0);
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  // Each line in the program of its face: the width of "c" is 556 in the
  // bold program, 500 in the regular one.
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " fonts = p.pages[0].Resources.Font\n"
                                " for ops, op in pikepdf.parse_content_stream(p.pages[0]):\n"
                                "  if str(op) == 'Tf':\n"
                                "   f = fonts[ops[0]]\n"
                                "   print(int(f.Widths[ord('c') - int(f.FirstChar)]))\" '" +
                                path + "'"),
            "556\n500\n");
}

// A search by family weighs only the first 21 near matches in its walk
// order (0, n-1, 1, n-2, ...): a nearer face tested 22nd is not chosen.
TEST_F(FontManager, FamilySearchWeighsOnlyTheFirst21NearMatches) {
  const std::string regular = Installed("LiberationSans"), bold = Installed("LiberationSans-Bold");
  ASSERT_INSTALLED(!regular.empty() && !bold.empty(), "fonts-liberation2");
  Begin("near_match_cap");
  ASSERT_GE(pdf.SetUseSystemFonts(false), 0);
  const std::string regularBytes = ReadFile(regular), boldBytes = ReadFile(bold);
  // 22 faces; the bold one (nearer to weight 600) is the last one tested.
  for (std::int32_t i = 0; i < 22; ++i) {
    const std::string& bytes = i == 11 ? boldBytes : regularBytes;
    ASSERT_EQ(pdf.LoadFont(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 12, true, cp1252), i);
  }
  EXPECT_EQ(pdf.SetFontA("Liberation Sans", static_cast<std::int32_t>(600u << 20), 12, true, cp1252), 0);
  // With one face fewer the bold face is among the weighed and wins.
  Tarvoni::CPDF fewer;
  ASSERT_GE(fewer.CreateNewPDFA(nullptr), 0);
  ASSERT_GE(fewer.Append(), 0);
  ASSERT_GE(fewer.SetUseSystemFonts(false), 0);
  for (std::int32_t i = 0; i < 21; ++i) {
    const std::string& bytes = i == 10 ? boldBytes : regularBytes;
    ASSERT_EQ(fewer.LoadFont(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 12, true, cp1252), i);
  }
  EXPECT_EQ(fewer.SetFontA("Liberation Sans", static_cast<std::int32_t>(600u << 20), 12, true, cp1252), 10);
}

// A Type 1 font serves the code page its text is encoded with: loaded for
// Unicode text (encoded as cp1252), it is found again for cp1252 text.
TEST_F(FontManager, Type1FontLoadedForUnicodeServesItsEncodingCodePage) {
  const std::string type1 = Installed("NimbusRoman-Regular");
  ASSERT_INSTALLED(!type1.empty(), "fonts-urw-base35");
  Begin("type1_encoding_code_page");
  ASSERT_GE(pdf.SetUseSystemFonts(false), 0);
  constexpr std::int32_t cpUnicode = 39;
  ASSERT_EQ(pdf.LoadFontExA(type1.c_str(), 0, 0, 12, true, cpUnicode), 0);
  EXPECT_EQ(pdf.SetFontA("Nimbus Roman", 0, 12, true, cp1252), 0);
  EXPECT_EQ(Manager().FontCount(), 1);
  ASSERT_GE(pdf.WriteTextA(40, 750, "Caf\xE9"), 0);
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  EXPECT_NE(test_tools::RunTool("pdftotext -q '" + path + "' -").find("Caf\xC3\xA9"), std::string::npos);
}

// A search by name leaves the size of the font found as it is; the 8-bit and
// UTF-16 names find the same font. Host font identifiers load nothing.
TEST_F(FontManager, SetFontByNameAndHostFontIdentifiers) {
  Begin("by_name");
  ASSERT_GE(pdf.SetFontA("Times", 0, 17, false, cp1252), 0);
  DRV_FONT::IFont* times = Manager().CurrentFont();
  ASSERT_NE(times, nullptr);
  const std::int32_t count = Manager().FontCount();
  DRV_FONT::IFont* byName = Manager().SetFontByName(0x03000201, 0, DOCDRV::crcNoCaseNoSpaces, "times",
                                                    kRegular, false, cp1252, Tarvoni::smFamilyName);
  EXPECT_EQ(byName, times);
  EXPECT_EQ(byName->GetFontSize(), 17.0);
  DRV_FONT::IFont* byWideName =
      Manager().SetFontByNameW(0x03000201, 0, DOCDRV::crcNoCaseNoSpaces, reinterpret_cast<const std::uint16_t*>(u"TIMES"),
                               kRegular, false, cp1252, Tarvoni::smFamilyName);
  EXPECT_EQ(byWideName, times);
  // Another face is a new font of the list.
  DRV_FONT::IFont* bold = Manager().SetFontByName(0x03000201, 0, DOCDRV::crcExact, "Times", kBold, false, cp1252,
                                                  Tarvoni::smFamilyName);
  ASSERT_NE(bold, nullptr);
  EXPECT_NE(bold, times);
  EXPECT_EQ(Manager().FontCount(), count + 1);
  EXPECT_EQ(Manager().SetFontByName(0x03000201, 0, DOCDRV::crcExact, "No Such Font", kRegular, false, cp1252,
                                    Tarvoni::smFamilyName),
            nullptr);

  EXPECT_EQ(Manager().LoadHostFontByID(12345, true, cp1252), 0);
  EXPECT_EQ(Manager().CurrentFont(), times);
  EXPECT_EQ(Manager().FontCount(), count + 1);
}

// A font without program named Arial is stood for by the installed font
// fontconfig gives for the name, found through the host font list in use,
// kept in the substitute list and not among the document's fonts; found
// again, it is the same font. Without installed fonts allowed nothing is.
TEST_F(FontManager, SubstituteFontsComeFromTheHostFontListInUse) {
  Tarvoni::TSystemFontRequest request;
  request.Family = "Arial";
  request.Bold = true;
  request.KnownFamilyOnly = true;
  const Tarvoni::TSystemFontFile expected = Tarvoni::FindSystemFont(request);
  ASSERT_INSTALLED(expected.Found(), "fonts-liberation2");
  Begin("substitute");
  const std::int32_t documentFonts = Manager().FontCount();
  ASSERT_EQ(pdf.EnableHostFonts(), 0);
  DRV_FONT::IFont* font = pdf.FindSubstituteFont(kHostFontsFirst, "Helvetica", "Arial,Bold", kBold, true, cp1252);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFontObjectType(), DRV_FONT::fokTrueType);
  const DOCDRV::CString* file = font->GetFontFilePath();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(file->Bytes(), file->Length()), expected.Path);
  EXPECT_GE(font->GetWeight(), 600);
  EXPECT_EQ(Manager().FontCount(), documentFonts);
  EXPECT_EQ(pdf.SubstFonts().FontCount(), 1);
  EXPECT_EQ(pdf.FindSubstituteFont(kHostFontsFirst, "Helvetica", "Arial,Bold", kBold, true, cp1252), font);

  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcNoCaseNoSpaces, expected.Family.c_str());
  EXPECT_EQ(pdf.FindSubstituteFontByChecksum(kHostFontsFirst, key, kBold, cp1252), font);

  Tarvoni::CPDF closed;
  ASSERT_EQ(closed.SetUseSystemFonts(false), 0);
  EXPECT_EQ(closed.FindSubstituteFont(kHostFontsFirst, "Helvetica", "Arial,Bold", kBold, true, cp1252), nullptr);
  EXPECT_EQ(closed.GetHostFontCount(), 0);
}

// A metafile names a font by its file: the name as given, else a file of
// that name in a registered font folder, is loaded in regular style at
// size 10 into the open page's resources; a missing file gives no font and
// reports nothing.
TEST_F(FontManager, LoadFontByFileNameFindsTheFileInTheFontFolders) {
  const std::string sans = Installed("LiberationSans");
  ASSERT_INSTALLED(!sans.empty(), "fonts-liberation2");
  const std::string folder = TmpPath("font_manager_by_file");
  std::remove((folder + "/Copied Sans.ttf").c_str());
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && cp '" + sans + "' '" + folder + "/Copied Sans.ttf'").c_str()), 0);
  Begin("by_file");
  auto utf16 = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
  const std::u16string whole = utf16(sans), bare = utf16("Copied Sans.ttf"), missing = utf16("No Such Font.ttf");
  const auto units = [](const std::u16string& s) { return reinterpret_cast<const std::uint16_t*>(s.c_str()); };
  const std::int32_t count = Manager().FontCount();

  DRV_FONT::IFont* byPath = pdf.LoadFontByFileName(units(whole), true, cp1252);
  ASSERT_NE(byPath, nullptr);
  EXPECT_EQ(byPath->GetWeight(), 400);
  EXPECT_DOUBLE_EQ(byPath->GetFontSize(), 10.0);
  EXPECT_EQ(Manager().FontCount(), count + 1);

  // Not in any folder yet: nothing, and no error.
  EXPECT_EQ(pdf.LoadFontByFileName(units(bare), true, cp1252), nullptr);
  EXPECT_EQ(pdf.LoadFontByFileName(units(missing), true, cp1252), nullptr);
  EXPECT_EQ(pdf.GetErrLogMessageCount(), 0);
  ASSERT_GE(pdf.AddFontSearchPathA(folder.c_str(), false), 0);
  DRV_FONT::IFont* byName = pdf.LoadFontByFileName(units(bare), true, cp1252);
  ASSERT_NE(byName, nullptr);
  const DOCDRV::CString* file = byName->GetFontFilePath();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(file->Bytes(), file->Length()), folder + "/Copied Sans.ttf");

  // Both write text into a file qpdf accepts.
  for (DRV_FONT::IFont* font : {byPath, byName}) {
    ASSERT_GE(pdf.ChangeFont(font->GetHandle()), 0);
    ASSERT_GE(pdf.WriteTextA(50, 700, "Loaded by file name"), 0);
  }
  ASSERT_GE(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
}

}  // namespace

}  // namespace font_manager_test
