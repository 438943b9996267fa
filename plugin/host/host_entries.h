#pragma once
// The plug-in's layer of host entry points: one function per host entry,
// named after it. Each looks its host function up by name on first use,
// keeps it in a cache cell and calls it; when the host lacks the entry the
// function returns a fixed default (0, null or false) and asks again on the
// next call.

#include <cstdint>

#include "host/class_definition.h"
#include "host/host_types.h"

namespace host {

// Registration and background tasks.
void PluginRegisterClass(OMBRclassDefinition* definition);
HostWord PluginRegisterBackgroundTask(void (*procedure)(void*), HostWord period, void* data);
void PluginUnregisterBackgroundTask(HostWord id);

// Objects and references.
void OMBRLockObject(HostObject object);
void OMBRUnlockObject(HostObject object);
HostObject PluginNewInstance(const char* className);
void* pluginObjectType(const char* className);
HostObject CreateInstance(void* classRef);
bool RuntimeObjectIsa(HostObject object, void* classRef);
void* OMBRLoadObjectMethod(HostObject object, const char* declaration);
void* OMBRLoadGlobalMethod(const char* declaration);
bool OMBRinRuntime();
bool OMBRInDebugMode();

// Events: the handler the object's class implements for an event entry.
void* GetEventInstance(HostObject object, OMBRevent* event);

// Strings.
std::uint32_t OMBRGetStringEncoding(HostString string);
HostString OMBRConvertString(HostString string, std::uint32_t encoding);
void OMBRSetStringEncoding(HostString string, std::uint32_t encoding);
bool PluginGetStringData(HostString string, std::uint32_t encoding, HostStringData* data);
void PluginDisposeStringData(HostStringData* data);
HostString OMBRBuildString(const char* text, int length);
HostString OMBRBuildStringWithEncoding(const char* text, int length, std::uint32_t encoding);
void OMBRLockString(HostString string);
void OMBRUnlockString(HostString string);
HostString RuntimeAddString(HostString first, HostString second);
int RuntimeStringCompare(HostString first, HostString second);
// The string's text; its byte length through the output when asked for.
const char* StringGetCString(HostString string, std::int64_t* length);
// Host text from bytes in the named charset ("UTF-8", "windows-1252"...).
HostString PluginBuildText(const char* text, int length, const char* charset);

// Properties; each returns true when the property exists and was read or written.
bool OMBRGetPropValueBool(HostObject object, const char* name, bool* value);
bool OMBRGetPropValueInteger(HostObject object, const char* name, std::int32_t* value);
bool OMBRGetPropValueDouble(HostObject object, const char* name, double* value);
bool OMBRGetPropValueString(HostObject object, const char* name, HostString* value);
bool OMBRGetPropValueObject(HostObject object, const char* name, HostObject* value);
bool OMBRSetPropValueString(HostObject object, const char* name, HostString value);
bool OMBRSetPropValueInteger(HostObject object, const char* name, std::int32_t value);
bool OMBRSetPropValueDouble(HostObject object, const char* name, double value);
bool OMBRSetPropValueBoolean(HostObject object, const char* name, bool value);
bool OMBRSetPropValueObject(HostObject object, const char* name, HostObject value);

// Arrays.
HostWord RuntimeUBound(HostArray array);
HostArray RuntimeArrayCreateSingleDimBoundedArray(int elementType, HostWord upperBound);
HostString RuntimeDirectReadStringArray(HostArray array, HostWord index);
HostObject RuntimeDirectReadObjectArray(HostArray array, HostWord index);
std::int32_t RuntimeDirectReadIntArray(HostArray array, HostWord index);
// Element procedures, two steps each: the entry gives the operation for
// the array, which is then called. Results are 0 when nothing was called.
int PluginIntegerArrayInsertProc(HostArray array, HostWord index, std::int32_t value);
int PluginUInt32ArrayInsertProc(HostArray array, HostWord index, std::uint32_t value);
int PluginStringArrayInsertProc(HostArray array, HostWord index, HostString value);
int PluginObjectArrayInsertProc(HostArray array, HostWord index, HostObject value);
int PluginIntegerArrayGetProc(HostArray array, HostWord index, std::int32_t* value);
int PluginUInt32ArrayGetProc(HostArray array, HostWord index, std::uint32_t* value);
int PluginSingleArrayGetProc(HostArray array, HostWord index, float* value);
int PluginDoubleArrayGetProc(HostArray array, HostWord index, double* value);
int PluginStringArrayGetProc(HostArray array, HostWord index, HostString* value);
int PluginObjectArrayGetProc(HostArray array, HostWord index, HostObject* value);
int PluginSingleArraySetProc(HostArray array, HostWord index, float value);
int PluginDoubleArraySetProc(HostArray array, HostWord index, double value);
int PluginObjectArraySetProc(HostArray array, HostWord index, HostObject value);

// Pictures and drawing.
HostPicture newPicture(HostWord width, HostWord height, HostWord depth);
// A new picture holding a copy of the rows (pixel type 1: 24-bit RGB).
HostPicture OMBRBuildPictureFromBuffer(HostWord width, HostWord height, HostWord pixelType, const void* buffer,
                                       HostWord rowBytes);
HostPicture OMBRGetPictureMask(HostPicture picture, bool create);
void OMBRPictureClearCache(HostPicture picture);
// Draws a picture into a host graphics object within a host rectangle.
void OMBRDrawPicturePrimitive(HostGraphics graphics, HostPicture picture, const void* rect, int flags);
bool lockPictureDescription(HostPicture picture, HostPictureDescription* description);
bool OMBRLockPictureDescription(HostPicture picture, HostPictureDescription* description,
                                HostWord kind);
void unlockPictureDescription(HostPicture picture);
HostGraphics pluginPictureGraphicsGetter(HostPicture picture);
int PluginPictureGetType(HostPicture picture);

// Memory blocks and folder items.
HostMemoryBlock newMemoryBlock(int size);
void* memoryBlockGetPtr(HostMemoryBlock block);
HostWord memoryBlockGetSize(HostMemoryBlock block);
HostMemoryBlock PtrToMemoryBlock(void* pointer);
HostString OMBRpathFromFolderItem(HostFolderItem item);

// Exceptions and yielding.
void RuntimeRaiseException(HostObject exception);
void OMBRYieldToZJ();

// Properties of the other value types; Color, Currency and UInteger fall
// back to the Int, Int64 and UInt32 entries.
bool OMBRGetPropValueInt(HostObject object, const char* name, std::int32_t* value);
bool OMBRGetPropValueInt64(HostObject object, const char* name, std::int64_t* value);
bool OMBRGetPropValueUInt64(HostObject object, const char* name, std::uint64_t* value);
bool OMBRGetPropValueUInt32(HostObject object, const char* name, std::uint32_t* value);
bool OMBRGetPropValueUInt16(HostObject object, const char* name, std::uint16_t* value);
bool OMBRGetPropValueInt16(HostObject object, const char* name, std::int16_t* value);
bool OMBRGetPropValueInt8(HostObject object, const char* name, std::int8_t* value);
bool OMBRGetPropValueSingle(HostObject object, const char* name, float* value);
bool OMBRGetPropValueColor(HostObject object, const char* name, std::int32_t* value);
bool OMBRGetPropValueCurrency(HostObject object, const char* name, std::int64_t* value);
bool OMBRGetPropValueUInteger(HostObject object, const char* name, std::uint32_t* value);
bool OMBRSetPropValueInt(HostObject object, const char* name, std::int32_t value);
bool OMBRSetPropValueInt64(HostObject object, const char* name, std::int64_t value);
bool OMBRSetPropValueUInt64(HostObject object, const char* name, std::uint64_t value);
bool OMBRSetPropValueUInt32(HostObject object, const char* name, std::uint32_t value);
bool OMBRSetPropValueUInt16(HostObject object, const char* name, std::uint16_t value);
bool OMBRSetPropValueInt16(HostObject object, const char* name, std::int16_t value);
bool OMBRSetPropValueInt8(HostObject object, const char* name, std::int8_t value);
bool OMBRSetPropValueColor(HostObject object, const char* name, std::int32_t value);
bool OMBRSetPropValueCurrency(HostObject object, const char* name, std::int64_t value);
bool OMBRSetPropValueUInteger(HostObject object, const char* name, std::uint32_t value);

// Variants.
HostObject IntegerToVariant(std::int32_t value);
HostObject StringToVariant(HostString value);
HostObject PtrToVariant(void* value);
HostObject Int32ToVariant(std::int32_t value);
HostObject UInt32ToVariant(std::uint32_t value);
HostObject Int64ToVariant(std::int64_t value);
HostObject UInt64ToVariant(std::uint64_t value);
HostObject SingleToVariant(float value);
HostObject DoubleToVariant(double value);
HostObject BooleanToVariant(bool value);

// Forgets every resolved entry, as at load. For tests that change which
// entries the host offers.
void ResetEntryCells();

}  // namespace host
