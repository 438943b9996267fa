#pragma once
// Exceptions of the host language raised by the plug-in. Each function
// hands the exception to the host as the pending exception of the running
// call and returns; the caller then returns a neutral result.

#include <cstdint>

#include "host/host_types.h"

void RaiseHostException(const char* className, const char* message);
void RaiseHostExceptionText(const char* className, const char* message, std::int32_t errorNumber);
void RaiseHostExceptionString(const char* className, HostString message, std::int32_t errorNumber);
void RaiseHostExceptionJoined(const char* className, HostString first, HostString second,
                              HostString third);
void RaiseHostExceptionTexts(const char* className, const char* first, const char* second,
                             const char* third, std::uint32_t encoding);
// Raises "OutOfBoundsException" for a value outside minimum..maximum - 1.
void RaiseOutOfBoundsException(std::int64_t value, std::int64_t minimum, std::int64_t maximum,
                               const char* parameterName, const char* methodName);
