// A host program that builds an outline and actions through TarvoniZVK:
// bookmarks added and inserted, styled, changed, exchanged, searched and
// read back as TarvoniBookmarkZVK objects, with a URI action on one and a
// document script. The file is checked with qpdf and its outline listed
// with mutool.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document_fixture.h"

namespace bookmark_methods_test {

namespace {

using simhost::Object;

// Unlike a fixture with a ready document, this one leaves CreateNewPDF and the pages to each test.
class BookmarkMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Fits the methods that add a bookmark from a title, parent, page and open flag. The typed
  // parameters turn plain literals into the 32-bit integers the call needs. The result is the new
  // bookmark's handle.
  std::int32_t Int(const char* method, simhost::String* title, std::int32_t parent, std::int32_t page, bool open) {
    return host.Call<std::int32_t>(doc, method, title, parent, page, open);
  }
  // Brings integers and booleans to one type. Anything else gives -999, which equals none of the
  // numbers the test compares with.
  std::int64_t Property(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return -999;
  }
};

TEST_F(BookmarkMethods, HostProgramBuildsAnOutline) {
  const std::string path = TempPath("outline.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  }
  // Parent -1 means the top level; the second bookmark names handle 0, this one, as its parent.
  EXPECT_EQ(Int("AddBookmark", Text("Kapitel \xC3\xA4"), -1, 1, true), 0);
  EXPECT_EQ(Int("AddBookmarkAnsi", Text("Section"), 0, 2, false), 1);
  EXPECT_EQ(Int("AddBookmark", Text("Last"), -1, 3, false), 2);
  // Inserted at the top, taking over every top-level bookmark.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "InsertBookmark", Text("Book"), std::int32_t(-1), std::int32_t(1), true,
                                    true),
            0);
  // The inserted bookmark took handle 0 and moved the others up by one: the chapter is now 1,
  // "Section" 2 and "Last" 3. The calls below use these new handles.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetBookmarkCount"), 4);
  EXPECT_TRUE(host.Call<bool>(doc, "SetBookmarkStyle", std::int32_t(1), std::int32_t(3), std::int32_t(0xFF)));
  // With four bookmarks the handles end at 3, so 9 is refused.
  EXPECT_FALSE(host.Call<bool>(doc, "SetBookmarkStyle", std::int32_t(9), std::int32_t(3), std::int32_t(0)));
  // The change traces its result as the engine's flag.
  const std::string trace = TempPath("change.trace");
  // The whole trace is compared below, so nothing from an earlier run may remain in it.
  std::remove(trace.c_str());
  SetTraceFile(trace);
  EXPECT_TRUE(host.Call<bool>(doc, "ChangeBookmark", std::int32_t(3), Text("Ende"), std::int32_t(0),
                              std::int32_t(3), false));
  SetTraceFile("");
  // The match is exact, so the file may hold this one call and nothing else. The Open argument is
  // traced as a word, the result as a number.
  EXPECT_EQ(ReadFile(trace),
            "ChangeBookmarkW\n\tABmk: 3\n\tText: \"Ende\"\n\tParent: 0\n\tDestPage: 3\n\tOpen: false\n\tResult: 1\n");
  // The search ignores case, and it finds the new title, so the change has reached the outline.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FindBookmark", std::int32_t(0), Text("ende")), 3);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "FindBookmarkAnsi", std::int32_t(2), Text("")), 2);

  Object* mark = host.Call<Object*>(doc, "GetBookmark", std::int32_t(1));
  ASSERT_NE(mark, nullptr);
  // The chapter was added with parent -1; 0 shows that the inserted bookmark took it over.
  EXPECT_EQ(Property(mark, "Parent"), 0);
  EXPECT_EQ(Property(mark, "DestPage"), 1);
  // Colour and style are the values set through handle 1 above, which shows that both calls mean
  // the same bookmark.
  EXPECT_EQ(Property(mark, "ColorValue"), 0xFF);
  EXPECT_EQ(Property(mark, "Style"), 3);
  EXPECT_TRUE(Property(mark, "Open"));
  host.Unlock(mark);
  EXPECT_EQ(host.Call<Object*>(doc, "GetBookmark", std::int32_t(7)), nullptr);

  const std::int32_t uri = host.Call<std::int32_t>(doc, "CreateURIAction", Text("https://example.com/"));
  ASSERT_EQ(uri, 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetObjActionCount", std::int32_t(2), std::int32_t(3)), 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "AddJavaScript", Text("init"), Text("app.beep(0);")), 0);
  EXPECT_TRUE(host.Call<bool>(doc, "CloseFile"));

  std::string out;
  const int status = std::system(("qpdf --check '" + path + "' > /dev/null 2>&1").c_str());
  EXPECT_EQ(status, 0);
  // mutool's error output is merged into the text, so a failure to read the file shows up in the
  // assertion's message.
  FILE* p = popen(("mutool show '" + path + "' outline 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  // Each search starts where the previous title was found, so the titles must appear in outline
  // order: "Section", the chapter's child, comes before "Ende".
  std::size_t at = 0;
  for (const char* title : {"Book", "Kapitel \xC3\xA4", "Section", "Ende"}) {
    const std::size_t found = out.find(title, at);
    ASSERT_NE(found, std::string::npos) << title << "\n" << out;
    at = found;
  }
}

// CreateGoToEAction checks its arguments before it makes anything and
// hands out the action's handle; the page's viewports are counted.
TEST_F(BookmarkMethods, EmbeddedGoToActionAndViewportsFromTheHost) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  const char* declaration = "CreateGoToEAction(Location as integer, Source as string, SrcPage as integer, "
                            "Target as string, DestName as string, DestPage as integer, NewWindow as boolean) "
                            "as integer";
  EXPECT_LT(host.Call<std::int32_t>(doc, declaration, std::int32_t(1), Text(""), std::int32_t(0), Text("Note"),
                                    Text("d"), std::int32_t(0), false),
            0);
  // Drops an exception the refused call may have left, so it cannot affect the calls that follow.
  host.TakeException();
  // The count is still 0, so the refused call left no half-made action behind, and the next one
  // gets handle 0.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetActionCount"), 0);
  const std::int32_t action = host.Call<std::int32_t>(doc, declaration, std::int32_t(0), Text(""), std::int32_t(0),
                                                      Text("att/\xC3\xA9t\xC3\xA9.pdf"), Text(""), std::int32_t(2), true);
  EXPECT_EQ(action, 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetActionType", action), 1);
  // Page 1 exists and has no viewports, which is a plain 0. Page 2 does not exist, and the
  // negative result below keeps that case apart.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetViewportCount", std::uint32_t(1)), 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, "GetViewportCount", std::uint32_t(2)), 0);
  host.TakeException();
  // Asking for the first viewport of a page that has none gives nil.
  EXPECT_EQ(host.Call<Object*>(doc, "GetViewport", std::uint32_t(1), std::int32_t(0)), nullptr);
  host.TakeException();
}

} // namespace

}  // namespace bookmark_methods_test
