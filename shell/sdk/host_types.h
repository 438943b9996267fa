// The host's records as far as the shell plug-in relies on them. A host
// record is a sequence of words; a word is pointer-sized, so records hold
// addresses and numbers alike on every word size.
#pragma once

#include <cstddef>
#include <cstdint>

typedef intptr_t OMBRword;

// A host string: word 1 points to a buffer whose first byte is a length
// byte followed by the text; word 3 is the text's byte length; word 4 its
// encoding. A null string reference is the empty string.
struct OMBRstringStruct {
  OMBRword reserved0;
  unsigned char* buffer;
  OMBRword reserved2;
  OMBRword length;
  OMBRword encoding;

  // Null-safe views: the null string reads as the empty text.
  static size_t Length(const OMBRstringStruct* s);
  static const char* CString(const OMBRstringStruct* s);
  static const unsigned char* PString(const OMBRstringStruct* s);
};

namespace ZJ {
// The host's rectangle: four signed 16-bit fields.
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
}  // namespace ZJ

struct OMBRobjectStruct;
struct OMBRclassRefStruct;
struct OMBRgraphicsStruct;
struct OMBRfontStyle;
struct OMBRwindowStruct;
struct OMBRcontrolInstanceStruct;
struct OMBRsocketStruct;
struct OMBRdbCursorStruct;
struct OMBRsoundStruct;
struct dbDatabase;
struct dbCursor;
typedef int ZJPixelType;
struct OMBRarrayStruct;
struct OMBRobjectArrayStruct;
struct OMBRstringArrayStruct;
struct OMBRintArrayStruct;
struct OMBRmemoryBlockStruct;
struct OMBRfolderItemStruct;
struct OMBRpictureStruct;
struct OMBRpictureDescription;
struct OMBRenum;
struct OMBRstructure;
struct OMBRdbCursorDefinition;
struct OMBRdbTableDefinition;
struct OMBRdbEngineDefinition;
struct OMBRDatabaseConnectionDefinition;
struct OMBRdbDatabaseStruct;
typedef int OMBRArrayType;

// Method record, current form: function, setter, declaration, flags.
struct OMBRmethodDefinition {
  void* function;
  void* setter;
  const char* declaration;
  OMBRword flags;
};

// Method record of hosts before version 5.9: the flags word is missing.
struct OMBRmethodDefinitionV6 {
  void* function;
  void* setter;
  const char* declaration;
};

// Property record: word 4 getter (a function, or -1 for direct reading),
// word 5 setter (0 none, -1 direct writing, or a function), word 6 the byte
// offset of the field for direct access.
struct OMBRproperty {
  OMBRword reserved0;
  const char* name;
  const char* type;
  OMBRword attributes;
  OMBRword getter;
  OMBRword setter;
  OMBRword parameter;
  OMBRword reserved7;
  OMBRword reserved8;
  OMBRword reserved9;
};

// Event record: the declaration and a word the host fills in to name the
// event when asked for an object's handler.
struct OMBRevent {
  const char* declaration;
  OMBRword hostReference;
};

// Class definition record, 25 words.
struct OMBRclassDefinition {
  OMBRword version;                       // 0
  const char* name;                       // 1
  const char* superName;                  // 2
  OMBRword dataSize;                      // 3
  OMBRword dataOffset;                    // 4: filled in by the host
  void* constructor;                      // 5
  void* destructor;                       // 6
  OMBRproperty* properties;               // 7
  OMBRword propertyCount;                 // 8
  OMBRmethodDefinition* methods;          // 9
  OMBRword methodCount;                   // 10
  OMBRevent* events;                      // 11
  OMBRword eventCount;                    // 12
  OMBRword further[7];                    // 13 to 19
  OMBRword flags;                         // 20
  OMBRword shared[4];                     // 21 to 24
};
static_assert(sizeof(OMBRclassDefinition) == 25 * sizeof(OMBRword), "25-word class record");

// Control definition: word 10 method table, 11 its count, 15 the position
// of the plug-in's data inside a control instance.
struct OMBRcontrol {
  OMBRword words0to9[10];
  OMBRmethodDefinition* methods;  // 10
  OMBRword methodCount;           // 11
  OMBRword words12to14[3];
  OMBRword dataOffset;  // 15
  OMBRword further[16];
};

// Module and interface definitions: word 2 method table, word 3 its count.
struct OMBRmoduleDefinition {
  OMBRword words0to1[2];
  OMBRmethodDefinition* methods;
  OMBRword methodCount;
  OMBRword further[8];
};
struct OMBRinterfaceDefinition {
  OMBRword words0to1[2];
  OMBRmethodDefinition* methods;
  OMBRword methodCount;
};

typedef void* (*OMBRResolver)(const char* name);
typedef void (*OMBRBackgroundTaskProc)(void* data);
