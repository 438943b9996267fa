/*
 * Writes a readable record of a method call to a C stream: the method name on one line, then a
 * tab-indented line for each argument. Begin chooses the stream and sets the active flag, and the
 * Log methods do nothing until it has succeeded. Simple values are formatted directly, while
 * strings, pictures, paths and arrays are first read through the host helpers. The array methods
 * share BeginArray, which starts a line that they finish themselves.
 */
#include "host/call_trace.h"

#include <cctype>
#include <cinttypes>

#include "classes/main/main_class.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_pictures.h"
#include "host/host_strings.h"

// Starts null, so calls without a document object leave no trace until a stream is stored here.
std::FILE* ProcessTraceStream = nullptr;

namespace {

// Argument names such as aValue are printed without their leading 'a'.
const char* ArgumentName(const char* name) {
  // Both "aValue" and "Value" print as "Value", while "angle" stays whole because its second
  // letter is lower case. A lone "a" is also kept, since the terminator is not upper case. The
  // cast matters because isupper is undefined for negative char values.
  if (!name) return "";
  if (name[0] == 'a' && std::isupper(static_cast<unsigned char>(name[1]))) return name + 1;
  return name;
}

// Lengths are in UTF-8 bytes. Up to 200 the text is printed whole; above that at most 203 bytes
// are shown, so a 201-byte text still appears in full, followed by the dots and its size.
constexpr std::int64_t kShortStringBytes = 200;
constexpr std::int64_t kLongStringShown = 203;

}  // namespace

bool CallTrace::Begin(const char* method, HostObject document) {
  // Cleared first so that a reused object cannot go on writing to the stream of an earlier call.
  active_ = false;
  stream_ = nullptr;
  if (method && method[0] == '_') ++method;
  std::FILE* stream = ProcessTraceStream;
  // The document's stream replaces the process-wide one even when it is null, so a document
  // without a trace file is not traced at all.
  if (document) stream = DocumentData(document)->traceStream;
  if (!stream) return false;
  active_ = true;
  stream_ = stream;
  std::fprintf(stream_, "%s\n", method ? method : "");
  return true;
}

// Prints the address only; the object behind it is not read.
void CallTrace::LogPointer(const void* value, const char* name) {
  if (!active_) return;
  std::fprintf(stream_, "\t%s: %p\n", ArgumentName(name), value);
}

void CallTrace::LogInt64(std::int64_t value, const char* name) {
  if (!active_) return;
  // The cast matches %lld, since int64_t is plain long on some platforms.
  std::fprintf(stream_, "\t%s: %lld\n", ArgumentName(name), static_cast<long long>(value));
}

void CallTrace::LogUInt64(std::uint64_t value, const char* name) {
  if (!active_) return;
  std::fprintf(stream_, "\t%s: %llu\n", ArgumentName(name), static_cast<unsigned long long>(value));
}

void CallTrace::LogDouble(double value, const char* name) {
  if (!active_) return;
  std::fprintf(stream_, "\t%s: %f\n", ArgumentName(name), value);
}

void CallTrace::LogText(const char* value, const char* name) {
  if (!active_) return;
  std::fprintf(stream_, "\t%s: %s\n", ArgumentName(name), value ? value : "");
}

// The text itself never reaches the stream: a given value prints as "(hidden)" and a null one as
// an empty value.
void CallTrace::LogSecret(HostString value, const char* name) {
  LogText(value ? "(hidden)" : "", name);
}

void CallTrace::LogBool(std::uint8_t value, const char* name) {
  if (!active_) return;
  // Values other than 0 and 1 are printed as signed numbers, so a byte of 255 shows as -1.
  if (value == 1) LogText("true", name);
  else if (value == 0) LogText("false", name);
  else LogInt64(static_cast<std::int8_t>(value), name);
}

void CallTrace::LogEnum(std::int32_t value, const char* symbol, const char* name) {
  if (!active_) return;
  std::fprintf(stream_, "\t%s: %d (%s)\n", ArgumentName(name), value, symbol ? symbol : "");
}

void CallTrace::LogICCType(std::int32_t value, const char* name) {
  if (!active_) return;
  // Any value other than 1, 2 or 3 gets the gray symbol, but the number is printed beside it, so 0
  // and 7 can still be told apart.
  const char* symbol = value == 1 ? "ictRGB" : value == 2 ? "ictCMYK" : value == 3 ? "ictLab" : "ictGray";
  LogEnum(value, symbol, name);
}

void CallTrace::LogBBox(double left, double bottom, double right, double top, const char* name) {
  if (!active_) return;
  // The values are printed in the order left, top, right, bottom, which differs from the parameter
  // order.
  std::fprintf(stream_, "\t%s: (left: %f, top: %f, right: %f, bottom: %f)\n", ArgumentName(name),
               left, top, right, bottom);
}

void CallTrace::LogString(HostString value, const char* name) {
  if (!active_) return;
  HostStringConverter text;
  text.Attach(value);
  std::int64_t length = text.UTF8Length();
  if (length <= kShortStringBytes) {
    std::fprintf(stream_, "\t%s: \"%s\"\n", ArgumentName(name), text.UTF8());
  } else {
    // Long texts are cut so that one line stays short.
    int shown = int(length < kLongStringShown ? length : kLongStringShown);
    // The precision of %.*s must be an int and counts bytes, not characters.
    std::fprintf(stream_, "\t%s: \"%.*s...\" (%lld bytes)\n", ArgumentName(name), shown, text.UTF8(),
                 static_cast<long long>(length));
  }
}

void CallTrace::LogMemoryBlock(HostMemoryBlock value, const char* name) {
  if (!active_) return;
  if (!value) {
    std::fprintf(stream_, "\t%s: nil MemoryBlock\n", ArgumentName(name));
    return;
  }
  std::fprintf(stream_, "\t%s: MemoryBlock %p with %lld bytes.\n", ArgumentName(name),
               static_cast<void*>(value), static_cast<long long>(MemoryBlockSize(value)));
}

void CallTrace::LogPicture(HostPicture value, const char* name) {
  if (!active_) return;
  if (!value) return LogText("nil", name);
  std::fprintf(stream_, "\t%s: %p (%d x %d, %s)\n", ArgumentName(name), static_cast<void*>(value),
               PictureWidth(value), PictureHeight(value),
               PictureHasAlphaChannel(value) ? "with alpha" : "no alpha");
}

void CallTrace::LogFolderItem(HostFolderItem value, const char* name) {
  if (!active_) return;
  if (!value) return LogText("nil", name);
  // The path object stays alive until LogText has written the text obtained from it.
  FolderItemPath path(value);
  LogText(path.GetPath(), name);
}

// Returns true only when a line has been started and left open; the caller must then write the
// elements and the newline. A null array is written as a complete "nil" line and returns false.
bool CallTrace::BeginArray(HostArray value, const char* name) {
  if (!active_) return false;
  if (!value) {
    LogText("nil", name);
    return false;
  }
  std::fprintf(stream_, "\t%s: ", name ? name : "");
  return true;
}

void CallTrace::LogSingleArray(HostArray value, const char* name) {
  if (!active_) return;
  if (!BeginArray(value, name)) return;
  // The result of Count is used as the last index, so 2 prints three elements and -1 prints none,
  // leaving just the name.
  for (std::int64_t i = 0, last = HostSingleArray::Count(value); i <= last; ++i) {
    // Preset so that a defined value is printed even if Get does not fill it in.
    float element = 0;
    HostSingleArray::Get(value, i, &element);
    std::fprintf(stream_, i ? ", %f" : "%f", double(element));
  }
  std::fputc('\n', stream_);
}

void CallTrace::LogDoubleArray(HostArray value, const char* name) {
  if (!active_) return;
  if (!BeginArray(value, name)) return;
  for (std::int64_t i = 0, last = HostDoubleArray::Count(value); i <= last; ++i) {
    double element = 0;
    HostDoubleArray::Get(value, i, &element);
    std::fprintf(stream_, i ? ", %f" : "%f", element);
  }
  std::fputc('\n', stream_);
}

void CallTrace::LogIntegerArray(HostArray value, const char* name) {
  if (!active_) return;
  if (!BeginArray(value, name)) return;
  for (std::int64_t i = 0, last = HostIntegerArray::Count(value); i <= last; ++i)
    std::fprintf(stream_, i ? ", %lld" : "%lld", static_cast<long long>(HostIntegerArray::Value(value, i)));
  std::fputc('\n', stream_);
}

void CallTrace::LogUInt32Array(HostArray value, const char* name) {
  if (!active_) return;
  if (!BeginArray(value, name)) return;
  for (std::int64_t i = 0, last = HostUInt32Array::Count(value); i <= last; ++i) {
    std::uint32_t element = 0;
    HostUInt32Array::Get(value, i, &element);
    std::fprintf(stream_, i ? ", %u" : "%u", element);
  }
  std::fputc('\n', stream_);
}

void CallTrace::LogStringArray(HostArray value, const char* name) {
  if (!active_) return;
  if (!BeginArray(value, name)) return;
  for (std::int64_t i = 0, last = HostStringArray::Count(value); i <= last; ++i) {
    HostString element = HostStringArray::Get(value, i);
    HostStringConverter text;
    text.Attach(element);
    std::fprintf(stream_, i ? ", \"%s\"" : "\"%s\"", text.UTF8());
    // The converter lets go of the string before the reference obtained from Get is unlocked, so
    // it is never attached to a string already given up.
    text.Release();
    host::OMBRUnlockString(element);
  }
  std::fputc('\n', stream_);
}

void CallTrace::LogObjectArray(HostArray value, const char* name) {
  if (!active_) return;
  if (!BeginArray(value, name)) return;
  for (std::int64_t i = 0, last = HostObjectArray::Count(value); i <= last; ++i) {
    HostObject element = HostObjectArray::Get(value, i);
    std::fprintf(stream_, i ? ", %p" : "%p", static_cast<void*>(element));
    // Get hands over a locked object; without this unlock, tracing would keep each element alive.
    host::OMBRUnlockObject(element);
  }
  std::fputc('\n', stream_);
}

void CallTrace::Flush() {
  // Begin clears the stream when tracing is off, so this does nothing then.
  if (stream_) std::fflush(stream_);
}
