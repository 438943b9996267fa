// Loading the built plug-in file into the simulated host.
#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <set>
#include <string>
#include <vector>

#include "simhost/runtime.h"
#include "test_build.h"

namespace plugin_load_test {

namespace {

// Loads the built plug-in into simulated hosts of different versions and checks what they receive:
// class order, interface version, member lists, flags, constants and sizes. Each test creates a
// simhost::Runtime, passes it to Load, which sets the version before loading, and then reads the
// registered ClassInfo records. The last tests also create objects, where references must be given
// back before the host counts its locks. This list holds the 57 class names in the order in which
// the host must see them.
const std::vector<std::string> kRegistrationOrder = {
    "TarvoniPointZVK", "TarvoniPrintSettingsZVK", "TarvoniNamedDestZVK", "TarvoniRectZVK",
    "TarvoniMatrixZVK", "TarvoniBookmarkZVK", "TarvoniAnnotationZVK", "TarvoniAnnotationExZVK",
    "TarvoniNotInitializedExceptionZVK", "TarvoniFileSpecZVK", "TarvoniExtGStateZVK",
    "TarvoniExtGState2ZVK", "TarvoniFontZVK", "TarvoniZVK", "TarvoniBitmapZVK", "TarvoniTableZVK",
    "TarvoniRawImageZVK", "TarvoniCIDMetricZVK", "TarvoniFontInfoZVK", "TarvoniSubmitFormActionZVK",
    "TarvoniResetFormActionZVK", "TarvoniOutputIntentZVK", "TarvoniChoiceValueZVK",
    "TarvoniCMapZVK", "TarvoniImageZVK", "TarvoniStackZVK", "TarvoniTextRecordAZVK",
    "TarvoniTextRecordWZVK", "TarvoniColorSpaceZVK", "TarvoniDeviceNAttributesZVK",
    "TarvoniFieldZVK", "TarvoniFieldExZVK", "TarvoniParseInterfaceZVK", "TarvoniPageLabelZVK",
    "TarvoniSigParmsZVK", "TarvoniErrorZVK", "TarvoniBarcodeZVK", "TarvoniSigDictZVK",
    "TarvoniRasterImageZVK", "TarvoniRasterizerZVK", "TarvoniColorProfilesZVK",
    "TarvoniColorProfilesExZVK", "TarvoniPageZVK", "TarvoniLayerGroupZVK", "TarvoniEditTextZVK",
    "TarvoniPageStatisticZVK", "TarvoniLineAnnotParameterZVK", "TarvoniOCGZVK",
    "TarvoniOCGContUsageZVK", "TarvoniSysFontZVK", "TarvoniViewportZVK",
    "TarvoniNumberFormatZVK", "TarvoniMeasureZVK", "TarvoniPointDataZVK",
    "TarvoniPointDataDictionaryZVK", "TarvoniGlyphOutlineZVK", "TarvoniOptimizeParamsZVK"};

// Loads the plug-in into a fresh host of the given version (negative: a
// host that does not tell its version).
void Load(simhost::Runtime& host, double version) {
  // The version has to be set or hidden before LoadPlugin, because the plug-in adapts its records
  // to the host while it registers them.
  if (version < 0) host.HideEntry("OMBRGetZJVersion");
  else host.SetVersion(version);
  // ASSERT_TRUE ends only this helper, not the calling test, so after a failed load the caller
  // goes on with a host that lacks the classes.
  std::string error;
  ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
}

// Finds the first method whose declaration begins with start, matching case exactly. The result
// points into the host's own list, so it must not outlive the Runtime. With overloads the length
// of start decides: "SetFillColorEx" accepts any form, "SetFillColorEx(ParamArray" just that one.
const simhost::MethodInfo* FindMethod(const simhost::ClassInfo* c, const std::string& start) {
  for (const auto& m : c->methods)
    if (m.declaration.compare(0, start.size(), start) == 0) return &m;
  return nullptr;
}

// One host version and the interface version the plug-in must announce to it; a negative
// hostVersion stands for a host without the version entry.
struct VersionCase {
  double hostVersion;
  int interfaceVersion;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Ten
// digits are needed because the default of six would round 2013.035 to two decimals and blur it
// with its neighbours.
void PrintTo(const VersionCase& c, std::ostream* out) {
  if (c.hostVersion < 0) *out << "host without version";
  else *out << "host " << std::setprecision(10) << c.hostVersion;
  *out << " gets interface " << c.interfaceVersion;
}

class PluginLoad : public ::testing::TestWithParam<VersionCase> {};

TEST_P(PluginLoad, RegistersAll57ClassesInOrderWithTheAgreedInterfaceVersion) {
  simhost::Runtime host;
  Load(host, GetParam().hostVersion);
  EXPECT_EQ(host.AnnouncedInterfaceVersion(), GetParam().interfaceVersion);
  std::vector<std::string> names;
  // Classes() is walked in the host's order, so the collected names can be compared with the
  // expected list as a whole, which also catches missing, extra and swapped classes.
  for (const simhost::ClassInfo* c : host.Classes()) {
    names.push_back(c->name);
    EXPECT_EQ(c->interfaceVersion, GetParam().interfaceVersion) << c->name;
    EXPECT_EQ(c->dataSize % 16, 0) << c->name;
    EXPECT_EQ(c->flags, 4) << c->name;
    // Interface 9 takes method entries of four words, later ones six: 32 against 48 bytes where a
    // pointer has 8 bytes.
    EXPECT_EQ(c->methodEntryBytes, (GetParam().interfaceVersion == 9 ? 4u : 6u) * sizeof(void*));
  }
  EXPECT_EQ(names, kRegistrationOrder);
  EXPECT_TRUE(host.UnbalancedLocks().empty());
}

// The values sit on both sides of the version steps: 2013.035 still gives 12 and 2013.04 gives 13.
// A host that reports 0 and one that reports nothing both fall back to 9, and 2019.0 shows that 13
// is the upper end.
INSTANTIATE_TEST_SUITE_P(HostVersions, PluginLoad,
                         ::testing::Values(VersionCase{2013.04, 13}, VersionCase{2013.035, 12},
                                           VersionCase{2013.0, 11}, VersionCase{2012.99, 10},
                                           VersionCase{2011.9, 9}, VersionCase{0, 9},
                                           VersionCase{-1, 9}, VersionCase{2019.0, 13}));

TEST(PluginLoadDetails, OldHostsDoNotGetTheParamArrayMethods) {
  // The two versions lie just below and exactly on the limit, so 2008.0 itself must already count
  // as a new host.
  for (double version : {2007.9, 2008.0}) {
    simhost::Runtime host;
    Load(host, version);
    const simhost::ClassInfo* main = host.FindClass("TarvoniZVK");
    const simhost::ClassInfo* table = host.FindClass("TarvoniTableZVK");
    ASSERT_TRUE(main && table);
    bool old = version < 2008;
    // Both sides are truth values: the method must be absent exactly when the host is old, so one
    // line covers both versions.
    EXPECT_EQ(FindMethod(main, "SetFillColorEx(ParamArray") == nullptr, old) << version;
    EXPECT_EQ(FindMethod(main, "SetStrokeColorEx(ParamArray") == nullptr, old) << version;
    EXPECT_EQ(FindMethod(main, "InsertPicture") != nullptr, true);
    EXPECT_EQ(FindMethod(table, "SetBorderColor(Row as Integer, Column as Integer, paramarray") == nullptr, old) << version;
    // Old hosts lose twelve table methods (73 - 61) and two document methods (780 - 778), so the
    // totals also show that nothing else was dropped.
    EXPECT_EQ(table->methods.size(), old ? 61u : 73u) << version;
    EXPECT_EQ(main->methods.size(), old ? 778u : 780u) << version;
    // The two ParamArray rows are the last ones.
    if (!old) {
      EXPECT_EQ(main->methods.back().declaration, "SetStrokeColorEx(ParamArray colorvalue as Integer) as Boolean");
    }
  }
}

TEST(PluginLoadDetails, PictureMembersAreConsoleSafeOnlyOnHostsThatKnowTheMarker) {
  // 2010.029 is the first version tested that knows the marker; on 2010.02 the marker must vanish
  // and leave flags of 0, not reach the host as an unknown bit.
  for (double version : {2010.02, 2010.029}) {
    simhost::Runtime host;
    Load(host, version);
    const bool knows = version >= 2010.029;
    const simhost::ClassInfo* main = host.FindClass("TarvoniZVK");
    for (const char* start : {"InsertPicture", "RenderPagePicture", "RenderPageToPicture"}) {
      const simhost::MethodInfo* m = FindMethod(main, start);
      ASSERT_TRUE(m) << start;
      EXPECT_EQ(m->flags, knows ? 4 : 0) << start << " on " << version;
    }
    // This method carries the plain flag 4 instead of the marker, so it keeps its value on both
    // hosts.
    EXPECT_EQ(FindMethod(main, "SetFillColorEx")->flags, 4);
  }
}

// Exactly three constructors, the picture form of AttachImageBuffer,
// AddRasImage and the property Pic wait for the marker; rendering stays
// console-safe on every host.
TEST(PluginLoadDetails, RasterizerMarksOnlyItsPictureMembers) {
  // Whole declarations are listed, not name prefixes, because Constructor and AttachImageBuffer
  // are names that several overloads may share, and the test tells the marked forms apart from the
  // others.
  const std::set<std::string> marked = {
      "Constructor(PDF as TarvoniZVK, Pic as Picture)",
      "Constructor(PDF as TarvoniZVK, DeviceContextHandle as integer, Width as UInt32, Height as UInt32, PixFmt as UInt32)",
      "Constructor(PDF as TarvoniZVK, Width as Integer, Height as Integer)",
      "AttachImageBuffer(Pic as Picture) as boolean",
      "AddRasImage(Filter as Integer) as boolean"};
  for (double version : {2010.02, 2010.029}) {
    simhost::Runtime host;
    Load(host, version);
    const bool knows = version >= 2010.029;
    const simhost::ClassInfo* rasterizer = host.FindClass("TarvoniRasterizerZVK");
    ASSERT_TRUE(rasterizer);
    ASSERT_EQ(rasterizer->methods.size(), 13u);
    // Counts the listed declarations that were really met. Without it, a declaration whose text
    // had changed would drop out of the marked set without a clear sign.
    std::size_t seen = 0;
    for (const auto& m : rasterizer->methods) {
      const bool isMarked = marked.count(m.declaration) != 0;
      seen += isMarked;
      EXPECT_EQ(m.flags, isMarked && !knows ? 0 : 4) << m.declaration << " on " << version;
    }
    EXPECT_EQ(seen, marked.size());
    ASSERT_EQ(rasterizer->properties.size(), 3u);  // Pic, Handle, PDF
    // The property has a flag of 2 of its own; the marker adds 4 on hosts that know it, giving 6,
    // and otherwise just the 2 remains.
    EXPECT_EQ(rasterizer->properties[0].flags, knows ? 6 : 2);
  }
}

TEST(PluginLoadDetails, ASecondHostOfTheProcessGetsTheRecordsAsBuilt) {
  // The first host keeps the plug-in loaded while the second registers it.
  simhost::Runtime first;
  // An old host comes first on purpose: for it the method lists are shortened, the flags cleared
  // and the entries packed to four words. None of that may remain in the static records when the
  // second host registers them.
  Load(first, 2007.9);
  simhost::Runtime second;
  Load(second, 2019.0);
  const simhost::ClassInfo* main = second.FindClass("TarvoniZVK");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->methods.size(), 780u);
  EXPECT_EQ(main->methodEntryBytes, 6u * sizeof(void*));
  EXPECT_EQ(FindMethod(main, "InsertPicture")->flags, 4);
  EXPECT_EQ(FindMethod(second.FindClass("TarvoniRasterizerZVK"), "AddRasImage")->flags, 4);
  EXPECT_EQ(second.FindClass("TarvoniTableZVK")->methods.size(), 73u);
  // Creating a document and calling a method shows that the second registration also works in use,
  // not just in its counts.
  simhost::Object* doc = second.NewInstance("TarvoniZVK");
  EXPECT_TRUE(second.Call<bool>(doc, "CreateNewPDF", static_cast<simhost::Object*>(nullptr)));
  second.Unlock(doc);
}

TEST(PluginLoadDetails, ConstantsReachTheHostAsDeclarations) {
  // 2011.0 gets interface 9 and 2015.0 gets interface 13, so the constants are checked through
  // both record layouts.
  for (double version : {2011.0, 2015.0}) {
    simhost::Runtime host;
    Load(host, version);
    const simhost::ClassInfo* main = host.FindClass("TarvoniZVK");
    ASSERT_GE(main->constants.size(), 16u);
    EXPECT_EQ(main->constants[0].declaration, "kTARVONI_VERSIONSTRING = \"4.0.1.3\"");
    EXPECT_EQ(main->constants[4].declaration, "kNO_COLOR = &hFFFFFFF1");
    EXPECT_EQ(main->constants[5].declaration, "kpxf1Bit = 0");
    EXPECT_EQ(main->constants[7].declaration, "kpxfRGB = 2");
    EXPECT_EQ(main->constants[15].declaration, "kpxfCMYKA = &h0000000A");
    // The value is written into the declaration text, as in "kpxfRGB = 2", and the numeric field
    // is handed over as 0.
    for (const auto& c : main->constants) EXPECT_EQ(c.value, 0) << c.declaration;
    // Returns a copy of the first constant declaration that begins with start. Callers end start
    // with a space so that a name cannot match a longer one, and an absent constant shows up as
    // "(missing)" in the failed comparison.
    auto declared = [&](const char* className, const std::string& start) {
      for (const auto& c : host.FindClass(className)->constants)
        if (c.declaration.compare(0, start.size(), start) == 0) return c.declaration;
      return std::string("(missing)");
    };
    const simhost::ClassInfo* sysFont = host.FindClass("TarvoniSysFontZVK");
    ASSERT_EQ(sysFont->constants.size(), 123u);
    EXPECT_EQ(sysFont->constants[0].declaration, "kurNewTaiLue = &h80000000");
    EXPECT_EQ(declared("TarvoniSysFontZVK", "kurBasicLatin "), "kurBasicLatin = 1");
    // Values up to 9 are written in decimal and larger ones as eight hex digits, so 16 becomes
    // &h00000010 while 1 stays 1.
    EXPECT_EQ(declared("TarvoniSysFontZVK", "kurIPAExtensions "), "kurIPAExtensions = &h00000010");
    EXPECT_EQ(declared("TarvoniSysFontZVK", "kurDominoTiles "), "kurDominoTiles = &h04000000");
    EXPECT_EQ(declared("TarvoniRasterImageZVK", "krfDisableAntiAliasing "),
              "krfDisableAntiAliasing = &h00E00000");
    EXPECT_EQ(declared("TarvoniRasterizerZVK", "kpxfCMYKA "), "kpxfCMYKA = &h0000000A");
    EXPECT_EQ(declared("TarvoniTableZVK", "kdcBoth "), "kdcBoth = &h30000000");
    EXPECT_EQ(declared("TarvoniPageZVK", "kpbMediaBox "), "kpbMediaBox = 4");
    EXPECT_EQ(declared("TarvoniNumberFormatZVK", "kmnfTruncate "), "kmnfTruncate = 3");
  }
}

TEST(PluginLoadDetails, ClassRecordsCarryNamesSuperClassesAndSizes) {
  simhost::Runtime host;
  Load(host, 2016.0);
  const simhost::ClassInfo* exception = host.FindClass("TarvoniNotInitializedExceptionZVK");
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->superName, "RuntimeException");
  // A size of 0 stays 0 when sizes are raised to multiples of 16.
  EXPECT_EQ(exception->dataSize, 0);
  EXPECT_TRUE(exception->methods.empty());
  EXPECT_EQ(host.FindClass("TarvoniRectZVK")->dataSize, 32);
  EXPECT_EQ(host.FindClass("TarvoniPageStatisticZVK")->dataSize, 64);  // 52 rounded up
  const simhost::ClassInfo* main = host.FindClass("TarvoniZVK");
  EXPECT_EQ(main->methods.size(), 780u);
  EXPECT_EQ(main->events.size(), 10u);
  EXPECT_EQ(main->properties.size(), 5u);
  EXPECT_EQ(main->sharedMethods.size(), 26u);
  EXPECT_EQ(main->sharedProperties.size(), 1u);
  // Members the document class offers besides the engine's queries.
  for (const char* start : {"EnumHostFonts as", "EnumHostFontsEx as", "GetInRepairMode as", "GetResetAction(",
                            "GetSubmitAction("})
    EXPECT_NE(FindMethod(main, start), nullptr) << start;
  for (const simhost::ClassInfo* c : host.Classes()) {
    // The pointer comparison works because FindClass and Classes() hand out the same ClassInfo;
    // the exception is the one class with a super class.
    if (c == exception) continue;
    EXPECT_TRUE(c->superName.empty()) << c->name;
  }

  // Objects of plug-in classes are made by the host and raise like host
  // exceptions when derived from one.
  simhost::Object* raised = host.NewInstance("TarvoniNotInitializedExceptionZVK");
  ASSERT_TRUE(raised);
  EXPECT_TRUE(host.IsA(raised, "RuntimeException"));
  host.Unlock(raised);
  EXPECT_TRUE(host.UnbalancedLocks().empty());
}

}  // namespace

namespace {

TEST(PluginLoadDetails, ADocumentObjectTracesIntoItsTraceFile) {
  simhost::Runtime host;
  Load(host, 2019.0);
  const std::string path = std::string(test_build::OutputRoot()) + "/loaded_plugin_trace.txt";
  simhost::Object* document = host.NewInstance("TarvoniZVK");
  ASSERT_TRUE(document);
  // The test holds one reference to the new item, and setting the property makes the document take
  // a second.
  simhost::Object* item = host.NewFolderItem(path);
  ASSERT_TRUE(host.SetProperty(document, "TraceFile", simhost::Value(item)));
  EXPECT_EQ(host.RefCount(item), 2);  // the document holds the file while tracing
  host.Unlock(item);
  EXPECT_NE(std::get<std::int64_t>(host.GetProperty(document, "TraceHandle")), 0);
  // Reading the property hands out a further reference, which has to be unlocked here or the
  // balance check below would fail.
  simhost::Value held = host.GetProperty(document, "TraceFile");
  EXPECT_EQ(std::get<simhost::Object*>(held), item);
  host.Unlock(std::get<simhost::Object*>(held));
  host.Unlock(document);  // the destructor traces itself and closes the file
  EXPECT_TRUE(host.UnbalancedLocks().empty());
  // The file can be read only now, since its single line is written while the document is
  // destroyed.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(file);
  char text[64] = {};
  // The expected text has 14 bytes; the larger buffer lets any additional trace output show up as
  // a difference.
  std::size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(text, n), "PDFDestructor\n");
}

}  // namespace

}  // namespace plugin_load_test
