#pragma once
// What the content of one page consists of: thirteen counters that the
// content parser's callbacks fill, in the instance data of a
// TarvoniPageStatisticZVK object.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/api/pdf_parse_types.h"

struct HostPageStatistic {
  std::int32_t PatternCount;
  std::int32_t TemplateCount;
  std::int32_t BezierCount;
  std::int32_t ClipPathCount;
  std::int32_t ClosePathCount;
  std::int32_t DrawShadingCount;
  std::int32_t ImageCount;
  std::int32_t LineCount;
  std::int32_t RectangleCount;
  std::int32_t TextCount;
  std::int32_t TextLength;
  std::int32_t LayerCount;
  std::int32_t FontCount;
};
static_assert(sizeof(HostPageStatistic) == 52, "thirteen counters");

// The counters of a statistic object; null for nil.
HostPageStatistic* HostPageStatisticData(HostObject object);
// The callback table that counts into the HostPageStatistic given as user data.
const Tarvoni::TParseInterfaceOps& PageStatisticCallbacks();
