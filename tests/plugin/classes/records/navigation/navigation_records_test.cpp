// Bookmark, named destination, page label, file specification and error
// records: made from engine records and read back; texts never read past
// their length or terminator (record_round_trip_test writes every property).
#include <cstdint>
#include <cstring>
#include <string>

#include "classes/class_records.h"
#include "classes/records/navigation/navigation_records.h"
#include "document_fixture.h"
#include "record_fixture.h"

namespace navigation_records_test {

namespace {

using simhost::Object;

// A typical test fills an engine struct, converts it with a MakeHost call, hands the result to
// Keep and reads the properties back by name. Odd inputs sit in tables, so a new edge case is a
// new row.
class NavigationRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The rectangle class is needed besides the five record classes because DestPos is read back
    // as an object of its own, with Left, Bottom, Right and Top.
    Register({&TarvoniRectZVKClass, &TarvoniBookmarkZVKClass, &TarvoniNamedDestZVKClass,
              &TarvoniPageLabelZVKClass, &TarvoniFileSpecZVKClass, &TarvoniErrorZVKClass});
  }
  // The four numbers run left, bottom, right, top, so {10, 20, 300, 400} must give Bottom 20 and
  // Top 400. EXPECT_EQ compares doubles exactly, which works because the tests use whole numbers.
  // The ASSERT leaves only this helper, not the test that called it.
  void ExpectRect(Object* o, const char* name, const double (&rect)[4]) {
    Object* r = ObjectOf(o, name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(Real(r, "Left"), rect[0]);
    EXPECT_EQ(Real(r, "Bottom"), rect[1]);
    EXPECT_EQ(Real(r, "Right"), rect[2]);
    EXPECT_EQ(Real(r, "Top"), rect[3]);
  }
};

// 0x00EE becomes the two UTF-8 bytes C3 AE. The closing zero is required, since the case that uses
// this title passes a length of 0 and nothing else marks the end.
const std::uint16_t kWideTitle[] = {u'K', u'a', u'p', 0x00EE, u't', u'e', u'l', 0};
const char kLongTitle[] = "Chapter one, continued";

// title is untyped because unicode decides whether it points to 8-bit or 16-bit units; the two
// must agree in each row. expected is a std::string so that it can hold a zero byte, and "<nil>"
// is how a nil host string appears in it.
struct TitleCase {
  const char* name;
  const void* title;
  std::int32_t length;
  bool unicode;
  std::string expected;
};

TEST_F(NavigationRecords, BookmarkTitleTakesItsFormAndLength) {
  // A length of 5 takes "Chapt" from the 22 characters of kLongTitle. For "ab\0cd" the expected
  // text is built with an explicit 5, as a plain literal would stop after "ab". An 8-bit title
  // yields nil when the pointer is null, whatever the length, or when the length is zero or below.
  const TitleCase cases[] = {
      {"8-bit cut at TitleLen", kLongTitle, 5, false, "Chapt"},
      {"8-bit whole", kLongTitle, std::int32_t(std::strlen(kLongTitle)), false, kLongTitle},
      {"8-bit with a zero byte inside", "ab\0cd", 5, false, std::string("ab\0cd", 5)},
      {"UTF-16 ignores TitleLen", kWideTitle, 0, true, "Kap\xC3\xAEtel"},
      {"no title", nullptr, 7, false, "<nil>"},
      {"zero length", kLongTitle, 0, false, "<nil>"},
      {"negative length", kLongTitle, -3, false, "<nil>"},
  };
  for (const TitleCase& c : cases) {
    Tarvoni::TBookmark record{};
    record.Color = 0xFF0000;
    record.DestPage = 3;
    record.DestPos[0] = 10; record.DestPos[1] = 20; record.DestPos[2] = 300; record.DestPos[3] = 400;
    record.DestType = 2;
    record.Open = 1;
    record.Parent = -1;
    record.Style = 4;
    record.Title = c.title;
    record.TitleLen = c.length;
    record.TitleUni = c.unicode;
    Object* b = Keep(MakeHostBookmark(&record));
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(Text(b, "Title"), c.expected) << c.name;
    // The length is handed over as given, even where the title became nil: -3 stays -3.
    EXPECT_EQ(Int(b, "TitleLen"), c.length) << c.name;
    EXPECT_EQ(Int(b, "ColorValue"), 0xFF0000) << c.name;
    EXPECT_EQ(Int(b, "DestPage"), 3) << c.name;
    EXPECT_EQ(Int(b, "DestType"), 2) << c.name;
    EXPECT_EQ(Int(b, "Open"), 1) << c.name;
    EXPECT_EQ(Int(b, "Parent"), -1) << c.name;
    EXPECT_EQ(Int(b, "Style"), 4) << c.name;
    ExpectRect(b, "DestPos", {10, 20, 300, 400});
  }
}

TEST_F(NavigationRecords, NamedDestTakesTheUnicodeNameWhenThere) {
  const std::uint16_t wideName[] = {u'z', 0x00FC, u'r', u'i', 0};
  const std::uint16_t empty[] = {0};
  // NameW is taken when it has at least one character; a null or empty one leaves the choice to
  // NameA. The test passes no length for either, so both end at their terminator. 8-bit names are
  // converted from Windows Latin-1: the byte E9 comes out as C3 A9.
  struct Case {
    const char* name;
    const char* nameA;
    const std::uint16_t* nameW;
    const char* fileA;
    std::string expectedName, expectedFile;
  } cases[] = {
      {"8-bit only", "intro", nullptr, "other.pdf", "intro", "other.pdf"},
      {"UTF-16 wins", "ignored", wideName, nullptr, "z\xC3\xBCri", "<nil>"},
      {"empty UTF-16 falls back", "intro", empty, nullptr, "intro", "<nil>"},
      {"Windows Latin-1 8-bit", "caf\xE9", nullptr, nullptr, "caf\xC3\xA9", "<nil>"},
      {"nothing", nullptr, nullptr, nullptr, "<nil>", "<nil>"},
  };
  for (const Case& c : cases) {
    Tarvoni::TPDFNamedDest record{};
    record.StructSize = sizeof(record);
    record.NameA = c.nameA;
    record.NameW = c.nameW;
    record.DestFileA = c.fileA;
    record.DestPage = 7;
    record.DestPos[2] = 595; record.DestPos[3] = 842;
    record.DestType = 1;
    Object* d = Keep(MakeHostNamedDest(&record));
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(Text(d, "Name"), c.expectedName) << c.name;
    EXPECT_EQ(Text(d, "DestFile"), c.expectedFile) << c.name;
    EXPECT_EQ(Int(d, "DestPage"), 7) << c.name;
    EXPECT_EQ(Int(d, "DestType"), 1) << c.name;
    ExpectRect(d, "DestPos", {0, 0, 595, 842});
  }
}

TEST_F(NavigationRecords, PageLabelPrefixInEachForm) {
  const std::uint16_t widePrefix[] = {u'A', u'-', 0};
  // The 8-bit prefix follows its length, not a terminator: 3 of "Appendix" gives "App", and the
  // four bytes of "P\0Q-" survive with the zero among them.
  struct Case {
    const char* name;
    const void* prefix;
    std::int32_t length;
    bool unicode;
    std::string expected;
  } cases[] = {
      {"no prefix", nullptr, 0, false, "<nil>"},
      {"8-bit", "App-", 4, false, "App-"},
      {"8-bit cut", "Appendix", 3, false, "App"},
      {"8-bit with a zero byte inside", "P\0Q-", 4, false, std::string("P\0Q-", 4)},
      {"UTF-16", widePrefix, 2, true, "A-"},
  };
  for (const Case& c : cases) {
    // Values are bound by position: 5, 2 and 1 are read back below as StartRange, Format and
    // FirstPageNum, so a reordered struct would show up as swapped numbers.
    Tarvoni::TPDFPageLabel record{5, 2, 1, c.prefix, c.length, std::uint8_t(c.unicode)};
    Object* l = Keep(MakeHostPageLabel(&record));
    ASSERT_NE(l, nullptr) << c.name;
    EXPECT_EQ(Text(l, "Prefix"), c.expected) << c.name;
    EXPECT_EQ(Int(l, "PrefixLen"), c.length) << c.name;
    EXPECT_EQ(Int(l, "PrefixUni"), c.unicode) << c.name;
    EXPECT_EQ(Int(l, "StartRange"), 5) << c.name;
    EXPECT_EQ(Int(l, "Format"), 2) << c.name;
    EXPECT_EQ(Int(l, "FirstPageNum"), 1) << c.name;
  }
}

TEST_F(NavigationRecords, FileSpecKeepsBytesAndChecksum) {
  const char data[] = {'P', 'K', 0, 3, 4, '\xFF'};
  const std::uint8_t checksum[16] = {0, 1, 2, 3, 0xFF, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const std::uint16_t wideName[] = {u'n', 0x00E4, u'm', u'e', 0};
  // The last row claims 0x80000000 bytes, one more than the largest signed 32-bit value, while
  // data has six; the converter must refuse by the size before it reads the buffer. A null buffer
  // or a size of 0 gives nil too.
  struct Case {
    const char* name;
    const void* buffer;
    std::uint32_t size;
    const std::uint8_t* checksum;
    std::string expectedBuffer;
    std::size_t checksumLength;
  } cases[] = {
      {"bytes with zeros", data, sizeof data, checksum, std::string(data, sizeof data), 16},
      {"empty file", data, 0, nullptr, "<nil>", 0},
      {"no buffer but a size", nullptr, 40, nullptr, "<nil>", 0},
      {"size beyond a host string", data, 0x80000000u, nullptr, "<nil>", 0},
  };
  for (const Case& c : cases) {
    Tarvoni::TPDFFileSpec record{};
    record.Buffer = c.buffer;
    record.BufSize = c.size;
    record.Compressed = 1;
    record.ColItem = 9;
    record.Name = wideName;
    record.NameUnicode = 1;
    record.FileName = "report.zip";
    record.IsURL = 0;
    record.UF = "report.zip";
    record.Description = "Quarterly";
    record.FileSize = 1234;
    record.MIMEType = "application/zip";
    record.CreationDate = "D:20240101";
    record.ModDate = "D:20240202";
    record.CheckSum = c.checksum;
    Object* f = Keep(MakeHostFileSpec(&record));
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(Text(f, "Buffer", 0xFFFF), c.expectedBuffer) << c.name;
    // The size is kept even when Buffer is nil; as a signed number 0x80000000 reads as
    // -2147483648.
    EXPECT_EQ(Int(f, "BufferSize"), std::int32_t(c.size)) << c.name;
    const std::string sum = Text(f, "Checksum", 0x0500);
    if (c.checksumLength) {
      // The first checksum byte is zero, so the expected string needs the explicit 16; without it
      // the string would be empty.
      EXPECT_EQ(sum, std::string(reinterpret_cast<const char*>(checksum), 16)) << c.name;
    } else {
      EXPECT_EQ(sum, "<nil>") << c.name;
    }
    EXPECT_EQ(Int(f, "Compressed"), 1) << c.name;
    EXPECT_EQ(Int(f, "ColItem"), 9) << c.name;
    EXPECT_EQ(Int(f, "IsURL"), 0) << c.name;
    EXPECT_EQ(Int(f, "FileSize"), 1234) << c.name;
    EXPECT_EQ(Text(f, "Name"), "n\xC3\xA4me") << c.name;
    EXPECT_EQ(Text(f, "UnicodeFileName"), "report.zip") << c.name;
    EXPECT_EQ(Text(f, "Description"), "Quarterly") << c.name;
    EXPECT_EQ(Text(f, "FileName"), "report.zip") << c.name;
    EXPECT_EQ(Text(f, "MIMEType"), "application/zip") << c.name;
    EXPECT_EQ(Text(f, "CreateDate"), "D:20240101") << c.name;
    EXPECT_EQ(Text(f, "ModDate"), "D:20240202") << c.name;
  }
}

TEST_F(NavigationRecords, ErrorRecordFromEngineRecord) {
  EXPECT_EQ(MakeHostError(nullptr), nullptr);
  Tarvoni::TErrLogRecord record{sizeof(Tarvoni::TErrLogRecord), "Bad xref", 12, 4096, "parser.cpp", 88};
  Object* e = Keep(MakeHostError(&record));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Text(e, "Message"), "Bad xref");
  EXPECT_EQ(Int(e, "ObjNum"), 12);
  EXPECT_EQ(Int(e, "Offset"), 4096);
  EXPECT_EQ(Text(e, "SrcFile"), "parser.cpp");
  EXPECT_EQ(Int(e, "SrcLine"), 88);
  // Its constructor row releases what it holds; the destructor then has
  // nothing left to give back twice.
  rt.Call<void>(e, "Constructor");
  EXPECT_EQ(Text(e, "Message"), "<nil>");
  EXPECT_EQ(Text(e, "SrcFile"), "<nil>");
}

TEST_F(NavigationRecords, ConvertersGiveNilForNullRecords) {
  EXPECT_EQ(MakeHostBookmark(nullptr), nullptr);
  EXPECT_EQ(MakeHostNamedDest(nullptr), nullptr);
  EXPECT_EQ(MakeHostPageLabel(nullptr), nullptr);
  EXPECT_EQ(MakeHostFileSpec(nullptr), nullptr);
}

// The error log of a document, read through the loaded plug-in.
class ErrorLogRecords : public DocumentTest {};

TEST_F(ErrorLogRecords, EntriesOfTheLogBecomeErrorRecords) {
  constexpr std::int32_t kUseErrLogAndAllErrors = 0x20000000 | 0xFFFF;
  ASSERT_TRUE(host.Call<bool>(doc, "SetErrorMode", kUseErrLogAndAllErrors));
  // An operation without an open page fails and is logged.
  EXPECT_FALSE(host.Call<bool>(doc, "EndPage as Boolean"));
  ASSERT_GE(host.Call<std::int32_t>(doc, "GetErrLogMessageCount as integer"), 1);
  Object* e = host.Call<Object*>(doc, "GetErrLogMessage", 0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(host.IsA(e, "TarvoniErrorZVK"));
  const simhost::Value message = host.GetProperty(e, "Message");
  // get_if gives null when the property is not a string, and the string itself may be nil; both
  // are ruled out before it is read.
  simhost::String* const* text = std::get_if<simhost::String*>(&message);
  ASSERT_TRUE(text && *text);
  EXPECT_NE(simhost::Runtime::Bytes(*text).find("EndPage"), std::string::npos)
      << simhost::Runtime::Bytes(*text);
  host.Unlock(*text);
  host.Unlock(e);
  // Indices below zero and past the end give nil; 1000 relies on the log being shorter than that.
  for (std::int32_t index : {-1, 1000}) {
    EXPECT_EQ(host.Call<Object*>(doc, "GetErrLogMessage", index), nullptr) << index;
  }
}

}  // namespace

}  // namespace navigation_records_test
