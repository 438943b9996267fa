// Colour-space records through the simulated host: a host program makes
// calibrated, Lab, ICC-based, Separation and DeviceN spaces, reads them back
// as TarvoniColorSpaceZVK objects and compares them with the written file
// as qpdf reads it.
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace colour_space_records_test {

namespace {

using simhost::Object;

// These values go into the calls that make the spaces and are compared with the Type and
// AlternateType properties read back.
constexpr std::int32_t esDeviceRGB = 0, esDeviceCMYK = 1, esCalRGB = 4, esLab = 5, esICCBased = 6,
                       esSeparation = 9, esDeviceN = 10;
const char* const kCIE =
    "CreateCIEColorSpace(Base as integer, WhitePoint as MemoryBlock, BlackPoint as MemoryBlock, Gamma as MemoryBlock, Matrix as MemoryBlock) as Integer";
const char* const kICCString = "CreateICCBasedColorSpaceEx(Buffer as string) as Integer";
const char* const kGetObj = "GetColorSpaceObj(index as integer) as TarvoniColorSpaceZVK";

// Objects handed to Keep are owned by the fixture and unlocked once in TearDown. Pointers from
// ObjectOf are borrowed and must not be handed to Keep as well, or they would be unlocked twice.
class ColourSpaceRecords : public DocumentTest {
 protected:
  void TearDown() override {
    for (Object* o : objects_) host.Unlock(o);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Null passes through unchanged, so a call can be wrapped directly and its result checked
  // afterwards.
  Object* Keep(Object* o) {
    if (o) objects_.push_back(o);
    return o;
  }
  // The values are packed as 32-bit floats, so a white point of three values makes a block of 12
  // bytes.
  Object* Floats(std::initializer_list<float> values) {
    Object* block = Keep(host.NewMemoryBlock(values.size() * sizeof(float)));
    std::memcpy(host.MemoryBlockData(block), values.begin(), values.size() * sizeof(float));
    return block;
  }
  // An upper bound of -1 makes an empty array, which then grows by appending. The lock from
  // NewString is given back once the string is in the array.
  Object* Names(const std::vector<std::string>& names) {
    Object* a = Keep(host.NewArray(simhost::arraytype::kString, -1));
    for (const std::string& n : names) {
      simhost::String* s = host.NewString(n, kUTF8);
      host.ArrayAppend(a, s);
      host.Unlock(s);
    }
    return a;
  }
  // NewArray takes the upper bound and not the count: one value gives the bound 0. The elements
  // are then written straight into the array's 32-bit storage.
  Object* Integers(const std::vector<std::int32_t>& values) {
    Object* a = Keep(host.NewArray(simhost::arraytype::kInteger, std::int64_t(values.size()) - 1));
    for (std::size_t i = 0; i < values.size(); ++i)
      *static_cast<std::int32_t*>(host.ArrayElement(a, std::int64_t(i))) = values[i];
    return a;
  }
  Object* Space(std::int32_t index) { return Keep(host.Call<Object*>(doc, kGetObj, index)); }
  // A boolean property comes back as 0 or 1, so flags and numbers can be checked through the same
  // helper.
  std::int64_t Int(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    if (auto b = std::get_if<bool>(&v)) return *b;
    auto i = std::get_if<std::int64_t>(&v);
    return i ? *i : -999999;
  }
  // Text of a string property or a string method result; "<nil>" for nil.
  std::string Str(simhost::String* s, std::uint32_t as = kUTF8) {
    // This takes over the caller's lock on the string and gives it back after copying the text, so
    // the string must not be used after the call.
    if (!s) return "<nil>";
    std::string text = as == 0xFFFF ? simhost::Runtime::Bytes(s) : host.Convert(s, as);
    host.Unlock(s);
    return text;
  }
  // This overload would hide the base class's Text, which makes host strings; the using
  // declaration further down brings that one back.
  std::string Text(Object* o, const char* name, std::uint32_t as = kUTF8) {
    const simhost::Value v = host.GetProperty(o, name);
    auto s = std::get_if<simhost::String*>(&v);
    return Str(s ? *s : nullptr, as);
  }
  // The lock is given back before the pointer is returned. The pointer therefore stays usable only
  // as long as the owning object holds on to the same child.
  Object* ObjectOf(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    auto p = std::get_if<Object*>(&v);
    if (!p || !*p) return nullptr;
    host.Unlock(*p);
    return *p;
  }
  // The host finds the method by its full declaration, for example "WhitePoint(index as Integer)
  // as double".
  double At(Object* o, const char* method, std::int32_t index) {
    return host.Call<double>(o, std::string(method) + "(index as Integer) as double", index);
  }
  // The exception an out-of-range index raised, or "" when none was.
  std::string Raised() {
    // Taking the exception also clears it. A test that provokes one has to call this before its
    // next check, or the old exception would show up there.
    auto e = host.TakeException();
    return e ? e->className : "";
  }
  // A script that prints the object number of the first stream with /N components.
  std::string StreamFinder(int components) {
    const std::string script = TempPath("find_stream.py");
    std::ofstream(script) << "import json,sys\nd=json.load(sys.stdin)['objects']\n"
                             "print([k for k,v in d.items() if isinstance(v,dict) and v.get('/N')=="
                          << components << "][0].split()[0])\n";
    return script;
  }
  using DocumentTest::Text;

 private:
  std::vector<Object*> objects_;
};

TEST_F(ColourSpaceRecords, HostProgramReadsBackTheSpacesItMade) {
  const std::string path = TempPath("colour_space_records.pdf");
  Object* out = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));

  const std::int32_t calrgb = host.Call<std::int32_t>(
      doc, kCIE, esCalRGB, Floats({0.9505f, 1.0f, 1.089f}), Floats({0.01f, 0.02f, 0.03f}),
      Floats({1.8f, 2.2f, 2.4f}), Floats({0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f}));
  // For Lab the fourth argument, which is gamma for CalRGB, carries the range: a from -50 to 60
  // and b from -70 to 80. The black point and the matrix are left nil.
  const std::int32_t lab = host.Call<std::int32_t>(doc, kCIE, esLab, Floats({0.9642f, 1.0f, 0.8249f}),
                                                   static_cast<Object*>(nullptr), Floats({-50, 60, -70, 80}),
                                                   static_cast<Object*>(nullptr));
  const std::string srgb = ReadFile("/usr/share/color/icc/sRGB.icc");
  ASSERT_FALSE(srgb.empty());
  const std::int32_t icc = host.Call<std::int32_t>(doc, kICCString, Text(srgb, 0xFFFF));
  // The alternate is a device space named by its constant, so no handle goes with it and -1 is
  // passed.
  const std::int32_t spot = host.Call<std::int32_t>(
      doc, "CreateSeparationCS(Colorant as string, Alternate as integer, Handle as integer, ColorValue as integer) as Integer",
      Text("Grün"), esDeviceRGB, std::int32_t(-1), std::int32_t(0x0000FF));
  // The function receives three colorant values and pushes one 0 on top of them, which leaves the
  // four values DeviceCMYK takes.
  const std::int32_t devicen = host.Call<std::int32_t>(
      doc, "CreateDeviceNColorSpace(Colorants() as string, PostScriptFunc as string, AlternateColorSpace as integer, Handle as integer) as integer",
      Names({"Cyan", "Magenta", "Grün"}), Text("{ 0 }"), esDeviceCMYK, std::int32_t(-1));
  for (std::int32_t h : {calrgb, lab, icc, spot, devicen}) ASSERT_GE(h, 0);
  // "Grün" is both the third colorant of the DeviceN space and the colorant of the separation made
  // above, so the two are tied together by name.
  ASSERT_TRUE(host.Call<bool>(
      doc, "AddDeviceNSeparations(DeviceNCS as integer, Colorants() as string, SeparationCS() as integer) as boolean",
      devicen, Names({"Grün"}), Integers({spot})));
  // All four process colorants are named, although the DeviceN space itself uses only Cyan and
  // Magenta. The count read back later is therefore 4 and not 2.
  ASSERT_TRUE(host.Call<bool>(
      doc, "AddDeviceNProcessColorants(DeviceNCS as integer, Colorants() as string, ProcessCS as integer, Handle as integer) as boolean",
      devicen, Names({"Cyan", "Magenta", "Yellow", "Black"}), esDeviceCMYK, std::int32_t(-1)));
  EXPECT_GE(host.Call<std::int32_t>(doc, "GetColorSpaceCount as integer"), 5);

  // CalRGB: parameters as given, bounds per method.
  Object* cal = Space(calrgb);
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(Int(cal, "Type"), esCalRGB);
  EXPECT_EQ(Text(cal, "TypeString"), "CalRGB");
  EXPECT_EQ(Int(cal, "Index"), calrgb);
  EXPECT_EQ(Int(cal, "NumInComponents"), 3);
  for (const char* flag : {"HasWhitePoint", "HasBlackPoint", "HasGamma", "HasMatrix"}) EXPECT_EQ(Int(cal, flag), 1) << flag;
  EXPECT_EQ(Int(cal, "HasRange"), 0);
  EXPECT_FLOAT_EQ(At(cal, "WhitePoint", 2), 1.089f);
  EXPECT_FLOAT_EQ(At(cal, "BlackPoint", 1), 0.02f);
  EXPECT_FLOAT_EQ(At(cal, "Gamma", 1), 2.2f);
  EXPECT_FLOAT_EQ(At(cal, "Matrix", 8), 0.9505f);
  EXPECT_EQ(Raised(), "");
  struct Bound {
    const char* method;
    std::int32_t firstInvalid;
  };
  // Gamma has no fixed bound like the other methods. Its first invalid index is the sum of the
  // input and output components, so it is worked out from the object.
  const std::int32_t n = std::int32_t(Int(cal, "NumInComponents") + Int(cal, "NumOutComponents"));
  for (const Bound& b : {Bound{"WhitePoint", 3}, Bound{"BlackPoint", 3}, Bound{"Matrix", 9}, Bound{"Range", 40},
                         Bound{"Gamma", n}}) {
    // The last valid index comes first and must raise nothing; its value does not matter here. The
    // first invalid one must return 0.0 and raise, and so must -1. Each exception is taken before
    // the next call, which keeps the steps apart.
    At(cal, b.method, b.firstInvalid - 1);
    EXPECT_EQ(Raised(), "") << b.method;
    EXPECT_EQ(At(cal, b.method, b.firstInvalid), 0.0) << b.method;
    EXPECT_EQ(Raised(), "OutOfBoundsException") << b.method;
    At(cal, b.method, -1);
    EXPECT_EQ(Raised(), "OutOfBoundsException") << b.method;
  }
  // NumInComponents is 3, so with any output component at all n - 1 lies past the stored values.
  // Such an index is still allowed and reads 0.
  EXPECT_EQ(At(cal, "Gamma", n - 1), 0.0) << "gamma beyond the three values CalRGB has";
  EXPECT_EQ(Text(cal, "Name"), "<nil>") << "no profile, no profile texts";

  Object* labSpace = Space(lab);
  ASSERT_NE(labSpace, nullptr);
  EXPECT_EQ(Text(labSpace, "TypeString"), "Lab");
  EXPECT_EQ(Int(labSpace, "HasRange"), 1);
  // Index 3 is the last of the four range values given. Index 39 is the last slot of the 40 the
  // method accepts; it was not set and reads 0.
  EXPECT_FLOAT_EQ(At(labSpace, "Range", 3), 80.0f);
  EXPECT_EQ(At(labSpace, "Range", 39), 0.0);

  // ICC: the profile bytes as they were given, the profile texts read.
  Object* iccSpace = Space(icc);
  ASSERT_NE(iccSpace, nullptr);
  EXPECT_EQ(Int(iccSpace, "Type"), esICCBased);
  EXPECT_EQ(Int(iccSpace, "BufferSize"), std::int64_t(srgb.size()));
  EXPECT_TRUE(Text(iccSpace, "Buffer", 0xFFFF) == srgb);
  const std::string description = Text(iccSpace, "Description");
  // What the description says depends on the installed profile, so only its presence is checked.
  EXPECT_NE(description, "<nil>");
  EXPECT_NE(Text(iccSpace, "Name"), "<nil>");

  // Separation: its colorant and its DeviceRGB alternate.
  Object* sep = Space(spot);
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(Int(sep, "Type"), esSeparation);
  EXPECT_EQ(Int(sep, "ColorantsCount"), 1);
  EXPECT_EQ(Str(host.Call<simhost::String*>(sep, "Colorants(index as Integer) as string", std::int32_t(0))), "Grün");
  // With a single colorant, index 1 is already the first invalid one.
  host.Call<simhost::String*>(sep, "Colorants(index as Integer) as string", std::int32_t(1));
  EXPECT_EQ(Raised(), "OutOfBoundsException");
  Object* rgb = ObjectOf(sep, "Alternate");
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(Text(rgb, "TypeString"), "DeviceRGB");
  // The alternate was given as a device space without a handle, and its index reads -1, unlike
  // that of the spaces fetched by handle.
  EXPECT_EQ(Int(rgb, "Index"), -1);
  EXPECT_EQ(Int(rgb, "HasGamma"), 0);
  EXPECT_EQ(Text(rgb, "Description"), "<nil>");

  // DeviceN: colorants, attributes, and the separation inside them with its
  // own alternate.
  Object* dn = Space(devicen);
  ASSERT_NE(dn, nullptr);
  EXPECT_EQ(Text(dn, "TypeString"), "DeviceN");
  EXPECT_EQ(Int(dn, "ColorantsCount"), 3);
  EXPECT_EQ(Int(dn, "AlternateType"), esDeviceCMYK);
  EXPECT_EQ(Str(host.Call<simhost::String*>(dn, "Colorants(index as Integer) as string", std::int32_t(2))), "Grün");
  Object* attributes = ObjectOf(dn, "DeviceNAttributes");
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(Int(attributes, "ProcessColorantsCount"), 4);
  EXPECT_EQ(Int(attributes, "SeparationsCount"), 1);
  EXPECT_EQ(Str(host.Call<simhost::String*>(attributes, "ProcessColorants(index as integer) as string", std::int32_t(3))),
            "Black");
  Object* process = ObjectOf(attributes, "ProcessColorSpace");
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(Text(process, "TypeString"), "DeviceCMYK");
  // A method result carries its own lock, so it goes to Keep, unlike the property values that
  // ObjectOf returns.
  Object* nested = Keep(host.Call<Object*>(attributes, "Separations(index as integer) as TarvoniColorSpaceZVK", std::int32_t(0)));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(Int(nested, "Type"), esSeparation);
  Object* nestedAlternate = ObjectOf(nested, "Alternate");
  ASSERT_NE(nestedAlternate, nullptr);
  EXPECT_EQ(Text(nestedAlternate, "TypeString"), "DeviceRGB");
  host.Call<Object*>(attributes, "Separations(index as integer) as TarvoniColorSpaceZVK", std::int32_t(1));
  EXPECT_EQ(Raised(), "OutOfBoundsException");
  // The counts are writable; a count beyond what the record holds reads nothing.
  ASSERT_TRUE(host.SetProperty(attributes, "SeparationsCount", std::int64_t(1000)));
  // Index 40 is below the new count of 1000 but beyond the slots of the record, so the writable
  // count cannot open a way past them.
  EXPECT_EQ(host.Call<Object*>(attributes, "Separations(index as integer) as TarvoniColorSpaceZVK", std::int32_t(40)), nullptr);
  EXPECT_EQ(Raised(), "OutOfBoundsException");

  Object* all = Keep(host.Call<Object*>(doc, "GetDocumentColorSpaces as TarvoniColorSpaceZVK()"));
  ASSERT_NE(all, nullptr);
  // UBound is the highest index, so one is added to compare it with the count.
  EXPECT_EQ(host.UBound(all) + 1, host.Call<std::int32_t>(doc, "GetColorSpaceCount as integer"));
  EXPECT_EQ(host.Call<Object*>(doc, kGetObj, std::int32_t(9999)), nullptr);

  // Each space is used to paint a rectangle on the page. The handle sets the place: 70 units per
  // step for a width of 60, so handle 2 starts at 50 + 140 = 190 and no two overlap.
  for (std::int32_t h : {calrgb, lab, icc}) {
    ASSERT_TRUE(host.Call<bool>(doc, "SetExtFillColorSpace(Handle as UInt32) as boolean", std::uint32_t(h)));
    ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 50.0 + 70 * h, 700.0, 60.0, 60.0, std::int32_t(3)));
  }
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = 0;
  test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  // The written parameters and profile are what the records showed.
  const std::string json = test_tools::RunTool("qpdf --json=1 --json-key=objects '" + path + "'");
  // The pattern includes the line break qpdf puts after the opening bracket, so it depends on how
  // qpdf lays out its JSON.
  EXPECT_NE(json.find("\"/WhitePoint\": [\n"), std::string::npos) << json.substr(0, 400);
  EXPECT_NE(json.find("1.089"), std::string::npos);
  EXPECT_NE(json.find("0.9505"), std::string::npos);
  EXPECT_NE(json.find("\"/N\": 3"), std::string::npos);
  const std::string dumped = TempPath("colour_space_records.icc");
  // Only one ICC profile was given to this document, and it has three components, so the first
  // stream with /N 3 is taken as that profile.
  const std::string objects = test_tools::RunTool(
      "qpdf --json=1 --json-key=objects '" + path + "' | python3 '" + StreamFinder(3) + "'");
  const std::string number = objects.substr(0, objects.find_first_of("\r\n"));
  test_tools::RunTool("qpdf --show-object=" + number + " --filtered-stream-data '" + path + "' > '" + dumped + "'");
  EXPECT_TRUE(ReadFile(dumped) == srgb) << "object " << number;
}

}  // namespace

}  // namespace colour_space_records_test
