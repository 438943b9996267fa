// Page order, document information entries, CMaps, options and colour key
// masks through the main class: pages moved and exchanged are where pdfinfo
// finds them, information entries come back with their keys, and bad
// arguments give the engine's message.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace document_methods_test {

namespace {

using simhost::Object;
using simhost::String;

// OnError is a plain function without a context argument, so its messages land here at namespace
// level. SetUp empties the vector before each test; the tests check its size and its first
// element, so an entry left by an earlier test would fail them.
std::vector<std::string> gErrors;
// A null message is recorded as an empty string, so each raised event still adds exactly one entry
// and the size checks keep counting events.
std::int32_t OnError(Object*, std::int32_t, String* message, std::int32_t) {
  gErrors.push_back(message ? simhost::Runtime::Bytes(message) : "");
  return 0;
}

// Each test starts with a new document that is written to path, with the Error event already
// recorded. A refused call therefore shows up twice: in the method's result and in gErrors.
class DocumentMethods : public DocumentTest {
 protected:
  // The base SetUp has to run first, because host and doc are used right after it. The handler is
  // attached before CreateNewPDF, so a failure to create the file is recorded as well.
  void SetUp() override {
    DocumentTest::SetUp();
    gErrors.clear();
    host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&OnError));
    path = TempPath("doc.pdf");
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    // NewFolderItem leaves the test holding a reference; it is given back as soon as the call has
    // returned, and later steps find the file through path.
    host.Unlock(file);
  }
  // The strings made with Text are released while the base fixture is still up; its own TearDown
  // comes last.
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Pages 100, 200 and 300 points wide.
  void ThreePages() {
    // The width is what identifies a page in the tests below, so the three values must differ. It
    // is set before Append because the new page takes the width in force at that moment.
    for (double width : {100.0, 200.0, 300.0}) {
      ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", width));
      ASSERT_TRUE(host.Call<bool>(doc, "Append"));
      ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    }
  }
  // The page widths pdfinfo reads from the written file.
  std::string Widths() {
    // Closing the document is part of reading the widths, since pdfinfo needs the finished file.
    // Call this once, as the last step of a test. EXPECT is used because a fatal ASSERT cannot
    // return from a function with a result.
    EXPECT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
    const std::string info = test_tools::RunTool("pdfinfo -f 1 -l 3 '" + path + "'");
    std::string widths, line;
    std::istringstream lines(info);
    while (std::getline(lines, line)) {
      const std::size_t size = line.find(" size:");
      // With a page range pdfinfo prints one line per page such as "Page    1 size: 300 x 842
      // pts". The prefix with its blank leaves out "Pages:", and the search for " size:" leaves
      // out the rotation lines; "File size:" fails the prefix test.
      if (line.rfind("Page ", 0) != 0 || size == std::string::npos) continue;
      // Six is the length of " size:". In the line above the rest is " 300 x 842 pts", and the
      // extraction skips the blank and stops after "300", so the width is kept as the text pdfinfo
      // printed.
      std::istringstream fields(line.substr(size + 6));
      std::string width;
      fields >> width;
      widths += width + " ";
    }
    return widths;
  }
  // Consumes the reference: after the call s must not be used again. A null string becomes
  // "(nil)", which keeps it apart from an empty one in the comparisons.
  std::string Take(String* s) {
    const std::string text = s ? host.Convert(s, kUTF8) : "(nil)";
    if (s) host.Unlock(s);
    return text;
  }

  std::string path;
};

TEST_F(DocumentMethods, PagesMoveAndExchange) {
  ThreePages();
  EXPECT_TRUE(host.Call<bool>(doc, "MovePage", std::int32_t(3), std::int32_t(1)));     // 300 100 200
  // Page numbers refer to the order the previous call left, so 2 and 3 are now the pages of width
  // 100 and 200.
  EXPECT_TRUE(host.Call<bool>(doc, "ExchangePages", std::int32_t(2), std::int32_t(3)));  // 300 200 100
  EXPECT_TRUE(gErrors.empty());
  // There is no page 8 among the three. The call must fail with a single error and leave the order
  // alone, which the widths read at the end confirm.
  EXPECT_FALSE(host.Call<bool>(doc, "ExchangePages", std::int32_t(2), std::int32_t(8)));
  ASSERT_EQ(gErrors.size(), 1u);
  // rfind with position 0 only tests for a prefix: the message has to begin with the method's
  // name, whatever text follows.
  EXPECT_EQ(gErrors[0].rfind("ExchangePages", 0), 0u) << gErrors[0];
  EXPECT_EQ(Widths(), "300 200 100 ");
}

TEST_F(DocumentMethods, InformationEntriesComeBackWithTheirKeys) {
  ThreePages();
  ASSERT_TRUE(host.Call<bool>(doc, "SetDocInfo", std::int32_t(0), Text("J\xC3\xBCrgen")));  // author
  ASSERT_TRUE(host.Call<bool>(doc, "SetDocInfoEx", std::int32_t(8), Text("Department"), Text("Printing")));
  std::vector<std::string> seen;
  // The index runs over the entries until the call reports none; the limit of 8 merely ends the
  // loop if that never happens.
  for (std::int32_t i = 0; i < 8; ++i) {
    std::int32_t kind = -1;
    // The key variable goes in holding a string, the value variable goes in null. The call must
    // release what it overwrites, otherwise the "held" string would be left over after each pass.
    String* key = host.NewString("held", kUTF8);
    String* value = nullptr;
    const std::int32_t length = host.Call<std::int32_t>(doc, "GetDocInfoEx", i, &kind, &key, &value);
    // A result of zero or less marks the end of the entries, and then both outputs must be null so
    // that there is nothing left to release.
    if (length <= 0) {
      EXPECT_EQ(key, nullptr);  // the string it held was given back
      EXPECT_EQ(value, nullptr);
      break;
    }
    // One text per entry, for example "8 Department=Printing". Take releases both strings, so
    // nothing is held over into the next pass.
    seen.push_back(std::to_string(kind) + " " + Take(key) + "=" + Take(value));
  }
  // Searches the list instead of comparing it as a whole, so neither the order of the entries nor
  // additional ones matter.
  const auto has = [&](const std::string& entry) {
    for (const std::string& s : seen)
      if (s == entry) return true;
    return false;
  };
  // A predefined entry is identified by its kind and has no key, hence "(nil)"; the entry of kind
  // 8 brings the key it was stored with.
  EXPECT_TRUE(has("0 (nil)=J\xC3\xBCrgen")) << ::testing::PrintToString(seen);
  EXPECT_TRUE(has("8 Department=Printing")) << ::testing::PrintToString(seen);
  EXPECT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
  EXPECT_NE(test_tools::RunTool("pdfinfo '" + path + "'").find("J\xC3\xBCrgen"), std::string::npos);
}

// Reading an entry does not change it: a value stored as UTF-16 comes back
// whole and is written whole.
TEST_F(DocumentMethods, ReadingUnicodeEntriesLeavesThemWhole) {
  ThreePages();
  // The literal is split after \x9F because a hexadecimal escape takes in every hex digit that
  // follows, and the "e" would become part of it. The last character lies outside the 8-bit
  // encodings, which forces the UTF-16 form.
  const std::string creator = "Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD";
  ASSERT_TRUE(host.Call<bool>(doc, "SetDocInfo", std::int32_t(1), Text(creator)));
  ASSERT_TRUE(host.Call<bool>(doc, "SetDocInfoEx", std::int32_t(8), Text("Mine"), Text("\xE4\xB8\xAD\xE6\x96\x87")));
  std::vector<std::string> seen;
  // The first round reads the values as they were set; the second shows whether that reading
  // altered them.
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t i = 0; i < 8; ++i) {
      std::int32_t kind = -1;
      String* key = nullptr;
      String* value = nullptr;
      if (host.Call<std::int32_t>(doc, "GetDocInfoEx", i, &kind, &key, &value) <= 0) break;
      seen.push_back(std::to_string(kind) + " " + Take(key) + "=" + Take(value));
    }
  }
  // Each entry must turn up exactly twice, once per round. A count of 1 would mean that one of the
  // rounds returned a different text.
  const auto count = [&](const std::string& entry) {
    int n = 0;
    for (const std::string& s : seen) n += s == entry;
    return n;
  };
  EXPECT_EQ(count("1 (nil)=" + creator), 2) << ::testing::PrintToString(seen);
  EXPECT_EQ(count("8 Mine=\xE4\xB8\xAD\xE6\x96\x87"), 2) << ::testing::PrintToString(seen);
  EXPECT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
  const std::string info = test_tools::RunTool("pdfinfo '" + path + "'");
  EXPECT_NE(info.find(creator), std::string::npos) << info;
}

TEST_F(DocumentMethods, OptionsCMapsAndBidiText) {
  ThreePages();
  // Switched on and off again, because a getter with a fixed answer would pass one of the two
  // checks.
  EXPECT_TRUE(host.Call<bool>(doc, "SetUseExactPwd", true));
  EXPECT_TRUE(host.Call<bool>(doc, "GetUseExactPwd as Boolean"));
  EXPECT_TRUE(host.Call<bool>(doc, "SetUseExactPwd", false));
  EXPECT_FALSE(host.Call<bool>(doc, "GetUseExactPwd as Boolean"));
  EXPECT_TRUE(host.Call<bool>(doc, "SetUseGlobalImpFiles", true));
  EXPECT_TRUE(host.Call<bool>(doc, "GetUseGlobalImpFiles as Boolean"));
  // These three setters are judged by their result and by the check further down that no error was
  // raised.
  EXPECT_TRUE(host.Call<bool>(doc, "SetBorderStyle", std::int32_t(4)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetIconColor", std::int32_t(0xFF0000)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetLinkHighlightMode", std::int32_t(2)));
  // The position after the first right-to-left character; -1 without one.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "IsBidiText", Text("plain")), -1);
  // "ab " fills positions 0 to 2 and the first Hebrew letter stands at 3, so the answer is 4.
  // Characters are counted, not bytes: the letter takes two bytes in UTF-8, which would give 5.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "IsBidiText", Text("ab \xD7\xA9\xD7\x9C")), 4);
  // The streamed text is evaluated only when the check fails, and then the vector has a first
  // element.
  EXPECT_TRUE(gErrors.empty()) << gErrors.front();
  EXPECT_LT(host.Call<std::int32_t>(doc, "LoadCMap", Text("NoSuchCMap-H"), false), 0);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].rfind("LoadCMap", 0), 0u) << gErrors[0];
  // A text that carries no encoding is refused before the engine sees it.
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  // This refusal takes another route than the one above: the result is 0 and an exception is
  // raised, where the engine's failure gave a negative result and an Error event.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "LoadCMap", Text("x", kNoEncoding), false), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "Text with no text encoding used.");
  EXPECT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
}

TEST_F(DocumentMethods, ColourKeyMasksGoToTheImage) {
  // A 2 x 1 pixel 24-bit BMP: one red pixel, one white one (rows bottom-up,
  // BGR, padded to four bytes).
  const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                               1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  const std::string image = TempPath("pixels.bmp");
  {
    // The file is closed before InsertImage is given its path, so the image bytes have left the
    // stream's buffer by then.
    std::FILE* out = std::fopen(image.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bmp, 1, sizeof(bmp), out);
    std::fclose(out);
  }
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  Object* file = host.NewFolderItem(image);
  const std::int32_t handle = host.Call<std::int32_t>(
      doc, "InsertImage(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, File as folderitem) as integer",
      10.0, 10.0, 100.0, 50.0, file);
  host.Unlock(file);
  ASSERT_GE(handle, 0) << (gErrors.empty() ? "" : gErrors.back());
  // The second argument is the highest index, so -1 makes an empty array that the loop fills.
  Object* mask = host.NewArray(simhost::arraytype::kInteger, -1);
  // One lowest and highest value for each colour component. The white pixel (255, 255, 255) lies
  // inside all three ranges and is masked; the red one (255, 0, 0) misses the range 250 to 255 in
  // green and stays visible.
  for (std::int32_t v : {250, 255, 250, 255, 250, 255}) host.ArrayAppend<std::int32_t>(mask, v);
  EXPECT_TRUE(host.Call<bool>(doc, "SetColorMask(ImageHandle as integer, Mask() as Integer) as boolean", handle, mask));
  EXPECT_TRUE(gErrors.empty()) << gErrors.front();
  // Only one image was inserted, so this handle names none. The mask array is used a second time
  // here, which is why it is released only afterwards.
  EXPECT_FALSE(host.Call<bool>(doc, "SetColorMask(ImageHandle as integer, Mask() as Integer) as boolean",
                               std::int32_t(handle + 5), mask));
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].rfind("SetColorMask", 0), 0u) << gErrors[0];
  host.Unlock(mask);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  EXPECT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
  int status = 0;
  // The comma operator makes the tool run before status is read, so the comparison sees the exit
  // status of qpdf.
  EXPECT_EQ((test_tools::RunTool("qpdf --check '" + path + "'", &status), status), 0);
  const std::string objects = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  // The QDF form writes one array element per line with fixed indentation, which makes a plain
  // text search possible; it holds only as long as qpdf keeps that layout.
  EXPECT_NE(objects.find("/Mask [\n    250\n    255\n    250\n    255\n    250\n    255\n  ]"), std::string::npos);
}

// Registered import files: pages of three files opened one after another
// are imported in another order by switching between them with their
// handles; a closed file is refused with the engine's message.
TEST_F(DocumentMethods, ImportFilesAreReopenedAndClosedByHandle) {
  std::vector<std::string> sources;
  for (double width : {100.0, 200.0, 300.0}) {
    const std::string source = TempPath("source" + std::to_string(int(width)) + ".pdf");
    // Drops the document left by SetUp or by the previous pass, because the same object writes the
    // source files one after another.
    ASSERT_TRUE(host.Call<bool>(doc, "FreePDF"));
    Object* file = host.NewFolderItem(source);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", width));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
    sources.push_back(source);
  }
  ASSERT_TRUE(host.Call<bool>(doc, "FreePDF"));
  Object* out = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  ASSERT_TRUE(host.Call<bool>(doc, "SetImportFlags2", std::int32_t(4)));  // if2UseProxy
  for (std::size_t i = 0; i < sources.size(); ++i) {
    Object* file = host.NewFolderItem(sources[i]);
    // Handles are given in the order of opening, from 0, so handle i belongs to sources[i].
    EXPECT_EQ(host.Call<std::int32_t>(doc, "OpenImportFile", file, std::int32_t(0), static_cast<String*>(nullptr)),
              std::int32_t(i));
    host.Unlock(file);
  }
  std::int32_t destPage = 1;
  // Handles 2, 0 and 1 bring the pages of width 300, 100 and 200 to the destination pages 1, 2 and
  // 3.
  for (std::int32_t handle : {2, 0, 1}) {
    ASSERT_TRUE(host.Call<bool>(doc, "ReOpenImportFile", handle));
    ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", destPage++, 1.0, 1.0), 0);
  }
  // The page of handle 0 has been imported by now. Closing its source must not take it away again,
  // and the width 100 in the final check shows that it stayed.
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImportFileEx", std::int32_t(0)));
  EXPECT_TRUE(gErrors.empty());
  EXPECT_FALSE(host.Call<bool>(doc, "ReOpenImportFile", std::int32_t(0)));
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0], "ReOpenImportFile: Invalid handle!");
  // The engine reports the same code once in a row; the result still says it.
  EXPECT_FALSE(host.Call<bool>(doc, "CloseImportFileEx", std::int32_t(9)));
  EXPECT_EQ(Widths(), "300 100 200 ");
}

}  // namespace

}  // namespace document_methods_test
