// A font program whose licence forbids embedding: asked for embedded, it
// is used without its program and the caller is told so.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font_files.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace font_licence_test {

using namespace engineobj_test;

namespace {

std::uint32_t BE32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

// The font file with the embedding bits of its OS/2 table set to
// "restricted licence" (fsType 2).
std::string RestrictedCopy(std::string font) {
  const std::uint32_t tables = (std::uint8_t(font[4]) << 8) | std::uint8_t(font[5]);
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (font.compare(record, 4, "OS/2") != 0) continue;
    const std::size_t fsType = BE32(font, record + 8) + 8;
    font[fsType] = 0;
    font[fsType + 1] = 2;
    return font;
  }
  return std::string();
}

struct Messages {
  std::vector<std::string> texts;
  static std::int32_t Record(const void* data, std::int32_t, const char* message, std::int32_t) {
    static_cast<Messages*>(const_cast<void*>(data))->texts.push_back(message);
    return 0;
  }
};

} // namespace

TEST(FontLicence, EmbeddingAskedOfARestrictedFontIsReportedAndLeftOut) {
  const std::string font = RestrictedCopy(ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book")));
  ASSERT_FALSE(font.empty());
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Messages messages;
  Tarvoni::SetOnErrorProc(pdf, &messages, &Messages::Record);
  const std::string path = TmpPath("restricted.pdf");
  ASSERT_TRUE(Tarvoni::CreateNewPDFA(pdf, path.c_str()));
  ASSERT_TRUE(Tarvoni::Append(pdf));
  const std::int32_t handle = pdf->LoadFont(font.data(), static_cast<std::uint32_t>(font.size()), 0, 12, true, 2);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(messages.texts, std::vector<std::string>{"SetFont: Font \"DejaVuSans\" does not allow embedding!"});
  EXPECT_EQ(pdf->WriteTextA(50, 700, "Restricted", 10), 0);
  // Not asked for embedding (a later change to the font): nothing to say.
  ASSERT_GE(pdf->SetFontA("Helvetica", 0, 10, false, 2), 0);
  EXPECT_EQ(pdf->ChangeFont(handle), 0);
  EXPECT_EQ(messages.texts.size(), 1u);
  ASSERT_TRUE(Tarvoni::EndPage(pdf));
  ASSERT_TRUE(Tarvoni::CloseFile(pdf));
  Tarvoni::DeletePDF(pdf);
  std::string check;
  EXPECT_TRUE(QpdfCheck(path, &check)) << check;
  const std::string fonts = RunTool("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("DejaVuSans                           TrueType          WinAnsi          no"), std::string::npos)
      << fonts;
}

} // namespace font_licence_test
