// The page statistic class: thirteen counters in its instance data that the
// host reads directly, filled by a parse of one page whose callbacks only
// count.
#include "classes/page_statistic_class.h"

#include <cstddef>
#include <cstdint>

#include "classes/class_records.h"
#include "classes/main_frame.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace {

using Tarvoni::TParseObj;

// This is the layout of the instance data itself. The host properties below address the members by
// their offsets, so each has to stay a 32-bit integer.
struct PageStatistic {
  std::int32_t PatternCount, TemplateCount, BezierCount, ClipPathCount, ClosePathCount, DrawShadingCount, ImageCount,
      LineCount, RectangleCount, TextCount, TextLength, LayerCount, FontCount;
};
static_assert(sizeof(PageStatistic) == 52, "thirteen 32-bit counters");

// The parser hands back, as a const pointer, the same address that was given to ParseContent. That
// address is writable instance data, which is why the const may be cast away.
PageStatistic& Counts(const void* data) { return *static_cast<PageStatistic*>(const_cast<void*>(data)); }

// The counter is a template argument, so the callbacks need no captures and still convert to plain
// function pointers. Count returns nothing; the callbacks follow it with a comma and 0 to supply
// their own return value.
template <std::int32_t PageStatistic::*Counter>
void Count(const void* data) {
  ++(Counts(data).*Counter);
}

// Text lengths add up in a 32-bit counter: a page cannot overflow it into
// a negative count.
void AddLength(const void* data, std::uint64_t length) {
  std::int32_t& total = Counts(data).TextLength;
  // The sum is formed in 64 bits before it is compared. A total of 2147483600 plus a length of 100
  // would be 2147483700, so the total stops at 2147483647 and stays there.
  const std::uint64_t sum = std::uint64_t(total) + length;
  total = sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(sum);
}

// Starts from an empty table and fills it with callbacks that hold no state; what they count goes
// through the data pointer. Callbacks that return a value return 0 throughout, so nothing that is
// counted changes what the parser is told.
Tarvoni::TParseInterfaceOps MakeCallbacks() {
  Tarvoni::TParseInterfaceOps ops{};
  ops.ApplyPattern = [](const void*, TParseObj, std::int32_t, TParseObj) { return 0; };
  ops.BeginPattern = [](const void* d, std::int32_t, std::int32_t, std::int32_t, const double*, const double*,
                        const double*, const double*) { return Count<&PageStatistic::PatternCount>(d), 0; };
  ops.BeginTemplate = [](const void* d, TParseObj, std::int32_t, const double*, const double*) {
    return Count<&PageStatistic::TemplateCount>(d), 0;
  };
  ops.BezierTo1 = [](const void* d, TParseObj, double, double, double, double) {
    return Count<&PageStatistic::BezierCount>(d), 0;
  };
  // Forms 1 and 2 take the same four coordinates and can share one function. The third needs its
  // own for its six coordinates, but adds to the same BezierCount.
  ops.BezierTo2 = ops.BezierTo1;
  ops.BezierTo3 = [](const void* d, TParseObj, double, double, double, double, double, double) {
    return Count<&PageStatistic::BezierCount>(d), 0;
  };
  ops.ClipPath = [](const void* d, TParseObj, std::int32_t, std::int32_t) {
    return Count<&PageStatistic::ClipPathCount>(d), 0;
  };
  ops.ClosePath = [](const void* d, TParseObj, std::int32_t) { return Count<&PageStatistic::ClosePathCount>(d), 0; };
  ops.DrawShading = [](const void* d, TParseObj, std::int32_t, TParseObj) {
    return Count<&PageStatistic::DrawShadingCount>(d), 0;
  };
  // Patterns and templates are counted where they begin. Counting here as well would double them.
  ops.EndPattern = [](const void*) {};
  ops.EndTemplate = [](const void*) {};
  ops.LineTo = [](const void* d, TParseObj, double, double) { return Count<&PageStatistic::LineCount>(d), 0; };
  // Moves are not counted. A triangle drawn as one move, two lines and a close adds 2 to LineCount
  // and 1 to ClosePathCount.
  ops.MoveTo = [](const void*, TParseObj, double, double) { return 0; };
  ops.MulMatrix = [](const void*, TParseObj, const double*) {};
  ops.Rectangle = [](const void* d, TParseObj, double, double, double, double) {
    return Count<&PageStatistic::RectangleCount>(d), 0;
  };
  ops.RestoreGraphicState = [](const void*) { return 0; };
  ops.SaveGraphicState = [](const void*) { return 0; };
  ops.SetCharSpacing = [](const void*, TParseObj, double) {};
  ops.SetExtGState = [](const void*, TParseObj, const Tarvoni::TPDFExtGState2*) {};
  ops.SetFillColor = [](const void*, TParseObj, const double*, std::int32_t, std::int32_t, TParseObj) {};
  // Counts selections, not different fonts: a page that sets the same font three times adds 3.
  ops.SetFont = [](const void* d, TParseObj, std::int32_t, std::int32_t, const char*, std::int32_t, double,
                   TParseObj) { Count<&PageStatistic::FontCount>(d); };
  // The shared entries copy pointers set earlier in this function, so SetCharSpacing, SetFillColor
  // and SetLineCapStyle have to be assigned before the lines that copy them. A copy taken too soon
  // would be null.
  ops.SetLeading = ops.SetCharSpacing;
  ops.SetLineCapStyle = [](const void*, TParseObj, std::int32_t) {};
  ops.SetLineDashPattern = [](const void*, TParseObj, const double*, std::int32_t, std::int32_t) {};
  ops.SetLineJoinStyle = ops.SetLineCapStyle;
  ops.SetLineWidth = ops.SetCharSpacing;
  ops.SetMiterLimit = ops.SetCharSpacing;
  ops.SetStrokeColor = ops.SetFillColor;
  ops.SetTextDrawMode = ops.SetLineCapStyle;
  ops.SetTextScale = ops.SetCharSpacing;
  ops.SetWordSpacing = ops.SetCharSpacing;
  ops.ShowTextArrayW = [](const void* d, const Tarvoni::TTextRecord*, const double*, const Tarvoni::TTextRecordW* r,
                          std::int32_t n, double, std::int32_t) {
    // One event counts as one text however many records it brings. Three records of lengths 5, 3
    // and 4 add 1 to TextCount and 12 to TextLength; a null record pointer adds the text but no
    // length.
    Count<&PageStatistic::TextCount>(d);
    for (std::int32_t i = 0; r && i < n; ++i) AddLength(d, r[i].Length);
    return 0;
  };
  ops.InsertImage = [](const void* d, Tarvoni::TPDFImage*) { return Count<&PageStatistic::ImageCount>(d), 0; };
  ops.ShowTextArrayA = [](const void* d, TParseObj, const double*, const Tarvoni::TTextRecord* r, std::int32_t n,
                          double) {
    Count<&PageStatistic::TextCount>(d);
    for (std::int32_t i = 0; r && i < n; ++i) AddLength(d, r[i].Length);
    return 0;
  };
  ops.BeginLayer = [](const void* d, TParseObj, std::int32_t) { return Count<&PageStatistic::LayerCount>(d), 0; };
  ops.EndLayer = [](const void*, TParseObj, std::int32_t) {};
  return ops;
}

// Built once during static initialisation and shared by all calls. That works because each call
// brings its own counters as the data pointer.
const Tarvoni::TParseInterfaceOps kCallbacks = MakeCallbacks();
constexpr std::int32_t pfImageInfoOnly = 128;

HostObject PageStatisticMethod(HostObject o, std::int32_t page) {
  MainCall call(o, "PageStatistic");
  call.trace.LogInt64(page, "page");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // A negative page number leaves the engine's page state alone: the parse runs on whatever is
  // open, and no page is closed afterwards.
  if (page >= 0) {
    // A page that is already open has to be ended before another can be edited. If ending or
    // opening fails the method returns null; both checks come before the host object is created,
    // so there is nothing to release.
    if (Tarvoni::HaveOpenPage(pdf) && !Tarvoni::EndPage(pdf)) return call.ResultObject(nullptr);
    if (!Tarvoni::EditPage(pdf, page)) return call.ResultObject(nullptr);
  }
  HostObject result = host::PluginNewInstance("TarvoniPageStatisticZVK");
  // When the new object has no usable record the parse is skipped, but control still reaches the
  // EndPage below, so a page opened here does not stay open.
  if (PageStatistic* counts = RecordData<PageStatistic>(result, TarvoniPageStatisticZVKClass))
    Tarvoni::ParseContent(pdf, counts, &kCallbacks, pfImageInfoOnly);
  if (page >= 0) Tarvoni::EndPage(pdf);
  return call.ResultObject(result);
}

void Constructor(HostObject) {}

// One name gives both the property text and the offset, so a property cannot end up pointing at
// another member's counter.
#define PAGE_STATISTIC_FIELD(name) FieldProperty(#name, "Integer", offsetof(PageStatistic, name), false)
OMBRpropertyDefinition gProperties[] = {
    PAGE_STATISTIC_FIELD(PatternCount),   PAGE_STATISTIC_FIELD(TemplateCount), PAGE_STATISTIC_FIELD(BezierCount),
    PAGE_STATISTIC_FIELD(ClipPathCount),  PAGE_STATISTIC_FIELD(ClosePathCount),
    PAGE_STATISTIC_FIELD(DrawShadingCount), PAGE_STATISTIC_FIELD(ImageCount), PAGE_STATISTIC_FIELD(LineCount),
    PAGE_STATISTIC_FIELD(RectangleCount), PAGE_STATISTIC_FIELD(TextCount),     PAGE_STATISTIC_FIELD(TextLength),
    PAGE_STATISTIC_FIELD(LayerCount),     PAGE_STATISTIC_FIELD(FontCount),
};
#undef PAGE_STATISTIC_FIELD

OMBRmethodDefinition gMethods[] = {RecordConstructorRow(EntryFunction(&Constructor))};

}  // namespace

// The data size has to cover the whole PageStatistic, because the parse writes through it and the
// last property, FontCount, sits at offset 48.
OMBRclassDefinition TarvoniPageStatisticZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniPageStatisticZVK", sizeof(PageStatistic));
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  return d;
}();

void* Wrapper_PageStatistic() { return EntryFunction(&PageStatisticMethod); }
