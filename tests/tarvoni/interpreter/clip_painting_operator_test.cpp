// A clip takes the painting operator that follows it. The content
// interpreter behind ParseContent and rendering reads "W" followed by a
// token that only begins with a painting letter (BT, sh, SC ...) as the
// checking parser of the content re-writer does: as damage that ends the
// run, not as a clip taken alone; a clip followed by another operator, or
// by its painting operator, is read by both.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "content_test_util.h"
#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_op_list.h"
#include "tarvoni/rewriter/content_parser.h"

namespace clip_painting_operator_test {

namespace {

// What ParseContent answers for a page of the given content, and how many
// clips it reported.
std::int32_t ParsedByTheEngine(const std::string& content, int& clips) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::Append(pdf), 1);
  EXPECT_EQ(Tarvoni::SetContent(pdf, content.c_str(), static_cast<std::int32_t>(content.size())), 1);
  Tarvoni::TParseInterfaceOps ops{};
  ops.ClipPath = [](const void* data, Tarvoni::TParseObj, std::int32_t, std::int32_t) {
    ++*static_cast<int*>(const_cast<void*>(data));
    return 0;
  };
  clips = 0;
  const std::int32_t rc = pdf->ParseContent(&clips, &ops, 0);
  Tarvoni::DeletePDF(pdf);
  return rc;
}

// What the re-writer's checking parser answers for the same content.
std::int32_t ReadByTheRewriter(const std::string& content) {
  DOCDRV::CErrLog log;
  Tarvoni::ContentOpList list;
  Tarvoni::CPDFContentParser parser(&log, nullptr, 0, list, std::make_shared<interp_test::CTableResources>(),
                                    interp_test::Pieces({content}));
  return parser.ReadToken();
}

} // namespace

TEST(ClipPaintingOperator, TheInterpreterTakesAClipAsTheRewriterDoes) {
  const struct {
    const char* Content;
    std::int32_t Result;
    int Clips;  // reported by the interpreter
  } cases[] = {
      {"0 0 5 5 re W BT ET", Tarvoni::kErrUndefinedOperator, 0},
      {"0 0 5 5 re W* BT ET", Tarvoni::kErrUndefinedOperator, 0},
      {"0 0 5 5 re W sh", Tarvoni::kErrUndefinedOperator, 0},
      {"0 0 5 5 re W SC", Tarvoni::kErrUndefinedOperator, 0},
      {"0 0 5 5 re W sc", Tarvoni::kErrUndefinedOperator, 0},
      {"0 0 5 5 re W BX EX", Tarvoni::kErrUndefinedOperator, 0},
      // A W that ends the content, after a clip taken alone.
      {"0 0 5 5 re W W", Tarvoni::kErrUndefinedOperator, 1},
      {"0 0 5 5 re W n 1 w", 0, 1},
      {"0 0 5 5 re W\n% note\nf", 0, 1},
      {"0 0 5 5 re W 1 0 0 1 0 0 cm", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Content);
    int clips = -1;
    EXPECT_EQ(ParsedByTheEngine(c.Content, clips), c.Result);
    EXPECT_EQ(clips, c.Clips);
    EXPECT_EQ(ReadByTheRewriter(c.Content), c.Result);
  }
}

} // namespace clip_painting_operator_test
