// The shell plug-in's binding to its host: the plug-in entry, the resolver,
// and one function per host service. Each function looks its entry point up
// by name on first use, caches the address, and answers a fixed default
// (0, null, false; -1 for background tasks) when the host lacks the entry.
#pragma once

#include <cstdint>

#include "shell/sdk/host_types.h"

extern "C" void OMBRPluginMain(OMBRResolver resolver);

// The host's resolver, set by the plug-in entry.
extern OMBRResolver gResolver;
void* HCallResolver(const char* name);

// Registers the plug-in's classes; called once by the plug-in entry.
void PluginEntry();

// Functions with their own logic.
void* OMBRGetClassData(OMBRobjectStruct* object, const OMBRclassDefinition* definition);
void* OMBRGetControlData(void* instance, const OMBRcontrol* control);
const char* OMBRGetStringContents(OMBRstringStruct* string, size_t* length);
void SetClassConsoleSafe(OMBRclassDefinition* definition);
void SetClassWebOnly(OMBRclassDefinition* definition);
OMBRmethodDefinitionV6* ConvertCurrentMethodsToV6(const OMBRmethodDefinition* methods,
                                                  OMBRword count);
void* OMBRLoadFrameworkMethod(const char* name);
void* OMBRLoadGlobalMethod(void* module, const char* name);
long OMBRRegisterBackgroundTask(OMBRBackgroundTaskProc procedure, long period, void* data);
void OMBRUnregisterBackgroundTask(long id);
double OMBRGetZJVersion();
int OMBRinRuntime();
int OMBRInDebugMode();
OMBRstringStruct* OMBRInterpretConstantValue(OMBRstringStruct* string);
OMBRobjectStruct* OMBRnewInstance(OMBRclassRefStruct* classRef);
OMBRobjectStruct* OMBRnewInstance(const char* className);
void* OMBRGetEventInstance(OMBRobjectStruct* instance, const OMBRevent* event);

// Registration; on hosts before 5.9 the method table is first converted to
// the older 3-word records.
void OMBRRegisterClass(OMBRclassDefinition* definition);
void OMBRRegisterClassExtension(OMBRclassDefinition* definition);
void OMBRRegisterControl(OMBRcontrol* control);
void OMBRRegisterModule(OMBRmoduleDefinition* module);
void OMBRRegisterInterface(OMBRinterfaceDefinition* definition);
void OMBRRegisterMethod(OMBRmethodDefinition* method);
void OMBRRegisterEnum(OMBRenum* definition);
void OMBRRegisterStructure(OMBRstructure* definition);
void OMBRRegisterDBCursor(OMBRdbCursorDefinition* definition);
void OMBRRegisterDBTable(OMBRdbTableDefinition* definition);
void OMBRRegisterDBEngine(OMBRdbEngineDefinition* definition);
void OMBRRegisterDatabaseConnection(OMBRDatabaseConnectionDefinition* definition);

// Strings and values.
void OMBRLockString(OMBRstringStruct* string);
void OMBRUnlockString(OMBRstringStruct* string);
void OMBRLockObject(OMBRobjectStruct* object);
void OMBRUnlockObject(OMBRobjectStruct* object);
OMBRstringStruct* OMBRBuildString(const char* text, int length);
OMBRstringStruct* OMBRBuildString(const char* text, int length, unsigned long encoding);
void OMBRSetStringEncoding(OMBRstringStruct* string, unsigned long encoding);
OMBRstringStruct* OMBRConvertString(OMBRstringStruct* string, unsigned long encoding);
unsigned long OMBRGetStringEncoding(OMBRstringStruct* string);
const unsigned char* OMBRPString(OMBRstringStruct* string);
const char* OMBRCString(OMBRstringStruct* string);
unsigned long OMBRstringToOSType(OMBRstringStruct* string);
void OMBRStripAmpersands(OMBRstringStruct** string);
unsigned long OMBRGetFontEncoding(const char* fontName);
unsigned char OMBRGetVariantStructure(OMBRobjectStruct* variant, void* buffer,
                                      unsigned long size);

// Arrays.
OMBRarrayStruct* OMBRCreateArray(OMBRArrayType type, long upperBound);
OMBRobjectStruct* OMBRGetArrayObject(OMBRobjectArrayStruct* array, int index);
OMBRstringStruct* OMBRGetArrayString(OMBRstringArrayStruct* array, int index);
long OMBRGetArrayInt(OMBRintArrayStruct* array, int index);
void OMBRGetArrayStructure(OMBRarrayStruct* array, int index, void* out);
long OMBRGetArrayUBound(void* array);

#define OMBR_ARRAY_FAMILY(T)                                          \
  void OMBRSetArrayValue(OMBRarrayStruct* array, long index, T value); \
  void OMBRGetArrayValue(OMBRarrayStruct* array, long index, T* out);  \
  void OMBRInsertArrayValue(OMBRarrayStruct* array, long index, T value);
OMBR_ARRAY_FAMILY(OMBRobjectStruct*)
OMBR_ARRAY_FAMILY(OMBRstringStruct*)
OMBR_ARRAY_FAMILY(double)
OMBR_ARRAY_FAMILY(float)
OMBR_ARRAY_FAMILY(unsigned char)
OMBR_ARRAY_FAMILY(unsigned short)
OMBR_ARRAY_FAMILY(unsigned long)
OMBR_ARRAY_FAMILY(unsigned long long)
OMBR_ARRAY_FAMILY(char)
OMBR_ARRAY_FAMILY(short)
OMBR_ARRAY_FAMILY(long)
OMBR_ARRAY_FAMILY(long long)
#undef OMBR_ARRAY_FAMILY

// Property access.
#define OMBR_SET_PROP(T) \
  unsigned char OMBRSetPropValue(OMBRobjectStruct* object, const char* name, T value);
#define OMBR_GET_PROP(T) \
  unsigned char OMBRGetPropValue(OMBRobjectStruct* object, const char* name, T* out);
OMBR_SET_PROP(const unsigned char*)
OMBR_SET_PROP(const wchar_t*)
OMBR_SET_PROP(const char*)
OMBR_SET_PROP(void*)
OMBR_SET_PROP(float)
OMBR_SET_PROP(unsigned char)
OMBR_SET_PROP(char)
OMBR_SET_PROP(unsigned short)
OMBR_SET_PROP(short)
OMBR_SET_PROP(long long)
OMBR_SET_PROP(unsigned long long)
OMBR_SET_PROP(unsigned long)
OMBR_SET_PROP(OMBRobjectStruct*)
OMBR_SET_PROP(double)
OMBR_SET_PROP(OMBRstringStruct*)
OMBR_SET_PROP(long)
OMBR_GET_PROP(float)
OMBR_GET_PROP(unsigned char)
OMBR_GET_PROP(char)
OMBR_GET_PROP(short)
OMBR_GET_PROP(unsigned short)
OMBR_GET_PROP(unsigned long)
OMBR_GET_PROP(unsigned long long)
OMBR_GET_PROP(long long)
OMBR_GET_PROP(const unsigned char*)
OMBR_GET_PROP(const wchar_t*)
OMBR_GET_PROP(const char*)
OMBR_GET_PROP(void*)
OMBR_GET_PROP(OMBRobjectStruct*)
OMBR_GET_PROP(double)
OMBR_GET_PROP(OMBRstringStruct*)
OMBR_GET_PROP(long)
#undef OMBR_SET_PROP
#undef OMBR_GET_PROP

// Variants.
OMBRobjectStruct* OMBRNewVariantCurrency(long long value);
OMBRobjectStruct* OMBRNewVariantSingle(float value);
OMBRobjectStruct* OMBRNewVariantUInt64(unsigned long long value);
OMBRobjectStruct* OMBRNewVariantInt64(long long value);
OMBRobjectStruct* OMBRNewVariantUInt32(unsigned long value);
OMBRobjectStruct* OMBRNewVariantColor(long value);
OMBRobjectStruct* OMBRNewVariantBoolean(unsigned char value);
OMBRobjectStruct* OMBRNewVariantDouble(double value);
OMBRobjectStruct* OMBRNewVariantInteger(long value);
OMBRobjectStruct* OMBRNewVariantOSType(unsigned long value);
OMBRobjectStruct* OMBRNewVariantPString(const unsigned char* value);
OMBRobjectStruct* OMBRNewVariantWString(const wchar_t* value);
OMBRobjectStruct* OMBRNewVariantCString(const char* value);
OMBRobjectStruct* OMBRNewVariantPtr(void* value);
OMBRobjectStruct* OMBRNewVariantStructure(const void* value, unsigned long size);
OMBRobjectStruct* OMBRNewVariantString(OMBRstringStruct* value);

// Objects and the runtime.
OMBRclassRefStruct* OMBRGetClassRef(const char* className);
void* OMBRInterfaceRoutine(OMBRobjectStruct* object, const char* interfaceName,
                           const char* routineName);
void* OMBRLoadObjectMethod(OMBRobjectStruct* object, const char* name);
void OMBRRaiseException(OMBRobjectStruct* exception);
void OMBRYieldToZJ();
OMBRfolderItemStruct* OMBRGetProjectFolder();
void OMBRMessageBox(OMBRstringStruct* message);

// Memory blocks and folder items.
OMBRmemoryBlockStruct* OMBRPtrToMemoryBlock(void* pointer);
long OMBRMemoryBlockGetSize(OMBRmemoryBlockStruct* block);
void* OMBRMemoryBlockGetPtr(OMBRmemoryBlockStruct* block);
OMBRmemoryBlockStruct* OMBRNewMemoryBlock(int size);
OMBRstringStruct* OMBRpathFromFolderItem(OMBRfolderItemStruct* item);
OMBRfolderItemStruct* OMBRFolderItemFromPath(const char* path);

// Pictures.
OMBRpictureStruct* OMBRNewPicture(long width, long height, long depth);
long OMBRLockPictureDescription(OMBRpictureStruct* picture, OMBRpictureDescription* description);
long OMBRLockPictureDescription(OMBRpictureStruct* picture, OMBRpictureDescription* description,
                                long format);
void OMBRUnlockPictureDescription(OMBRpictureStruct* picture);
void OMBRPictureClearCache(OMBRpictureStruct* picture);
