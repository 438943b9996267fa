// A host program that places a 3D annotation through TarvoniZVK, gives it
// views with a background and a projection, activation settings, a script
// and a go-to-view action; the file passes qpdf --check and holds them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"

namespace annots_3d_methods_test {

using simhost::Object;

// Builds one 3D annotation from a tiny model file, attaches a view to it, and sets background,
// projection, activation and script before an action is pointed at that view. The annotation
// handle and the view value come from the first calls and are passed to the later ones, so
// creation must come first. Refused calls are mixed in between to show that they raise or answer
// false without disturbing the view already made. At the end the saved PDF is unpacked and
// searched for the names that the numeric settings turn into.
constexpr const char* kCreate3DAnnot =
    "Create3DAnnot(PosX as double, PosY as double, Width as double, Height as double, Author as string, "
    "Name as string, U3DFile as string, Image as string) as integer";
constexpr const char* kCreate3DView =
    "Create3DView(Base3DAnnot as integer, Name as string, SetAsDefault as boolean, Matrix as memoryblock, "
    "CamDistance as double, RenderingMode as integer, LightingSheme as integer) as Integer";
constexpr const char* kProjection =
    "Create3DProjection(IView as Integer, ProjType as integer, ScaleType as integer, Diameter as double, "
    "FOV as double) as Boolean";
constexpr const char* kProps =
    "Set3DAnnotProps(Annot as integer, ActType as integer, DeActType as integer, InstType as integer, "
    "DeInstType as integer, DisplayToolbar as boolean, DisplayModelTree as boolean) as boolean";

class Annots3DMethods : public DocumentTest {
 protected:
  // The exception class that a short memory block raises is added to the host here, after the base
  // setup. Its parent is added before it because the second call refers to the parent by name.
  void SetUp() override {
    DocumentTest::SetUp();
    host.AddHostClass("RuntimeException");
    host.AddHostClass("OutOfBoundsException", "RuntimeException");
  }
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
};

TEST_F(Annots3DMethods, HostProgramMakesA3DAnnotationWithViewsAndAnAction) {
  const std::string path = TempPath("annot3d.pdf");
  const std::string model = TempPath("model.u3d");
  // The length is given explicitly because the literal contains zero bytes: three letters and nine
  // zeros make 12. Streaming it as a C string would write just three bytes.
  std::ofstream(model, std::ios::binary).write("U3D\0\0\0\0\0\0\0\0\0", 12);
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));

  const std::int32_t annot = host.Call<std::int32_t>(doc, kCreate3DAnnot, 50.0, 400.0, 300.0, 200.0, Text("Ann"),
                                                     Text("Model"), Text(model), Text(""));
  ASSERT_EQ(annot, 0);
  // Room for twelve doubles of 8 bytes, 96 bytes in all.
  Object* matrix = host.NewMemoryBlock(12 * sizeof(double));
  // Nine values of an identity rotation come first, then the translation 0, 0, -100.
  const double values[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -100};
  std::memcpy(host.MemoryBlockData(matrix), values, sizeof(values));
  // The view is returned as a pointer-sized integer and must not be narrowed to 32 bits. The
  // arguments 14 and 4 appear in the file as Wireframe and Day.
  const std::intptr_t view =
      host.Call<std::intptr_t>(doc, kCreate3DView, annot, Text("Front"), true, matrix, 25.0, std::int32_t(14),
                               std::int32_t(4));
  host.Unlock(matrix);
  // For views 0 means failure, unlike the annotation handle above, where 0 is the first valid one.
  ASSERT_NE(view, 0);
  // A block too short for the matrix is refused.
  Object* shortBlock = host.NewMemoryBlock(40);
  // The block holds 40 bytes, or five doubles, where the matrix needs 96. The call returns 0 and
  // raises an exception.
  EXPECT_EQ(host.Call<std::intptr_t>(doc, kCreate3DView, annot, Text("Short"), false, shortBlock, 0.0,
                                     std::int32_t(15), std::int32_t(12)),
            0);
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "OutOfBoundsException");
  host.Unlock(shortBlock);
  // A view name without an encoding is refused before any view is made.
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  // A nil matrix is passed, so the missing encoding of the name is the only reason for the
  // exception whose message is checked below.
  EXPECT_EQ(host.Call<std::intptr_t>(doc, kCreate3DView, annot, Text("Unknown", kNoEncoding), false,
                                     static_cast<Object*>(nullptr), 0.0, std::int32_t(15), std::int32_t(12)),
            0);
  const auto refused = host.TakeException();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->message, "Text with no text encoding used.");
  // The check is switched off again, so the remaining calls run under the same setting as those
  // before it.
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", false));
  EXPECT_TRUE(host.Call<bool>(doc, "Create3DBackground(IView as Integer, BackColor as integer) as Boolean", view,
                              std::int32_t(0x0000FF)));
  EXPECT_TRUE(host.Call<bool>(doc, kProjection, view, std::int32_t(1), std::int32_t(0), 10.0, 45.0));
  // Only the angle differs from the accepted call. A refused angle of 200 must leave the 45 in
  // place, which the search for "/FOV 45" confirms.
  EXPECT_FALSE(host.Call<bool>(doc, kProjection, view, std::int32_t(1), std::int32_t(0), 10.0, 200.0));
  // The four numbers return as names in the file: activation 1 as "/A /PO", deactivation 1 as "/D
  // /PC", instantiation 2 as "/AIS /L" and deinstantiation 1 as "/DIS /U".
  EXPECT_TRUE(host.Call<bool>(doc, kProps, annot, std::int32_t(1), std::int32_t(1), std::int32_t(2), std::int32_t(1),
                              true, false));
  EXPECT_TRUE(host.Call<bool>(doc, "Set3DAnnotScriptAnsi(Annot as integer, Value as string) as boolean", annot,
                              Text("host.x=1;")));
  const std::int32_t action = host.Call<std::int32_t>(
      doc, "Create3DGotoViewAction(Base3DAnnot as integer, IView as Integer, Named as integer) as integer", annot,
      view, std::int32_t(0));
  EXPECT_GE(action, 0);
  EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
  EXPECT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = 0;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  // The final dash sends the unpacked PDF to standard output, where RunTool picks it up, so no
  // second file is needed.
  const std::string dump = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  for (const char* expected : {"/Subtype /3D", "/Subtype /U3D", "/XN (Front)", "/Subtype /Wireframe",
                               "/Subtype /Day", "/FOV 45", "/A /PO", "/AIS /L", "/D /PC", "/DIS /U", "/NM (Model)"})
    EXPECT_NE(dump.find(expected), std::string::npos) << expected;
  // Proves that the refused name left no trace in the document, not merely that the call reported
  // an error.
  EXPECT_EQ(dump.find("(Unknown)"), std::string::npos);
}

} // namespace annots_3d_methods_test
