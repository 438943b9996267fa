// The stream object of an attached file, framed like every other stream of
// the written document, plain and encrypted.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"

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

} // namespace embedded_file_output_test
