// The 3D dictionaries with the fields only imported files fill: views
// with and without matrices, U3D paths, nodes with long data, projections
// with clipping, units and a view shared by two annotations. Each is
// checked in what qpdf reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "annot_json.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/pdf_document.h"

namespace views_3d_test {

using namespace engineobj_test;
using namespace annot_json;
using namespace Tarvoni;

// SetUp opens a one-page document and writes a stub model file. The tests create annotations and
// views with NewAnnot and NewView, fill fields directly in the engine's objects, and call Close to
// get the written objects as JSON text. View then picks one view out of that text by its name.
class Views3D : public ::testing::Test {
 protected:
  void SetUp() override {
    path = TmpPath(PerTest("views_3d.pdf"));
    u3d = TmpPath(PerTest("views.u3d"));
    WriteFile(u3d, std::string("U3D\0\0\0\0\0", 8));
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // Returns the engine's own object, with the handle used as its index in the annotation list, so
  // fields set through the reference are what Close writes.
  CPDF3DAnnot& NewAnnot(const char* name) {
    const std::int32_t h = pdf.Create3DAnnot(50, 50, 100, 100, nullptr, name, u3d.c_str(), nullptr);
    EXPECT_GE(h, 0) << pdf.GetErrorMessage();
    return static_cast<CPDF3DAnnot&>(*pdf.Doc().Annots[static_cast<std::size_t>(h)]);
  }
  // The unique_ptr holds the view until AdoptObject has returned, so an exception there would not
  // leak it; after release the test must not delete it. The view belongs to no annotation yet: the
  // caller still has to add it to a stream or refer to it.
  CPDF3DView& NewView(const char* name) {
    std::unique_ptr<CPDF3DView> view(new CPDF3DView());
    pdf.AdoptObject(view.get());
    CPDF3DView& v = *view.release();
    EXPECT_EQ(v.XN.SetValue(name, static_cast<std::uint32_t>(std::strlen(name)), DOCDRV::CString::kWinAnsi), 0);
    return v;
  }
  std::string Close() {
    EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
    EXPECT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return CompactObjects(path);
  }
  // The closing quote is part of the search, so a name does not match a longer one that starts
  // with it. The result is empty when no view has the name.
  std::string View(const std::string& objects, const char* name) {
    for (const std::string& v : ObjectsWithKey(objects, "/Type", "/3DView"))
      if (v.find(std::string("\"/XN\":\"u:") + name + "\"") != std::string::npos) return v;
    return std::string();
  }

  CPDF pdf;
  std::string path, u3d;
};

// Twelve different values, 1 to 12, so that a swapped or dropped element shows in the output.
std::unique_ptr<float[]> Matrix() {
  std::unique_ptr<float[]> m(new float[12]);
  for (int i = 0; i < 12; ++i) m[i] = static_cast<float>(i + 1);
  return m;
}

std::unique_ptr<DOCDRV::CString> Text(const char* text) {
  auto s = std::make_unique<DOCDRV::CString>();
  s->SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), DOCDRV::CString::kWinAnsi);
  return s;
}

TEST_F(Views3D, MatrixSourceDecidesWhichCameraKeysAreWritten) {
  CPDF3DAnnot& annot = NewAnnot("A");
  CPDF3DStream& stream = *annot.Artwork.Stream;
  // MatrixSource keeps its initial value here, and then neither the distance, the matrix nor the
  // path is written, although all three are set.
  CPDF3DView& none = NewView("none");
  none.CO = 5;
  none.C2W = Matrix();
  none.U3DPath = std::make_unique<std::vector<std::unique_ptr<DOCDRV::CString>>>();
  CPDF3DView& fromArtwork = NewView("artwork");
  // Source 1 takes the camera from the artwork: /MS becomes /U3D, the matrix is ignored, and a
  // path with one entry is written as a plain string instead of an array. The distance of -1
  // counts as not set.
  fromArtwork.MatrixSource = 1;
  fromArtwork.C2W = Matrix();
  fromArtwork.CO = -1;
  fromArtwork.U3DPath = std::make_unique<std::vector<std::unique_ptr<DOCDRV::CString>>>();
  fromArtwork.U3DPath->push_back(Text("Root"));
  CPDF3DView& given = NewView("given");
  // Source 0 without a matrix gives neither /MS nor /C2W, yet the empty path is still written, as
  // an empty array.
  given.MatrixSource = 0;
  given.U3DPath = std::make_unique<std::vector<std::unique_ptr<DOCDRV::CString>>>();
  CPDF3DView& path2 = NewView("paths");
  // With its matrix present, source 0 gives /MS /M, and two path entries make an array.
  path2.MatrixSource = 0;
  path2.C2W = Matrix();
  path2.U3DPath = std::make_unique<std::vector<std::unique_ptr<DOCDRV::CString>>>();
  path2.U3DPath->push_back(Text("Root"));
  path2.U3DPath->push_back(Text("Wheel"));
  // Without its matrix or path /MS would name a key that is not there.
  CPDF3DView& noPath = NewView("no path");
  noPath.MatrixSource = 1;
  // The distance does not depend on /MS: 3 is written although the missing path suppresses the
  // source.
  noPath.CO = 3;
  for (CPDF3DView* v : {&none, &fromArtwork, &given, &path2, &noPath}) stream.AddView(v);
  const std::string objects = Close();

  const std::string n = View(objects, "none");
  for (const char* key : {"/CO", "/MS", "/C2W", "/U3DPath"}) EXPECT_EQ(n.find(key), std::string::npos) << key << n;
  const std::string a = View(objects, "artwork");
  EXPECT_NE(a.find("\"/MS\":\"/U3D\""), std::string::npos) << a;
  EXPECT_EQ(a.find("/C2W"), std::string::npos) << a;
  EXPECT_EQ(a.find("/CO"), std::string::npos) << a;
  EXPECT_NE(a.find("\"/U3DPath\":\"u:Root\""), std::string::npos) << a;
  const std::string g = View(objects, "given");
  EXPECT_EQ(g.find("/MS"), std::string::npos) << g;
  EXPECT_EQ(g.find("/C2W"), std::string::npos) << g;
  EXPECT_NE(g.find("\"/U3DPath\":[]"), std::string::npos) << g;
  const std::string p = View(objects, "paths");
  EXPECT_NE(p.find("\"/C2W\":[1,2,3,4,5,6,7,8,9,10,11,12]"), std::string::npos) << p;
  EXPECT_NE(p.find("\"/U3DPath\":[\"u:Root\",\"u:Wheel\"]"), std::string::npos) << p;
  EXPECT_NE(p.find("\"/MS\":\"/M\""), std::string::npos) << p;
  const std::string u = View(objects, "no path");
  EXPECT_EQ(u.find("/MS"), std::string::npos) << u;
  EXPECT_NE(u.find("\"/CO\":3"), std::string::npos) << u;
  const std::string report = MediaRequirements(path);
  EXPECT_EQ(MediaFaults(report), "") << report;
}

TEST_F(Views3D, NodesProjectionsAndUnitsLeaveOutWhatIsNotSet) {
  CPDF3DAnnot& annot = NewAnnot("A");
  CPDF3DView& view = NewView("nodes");
  annot.Artwork.Stream->AddView(&view);
  // Three states are covered: -1 leaves /V out, 0 gives false, and a nonzero value such as 7 gives
  // true.
  const std::int32_t visibility[] = {-1, 0, 7};
  for (int i = 0; i < 3; ++i) {
    auto node = std::make_unique<CPDF3DNode>();
    node->Visibility = visibility[i];
    node->Data = std::make_unique<CPDFStringObj>();
    // The lengths sit on either side of a limit: 256 characters stay a string inside the node, 257
    // move to a stream of their own. The letters a, b and c tell the nodes apart.
    const std::string data(i == 2 ? 257 : 256, static_cast<char>('a' + i));
    node->Data->SetValue(data.data(), static_cast<std::uint32_t>(data.size()), DOCDRV::CString::kWinAnsi);
    if (i == 1) {
      node->RM = std::make_unique<CPDF3DRenderingMode>();
      node->RM->Mode = rmTransparent;
      // The mode's opacity differs from the node's 0.5, so the two /O entries cannot be mistaken
      // for each other.
      node->RM->Opacity = 0.25f;
      node->Opacity = 0.5f;
    }
    view.Nodes.push_back(std::move(node));
  }
  view.Projection = std::make_unique<CPDF3DProjection>();
  // Kind 2 is written as /Subtype /P and clipping style 1 as /CS /XNF. The near distance is not
  // set and must be absent, and the scale, with only its Kind filled, comes out as /OS 1.
  view.Projection->Kind = 2;
  view.Projection->ClippingStyle = 1;
  view.Projection->Far = 100;
  view.Projection->Scale = std::make_unique<T3DProjScale>();
  view.Projection->Scale->Kind = 7;
  annot.Units = std::make_unique<CPDF3DUnits>();
  annot.Units->Display.Multiplier = 2;  // no text: the group is left out
  annot.Units->User.Text = Text("mm");
  annot.Units->User.Normalisation = 0.001f;
  annot.Interactive = false;
  annot.Box.reset(new double[4]{0, 0, 10, 20});
  const std::string objects = Close();

  const std::string v = View(objects, "nodes");
  EXPECT_NE(v.find("\"/P\":{\"/CS\":\"/XNF\",\"/F\":100,\"/OS\":1,\"/Subtype\":\"/P\"}"), std::string::npos) << v;
  EXPECT_NE(v.find("\"/NA\":[\""), std::string::npos) << v;
  const std::vector<std::string> nodes = ObjectsWithKey(objects, "/Type", "/3DNode");
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].find("\"/V\""), std::string::npos) << nodes[0];
  // A node without a name still gets /N, as an empty string.
  EXPECT_NE(nodes[0].find("\"/N\":\"u:\""), std::string::npos) << nodes[0];
  EXPECT_NE(nodes[0].find("\"/Data\":\"u:aaaa"), std::string::npos) << nodes[0];
  EXPECT_NE(nodes[1].find("\"/V\":false"), std::string::npos) << nodes[1];
  EXPECT_NE(nodes[1].find("\"/O\":0.5"), std::string::npos) << nodes[1];
  EXPECT_NE(nodes[1].find("\"/RM\":{\"/O\":0.25,\"/Subtype\":\"/Transparent\"}"), std::string::npos) << nodes[1];
  EXPECT_NE(nodes[2].find("\"/V\":true"), std::string::npos) << nodes[2];
  // 257 characters of data go into a stream of UTF-16BE text.
  const int data = RefOf(nodes[2], "/Data");
  ASSERT_GT(data, 0) << nodes[2];
  // qpdf decodes the stream and od prints its first four bytes: fe ff is the byte order mark, and
  // 00 63 is the letter c.
  const std::string bytes = RunTool("qpdf --show-object=" + std::to_string(data) + " --filtered-stream-data '" + path +
                                    "' | od -An -tx1 -N4");
  EXPECT_NE(bytes.find("fe ff 00 63"), std::string::npos) << bytes;
  const std::string a = First(ObjectsWith(objects, "/3D"));
  EXPECT_NE(a.find("\"/3DU\":{\"/USn\":0.001,\"/UU\":\"u:mm\"}"), std::string::npos) << a;
  EXPECT_NE(a.find("\"/3DI\":false"), std::string::npos) << a;
  EXPECT_NE(a.find("\"/3DB\":[0,0,10,20]"), std::string::npos) << a;
}

TEST_F(Views3D, ViewSharedByTwoAnnotationsIsWrittenOnce) {
  CPDF3DAnnot& first = NewAnnot("A");
  CPDF3DAnnot& second = NewAnnot("B");
  // The view is never added to a stream's list; it reaches the file only through the two
  // default-view references.
  CPDF3DView& shared = NewView("shared");
  for (CPDF3DAnnot* annot : {&first, &second}) {
    annot->DefaultView = std::make_unique<T3DViewRef>();
    annot->DefaultView->Kind = T3DViewRef::kView;
    annot->DefaultView->View = &shared;
  }
  second.Artwork.Stream->DV = std::make_unique<T3DViewRef>();
  // Kind selects which member counts: View for a reference to an object, Name for a PDF name, so
  // this one is written as /DV /F.
  second.Artwork.Stream->DV->Kind = T3DViewRef::kName;
  second.Artwork.Stream->DV->Name = "F";
  const std::string objects = Close();
  EXPECT_EQ(ObjectsWithKey(objects, "/Type", "/3DView").size(), 1u);
  const std::vector<std::string> annots = ObjectsWith(objects, "/3D");
  ASSERT_EQ(annots.size(), 2u);
  // Both annotations must point to the same object number, not to equal copies.
  EXPECT_EQ(RefOf(annots[0], "/3DV"), RefOf(annots[1], "/3DV"));
  const std::string artwork = ObjectNumbered(objects, RefOf(annots[1], "/3DD"));
  EXPECT_NE(artwork.find("\"/DV\":\"/F\""), std::string::npos) << artwork;
}

} // namespace views_3d_test
