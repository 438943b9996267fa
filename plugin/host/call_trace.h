#pragma once
// The call trace: when a document object has a trace file, every method
// call writes its name and one line per argument to it.

#include <cstdint>
#include <cstdio>

#include "host/host_types.h"

// The trace stream opened most recently through any TraceFile property;
// used by calls without a document object.
extern std::FILE* ProcessTraceStream;

class CallTrace {
 public:
  // Starts a record for a method; true when a trace stream is active. The
  // stream is the document object's own, or the process-wide one when no
  // object is given.
  bool Begin(const char* method, HostObject document);
  bool active() const { return active_; }

  void LogPointer(const void* value, const char* name);
  void LogHandle(const void* value, const char* name) { LogPointer(value, name); }
  void LogFont(const void* value, const char* name) { LogPointer(value, name); }
  void LogInt64(std::int64_t value, const char* name);
  void LogUInt64(std::uint64_t value, const char* name);
  void LogDouble(double value, const char* name);
  void LogText(const char* value, const char* name);
  void LogBool(std::uint8_t value, const char* name);
  void LogEnum(std::int32_t value, const char* symbol, const char* name);
  void LogICCType(std::int32_t value, const char* name);
  void LogBBox(double left, double bottom, double right, double top, const char* name);
  void LogString(HostString value, const char* name);
  // A password or other secret: only whether one was given is traced. Trace
  // files are plain text kept beside the documents and handed on with bug
  // reports; a password in them would open the very files it protects.
  void LogSecret(HostString value, const char* name);
  void LogMemoryBlock(HostMemoryBlock value, const char* name);
  void LogPicture(HostPicture value, const char* name);
  void LogFolderItem(HostFolderItem value, const char* name);
  void LogSingleArray(HostArray value, const char* name);
  void LogDoubleArray(HostArray value, const char* name);
  void LogIntegerArray(HostArray value, const char* name);
  void LogUInt32Array(HostArray value, const char* name);
  void LogStringArray(HostArray value, const char* name);
  void LogObjectArray(HostArray value, const char* name);
  void Flush();

 private:
  bool BeginArray(HostArray value, const char* name);
  bool active_ = false;
  std::FILE* stream_ = nullptr;
};
