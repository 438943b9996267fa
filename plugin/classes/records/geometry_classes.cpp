// The record classes: plain host objects whose fields hold what the engine
// reports or takes. This folder holds those every area uses (rectangles
// and points here, matrices, pages, settings); the others sit in one folder
// per area: annotations, colour, fields, fonts, graphics (layers), images,
// navigation (with viewports and measures).
//
// Rectangle and point records.
#include <cstdint>

#include "classes/class_records.h"
#include "classes/records/geometry_records.h"
#include "host/host_entries.h"

namespace {

// Field indexes of the rectangle's properties; the width is computed.
enum RectField : HostWord { kLeft, kBottom, kRight, kTop, kWidth };

// Maps a field index to its member. kWidth has no member and falls to the default, so the getter
// and the setter deal with it before they call this.
double* RectField(HostObject object, HostWord field) {
  HostRectRecord* r = HostRectData(object);
  if (!r) return nullptr;
  switch (field) {
    case kLeft: return &r->left;
    case kBottom: return &r->bottom;
    case kRight: return &r->right;
    case kTop: return &r->top;
    default: return nullptr;
  }
}

double RectGetter(HostObject object, HostWord field) {
  HostRectRecord* r = HostRectData(object);
  if (!r) return 0.0;
  // Worked out from the two edges at each read, so it can't go stale; it is negative when right is
  // less than left.
  if (field == kWidth) return r->right - r->left;
  double* value = RectField(object, field);
  return value ? *value : 0.0;
}

void RectSetter(HostObject object, HostWord field, double value) {
  HostRectRecord* r = HostRectData(object);
  if (!r) return;
  if (field == kWidth) {
    // The left edge stays and the right one moves: with left 10 and right 60, setting the width to
    // 80 puts right at 90.
    r->right = r->left + value;
    return;
  }
  if (double* target = RectField(object, field)) *target = value;
}

// The arguments come as left, top, right, bottom, but the record is laid out left, bottom, right,
// top. The initialiser follows the record, so a change to either order would swap top and bottom
// without a compile error.
void RectConstructor(HostObject object, double left, double top, double right, double bottom) {
  if (HostRectRecord* r = HostRectData(object)) *r = HostRectRecord{left, bottom, right, top};
}

// Index 0 is x and any other index is y; gPointProperties passes 0 and 1.
double PointGetter(HostObject object, HostWord field) {
  HostPointRecord* p = HostPointData(object);
  if (!p) return 0.0;
  return field == 0 ? p->x : p->y;
}

void PointSetter(HostObject object, HostWord field, double value) {
  HostPointRecord* p = HostPointData(object);
  if (!p) return;
  (field == 0 ? p->x : p->y) = value;
}

void PointConstructor(HostObject object, double x, double y) {
  if (HostPointRecord* p = HostPointData(object)) *p = HostPointRecord{x, y};
}

// Builds a row for a Double that is reached through functions. The field index in the row tells
// the shared getter and setter which value is meant, so one pair serves a whole table.
OMBRpropertyDefinition Accessor(const char* name, void* getter, void* setter, HostWord field) {
  return {nullptr, name, "Double", kPropertyFlags, getter, setter, field, nullptr, 0, nullptr,
          0, nullptr};
}

// The order of the rows is free because each carries its own index: Top stands second here
// although kTop is 3.
OMBRpropertyDefinition gRectProperties[] = {
    Accessor("Left", EntryFunction(&RectGetter), EntryFunction(&RectSetter), kLeft),
    Accessor("Top", EntryFunction(&RectGetter), EntryFunction(&RectSetter), kTop),
    Accessor("Right", EntryFunction(&RectGetter), EntryFunction(&RectSetter), kRight),
    Accessor("Bottom", EntryFunction(&RectGetter), EntryFunction(&RectSetter), kBottom),
    Accessor("Width", EntryFunction(&RectGetter), EntryFunction(&RectSetter), kWidth),
};

// The order of the parameters in this text has to match that of RectConstructor; all four are
// doubles, so a mix-up wouldn't show as a type error.
OMBRmethodDefinition gRectMethods[] = {
    {EntryFunction(&RectConstructor), nullptr,
     "Constructor(left as double = 0.0, top as double = 0.0, right as double = 0.0, bottom as "
     "double = 0.0)",
     kFlagConsoleSafe, 0, nullptr},
};

OMBRpropertyDefinition gPointProperties[] = {
    Accessor("X", EntryFunction(&PointGetter), EntryFunction(&PointSetter), 0),
    Accessor("Y", EntryFunction(&PointGetter), EntryFunction(&PointSetter), 1),
};

OMBRmethodDefinition gPointMethods[] = {
    {EntryFunction(&PointConstructor), nullptr, "Constructor(x as double = 0.0, y as double = 0.0)",
     kFlagConsoleSafe, 0, nullptr},
};

// Truncation toward zero; values beyond the 32-bit range stop at its ends
// (and NaN gives 0) instead of being undefined.
std::int32_t TruncateToInt32(double value) {
  // NaN is the one value that doesn't equal itself.
  if (!(value == value)) return 0;
  // The range is tested before the cast, since casting a double that doesn't fit is undefined in
  // C++. Both limits are exact as doubles. So 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT32_MAX.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return std::int32_t(value);
}

// Takes the edges in the record's order, so callers with another layout reorder them first. When
// the host makes no object, the null is passed on.
HostObject NewRect(double left, double bottom, double right, double top) {
  HostObject object = host::PluginNewInstance("TarvoniRectZVK");
  if (HostRectRecord* r = HostRectData(object)) *r = HostRectRecord{left, bottom, right, top};
  return object;
}

HostObject NewPoint(double x, double y) {
  HostObject object = host::PluginNewInstance("TarvoniPointZVK");
  if (HostPointRecord* p = HostPointData(object)) *p = HostPointRecord{x, y};
  return object;
}

}  // namespace

// The size given here must be that of the struct HostRectData casts to. The definition points at
// the tables above rather than copying them, so they have to exist as long as it does.
OMBRclassDefinition TarvoniRectZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRectZVK", sizeof(HostRectRecord));
  d.properties = gRectProperties;
  d.propertyCount = CountOf(gRectProperties);
  d.methods = gRectMethods;
  d.methodCount = CountOf(gRectMethods);
  return d;
}();

OMBRclassDefinition TarvoniPointZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniPointZVK", sizeof(HostPointRecord));
  d.properties = gPointProperties;
  d.propertyCount = CountOf(gPointProperties);
  d.methods = gPointMethods;
  d.methodCount = CountOf(gPointMethods);
  return d;
}();

// Doesn't check the class: the caller has to pass a rectangle object or nil.
HostRectRecord* HostRectData(HostObject rect) {
  if (!rect) return nullptr;
  return reinterpret_cast<HostRectRecord*>(reinterpret_cast<char*>(rect) +
                                           TarvoniRectZVKClass.dataOffset);
}

HostPointRecord* HostPointData(HostObject point) {
  if (!point) return nullptr;
  return reinterpret_cast<HostPointRecord*>(reinterpret_cast<char*>(point) +
                                            TarvoniPointZVKClass.dataOffset);
}

// This array already has the record's order, so the indexes run straight through.
HostObject RectToHost(const float* r) { return NewRect(r[0], r[1], r[2], r[3]); }
HostObject MakeHostRect(const double* r) { return NewRect(r[0], r[1], r[2], r[3]); }
// Top is at index 1 and bottom at index 3 here, so the two trade places: {10, 20, 110, 70} becomes
// left 10, bottom 70, right 110, top 20.
HostObject MakeHostRect2(const std::int32_t* r) { return NewRect(r[0], r[3], r[2], r[1]); }
HostObject MakeHostRect3(const float* r) { return NewRect(r[0], r[3], r[2], r[1]); }
HostObject MakeHostRect4(const std::int16_t* r) { return NewRect(r[0], r[3], r[2], r[1]); }
HostObject MakeHostPoint(const float* p) { return NewPoint(p[0], p[1]); }
HostObject MakeHostPointFromInts(const std::int32_t* p) { return NewPoint(p[0], p[1]); }

// Nil gives a rectangle of zeros. Each edge is cut on its own, so 10.7 becomes 10 and -0.5 becomes
// 0.
EngineIntRect HostRectToIntRect(HostObject rect) {
  const HostRectRecord* r = HostRectData(rect);
  if (!r) return EngineIntRect{};
  return EngineIntRect{TruncateToInt32(r->left), TruncateToInt32(r->top),
                       TruncateToInt32(r->right), TruncateToInt32(r->bottom)};
}

// The coordinates are narrowed to float and keep their fraction, so 10.75 stays 10.75. Nil gives
// the point 0, 0.
EngineFloatPoint HostPointToFloats(HostObject point) {
  const HostPointRecord* p = HostPointData(point);
  if (!p) return EngineFloatPoint{};
  return EngineFloatPoint{float(p->x), float(p->y)};
}
