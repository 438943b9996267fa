// A minimal stand-in for the host, linked straight into unit tests of the
// shell plug-in's core: strings, class registration, objects, events and
// background tasks, reached through a resolver as the real host does.
#pragma once

#include <functional>
#include <string>

#include "shell/sdk/host_types.h"

namespace fakehost {

// Installs the resolver and runs the plug-in entry (once per process).
void Load();

OMBRstringStruct* NewString(const std::string& bytes, unsigned long encoding = 0x08000100);
std::string Text(const OMBRstringStruct* s);
void Unlock(OMBRstringStruct* s);
// Host strings still alive (locks not given back).
int LiveStrings();

// A Shell object with its constructor run; Destroy runs the destructor.
OMBRobjectStruct* NewShell();
void Destroy(OMBRobjectStruct* object);

// Event handlers for an object: 0 DataAvailable, 1 Completed.
void OnEvent(OMBRobjectStruct* object, int event, std::function<void()> handler);

// Runs every registered background task once; answers how many ran.
int RunBackgroundTasks();
int RegisteredTasks();

}  // namespace fakehost
