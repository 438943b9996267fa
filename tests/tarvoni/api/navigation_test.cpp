// Bookmarks, actions, destinations and document scripts written with a
// document: the files pass qpdf --check, qpdf --json and mutool show the
// outline as built, and the navigation objects read back as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace navigation_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// The whole file with its streams uncompressed, objects one per line.
std::string Qdf(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  return text;
}

// The file with its streams uncompressed, each object on one line.
std::string Plain(const std::string& pdf) {
  const std::string out = pdf + ".plain";
  RunTool("qpdf --object-streams=disable --stream-data=uncompress '" + pdf + "' '" + out + "'");
  const std::string text = ReadFile(out);
  std::remove(out.c_str());
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class Navigation : public ::testing::Test {
 protected:
  void Begin(const std::string& name, int pages) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    for (int i = 0; i < pages; ++i) {
      ASSERT_EQ(pdf.Append(), 0);
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    }
  }
  void Close() {
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }

  CPDF pdf;
  std::string path;
};

// Nested bookmarks with colours, styles and open or closed state, to pages
// and to named destinations; mutool lists them in tree order, qpdf --json
// shows the tree with its destinations and the counts viewers use.
TEST_F(Navigation, NestedBookmarksAreWrittenAsTheOutlineTree) {
  Begin("nav_outline.pdf", 3);
  ASSERT_EQ(pdf.CreateNamedDestA("chapter-3", 3, Tarvoni::dtFit, 0, 0, 0, 0), 0);
  const std::int32_t a = pdf.AddBookmarkA("Part A", -1, 1, true);
  const std::int32_t a1 = pdf.AddBookmarkW(W(u"A.1 \u00fcber \u4e2d"), a, 2, false);
  const std::int32_t a11 = pdf.AddBookmarkA("A.1.1", a1, 2, false);
  const std::int32_t a12 = pdf.AddBookmarkA("A.1.2", a1, 3, true);
  const std::int32_t b = pdf.AddBookmarkExA("Part B", -1, 0, false);
  const std::int32_t c = pdf.AddBookmarkEx2A("Part C", -1, "chapter-3", false, true);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(a1, 1);
  ASSERT_EQ(a11, 2);
  ASSERT_EQ(a12, 3);
  ASSERT_EQ(b, 4);
  ASSERT_EQ(c, 5);
  EXPECT_EQ(pdf.GetBookmarkCount(), 6);
  ASSERT_EQ(pdf.SetBookmarkStyle(a, 1, 0x0000FF), 0);          // italic, red
  ASSERT_EQ(pdf.SetBookmarkStyle(a1, 0x2BC00000, 0xFF0000), 0);  // bold, blue
  ASSERT_EQ(pdf.SetBookmarkStyle(b, 2, 0), 0);                   // bmsBold
  Tarvoni::TBookmark record{};
  ASSERT_EQ(pdf.GetBookmark(c, &record), 0);
  EXPECT_EQ(record.DestPage, 3);
  EXPECT_EQ(record.DestType, Tarvoni::dtFit);
  EXPECT_EQ(record.Parent, -1);
  ASSERT_EQ(pdf.GetBookmark(a1, &record), 0);
  EXPECT_EQ(record.TitleUni, 1);
  EXPECT_EQ(record.Style, 2);
  EXPECT_EQ(record.Color, 0xFF0000);
  EXPECT_EQ(record.Parent, a);
  EXPECT_EQ(pdf.GetPageMode(), Tarvoni::pmUseOutlines);
  Close();

  const std::string outline = RunTool("mutool show '" + path + "' outline");
  EXPECT_NE(outline.find("Part A"), std::string::npos) << outline;
  // Titles in tree order, children after their parent.
  std::size_t at = 0;
  for (const char* title : {"Part A", "A.1.1", "A.1.2", "Part B", "Part C"}) {
    const std::size_t found = outline.find(title, at);
    ASSERT_NE(found, std::string::npos) << title << "\n" << outline;
    at = found;
  }
  const std::string json = RunTool("qpdf --json=2 --json-key=outlines '" + path + "'");
  EXPECT_NE(json.find("\"title\": \"Part A\""), std::string::npos) << json;
  EXPECT_NE(json.find("A.1 \u00fcber \u4e2d"), std::string::npos) << json;
  // Part A is open: it shows A.1; A.1 is closed with two children.
  const std::string qdf = Plain(path);
  EXPECT_NE(qdf.find("/Count -2"), std::string::npos);
  EXPECT_NE(qdf.find("/Count 1"), std::string::npos);
  EXPECT_NE(qdf.find("/F 1"), std::string::npos);
  EXPECT_NE(qdf.find("/C [ 1 0 0 ]"), std::string::npos) << qdf.substr(0, 3000);
  EXPECT_NE(qdf.find("/C [ 0 0 1 ]"), std::string::npos);
  EXPECT_EQ(Count(qdf, "/F 2"), 2u);
  EXPECT_NE(qdf.find("/Dest (chapter-3)"), std::string::npos);
  EXPECT_NE(qdf.find("/Dests"), std::string::npos);
}

// Inserting at the top with adoption, inserting after a parent, deleting
// a bookmark with children and exchanging two: the written tree follows.
TEST_F(Navigation, InsertDeleteAndExchangeReshapeTheTree) {
  Begin("nav_reshape.pdf", 2);
  const std::int32_t a = pdf.AddBookmarkA("A", -1, 1, true);
  pdf.AddBookmarkA("A1", a, 1, false);
  pdf.AddBookmarkA("A2", a, 2, false);
  pdf.AddBookmarkA("B", -1, 2, false);
  // "Top" becomes the only top-level bookmark with A and B as children.
  ASSERT_EQ(pdf.AddBookmarkA("Top", -3, 1, true), 0);
  Tarvoni::TBookmark record{};
  ASSERT_EQ(pdf.GetBookmark(1, &record), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(record.Title), 1), "A");
  EXPECT_EQ(record.Parent, 0);
  ASSERT_EQ(pdf.GetBookmark(2, &record), 0);
  EXPECT_EQ(record.Parent, 1);  // A1 stays with A
  ASSERT_EQ(pdf.GetBookmark(4, &record), 0);
  EXPECT_EQ(record.Parent, 0);  // B adopted
  // Deleting A moves A1 and A2 up to Top.
  EXPECT_EQ(pdf.DeleteBookmark(1), 4);
  ASSERT_EQ(pdf.GetBookmark(1, &record), 0);
  EXPECT_EQ(record.Parent, 0);
  ASSERT_EQ(pdf.ExchangeBookmarks(1, 3), 0);
  ASSERT_EQ(pdf.GetBookmark(1, &record), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(record.Title), 1), "B");
  Close();
  const std::string outline = RunTool("mutool show '" + path + "' outline");
  std::size_t at = 0;
  for (const char* title : {"Top", "B", "A2", "A1"}) {
    const std::size_t found = outline.find(title, at);
    ASSERT_NE(found, std::string::npos) << title << "\n" << outline;
    at = found;
  }
}

// A bookmark inserted after the last one is already where it goes: it
// stays the child of the parent it names, with or without adopting the
// bookmarks after it (there are none).
TEST_F(Navigation, InsertingAfterTheLastBookmarkKeepsItInPlace) {
  for (const std::int32_t flags : {Tarvoni::BMK_INSERT, Tarvoni::BMK_INSERT | Tarvoni::BMK_ADD_CHILDREN}) {
    SCOPED_TRACE(flags);
    Begin("nav_insert_last.pdf", 1);
    pdf.AddBookmarkA("A", -1, 1, false);
    pdf.AddBookmarkA("B", -1, 1, false);
    ASSERT_EQ(pdf.AddBookmarkA("X", 1 | flags, 1, false), 2);
    Tarvoni::TBookmark record{};
    ASSERT_EQ(pdf.GetBookmark(2, &record), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(record.Title), 1), "X");
    EXPECT_EQ(record.Parent, 1);
    ASSERT_EQ(pdf.GetBookmark(1, &record), 0);
    EXPECT_EQ(record.Parent, -1);
    Close();
    const std::string outline = RunTool("mutool show '" + path + "' outline");
    EXPECT_NE(outline.find("X"), std::string::npos) << outline;
  }
}

struct TBadBookmarkCase {
  const char* Name;
  std::int32_t Expected;
};

// Invalid pages, parents, handles and moves below the bookmark itself are
// refused with their errors and leave the outline as it was.
TEST_F(Navigation, BadBookmarkRequestsAreRefused) {
  Begin("nav_bad_bookmarks.pdf", 1);
  const std::int32_t a = pdf.AddBookmarkA("A", -1, 1, false);
  const std::int32_t a1 = pdf.AddBookmarkA("A1", a, 1, false);
  const std::int32_t a11 = pdf.AddBookmarkA("A11", a1, 1, false);
  ASSERT_EQ(pdf.CreateNamedDestA("n", 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
  const std::int32_t results[] = {
      pdf.AddBookmarkA("x", -1, 0, false),
      pdf.AddBookmarkA("x", 17, 1, false),
      pdf.AddBookmarkExA("x", 3 | Tarvoni::BMK_ADD_CHILDREN, 0, false),
      pdf.AddBookmarkExA("x", -1, 1, false),
      pdf.AddBookmarkEx2A("x", -1, "", false, false),
      pdf.ChangeBookmarkA(a, "A", a11, 1, false),
      pdf.ChangeBookmarkA(a, "A", a, 1, false),
      pdf.DeleteBookmark(9),
      pdf.GetBookmark(-1, nullptr),
  };
  const std::int32_t expected[] = {
      Tarvoni::EngineErr::kPageNotFound, Tarvoni::NavErr::kNoParent,      Tarvoni::NavErr::kNoParent,
      Tarvoni::EngineErr::kInvalidHandle, Tarvoni::NavErr::kNullString,   Tarvoni::NavErr::kParentIsChild,
      Tarvoni::NavErr::kParentIsChild,   Tarvoni::EngineErr::kInvalidHandle, Tarvoni::EngineErr::kInvalidHandle,
  };
  for (std::size_t i = 0; i < sizeof(results) / sizeof(results[0]); ++i) EXPECT_EQ(results[i], expected[i]) << i;
  EXPECT_EQ(pdf.GetBookmarkCount(), 3);
  Close();
}

// Every action kind the engine makes, chained and attached to bookmarks,
// the catalog (open action and document events) and a page.
TEST_F(Navigation, EveryActionKindIsWrittenAndAttached) {
  Begin("nav_actions.pdf", 2);
  const std::uint32_t layer = static_cast<std::uint32_t>(pdf.CreateOCGA("Layer", true, true, 0));
  std::string longScript = "app.alert('";
  longScript.append(300, 'x');
  longScript += "');";
  const std::int32_t actions[] = {
      pdf.CreateGoToAction(Tarvoni::dtXY_Zoom, 2, 10, 20, 1.5, 0),
      pdf.CreateGoToRActionA("other.pdf", 4),
      pdf.CreateGoToRActionUW(W(u"\u00e4.pdf"), W(u"dest"), false),
      pdf.CreateLaunchAction(1, "tool.exe", "/tmp", "-x", true),
      pdf.CreateLaunchActionExA("readme.txt", false),
      pdf.CreateImpDataActionA("data.fdf"),
      pdf.CreateJavaScriptActionA("app.beep(0);"),
      pdf.CreateJavaScriptActionA(longScript.c_str()),
      pdf.CreateNamedAction(99),
      pdf.CreateURIAction("https://example.com/a?b=c"),
      pdf.CreateResetAction(),
      pdf.CreateSubmitAction(4, "https://example.com/submit"),
      pdf.CreateSetOCGStateAction(&layer, 1, nullptr, 0, &layer, 1, false),
  };
  for (std::size_t i = 0; i < sizeof(actions) / sizeof(actions[0]); ++i)
    ASSERT_EQ(actions[i], static_cast<std::int32_t>(i)) << i << " " << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetActionType(2), Tarvoni::atGoToR);
  EXPECT_EQ(pdf.GetActionCount(), 13);

  const std::int32_t mark = pdf.AddBookmarkA("Actions", -1, 1, false);
  // GoTo, then URI and Named chained after it.
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, 0, mark), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, 9, mark), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, 8, mark), 0);
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otBookmarkObj, mark), 3);
  EXPECT_EQ(pdf.GetActionHandle(Tarvoni::otBookmarkObj, mark, 2), 8);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, 6, 0), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, 7, 0), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnBeforeSaving, 10, 0), 0);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnClose, 10, 0), Tarvoni::NavErr::kEventUndefined);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnOpen, 5, 1), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnClose, 11, 2), 0);
  // A page takes only its open and close events: another event, like a
  // page that does not exist, names no page object that takes it.
  for (const std::int32_t event : {Tarvoni::oeOnMouseUp, Tarvoni::oeOnMouseEnter, Tarvoni::oeOnBeforeSaving}) {
    EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, event, 5, 1), Tarvoni::NavErr::kInvalidObjectHandle) << event;
    EXPECT_NE(std::string(pdf.GetErrorMessage()).find("Invalid object handle!"), std::string::npos);
  }
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnMouseUp, 5, 9), Tarvoni::NavErr::kInvalidObjectHandle);
  // The other actions hang off a chain of the page-close action.
  for (std::int32_t act : {1, 2, 3, 4, 12})
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, 11, act), 0) << act;
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otActionObj, 11), 6);
  ASSERT_EQ(pdf.AddJavaScriptA("init", "var x = 1;"), 0);
  EXPECT_EQ(pdf.AddJavaScriptA("init", "var y = 1;"), Tarvoni::NavErr::kDuplicateScriptName);
  EXPECT_EQ(pdf.GetJavaScriptCount(), 1);
  Close();

  const std::string qdf = Plain(path);
  for (const char* key : {"/S /GoTo", "/S /GoToR", "/S /Launch", "/S /ImportData", "/S /JavaScript",
                          "/S /Named", "/N /FirstPage", "/S /URI", "/URI (https://example.com/a?b=c)",
                          "/S /ResetForm", "/S /SubmitForm", "/FS /URL", "/Flags 4", "/S /SetOCGState",
                          "/PreserveRB false", "/State [ /ON", "/Toggle", "/Win <<", "/O (print)",
                          "/NewWindow true", "/NewWindow false", "/OpenAction", "/WS", "/JavaScript",
                          "/F (other.pdf)", "/D [ 3 /XYZ null null null ]"})
    EXPECT_NE(qdf.find(key), std::string::npos) << key << "\n" << qdf;
  // The long script is a stream of its own, the short one inline.
  EXPECT_NE(qdf.find("/JS (app.beep\\(0\\);)"), std::string::npos);
  EXPECT_TRUE(std::regex_search(qdf, std::regex("/JS [0-9]+ 0 R")));
  // Page 1 opens with the launch action, page 2 closes with the reset one.
  EXPECT_TRUE(std::regex_search(qdf, std::regex("/AA <<\\s*/O [0-9]+ 0 R")));
  EXPECT_TRUE(std::regex_search(qdf, std::regex("/AA <<\\s*/C [0-9]+ 0 R")));
  // The actions named by /Next entries (one or an array): 2 follow in the
  // bookmark's chain, 1 in the open action's, 5 in the reset action's.
  std::size_t followers = 0;
  const std::regex next("/Next (\\[[^\\]]*\\]|[0-9]+ 0 R)");
  for (auto m = std::sregex_iterator(qdf.begin(), qdf.end(), next); m != std::sregex_iterator(); ++m)
    followers += Count(m->str(), " R");
  EXPECT_EQ(followers, 8u);
}

// Embedded go-to actions: the target dictionary by location, remote
// destinations, the file named by the action; a failing check makes nothing.
TEST_F(Navigation, EmbeddedGoToActionsDescribeTheirTarget) {
  Begin("nav_goto_e.pdf", 1);
  const std::int32_t before = pdf.GetActionCount();
  const std::int32_t failures[] = {
      pdf.CreateGoToEActionW(0, nullptr, 0, W(u"b.pdf"), W(u""), 0, false),
      pdf.CreateGoToEActionW(1, nullptr, 0, W(u"Note"), nullptr, 1, false),
      pdf.CreateGoToEActionW(0, nullptr, 0, W(u""), nullptr, 1, false),
      pdf.CreateGoToEActionA(2, "", 0, "b.pdf", "d", 0, false),
      pdf.CreateGoToEActionA(3, "outer.pdf", 1, "", "d", 0, false),
  };
  const std::int32_t expected[] = {Tarvoni::EngineErr::kInvalidValue, Tarvoni::EngineErr::kInvalidPageNum,
                                   Tarvoni::NavErr::kNullString, Tarvoni::NavErr::kNullString,
                                   Tarvoni::NavErr::kNullString};
  for (std::size_t i = 0; i < sizeof(failures) / sizeof(failures[0]); ++i) EXPECT_EQ(failures[i], expected[i]) << i;
  EXPECT_EQ(pdf.GetActionCount(), before);

  const std::int32_t child = pdf.CreateGoToEActionW(0, nullptr, 0, W(u"dir\\sub/b.pdf"), W(u"chap"), 0, true);
  const std::int32_t annot = pdf.CreateGoToEActionA(3, "outer.pdf", 2, "Note 1", nullptr, 5, false);
  const std::int32_t parent = pdf.CreateGoToEActionW(4, nullptr, 0, nullptr, nullptr, 1, false);
  ASSERT_EQ(child, before);
  ASSERT_EQ(annot, before + 1);
  ASSERT_EQ(parent, before + 2);
  EXPECT_EQ(pdf.GetActionType(child), Tarvoni::atGoToR);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, child, 0), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, child, annot), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, child, parent), 0);
  Close();
  const std::string plain = Plain(path);
  EXPECT_EQ(Count(plain, "/S /GoToE"), 3u) << plain;
  for (const char* key : {"/D (chap) /NewWindow true", "<< /N (b.pdf) /R /C >>", "/D [ 4 /XYZ null null null ]",
                          "/F (outer.pdf) /NewWindow false", "<< /A (Note 1) /P 1 /R /C >>", "<< /R /P >>",
                          "/D [ 0 /XYZ null null null ]"})
    EXPECT_NE(plain.find(key), std::string::npos) << key << "\n" << plain;
  // Each target is an object of its own that its action refers to.
  const std::regex target("/T [0-9]+ 0 R");
  EXPECT_EQ(std::distance(std::sregex_iterator(plain.begin(), plain.end(), target), std::sregex_iterator()), 3)
      << plain;
  EXPECT_EQ(plain.find("/T <<"), std::string::npos) << plain;
}

// Chains that would repeat an action or close a cycle are refused with an
// error; the chains as built are written once each.
TEST_F(Navigation, CyclicChainsAreRefused) {
  Begin("nav_cycles.pdf", 1);
  const std::int32_t a = pdf.CreateNamedAction(Tarvoni::naFirstPage);
  const std::int32_t b = pdf.CreateNamedAction(1);
  const std::int32_t c = pdf.CreateNamedAction(2);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, a, b), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, b, c), 0);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, c, a), Tarvoni::NavErr::kActionInChain);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, a, c), Tarvoni::NavErr::kActionInChain);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, a, a), 0);  // itself: nothing changes
  EXPECT_EQ(pdf.GetObjActionCount(Tarvoni::otActionObj, a), 3);
  EXPECT_EQ(pdf.DeleteActionFromObj(Tarvoni::otActionObj, a, a), -1);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, a, 0), 0);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, c, 0), Tarvoni::NavErr::kActionInChain);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, a, 99), Tarvoni::NavErr::kInvalidObjectHandle);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otActionObj, 1, 99, a), Tarvoni::NavErr::kInvalidActionHandle);
  EXPECT_EQ(pdf.AddActionToObj(Tarvoni::otAnnotationObj, 1, a, 0), Tarvoni::NavErr::kInvalidObjectType);
  EXPECT_EQ(pdf.GetActionHandle(Tarvoni::otActionObj, a, 3), Tarvoni::NavErr::kInvalidActionIndex);
  Close();
  const std::string qdf = Qdf(path);
  EXPECT_EQ(Count(qdf, "/S /Named"), 3u);
  EXPECT_EQ(Count(qdf, "/Next "), 2u);
}

// Annotations take actions only as links: the annotation object type is
// refused by every operation, and the link object type counts and detaches
// actions of links only and reads single actions of page links only.
TEST_F(Navigation, ActionsOfAnnotationsAreReachedThroughLinksOnly) {
  Begin("nav_link_actions.pdf", 1);
  ASSERT_EQ(pdf.EditPage(1), 0);
  const std::int32_t web = pdf.WebLinkA(10, 10, 50, 20, "https://web.example/");
  const std::int32_t note = pdf.TextAnnotA(100, 100, 20, 20, "a", "t", 0, false);
  const std::int32_t page = pdf.PageLink(10, 70, 50, 20, 1);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_GE(web, 0);
  ASSERT_GE(note, 0);
  ASSERT_GE(page, 0);
  const std::int32_t uri = pdf.GetActionCount() - 1;  // the web link's action
  const std::int32_t b = pdf.CreateNamedAction(Tarvoni::naNextPage);
  using namespace Tarvoni;
  struct Case {
    const char* call;
    std::int32_t got, want;
  };
  const Case cases[] = {
      {"add annotation", pdf.AddActionToObj(otAnnotationObj, oeOnMouseUp, b, web), NavErr::kInvalidObjectType},
      {"count annotation", pdf.GetObjActionCount(otAnnotationObj, web), 0},
      {"handle annotation", pdf.GetActionHandle(otAnnotationObj, web, 0), NavErr::kInvalidActionIndex},
      {"type annotation", pdf.GetActionTypeEx(otAnnotationObj, web, 0), NavErr::kInvalidActionIndex},
      {"delete annotation", pdf.DeleteActionFromObj(otAnnotationObj, uri, web), -1},
      {"deleteEx annotation", pdf.DeleteActionFromObjEx(otAnnotationObj, web, 0), NavErr::kInvalidActionIndex},
      {"add to note", pdf.AddActionToObj(otPageLinkObj, oeOnMouseUp, b, note), NavErr::kInvalidObjectHandle},
      {"add on enter", pdf.AddActionToObj(otPageLinkObj, oeOnMouseEnter, b, web), NavErr::kEventUndefined},
      {"count note", pdf.GetObjActionCount(otPageLinkObj, note), NavErr::kInvalidObjectHandle},
      {"handle of web link", pdf.GetActionHandle(otPageLinkObj, web, 0), NavErr::kInvalidObjectHandle},
      {"type of web link", pdf.GetActionTypeEx(otPageLinkObj, web, 0), NavErr::kInvalidObjectHandle},
      {"delete from note", pdf.DeleteActionFromObj(otPageLinkObj, b, note), -1},
      {"deleteEx note", pdf.DeleteActionFromObjEx(otPageLinkObj, note, 0), NavErr::kInvalidObjectHandle},
      {"deleteEx page link 0", pdf.DeleteActionFromObjEx(otPageLinkObj, page, 0), 0},
      {"deleteEx page link 5", pdf.DeleteActionFromObjEx(otPageLinkObj, page, 5), 0},
      {"count web link", pdf.GetObjActionCount(otPageLinkObj, web), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
  EXPECT_EQ(pdf.GetActionHandle(otActionObj, uri, 0), uri);
  EXPECT_EQ(pdf.GetObjActionCount(otActionObj, uri), 1) << "nothing was chained to the web link's action";
  Close();
}

// Destinations follow their pages when pages are exchanged, moved or
// deleted: each bookmark still leads to the page it was made for.
TEST_F(Navigation, DestinationsFollowExchangedAndDeletedPages) {
  Begin("nav_pages.pdf", 4);
  // Page sizes tell the pages apart in the output.
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(pdf.EditPage(i), 0);
    ASSERT_EQ(pdf.SetPageWidth(100.0 * i), 0);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  }
  for (int i = 1; i <= 4; ++i) pdf.AddBookmarkA(("to " + std::to_string(100 * i)).c_str(), -1, i, false);
  ASSERT_EQ(pdf.CreateNamedDestA("third", 3, Tarvoni::dtFit, 0, 0, 0, 0), 0);
  // 400 200 300 100, then 400 300 200 100, then 300 200 100.
  ASSERT_EQ(pdf.ExchangePages(1, 4), 0);
  ASSERT_EQ(pdf.MovePage(2, 3), 0);
  ASSERT_EQ(pdf.DeletePage(1), 3);
  const std::int32_t expected[] = {3, 2, 1, 1};  // the deleted page's bookmark leads to the page after it
  for (std::int32_t i = 0; i < 4; ++i) {
    Tarvoni::TBookmark record{};
    ASSERT_EQ(pdf.GetBookmark(i, &record), 0);
    EXPECT_EQ(record.DestPage, expected[i]) << i;
  }
  Tarvoni::TPDFNamedDest named{};
  named.StructSize = sizeof(named);
  ASSERT_EQ(pdf.GetNamedDest(0, &named), 0);
  EXPECT_EQ(named.DestPage, 1);
  Close();
  // In the file each bookmark leads to the page of its width.
  const std::string qdf = Plain(path);
  for (int width : {100, 200, 300}) {
    const std::regex title("/Dest \\[ ([0-9]+) 0 R[^\\]]*\\][^>]*/Title \\(to " + std::to_string(width) + "\\)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(qdf, m, title)) << width;
    const std::regex page("\\n" + m[1].str() + " 0 obj\\n<<[^>]*/MediaBox \\[ 0 0 " + std::to_string(width) + " ");
    EXPECT_TRUE(std::regex_search(qdf, page)) << width;
  }
}

// A deleted page's destinations move one page down with those of the pages
// after it: the bookmark of a deleted middle page leads to the page before.
TEST_F(Navigation, DestinationsOfADeletedPageMoveOnePageDown) {
  Begin("nav_deleted_middle.pdf", 4);
  for (int i = 1; i <= 4; ++i) pdf.AddBookmarkA(("to " + std::to_string(i)).c_str(), -1, i, false);
  ASSERT_EQ(pdf.DeletePage(2), 3);
  ASSERT_EQ(pdf.DeletePage(3), 2);  // the last page: its bookmark leads to the new last one
  const std::int32_t expected[] = {1, 1, 2, 2};
  for (std::int32_t i = 0; i < 4; ++i) {
    Tarvoni::TBookmark record{};
    ASSERT_EQ(pdf.GetBookmark(i, &record), 0);
    EXPECT_EQ(record.DestPage, expected[i]) << i;
  }
  Close();
}

// Flattening that keeps no annotation frees them all: a go-to-3D-view
// action aimed at one has nothing left to act on, and the bookmark and the
// page that held it are written without it.
TEST_F(Navigation, ActionsAimedAtFlattenedAnnotationsGoWithThem) {
  Begin("nav_flattened_target.pdf", 1);
  ASSERT_EQ(pdf.EditPage(1), 0);
  const std::int32_t note = pdf.TextAnnotA(100, 100, 20, 20, "me", "note", 0, false);
  ASSERT_GE(note, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  const std::int32_t view = pdf.Create3DGotoViewAction(static_cast<std::uint32_t>(note), nullptr, Tarvoni::nv3DFirst);
  ASSERT_GE(view, 0) << pdf.GetErrorMessage();
  const std::int32_t mark = pdf.AddBookmarkA("View", -1, 1, false);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, view, mark), 0);
  ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otPageObj, Tarvoni::oeOnOpen, view, 1), 0);
  ASSERT_EQ(pdf.FlattenAnnots(0), 0) << pdf.GetErrorMessage();
  Close();
  const std::string plain = Plain(path);
  EXPECT_EQ(Count(plain, "/GoTo3DView"), 0u) << plain;
  EXPECT_EQ(Count(plain, "/Title (View)"), 1u) << plain;
}

// An action left out of the file does not cut its chain: the actions after
// it follow the one before it.
TEST_F(Navigation, ActionsAfterALeftOutActionStayInTheChain) {
  Begin("nav_chain_gap.pdf", 1);
  ASSERT_EQ(pdf.EditPage(1), 0);
  const std::int32_t note = pdf.TextAnnotA(100, 100, 20, 20, "me", "note", 0, false);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  const std::int32_t chain[] = {
      pdf.CreateNamedAction(Tarvoni::naNextPage),
      pdf.Create3DGotoViewAction(static_cast<std::uint32_t>(note), nullptr, Tarvoni::nv3DFirst),
      pdf.CreateURIAction("https://example.com/after"),
  };
  const std::int32_t mark = pdf.AddBookmarkA("Chain", -1, 1, false);
  for (std::int32_t action : chain)
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otBookmarkObj, Tarvoni::oeOnMouseUp, action, mark), 0);
  ASSERT_EQ(pdf.FlattenAnnots(0), 0) << pdf.GetErrorMessage();
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "a = pikepdf.open(sys.argv[1]).Root.Outlines.First.A\n"
      "while a is not None:\n"
      "    print(a.S, a.get('/N', a.get('/URI')))\n"
      "    a = a.get('/Next')\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"" + script + "\" '" + path + "'"),
            "/Named /NextPage\n/URI https://example.com/after\n");
}

// Remote destinations, bad pages and missing names: the errors of the
// creating operations.
TEST_F(Navigation, BadActionRequestsAreRefused) {
  Begin("nav_bad_actions.pdf", 1);
  EXPECT_EQ(pdf.CreateGoToAction(0, 0, 0, 0, 0, 0), Tarvoni::EngineErr::kPageNotFound);
  EXPECT_EQ(pdf.CreateGoToActionEx(0), Tarvoni::EngineErr::kInvalidHandle);
  EXPECT_EQ(pdf.CreateNamedAction(15), Tarvoni::EngineErr::kEnumUndefined);
  EXPECT_EQ(pdf.CreateURIAction(""), Tarvoni::NavErr::kNullString);
  EXPECT_EQ(pdf.CreateGoToRActionExA("f.pdf", "", true), Tarvoni::NavErr::kNullString);
  EXPECT_EQ(pdf.CreateSetOCGStateAction(nullptr, 0, nullptr, 0, nullptr, 0, true), Tarvoni::EngineErr::kInvalidValue);
  EXPECT_EQ(pdf.CreateNamedDestA("n", 0, 0, 0, 0, 0, 0), Tarvoni::EngineErr::kInvalidPageNum);
  ASSERT_EQ(pdf.CreateNamedDestA("n", 1, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(pdf.CreateNamedDestA("n", 1, 0, 0, 0, 0, 0), Tarvoni::NavErr::kDuplicateDest);
  EXPECT_EQ(pdf.GetActionCount(), 0);
  EXPECT_EQ(pdf.ChangeJavaScriptActionA(0, "x"), Tarvoni::EngineErr::kInvalidHandle);
  Close();
}

// Bookmark destinations keep the four values of the Fit and FitB types and
// of unknown types (written as /XYZ); named destinations keep none for
// them, so an unknown type leaves the viewer's position as it is.
TEST_F(Navigation, DestinationValuesStoredByType) {
  Begin("nav_dest_values.pdf", 1);
  const std::int32_t types[] = {Tarvoni::dtFit, Tarvoni::dtFitB, 9};
  for (const std::int32_t type : types) {
    const std::string name = "type" + std::to_string(type);
    const std::int32_t bookmark = pdf.AddBookmarkA(name.c_str(), -1, 1, false);
    ASSERT_GE(bookmark, 0);
    ASSERT_EQ(pdf.SetBookmarkDest(bookmark, type, 11, 12, 13, 14), 0) << type;
    Tarvoni::TBookmark record{};
    ASSERT_EQ(pdf.GetBookmark(bookmark, &record), 0);
    EXPECT_EQ(record.DestType, type);
    EXPECT_EQ(std::vector<double>(record.DestPos, record.DestPos + 4), (std::vector<double>{11, 12, 13, 14}))
        << "bookmark, type " << type;

    const std::int32_t handle = pdf.CreateNamedDestA(name.c_str(), 1, type, 11, 12, 13, 14);
    ASSERT_GE(handle, 0);
    Tarvoni::TPDFNamedDest named{};
    named.StructSize = sizeof(named);
    ASSERT_EQ(pdf.GetNamedDest(handle, &named), 0);
    EXPECT_EQ(named.DestType, type);
    EXPECT_EQ(std::vector<double>(named.DestPos, named.DestPos + 4), (std::vector<double>{0, 0, 0, 0}))
        << "named destination, type " << type;
  }
  Close();
  const std::string plain = Plain(path);
  EXPECT_TRUE(std::regex_search(plain, std::regex("\\[ [0-9]+ 0 R /XYZ null null null \\]"))) << plain;
  EXPECT_TRUE(std::regex_search(plain, std::regex("/Dest \\[ [0-9]+ 0 R /XYZ 11 12 13 \\] [^>]*/Title \\(type9\\)")))
      << plain;
}

// A named destination of an imported file that is a go-to action into
// another file names that file and the page there; a bad index still
// clears the record.
TEST_F(Navigation, NamedRemoteGoToGivesItsFile) {
  const std::string source = TmpPath("nav_remote_named_source.pdf");
  WriteFile(source, impfont_test::BuildPdf(
                        {"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                         "<< /Names [(here) [3 0 R /FitH 150] (there) << /S /GoToR /F (other.pdf) "
                         "/D [2 /FitV 40] >>] >>"}));
  path = TmpPath("nav_remote_named.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.GetNamedDestCount(), 2);
  Tarvoni::TPDFNamedDest named{};
  named.StructSize = sizeof(named);
  ASSERT_EQ(pdf.GetNamedDest(0, &named), 0);
  EXPECT_EQ(named.DestFileA, nullptr);
  EXPECT_EQ(named.DestPage, 1);
  ASSERT_EQ(pdf.GetNamedDest(1, &named), 0);
  ASSERT_NE(named.NameA, nullptr);
  EXPECT_EQ(std::string(named.NameA, static_cast<std::size_t>(named.NameLen)), "there");
  ASSERT_NE(named.DestFileA, nullptr);
  EXPECT_EQ(std::string(named.DestFileA, static_cast<std::size_t>(named.DestFileLen)), "other.pdf");
  EXPECT_EQ(named.DestFileW, nullptr);
  EXPECT_EQ(named.DestPage, 3);
  EXPECT_EQ(named.DestType, Tarvoni::dtFitV_Left);
  EXPECT_EQ(named.DestPos[0], 40);
  Close();
}

TEST_F(Navigation, GetNamedDestClearsTheRecordOfABadIndex) {
  Begin("nav_named_bad_index.pdf", 1);
  ASSERT_EQ(pdf.CreateNamedDestA("n", 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
  Tarvoni::TPDFNamedDest named{};
  named.StructSize = sizeof(named);
  named.DestPage = 777;
  named.NameLen = 5;
  EXPECT_EQ(pdf.GetNamedDest(1, &named), Tarvoni::EngineErr::kInvalidHandle);
  EXPECT_EQ(named.StructSize, static_cast<std::int32_t>(sizeof(named)));
  EXPECT_EQ(named.DestPage, 0);
  EXPECT_EQ(named.NameLen, 0);
  Close();
}

// A file name whose UTF-8 decodes to nothing fails after the action was
// appended: the action stays in the array, its handle not handed out, and
// the next action comes after it.
TEST_F(Navigation, ActionWhoseFileNameFailsStaysInTheArray) {
  Begin("nav_failed_file_name.pdf", 1);
  struct Case {
    const char* what;
    std::int32_t (*create)(CPDF&);
  } cases[] = {
      {"launch", [](CPDF& p) { return p.CreateLaunchAction(1, "\xff\xfe", "", "", false); }},
      {"launch ex", [](CPDF& p) { return p.CreateLaunchActionExA("\xff\xfe", false); }},
      {"import data", [](CPDF& p) { return p.CreateImpDataActionA("\xff\xfe"); }},
  };
  for (const Case& c : cases) {
    const std::int32_t count = pdf.GetActionCount();
    EXPECT_EQ(c.create(pdf), Tarvoni::NavErr::kNullString) << c.what;
    EXPECT_EQ(pdf.GetActionCount(), count + 1) << c.what;
  }
  EXPECT_EQ(pdf.CreateURIAction("https://example.com/next"), 3);
  Close();
}

// A field's actions are enumerated and detached like those of the other
// objects: its click action first, then its additional actions. Fields
// take the mouse, focus, keystroke, format, calculation and validation
// events, a group field none; a field that stops calculating leaves the
// form's calculation order, so the written form has no /CO.
TEST_F(Navigation, FieldActionsAreCountedFoundAndDetached) {
  Begin("nav_field_actions.pdf", 1);
  ASSERT_EQ(pdf.EditPage(1), 0);
  const std::int32_t button = pdf.CreateButtonA("go", "Go", -1, 10, 10, 60, 20);
  const std::int32_t total = pdf.CreateTextField("total", -1, false, 0, 10, 40, 60, 20);
  const std::int32_t group = pdf.CreateGroupField("group", -1);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  const std::int32_t click = pdf.CreateJavaScriptActionA("a = 1;");
  const std::int32_t focus = pdf.CreateJavaScriptActionA("b = 2;");
  const std::int32_t calc = pdf.CreateJavaScriptActionA("event.value = 3;");
  using Tarvoni::otFieldObj;
  EXPECT_EQ(pdf.AddActionToObj(otFieldObj, 3, click, button), 0);
  EXPECT_EQ(pdf.AddActionToObj(otFieldObj, 7, focus, button), 0);
  EXPECT_EQ(pdf.AddActionToObj(otFieldObj, 11, calc, total), 0);
  EXPECT_EQ(pdf.AddActionToObj(otFieldObj, 13, focus, button), Tarvoni::NavErr::kEventUndefined);
  EXPECT_EQ(pdf.AddActionToObj(otFieldObj, 3, click, group), Tarvoni::NavErr::kInvalidObjectType);
  EXPECT_EQ(pdf.GetObjActionCount(otFieldObj, button), 2);
  EXPECT_EQ(pdf.GetActionHandle(otFieldObj, button, 0), click);
  EXPECT_EQ(pdf.GetActionHandle(otFieldObj, button, 1), focus);
  EXPECT_EQ(pdf.GetObjActionCount(otFieldObj, 99), Tarvoni::NavErr::kInvalidFieldHandle);
  EXPECT_EQ(pdf.DeleteActionFromObjEx(otFieldObj, button, 0), 0);
  EXPECT_EQ(pdf.GetObjActionCount(otFieldObj, button), 1);
  EXPECT_EQ(pdf.DeleteActionFromObj(otFieldObj, calc, total), 0);
  EXPECT_EQ(pdf.GetObjActionCount(otFieldObj, total), 0);
  Close();
  const std::string text = Plain(path);
  EXPECT_EQ(Count(text, "a = 1;"), 0u);
  EXPECT_EQ(Count(text, "b = 2;"), 1u);
  EXPECT_EQ(Count(text, "/CO"), 0u);
}

// 8-bit file and destination names of the action creators, with and
// without UTF-8 mode, as pikepdf reads them: launch and import-data
// actions read the name as UTF-8 in either mode; the remote go-to
// creators follow the mode, except the destination name of
// CreateGoToRActionUA, which is taken as the bytes given.
TEST_F(Navigation, EightBitNamesOfActionsAreReadAsTheModeSays) {
  using Create = std::int32_t (*)(CPDF&);
  constexpr std::uint32_t kUTF8 = Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
  struct TCase {
    const char* name;
    bool utf8;
    Create create;
    const char* facts;
  } cases[] = {
      {"launch_ex", false, [](CPDF& p) { return p.CreateLaunchActionExA("caf\xC3\xA9.txt", false); },
       "F=caf\u00e9.txt UF=caf\u00e9.txt"},
      {"launch", false, [](CPDF& p) { return p.CreateLaunchAction(0, "caf\xC3\xA9.txt", "", "", false); },
       "F=caf\u00e9.txt UF=caf\u00e9.txt"},
      {"import_data", false, [](CPDF& p) { return p.CreateImpDataActionA("d\xC3\xA4ta.fdf"); },
       "F=d\u00e4ta.fdf UF=d\u00e4ta.fdf"},
      {"import_data_utf8", true, [](CPDF& p) { return p.CreateImpDataActionA("d\xC3\xA4ta.fdf"); },
       "F=d\u00e4ta.fdf UF=d\u00e4ta.fdf"},
      {"goto_r", false, [](CPDF& p) { return p.CreateGoToRActionA("r\xC3\xA9mote.pdf", 2); },
       "path=r\u00c3\u00a9mote.pdf"},
      {"goto_r_utf8", true, [](CPDF& p) { return p.CreateGoToRActionA("r\xC3\xA9mote.pdf", 2); },
       "F=r\u00e9mote.pdf UF=r\u00e9mote.pdf"},
      {"goto_r_ex", false, [](CPDF& p) { return p.CreateGoToRActionExA("r\xC3\xA9mote.pdf", "d\xC3\xA9st", true); },
       "path=r\u00c3\u00a9mote.pdf D=d\u00c3\u00a9st"},
      {"goto_r_ex_utf8", true,
       [](CPDF& p) { return p.CreateGoToRActionExA("r\xC3\xA9mote.pdf", "d\xC3\xA9st", true); },
       "F=r\u00e9mote.pdf UF=r\u00e9mote.pdf D=d\u00e9st"},
      {"goto_r_ex_w_utf8", true,
       [](CPDF& p) { return p.CreateGoToRActionExW("r\xC3\xA9mote.pdf", W(u"d\u00e9st"), true); },
       "F=r\u00e9mote.pdf UF=r\u00e9mote.pdf D=d\u00e9st"},
      {"goto_r_ua_utf8", true,
       [](CPDF& p) { return p.CreateGoToRActionUA(W(u"r\u00e9mote.pdf"), "d\xC3\xA9st", true); },
       "F=r\u00e9mote.pdf UF=r\u00e9mote.pdf D=d\u00c3\u00a9st"},
  };
  const char* script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for o in pdf.objects:\n"
      "  if not isinstance(o, pikepdf.Dictionary) or '/S' not in o: continue\n"
      "  f, out = o.F, []\n"
      "  if isinstance(f, pikepdf.Dictionary): out += ['F=' + str(f.F), 'UF=' + str(f.UF)]\n"
      "  else: out.append('path=' + str(f))\n"
      "  if isinstance(o.get('/D'), pikepdf.String): out.append('D=' + str(o.D))\n"
      "  print(' '.join(out))\n";
  const std::string scriptPath = TmpPath("nav_names.py");
  {
    std::FILE* f = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf.FreePDF();
    Begin(std::string("nav_names_") + c.name + ".pdf", 1);
    const std::uint32_t flags = static_cast<std::uint32_t>(pdf.GetGStateFlags()) & ~kUTF8;
    pdf.SetGStateFlags(c.utf8 ? flags | kUTF8 : flags, true);
    const std::int32_t action = c.create(pdf);
    ASSERT_EQ(action, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.AddActionToObj(Tarvoni::otCatalogObj, Tarvoni::oeOnOpen, action, 0), 0);
    Close();
    EXPECT_EQ(RunTool("/usr/bin/python3 '" + scriptPath + "' '" + path + "' 2>&1"), std::string(c.facts) + "\n");
  }
}

struct TTreeCase {
  int Names;
  std::size_t Kids;    // /Kids arrays: the page tree, the root and the intermediate nodes
  std::size_t Limits;  // /Limits arrays: leaves, intermediate nodes, root
};

// Large name trees are balanced: leaves of 64 names, one intermediate
// level from 4096 names on; every name resolves through qpdf.
TEST_F(Navigation, NameTreesAreBalanced) {
  const TTreeCase cases[] = {{64, 1, 0}, {65, 2, 2}, {4096, 3, 64 + 1 + 1}, {4097, 4, 65 + 2 + 1}};
  for (const TTreeCase& c : cases) {
    CPDF doc;
    const std::string file = TmpPath("nav_tree_" + std::to_string(c.Names) + ".pdf");
    ASSERT_EQ(doc.CreateNewPDFA(file.c_str()), 0);
    ASSERT_EQ(doc.Append(), 0);
    ASSERT_EQ(doc.EndPageEx("EndPage", true), 0);
    char name[32];
    for (int i = c.Names - 1; i >= 0; --i) {  // added in reverse: the writer sorts
      std::snprintf(name, sizeof name, "n%05d", i);
      ASSERT_GE(doc.CreateNamedDestA(name, 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
    }
    ASSERT_EQ(doc.CloseFile(), 0) << doc.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(file, &out)) << out;
    const std::string qdf = Qdf(file);
    EXPECT_EQ(Count(qdf, "/Kids"), c.Kids) << c.Names;
    EXPECT_EQ(Count(qdf, "/Limits"), c.Limits) << c.Names;
    // The first and the last name are the limits of the whole tree.
    std::snprintf(name, sizeof name, "(n%05d)", c.Names - 1);
    EXPECT_NE(qdf.find(name), std::string::npos);
  }
}

// Readers search name trees by the bytes of the keys: 8-bit names are
// written in PDFDocEncoding, so the Euro sign (0xA0) and the oe ligature
// (0x9C) come before e acute (0xE9) although their code points are higher.
// Every key array and every /Limits pair follows the written bytes; one
// UTF-16 name makes every key UTF-16.
TEST_F(Navigation, NameTreeKeysAreInTheOrderOfTheirWrittenBytes) {
  struct TCase {
    const char* name;
    int plainNames;  // ASCII names besides the 8-bit ones
    const char16_t* wideName;
    const char* facts;
  } cases[] = {
      {"one_node", 2, nullptr, "ascending 6 8-bit\n"},
      {"leaves", 66, nullptr, "ascending 70 8-bit\n"},
      {"utf16", 66, u"\u0416ar", "ascending 71 utf-16\n"},
  };
  const char* script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "keys, bad = [], False\n"
      "def walk(node):\n"
      "  global bad\n"
      "  own = []\n"
      "  if '/Names' in node: own = [bytes(node.Names[i]) for i in range(0, len(node.Names), 2)]\n"
      "  for kid in node.get('/Kids', []): own += walk(kid)\n"
      "  if '/Limits' in node and [bytes(node.Limits[0]), bytes(node.Limits[1])] != [own[0], own[-1]]: bad = True\n"
      "  return own\n"
      "keys = walk(pdf.Root.Names.Dests)\n"
      "order = 'ascending' if not bad and all(a < b for a, b in zip(keys, keys[1:])) else 'unordered'\n"
      "wide = sum(k.startswith(b'\\xfe\\xff') for k in keys)\n"
      "print(order, len(keys), 'utf-16' if wide == len(keys) else '8-bit' if wide == 0 else 'mixed')\n";
  const std::string scriptPath = TmpPath("nav_key_order.py");
  WriteFile(scriptPath, script);
  const char* eightBit[] = {"\xE9t\xE9", "\x9Cuvre", "\x80uro", "\xC0 la carte"};
  constexpr std::uint32_t kUTF8 = Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf.FreePDF();
    Begin(std::string("nav_key_order_") + c.name + ".pdf", 1);
    pdf.SetGStateFlags(static_cast<std::uint32_t>(pdf.GetGStateFlags()) & ~kUTF8, true);
    char name[16];
    for (int i = 0; i < c.plainNames; ++i) {
      std::snprintf(name, sizeof name, "k%02d", i);
      ASSERT_GE(pdf.CreateNamedDestA(name, 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
    }
    for (const char* key : eightBit) ASSERT_GE(pdf.CreateNamedDestA(key, 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
    if (c.wideName) {
      ASSERT_GE(pdf.CreateNamedDestW(W(c.wideName), 1, Tarvoni::dtFit, 0, 0, 0, 0), 0);
    }
    Close();
    EXPECT_EQ(RunTool("/usr/bin/python3 '" + scriptPath + "' '" + path + "' 2>&1"), c.facts);
  }
}

// 10,000 bookmarks and 10,000 named destinations write quickly and read
// back through qpdf --json.
TEST_F(Navigation, TenThousandBookmarksAndNamesReadBack) {
  Begin("nav_large.pdf", 10);
  char name[32];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(name, sizeof name, "d%d", i);
    ASSERT_EQ(pdf.CreateNamedDestA(name, static_cast<std::uint32_t>(i % 10 + 1), 0, 0, 0, 0, 0), i);
  }
  std::int32_t chapter = -1;
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(name, sizeof name, "Item %d", i);
    const std::int32_t h = pdf.AddBookmarkA(name, i % 100 == 0 ? -1 : chapter, static_cast<std::uint32_t>(i % 10 + 1),
                                            i % 200 == 0);
    ASSERT_EQ(h, i);
    if (i % 100 == 0) chapter = h;
  }
  Close();
  const std::string json = RunTool("qpdf --json=2 --json-key=outlines '" + path + "'");
  EXPECT_EQ(Count(json, "\"title\": \"Item "), 10000u);
}

// Actions are shared: an owner's chain is its first action's /Next chain,
// so appending an action to one owner, or taking one out below the first
// action, changes every owner running that chain; only taking out an
// owner's first action is its own affair. Imported /Next arrays that share
// actions with another chain stay as read. A viewer's order is read back
// from the file: each action, then its /Next (one action or an array),
// depth first.
TEST_F(Navigation, OwnersShareTheChainsOfTheirActions) {
  // Bookmarks "one" and "two" and the named actions FirstPage (a),
  // LastPage (b) and NextPage (c).
  struct Made {
    std::int32_t one, two, a, b, c;
  };
  using Build = void (*)(CPDF&, const Made&);
  struct Case {
    const char* name;
    Build build;
    const char* ran;  // what each bookmark and link runs, as read back
  };
  static constexpr std::int32_t click = Tarvoni::oeOnMouseUp;
  static const Case cases[] = {
      {"append after a shared action",
       [](CPDF& p, const Made& m) {
         const std::int32_t d = p.CreateURIAction("https://example.com/d");
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.a, m.one), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.b, m.one), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.b, m.two), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, d, m.two), 0);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.one), 3);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.two), 2);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otActionObj, m.a), 3);
         EXPECT_EQ(p.GetActionHandle(Tarvoni::otBookmarkObj, m.one, 2), d);
         EXPECT_EQ(p.GetActionHandle(Tarvoni::otBookmarkObj, m.two, 1), d);
         // An action a chain runs already is refused, by the owner's own
         // chain and by an action's chain that the owner runs.
         EXPECT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, d, m.two), Tarvoni::NavErr::kActionInChain);
         EXPECT_EQ(p.AddActionToObj(Tarvoni::otActionObj, 1, m.b, d), Tarvoni::NavErr::kActionInChain);
       },
       "one:FirstPage LastPage https://example.com/d\ntwo:LastPage https://example.com/d\n"},
      {"delete from one owner of a shared chain",
       [](CPDF& p, const Made& m) {
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otActionObj, 1, m.a, m.b), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otActionObj, 1, m.b, m.c), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.a, m.one), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.a, m.two), 0);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.two), 3);
         ASSERT_EQ(p.DeleteActionFromObjEx(Tarvoni::otBookmarkObj, m.two, 1), 0);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.one), 2);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.two), 2);
         EXPECT_EQ(p.GetActionHandle(Tarvoni::otBookmarkObj, m.one, 1), m.c);
       },
       "one:FirstPage NextPage\ntwo:FirstPage NextPage\n"},
      {"delete the first action of one owner",
       [](CPDF& p, const Made& m) {
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otActionObj, 1, m.b, m.c), 0);
         for (std::int32_t x : {m.a, m.b}) ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, x, m.one), 0);
         ASSERT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.b, m.two), 0);
         ASSERT_EQ(p.DeleteActionFromObj(Tarvoni::otBookmarkObj, m.b, m.two), 0);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.one), 3);
         EXPECT_EQ(p.GetObjActionCount(Tarvoni::otBookmarkObj, m.two), 1);
         // Appended to "two", the chain's start would follow its own end.
         EXPECT_EQ(p.AddActionToObj(Tarvoni::otBookmarkObj, click, m.a, m.two), Tarvoni::NavErr::kActionInChain);
       },
       "one:FirstPage LastPage NextPage\ntwo:NextPage\n"},
      {"imported chains sharing actions", nullptr,
       "one:NextPage PrevPage\nlink:https://example.com/u PrevPage GoBack\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    path = TmpPath("nav_owner_chains.pdf");
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    if (c.build) {
      ASSERT_EQ(pdf.Append(), 0);
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
      const Made made{pdf.AddBookmarkA("one", -1, 1, false), pdf.AddBookmarkA("two", -1, 1, false),
                      pdf.CreateNamedAction(Tarvoni::naFirstPage), pdf.CreateNamedAction(Tarvoni::naLastPage),
                      pdf.CreateNamedAction(Tarvoni::naNextPage)};
      c.build(pdf, made);
    } else {
      // NextPage's /Next is PrevPage; the link's /Next is an array that
      // runs PrevPage too and GoBack after it.
      const std::string source = TmpPath("nav_owner_chains_in.pdf");
      RunTool("/usr/bin/python3 -c \"import sys\nfrom pikepdf import Pdf, Dictionary, Array, Name, String\n"
              "p = Pdf.new()\np.add_blank_page(page_size=(200, 200))\n"
              "prev = p.make_indirect(Dictionary(S=Name.Named, N=Name.PrevPage))\n"
              "nxt = p.make_indirect(Dictionary(S=Name.Named, N=Name.NextPage, Next=prev))\n"
              "back = p.make_indirect(Dictionary(S=Name.Named, N=Name.GoBack))\n"
              "uri = Dictionary(S=Name.URI, URI=String('https://example.com/u'), Next=Array([prev, back]))\n"
              "link = p.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=[10, 10, 50, 50], A=uri))\n"
              "p.pages[0].Annots = p.make_indirect(Array([link]))\n"
              "top = p.make_indirect(Dictionary(Type=Name.Outlines, Count=1))\n"
              "item = p.make_indirect(Dictionary(Title=String('one'), Parent=top, A=nxt))\n"
              "top.First = item\ntop.Last = item\np.Root.Outlines = top\np.save(sys.argv[1])\" '" + source + "'");
      ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
      ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
      pdf.CloseImportFile();
    }
    Close();
    const std::string ran = RunTool(
        "/usr/bin/python3 -c \"import sys, pikepdf\n"
        "def walk(a, out, depth=0):\n"
        "    if depth > 50: return\n"
        "    out.append(str(a.N)[1:] if a.S == '/Named' else str(a.get('/URI', a.S)))\n"
        "    n = a.get('/Next')\n"
        "    for x in (n if isinstance(n, pikepdf.Array) else [n] if n is not None else []): walk(x, out, depth + 1)\n"
        "    return out\n"
        "with pikepdf.open(sys.argv[1]) as p:\n"
        "    item = p.Root.Outlines.First if '/Outlines' in p.Root else None\n"
        "    while item is not None:\n"
        "        print(str(item.Title) + ':' + ' '.join(walk(item.A, [])))\n"
        "        item = item.get('/Next')\n"
        "    for page in p.pages:\n"
        "        for annot in page.get('/Annots', []):\n"
        "            if '/A' in annot: print('link:' + ' '.join(walk(annot.A, [])))\n\" '" + path + "'");
    EXPECT_EQ(ran, c.ran);
  }
}

} // namespace

}  // namespace navigation_test
