// Progress of long engine operations and page breaks of formatted text
// reach the host program as events of the document object, in the order
// the engine reports them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classes/main/main_class.h"
#include "document_fixture.h"
#include "tarvoni/api/cpdf.h"

namespace progress_page_break_events_test {

namespace {

using simhost::Object;

// What the handlers saw, in order: "init type max", "step page", "break x y flag".
std::vector<std::string> gSeen;
std::int32_t gCancelAtPage = 0;
std::int32_t gPageBreakResult = 0;

void OnInitProgress(Object* sender, std::int32_t type, std::int32_t maxCount) {
  (void)sender;
  gSeen.push_back("init " + std::to_string(type) + " " + std::to_string(maxCount));
}
std::int32_t OnProgress(Object* sender, std::int32_t page) {
  (void)sender;
  gSeen.push_back("step " + std::to_string(page));
  return page == gCancelAtPage ? 1 : 0;
}
std::int32_t OnPageBreak(Object* sender, double x, double y, bool pageBreak) {
  (void)sender;
  gSeen.push_back("break " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                  (pageBreak ? "true" : "false"));
  return gPageBreakResult;
}

class ProgressEvents : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gSeen.clear();
    gCancelAtPage = 0;
    gPageBreakResult = 0;
  }
  // A document object of a program class that implements the given events.
  Object* Implementing(const std::vector<std::pair<std::string, void*>>& events) {
    Object* object = host.NewInstanceWithEvents("TarvoniZVK", events);
    owned_.push_back(object);
    return object;
  }
  void TearDown() override {
    for (Object* object : owned_) host.Unlock(object);
    DocumentTest::TearDown();
  }
  // Writes a document of `pages` empty pages to memory; CloseFile's result.
  bool WritePages(Object* pdf, int pages) {
    EXPECT_TRUE(host.Call<bool>(pdf, "CreateNewPDF", static_cast<Object*>(nullptr)));
    for (int i = 0; i < pages; ++i) {
      EXPECT_TRUE(host.Call<bool>(pdf, "Append"));
      EXPECT_TRUE(host.Call<bool>(pdf, "EndPage"));
    }
    return host.Call<bool>(pdf, "CloseFile");
  }
  void TraceTo(Object* pdf, const std::string& path) {
    Object* item = path.empty() ? nullptr : host.NewFolderItem(path);
    ASSERT_TRUE(host.SetProperty(pdf, "TraceFile", item));
    if (item) host.Unlock(item);
  }
  Tarvoni::CPDF* Engine(Object* pdf) {
    auto* data = static_cast<DocumentInstanceData*>(host.InstanceData(pdf, "TarvoniZVK"));
    return static_cast<Tarvoni::CPDF*>(static_cast<Tarvoni::IPDF*>(data->engine));
  }

 private:
  std::vector<Object*> owned_;
};

TEST_F(ProgressEvents, WritingReportsStartAndEveryPageAndYieldsAfterEach) {
  Object* pdf = Implementing({{"InitProgress", reinterpret_cast<void*>(&OnInitProgress)},
                              {"Progress", reinterpret_cast<void*>(&OnProgress)}});
  const int yields = host.YieldCount();
  ASSERT_TRUE(WritePages(pdf, 3));
  EXPECT_EQ(gSeen, (std::vector<std::string>{"init 1 3", "step 1", "step 1", "step 2", "step 3"}));
  EXPECT_EQ(host.YieldCount() - yields, 5);
}

TEST_F(ProgressEvents, NonZeroProgressResultCancelsTheWriting) {
  Object* pdf = Implementing({{"Progress", reinterpret_cast<void*>(&OnProgress)}});
  gCancelAtPage = 2;
  EXPECT_FALSE(WritePages(pdf, 3));
  // Only Progress is implemented: the start finds no handler.
  EXPECT_EQ(gSeen, (std::vector<std::string>{"step 1", "step 1", "step 2"}));
  EXPECT_FALSE(host.Call<bool>(pdf, "HaveOpenDoc"));
}

TEST_F(ProgressEvents, HandlersAttachedAfterConstructionGetNoCallbacks) {
  // The class does not implement the events: the engine never calls the
  // bridges, so a handler attached later stays silent.
  host.AttachEvent(doc, "Progress", reinterpret_cast<void*>(&OnProgress));
  const int yields = host.YieldCount();
  ASSERT_TRUE(WritePages(doc, 2));
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(host.YieldCount(), yields);
}

TEST_F(ProgressEvents, ProgressStepIsTracedWithItsResult) {
  Object* pdf = Implementing({{"InitProgress", reinterpret_cast<void*>(&OnInitProgress)},
                              {"Progress", reinterpret_cast<void*>(&OnProgress)}});
  const std::string trace = TempPath("trace.txt");
  TraceTo(pdf, trace);
  gCancelAtPage = 1;
  EXPECT_FALSE(WritePages(pdf, 1));
  TraceTo(pdf, "");
  const std::string text = ReadFile(trace);
  EXPECT_NE(text.find("MyInitProgressProc\n\tProgType: 1\n\tMaxCount: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MyProgressProc\n\tActivePage: 1\n\tResult: 1\n"), std::string::npos) << text;
}

TEST_F(ProgressEvents, PageBreakReachesTheHandlerWithItsArgumentsAndResult) {
  Object* pdf = Implementing({{"PageBreak", reinterpret_cast<void*>(&OnPageBreak)}});
  gPageBreakResult = -1;
  EXPECT_EQ(Engine(pdf)->RaisePageBreak(72.0, 700.0, true), -1);
  gPageBreakResult = 0;
  EXPECT_EQ(Engine(pdf)->RaisePageBreak(300.0, 50.0, false), 0);
  EXPECT_EQ(gSeen, (std::vector<std::string>{"break 72 700 true", "break 300 50 false"}));
  // Without the event the engine gets 0 and nothing is called.
  host.AttachEvent(doc, "PageBreak", reinterpret_cast<void*>(&OnPageBreak));
  gPageBreakResult = 5;
  EXPECT_EQ(Engine(doc)->RaisePageBreak(1.0, 2.0, true), 0);
  EXPECT_EQ(gSeen.size(), 2u);
}

}  // namespace

}  // namespace progress_page_break_events_test
