// A host program that embeds files through TarvoniZVK: from a folder item,
// a MemoryBlock and a String of raw bytes; associates one with the
// document, finds, counts and deletes them. pdfdetach gives back the bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"

namespace file_methods_test {

namespace {

using simhost::Object;

constexpr const char* kAttachExM =
    "AttachFileEx(Buffer as Memoryblock, Filename as string, Description as string, Compress as boolean) as integer";
constexpr const char* kAttachExS =
    "AttachFileEx(Buffer as string, Filename as string, Description as string, Compress as boolean) as integer";

class FileMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
};

TEST_F(FileMethods, HostProgramEmbedsFiles) {
  const std::string path = TempPath("files.pdf");
  const std::string source = TempPath("source.txt");
  {
    std::FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("from disk\n", f);
    std::fclose(f);
  }
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));

  Object* item = host.NewFolderItem(source);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AttachFile", item, Text("Disk"), true), 0);
  host.Unlock(item);
  const std::string block = "memory \x01\x02";
  Object* memory = host.NewMemoryBlock(block.size());
  std::memcpy(host.MemoryBlockData(memory), block.data(), block.size());
  EXPECT_EQ(host.Call<std::int32_t>(doc, kAttachExM, memory, Text("block.bin"), Text("Block"), false), 1);
  host.Unlock(memory);
  // Raw bytes that are no text pass unchanged.
  const std::string raw("\xff\x00\xfe", 3);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kAttachExS, Text(raw, kNoEncoding), Text("raw.bin"), Text(""), true), 2);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetEmbeddedFileCount"), 3);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FindEmbeddedFile", Text("block.bin", kNoEncoding)), 1);
  EXPECT_TRUE(host.Call<bool>(doc, "AssociateEmbFile", std::int32_t(1), std::int32_t(0), std::int32_t(1),
                              std::uint32_t(1)));
  EXPECT_FALSE(host.Call<bool>(doc, "AssociateEmbFile", std::int32_t(4), std::int32_t(0), std::int32_t(1),
                               std::uint32_t(1)));
  EXPECT_FALSE(host.Call<bool>(doc, "DeleteEmbeddedFile", std::int32_t(9)));
  EXPECT_TRUE(host.Call<bool>(doc, "DeleteEmbeddedFile", std::int32_t(0)));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetEmbeddedFileCount"), 2);
  // Nil folder item: the host's exception and 0.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AttachFile", static_cast<Object*>(nullptr), Text("x"), false), 0);
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "folderitem is nil");
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = -1;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string dir = TempPath("out");
  test_tools::RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  test_tools::RunTool("cd '" + dir + "' && pdfdetach -saveall '" + path + "'");
  EXPECT_EQ(ReadFile(dir + "/block.bin"), block);
  EXPECT_EQ(ReadFile(dir + "/raw.bin"), raw);
  std::remove(source.c_str());
}

// A block made from a pointer has no size the host knows: nothing is
// embedded from it (the engine would copy past its end), the call reports
// the engine's error and the document stays sound.
TEST_F(FileMethods, BlockOfUnknownSizeEmbedsNothing) {
  const std::string path = TempPath("unknown_size.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  static char bytes[16] = "pointer bytes";
  Object* block = host.MemoryBlockFromPointer(bytes);
  ASSERT_LT(host.MemoryBlockSize(block), 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, kAttachExM, block, Text("p.txt"), Text("Pointer"), false), 0);
  host.Unlock(block);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetEmbeddedFileCount"), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  int status = -1;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
}

} // namespace

}  // namespace file_methods_test
