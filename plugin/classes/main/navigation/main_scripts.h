/*
 * Lists the script methods once, in a macro that takes another macro as its argument. This header
 * expands it to declare the Wrapper_ functions and main_scripts.cpp expands it again to define
 * them. A new method thus needs a row here and an Entry function there.
 */
#pragma once
// The document-script methods of the main document class that change,
// read back and strip scripts, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first column has to be unique because it becomes part of a C++ function name, while host
// names may repeat: GetJavaScriptAction and GetObjJavaScript both appear to the host as
// GetJavaScriptAction, with one and four parameters. A signature must agree with its Entry
// function in the order and width of the parameters, which the C++ compiler does not check.
#define TARVONI_MAIN_SCRIPTS(X)                                                                   \
  X(ChangeJavaScript, "ChangeJavaScript(Handle as integer, Text as string) as Boolean")           \
  X(ChangeJavaScriptAnsi, "ChangeJavaScriptAnsi(Handle as integer, Text as string) as Boolean")   \
  X(ChangeJavaScriptName, "ChangeJavaScriptName(Handle as integer, Text as string) as Boolean")   \
  X(ChangeJavaScriptNameAnsi, "ChangeJavaScriptNameAnsi(Handle as integer, Text as string) as Boolean") \
  X(ChangeJavaScriptAction, "ChangeJavaScriptAction(Handle as integer, Text as string) as Boolean") \
  X(ChangeJavaScriptActionAnsi, "ChangeJavaScriptActionAnsi(Handle as integer, Text as string) as Boolean") \
  X(GetJavaScript, "GetJavaScript(Handle as integer) as string")                                  \
  X(GetJavaScriptName, "GetJavaScriptName(Handle as integer) as string")                          \
  X(GetJavaScriptAction, "GetJavaScriptAction(Handle as integer) as string")                      \
  X(GetJavaScriptEx, "GetJavaScriptEx(Name as string) as string")                                 \
  X(GetObjJavaScript, "GetJavaScriptAction(ObjType as integer, ObjHandle as integer, ActIndex as integer, byref ObjEvent as integer) as string") \
  X(DeleteJavaScripts, "DeleteJavaScripts(DelJavaScriptActions as boolean)")                      \
  X(GetResetAction, "GetResetAction(Handle as UInt32) as TarvoniResetFormActionZVK")              \
  X(GetSubmitAction, "GetSubmitAction(Handle as UInt32) as TarvoniSubmitFormActionZVK")

// Takes the row name and discards the signature.
#define TARVONI_MAIN_DECLARE_SCRIPT_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_SCRIPTS(TARVONI_MAIN_DECLARE_SCRIPT_WRAPPER)
#undef TARVONI_MAIN_DECLARE_SCRIPT_WRAPPER
