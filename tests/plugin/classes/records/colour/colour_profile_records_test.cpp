// Output-intent and colour-profile records: an output intent a host
// program added, read back and compared with the file qpdf reads, and the
// engine records the converters make.
#include <cstdint>
#include <fstream>
#include <string>

#include "classes/class_records.h"
#include "classes/records/colour/colour_profile_records.h"
#include "document_fixture.h"
#include "record_fixture.h"
#include "run_tool.h"

namespace colour_profile_records_test {

namespace {

using simhost::Object;

// The profile comes from the system's Ghostscript colour files, not from the test tree. Where it
// is not installed the test stops at the check for an empty file, before anything is added to the
// document.
const std::string kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kGetIntent = "GetOutputIntent(Index as integer) as TarvoniOutputIntentZVK";

class OutputIntentHost : public DocumentTest {
 protected:
  // Texts and objects are given back first, while the host they belong to is still in place; the
  // base class goes last.
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // A script that prints the object number of the first stream with /N components.
  std::string StreamFinder(int components) {
    // The script walks the JSON qpdf prints. Keys have the form "12 0 R", so split()[0] leaves
    // "12". With no matching stream the index [0] raises in Python and nothing reaches standard
    // output.
    const std::string script = TempPath("find_stream.py");
    std::ofstream(script) << "import json,sys\nd=json.load(sys.stdin)['objects']\n"
                             "print([k for k,v in d.items() if isinstance(v,dict) and v.get('/N')=="
                          << components << "][0].split()[0])\n";
    return script;
  }
  // An encoding of 0xFFFF means raw bytes: they are taken without conversion, which binary data
  // such as a profile needs. The lock that came with the property value is given back after the
  // copy. "<nil>" stands both for a nil string and for a property that is no string.
  std::string Str(Object* o, const char* name, std::uint32_t as = kUTF8) {
    const simhost::Value v = host.GetProperty(o, name);
    auto s = std::get_if<simhost::String*>(&v);
    if (!s || !*s) return "<nil>";
    std::string text = as == 0xFFFF ? simhost::Runtime::Bytes(*s) : host.Convert(*s, as);
    host.Unlock(*s);
    return text;
  }
  // The odd fallback value marks a property that holds no integer, so that it cannot pass for a
  // real 0 or -1.
  std::int64_t Int(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    auto i = std::get_if<std::int64_t>(&v);
    return i ? *i : -999999;
  }
};

TEST_F(OutputIntentHost, IntentReadsBackAsWritten) {
  const std::string path = TempPath("output_intent_record.pdf");
  Object* out = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::string profile = ReadFile(kCMYK);
  ASSERT_FALSE(profile.empty());
  // The result is the intent's index, so 0 means the first intent and not a failure.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddOutputIntentEx(buffer as string) as integer", Text(profile, 0xFFFF)), 0);
  Object* file = host.NewFolderItem(kCMYK);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddOutputIntent(ICCFile as folderitem) as integer", file), 0)
      << "the same profile again is the same intent";
  host.Unlock(file);
  // A nil file also returns 0, the same value as a valid first index. Only the raised exception
  // tells the two apart, so it has to be checked as well.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddOutputIntent(ICCFile as folderitem) as integer", static_cast<Object*>(nullptr)), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");

  Object* intent = host.Call<Object*>(doc, kGetIntent, std::int32_t(0));
  ASSERT_NE(intent, nullptr);
  EXPECT_EQ(Int(intent, "NumComponents"), 4);
  EXPECT_EQ(Int(intent, "BufferSize"), std::int64_t(profile.size()));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary profile.
  EXPECT_TRUE(Str(intent, "Buffer", 0xFFFF) == profile);
  // The text depends on the installed profile, so the test fixes no value. It asks only that the
  // text exists, that the ID equals it, and, further down, that the written file holds the same
  // text.
  const std::string condition = Str(intent, "OutputCondition");
  EXPECT_NE(condition, "<nil>");
  EXPECT_EQ(Str(intent, "OutputConditionID"), condition);
  EXPECT_EQ(Str(intent, "RegistryName"), "<nil>");
  host.Unlock(intent);
  // Index 1 being nil also shows that adding the same profile from a file made no second entry.
  // Neither this index nor -1 gives an object.
  EXPECT_EQ(host.Call<Object*>(doc, kGetIntent, std::int32_t(1)), nullptr);
  EXPECT_EQ(host.Call<Object*>(doc, kGetIntent, std::int32_t(-1)), nullptr);

  // The page has to be ended and the file closed before qpdf can read a complete document from the
  // path.
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  int status = 0;
  test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  const std::string json = test_tools::RunTool("qpdf --json=1 --json-key=objects '" + path + "'");
  // This searches the JSON text itself, so a condition with a quote or a backslash would be
  // escaped there and not be found.
  EXPECT_NE(json.find("\"/OutputCondition\": \"" + condition + "\""), std::string::npos) << condition;
  // A CMYK profile has four components, so the first stream with /N 4 is taken as the profile of
  // the intent.
  const std::string number = test_tools::RunTool(
      "qpdf --json=1 --json-key=objects '" + path + "' | python3 '" + StreamFinder(4) + "'");
  const std::string dumped = TempPath("output_intent_record.icc");
  // Python's print ends the number with a newline. Left in, it would split the shell command in
  // two, so the text is cut there.
  test_tools::RunTool("qpdf --show-object=" + number.substr(0, number.find('\n')) + " --filtered-stream-data '" + path +
                      "' > '" + dumped + "'");
  EXPECT_TRUE(ReadFile(dumped) == profile);
}

class ColourProfileRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Register({&TarvoniOutputIntentZVKClass, &TarvoniColorProfilesZVKClass, &TarvoniColorProfilesExZVKClass});
  }
};

TEST_F(ColourProfileRecords, OutputIntentTakesTheTextsItIsGiven) {
  // The last character, 0x2122, lies outside Latin-1 and becomes the three UTF-8 bytes E2 84 A2,
  // which the check below spells out. The zero ends the string.
  const std::uint16_t wide[] = {u'F', u'O', u'G', u'R', u'A', 0x2122, 0};
  // Value initialisation leaves the fields not set here null or zero, among them the profile
  // buffer and its size.
  Tarvoni::TPDFOutputIntent record{};
  record.StructSize = sizeof(record);
  record.Info = "Coated";
  record.OutputCondition = "plain";
  record.OutputConditionIDW = wide;
  record.OutputConditionID = "ignored when the UTF-16 form is there";
  record.RegistryName = "http://www.color.org";
  record.SubType = "GTS_PDFX";
  record.NumComponents = 4;
  Object* intent = Keep(MakeHostOutputIntent(&record));
  ASSERT_NE(intent, nullptr);
  EXPECT_EQ(Text(intent, "Info"), "Coated");
  EXPECT_EQ(Text(intent, "OutputCondition"), "plain");
  EXPECT_EQ(Text(intent, "OutputConditionID"), "FOGRA\xE2\x84\xA2");
  EXPECT_EQ(Text(intent, "RegistryName"), "http://www.color.org");
  EXPECT_EQ(Text(intent, "SubType"), "GTS_PDFX");
  EXPECT_EQ(Int(intent, "NumComponents"), 4);
  EXPECT_EQ(Text(intent, "Buffer"), "<nil>") << "a profile of no bytes";
  EXPECT_EQ(Int(intent, "BufferSize"), 0);
  EXPECT_EQ(StringRoundTrip(intent, "Info", "Uncoated"), "Uncoated");
  EXPECT_EQ(MakeHostOutputIntent(nullptr), nullptr);
}

TEST_F(ColourProfileRecords, ProfilesRecordHoldsThePathsOfTheGivenFiles) {
  Object* profiles = Keep(reinterpret_cast<HostObject>(rt.NewInstance("TarvoniColorProfilesZVK")));
  ASSERT_NE(profiles, nullptr);
  Object* device = rt.NewFolderItem("/usr/share/color/icc/sRGB.icc");
  ASSERT_TRUE(rt.SetProperty(profiles, "DeviceProfile", device));
  rt.Unlock(device);
  Tarvoni::TPDFColorProfiles record{};
  ASSERT_TRUE(ColorProfilesToEngine(reinterpret_cast<HostObject>(profiles), &record));
  ASSERT_NE(record.DeviceProfileA, nullptr);
  EXPECT_STREQ(record.DeviceProfileA, "/usr/share/color/icc/sRGB.icc");
  // StructSize still reads the zero the record was initialised with; the conversion puts no size
  // there.
  EXPECT_EQ(record.StructSize, 0u);
  // Files that were not set give null paths. The device path is passed in the A form alone, so its
  // W counterpart stays null too.
  for (const void* other : {static_cast<const void*>(record.DefInGrayA), static_cast<const void*>(record.DefInRGBA),
                            static_cast<const void*>(record.DefInCMYKA), static_cast<const void*>(record.SoftProofA),
                            static_cast<const void*>(record.DeviceProfileW)})
    EXPECT_EQ(other, nullptr);

  // A second conversion gives the first paths back and makes new ones.
  Object* gray = rt.NewFolderItem("/usr/share/color/icc/ghostscript/sgray.icc");
  ASSERT_TRUE(rt.SetProperty(profiles, "DefInGray", gray));
  rt.Unlock(gray);
  // From here on the checks go through the second record only, because the paths the first one
  // points to are no longer valid.
  Tarvoni::TPDFColorProfiles second{};
  ASSERT_TRUE(ColorProfilesToEngine(reinterpret_cast<HostObject>(profiles), &second));
  EXPECT_STREQ(second.DefInGrayA, "/usr/share/color/icc/ghostscript/sgray.icc");
  EXPECT_STREQ(second.DeviceProfileA, "/usr/share/color/icc/sRGB.icc");
  EXPECT_FALSE(ColorProfilesToEngine(nullptr, &second));
}

// The strings of the last conversion stay locked in the object, so the
// engine's record stays valid until the next conversion or the object's end.
TEST_F(ColourProfileRecords, ProfilesExRecordPointsIntoStringsTheObjectKeeps) {
  // The object is not handed to Keep: the test unlocks it itself further down, to see what its end
  // does to the reference count.
  Object* profiles = rt.NewInstance("TarvoniColorProfilesExZVK");
  ASSERT_NE(profiles, nullptr);
  // The length is given since the literal holds a zero byte: 3 + 1 + 5 = 9 bytes. Without it the
  // string would end after "ICC".
  simhost::String* device = rt.NewString(std::string("ICC\0bytes", 9), 0xFFFF);
  simhost::String* empty = rt.NewString("", 0xFFFF);
  ASSERT_TRUE(rt.SetProperty(profiles, "DeviceProfile", device));
  ASSERT_TRUE(rt.SetProperty(profiles, "DefInRGB", empty));
  // Counted after the property is set, so the comparisons below show the conversion's own lock and
  // nothing else.
  const int held = rt.RefCount(device);
  Tarvoni::TPDFColorProfilesEx record{};
  ASSERT_TRUE(ColorProfilesExToEngine(reinterpret_cast<HostObject>(profiles), &record));
  ASSERT_NE(record.DeviceProfile, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(record.DeviceProfile), record.DeviceProfileSize),
            std::string("ICC\0bytes", 9));
  EXPECT_EQ(record.DefInRGB, nullptr) << "an empty string is no profile";
  EXPECT_EQ(record.DefInRGBSize, 0u);
  for (const void* other : {record.DefInGray, record.DefInCMYK, record.SoftProof}) EXPECT_EQ(other, nullptr);
  EXPECT_EQ(rt.RefCount(device), held + 1) << "locked after the conversion returned";
  // A second conversion gives the first lock back before taking its own.
  Tarvoni::TPDFColorProfilesEx second{};
  ASSERT_TRUE(ColorProfilesExToEngine(reinterpret_cast<HostObject>(profiles), &second));
  // Still one above the starting count. Had the first lock been kept, this would be held + 2 and
  // grow with each conversion.
  EXPECT_EQ(rt.RefCount(device), held + 1);
  EXPECT_FALSE(ColorProfilesExToEngine(nullptr, &second));
  rt.Unlock(profiles);
  EXPECT_EQ(rt.RefCount(device), 1) << "the object's end gives back its property and its lock";
  rt.Unlock(device);
  rt.Unlock(empty);
}

}  // namespace

}  // namespace colour_profile_records_test
