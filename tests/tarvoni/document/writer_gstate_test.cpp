// Content added to existing pages starts from a clean graphics state.
#include <gtest/gtest.h>

#include <string>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/document/pdf_object_access.h"
#include "writer_test_util.h"

namespace writer_gstate_test {

using namespace Tarvoni;

namespace {

std::string StreamText(DOCDRV::CStreamObj* stream) {
  // The length comes from GetSize, as stream data has no closing zero to go by.
  return std::string(reinterpret_cast<const char*>(stream->GetBuffer(0)), stream->GetSize());
}

CPDFPage* PageWithContent(CPDF& pdf, const std::string& content) {
  CPDFPage* page = pdf.AppendPage();
  // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in a
  // function that returns a page.
  EXPECT_EQ(page->BeginContent(pdf, 1024), 0);
  page->CurrentStream()->Write(content.data(), static_cast<std::uint32_t>(content.size()));
  return page;
}

// What FixedReader reports as the state at the end of the content. The reader is a plain function
// pointer and can carry no data, so a test fills this variable before FlushGState, starting from a
// fresh TContentEndState so that nothing is left over from another test.
TContentEndState g_End;
std::int32_t FixedReader(IObjectWriter&, CPDFTemplate&, TContentEndState& end) {
  end = g_End;
  return 0;
}

TEST(WriterGState, NewTemplateWritesNoFlushOperators) {
  CPDF pdf;
  CPDFTemplate* tpl = pdf.NewTemplate();
  ASSERT_EQ(tpl->BeginContent(pdf, 1024), 0);
  TWrittenGState state;
  tpl->ResetGraphicsState(state);
  EXPECT_EQ(state.TextRenderMode, -1);
  EXPECT_EQ(state.LineWidth, kInvalidLineWidth);
  // With no earlier content there is nothing to undo: the call returns false and the stream stays
  // at 0 bytes.
  EXPECT_FALSE(tpl->FlushGState(pdf, state, 0, 0));
  EXPECT_EQ(tpl->CurrentStream()->GetSize(), 0u);
}

TEST(WriterGState, RecordedParametersAreResetOnTheNextPass) {
  CPDF pdf;
  CPDFPage* page = PageWithContent(pdf, "0 0 m 10 10 l S\n");
  TWrittenGState state;
  page->ResetGraphicsState(state);  // the content is our own
  EXPECT_FALSE(page->FlushGState(pdf, state, 0, 0));
  // The page is ended with line cap 1, a dash and half fill alpha in effect.
  state.LineCap = 1;
  state.DashCount = 2;
  TPDFExtGState params;
  CPDF::InitExtGState(params);
  params.FillAlpha = 0.5f;
  CPDFExtGState* applied = pdf.FindOrCreateExtGState(params);
  // Stores with the page what its content leaves in effect. The next FlushGState writes resets for
  // exactly such values, here "[]0 d" for the dash and "0 J" for the line cap.
  page->RecordGStateUse(state, applied);
  // Opened again: the first new operator is preceded by the resets.
  EXPECT_TRUE(page->FlushGState(pdf, state, 0, 0));
  const std::string text = StreamText(page->CurrentStream());
  // The old content is 16 bytes long and must stay in front; the resets are appended to it.
  EXPECT_EQ(text.substr(0, 16), "0 0 m 10 10 l S\n");
  EXPECT_NE(text.find("[]0 d\n0 J\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" gs\n"), std::string::npos) << text;
  EXPECT_EQ(state.LineCap, 0);
  // The test never adds a graphics state to the page, so the one counted here was added for the gs
  // operator of the reset.
  EXPECT_EQ(page->Resources().CountOfType(37), 1);
  // Once per drawing pass.
  EXPECT_FALSE(page->FlushGState(pdf, state, 0, 0));
}

TEST(WriterGState, InterpretedContentIsBroughtBack) {
  CPDF pdf;
  pdf.SetContentStateReader(&FixedReader);
  g_End = TContentEndState{};
  g_End.OpenSaves = 2;
  const double m[6] = {2, 0, 0, 2, 10, 10};
  std::copy(m, m + 6, g_End.Matrix);
  g_End.DashSet = true;
  g_End.MaxMCID = 4;
  CPDFPage* page = PageWithContent(pdf, "q q 2 0 0 2 10 10 cm 0 0 5 5 re f");
  TWrittenGState state;
  EXPECT_FALSE(page->FlushGState(pdf, state, 0, 0));
  // Two open saves give two Q, and the matrix 2 0 0 2 10 10 is undone by its inverse: 1/2 = .5 for
  // the scale and -10/2 = -5 for the offsets. The content has no line end of its own, so one is
  // put before the first Q.
  EXPECT_EQ(StreamText(page->CurrentStream()),
            "q q 2 0 0 2 10 10 cm 0 0 5 5 re f\nQ\nQ\n.5 0 0 .5 -5 -5 cm\n[]0 d\n");
  // Numbering goes on after the highest MCID reported, 4.
  EXPECT_EQ(page->NextMCID(), 5);
}

TEST(WriterGState, ClippedOrUninterpretedContentIsWrapped) {
  for (bool withReader : {true, false}) {
    CPDF pdf;
    pdf.SetContentStateReader(nullptr);  // the engine's interpreter is tested with the interpreter
    if (withReader) {
      pdf.SetContentStateReader(&FixedReader);
      g_End = TContentEndState{};
      g_End.Clipped = true;
      g_End.OpenSaves = 1;
      g_End.Matrix[0] = 3;  // no cm after wrapping
    }
    CPDFPage* page = PageWithContent(pdf, "q 0 0 50 50 re W n");
    TWrittenGState state;
    EXPECT_FALSE(page->FlushGState(pdf, state, 0, 0));
    // A clip can be lifted only by restoring a saved state, so the old content is put between q
    // and Q. The reader reports one open save, which adds a Q of its own; without a reader that
    // count is not known and just the wrapping Q is written.
    EXPECT_EQ(StreamText(page->CurrentStream()),
              withReader ? "q\nq 0 0 50 50 re W n\nQ\nQ\n" : "q\nq 0 0 50 50 re W n\nQ\n");
    // 24 is the length of the literal without its closing zero.
    page->CurrentStream()->Write("0 0 1 rg 0 0 10 10 re f\n", 24);
    const std::string path = writer_test::SaveFile(withReader ? "gstate_reader.pdf" : "gstate_plain.pdf",
                                                   [&] {
                                                     DOCDRV::CStream out(4096);
                                                     pdf.WriteDocument(out);
                                                     return writer_test::Bytes(out);
                                                   }());
    EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
  }
}

} // namespace

}  // namespace writer_gstate_test
