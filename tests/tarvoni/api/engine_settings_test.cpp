// Small settings of the engine object: system fonts on and off, the rights
// of the last import file (encrypted here by qpdf), the position of the
// first right-to-left character, and comments after the end of the file,
// which qpdf must still accept.
#include <gtest/gtest.h>

#include <string>

#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace engine_settings_test {

using namespace engineobj_test;
using Tarvoni::IPDF;

namespace {

// Builds the negative code the engine returns: category bit and error number are ORed together and
// the result is negated. Code(kValue, 150) is -(0x08000000 | 0x96), which reads 0xF7FFFF6A as an
// unsigned number.
std::int32_t Code(int category, int number) { return -static_cast<std::int32_t>(category | number); }
constexpr int kValue = 0x08000000, kFatal = 0x20000000;

class SettingsAndComments : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
  }
  // gtest also runs this after a failed assertion in SetUp, when pdf is still null; DeletePDF
  // accepts null.
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  IPDF* pdf = nullptr;
};

TEST_F(SettingsAndComments, SystemFontsAreSwitchedOffAndOn) {
  EXPECT_EQ(pdf->GetUseSystemFonts(), 1);
  EXPECT_EQ(pdf->SetUseSystemFonts(false), 0);
  EXPECT_EQ(pdf->GetUseSystemFonts(), 0);
  EXPECT_EQ(Tarvoni::SetUseSystemFonts(pdf, true), 1);
  EXPECT_EQ(Tarvoni::GetUseSystemFonts(pdf), 1);
}

TEST_F(SettingsAndComments, FirstRightToLeftCharacterIsFound) {
  struct Case {
    std::u16string text;
    std::int32_t position;
  } cases[] = {
      {u"", -1},
      {u"plain latin 123", -1},
      {u"ab\u05D0c", 3},                  // Hebrew alef
      {u"\u0627\u0644", 1},               // Arabic letters
      {u"12 \u0661\u0662", -1},           // Arabic-Indic digits are numbers, not letters
      {u"x\u202Ey\u05EA", 4},             // a direction override is no letter either
  };
  for (const Case& c : cases) {
    // Each unit is cut down to one byte, so the label is readable for the Latin part only; the
    // check itself uses the full text.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(pdf->IsBidiText(reinterpret_cast<const std::uint16_t*>(c.text.c_str())), c.position);
  }
  EXPECT_EQ(pdf->IsBidiText(nullptr), -1);
}

TEST_F(SettingsAndComments, UserRightsAreThoseOfTheLastImportFileOpened) {
  EXPECT_EQ(pdf->GetUserRights(), 0);
  const std::string plain = TmpPath("rights_plain.pdf"), locked = TmpPath("rights_locked.pdf");
  ASSERT_EQ(pdf->CreateNewPDFA(plain.c_str()), 0);
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf->CloseFile(), 0);
  int status = 0;
  // Denying printing and modification gives the locked copy rights that differ from those of the
  // plain file, which the last check depends on. The paths stand in single quotes for the shell,
  // so they must not contain one.
  RunTool("qpdf --encrypt '' owner 256 --print=none --modify=none -- '" + plain + "' '" + locked + "'", &status);
  ASSERT_EQ(status, 0);

  ASSERT_EQ(pdf->OpenImportFileA(locked.c_str(), 0, ""), 0);
  const std::int32_t flags = pdf->GetInEncryptionFlags();
  // A zero here would equal the value before any import, and the checks below could not tell a
  // stored value from none.
  EXPECT_NE(flags, 0);
  EXPECT_EQ(pdf->GetUserRights(), flags);
  // The rights stay known after the file is closed.
  ASSERT_EQ(pdf->CloseImportFile(), 0);
  EXPECT_EQ(pdf->GetUserRights(), flags);
  ASSERT_EQ(pdf->OpenImportFileA(plain.c_str(), 0, nullptr), 0);
  EXPECT_EQ(pdf->GetUserRights(), pdf->GetInEncryptionFlags());
  // Opening the second file must replace the kept rights, not merely leave the old ones in place.
  EXPECT_NE(pdf->GetUserRights(), flags);
}

TEST_F(SettingsAndComments, FileCommentsFollowTheEndOfFileMarkerInOrder) {
  // No document has been created yet, so the call fails with a fatal code; CreateNewPDFA below
  // starts again from a clean error state.
  EXPECT_EQ(pdf->AddFileCommentA("early"), Code(kFatal, 102));
  const std::string path = TmpPath("file_comments.pdf");
  ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
  // Null and empty comments are refused with a value error, which leaves the document open under
  // the default error mode. None of the three refused calls may leave a line in the tail compared
  // below.
  EXPECT_EQ(pdf->AddFileCommentA(nullptr), Code(kValue, 150));
  EXPECT_EQ(pdf->AddFileCommentA(""), Code(kValue, 150));
  const std::uint16_t empty[] = {0};
  EXPECT_EQ(pdf->AddFileCommentW(empty), Code(kValue, 150));
  ASSERT_EQ(pdf->AddFileCommentA("made by the engine"), 0);
  const std::u16string wide = u"z\u00FCrich \u4E00";
  ASSERT_EQ(pdf->AddFileCommentW(reinterpret_cast<const std::uint16_t*>(wide.c_str())), 0);
  ASSERT_EQ(pdf->AddFileCommentA("two\r\nlines"), 0);
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf->CloseFile(), 0);

  const std::string file = ReadFile(path);
  // Each comment becomes one line, "%" in front and CR LF behind, and the first follows %%EOF
  // directly. U+00FC is written as the single byte FC and U+4E00, which has no such byte, as "?".
  // CR and LF inside a comment turn into one space each, hence the two spaces in "two  lines"; a
  // real line break would leave "lines" outside the comment.
  const std::string tail = "%%EOF%made by the engine\r\n%z\xFCrich ?\r\n%two  lines\r\n";
  // Must stop the test for a short file: the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  EXPECT_EQ(InfoField(RunTool("pdfinfo '" + path + "'"), "Pages"), "1");
}

} // namespace

}  // namespace engine_settings_test
