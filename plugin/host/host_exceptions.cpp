/*
 * Raises host exceptions by turning the message into one host string, creating the exception
 * object and handing it to the host. The variants that take C text or several pieces all end in
 * RaiseHostExceptionString, which alone handles the exception object. Strings made along the way
 * are unlocked by the function that made them, after the raise; strings passed in are left to the
 * caller.
 */
#include "host/host_exceptions.h"

#include <cstdio>
#include <cstring>

#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"

void RaiseHostExceptionString(const char* className, HostString message, std::int32_t errorNumber) {
  HostObject exception = host::PluginNewInstance(className);
  // A class the host cannot instantiate falls back to the general one, keeping message and number;
  // if that fails too, nothing is raised.
  if (!exception) exception = host::PluginNewInstance("RuntimeException");
  if (!exception) return;
  host::OMBRSetPropValueString(exception, "Message", message);
  host::OMBRSetPropValueInteger(exception, "ErrorNumber", errorNumber);
  host::RuntimeRaiseException(exception);
  host::OMBRUnlockObject(exception);
}

void RaiseHostExceptionText(const char* className, const char* message, std::int32_t errorNumber) {
  HostString text = nullptr;
  // Without a string from the host the exception is raised without a message.
  if (message) text = BuildHostStringQuietly(message, std::int64_t(std::strlen(message)), HostEncoding::ASCII);
  RaiseHostExceptionString(className, text, errorNumber);
  host::OMBRUnlockString(text);
}

void RaiseHostException(const char* className, const char* message) {
  RaiseHostExceptionText(className, message, 0);
}

void RaiseHostExceptionJoined(const char* className, HostString first, HostString second,
                              HostString third) {
  // Two strings are joined at a time, so three pieces need an intermediate result, which is
  // unlocked along with the final one.
  HostString firstTwo = host::RuntimeAddString(first, second);
  HostString joined = host::RuntimeAddString(firstTwo, third);
  RaiseHostExceptionString(className, joined, 0);
  host::OMBRUnlockString(joined);
  host::OMBRUnlockString(firstTwo);
}

void RaiseHostExceptionTexts(const char* className, const char* first, const char* second,
                             const char* third, std::uint32_t encoding) {
  auto build = [&](const char* text) {
    return text ? BuildHostStringQuietly(text, std::int64_t(std::strlen(text)), encoding) : nullptr;
  };
  HostString a = build(first), b = build(second), c = build(third);
  RaiseHostExceptionJoined(className, a, b, c);
  host::OMBRUnlockString(a);
  host::OMBRUnlockString(b);
  host::OMBRUnlockString(c);
}

void RaiseOutOfBoundsException(std::int64_t value, std::int64_t minimum, std::int64_t maximum,
                               const char* parameterName, const char* methodName) {
  if (!parameterName) parameterName = "?";
  if (!methodName) methodName = "";
  // The 200 spare bytes cover the fixed wording, three numbers of up to 20 characters each and the
  // terminator.
  std::size_t size = std::strlen(parameterName) + std::strlen(methodName) + 200;
  auto* message = static_cast<char*>(PluginAlloc(std::int64_t(size)));
  if (!message) {
    RaiseHostException("OutOfBoundsException", "Out of Bounds");
    return;
  }
  // The value must already be out of range: for 0 to 10 exclusive, 10 reads "too big" and -1 "too
  // small".
  const char* format = value >= minimum
                           ? "Parameter %s %s%s is too big. Range is %lld to %lld, but value is %lld."
                           : "Parameter %s %s%s is too small. Range is %lld to %lld, but value is %lld.";
  // The maximum is exclusive, so 10 prints as 9; subtracting unsigned avoids signed overflow at
  // the lowest 64-bit value.
  std::snprintf(message, size, format, parameterName, *methodName ? "to method " : "", methodName,
                static_cast<long long>(minimum), static_cast<long long>(static_cast<std::uint64_t>(maximum) - 1u),
                static_cast<long long>(value));
  RaiseHostException("OutOfBoundsException", message);
  PluginFree(message);
}
