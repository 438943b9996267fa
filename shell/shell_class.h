// The host class Shell: runs a command line through a Unix shell
// synchronously, asynchronously (polled by a host background task) or on a
// pseudo-terminal, collects its output and reports its exit code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/sdk/host_types.h"

// Modes of a Shell object.
constexpr int32_t kShellSynchronous = 0;
constexpr int32_t kShellAsynchronous = 1;
constexpr int32_t kShellInteractive = 2;

// The plug-in's data inside each host Shell object. The host reads and
// writes the direct properties at these fields' offsets.
struct ShellData {
  int32_t ErrorCode;
  int32_t TimeOut;
  int32_t Mode;
  uint8_t IsRunning;
  int32_t outputFD;
  unsigned char* outputBuffer;
  uint32_t outputLength;
  int32_t backgroundTask;
  OMBRstringStruct* Arguments;
  OMBRstringStruct* Backend;
  int32_t PID;
};

extern OMBRclassDefinition ShellClass;
extern OMBRclassDefinition ShellNotRunningException;
extern OMBRclassDefinition ShellNotAvailableException;
extern OMBRevent ShellEvents[2];

ShellData* GetShellData(OMBRobjectStruct* object);

// Class members as the host calls them.
void ShellConstructor(OMBRobjectStruct* object);
void ShellDestructor(OMBRobjectStruct* object);
OMBRstringStruct* ResultGetter(OMBRobjectStruct* object, OMBRword parameter);
void ModeSetter(OMBRobjectStruct* object, OMBRword parameter, int32_t value);
void ExecuteCommand(OMBRobjectStruct* object, OMBRstringStruct* command);
void ExecuteWithParameters(OMBRobjectStruct* object, OMBRstringStruct* command,
                           OMBRstringStruct* parameters);
OMBRstringStruct* ReadAll(OMBRobjectStruct* object);
void Write(OMBRobjectStruct* object, OMBRstringStruct* text);
void WriteLine(OMBRobjectStruct* object, OMBRstringStruct* text);
void Kill(OMBRobjectStruct* object);

// Process control (running, polling and finishing a child).
int ExecuteUnix(OMBRobjectStruct* object, OMBRstringStruct* command);
void ShellPeriodicUpdate(OMBRobjectStruct* object);
void FinishShell(OMBRobjectStruct* object, bool kill);
// Sends bytes to the attached child; nothing without one.
void WriteToChild(ShellData* data, const char* bytes, size_t n);

// Raises DataAvailable (0) or Completed (1) when the object has a handler.
void RaiseShellEvent(OMBRobjectStruct* object, int event);
