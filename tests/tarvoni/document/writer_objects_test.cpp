// Resource naming, templates and pages, stream decisions, Info, output
// intents, halftones and separation info.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_halftone.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/api/pdf_navigation_types.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "key_order.h"
#include "writer_test_util.h"

namespace writer_objects_test {

using namespace Tarvoni;
using writer_test::Bytes;

namespace {

// A resource with a fixed name.
CPDFExtGState* NamedGState(CPDF& pdf, const char* name, float alpha) {
  TPDFExtGState params;
  CPDF::InitExtGState(params);
  // Callers pass a different alpha for each state they want as a separate object, since
  // FindOrCreateExtGState has nothing but the parameters to tell states apart.
  params.FillAlpha = alpha;
  CPDFExtGState* gstate = pdf.FindOrCreateExtGState(params);
  // The name includes its slash, and the length leaves out the closing zero.
  EXPECT_EQ(gstate->SetName(name, static_cast<std::uint32_t>(std::strlen(name))), 0);
  return gstate;
}

// ---------------------------------------------------------------- resources

TEST(WriterResources, ClashingNamesOfUsedResourcesGetAliases) {
  CPDF pdf;
  CPDFResources resources;
  CPDFExtGState* a = NamedGState(pdf, "/G1", 0.1f);
  CPDFExtGState* b = NamedGState(pdf, "/G1", 0.2f);
  CPDFExtGState* c = NamedGState(pdf, "/G1", 0.3f);
  ASSERT_EQ(resources.AddResource(a), 0);
  ASSERT_EQ(resources.AddResource(b), 0);
  ASSERT_EQ(resources.AddResource(c), 0);
  EXPECT_STREQ(CurrentName(a), "/G1");
  EXPECT_STREQ(CurrentName(b), "/CH1");
  // Alias numbers need not follow one another: the third state becomes /CH3 although /CH2 was not
  // given out in this list.
  EXPECT_STREQ(CurrentName(c), "/CH3");
  EXPECT_EQ(resources.FindByNameA(37, "/CH1"), b);
  EXPECT_EQ(resources.FindByNameA(37, "/G1"), a);
  // Names are looked up within one resource type. /G1 belongs to a type 37 object, so a search
  // among type 26 finds nothing.
  EXPECT_EQ(resources.FindByNameA(26, "/G1"), nullptr);
  // Adding again restores the name this list knows.
  b->UseOwnName();
  ASSERT_EQ(resources.AddResource(b), 0);
  EXPECT_STREQ(CurrentName(b), "/CH1");
  // Still three, as adding b a second time restored its alias without making another entry.
  EXPECT_EQ(resources.CountOfType(37), 3);
}

// A list that knows a resource under its own name keeps writing and finding
// it so while another list, where the name clashed, knows it under an alias;
// a further list takes it under its own name again.
TEST(WriterResources, DefaultEntryKeepsTheOwnNameWhileAnotherListUsesAnAlias) {
  CPDF pdf;
  CPDFExtGState* shared = NamedGState(pdf, "/G1", 0.1f);
  CPDFExtGState* other = NamedGState(pdf, "/G1", 0.2f);
  // Nothing numbers the objects here, so the numbers that WriteDict prints are set by hand.
  shared->SetObjNum(5);
  other->SetObjNum(6);
  CPDFResources first, second, third;
  ASSERT_EQ(first.AddResource(shared), 0);
  ASSERT_EQ(second.AddResource(other), 0);
  // The order decides who keeps the name: other is already in this list as /G1, so shared has to
  // take an alias. The current name belongs to the resource itself, which is why adding it here
  // also changes what CurrentName gives for the first list.
  ASSERT_EQ(second.AddResource(shared), 0);
  ASSERT_STREQ(CurrentName(shared), "/CH1");
  struct Case {
    CPDFResources* list;
    const char* dict;
  };
  for (const Case& c : {Case{&first, "/ExtGState<</G1 5 0 R>>"}, Case{&second, "/ExtGState<</G1 6 0 R/CH1 5 0 R>>"}}) {
    DOCDRV::CStream out(256);
    c.list->WriteDict(out);
    EXPECT_EQ(Bytes(out), c.dict);
  }
  EXPECT_EQ(first.FindByNameA(37, "/G1"), shared);
  EXPECT_EQ(first.FindByNameA(37, "/CH1"), nullptr);
  // The lookup answers with the name that this list uses, although the current name of the
  // resource is /CH1 at this point.
  EXPECT_STREQ(FindNameInList(first.FindGroupOf(shared), "/G1"), "/G1");
  ASSERT_EQ(third.AddResource(shared), 0);
  EXPECT_STREQ(CurrentName(shared), "/G1");
  DOCDRV::CStream out(256);
  third.WriteDict(out);
  EXPECT_EQ(Bytes(out), "/ExtGState<</G1 5 0 R>>");
}

TEST(WriterResources, UnusedResourcesAreRenamed) {
  CPDF pdf;
  CPDFResources resources;
  CPDFExtGState* a = NamedGState(pdf, "/Gx", 0.1f);
  CPDFExtGState* b = NamedGState(pdf, "/Gx", 0.2f);
  // Cleared before the add, because it decides how the clash is settled: a resource not yet in use
  // can change its name itself, to /Gx1, while one in use keeps it and gets a /CH alias in the
  // list.
  b->ClearUsed();
  ASSERT_EQ(resources.AddResource(a), 0);
  ASSERT_EQ(resources.AddResource(b), 0);
  EXPECT_STREQ(CurrentName(b), "/Gx1");
}

TEST(WriterResources, ResourcesKeyDependsOnVersion) {
  struct Case {
    std::int32_t version;
    bool withGState;
    const char* expected;
  };
  // /ProcSet is written for 1.3 and 1.4 and dropped for 1.5, 1.7 and PDF/A-2b. The key itself
  // appears even when there is no resource to name.
  const Case cases[] = {
      {pvPDF_1_4, false, "/Resources<</ProcSet[/PDF]>>"},
      {pvPDF_1_5, false, "/Resources<<>>"},
      {pvPDFA_2b, false, "/Resources<<>>"},
      {pvPDF_1_3, true, "/Resources<</ProcSet[/PDF]/ExtGState<</G1 4 0 R>>>>"},
      {pvPDF_1_7, true, "/Resources<</ExtGState<</G1 4 0 R>>>>"},
  };
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().Version = c.version;
    CPDFResources resources;
    if (c.withGState) {
      CPDFExtGState* gstate = NamedGState(pdf, "/G1", 0.5f);
      gstate->SetObjNum(4);
      ASSERT_EQ(resources.AddResource(gstate), 0);
    }
    DOCDRV::CStream out(256);
    resources.WriteResourcesKey(pdf, out);
    EXPECT_EQ(Bytes(out), c.expected) << c.version;
  }
}

TEST(WriterResources, ParsedNamesAreWrittenAsAliases) {
  CPDF pdf;
  CPDFResources resources;
  CPDFExtGState* gstate = NamedGState(pdf, "/Own", 0.5f);
  gstate->SetObjNum(8);
  ASSERT_EQ(resources.AddNamedResource(gstate, "/Fa", 3), 0);
  ASSERT_EQ(resources.AddNamedResource(gstate, "/Fb", 3), 0);
  // The same object under the same name once more adds nothing, so the dictionary below lists /Fa
  // once. The state's own name /Own is not written, as the list knows it just by the two names
  // given here.
  ASSERT_EQ(resources.AddNamedResource(gstate, "/Fa", 3), 0);
  DOCDRV::CStream out(256);
  resources.WriteDict(out);
  EXPECT_EQ(Bytes(out), "/ExtGState<</Fa 8 0 R/Fb 8 0 R>>");
  // An ExtGState sub-dictionary is written even when nothing in it is in use.
  gstate->ClearUsed();
  DOCDRV::CStream unused(256);
  resources.WriteDict(unused);
  EXPECT_EQ(Bytes(unused), "/ExtGState<<>>");
  EXPECT_EQ(resources.CheckDictLimits(4095), 0);
}

TEST(WriterResources, OtherObjectsAreNoResources) {
  DOCDRV::CBaseResource stray(47);
  CPDFResources resources;
  // An object of a type that cannot be a resource is refused with an error code and not stored.
  // Naming it fails in the same way.
  EXPECT_EQ(resources.AddResource(&stray), kErrEnumUndefined);
  EXPECT_EQ(CPDFResources::GiveRandomName(&stray), kErrEnumUndefined);
}

// ------------------------------------------------------- templates and pages

TEST(WriterTemplate, BoxesAreSetRemovedAndRefused) {
  CPDFPage page(0);
  EXPECT_EQ(page.MediaBox().x2, 595);
  EXPECT_EQ(page.SetBox(pbCropBox, TPDFRect{0, 0, 100, 100}), 0);
  TPDFRect box;
  EXPECT_EQ(page.GetBox(pbCropBox, box), 1);
  // A box narrower than 1 removes an optional box, and the call still reports success. GetBox then
  // returns 0 and sets the rectangle to zero.
  EXPECT_EQ(page.SetBox(pbCropBox, TPDFRect{0, 0, 0.5f, 100}), 0);
  EXPECT_EQ(page.GetBox(pbCropBox, box), 0);
  EXPECT_EQ(box.x2, 0);
  // The media box cannot be removed: the same narrow rectangle is an error here and the old box
  // stays. The codes are negative as signed numbers, hence the cast before comparing with the hex
  // values.
  EXPECT_EQ(static_cast<std::uint32_t>(page.SetBox(pbMediaBox, TPDFRect{0, 0, 0.5f, 100})), 0xF7FFFF8Du);
  EXPECT_EQ(page.MediaBox().x2, 595);
  // 5 is no valid box number and is refused with a different code.
  EXPECT_EQ(static_cast<std::uint32_t>(page.SetBox(5, TPDFRect{0, 0, 10, 10})), 0xF7FFFF16u);
  EXPECT_EQ(page.GetBox(pbBleedBox, box), 0);
  // A page or template starts as A4; a pattern has no cell until given one.
  const CPDFPattern pattern(0);
  EXPECT_EQ(pattern.MediaBox().x2, 0);
  EXPECT_EQ(pattern.MediaBox().y2, 0);
}

TEST(WriterTemplate, RenderBoxFollowsRotationAndNormalises) {
  CPDFPage page(0);
  page.SetRotation(90);
  float width = 0, height = 0;
  page.GetRenderBox(0, width, height, 0);
  // The default page of 595 by 842 turned by 90 degrees, so the sides change places.
  EXPECT_EQ(width, 842);
  EXPECT_EQ(height, 595);
  CPDFPage flipped(1);
  flipped.SetBox(pbMediaBox, TPDFRect{100, 0, 0, 100});  // narrower than 1: refused
  EXPECT_EQ(flipped.MediaBox().x1, 0);
  std::int32_t w = 0, h = 0;
  // The page is already rotated by 90 and the flag adds another 90. At 180 degrees it is upright
  // again, so fitting the width gives 800 * 842 / 595 = 1132 pixels of height.
  CalcPagePixelSize(page, psFitWidth, 1, 800, 600, rfRotate90, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 1132);
  CPDFPage tiny(2);
  tiny.SetBox(pbMediaBox, TPDFRect{0, 0, 5, 5});
  // 5 units at a factor of 2 would make 10 pixels, but both sides come back as 20, so very small
  // results are raised.
  CalcPagePixelSize(tiny, psFitZoom, 2, 0, 0, 0, w, h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 20);
}

TEST(WriterTemplate, RotationMatrices) {
  CPDFTemplate tpl(0);
  tpl.SetRotateMatrix(90, 100, 200);
  const double* m = tpl.Matrix();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[2], -1);
  // The matrix maps x to 200 - y, so a form 200 high lies between 0 and 200 again after the turn.
  // Without this offset it would end up left of the origin.
  EXPECT_EQ(m[4], 200);
  tpl.SetRotateMatrix(180, 100, 200);
  // At 180 degrees both axes are reversed, so the offset needs the full width and the full height.
  EXPECT_EQ(tpl.Matrix()[4], 100);
  EXPECT_EQ(tpl.Matrix()[5], 200);
  tpl.SetMatrix(nullptr);
  EXPECT_EQ(tpl.Matrix(), nullptr);
}

TEST(WriterTemplate, SmallUnfilteredStreamsAreDrawnIntoAgain) {
  CPDF pdf;
  CPDFPage* page = pdf.AppendPage();
  ASSERT_EQ(page->BeginContent(pdf, 1024), 0);
  // 8192 bytes is the largest size at which BeginContent still goes on in the current stream. One
  // byte more, and the third call starts a second stream.
  std::string data(8192, ' ');
  page->CurrentStream()->Write(data.data(), 8192);
  ASSERT_EQ(page->BeginContent(pdf, 1024), 0);
  EXPECT_EQ(page->ContentList().size(), 1u);
  page->CurrentStream()->Write("x", 1);
  ASSERT_EQ(page->BeginContent(pdf, 1024), 0);
  EXPECT_EQ(page->ContentList().size(), 2u);
  // An empty current stream is not followed by another one.
  ASSERT_EQ(page->AppendContentStream(pdf, 1024), 0);
  EXPECT_EQ(page->ContentList().size(), 2u);
  page->CurrentStream()->Write("y", 1);
  ASSERT_EQ(page->AppendContentStream(pdf, 1024), 0);
  EXPECT_EQ(page->ContentList().size(), 3u);
}

TEST(WriterTemplate, ClearingSharedContentLeavesTheOtherPageIntact) {
  CPDF pdf;
  CPDFPage* first = pdf.AppendPage();
  CPDFPage* second = pdf.AppendPage();
  ASSERT_EQ(first->BeginContent(pdf, 1024), 0);
  first->CurrentStream()->Write("shared", 6);
  DOCDRV::CStreamObj* shared = first->CurrentStream();
  // Both pages now hold the same stream object, so emptying it in place for the second page would
  // also wipe the first one.
  second->AddContentStream(shared);
  ASSERT_EQ(second->ClearContent(pdf, 1024, true), 0);
  // The second page was given a new, empty stream instead, and the shared one keeps its 6 bytes.
  EXPECT_NE(second->CurrentStream(), shared);
  EXPECT_EQ(second->CurrentStream()->GetSize(), 0u);
  EXPECT_EQ(shared->GetSize(), 6u);
  EXPECT_EQ(first->CurrentStream(), shared);
}

std::string WriteDocument(CPDF& pdf) {
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  return Bytes(out);
}

TEST(WriterTemplate, SmallContentStreamsAreJoinedLargeOnesKept) {
  for (std::uint32_t size : {10u, 70000u}) {
    CPDF pdf;
    pdf.Doc().CompressionLevel = clNone;
    CPDFPage* page = pdf.AppendPage();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(page->AppendContentStream(pdf, 1024), 0);
      // A run of % ending in a newline is a comment in content syntax, so the data can have any
      // size and the page remains valid.
      std::string data(size - 1, '%');
      data += '\n';
      page->CurrentStream()->Write(data.data(), size);
    }
    const std::string bytes = WriteDocument(pdf);
    const std::string path = writer_test::SaveFile("content_" + std::to_string(size) + ".pdf", bytes);
    EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
    if (size == 10) {
      EXPECT_NE(bytes.find("/Contents 2 0 R"), std::string::npos);
      // Three streams of 10 bytes are joined into object 2 with a length of 30.
      EXPECT_NE(bytes.find("/Length 30>>"), std::string::npos);
    } else {
      // At 70000 bytes each stream stays an object of its own and the page lists all three.
      EXPECT_NE(bytes.find("/Contents[2 0 R 3 0 R 4 0 R]"), std::string::npos);
    }
    // Without compression no stream carries a filter.
    EXPECT_EQ(bytes.find("/Filter"), std::string::npos);
  }
}

TEST(WriterTemplate, PageDictionaryKeys) {
  CPDF pdf;
  CPDFPage* page = pdf.AppendPage();
  page->SetDuration(5);
  page->SetPreferredZoom(1.5f);
  page->SetTabOrder(1);
  page->SetUserUnit(2);
  page->SetRotation(270);
  page->SetBox(pbBleedBox, TPDFRect{1, 2, 3.5f, 400});
  page->SetLastModified("D:20260101000000Z");
  auto* group = pdf.AdoptObject(new DOCDRV::CBaseObject(113));
  // Without a parent and a name this makes the object's own top-level dictionary. Later keys name
  // that dictionary as the parent and pass null for the object.
  CPDFParsedObj* value = pdf.Doc().Keys.AddDict(group, nullptr, nullptr);
  pdf.Doc().Keys.AddName(nullptr, value, "S", "Transparency");
  page->SetGroup(group);
  const std::string bytes = WriteDocument(pdf);
  // The setters were called in another order than the keys appear, so the order belongs to the
  // writer. The page is object 1, the group object 2 and the page tree node object 3; tab order 1
  // comes out as /Tabs/C.
  EXPECT_NE(bytes.find("1 0 obj\r<</Type/Page/Parent 3 0 R/MediaBox[0 0 595 842]/BleedBox[1 2 3.5 400]/Dur 5"
                       "/Group 2 0 R/LastModified(D:20260101000000Z)/Rotate 270/PZ 1.5/Tabs/C/UserUnit 2"
                       "/Resources<</ProcSet[/PDF]>>>>\rendobj\r2 0 obj\r<</S/Transparency>>\rendobj\r"),
            std::string::npos)
      << bytes;
  const std::string path = writer_test::SaveFile("page_keys.pdf", bytes);
  EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
}

TEST(WriterTemplate, FormXObjectKeys) {
  struct Case {
    std::int32_t version;
    // The vertical offset, last entry of an otherwise identity matrix. With 0 the matrix changes
    // nothing and no /Matrix key is expected.
    double f;
    const char* expected;
  };
  // An empty form has no /Resources key in a 1.7 file, but PDF/A-2b gets an empty dictionary.
  const Case cases[] = {
      {pvPDF_1_7, 0, "<</Type/XObject/Subtype/Form/BBox[0 0 10 20]/Length 0>>stream\r\n\nendstream\r\nendobj\r"},
      {pvPDF_1_7, 0.5, "<</Type/XObject/Subtype/Form/BBox[0 0 10 20]/Matrix[1 0 0 1 0 .5]/Length 0>>stream"},
      {pvPDFA_2b, 0, "<</Type/XObject/Subtype/Form/BBox[0 0 10 20]/Resources<<>>/Length 0>>stream"},
  };
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().Version = c.version;
    CPDFTemplate* tpl = pdf.NewTemplate();
    tpl->SetBox(pbMediaBox, TPDFRect{0, 0, 10, 20});
    const double matrix[6] = {1, 0, 0, 1, 0, c.f};
    tpl->SetMatrix(matrix);
    pdf.AppendPage()->AddResource(tpl);
    // Two pages use the form, and it must still be written once.
    pdf.AppendPage()->AddResource(tpl);
    const std::string bytes = WriteDocument(pdf);
    EXPECT_NE(bytes.find(c.expected), std::string::npos) << bytes;
    std::size_t forms = 0;
    for (std::size_t at = bytes.find("/Subtype/Form"); at != std::string::npos; at = bytes.find("/Subtype/Form", at + 1))
      ++forms;
    EXPECT_EQ(forms, 1u);
  }
}

// A tiling pattern drawing with nothing but its default state has no
// resources of its own; it names them all the same, as a page does.
TEST(WriterTemplate, TilingPatternWithoutResourcesWritesTheResourcesKey) {
  struct Case {
    std::int32_t version;
    const char* expected;
  };
  const Case cases[] = {
      {pvPDF_1_4, "/XStep 8/YStep 8/Resources<</ProcSet[/PDF]>>/Length"},
      {pvPDF_1_7, "/XStep 8/YStep 8/Resources<<>>/Length"},
      {pvPDFA_2b, "/XStep 8/YStep 8/Resources<<>>/Length"},
  };
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().Version = c.version;
    pdf.Doc().CompressionLevel = clNone;
    // The pattern is built with its coming index in the list. AddOwned then takes it over, so the
    // test does not delete it.
    auto* pattern = new CPDFPattern(pdf.Doc().Patterns.Count());
    ASSERT_TRUE(pdf.Doc().Patterns.AddOwned(pattern));
    ASSERT_EQ(pattern->SetRandomName("PT"), 0);
    pattern->SetTiling(ptColored, ttConstSpacing, 8, 8);
    DOCDRV::CStreamObj* content = pdf.NewStreamObject(64);
    Put(*content, "0 0 4 4 re\nf\n");
    pattern->AddContentStream(content);
    // The page names the pattern in hand-written content, so it is marked as used by hand as well.
    pattern->SetUsed();
    CPDFPage* page = pdf.AppendPage();
    page->AddResource(pattern);
    ASSERT_EQ(page->BeginContent(pdf, 64), 0);
    Put(*page->CurrentStream(), "/Pattern cs\n");
    // Read after AddResource, so this is the name that the page's resources hold.
    PutF(*page->CurrentStream(), "%s scn\n0 0 100 100 re\nf\n", CurrentName(pattern));
    const std::string bytes = WriteDocument(pdf);
    EXPECT_NE(bytes.find(c.expected), std::string::npos) << c.version << "\n" << bytes;
    const std::string path = writer_test::SaveFile("pattern_resources.pdf", bytes);
    EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
  }
}

// The keys of a page and of a form each follow the order readers and the
// importer of this engine expect: additional actions, annotations and
// associated files before the page's rotation and resources; a form's
// associated files before its date and matrix.
TEST(WriterTemplate, PageAndFormKeysFollowTheirOrder) {
  // The first half goes through the API calls and a real output file; the second half builds a
  // form directly and writes it to memory.
  const std::string path = std::string(test_build::OutputRoot()) + "/page_key_order.pdf";
  const std::string data = "attached";
  {
    // The inner block lets this document go before its file is read back.
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    pdf.SetCompressionLevel(0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.SetOrientation(90), 0);
    ASSERT_GE(pdf.TextAnnotA(10, 10, 20, 20, "me", "note", 0, false), 0);
    pdf.Rectangle(0, 0, 10, 10, 0);
    const std::int32_t action = pdf.CreateGoToAction(0, 1, 0, 0, 0, 0);
    ASSERT_GE(action, 0);
    ASSERT_EQ(pdf.AddActionToObj(otPageObj, 1, action, 1), 0) << pdf.GetErrorMessage();
    // The file is attached and tied to page 1 after the page has ended, and its /AF key must still
    // reach the page's dictionary.
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t file =
        pdf.AttachFileExA(data.data(), static_cast<std::uint32_t>(data.size()), "a.txt", "A", false);
    ASSERT_GE(file, 0);
    ASSERT_EQ(pdf.AssociateEmbFile(adPage, 1, 1, static_cast<std::uint32_t>(file)), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  }
  const std::string bytes = writer_test::ReadBytes(path);
  // The last slash keeps the /Type/Pages nodes from matching.
  const std::size_t page = bytes.find("/Type/Page/");
  ASSERT_NE(page, std::string::npos) << bytes;
  EXPECT_TRUE(KeysInOrder(bytes, page, {"/MediaBox[", "/AA<<", "/Annots[", "/AF[", "/Rotate 90", "/Resources"}))
      << bytes.substr(page, 300);
  EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");

  CPDF pdf;
  pdf.Doc().CompressionLevel = clNone;
  CPDFTemplate* form = pdf.NewTemplate();
  form->SetBox(pbMediaBox, TPDFRect{0, 0, 10, 20});
  const double matrix[6] = {1, 0, 0, 1, 0, 0.5};
  form->SetMatrix(matrix);
  form->SetLastModified("D:20260101000000Z");
  auto* spec = pdf.AdoptObject(new DOCDRV::CBaseObject(113));
  CPDFParsedObj* value = pdf.Doc().Keys.AddDict(spec, nullptr, nullptr);
  pdf.Doc().Keys.AddName(nullptr, value, "Type", "Filespec");
  form->AddAssociatedFile(spec);
  pdf.AppendPage()->AddResource(form);
  const std::string formBytes = WriteDocument(pdf);
  const std::size_t at = formBytes.find("/Subtype/Form");
  ASSERT_NE(at, std::string::npos) << formBytes;
  // The second text starts with the bracket that closes /AF, so the date must follow the array
  // directly and the matrix the date.
  EXPECT_TRUE(KeysInOrder(formBytes, at, {"/BBox[0 0 10 20]/AF[", "]/LastModified(D:20260101000000Z)/Matrix[1 0 0 1 0 .5]"}))
      << formBytes;
}

// A page keeps its bead array when its beads go with their threads (an
// empty /B); a page that never held one writes none.
TEST(WriterTemplate, APageThatHeldBeadsKeepsItsBeadArray) {
  CPDF pdf;
  pdf.Doc().CompressionLevel = clNone;
  CPDFPage* page = pdf.AppendPage();
  DOCDRV::CBaseObject bead(DOCDRV::otArticle);
  // The page is given the address of a local object, which is taken back before the document is
  // written; what remains is the empty array.
  page->AddBead(&bead);
  page->RemoveBead(&bead);
  pdf.AppendPage();
  const std::string bytes = WriteDocument(pdf);
  const std::size_t first = bytes.find("/B[]");
  EXPECT_NE(first, std::string::npos) << bytes;
  // The one hit belongs to the first page. A second /B[ would mean that the page without beads had
  // written the key too.
  EXPECT_EQ(bytes.find("/B[", first + 1), std::string::npos) << bytes;
  const std::string path = writer_test::SaveFile("page_empty_beads.pdf", bytes);
  EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
}

// ----------------------------------------------------------- stream objects

TEST(WriterStreams, CompressionLevelDecidesTheFilter) {
  for (std::int32_t level : {clNone, clDefault}) {
    CPDF pdf;
    pdf.Doc().CompressionLevel = level;
    CPDFPage* page = pdf.AppendPage();
    ASSERT_EQ(page->BeginContent(pdf, 1024), 0);
    const std::string content(2000, ' ');
    page->CurrentStream()->Write(content.data(), 2000);
    DOCDRV::CStreamObj* xmp = pdf.NewStreamObject(256);
    xmp->Write("<x:xmpmeta/>", 12);
    // The document gets this stream as its XMP, so the metadata object must hold exactly these 12
    // bytes.
    pdf.Doc().XMPStream = xmp;
    const std::string bytes = WriteDocument(pdf);
    EXPECT_EQ(bytes.find("/Filter/FlateDecode") != std::string::npos, level != clNone);
    // The XMP stream is never compressed and the catalog points to it.
    EXPECT_NE(bytes.find("/Type/Metadata/Subtype/XML/Length 12>>stream\r\n<x:xmpmeta/>\nendstream"), std::string::npos);
    // The object number is part of the expectation, so a change in the order of numbering shows up
    // here.
    EXPECT_NE(bytes.find("/Metadata 6 0 R"), std::string::npos);
    const std::string path = writer_test::SaveFile("streams_" + std::to_string(level) + ".pdf", bytes);
    EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
  }
}

// --------------------------------------------------------- Info and intents

TEST(WriterInfo, PDFXKeysAndTrapped) {
  struct Case {
    std::int32_t version;
    bool trappedSet;
    const char* start;  // right after the object header
  };
  // PDF/X files begin with their version key, and PDF/X-1a adds a conformance key. If no trapped
  // state was set they state /Trapped/False at once; a plain 1.4 file then leaves the key out.
  const Case cases[] = {
      {pvPDFX3_2002, false, "/GTS_PDFXVersion(PDF/X-3:2002)/Trapped/False/Title(T)/CreationDate"},
      {pvPDFX1a_2001, false, "/GTS_PDFXVersion(PDF/X-1:2001)/GTS_PDFXConformance(PDF/X-1a:2001)/Trapped/False/Title"},
      {pvPDFX3_2002, true, "/GTS_PDFXVersion(PDF/X-3:2002)/Title(T)/CreationDate"},
      {pvPDF_1_4, false, "/Title(T)/CreationDate"},
  };
  for (const Case& c : cases) {
    CPDF pdf;
    CPDFDocument& doc = pdf.Doc();
    doc.Version = c.version;
    doc.TrappedSet = c.trappedSet;
    // Trapped is true in each case, but counts just where TrappedSet is true as well. So
    // /Trapped/True must appear in the third case alone.
    doc.Trapped = true;
    doc.DocInfo.SetEntryA(diTitle, nullptr, "T");
    // The version key is derived from the document version; a value entered for it is ignored.
    doc.DocInfo.SetEntryA(diPDFX_Ver, nullptr, "never written");
    const std::string bytes = WriteDocument(pdf);
    // The number of the Info object is asked for after writing, when it has been assigned.
    const std::string header = std::to_string(doc.DocInfo.GetObjNum()) + " 0 obj\r<<";
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.compare(at + header.size(), std::strlen(c.start), c.start), 0)
        << bytes.substr(at, 200);
    EXPECT_EQ(bytes.find("never written"), std::string::npos);
    EXPECT_EQ(bytes.find("/Trapped/True") != std::string::npos, c.trappedSet);
  }
}

TEST(WriterInfo, EntriesAreUniqueAndRemovable) {
  CPDFDocInfo info;
  EXPECT_EQ(info.SetEntryA(diCustom, "/Key", "one"), 0);
  // The same custom key replaces the value and adds no second entry.
  EXPECT_EQ(info.SetEntryA(diCustom, "/Key", "two"), 0);
  EXPECT_EQ(info.Count(), 1);
  // The search takes the name without the slash with which it was set.
  EXPECT_EQ(std::string(info.FindEntryByName(diCustom, "Key")->Value.Bytes()), "two");
  EXPECT_EQ(info.SetEntryA(diAuthor, nullptr, "A"), 0);
  // An empty value removes the entry.
  EXPECT_EQ(info.SetEntryA(diAuthor, nullptr, ""), 0);
  EXPECT_EQ(info.FindEntry(diAuthor), nullptr);
  // A creation date that does not parse gives the time of writing.
  info.SetEntryA(diCreationDate, nullptr, "not a date");
  TPDFDate now;
  // tm_year counts from 1900, so 126 is 2026, and the 99 expected at the end is 1999.
  now.Time.tm_year = 126;
  now.Time.tm_mday = 1;
  // Must come before ResolveCreationDate, which falls back on this date if the entry cannot be
  // parsed.
  info.SetCurrentDate(now);
  info.ResolveCreationDate();
  EXPECT_EQ(info.CreationDate().Time.tm_year, 126);
  info.SetEntryA(diCreationDate, nullptr, "D:19991231235959Z");
  info.ResolveCreationDate();
  EXPECT_EQ(info.CreationDate().Time.tm_year, 99);
}

TEST(WriterOutputIntent, SubtypeAndConditionKeys) {
  struct Case {
    std::int32_t version;
    bool profile;
    const char* expected;
  };
  // No subtype is set below: /S follows from the version, GTS_PDFX for PDF/X and GTS_PDFA1 for
  // PDF/A-2b. The one output condition fills both /Info and /OutputCondition.
  const Case cases[] = {
      {pvPDFX3_2003, false, "/Type/OutputIntent/Info(Cond)/OutputCondition(Cond)/OutputConditionIdentifier(Id)/S/GTS_PDFX>>"},
      {pvPDFA_2b, true, "/Type/OutputIntent/DestOutputProfile 1 0 R/Info(Cond)/OutputCondition(Cond)/OutputConditionIdentifier(Id)/S/GTS_PDFA1>>"},
  };
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().Version = c.version;
    // The intent is written by a direct call and not through WriteDocument, so the table and the
    // object numbers are prepared by hand.
    writer_test::PrepareTable(pdf);
    CPDFOutputIntent intent;
    intent.SetObjNum(2);
    intent.SetOutputCondition("Cond");
    intent.SetOutputConditionIdentifier("Id");
    DOCDRV::CBaseObject profile(113);
    profile.SetObjNum(1);
    // Marked as written because just the reference to the profile is expected in the output, not
    // its object.
    profile.SetWritten();
    if (c.profile) intent.SetDestProfile(&profile);
    DOCDRV::CStream out(256);
    intent.Write(pdf, out);
    EXPECT_EQ(Bytes(out), std::string("2 0 obj\r<<") + c.expected + "\rendobj\r");
  }
  // A document without intents has no /OutputIntents key.
  CPDF plain;
  EXPECT_EQ(WriteDocument(plain).find("/OutputIntents"), std::string::npos);
}

// ------------------------------------------------ halftones, separation info

TEST(WriterHalftone, TypesWriteTheirKeys) {
  CPDF pdf;
  writer_test::PrepareTable(pdf);
  CPDFHalftone spot;
  spot.SetObjNum(3);
  spot.TransferFunction.Name = "Identity";
  spot.SpotFunction.Name = "Round";
  DOCDRV::CStream out(256);
  spot.WriteObject(pdf, out);
  EXPECT_EQ(Bytes(out),
            "3 0 obj\r<</Type/Halftone/HalftoneType 1/Angle 0/Frequency 0/SpotFunction/Round"
            "/TransferFunction/Identity>>\rendobj\r");

  CPDFHalftone names;
  names.SetObjNum(5);
  // Several names are written as an array, whereas the single name of the first halftone stands
  // alone. No transfer function is set here, so its key is missing.
  names.SpotFunctionNames = {"SimpleDot", "Round"};
  DOCDRV::CStream outNames(256);
  names.WriteObject(pdf, outNames);
  EXPECT_EQ(Bytes(outNames),
            "5 0 obj\r<</Type/Halftone/HalftoneType 1/Angle 0/Frequency 0/SpotFunction[/SimpleDot/Round]>>\rendobj\r");

  CPDFHalftone colorants;
  colorants.SetObjNum(4);
  colorants.HalftoneType = 5;
  colorants.Default = &spot;
  // Cyan has no halftone and is left out of the dictionary; Black and the default both refer to
  // object 3.
  colorants.Colorants = {{nullptr, "Cyan"}, {&spot, "Black"}};
  DOCDRV::CStream out5(256);
  colorants.WriteObject(pdf, out5);
  EXPECT_EQ(Bytes(out5), "4 0 obj\r<</Type/Halftone/HalftoneType 5/Default 3 0 R/Black 3 0 R>>\rendobj\r");
}

TEST(WriterSeparationInfo, PagesOutsideTheDocumentAreLeftOut) {
  CPDF pdf;
  CPDFPage* page = pdf.AppendPage();
  CPDFPage* other = pdf.AppendPage();
  auto* info = static_cast<CPDFSeparationInfo*>(pdf.AdoptObject(new CPDFSeparationInfo()));
  info->SetDeviceColorant("Spot Red");
  // Page numbers count from 0 here. Page 0 is kept as 1 0 R; page 1 exists but does not refer to
  // this info, and page 7 is beyond the end, so both are left out.
  info->AddPage(0);
  info->AddPage(1);
  info->AddPage(7);
  page->SetSeparationInfo(info);
  (void)other;  // refers to no separation info
  const std::string bytes = WriteDocument(pdf);
  EXPECT_NE(bytes.find("/SeparationInfo "), std::string::npos);
  // A blank is not allowed in a name and is written as #20.
  EXPECT_NE(bytes.find("<</DeviceColorant/Spot#20Red/Pages[1 0 R]>>"), std::string::npos) << bytes;
  const std::string path = writer_test::SaveFile("separation.pdf", bytes);
  EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
}

TEST(WriterArrays, FloatAndFunctionArrays) {
  DOCDRV::CStream out(256);
  const float values[] = {1, 0.5f};
  // With a count of 0 this call still writes the empty array, while WriteValueFloats below writes
  // nothing at all, so /Range is absent from the result.
  WriteFloatArray("/Decode[", values, 0, true, out);
  WriteValueFloats("/Range[", values, 0, out);
  WriteFloatArray("/Domain[", values, 2, true, out);
  DOCDRV::CBaseObject f1(43), f2(43);
  f1.SetObjNum(4);
  f2.SetObjNum(5);
  DOCDRV::CBaseObject* functions[] = {&f1, &f2};
  WriteFunctionKey(2, functions, out);
  // The count decides the form: one function is written as a bare reference and two as an array.
  // This call uses only the first element.
  WriteFunctionKey(1, functions, out);
  EXPECT_EQ(Bytes(out), "/Decode[]/Domain[1 .5]/Function[4 0 R 5 0 R]/Function 4 0 R");
}

} // namespace

namespace {

TEST(WriterResources, ContentEditorNamesCountPerType) {
  CPDF pdf;
  CPDFContentResources resources;
  CPDFExtGState* a = NamedGState(pdf, "/A", 0.1f);
  CPDFExtGState* b = NamedGState(pdf, "/B", 0.2f);
  DOCDRV::CBaseResource colour(26);
  EXPECT_STREQ(resources.AddContentResource(a), "/G1");
  EXPECT_STREQ(resources.AddContentResource(b), "/G2");
  // Adding a state again gives back its first name and does not advance the counter. Each type
  // counts for itself, so the colour space starts at 1.
  EXPECT_STREQ(resources.AddContentResource(a), "/G1");
  EXPECT_STREQ(resources.AddContentResource(&colour), "/C1");
  DOCDRV::CBaseResource stray(47);
  // An unsuitable type throws here, where AddResource of the plain list returns an error code.
  EXPECT_THROW(resources.AddContentResource(&stray), DOCDRV::CDrvException);
}

TEST(WriterResources, MergingListsKeepsEveryName) {
  CPDF pdf;
  CPDFExtGState* a = NamedGState(pdf, "/A", 0.1f);
  CPDFExtGState* b = NamedGState(pdf, "/B", 0.2f);
  CPDFResources target;
  CPDFResources source;
  ASSERT_EQ(target.AddNamedResource(a, "/X", 2), 0);
  ASSERT_EQ(source.AddNamedResource(a, "/Y", 2), 0);
  ASSERT_EQ(source.AddNamedResource(b, "/Z", 2), 0);
  // The same object under two names is no obstacle. The check fails below because /X would then
  // stand for two different objects.
  EXPECT_TRUE(target.CanMerge(source));
  CPDFResources clash;
  ASSERT_EQ(clash.AddNamedResource(b, "/X", 2), 0);
  EXPECT_FALSE(target.CanMerge(clash));
  MergeResourceLists(target, source);
  EXPECT_EQ(target.FindByNameA(37, "/X"), a);
  EXPECT_EQ(target.FindByNameA(37, "/Y"), a);
  EXPECT_EQ(target.FindByNameA(37, "/Z"), b);
  // After the merge a is known by both names, and its group must find the added one too.
  EXPECT_STREQ(FindNameInList(target.FindGroupOf(a), "/Y"), "/Y");
}

TEST(WriterTemplate, DefaultColourSpacesAreFoundByName) {
  CPDFPage page(0);
  DOCDRV::CBaseResource rgb(26);
  // 11 is the length of the name with its slash.
  ASSERT_EQ(page.Resources().AddNamedResource(&rgb, "/DefaultRGB", 11), 0);
  EXPECT_EQ(page.FindDefaultRGB(), &rgb);
  EXPECT_EQ(page.FindDefaultCMYK(), nullptr);
}

} // namespace

namespace {

TEST(WriterCatalog, KeysInTheirOrder) {
  CPDF pdf;
  CPDFDocument& doc = pdf.Doc();
  doc.Version = pvPDF_1_7;
  doc.Catalog.SetLanguage("de");
  doc.Catalog.SetBaseURI("http://example.org/");
  doc.Catalog.SetNeedsRendering(true);
  doc.Catalog.SetPageLayout(plSinglePage);
  doc.Catalog.SetPageMode(pmFullScreen);
  doc.Catalog.SetViewerPreferences(vpCenterWindow, 0);
  auto* extensions = pdf.AdoptObject(new DOCDRV::CBaseObject(113));
  CPDFParsedObj* adbe = doc.Keys.AddDict(extensions, nullptr, nullptr);
  // The variable adbe is the outer dictionary of the object; the /ADBE entry is created inside it,
  // and level is the dictionary under that entry.
  CPDFParsedObj* level = doc.Keys.AddDict(nullptr, adbe, "ADBE");
  doc.Keys.AddName(nullptr, level, "BaseVersion", "1.7");
  doc.Keys.AddInteger(nullptr, level, "ExtensionLevel", 3);
  doc.Catalog.SetExtensions(extensions);
  auto* pieceInfo = pdf.AdoptObject(new DOCDRV::CBaseObject(113));
  CPDFParsedObj* app = doc.Keys.AddDict(pieceInfo, nullptr, nullptr);
  auto* data = pdf.AdoptObject(new DOCDRV::CBaseObject(113));
  // The data object is written separately and referred to by number. The dictionaries of
  // extensions and pieceInfo are written directly into the catalog.
  doc.Keys.AddRef(pieceInfo, app, "Private", data);
  doc.Catalog.SetPieceInfo(pieceInfo);
  pdf.AppendPage();
  DOCDRV::CStream out(4096);
  pdf.WriteDocument(out);
  const std::string bytes = writer_test::Bytes(out);
  // Keys follow the writer's order and not that of the calls above. /Metadata appears although the
  // test sets no XMP stream.
  EXPECT_NE(bytes.find("<</Type/Catalog/Pages 2 0 R/Extensions<</ADBE<</BaseVersion/1.7/ExtensionLevel 3>>>>"
                       "/Lang(de)/Metadata 6 0 R/NeedsRendering true/PageLayout/SinglePage/PageMode/FullScreen"
                       "/PieceInfo<</Private 4 0 R>>/URI<</Base(http://example.org/)>>"
                       "/ViewerPreferences<</CenterWindow true>>>>"),
            std::string::npos)
      << bytes;
  const std::string path = writer_test::SaveFile("catalog_keys.pdf", bytes);
  EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
}

} // namespace

namespace {

// A stream object holding "-----A---B" encoded with the given filter.
DOCDRV::CStreamObj* EncodedStream(CPDF& pdf, bool lzw) {
  DOCDRV::CStreamObj* stream = pdf.NewStreamObject(256);
  if (lzw) {
    const unsigned char data[] = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
    stream->Write(data, sizeof(data));
    // These bytes are already encoded, so the filter is merely recorded. The other branch writes
    // plain data and lets Compress encode it.
    stream->Filters().Append(DOCDRV::dfLZWDecode);
  } else {
    stream->Write("-----A---B", 10);
    stream->Compress(1, false);
  }
  return stream;
}

TEST(WriterStreams, FilteredStreamObjectsFollowTheLevel) {
  struct Case {
    bool lzw;
    std::int32_t level;
    const char* filter;  // expected /Filter text, null for none
  };
  // Each kind of input is paired with each level. The filter in the file follows from the level
  // alone: LZW data is unpacked for clNone and turned into Flate for clDefault.
  const Case cases[] = {{true, clDefault, "/Filter/FlateDecode"},
                        {true, clNone, nullptr},
                        {false, clNone, nullptr},
                        {false, clDefault, "/Filter/FlateDecode"}};
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().CompressionLevel = c.level;
    CPDFPage* page = pdf.AppendPage();
    // The reference from the page makes the stream part of the written file; it becomes object 2,
    // which qpdf is asked for at the end.
    pdf.Doc().Keys.AddRef(page, nullptr, "PieceInfo", EncodedStream(pdf, c.lzw));
    const std::string bytes = WriteDocument(pdf);
    const std::string path = writer_test::SaveFile("filtered_" + std::to_string(c.lzw) + "_" +
                                                       std::to_string(c.level) + ".pdf", bytes);
    EXPECT_EQ(writer_test::RunTool("qpdf --check '" + path + "' >/dev/null; echo $?"), "0\n");
    EXPECT_EQ(bytes.find("/LZWDecode"), std::string::npos);
    EXPECT_EQ(bytes.find("/Filter") != std::string::npos, c.filter != nullptr);
    if (!c.filter) {
      EXPECT_NE(bytes.find("<</Length 10>>stream\r\n-----A---B\nendstream"), std::string::npos);
    }
    // Whatever filter was used, decoding must give back the same ten characters.
    EXPECT_EQ(writer_test::RunTool("qpdf --show-object=2 --filtered-stream-data '" + path + "'"), "-----A---B");
  }
}

} // namespace

}  // namespace writer_objects_test
