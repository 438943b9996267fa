// Wrappers of the page text methods of the main document class: the text
// of the open page in content order, then the text of the templates it
// uses, with spaces between words and CR LF between lines, walked through
// the engine's text stack.
#include <cstdint>
#include <vector>

#include "classes/main/main_class.h"
#include "classes/main/main_frame.h"
#include "classes/main/text/main_page_text.h"
#include "host/host_string_builder.h"
#include "tarvoni/api/pdf_flat_template_records.h"
#include "tarvoni/interpreter/text/page_text_builder.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

using Tarvoni::IPDF;

namespace {

// Templates read in one walk, counting each use of a shared one. It bounds
// the nesting too: a template is never entered again inside itself, so
// the walk goes no deeper than the templates it reads.
constexpr std::int32_t kMaxTemplateVisits = 4096;

class CTextWalk {
 public:
  CTextWalk(IPDF* pdf, bool remove) : m_Pdf(pdf), m_Remove(remove) {}

  Tarvoni::CPageTextBuilder Builder;

  // False when the engine refused the walk (it reported why).
  bool Run() {
    if (!Tarvoni::InitStack(m_Pdf, &m_Stack)) return false;
    ProcessContent();
    return ProcessTemplates();
  }

 private:
  void ProcessContent() {
    while (Tarvoni::GetPageText(m_Pdf, &m_Stack)) {
      Builder.Add(m_Stack);
      // Every text taken is deleted, the first one too: text left behind
      // after "remove" would be a surprise.
      if (m_Remove) Tarvoni::ReplacePageText(m_Pdf, nullptr, &m_Stack);
    }
    // The deletions become the content before another walk begins.
    if (m_Remove) Tarvoni::FlushPageContent(m_Pdf, &m_Stack);
  }

  bool ProcessTemplates() {
    const std::int32_t count = Tarvoni::GetTemplCount(m_Pdf);
    for (std::int32_t i = 0; i < count; ++i) {
      // A template used by several others is read under each of them; one
      // that uses itself, directly or through others, is passed over before
      // it is opened (the engine refuses to open a template inside itself).
      // The visit budget keeps a wide tree of shared templates from
      // taking the walk over.
      const std::int32_t handle = Tarvoni::TemplateHandleAt(m_Pdf, i);
      bool onChain = false;
      for (std::int32_t h : m_Chain) onChain = onChain || h == handle;
      if (handle >= 0 && (onChain || m_Visits >= kMaxTemplateVisits)) continue;
      if (!Tarvoni::EditTemplate(m_Pdf, i)) return false;
      ++m_Visits;
      m_Chain.push_back(handle);
      bool ok = Tarvoni::InitStack(m_Pdf, &m_Stack) != 0;
      if (ok) {
        ProcessContent();
        ok = ProcessTemplates();
      }
      m_Chain.pop_back();
      Tarvoni::EndTemplate(m_Pdf);
      if (!ok) return false;
    }
    return true;
  }

  IPDF* m_Pdf;
  bool m_Remove;
  Tarvoni::TPDFStack m_Stack;
  std::vector<std::int32_t> m_Chain;  // the templates being read, outermost first
  std::int32_t m_Visits = 0;
};

HostString PageText(MainCall& call, bool remove, const double* rect) {
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  CTextWalk walk(pdf, remove);
  if (rect) walk.Builder.SetRectangle(rect[0], rect[1], rect[2], rect[3]);
  HostString result = nullptr;
  if (walk.Run() && !walk.Builder.Text().empty()) {
    const std::vector<std::uint16_t>& text = walk.Builder.Text();
    result = BuildHostString(text.data(), static_cast<std::int64_t>(text.size() * 2), HostEncoding::UTF16);
  }
  return call.ResultString(result);
}

HostString ExtractPageTextMethod(HostObject object, bool removeText) {
  MainCall call(object, "ExtractPageText");
  call.trace.LogBool(removeText, "deleteText");
  return PageText(call, removeText, nullptr);
}

HostString ExtractPageTextRectMethod(HostObject object, double left, double top, double right, double bottom,
                                     bool removeText) {
  MainCall call(object, "ExtractPageTextRect");
  call.trace.LogBool(removeText, "deleteText");
  const double rect[4] = {left, top, right, bottom};
  return PageText(call, removeText, rect);
}

}  // namespace

#define TARVONI_MAIN_DEFINE_PAGE_TEXT_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_PAGE_TEXT(TARVONI_MAIN_DEFINE_PAGE_TEXT_WRAPPER)
#undef TARVONI_MAIN_DEFINE_PAGE_TEXT_WRAPPER
