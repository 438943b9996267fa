// A host program that makes layers through TarvoniZVK: groups, a
// membership dictionary, a nested layer tree of layer-group objects, layer
// content, locks, saved states and the layer queries. The file is checked
// with qpdf and rendered with pdftoppm: the layer switched off is absent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "document_fixture.h"

namespace layer_methods_test {

namespace {

using simhost::Object;

constexpr std::int32_t fmFill = 3;
constexpr std::uint32_t kNoLayer = 0xFFFFFFFFu;

// References that must outlive a statement go through Keep and are released together in TearDown,
// which gtest also runs after a failed ASSERT has left the test body early.
class LayerMethods : public DocumentTest {
 protected:
  // The kept references go back through host first, then the texts, and the base TearDown comes
  // last because both earlier steps still work with the fixture.
  void TearDown() override {
    for (Object* o : kept_) host.Unlock(o);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Arguments are deduced by value and passed on with exactly the type written at the call, so the
  // tests spell out std::uint32_t, std::int32_t or a double literal instead of relying on a
  // conversion.
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  // Takes over the caller's reference: an object passed here must not be unlocked in the test as
  // well. Null passes through unrecorded, so a call can be wrapped first and checked afterwards.
  Object* Keep(Object* o) {
    if (o) kept_.push_back(o);
    return o;
  }
  // Accepts a property that arrives as an integer or as a bool, the latter as 0 or 1. Any other
  // type gives -999, which matches none of the expected values.
  std::int64_t Int(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return -999;
  }
  // Gray value at a point (y up) of page 1 rendered at 72 dpi.
  int GrayAt(const std::string& pdf, int x, int yUp) {
    const std::string stem = pdf + "_page";
    std::system(("pdftoppm -r 72 -gray -singlefile '" + pdf + "' '" + stem + "' >/dev/null 2>&1").c_str());
    const std::string bytes = ReadFile(stem + ".pgm");
    int w = 0, h = 0, maxval = 0, consumed = 0;
    // %n is not counted in sscanf's result, so 3 means width, height and maxval were read.
    // consumed then holds the header length up to the end of maxval.
    if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &consumed) != 3) return -1;
    // Rows are stored from the top, hence the flip of y. The + 1 skips the single whitespace after
    // maxval. On a raster 595 wide and 842 high, the point (100, 700) lies in row 141, so 141 *
    // 595 + 100 = 83995 bytes into the pixels.
    const std::size_t at = std::size_t(consumed) + 1 + std::size_t(h - 1 - yUp) * std::size_t(w) + std::size_t(x);
    // Without the unsigned char cast, white (0xFF) could come out as -1 where char is signed, the
    // same value as a missing pixel.
    return at < bytes.size() ? (unsigned char)bytes[at] : -1;
  }

 private:
  std::vector<Object*> kept_;
};

TEST_F(LayerMethods, HostProgramMakesAndUsesLayers) {
  const std::string path = TempPath("layers.pdf");
  // A file left by an earlier run must not be what qpdf and pdftoppm read below.
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));

  // Handles count up from 0 in order of creation. The rest of the test relies on 0 being the first
  // layer and 1 being "Hidden". The escaped bytes C3 A4 are the UTF-8 form of a small a with
  // umlaut.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateOCG", Text("Sichtbar \xC3\xA4"), true, true, std::int32_t(0)), 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateOCGAnsi", Text("Hidden"), false, true, std::int32_t(2)), 1);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetOCGCount"), 2);

  // Only the element at index 1 is written; element 0 is taken to hold 0 already, so the array
  // names both layers.
  Object* both = host.NewArray(simhost::arraytype::kInteger, 1);
  *static_cast<std::int32_t*>(host.ArrayElement(both, 1)) = 1;
  // Membership dictionaries have a handle range of their own starting at 0x10000000, so they
  // cannot be confused with layer handles counted from 0.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "CreateOCMD", std::int32_t(3), both), 0x10000000);
  host.Unlock(both);
  EXPECT_LT(host.Call<std::int32_t>(doc, "CreateOCMD", std::int32_t(3), static_cast<Object*>(nullptr)), 0);

  // The tree: [(Folder) Sichtbar [(Sub) Hidden]].
  Object* folder = Keep(host.Call<Object*>(doc, "AddLayerToDisplTree", static_cast<Object*>(nullptr), kNoLayer,
                                           Text("Folder")));
  ASSERT_NE(folder, nullptr);
  Object* owner = std::get<Object*>(host.GetProperty(folder, "Owner"));
  EXPECT_EQ(owner, doc);
  host.Unlock(owner);  // the getter handed out a reference
  // The parent decides the nesting: Folder was added with a nil parent and stands at the root, Sub
  // gets Folder as its parent.
  Object* sub = Keep(host.Call<Object*>(doc, "AddLayerToDisplTreeAnsi", folder, kNoLayer, Text("Sub")));
  ASSERT_NE(sub, nullptr);
  // The result has the same Handle as sub but is a reference of its own, so it is kept, and later
  // unlocked, separately.
  Object* same = Keep(host.Call<Object*>(doc, "AddLayerToDisplTree", sub, std::uint32_t(1),
                                         static_cast<simhost::String*>(nullptr)));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(host.GetProperty(same, "Handle"), host.GetProperty(sub, "Handle"))
      << "a layer appended to a node hands the node back";

  // Layer 1 is locked and unlocked again so that an unlock without effect would leave a second
  // reference in the /Locked array checked below.
  ASSERT_TRUE(Do("LockLayer", std::uint32_t(0)));
  ASSERT_TRUE(Do("LockLayer", std::uint32_t(1)));
  ASSERT_TRUE(Do("UnLockLayer", std::uint32_t(1)));
  // This call is what makes IsVisible read 0 further down and keeps the second rectangle out of
  // the rendering. Handle 7 was never created and is refused.
  ASSERT_TRUE(Do("SetOCGState", std::uint32_t(1), false, true));
  EXPECT_FALSE(Do("SetOCGState", std::uint32_t(7), false, true));

  ASSERT_TRUE(Do("BeginLayer", std::uint32_t(0)));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x0000FF)));
  ASSERT_TRUE(Do("Rectangle", 50.0, 650.0, 100.0, 100.0, fmFill));
  ASSERT_TRUE(Do("EndLayer"));
  ASSERT_TRUE(Do("BeginLayer", std::uint32_t(1)));
  // No new fill colour is set, so this square has the same red as the first. Only its layer can
  // make it disappear.
  ASSERT_TRUE(Do("Rectangle", 200.0, 650.0, 100.0, 100.0, fmFill));
  ASSERT_TRUE(Do("EndLayer"));
  EXPECT_FALSE(Do("EndLayer")) << "no open layer";
  // 0x10000001 would be the second membership dictionary, but only 0x10000000 exists.
  EXPECT_FALSE(Do("BeginLayer", std::uint32_t(0x10000001)));

  Object* hidden = Keep(host.Call<Object*>(doc, "GetOCG", std::uint32_t(1)));
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(Int(hidden, "IsVisible"), 0);
  EXPECT_EQ(Int(hidden, "IsDesign"), 1);
  // The getter hands out a reference to the string, so it is converted first and unlocked
  // afterwards.
  simhost::String* name = std::get<simhost::String*>(host.GetProperty(hidden, "Name"));
  EXPECT_EQ(host.Convert(name, kUTF8), "Hidden");
  host.Unlock(name);
  EXPECT_EQ(host.Call<Object*>(doc, "GetOCG", std::uint32_t(9)), nullptr);
  EXPECT_EQ(host.Call<Object*>(doc, "GetOCGContUsage", std::uint32_t(0)), nullptr) << "no usage yet";
  // Layer 0 was not added to any application event in this test, and removing it still reports
  // success.
  EXPECT_TRUE(Do("DeleteOCGFromAppEvent", std::uint32_t(0), std::int32_t(7), std::int32_t(0), false));
  EXPECT_TRUE(Do("ApplyAppEvent", std::int32_t(4), false));

  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  int status = 0;
  {
    FILE* p = popen(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    status = pclose(p);
  }
  EXPECT_EQ(status, 0);
  const std::string bytes = ReadFile(path);
  // The raw bytes are searched, with object numbers left open as \d+. The nested brackets prove
  // that Sub sits inside Folder and not beside it.
  EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/Order\[\(Folder\)\d+ 0 R\[\(Sub\)\d+ 0 R\]\])")));
  EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/Locked\[\d+ 0 R\]/)"))) << "only the first layer stays locked";
  // Both points are the centres of their 100 x 100 squares: x 50 to 150 and x 200 to 300, each
  // with y 650 to 750. The limit of 200 separates the fill from white paper at 255.
  EXPECT_LT(GrayAt(path, 100, 700), 200) << "the visible layer is drawn";
  EXPECT_EQ(GrayAt(path, 250, 700), 255) << "the layer switched off is not drawn";
}

// An empty creator is a creator all the same: the layer's usage names it,
// while a nil one leaves /CreatorInfo out.
TEST_F(LayerMethods, EmptyCreatorIsWrittenAndNilCreatorIsNot) {
  const std::string path = TempPath("creator.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));
  const char* const kSetUsage = "SetOCGContUsage(Handle as UInt32, Value as TarvoniOCGContUsageZVK) as Boolean";
  // The two passes differ only in InfoCreator: layer 0 gets an empty string, layer 1 never has the
  // property set. The loop index doubles as the expected handle.
  for (std::uint32_t layer : {0u, 1u}) {
    ASSERT_EQ(host.Call<std::int32_t>(doc, "CreateOCG", Text(layer ? "NilCreator" : "EmptyCreator"), true, true,
                                      std::int32_t(2)),
              std::int32_t(layer));
    Object* usage = Keep(host.NewInstance("TarvoniOCGContUsageZVK"));
    ASSERT_NE(usage, nullptr);
    if (layer == 0) {
      ASSERT_TRUE(host.SetProperty(usage, "InfoCreator", Text("")));
    }
    ASSERT_TRUE(host.SetProperty(usage, "InfoSubtype", Text("Technical")));
    // Set for both layers, so that layer 1 has something to write under /Usage even without
    // /CreatorInfo.
    ASSERT_TRUE(host.SetProperty(usage, "PrintState", std::int64_t(1)));
    ASSERT_TRUE(host.Call<bool>(doc, kSetUsage, layer, usage));
  }
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  const std::string bytes = ReadFile(path);
  // [^>]* cannot run past the end of a dictionary, so the /Usage found belongs to the layer named
  // EmptyCreator and not to a later object.
  const std::regex empty(R"(/Name\(EmptyCreator\)[^>]*/Usage<</CreatorInfo<</Creator\(\)/Subtype/Technical>>)");
  EXPECT_TRUE(std::regex_search(bytes, empty)) << bytes;
  const std::size_t nilLayer = bytes.find("/Name(NilCreator)");
  ASSERT_NE(nilLayer, std::string::npos) << bytes;
  // The search is cut down to the stretch from the name to the next endobj; otherwise the
  // /CreatorInfo of layer 0 would be found in the same file.
  const std::string nilObject = bytes.substr(nilLayer, bytes.find("endobj", nilLayer) - nilLayer);
  EXPECT_NE(nilObject.find("/Usage<<"), std::string::npos) << nilObject;
  EXPECT_EQ(nilObject.find("/CreatorInfo"), std::string::npos) << nilObject;
}

// A layer-group object of one document is no node of another's tree.
TEST_F(LayerMethods, NodeOfAnotherDocumentIsRefused) {
  Object* other = host.NewInstance("TarvoniZVK");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(host.Call<std::int32_t>(other, "CreateOCG", Text("Theirs"), true, true, std::int32_t(0)), 0);
  Object* theirs = host.Call<Object*>(other, "AddLayerToDisplTree", static_cast<Object*>(nullptr), kNoLayer,
                                      Text("Their root"));
  ASSERT_NE(theirs, nullptr);
  // Both documents now have a layer with handle 0, so the handle passed below is valid in doc and
  // the refusal can only come from the foreign node.
  ASSERT_EQ(host.Call<std::int32_t>(doc, "CreateOCG", Text("Ours"), true, true, std::int32_t(0)), 0);
  EXPECT_EQ(host.Call<Object*>(doc, "AddLayerToDisplTree", theirs, std::uint32_t(0), Text("x")), nullptr);
  host.Unlock(theirs);  // gives back the other document too
  host.Unlock(other);
}

}  // namespace

}  // namespace layer_methods_test
