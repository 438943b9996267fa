// The stream object of an attached file, framed like every other stream of
// the written document, plain and encrypted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "key_order.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_navigation_types.h"

namespace embedded_file_output_test {

using namespace engineobj_test;

namespace {

// How many "endstream" keywords of a file are not followed by the
// line ends every stream object of the engine closes with.
int OddStreamEnds(const std::string& bytes) {
  int odd = 0;
  for (std::size_t at = bytes.find("endstream"); at != std::string::npos; at = bytes.find("endstream", at + 1))
    if (at == 0 || bytes.compare(at - 1, 19, "\nendstream\r\nendobj\r") != 0) ++odd;
  return odd;
}

} // namespace

TEST(EmbeddedFileOutput, AttachmentStreamsEndLikeEveryOtherStream) {
  const std::string data = "Attached notes, kept as they were given.\n";
  for (const bool encrypted : {false, true}) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(std::string(encrypted ? "encrypted" : "plain") + (compress ? " compressed" : ""));
      const std::string path = TmpPath("attachment_stream_end.pdf");
      Tarvoni::CPDF pdf;
      ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
      ASSERT_EQ(pdf.Append(), 0);
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
      ASSERT_GE(pdf.AttachFileExA(data.data(), static_cast<std::uint32_t>(data.size()), "notes.txt", "Notes", compress),
                0);
      ASSERT_EQ(encrypted ? pdf.CloseFileEx("user", "owner", 3, 0) : pdf.CloseFile(), 0) << pdf.GetErrorMessage();
      const std::string bytes = ReadFile(path);
      EXPECT_NE(bytes.find("/Type/EmbeddedFile"), std::string::npos);
      EXPECT_EQ(OddStreamEnds(bytes), 0);
      int status = 0;
      RunTool("qpdf --check --password=user '" + path + "'", &status);
      EXPECT_EQ(status, 0);
      const std::string shown = RunTool("qpdf --password=user --show-attachment=notes.txt '" + path + "'", &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(shown, data);
      std::remove(path.c_str());
    }
  }
}

// The file specification and its embedded file write their keys in the
// order of the format's key tables: the relationship and the embedded file
// before the names; the parameters' checksum first and size last, the
// filter after them.
TEST(EmbeddedFileOutput, KeysFollowTheirOrder) {
  const std::string data = "Attached notes, compressed.\n";
  const std::string path = TmpPath("attachment_key_order.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  pdf.SetCompressionLevel(0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  const std::int32_t file =
      pdf.AttachFileExA(data.data(), static_cast<std::uint32_t>(data.size()), "notes.txt", "Notes", true);
  ASSERT_GE(file, 0);
  ASSERT_EQ(pdf.AssociateEmbFile(Tarvoni::adCatalog, 0, 2, static_cast<std::uint32_t>(file)), 0)
      << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  const std::string bytes = ReadFile(path);
  const std::size_t spec = bytes.find("/Type/Filespec");
  ASSERT_NE(spec, std::string::npos) << bytes;
  EXPECT_TRUE(KeysInOrder(bytes, spec, {"/AFRelationship/Source/EF<</F ", "/F(notes.txt)", "/UF(notes.txt)",
                                        "/Desc(Notes)>>"}))
      << bytes.substr(spec, 200);
  const std::size_t embedded = bytes.find("/Type/EmbeddedFile");
  ASSERT_NE(embedded, std::string::npos) << bytes;
  EXPECT_TRUE(KeysInOrder(bytes, embedded, {"/Params<</CheckSum(", "/Size 28>>/Filter/FlateDecode"}))
      << bytes.substr(embedded, 200);
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  std::remove(path.c_str());
}

} // namespace embedded_file_output_test
