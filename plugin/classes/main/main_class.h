#pragma once
// The main document class and its instance data.

#include <cstdio>

#include "host/class_definition.h"
#include "host/host_types.h"

// The instance data of a TarvoniZVK object, zero-filled by the host.
struct DocumentInstanceData {
  void* engine;                 // the engine object; property Handle
  bool validateTextEncodings;   // refuse text without a known encoding
  std::FILE* traceStream;       // open trace stream; property TraceHandle
  HostFolderItem traceFile;     // the trace file, locked while open
  bool lastTextWide;            // the last text output was UTF-16
};

extern OMBRclassDefinition TarvoniZVKClass;

// Opens (folder item) or closes (nil) the object's trace file; the file
// opened last is also the trace of calls without a document object.
void TraceFileSetter(HostObject object, HostWord index, HostFolderItem item);
// Create and own the engine object of a document object.
void PDFConstructor(HostObject object);
void PDFDestructor(HostObject object);

// The document object constructed most recently (cleared when it goes),
// and whether any was ever constructed.
extern HostObject LastDocumentObject;
extern bool DocumentObjectConstructed;

// The instance data of a main-class object; null for nil.
DocumentInstanceData* DocumentData(HostObject object);

// The event entries of the main class, in table order.
enum MainClassEvent : int {
  kEventEnumHostFont, kEventError, kEventPageBreak, kEventInitProgress, kEventProgress,
  kEventEnumDocFont, kEventEnumHostFontEx, kEventOnFontNotFound, kEventOnReplaceICCProfile,
  kEventRasterShowText, kMainClassEventCount
};
OMBRevent* MainClassEventEntry(MainClassEvent event);
