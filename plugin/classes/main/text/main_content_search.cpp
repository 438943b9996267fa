// PageStatistic: the content parser counts what a page consists of into a
// new TarvoniPageStatisticZVK object. HighlightOnAllPages and
// HighlightOnCurrentPage: the content parser's text reports are searched
// and every occurrence is painted over in multiply blend mode.
#include <cstdint>
#include <new>

#include "classes/main/text/main_content_search.h"
#include "classes/main/main_frame.h"
#include "classes/content/page_statistic.h"
#include "classes/main/text/text_highlight.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "tarvoni/document/pdf_ext_gstate.h"

namespace {

// The parser reports images by their properties only: nothing is decoded.
constexpr std::int32_t kParseImageInfoOnly = 128;

HostObject PageStatisticMethod(HostObject object, std::int32_t page) {
  MainCall call(object, "PageStatistic");
  call.trace.LogInt64(page, "page");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  if (page >= 0) {
    if (Tarvoni::HaveOpenPage(pdf) && !Tarvoni::EndPage(pdf)) return call.ResultObject(nullptr);
    // EditPage would append pages up to the number: a page that is not
    // there is refused instead.
    if (page < 1 || page > Tarvoni::GetPageCount(pdf) || !Tarvoni::EditPage(pdf, page))
      return call.ResultObject(nullptr);
  }
  HostObject statistic = host::PluginNewInstance("TarvoniPageStatisticZVK");
  if (HostPageStatistic* counters = HostPageStatisticData(statistic))
    Tarvoni::ParseContent(pdf, counters, &PageStatisticCallbacks(), kParseImageInfoOnly);
  if (page >= 0) Tarvoni::EndPage(pdf);
  return call.ResultObject(statistic);
}

// Paints the occurrences on the open page; false when the parse failed.
// Every page gets the highlight's graphics state (multiply blend mode) and
// fill colour, whether or not the search text occurs on it.
bool HighlightOpenPage(Tarvoni::IPDF* pdf, HighlightState& state, std::uint32_t color, bool setRGB) {
  state.Reset();
  // The boxes are painted after the parse: the content cannot take new
  // operators while it is being read.
  const bool parsed = Tarvoni::ParseContent(pdf, &state, &HighlightState::Callbacks(), 0) != 0;
  // Without an open page there is nothing to draw on; the parse has
  // reported that.
  if (!Tarvoni::HaveOpenPage(pdf)) return parsed;
  Tarvoni::TPDFExtGState params{};
  params.BlendMode = Tarvoni::bmMultiply;
  Tarvoni::SaveGraphicState(pdf);
  Tarvoni::SetExtGState(pdf, Tarvoni::CreateExtGState(pdf, &params));
  if (setRGB) Tarvoni::SetFillColorSpace(pdf, 0);
  Tarvoni::SetFillColor(pdf, color);
  if (state.HighlightCount() == 0) {
    Tarvoni::RestoreGraphicState(pdf);
    return parsed;
  }
  // The boxes are in the space of the page's content, as the parser reports
  // it. The path operations map their points through the caller's page
  // coordinates (top-down, or from the crop box's corner), which would move
  // the boxes off the words; the parse has already ended any coordinate
  // change of the caller, so plain bottom-up page coordinates are what is
  // left to set for the boxes, and the caller's settings come back after.
  const std::int32_t pageCoords = Tarvoni::GetPageCoords(pdf);
  const bool visibleCoords = Tarvoni::GetUseVisibleCoords(pdf) != 0;
  if (pageCoords != 0) Tarvoni::SetPageCoords(pdf, 0);
  if (visibleCoords) Tarvoni::SetUseVisibleCoords(pdf, false);
  state.PaintBoxes();
  Tarvoni::RestoreGraphicState(pdf);
  if (visibleCoords) Tarvoni::SetUseVisibleCoords(pdf, true);
  if (pageCoords != 0) Tarvoni::SetPageCoords(pdf, pageCoords);
  return parsed;
}

// The number of occurrences painted; 0 for an empty search text, -1 when
// the search text could not be kept.
std::int32_t Highlight(HostObject object, const char* name, HostString text, std::int32_t color,
                       bool caseInsensitive, bool allPages) {
  MainCall call(object, name);
  call.trace.LogString(text, "search");
  call.trace.LogInt64(color, "Color");
  call.trace.LogBool(caseInsensitive, "CaseInsensitive");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostStringConverter converter;
  converter.Attach(text);
  const std::uint16_t* units = text ? converter.UTF16OrNull() : nullptr;
  if (!units) return call.ResultInt(0);
  HighlightState state(pdf);
  try {
    state.SetSearchText(units, static_cast<std::size_t>(converter.UTF16Length()), caseInsensitive);
  } catch (const std::bad_alloc&) {
    RaiseHostException("OutOfMemoryException", "Text search failed.");
    return call.ResultInt(-1);
  }
  // The host colour 0xRRGGBB becomes the engine's packed R | G << 8 | B << 16.
  const std::uint32_t c = static_cast<std::uint32_t>(color);
  const std::uint32_t packed = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
  std::int32_t found = 0;
  if (allPages) {
    const std::int32_t pages = Tarvoni::GetPageCount(pdf);
    for (std::int32_t page = 1; page <= pages; ++page) {
      if (!Tarvoni::EditPage(pdf, page)) continue;
      HighlightOpenPage(pdf, state, packed, true);
      found += state.HighlightCount();
      Tarvoni::EndPage(pdf);
    }
  } else {
    HighlightOpenPage(pdf, state, packed, false);
    found = state.HighlightCount();
  }
  return call.ResultInt(found);
}

std::int32_t HighlightOnAllPagesMethod(HostObject object, HostString text, std::int32_t color, bool caseInsensitive) {
  return Highlight(object, "HighlightOnAllPages", text, color, caseInsensitive, true);
}

std::int32_t HighlightOnCurrentPageMethod(HostObject object, HostString text, std::int32_t color,
                                          bool caseInsensitive) {
  return Highlight(object, "HighlightOnCurrentPage", text, color, caseInsensitive, false);
}

}  // namespace

#define TARVONI_MAIN_DEFINE_CONTENT_SEARCH_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_CONTENT_SEARCH(TARVONI_MAIN_DEFINE_CONTENT_SEARCH_WRAPPER)
#undef TARVONI_MAIN_DEFINE_CONTENT_SEARCH_WRAPPER
