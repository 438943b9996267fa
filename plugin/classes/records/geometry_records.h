#pragma once
// Rectangle and point records: their instance data and the converters
// between them and the engine's rectangle and point layouts.

#include <cstdint>

#include "host/host_types.h"

// Instance data of TarvoniRectZVK: the order of a PDF rectangle.
struct HostRectRecord {
  double left, bottom, right, top;
};
// Instance data of TarvoniPointZVK.
struct HostPointRecord {
  double x, y;
};
// The engine's integer rectangle, corners in the order Left, Top, Right, Bottom.
struct EngineIntRect {
  std::int32_t left, top, right, bottom;
};
struct EngineFloatPoint {
  float x, y;
};

// The records inside host objects; null for nil.
HostRectRecord* HostRectData(HostObject rect);
HostPointRecord* HostPointData(HostObject point);

// New host objects from engine records (null when the host makes none).
// Float rectangle: Left, Bottom, Right, Top.
HostObject RectToHost(const float* rect);
// Double rectangle: Left, Bottom, Right, Top.
HostObject MakeHostRect(const double* rect);
// Integer rectangle: Left, Top, Right, Bottom.
HostObject MakeHostRect2(const std::int32_t* rect);
// Top-down float rectangle: Left, Top, Right, Bottom.
HostObject MakeHostRect3(const float* rect);
// 16-bit rectangle: Left, Top, Right, Bottom.
HostObject MakeHostRect4(const std::int16_t* rect);
HostObject MakeHostPoint(const float* point);
HostObject MakeHostPointFromInts(const std::int32_t* point);

// Host records to engine layouts; values are truncated toward zero.
EngineIntRect HostRectToIntRect(HostObject rect);
EngineFloatPoint HostPointToFloats(HostObject point);
