// Glue functions that hand their arguments unchanged to a host entry.
#include "shell/sdk/host_entry_call.h"

// Strings and values.
OMBR_FORWARD_VOID(OMBRLockString, "OMBRLockString", (OMBRstringStruct* s), s)
OMBR_FORWARD_VOID(OMBRUnlockString, "OMBRUnlockString", (OMBRstringStruct* s), s)
OMBR_FORWARD_VOID(OMBRLockObject, "OMBRLockObject", (OMBRobjectStruct* o), o)
OMBR_FORWARD_VOID(OMBRUnlockObject, "OMBRUnlockObject", (OMBRobjectStruct* o), o)
OMBR_FORWARD(OMBRstringStruct*, nullptr, OMBRBuildString, "OMBRBuildString",
             (const char* text, int length), text, length)
OMBR_FORWARD(OMBRstringStruct*, nullptr, OMBRBuildString, "OMBRBuildStringWithEncoding",
             (const char* text, int length, unsigned long encoding), text, length, encoding)
OMBR_FORWARD_VOID(OMBRSetStringEncoding, "OMBRSetStringEncoding",
                  (OMBRstringStruct* s, unsigned long encoding), s, encoding)
OMBR_FORWARD(OMBRstringStruct*, nullptr, OMBRConvertString, "OMBRConvertString",
             (OMBRstringStruct* s, unsigned long encoding), s, encoding)
OMBR_FORWARD(unsigned long, 0, OMBRGetStringEncoding, "OMBRGetStringEncoding",
             (OMBRstringStruct* s), s)
OMBR_FORWARD(const unsigned char*, nullptr, OMBRPString, "StringGetPString",
             (OMBRstringStruct* s), s)
OMBR_FORWARD(const char*, nullptr, OMBRCString, "StringGetCString", (OMBRstringStruct* s), s)
OMBR_FORWARD(unsigned long, 0, OMBRstringToOSType, "StringToOSType", (OMBRstringStruct* s), s)
OMBR_FORWARD_VOID(OMBRStripAmpersands, "OMBRStripAmpersands", (OMBRstringStruct** s), s)
OMBR_FORWARD(unsigned long, 0, OMBRGetFontEncoding, "OMBRGetFontEncoding", (const char* font),
             font)
OMBR_FORWARD(unsigned char, 0, OMBRGetVariantStructure, "PluginStructureFromVariant",
             (OMBRobjectStruct* variant, void* buffer, unsigned long size), variant, buffer, size)

// Arrays.
OMBR_FORWARD(OMBRarrayStruct*, nullptr, OMBRCreateArray, "RuntimeArrayCreateSingleDimBoundedArray",
             (OMBRArrayType type, long upperBound), type, upperBound)
OMBR_FORWARD(OMBRobjectStruct*, nullptr, OMBRGetArrayObject, "RuntimeDirectReadObjectArray",
             (OMBRobjectArrayStruct* array, int index), array, index)
OMBR_FORWARD(OMBRstringStruct*, nullptr, OMBRGetArrayString, "RuntimeDirectReadStringArray",
             (OMBRstringArrayStruct* array, int index), array, index)
OMBR_FORWARD(long, 0, OMBRGetArrayInt, "RuntimeDirectReadIntArray",
             (OMBRintArrayStruct* array, int index), array, index)
OMBR_FORWARD_VOID(OMBRGetArrayStructure, "RuntimeDirectReadStructureArray",
                  (OMBRarrayStruct* array, int index, void* out), array, index, out)
OMBR_FORWARD(long, 0, OMBRGetArrayUBound, "RuntimeUBound", (void* array), array)

// Registration and objects.
OMBR_FORWARD_VOID(OMBRRegisterMethod, "PluginRegisterMethod", (OMBRmethodDefinition* m), m)
OMBR_FORWARD_VOID(OMBRRegisterEnum, "PluginRegisterEnum", (OMBRenum* e), e)
OMBR_FORWARD_VOID(OMBRRegisterStructure, "PluginRegisterStructure", (OMBRstructure* s), s)
OMBR_FORWARD_VOID(OMBRRegisterDBCursor, "PluginRegisterDBCursor", (OMBRdbCursorDefinition* d), d)
OMBR_FORWARD_VOID(OMBRRegisterDBTable, "PluginRegisterDBTable", (OMBRdbTableDefinition* d), d)
OMBR_FORWARD_VOID(OMBRRegisterDBEngine, "PluginRegisterDBEngine", (OMBRdbEngineDefinition* d), d)
OMBR_FORWARD_VOID(OMBRRegisterDatabaseConnection, "RegisterDatabaseConnection",
                  (OMBRDatabaseConnectionDefinition* d), d)
OMBR_FORWARD(OMBRobjectStruct*, nullptr, OMBRnewInstance, "PluginNewInstance",
             (const char* className), className)
OMBR_FORWARD(OMBRclassRefStruct*, nullptr, OMBRGetClassRef, "pluginObjectType",
             (const char* className), className)
OMBR_FORWARD(void*, nullptr, OMBRInterfaceRoutine, "GetInterfaceRoutine",
             (OMBRobjectStruct* object, const char* interfaceName, const char* routineName),
             object, interfaceName, routineName)
OMBR_FORWARD(void*, nullptr, OMBRLoadObjectMethod, "OMBRLoadObjectMethod",
             (OMBRobjectStruct* object, const char* name), object, name)
OMBR_FORWARD_VOID(OMBRRaiseException, "RuntimeRaiseException", (OMBRobjectStruct* e), e)
OMBR_FORWARD_VOID(OMBRYieldToZJ, "OMBRYieldToZJ", ())
OMBR_FORWARD(OMBRfolderItemStruct*, nullptr, OMBRGetProjectFolder, "OMBRGetProjectFolder", ())
OMBR_FORWARD_VOID(OMBRMessageBox, "RuntimeMsgBox", (OMBRstringStruct* message), message)

// Memory blocks and folder items.
OMBR_FORWARD(OMBRmemoryBlockStruct*, nullptr, OMBRPtrToMemoryBlock, "PtrToMemoryBlock",
             (void* pointer), pointer)
OMBR_FORWARD(long, 0, OMBRMemoryBlockGetSize, "memoryBlockGetSize",
             (OMBRmemoryBlockStruct* block), block)
OMBR_FORWARD(void*, nullptr, OMBRMemoryBlockGetPtr, "memoryBlockGetPtr",
             (OMBRmemoryBlockStruct* block), block)
OMBR_FORWARD(OMBRmemoryBlockStruct*, nullptr, OMBRNewMemoryBlock, "newMemoryBlock", (int size),
             size)
OMBR_FORWARD(OMBRstringStruct*, nullptr, OMBRpathFromFolderItem, "OMBRpathFromFolderItem",
             (OMBRfolderItemStruct* item), item)
OMBR_FORWARD(OMBRfolderItemStruct*, nullptr, OMBRFolderItemFromPath, "FolderItemFromPath",
             (const char* path), path)

// Pictures.
OMBR_FORWARD(OMBRpictureStruct*, nullptr, OMBRNewPicture, "newPicture",
             (long width, long height, long depth), width, height, depth)
OMBR_FORWARD(long, 0, OMBRLockPictureDescription, "lockPictureDescription",
             (OMBRpictureStruct* picture, OMBRpictureDescription* description), picture,
             description)
OMBR_FORWARD(long, 0, OMBRLockPictureDescription, "OMBRLockPictureDescription",
             (OMBRpictureStruct* picture, OMBRpictureDescription* description, long format),
             picture, description, format)
OMBR_FORWARD_VOID(OMBRUnlockPictureDescription, "unlockPictureDescription",
                  (OMBRpictureStruct* picture), picture)
OMBR_FORWARD_VOID(OMBRPictureClearCache, "OMBRPictureClearCache", (OMBRpictureStruct* picture),
                  picture)
