// Views of host strings in the seven encodings, and locked host data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "host_fixture.h"

namespace host_strings_test {

namespace {

using simhost::encoding::kUTF8;

// Callers pass a view and its length as two arguments of one call, and C++ leaves their order of
// evaluation open. Either getter must therefore work when it is called first.
std::u16string U16(const std::uint16_t* p, int n) { return std::u16string(p, p + n); }
std::u32string U32(const std::uint32_t* p, int n) { return std::u32string(p, p + n); }

// The fixture keeps one reference to each string from Make until TearDown, so reference counts in
// the tests start at 1 and whatever a converter or holder takes shows on top of that.
class HostStrings : public HostFixture {
 protected:
  simhost::String* Make(const std::string& bytes, std::uint32_t encoding) {
    simhost::String* s = rt.NewString(bytes, encoding);
    made.push_back(s);
    return s;
  }
  void TearDown() override {
    for (auto* s : made) rt.Unlock(s);
    // Converters declared in a test body are destroyed before this runs, so string data still open
    // here was not handed back by a destructor or by Release.
    EXPECT_EQ(rt.OpenStringData(), 0);
    ExpectBalanced();
    HostFixture::TearDown();
  }
  std::vector<simhost::String*> made;
};

TEST_F(HostStrings, NullStringGivesEmptyViews) {
  HostStringConverter c;
  c.Attach(nullptr);
  // The plain getters return a readable, terminated empty text for a null string; only the OrNull
  // getters return null.
  EXPECT_STREQ(c.Ansi(), "");
  EXPECT_STREQ(c.UTF8(), "");
  EXPECT_EQ(c.UTF16()[0], 0);
  EXPECT_EQ(c.UTF32()[0], 0u);
  EXPECT_EQ(c.AnsiLength() + c.UTF8Length() + c.UTF16Length() + c.UTF32Length(), 0);
  EXPECT_EQ(c.AnsiOrNull(), nullptr);
  EXPECT_EQ(c.UTF16OrNull(), nullptr);
}

TEST_F(HostStrings, SevenBitTextSharesTheHostBytes) {
  simhost::String* s = Make("abc", kUTF8);
  HostStringConverter c;
  c.Attach(Str(s));
  EXPECT_TRUE(c.sevenBitShared());
  const char* own = s->Text();
  // Addresses are compared, not text: for seven-bit text the five byte views are the host string's
  // own buffer and nothing is copied.
  EXPECT_EQ(c.Ansi(), own);
  EXPECT_EQ(c.MacRoman(), own);
  EXPECT_EQ(c.ASCII(), own);
  EXPECT_EQ(c.UTF8(), own);
  EXPECT_EQ(c.Latin1(), own);
  EXPECT_EQ(c.AnsiLength(), 3);
  EXPECT_EQ(U16(c.UTF16(), c.UTF16Length()), u"abc");
  EXPECT_EQ(c.UTF16()[3], 0);
  EXPECT_EQ(U32(c.UTF32(), c.UTF32Length()), U"abc");
  // The wide views of seven-bit text are made by widening the bytes, so the host's string data
  // entry is not even looked up.
  EXPECT_EQ(rt.LookupCount("PluginGetStringData"), 0);
  // One reference is the fixture's and one the converter's. The converter's keeps the shared bytes
  // alive, so pointers from the views should not be used after Release.
  EXPECT_EQ(rt.RefCount(s), 2);
  c.Release();
  EXPECT_EQ(rt.RefCount(s), 1);
}

// Each of the seven views has a reader that gives null for an empty view
// and the view's own data otherwise.
TEST_F(HostStrings, EveryViewReadsAsNullOnlyWhenEmpty) {
  using Reader = std::pair<const void*, const void*> (*)(HostStringConverter&);
  // Each reader returns the OrNull result and the plain view side by side. The test compares them
  // as addresses, so both getters must give the same buffer whichever of them is called first.
  const std::pair<const char*, Reader> readers[] = {
      {"Ansi", [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.AnsiOrNull(), c.Ansi()); }},
      {"MacRoman",
       [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.MacRomanOrNull(), c.MacRoman()); }},
      {"ASCII", [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.ASCIIOrNull(), c.ASCII()); }},
      {"UTF8", [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.UTF8OrNull(), c.UTF8()); }},
      {"Latin1", [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.Latin1OrNull(), c.Latin1()); }},
      {"UTF16", [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.UTF16OrNull(), c.UTF16()); }},
      {"UTF32", [](HostStringConverter& c) { return std::pair<const void*, const void*>(c.UTF32OrNull(), c.UTF32()); }},
  };
  // Non-ASCII text, so that every view is built on its own.
  for (simhost::String* s : {static_cast<simhost::String*>(nullptr), Make("\xC3\xA9t\xC3\xA9", kUTF8)}) {
    // A new converter for each reader makes the view start from nothing, not from what an earlier
    // reader had built.
    for (const auto& [name, read] : readers) {
      HostStringConverter c;
      c.Attach(Str(s));
      auto [orNull, data] = read(c);
      if (s) EXPECT_EQ(orNull, data) << name;
      else EXPECT_EQ(orNull, nullptr) << name;
    }
  }
}

// The version selects how the converter gets its data from the host; the road is only a label for
// the test output.
struct ViewCase {
  double version;
  const char* road;
};
// GoogleTest finds this by name when it prints a parameter. Without it a failing case would be
// shown as raw bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.version << " (" << c.road << ")"; }

class HostStringViews : public HostStrings, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(HostStringViews, EveryEncodingIsConvertedByTheHost) {
  // SetUp has already bound version 2019.0, so the tested version has to be bound before the
  // converter attaches.
  Bind(GetParam().version);
  // "é€" and a character outside the basic plane.
  simhost::String* s = Make("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", kUTF8);
  HostStringConverter c;
  c.Attach(Str(s));
  EXPECT_FALSE(c.sevenBitShared());
  // Windows Latin-1 has é at E9 and € at 80 but not the third character, which becomes one
  // question mark, not one for each of its bytes. Latin-1 also lacks €, and ASCII lacks all three.
  EXPECT_EQ(std::string(c.Ansi(), c.AnsiLength()), "\xE9\x80?");
  EXPECT_EQ(std::string(c.Latin1()), "\xE9??");
  EXPECT_EQ(std::string(c.MacRoman()), "\x8E\xDB?");
  EXPECT_EQ(std::string(c.ASCII()), "???");
  EXPECT_EQ(std::string(c.UTF8()), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The last character takes two UTF-16 units, so this view is 4 units long while the UTF-32 view
  // is 3. The terminating zero is expected at the index equal to the length.
  EXPECT_EQ(U16(c.UTF16(), c.UTF16Length()), u"\u00E9\u20AC\U0001F600");
  EXPECT_EQ(c.UTF16()[c.UTF16Length()], 0);
  EXPECT_EQ(U32(c.UTF32(), c.UTF32Length()), U"\u00E9\u20AC\U0001F600");
  EXPECT_EQ(c.UTF32()[c.UTF32Length()], 0u);
  EXPECT_FALSE(c.failed());
  c.Release();
  c.Release();  // harmless
  // After Release the converter behaves as if attached to null, with empty views instead of
  // dangling ones.
  EXPECT_STREQ(c.Ansi(), "");
  EXPECT_EQ(c.UTF16Length(), 0);
}

// The expected bytes are the same for all three versions, so a difference points at the way that
// version converts.
INSTANTIATE_TEST_SUITE_P(HostVersions, HostStringViews,
                         ::testing::Values(ViewCase{2019.0, "string data"},
                                           ViewCase{2012.5, "data, UTF-32 converted"},
                                           ViewCase{2011.0, "converted strings"}));

TEST_F(HostStrings, OldHostsConvertIntoStringsGivenBackOnRelease) {
  Bind(2011.0);
  simhost::String* s = Make("\xE9t\xE9", simhost::encoding::kLatin1);
  HostStringConverter c;
  c.Attach(Str(s));
  // Counted after Attach, so only strings created for views add to it: one for UTF-8 and one for
  // UTF-16. Both must live until Release because the views point into them.
  std::size_t before = rt.LiveStrings();
  EXPECT_EQ(std::string(c.UTF8()), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(U16(c.UTF16(), c.UTF16Length()), u"\u00E9t\u00E9");
  EXPECT_EQ(rt.LiveStrings(), before + 2);
  c.Release();
  EXPECT_EQ(rt.LiveStrings(), before);
}

TEST_F(HostStrings, ByteOrderMarksAreDroppedAndSwappedDataTurned) {
  // A mark left in place would count as a character, giving length 3 instead of 2, and swapped
  // data left alone would give other characters.
  for (auto delivery : {simhost::Utf16Delivery::WithMark, simhost::Utf16Delivery::Swapped}) {
    rt.SetUtf16Delivery(delivery);
    simhost::String* s = Make("\xC3\xA9x", kUTF8);
    HostStringConverter c;
    c.Attach(Str(s));
    EXPECT_EQ(U16(c.UTF16(), c.UTF16Length()), u"\u00E9x");
    EXPECT_EQ(U32(c.UTF32(), c.UTF32Length()), U"\u00E9x");
  }
}

TEST_F(HostStrings, UnterminatedHostDataIsCopiedAndTerminated) {
  // The converter must add the zero itself here. The Ansi check below builds a std::string from
  // the bare pointer and would otherwise run past the host's data.
  rt.SetUnterminatedStringData(true);
  simhost::String* s = Make("\xC3\xA9t\xC3\xA9", kUTF8);
  HostStringConverter c;
  c.Attach(Str(s));
  EXPECT_EQ(std::string(c.Ansi()), "\xE9t\xE9");
  EXPECT_EQ(c.AnsiLength(), 3);
  EXPECT_EQ(U16(c.UTF16(), c.UTF16Length()), u"\u00E9t\u00E9");
  EXPECT_EQ(c.UTF16()[3], 0);
}

TEST_F(HostStrings, BytesOfNoKnownEncodingAreReadAsWindowsLatin1) {
  simhost::String* s = Make("caf\xE9", simhost::encoding::kNone);
  HostStringConverter c;
  c.Attach(Str(s));
  // The bytes contain E9 and name no encoding, so the converter holds a separate string tagged
  // Windows Latin-1. It owns that string alone and keeps no reference to the original, hence both
  // counts are 1.
  ASSERT_NE(c.string(), Str(s));
  EXPECT_EQ(host::OMBRGetStringEncoding(c.string()), simhost::encoding::kWindowsLatin1);
  EXPECT_EQ(rt.RefCount(Sim(c.string())), 1);
  EXPECT_EQ(rt.RefCount(s), 1);
  EXPECT_EQ(std::string(c.UTF8()), "caf\xC3\xA9");
  c.Release();

  simhost::String* plain = Make("cafe", simhost::encoding::kNone);
  // A released converter can be attached again. Pure seven-bit bytes need no new tag, so this time
  // the original string itself is kept.
  c.Attach(Str(plain));
  EXPECT_EQ(c.string(), Str(plain));
  EXPECT_TRUE(c.sevenBitShared());
  EXPECT_EQ(c.UTF8(), plain->Text());
}

TEST_F(HostStrings, OldHostsTakeTheUTF8ViewOfUTF8StringsDirectly) {
  Bind(2015.0);
  simhost::String* s = Make("\xC3\xA9", kUTF8);
  HostStringConverter c;
  c.Attach(Str(s));
  // The text is not seven-bit, so this shared pointer comes from the version rule and not from the
  // seven-bit shortcut. From 2015.03 on, the same bytes are expected in a separate buffer.
  EXPECT_EQ(c.UTF8(), s->Text());
  Bind(2015.03);
  HostStringConverter d;
  d.Attach(Str(s));
  EXPECT_NE(d.UTF8(), s->Text());
  EXPECT_STREQ(d.UTF8(), "\xC3\xA9");
}

TEST_F(HostStrings, UTF32FallsBackToTheUTF16ViewWhenTheHostFails) {
  Bind(2012.5);  // UTF-32 through conversion, which this host lacks
  // With the conversion entry hidden, UTF-32 has to be derived from UTF-16: the units D83D and
  // DE00 join to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The fallback counts as success, so
  // failed stays false.
  rt.HideEntry("OMBRConvertString");
  simhost::String* s = Make("a\xF0\x9F\x98\x80", kUTF8);
  HostStringConverter c;
  c.Attach(Str(s));
  EXPECT_EQ(U32(c.UTF32(), c.UTF32Length()), U"a\U0001F600");
  EXPECT_FALSE(c.failed());
}

// A host that answers every view with a record but no bytes.
int gRecordsFilled = 0;
// The counters are globals because the replaced entries are plain functions with no other way to
// reach the test's state.
int gRecordsHandedBack = 0;
unsigned char RecordWithoutData(void*, std::uint32_t, HostStringData* record) {
  *record = HostStringData{};
  ++gRecordsFilled;
  return 1;
}
void HandBackRecord(HostStringData*) { ++gRecordsHandedBack; }

TEST_F(HostStrings, RecordsWithoutDataGiveEmptyViewsAndAreHandedBack) {
  // Reset at the start so that a repeated run in the same process counts from zero.
  gRecordsFilled = gRecordsHandedBack = 0;
  rt.DefineEntry("PluginGetStringData", reinterpret_cast<void*>(&RecordWithoutData));
  rt.DefineEntry("PluginDisposeStringData", reinterpret_cast<void*>(&HandBackRecord));
  simhost::String* s = Make("\xC3\xA9", kUTF8);
  HostStringConverter c;
  c.Attach(Str(s));
  EXPECT_STREQ(c.Ansi(), "");
  EXPECT_EQ(c.UTF16Length(), 0);
  EXPECT_EQ(c.UTF16()[0], 0);
  EXPECT_EQ(c.UTF32Length(), 0);
  c.Release();
  // UTF-16 is read twice above but asked for once, so an empty result must be remembered like any
  // other. Records without bytes still have to be handed back, as the next check demands.
  EXPECT_EQ(gRecordsFilled, 3);  // Windows Latin-1, UTF-16 and UTF-32
  EXPECT_EQ(gRecordsHandedBack, gRecordsFilled);
}

TEST_F(HostStrings, ChainsOfConvertersAreFreedTogether) {
  HostStringConverter* head = nullptr;
  // The final letter is written as \x65 because a plain e after \xA9 would be read as part of that
  // hex escape.
  for (const char* text : {"one", "two", "thr\xC3\xA9\x65"}) {
    auto* c = new HostStringConverter;
    c->Attach(Str(Make(text, kUTF8)));
    c->Ansi();
    HostStringConverter::Link(&head, c);
  }
  // Link puts the new converter in front, so the head is the last text added. The list owns its
  // converters, which were made with new, and FreeList deletes them.
  EXPECT_STREQ(head->UTF8(), "thr\xC3\xA9\x65");
  HostStringConverter::FreeList(head);
}

// A released converter or holder is as a new one: no link to a chain.
TEST_F(HostStrings, ReleaseDropsTheLinkToTheChain) {
  HostStringConverter first, second;
  first.Attach(Str(Make("one", kUTF8)));
  // Linked by hand to an object on the stack, so this chain must not go to FreeList.
  first.next = &second;
  first.Release();
  EXPECT_EQ(first.next, nullptr);
  HostLockedData a, b;
  a.LockString(Str(Make("two", kUTF8)));
  a.next = &b;
  a.Release();
  EXPECT_EQ(a.next, nullptr);
}

TEST_F(HostStrings, LockedDataHoldsStringsAndMemoryBlocks) {
  simhost::String* s = Make("bytes", kUTF8);
  simhost::Object* block = rt.NewMemoryBlock(8);
  static_cast<unsigned char*>(rt.MemoryBlockData(block))[2] = 42;
  {
    HostLockedData text;
    text.LockString(Str(s));
    EXPECT_EQ(text.length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data), 5), "bytes");
    EXPECT_EQ(rt.RefCount(s), 2);
    HostLockedData bytes;
    const unsigned char* data = nullptr;
    std::int64_t length = -1;
    // The pointer is moved by the offset, so data[0] is byte 2 of the block, which holds 42. The
    // length stays the whole 8 bytes and is not reduced to the 6 that follow the offset.
    bytes.LockMemoryBlock(Obj(block), 2, 0, &data, &length);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(data[0], 42);
    EXPECT_EQ(rt.RefCount(block), 2);
    HostLockedData none;
    none.LockMemoryBlock(nullptr, 0, 0);
    EXPECT_EQ(none.data, nullptr);
  }
  // Leaving the block ran the destructors, which must give back the reference each holder took.
  EXPECT_EQ(rt.RefCount(s), 1);
  EXPECT_EQ(rt.RefCount(block), 1);
  rt.Unlock(block);
}

TEST_F(HostStrings, BuiltStringsCarryTheRightEncoding) {
  EXPECT_EQ(BuildHostString(nullptr, 3, 0), nullptr);
  EXPECT_EQ(BuildHostString("abc", 0, 0), nullptr);
  // This length is one more than a signed 32-bit count can hold and is refused before any of the
  // three real bytes matter.
  EXPECT_EQ(BuildHostString("abc", 0x80000000LL, 0), nullptr);
  struct Case {
    std::string bytes;
    // Seven-bit bytes given as 0x0500, 0 or 0xFFFF come out tagged 0x0600, while the byte E9 keeps
    // 0x0500. Other encodings keep their tag even for seven-bit text.
    std::uint32_t in, out;
  } cases[] = {{"abc", 0x0500, 0x0600}, {"abc", 0, 0x0600}, {"abc", 0xFFFF, 0x0600},
               {"\xE9", 0x0500, 0x0500}, {"abc", 0x0201, 0x0201}, {"abc", kUTF8, kUTF8}};
  for (const Case& c : cases) {
    HostString s = BuildHostString(c.bytes.data(), std::int64_t(c.bytes.size()), c.in);
    ASSERT_TRUE(s);
    EXPECT_EQ(host::OMBRGetStringEncoding(s), c.out) << c.bytes;
    EXPECT_EQ(simhost::Runtime::Bytes(Sim(s)), c.bytes);
    host::OMBRUnlockString(s);
  }
  // No length is passed, so the zero at the end is what stops the builder.
  const std::uint16_t wide[] = {0xE9, 'x', 0};
  HostString utf8 = BuildHostStringUTF16(wide);
  EXPECT_EQ(host::OMBRGetStringEncoding(utf8), kUTF8);
  EXPECT_EQ(simhost::Runtime::Bytes(Sim(utf8)), "\xC3\xA9x");
  host::OMBRUnlockString(utf8);
  Bind(2011.0);
  HostString tagged = BuildHostStringUTF16(wide);
  // At this version the string stays UTF-16 and is only tagged as such; converting it must still
  // give the same text.
  EXPECT_EQ(host::OMBRGetStringEncoding(tagged), simhost::encoding::kUTF16);
  EXPECT_EQ(rt.Convert(Sim(tagged), kUTF8), "\xC3\xA9x");
  host::OMBRUnlockString(tagged);
}

// A host that builds no string from UTF-16 or UTF-32 bytes, and whose
// conversion of no string gives an empty UTF-8 string.
int gConversions = 0;
simhost::String* BuildNothing(const char*, int, std::uint32_t) { return nullptr; }
simhost::String* ConvertNothingToEmpty(simhost::String* s, std::uint32_t encoding) {
  // A real string gets null back and only null gets an empty string. A result that is not null
  // therefore proves that the failed build was passed on to the conversion.
  ++gConversions;
  return s ? nullptr : simhost::Runtime::Current()->NewString("", encoding);
}

TEST_F(HostStrings, ConversionIsAskedForEvenWhenTheHostBuiltNoString) {
  gConversions = 0;
  rt.DefineEntry("OMBRBuildStringWithEncoding", reinterpret_cast<void*>(&BuildNothing));
  rt.DefineEntry("OMBRConvertString", reinterpret_cast<void*>(&ConvertNothingToEmpty));
  const std::uint16_t wide[] = {'H', 0xE9, 0};
  // This array needs no terminator because its size in bytes, 8, is passed along.
  const std::uint32_t wider[] = {'H', 0xE9};
  for (HostString s : {BuildHostStringUTF16(wide), HostStringFromUTF32Bytes(wider, sizeof wider)}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host::OMBRGetStringEncoding(s), kUTF8);
    EXPECT_EQ(simhost::Runtime::Bytes(Sim(s)), "");
    host::OMBRUnlockString(s);
  }
  EXPECT_EQ(gConversions, 2);
}

}  // namespace

}  // namespace host_strings_test
