// An error that the caller's error mode makes abort, met deep inside an
// operation (a glyph the font lacks while an appearance is drawn), ends the
// document when the caller's call returns: the call returns the error, the
// document is gone, and nothing was touched after it was freed (the
// sanitized build checks that last part).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace aborting_errors_test {

namespace {

constexpr std::uint32_t kMissingGlyphsNumber = 400;  // "Font: "%s" %d Glyphs not found!"
constexpr std::int32_t emWarning = 4;

struct Recorder {
  std::vector<std::string> messages;
  std::vector<std::int32_t> types;
};

std::int32_t Record(const void* data, std::int32_t, const char* message, std::int32_t type) {
  auto* rec = static_cast<Recorder*>(const_cast<void*>(data));
  rec->messages.emplace_back(message);
  rec->types.push_back(type);
  return 0;
}

std::uint32_t Negated(std::int32_t code) { return 0u - static_cast<std::uint32_t>(code); }

struct EngineDeleter {
  void operator()(Tarvoni::IPDF* pdf) const { Tarvoni::DeletePDF(pdf); }
};
using Engine = std::unique_ptr<Tarvoni::IPDF, EngineDeleter>;

// A page with a text field and a free-text note whose text Helvetica
// cannot show: every appearance of the note is drawn with two glyphs
// missing, which is a warning.
void MakeDocument(Tarvoni::IPDF& pdf) {
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0);
  ASSERT_GE(pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 20), 0);
  ASSERT_EQ(pdf.SetTextFieldValueExA(0, "text"), 0);
  const std::uint16_t note[] = {'a', 0x4E2D, 0x6587, 'b', 0};
  ASSERT_GE(pdf.FreeTextAnnotW(50, 600, 200, 50, nullptr, note, 0), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
}

} // namespace

// Each operation below draws the note's appearance in the middle of its
// work on the document. With warnings made aborting, the missing glyphs
// end the document: the call returns that warning (in its fatal form, as
// every report after the abort does), the caller's callback heard it once,
// and the engine object takes a new document afterwards.
TEST(AbortingErrors, WarningInsideAppearanceDrawingEndsTheDocumentWhenTheCallReturns) {
  const std::string image = engineobj_test::TmpPath("aborting_errors_page.tif");
  struct Case {
    const char* what;
    std::function<std::int32_t(Tarvoni::IPDF&)> call;
  };
  const Case cases[] = {
      {"FlattenForm", [](Tarvoni::IPDF& pdf) { return pdf.FlattenForm(); }},
      {"FlattenAnnots", [](Tarvoni::IPDF& pdf) { return pdf.FlattenAnnots(0); }},
      {"CloseFile", [](Tarvoni::IPDF& pdf) { return pdf.CloseFile(); }},
      {"RenderPageToImage",
       [&image](Tarvoni::IPDF& pdf) { return pdf.RenderPageToImage(1, image.c_str(), 72, 0, 0, 0, 0, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine pdf(Tarvoni::NewPDF());
    Recorder rec;
    pdf->SetOnErrorProc(&rec, Record);
    MakeDocument(*pdf);
    ASSERT_TRUE(rec.messages.empty());
    ASSERT_EQ(pdf->SetErrorMode(emWarning), 0);

    const std::int32_t rc = c.call(*pdf);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(Negated(rc) & 0x00FFFFFFu, kMissingGlyphsNumber);
    EXPECT_EQ(pdf->HaveOpenDoc(), 0);
    EXPECT_EQ(pdf->GetPageCount(), 0);
    const auto* engine = dynamic_cast<Tarvoni::CPDF*>(pdf.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Negated(engine->LastError()), Negated(rc) | 0x20000000u);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("Glyphs not found!"), std::string::npos) << rec.messages[0];
    EXPECT_EQ(static_cast<std::uint32_t>(rec.types[0]), 0x02000000u);

    // The abort is over once the call returned: a new document stays.
    ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf->Append(), 0);
    EXPECT_EQ(pdf->HaveOpenDoc(), 1);
    EXPECT_EQ(pdf->GetPageCount(), 1);
  }
}

} // namespace aborting_errors_test
