// Host strings, encodings, memory blocks and folder-item paths as the
// wrappers of the main class use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../host/host_fixture.h"
#include "host/folder_item_path.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"
#include "test_build.h"

namespace host_text_test {

namespace {

// Exercises the plugin's text, memory-block and path helpers against a simulated host and compares
// both the results and the reference counts left behind. Tests create host objects through rt,
// convert them with Sim, Str and Obj to cross between the simulator's types and the plugin's, and
// unlock what they were given. TearDown ends with a balance check, so a reference that a helper or
// a test forgets to give back counts against the test that lost it. Tests that replace a host
// entry call DefineEntry first and Bind afterwards, so that the helpers then run against the
// replacement.
class HostText : public HostFixture {
 protected:
  void TearDown() override {
    ExpectBalanced();
    HostFixture::TearDown();
  }
  // The bytes and encoding of a built string, which is given back.
  std::pair<std::string, std::uint32_t> Take(HostString s) {
    // A null string is allowed here: its encoding is reported as 0 without a read through the
    // pointer.
    auto* sim = Sim(s);
    // The bytes are copied before Unlock, because the string may be gone once its reference is
    // given back.
    std::pair<std::string, std::uint32_t> result{simhost::Runtime::Bytes(sim), sim ? sim->encoding : 0};
    rt.Unlock(sim);
    return result;
  }
};

TEST_F(HostText, UTF8RecognitionAcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string bytes;
    // In order: a two-byte é, a lone Latin-1 byte, a three-byte sequence cut after two, a
    // four-byte emoji, the surrogate U+D800, an overlong form of U+0000 and U+110000, one past the
    // last code point. The control byte 01 spoils otherwise valid text, while tab, CR and LF do
    // not.
    bool utf8;
  } cases[] = {{"\xC3\xA9", true},         {"\xE9", false},          {"ab\xE2\x82", false},
               {"\xF0\x9F\x98\x80", true}, {"\xED\xA0\x80", false},  {"\xE0\x80\x80", false},
               {"\xF4\x90\x80\x80", false}, {"\x01\xC3\xA9", false}, {"tab\there\r\n", true}};
  for (const Case& c : cases)
    EXPECT_EQ(IsUTF8Text(c.bytes.data(), std::int32_t(c.bytes.size())), c.utf8) << c.bytes;
}

TEST_F(HostText, AutoDetectionPrefersASCIIThenUTF8ThenTheFallback) {
  // The byte 01 matters only beside bytes above 7F: "a\x01z" is still ASCII, but 01 C3 A9 fails
  // the UTF-8 test and falls back to Latin1, as the cut sequence E2 82 does.
  struct Case {
    std::string bytes;
    std::uint32_t encoding;
  } cases[] = {{"\xC3\xA9", HostEncoding::UTF8},
               {"\xE9", HostEncoding::Latin1},
               {"x\xE2\x82", HostEncoding::Latin1},
               {"\x01\xC3\xA9", HostEncoding::Latin1},
               {"a\x01z", HostEncoding::ASCII}};
  for (const Case& c : cases) {
    auto built = Take(BuildHostStringAutoDetectLatin1(c.bytes.data(), std::int64_t(c.bytes.size())));
    // Detection labels the text and must not convert it, so the bytes come back unchanged even for
    // the fallback.
    EXPECT_EQ(built.first, c.bytes);
    EXPECT_EQ(built.second, c.encoding) << c.bytes;
  }
  // A length of 0 gives a null string, not an empty one, although the pointer is valid.
  EXPECT_EQ(BuildHostStringAutoDetectLatin1("x", 0), nullptr);
}

TEST_F(HostText, LimitedBuildsTakeAtMostNBytes) {
  EXPECT_EQ(Take(BuildHostStringN("abcdef", HostEncoding::ASCII, 3)).first, "abc");
  // A limit of 0 means no limit: the text is taken up to its terminator.
  EXPECT_EQ(Take(BuildHostStringN("abcdef", HostEncoding::ASCII, 0)).first, "abcdef");
  EXPECT_EQ(BuildHostStringN(nullptr, HostEncoding::ASCII, 0), nullptr);
}

TEST_F(HostText, FourCharacterCodesGoMostSignificantByteFirst) {
  // The code splits into 54 45 58 54, which are the letters T, E, X, T.
  auto built = Take(BuildHostStringFromFourCC(0x54455854u));
  EXPECT_EQ(built.first, "TEXT");
  EXPECT_EQ(built.second, HostEncoding::ASCII);
  simhost::String* ab = rt.NewString("ab", HostEncoding::ASCII);
  // Short text is filled up with spaces on the right: 61 62 for "ab", then 20 20.
  EXPECT_EQ(FourCCFromHostString(Str(ab)), 0x61622020u);
  rt.Unlock(ab);
  // A null string counts as an empty one, so the code is four spaces.
  EXPECT_EQ(FourCCFromHostString(nullptr), 0x20202020u);
}

TEST_F(HostText, OldHostsGetUTF32TextAsUTF16) {
  Bind(2012.5);
  // 0x1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits 0x200
  // give DE00. 0x110000 is out of range and is replaced, while the lone surrogate 0xD800 is
  // dropped.
  const std::uint32_t text[] = {0x1F600, 0x110000, 0xD800, 0x41};
  // The four units are passed in the machine's own byte order. They take 16 bytes, so with the
  // three extra ones the length is 19, which still holds four whole units.
  std::string bytes(reinterpret_cast<const char*>(text), sizeof text);
  bytes += "xyz";  // three trailing bytes are ignored
  auto built = Take(HostStringFromUTF32Bytes(bytes.data(), std::int32_t(bytes.size())));
  // The pair D83D DE00, then U+FFFD; U+D800 is gone. A 2012 host turns
  // the UTF-16 text into UTF-8.
  EXPECT_EQ(built.first, "\xF0\x9F\x98\x80\xEF\xBF\xBD" "A");
  EXPECT_EQ(built.second, HostEncoding::UTF8);
}

TEST_F(HostText, MemoryBlocksCopyTheDataOrRaiseWithTheSize) {
  const char data[] = "%PDF-1.4";
  // The array has nine bytes with its terminator; asking for eight leaves the terminator out,
  // which is why the comparison below gives a length.
  HostMemoryBlock block = NewHostMemoryBlock(data, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(rt.MemoryBlockSize(Sim(block)), 8);
  EXPECT_EQ(std::string(static_cast<const char*>(rt.MemoryBlockData(Sim(block))), 8), "%PDF-1.4");
  rt.Unlock(Sim(block));

  rt.BeginCall();
  // Size 0 gives null quietly, with no exception, unlike a size that is too large.
  EXPECT_EQ(NewHostMemoryBlock(data, 0), nullptr);
  EXPECT_FALSE(rt.HasPendingException());
  // 2147483648 is one more than a signed 32-bit size can hold. The source has just nine bytes, so
  // the refusal has to come before any copying.
  EXPECT_EQ(NewHostMemoryBlock(data, 2147483648LL), nullptr);
  auto raised = rt.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "OutOfMemoryException");
  EXPECT_EQ(raised->message, "Failed to allocate a memoryblock with 2147483648 bytes in size.");
}

TEST_F(HostText, TextByCharsetNameNamesTheEncodingToTheHost) {
  struct Case {
    std::uint32_t encoding;
    std::uint32_t built;  // the encoding the host gave the text; 1 for none
  } cases[] = {{HostEncoding::MacRoman, HostEncoding::MacRoman},
               {HostEncoding::WindowsLatin1, HostEncoding::WindowsLatin1},
               {HostEncoding::Latin1, HostEncoding::Latin1},
               {HostEncoding::None, HostEncoding::Latin1},
               {HostEncoding::ASCII, HostEncoding::ASCII},
               {HostEncoding::UTF8, HostEncoding::UTF8},
               {HostEncoding::UTF32, 1},
               {0x0C01, 1}};
  for (const Case& c : cases) {
    // The byte E9 is not valid as ASCII or as UTF-8 here, yet it must come back as it is: the
    // encoding names the bytes and converts nothing. A missing encoding is taken as Latin1, and
    // two of the encodings give no string.
    HostString s = BuildHostTextByCharsetName("caf\xE9", 4, c.encoding);
    if (c.built == 1) {
      EXPECT_EQ(s, nullptr) << c.encoding;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.encoding;
    EXPECT_EQ(Take(s), std::make_pair(std::string("caf\xE9"), c.built));
  }
  EXPECT_EQ(BuildHostTextByCharsetName("abc", 0, HostEncoding::UTF8), nullptr);
  // The length 2147483648 does not fit a signed 32-bit integer and is refused before the short
  // literal is read.
  EXPECT_EQ(BuildHostTextByCharsetName("abc", 0x80000000LL, HostEncoding::UTF8), nullptr);
  EXPECT_EQ(BuildHostTextByCharsetName(nullptr, 3, HostEncoding::UTF8), nullptr);
}

TEST_F(HostText, MemoryBlockRequestsUseTheHostConstructor) {
  MemoryBlockRequest request;
  request.size = 24;
  request.Create();
  ASSERT_NE(request.block, nullptr);
  EXPECT_EQ(rt.MemoryBlockSize(Sim(request.block)), 24);
  EXPECT_TRUE(IsHostMemoryBlock(request.block));
  rt.Unlock(Sim(request.block));
  // Sizes the 32-bit constructor cannot take give no block.
  for (std::int64_t size : {std::int64_t(0x80000000LL), -std::int64_t(0x80000001LL)}) {
    // The two sizes lie just outside the signed 32-bit range: one above 2147483647 and one below
    // -2147483648.
    MemoryBlockRequest refused;
    refused.size = size;
    refused.Create();
    EXPECT_EQ(refused.block, nullptr);
  }
  // A negative size is the host's to judge: its block of no bytes is at
  // least as large.
  MemoryBlockRequest negative;
  negative.size = -1;
  negative.Create();
  ASSERT_NE(negative.block, nullptr);
  EXPECT_EQ(rt.MemoryBlockSize(Sim(negative.block)), 0);
  rt.Unlock(Sim(negative.block));
  // A block smaller than asked for is given back.
  rt.DefineEntry("memoryBlockGetSize", reinterpret_cast<void*>(+[](simhost::Object*) { return simhost::Word(8); }));
  // Binding again after the entry is replaced makes the wrapper see a size of 8, which is less
  // than the 24 asked for below.
  Bind(2019.0);
  MemoryBlockRequest small;
  small.size = 24;
  small.Create();
  EXPECT_EQ(small.block, nullptr);
}

TEST_F(HostText, FolderItemPathAsksTheHostOnceAndReleasesTwiceSafely) {
  simhost::Object* item = rt.NewFolderItem("/tmp/Grüße.pdf");
  FolderItemPath empty;
  // A path made without an item has nothing to ask the host about and answers null.
  EXPECT_EQ(empty.GetPath(), nullptr);
  {
    FolderItemPath path(Obj(item));
    EXPECT_STREQ(path.GetPath(), "/tmp/Grüße.pdf");
    const std::uint16_t* wide = path.GetPathW();
    ASSERT_NE(wide, nullptr);
    // "/tmp/" fills units 0 to 4, G and r are 5 and 6, so ü is unit 7.
    EXPECT_EQ(wide[7], 0x00FC);  // ü
    // The length counts UTF-16 units: 5 + 5 + 4 = 14. In UTF-8 the same path takes 16 bytes, since
    // ü and ß need two each.
    EXPECT_EQ(path.GetPathWideLength(), 14);
    path.Release();
    path.Release();
    // After Release the path stays empty; GetPath does not fetch it from the host again.
    EXPECT_EQ(path.GetPath(), nullptr);
  }
  char* copy = CopyFolderItemPath(Obj(item));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "/tmp/Grüße.pdf");
  // The copy belongs to the caller and goes back through the plugin's own allocator.
  PluginFree(copy);
  rt.Unlock(item);
}

// The host's path entry, watched: the last path string it gave out.
simhost::String* (*gHostPath)(simhost::Object*) = nullptr;
simhost::String* gLastPath = nullptr;
// A host entry is a plain function pointer and cannot carry state, so the real entry and the last
// result live in globals.
simhost::String* WatchedPath(simhost::Object* item) { return gLastPath = gHostPath(item); }

TEST_F(HostText, FolderItemPathGivesTheHostPathBackOnceTheConverterHoldsIt) {
  // The real entry has to be fetched before it is replaced; otherwise WatchedPath would end up
  // calling itself without end.
  gHostPath = reinterpret_cast<simhost::String* (*)(simhost::Object*)>(rt.Resolve("OMBRpathFromFolderItem"));
  gLastPath = nullptr;
  rt.DefineEntry("OMBRpathFromFolderItem", reinterpret_cast<void*>(&WatchedPath));
  Bind(2019.0);
  simhost::Object* item = rt.NewFolderItem("/tmp/held.pdf");
  FolderItemPath path(Obj(item));
  EXPECT_STREQ(path.GetPath(), "/tmp/held.pdf");
  ASSERT_NE(gLastPath, nullptr);
  EXPECT_EQ(rt.RefCount(gLastPath), 1);  // the converter's own
  path.Release();
  // The last reference goes with Release, not later with the destructor of the path.
  EXPECT_EQ(rt.RefCount(gLastPath), 0);
  rt.Unlock(item);
}

// The body is empty because the test asks just whether the method is there.
void TrueItem(simhost::Object*, std::int32_t) {}

TEST_F(HostText, FolderItemPathChainsAreReleasedTogether) {
  simhost::Object* a = rt.NewFolderItem("/tmp/a.pdf");
  simhost::Object* b = rt.NewFolderItem("/tmp/b.pdf");
  FolderItemPath* head = nullptr;
  FolderItemPath* first = new FolderItemPath(Obj(a));
  // Push puts the new entry at the front, so the chain runs from second to first and ends in null.
  FolderItemPath::Push(&head, first);
  FolderItemPath* second = new FolderItemPath(Obj(b));
  FolderItemPath::Push(&head, second);
  ASSERT_EQ(head, second);
  ASSERT_EQ(second->next, first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_STREQ(head->next->GetPath(), "/tmp/a.pdf");
  // One reference is the test's own, the other is held by the path object.
  EXPECT_EQ(rt.RefCount(a), 2);
  // FreeChain takes over the entries made with new, so head, first and second must not be used
  // after it.
  FolderItemPath::FreeChain(head);
  EXPECT_EQ(rt.RefCount(a), 1);
  EXPECT_EQ(rt.RefCount(b), 1);

  EXPECT_FALSE(HasTrueItemMethod(Obj(a)));
  rt.DefineObjectMethod("TrueItem(Index as integer) as Folderitem", reinterpret_cast<void*>(&TrueItem));
  // The same object answered false a moment ago: the answer follows the methods the host has at
  // the time of the call.
  EXPECT_TRUE(HasTrueItemMethod(Obj(a)));
  EXPECT_FALSE(HasTrueItemMethod(nullptr));
  rt.Unlock(a);
  rt.Unlock(b);
}

TEST_F(HostText, FolderItemFilesOpenWithTheAskedBuffering) {
  const std::string path = std::string(test_build::OutputRoot()) + "/hostclass_open.bin";
  simhost::Object* item = rt.NewFolderItem(path);
  std::FILE* file = OpenFolderItemFileForWriting(Obj(item), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fputs("data", file), 1);
  // Closing flushes the buffer, so that the second open finds the four bytes on disk.
  std::fclose(file);
  file = OpenFolderItemFileForReading(Obj(item), -1);
  ASSERT_NE(file, nullptr);
  // Zero-filled and larger than the four bytes read, so the text is terminated for the string
  // comparison.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, 4, file), 4u);
  EXPECT_STREQ(text, "data");
  std::fclose(file);
  EXPECT_EQ(OpenFolderItemFileForReading(nullptr, 0), nullptr);
  // The parent directories do not exist, so the open fails and the caller gets null, not a stream.
  simhost::Object* missing = rt.NewFolderItem(std::string(test_build::OutputRoot()) + "/no/such/dir/x");
  EXPECT_EQ(OpenFolderItemFileForWriting(Obj(missing), 0), nullptr);
  rt.Unlock(missing);
  rt.Unlock(item);
}

}  // namespace

}  // namespace host_text_test
