// Extended graphics states of imported pages become the engine's graphics
// states with every key they set (line parameters, dash pattern, alpha,
// blend mode, overprint, intent, transfer and black-generation functions,
// halftone name, soft mask with its group): a state named twice is one
// object, the written file passes qpdf's check, says what the source says
// and draws like it in pdftoppm.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../import_fixture.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_ext_gstates_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;

namespace {

using import_fixture::Stream;

// A page that strokes and fills with each of its graphics states; /GS0 is
// named twice (and once more by /GS4).
std::string StatePage() {
  const std::string content =
      "q /GS0 gs 0 0 1 RG 20 20 100 100 re S Q "
      "q /GS1 gs 1 0 0 rg 0 0 1 RG 140 20 100 100 re B Q "
      "q /GS2 gs 0 0.6 0 rg 20 140 220 100 re f Q "
      "q /GS3 gs 0.5 g 140 140 60 60 re f Q "
      "q /GS4 gs 0 0 1 RG 30 30 80 80 re S Q";
  const std::string group = "0 0 1 1 re 0.8 g f 0.2 g 0 0 0.5 1 re f";
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 260 260] /Contents 4 0 R "
          "/Resources << /ExtGState << /GS0 5 0 R /GS4 5 0 R /GS1 << /Type /ExtGState /LW 4 /LC 1 /LJ 2 /ML 3 "
          "/D [[6 2] 1] /CA 0.5 /ca 0.4 /BM /Multiply /OP true /op true /OPM 1 /RI /Perceptual /SA true /FL 2 "
          "/SM 0.02 /TK false /AIS false /TR /Identity /BG 7 0 R /UCR 7 0 R /HT /Default /UseBlackPTComp /ON >> "
          "/GS2 << /SMask << /Type /Mask /S /Luminosity /G 8 0 R /BC [0] /TR 7 0 R >> >> "
          "/GS3 << /SMask /None /ca 1 >> >> >> >>"},
      {4, Stream("", content)},
      {5, "<< /Type /ExtGState /LW 8 /D [[] 0] /CA 0.7 >>"},
      {7, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>"},
      {8, Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [220 0 0 100 20 140] "
                 "/Group << /S /Transparency /CS /DeviceGray >>",
                 group)},
  });
}

// A page that strokes with the one graphics state /GS0 (object 5).
std::string OneStatePage(const std::string& state) {
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /ExtGState << /GS0 5 0 R >> >> >>"},
      {4, Stream("", "q /GS0 gs 0 0 1 RG 4 w 10 10 80 80 re S Q")},
      {5, state},
  });
}

class ImportExtGStates : public import_fixture::ImportDocumentTest {
 protected:
  ImportExtGStates() : ImportDocumentTest("import_ext_gstates_") {}
  CPDFDocument& Doc() { return static_cast<CPDF*>(pdf)->Doc(); }
  // Imports the page of OneStatePage into a new document that stays open;
  // the output's path.
  std::string ImportState(const std::string& name, const std::string& state) {
    const std::string source = Source(name + ".pdf", OneStatePage(state));
    EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    return output;
  }
  // The output closed through qpdf's check; what pikepdf reads of its
  // /GS0: the keys (but /Type), then /D as [dashes, phase] or None, then
  // /LW and /CA or None.
  std::string CloseAndRead(const std::string& output) {
    Close(output);
    CloseImportFile(pdf);
    return import_fixture::PikepdfFacts(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "g = pdf.pages[0].Resources.ExtGState.GS0\n"
        "print(sorted(str(k) for k in g.keys() if k != '/Type'))\n"
        "d = g.get('/D')\n"
        "print(None if d is None else [[float(x) for x in d[0]], int(d[1])])\n"
        "print([None if g.get(k) is None else float(g.get(k)) for k in ('/LW', '/CA')])\n",
        output);
  }
};

TEST_F(ImportExtGStates, EveryKeyIsReadIntoAnEngineState) {
  const std::string source = Source("states.pdf", StatePage());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("states_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // GS0 and GS4 are one object.
  ASSERT_EQ(Doc().ExtGStates.Count(), 4);
  const CPDFExtGState* full = nullptr;
  const CPDFExtGState* masked = nullptr;
  for (std::int32_t i = 0; i < Doc().ExtGStates.Count(); ++i) {
    const CPDFExtGState* gs = Doc().ExtGStates[i];
    if (gs->LineCap == 1) full = gs;
    if (gs->SoftMask) masked = gs;
  }
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->LineJoin, 2);
  EXPECT_FLOAT_EQ(full->LineWidth, 4.0f);
  EXPECT_FLOAT_EQ(full->MiterLimit, 3.0f);
  ASSERT_TRUE(full->HasDash);
  EXPECT_EQ(full->DashArray, (std::vector<float>{6, 2}));
  EXPECT_EQ(full->DashPhase, 1);
  EXPECT_FLOAT_EQ(full->StrokeAlpha, 0.5f);
  EXPECT_FLOAT_EQ(full->FillAlpha, 0.4f);
  EXPECT_EQ(full->BlendMode, bmMultiply);
  EXPECT_EQ(full->OverPrintStroke, 1);
  EXPECT_EQ(full->OverPrintFill, 1);
  EXPECT_EQ(full->OverPrintMode, 1);
  EXPECT_EQ(full->RenderingIntent, 1);
  EXPECT_EQ(full->AutoStrokeAdjust, 1);
  EXPECT_EQ(full->TextKnockout, 0);
  EXPECT_EQ(full->AlphaIsShape, 0);
  ASSERT_EQ(full->Transfer.size(), 1u);
  EXPECT_EQ(full->Transfer[0].Name, "Identity");
  EXPECT_NE(full->BlackGeneration.Function, nullptr);
  EXPECT_EQ(full->BlackGeneration.Function, full->UnderColorRemoval.Function) << "one function object";
  EXPECT_EQ(full->HalftoneName, "Default");
  EXPECT_EQ(full->BlackPointComp, 1);
  EXPECT_EQ(full->GetExtraKeys(), nullptr) << "every key has its member";
  ASSERT_NE(masked, nullptr);
  ASSERT_NE(masked->SoftMask->Group, nullptr);
  EXPECT_TRUE(masked->SoftMask->Luminosity);
  EXPECT_TRUE(masked->SoftMask->HasBackdrop);
  EXPECT_NE(masked->SoftMask->TransferFunction.Function, nullptr);
  // Drawing with the stroke alpha of /GS0 takes a state of its own: the
  // imported one also sets a line width and a dash pattern.
  TPDFExtGState alpha;
  CPDF::InitExtGState(alpha);
  alpha.StrokeAlpha = 0.7f;
  const std::int32_t handle = pdf->CreateExtGState(&alpha);
  ASSERT_GE(handle, 0);
  EXPECT_LT(Doc().ExtGStates[handle]->LineWidth, 0.0f);
  EXPECT_FALSE(Doc().ExtGStates[handle]->HasDash);
  Close(output);
  CloseImportFile(pdf);
  const std::vector<rendered_page::Raster> before = rendered_page::RenderPages(source, 1, 36);
  const std::vector<rendered_page::Raster> after = rendered_page::RenderPages(output, 1, 36);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  ASSERT_GT(before[0].width, 0);
  const long different = rendered_page::DifferentPixels(before[0], after[0]);
  EXPECT_GE(different, 0);
  EXPECT_LE(different, static_cast<long>(before[0].data.size() / 3 / 10000));
  const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable '" + output + "' - 2>/dev/null");
  for (const char* key : {"/SMask", "/Luminosity", "/BC", "/UseBlackPTComp /ON", "/HT /Default", "/BM /Multiply",
                          "/RI /Perceptual", "/OPM 1", "/TR /Identity", "/Group"})
    EXPECT_NE(qdf.find(key), std::string::npos) << key;
}

TEST_F(ImportExtGStates, AStateThatCannotBeReadStaysAsTheFileHasIt) {
  // A soft mask whose group is no form: the state is kept as it is.
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /ExtGState << /GS0 << /SMask << /S /Alpha /G 5 0 R >> /ca 0.5 >> >> >> >>"},
      {4, Stream("", "/GS0 gs 0 g 10 10 80 80 re f")},
      {5, "<< /Not /AForm >>"},
  });
  const std::string source = Source("unreadable.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("unreadable_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(Doc().ExtGStates.Count(), 0);
  EXPECT_TRUE(Logged("A resource cannot be read as an engine object, it is kept as it is!"));
  Close(output);
  CloseImportFile(pdf);
}

TEST_F(ImportExtGStates, EqualStatesAreOneUnderDuplicateChecking) {
  SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
  const std::string first = Source("dup_a.pdf", StatePage());
  const std::string second = Source("dup_b.pdf", StatePage());
  const std::string output = Create("dup_out.pdf");
  for (const std::string& source : {first, second}) {
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    EXPECT_GT(ImportPDFFile(pdf, pdf->GetPageCount() + 1, 1.0, 1.0), 0);
    CloseImportFile(pdf);
  }
  // The states with a dash pattern, functions or a soft mask are equal
  // only to themselves; the one with /SMask /None alone is shared.
  EXPECT_EQ(Doc().ExtGStates.Count(), 7);
  Close(output);
}

// Under duplicate checking, states with entries kept as the file wrote them
// are shared where those entries are equal too; other entries keep their
// state apart, so that nothing of the file is lost.
TEST_F(ImportExtGStates, StatesWithEqualExtraEntriesAreOneUnderDuplicateChecking) {
  SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
  const std::string source = Source(
      "dup_extra.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /ExtGState << "
              "/GX1 << /CA 0.7 /MyKey 5 >> /GX2 << /CA 0.7 /MyKey 5 >> /GX3 << /CA 0.7 /MyKey 6 >> >> >> >>"},
          {4, Stream("", "q /GX1 gs 0 0 1 RG 10 10 20 20 re S Q q /GX2 gs 40 10 20 20 re S Q "
                         "q /GX3 gs 70 10 20 20 re S Q")},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("dup_extra_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(Doc().ExtGStates.Count(), 2);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts(
                "import sys, pikepdf\n"
                "pdf = pikepdf.open(sys.argv[1])\n"
                "r = pdf.pages[0].Resources\n"
                "g = r.get('/ExtGState') or r.XObject[list(r.XObject.keys())[0]].Resources.ExtGState\n"
                "s = sorted(((int(g[k].MyKey), g[k].objgen) for k in g.keys()))\n"
                "print([k for k, _ in s], len(set(o for _, o in s)))\n",
                output),
            "[5, 5, 6] 2\n");
}

// A number key that holds no number is logged by the number reader and
// reads as 0; only the alphas and the miter limit, where 0 would hide or
// spoil what readers draw, stay unset.
TEST_F(ImportExtGStates, ANumberKeyWithoutANumberIsLoggedAndReadsAsZero) {
  const std::string output = ImportState("lw_name", "<< /LW /Thick /CA /Opaque /ML /Sharp >>");
  ASSERT_EQ(Doc().ExtGStates.Count(), 1);
  const CPDFExtGState& gs = *Doc().ExtGStates[0];
  EXPECT_EQ(gs.LineWidth, 0.0f);
  EXPECT_LT(gs.StrokeAlpha, 0.0f);
  EXPECT_LT(gs.MiterLimit, 0.0f);
  EXPECT_EQ(gs.GetExtraKeys(), nullptr) << "no value is kept as the file wrote it";
  std::int32_t logged = 0;
  for (const std::string& m : LogMessages()) logged += m == "Expected a number object!";
  EXPECT_EQ(logged, 3);
  EXPECT_EQ(CloseAndRead(output), "['/LW']\nNone\n[0.0, None]\n");
}

// Of a transfer-function array, an element that is neither a function nor
// a name is left out; the others keep their order.
TEST_F(ImportExtGStates, ATransferArrayLeavesOutWhatIsNoFunction) {
  const std::string output = ImportState(
      "tr_array", "<< /TR [/Identity 5 << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> /Identity] >>");
  ASSERT_EQ(Doc().ExtGStates.Count(), 1);
  const std::vector<TFuncOrName>& transfer = Doc().ExtGStates[0]->Transfer;
  ASSERT_EQ(transfer.size(), 3u);
  EXPECT_EQ(transfer[0].Name, "Identity");
  EXPECT_NE(transfer[1].Function, nullptr);
  EXPECT_EQ(transfer[2].Name, "Identity");
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import sys, pikepdf\n"
                                         "pdf = pikepdf.open(sys.argv[1])\n"
                                         "tr = pdf.pages[0].Resources.ExtGState.GS0.TR\n"
                                         "print([str(e) if isinstance(e, pikepdf.Name) else 'function' for e in tr])\n",
                                         output),
            "['/Identity', 'function', '/Identity']\n");
}

// PDF knows three black-point compensation names; another one leaves the
// member unset and is not written.
TEST_F(ImportExtGStates, AnUnknownBlackPointCompensationNameIsNotKept) {
  const std::string output = ImportState("ubpc", "<< /UseBlackPTComp /Maybe /CA 0.7 >>");
  ASSERT_EQ(Doc().ExtGStates.Count(), 1);
  EXPECT_EQ(Doc().ExtGStates[0]->BlackPointComp, 0x7FFFFFFF);
  EXPECT_EQ(Doc().ExtGStates[0]->GetExtraKeys(), nullptr);
  EXPECT_EQ(CloseAndRead(output), "['/CA']\nNone\n[None, 0.7]\n");
}

// The dashes come from the first element of /D: an array, or the run of
// numbers [3 1] is read as; the phase from the second element, 0 without
// one. [[] 0] stays a reset to a solid line.
TEST_F(ImportExtGStates, DashPatternsAreReadByTheShapeOfTheirFirstElement) {
  struct TCase {
    const char* name;
    const char* d;
    std::vector<float> dashes;
    std::int32_t phase;
    const char* written;
  };
  const TCase cases[] = {
      {"dash_run", "[3 1]", {3, 1}, 0, "[[3.0, 1.0], 0]"},
      {"dash_no_phase", "[[4 2]]", {4, 2}, 0, "[[4.0, 2.0], 0]"},
      {"dash_single", "[[5] 2]", {5}, 2, "[[5.0], 2]"},
      {"dash_solid", "[[] 0]", {}, 0, "[[], 0]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.d);
    TearDown();
    SetUp();
    const std::string output = ImportState(c.name, std::string("<< /D ") + c.d + " >>");
    ASSERT_EQ(Doc().ExtGStates.Count(), 1);
    const CPDFExtGState& gs = *Doc().ExtGStates[0];
    EXPECT_TRUE(gs.HasDash);
    EXPECT_EQ(gs.DashArray, c.dashes);
    EXPECT_EQ(gs.DashPhase, c.phase);
    EXPECT_EQ(gs.GetExtraKeys(), nullptr);
    EXPECT_EQ(CloseAndRead(output), std::string("['/D']\n") + c.written + "\n[None, None]\n");
  }
}

// /LC, /LJ and /OPM need an integer (a real is cut to one), the flags a
// boolean: another value fails the state, which then stays as the file
// wrote it, with a log entry.
TEST_F(ImportExtGStates, IntegerAndFlagKeysOfAnotherTypeFailTheState) {
  for (const char* state : {"<< /LC /Round /CA 0.5 >>", "<< /LJ (1) >>", "<< /OPM [1] >>", "<< /OP /Yes >>",
                            "<< /AIS 1 >>"}) {
    SCOPED_TRACE(state);
    TearDown();
    SetUp();
    const std::string output = ImportState("bad_type", state);
    EXPECT_EQ(Doc().ExtGStates.Count(), 0);
    EXPECT_TRUE(Logged("A resource cannot be read as an engine object, it is kept as it is!"));
    CloseAndRead(output);
  }
  const std::string output = ImportState("real_cap", "<< /LC 1.0 /LJ 2.7 >>");
  ASSERT_EQ(Doc().ExtGStates.Count(), 1);
  EXPECT_EQ(Doc().ExtGStates[0]->LineCap, 1);
  EXPECT_EQ(Doc().ExtGStates[0]->LineJoin, 2);
  EXPECT_EQ(Doc().ExtGStates[0]->GetExtraKeys(), nullptr);
  CloseAndRead(output);
}

}  // namespace

}  // namespace import_ext_gstates_test
