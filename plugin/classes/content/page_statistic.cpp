// The page statistic: callbacks that only count, and the class whose
// properties the host reads from the counters.
#include "classes/content/page_statistic.h"

#include <cstddef>

#include "classes/class_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace {

using Tarvoni::TParseObj;

// The callbacks get their target as a const pointer, yet they write to it. The caller must
// therefore pass a HostPageStatistic that is not itself const; nothing here checks the type or
// tests for null.
HostPageStatistic& Counters(const void* data) {
  return *static_cast<HostPageStatistic*>(const_cast<void*>(data));
}

// Counters stop at the top of their range: a hostile page cannot wrap them.
void Add(std::int32_t& counter, std::uint32_t amount) {
  // The sum is formed in 64 bits so that it cannot overflow before the test. A counter at
  // 2147483000 plus 1000 gives 2147484000, which is stored as 2147483647. As the amount is
  // unsigned, a counter does not go down.
  const std::int64_t sum = static_cast<std::int64_t>(counter) + amount;
  counter = sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

template <std::int32_t HostPageStatistic::*Counter>
std::int32_t CountPath(const void* data, TParseObj) {
  Add(Counters(data).*Counter, 1);
  return 0;
}

// Fills the table with lambdas that capture nothing, so all state travels through the data
// pointer. Those with a result return 0, whether they count or not.
Tarvoni::TParseInterfaceOps MakeCallbacks() {
  Tarvoni::TParseInterfaceOps ops{};
  // Applying a pattern is not counted; PatternCount rises in BeginPattern only.
  ops.ApplyPattern = [](const void*, TParseObj, std::int32_t, TParseObj) -> std::int32_t { return 0; };
  ops.BeginPattern = [](const void* d, std::int32_t, std::int32_t, std::int32_t, const double*, const double*,
                        const double*, const double*) -> std::int32_t {
    Add(Counters(d).PatternCount, 1);
    return 0;
  };
  ops.BeginTemplate = [](const void* d, TParseObj, std::int32_t, const double*, const double*) -> std::int32_t {
    Add(Counters(d).TemplateCount, 1);
    return 0;
  };
  ops.BezierTo1 = [](const void* d, TParseObj, double, double, double, double) -> std::int32_t {
    Add(Counters(d).BezierCount, 1);
    return 0;
  };
  // Both forms take four numbers, so one function serves them. BezierTo3 takes six and needs its
  // own, but all three raise the same BezierCount.
  ops.BezierTo2 = ops.BezierTo1;
  ops.BezierTo3 = [](const void* d, TParseObj, double, double, double, double, double, double) -> std::int32_t {
    Add(Counters(d).BezierCount, 1);
    return 0;
  };
  ops.ClipPath = [](const void* d, TParseObj, std::int32_t, std::int32_t) -> std::int32_t {
    Add(Counters(d).ClipPathCount, 1);
    return 0;
  };
  ops.ClosePath = [](const void* d, TParseObj, std::int32_t) -> std::int32_t {
    Add(Counters(d).ClosePathCount, 1);
    return 0;
  };
  ops.DrawShading = [](const void* d, TParseObj, std::int32_t, TParseObj) -> std::int32_t {
    Add(Counters(d).DrawShadingCount, 1);
    return 0;
  };
  // The end callbacks stay empty because the matching begin has already counted the item.
  ops.EndPattern = [](const void*) {};
  ops.EndTemplate = [](const void*) {};
  ops.LineTo = [](const void* d, TParseObj, double, double) -> std::int32_t {
    Add(Counters(d).LineCount, 1);
    return 0;
  };
  // Moves leave no trace in the counters: a move, two lines and a close reported in turn give
  // LineCount 2 and ClosePathCount 1.
  ops.MoveTo = [](const void*, TParseObj, double, double) -> std::int32_t { return 0; };
  ops.MulMatrix = [](const void*, TParseObj, const double*) {};
  // Raises RectangleCount alone; its sides are not added to LineCount, nor its closing to
  // ClosePathCount.
  ops.Rectangle = [](const void* d, TParseObj, double, double, double, double) -> std::int32_t {
    Add(Counters(d).RectangleCount, 1);
    return 0;
  };
  ops.RestoreGraphicState = [](const void*) -> std::int32_t { return 0; };
  ops.SaveGraphicState = [](const void*) -> std::int32_t { return 0; };
  ops.SetCharSpacing = [](const void*, TParseObj, double) {};
  ops.SetExtGState = [](const void*, TParseObj, const Tarvoni::TPDFExtGState2*) {};
  ops.SetFillColor = [](const void*, TParseObj, const double*, std::int32_t, std::int32_t, TParseObj) {};
  // Counts font selections, not different fonts: the same font set three times adds 3.
  ops.SetFont = [](const void* d, TParseObj, std::int32_t, std::int32_t, const char*, std::int32_t, double,
                   TParseObj) { Add(Counters(d).FontCount, 1); };
  ops.SetLeading = [](const void*, TParseObj, double) {};
  ops.SetLineCapStyle = [](const void*, TParseObj, std::int32_t) {};
  ops.SetLineDashPattern = [](const void*, TParseObj, const double*, std::int32_t, std::int32_t) {};
  ops.SetLineJoinStyle = [](const void*, TParseObj, std::int32_t) {};
  ops.SetLineWidth = [](const void*, TParseObj, double) {};
  ops.SetMiterLimit = [](const void*, TParseObj, double) {};
  // The stroke callback has the same parameters as the fill callback, so the empty function is
  // shared.
  ops.SetStrokeColor = ops.SetFillColor;
  ops.SetTextDrawMode = [](const void*, TParseObj, std::int32_t) {};
  ops.SetTextScale = [](const void*, TParseObj, double) {};
  ops.SetWordSpacing = [](const void*, TParseObj, double) {};
  // TextCount goes up by one for each call and TextLength by the sum of the record lengths, so one
  // call with records of 5 and 7 adds 1 and 12.
  ops.ShowTextArrayW = [](const void* d, const Tarvoni::TTextRecord*, const double*,
                          const Tarvoni::TTextRecordW* records, std::int32_t count, double,
                          std::int32_t) -> std::int32_t {
    HostPageStatistic& c = Counters(d);
    Add(c.TextCount, 1);
    // Without records the call still counts as a text, but adds no length.
    if (records)
      for (std::int32_t i = 0; i < count; ++i) Add(c.TextLength, records[i].Length);
    return 0;
  };
  ops.InsertImage = [](const void* d, Tarvoni::TPDFImage*) -> std::int32_t {
    Add(Counters(d).ImageCount, 1);
    return 0;
  };
  // The same counting for the other record type. Both callbacks feed the same two counters, so the
  // totals do not tell them apart.
  ops.ShowTextArrayA = [](const void* d, TParseObj, const double*, const Tarvoni::TTextRecord* records,
                          std::int32_t count, double) -> std::int32_t {
    HostPageStatistic& c = Counters(d);
    Add(c.TextCount, 1);
    if (records)
      for (std::int32_t i = 0; i < count; ++i) Add(c.TextLength, records[i].Length);
    return 0;
  };
  // Each begin counts, so a layer nested in another adds one more.
  ops.BeginLayer = [](const void* d, TParseObj, std::int32_t) -> std::int32_t {
    Add(Counters(d).LayerCount, 1);
    return 0;
  };
  ops.EndLayer = [](const void*, TParseObj, std::int32_t) {};
  return ops;
}

// Uses the field name both as the host property name and for the offset, so renaming a counter in
// the struct also renames what host programs read.
#define STATISTIC_PROPERTY(field) \
  FieldProperty(#field, "Integer", offsetof(HostPageStatistic, field), false)

OMBRpropertyDefinition gStatisticProperties[] = {
    STATISTIC_PROPERTY(PatternCount),   STATISTIC_PROPERTY(TemplateCount),    STATISTIC_PROPERTY(BezierCount),
    STATISTIC_PROPERTY(ClipPathCount),  STATISTIC_PROPERTY(ClosePathCount),   STATISTIC_PROPERTY(DrawShadingCount),
    STATISTIC_PROPERTY(ImageCount),     STATISTIC_PROPERTY(LineCount),        STATISTIC_PROPERTY(RectangleCount),
    STATISTIC_PROPERTY(TextCount),      STATISTIC_PROPERTY(TextLength),       STATISTIC_PROPERTY(LayerCount),
    STATISTIC_PROPERTY(FontCount),
};
#undef STATISTIC_PROPERTY

// Empty on purpose for the constructor row below; it sets no counter.
void StatisticConstructor(HostObject) {}

OMBRmethodDefinition gStatisticMethods[] = {
    // Only PageStatistic makes these objects: the constructor is hidden.
    RecordConstructorRow(EntryFunction(&StatisticConstructor)),
};

}  // namespace

// Built when the plug-in's statics are initialised, after the two tables above it in this file. No
// destructor is set, since these counters own nothing that must be given back.
OMBRclassDefinition TarvoniPageStatisticZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniPageStatisticZVK", sizeof(HostPageStatistic));
  d.properties = gStatisticProperties;
  d.propertyCount = CountOf(gStatisticProperties);
  d.methods = gStatisticMethods;
  d.methodCount = CountOf(gStatisticMethods);
  return d;
}();

// Yields the counters inside a host object, the same struct that the callbacks expect as their
// data pointer.
HostPageStatistic* HostPageStatisticData(HostObject object) {
  return RecordData<HostPageStatistic>(object, TarvoniPageStatisticZVKClass);
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. It holds no counts itself, so one table can serve many statistic objects.
const Tarvoni::TParseInterfaceOps& PageStatisticCallbacks() {
  static const Tarvoni::TParseInterfaceOps ops = MakeCallbacks();
  return ops;
}
