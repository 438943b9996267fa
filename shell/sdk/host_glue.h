// The shell plug-in's binding to its host: the plug-in entry, the resolver,
// and one function per host service. Each function looks its entry point up
// by name on first use, caches the address, and answers a fixed default
// (0, null, false; -1 for background tasks) when the host lacks the entry.
#pragma once

#include <cstdint>

#include "shell/sdk/host_types.h"

// Declares the plug-in's calls into its host. Control comes in through OMBRPluginMain, which the
// extern "C" linkage leaves under its plain name for the host to find. The resolver it receives
// has to be in gResolver before the first glue call, because that call looks up its entry through
// it; PluginEntry then registers the classes. From there the plug-in calls the functions below,
// many of which only forward to one host entry. A default answer looks like a real one, so callers
// must treat null or 0 as a possible missing service.
extern "C" void OMBRPluginMain(OMBRResolver resolver);

// The host's resolver, set by the plug-in entry.
extern OMBRResolver gResolver;
// Looks one host entry up by name. The result carries no signature, so the caller has to cast it
// to the entry's exact return and parameter types; a wrong cast compiles and then corrupts the
// call.
void* HCallResolver(const char* name);

// Registers the plug-in's classes; called once by the plug-in entry.
void PluginEntry();

// Functions with their own logic.
void* OMBRGetClassData(OMBRobjectStruct* object, const OMBRclassDefinition* definition);
// The instance is a plain void pointer, unlike the typed object that OMBRGetClassData takes, so
// the compiler accepts a pointer to anything here.
void* OMBRGetControlData(void* instance, const OMBRcontrol* control);
// The size comes back through length, so text with embedded zero bytes can be handled in full;
// scanning for a terminator would stop at the first one.
const char* OMBRGetStringContents(OMBRstringStruct* string, size_t* length);
// Works on the caller's own record through its address. Passing the record itself instead of its
// address picks the by-value overload declared further down.
void SetClassConsoleSafe(OMBRclassDefinition* definition);
void SetClassWebOnly(OMBRclassDefinition* definition);
// The source table is const and stays as it is; the older records come back in a separate table.
// The count is in records, not words: 4 methods give 4 records of 3 words each, 12 words in all.
OMBRmethodDefinitionV6* ConvertCurrentMethodsToV6(const OMBRmethodDefinition* methods,
                                                  OMBRword count);
// The address comes back untyped, so cast it to the method's exact signature and test it for null
// before calling.
void* OMBRLoadFrameworkMethod(const char* name);
void* OMBRLoadGlobalMethod(void* module, const char* name);
// Compare the result with -1, not 0, to see whether the task was registered, and keep the id for
// OMBRUnregisterBackgroundTask. The data argument is a bare pointer, so what it points to must
// stay alive as long as the procedure may still use it.
long OMBRRegisterBackgroundTask(OMBRBackgroundTaskProc procedure, long period, void* data);
void OMBRUnregisterBackgroundTask(long id);
// The default of 0 compares below every real version, so a test such as version < 5.9 also treats
// a host without this entry as an old one.
double OMBRGetZJVersion();
// A 0 means either "no" or that the host cannot tell; the same holds for OMBRInDebugMode.
int OMBRinRuntime();
int OMBRInDebugMode();
OMBRstringStruct* OMBRInterpretConstantValue(OMBRstringStruct* string);
// Takes a class reference such as OMBRGetClassRef returns. A bare nullptr argument does not
// compile, as it fits both this overload and the one taking a name.
OMBRobjectStruct* OMBRnewInstance(OMBRclassRefStruct* classRef);
// Goes straight to the host by class name, with no reference needed first. Test the result for
// null before using the object.
OMBRobjectStruct* OMBRnewInstance(const char* className);
void* OMBRGetEventInstance(OMBRobjectStruct* instance, const OMBRevent* event);

// Registration; on hosts before 5.9 the method table is first converted to
// the older 3-word records.
void OMBRRegisterClass(OMBRclassDefinition* definition);
void OMBRRegisterClassExtension(OMBRclassDefinition* definition);
void OMBRRegisterControl(OMBRcontrol* control);
void OMBRRegisterModule(OMBRmoduleDefinition* module);
void OMBRRegisterInterface(OMBRinterfaceDefinition* definition);
// No conversion to 3-word records happens here or in the registrations below: each hands its
// pointer straight to the host. They return nothing, so a host without the entry skips the
// registration silently.
void OMBRRegisterMethod(OMBRmethodDefinition* method);
void OMBRRegisterEnum(OMBRenum* definition);
void OMBRRegisterStructure(OMBRstructure* definition);
void OMBRRegisterDBCursor(OMBRdbCursorDefinition* definition);
void OMBRRegisterDBTable(OMBRdbTableDefinition* definition);
void OMBRRegisterDBEngine(OMBRdbEngineDefinition* definition);
void OMBRRegisterDatabaseConnection(OMBRDatabaseConnectionDefinition* definition);

// Strings and values.
void OMBRLockString(OMBRstringStruct* string);
// The glue keeps no count of locks, so balancing each OMBRLockString with an unlock is up to the
// caller. The same goes for the object pair below.
void OMBRUnlockString(OMBRstringStruct* string);
void OMBRLockObject(OMBRobjectStruct* object);
void OMBRUnlockObject(OMBRobjectStruct* object);
OMBRstringStruct* OMBRBuildString(const char* text, int length);
// This overload uses a different host entry, OMBRBuildStringWithEncoding, so it can answer null on
// a host where the two-argument form works.
OMBRstringStruct* OMBRBuildString(const char* text, int length, unsigned long encoding);
void OMBRSetStringEncoding(OMBRstringStruct* string, unsigned long encoding);
// Unlike OMBRSetStringEncoding, which returns nothing, this hands back a string; go on with the
// result, after a null check, rather than with the argument.
OMBRstringStruct* OMBRConvertString(OMBRstringStruct* string, unsigned long encoding);
unsigned long OMBRGetStringEncoding(OMBRstringStruct* string);
const unsigned char* OMBRPString(OMBRstringStruct* string);
// Can be null when the host lacks StringGetCString, so check it before giving it to strlen or a %s
// format, which need a real string.
const char* OMBRCString(OMBRstringStruct* string);
unsigned long OMBRstringToOSType(OMBRstringStruct* string);
// Takes the address of the caller's string pointer so that the host can replace the string. Read
// the variable again afterwards instead of using an earlier copy of the pointer.
void OMBRStripAmpersands(OMBRstringStruct** string);
unsigned long OMBRGetFontEncoding(const char* fontName);
// The size must not exceed what buffer can hold, as the glue passes both on unchecked. If the host
// lacks the entry the answer is 0 and buffer is left unwritten.
unsigned char OMBRGetVariantStructure(OMBRobjectStruct* variant, void* buffer,
                                      unsigned long size);

// Arrays.
OMBRarrayStruct* OMBRCreateArray(OMBRArrayType type, long upperBound);
OMBRobjectStruct* OMBRGetArrayObject(OMBRobjectArrayStruct* array, int index);
OMBRstringStruct* OMBRGetArrayString(OMBRstringArrayStruct* array, int index);
// A 0 may be a stored element or the default, so this result alone cannot show that the read took
// place.
long OMBRGetArrayInt(OMBRintArrayStruct* array, int index);
void OMBRGetArrayStructure(OMBRarrayStruct* array, int index, void* out);
// Accepts any of the array struct types through void*, so the compiler does not check the
// argument. The answer is the last index, not a count: with indexes from 0, an answer of 4 means 5
// elements. The default of 0 would therefore read as one element.
long OMBRGetArrayUBound(void* array);

// Declares a setter, a getter and an inserter for one element type. There is no overload for int,
// so passing the literal 5 as the value is ambiguous and does not compile; write 5L or cast. The
// getter needs a pointer to exactly one of the listed types.
#define OMBR_ARRAY_FAMILY(T)                                          \
  void OMBRSetArrayValue(OMBRarrayStruct* array, long index, T value); \
  void OMBRGetArrayValue(OMBRarrayStruct* array, long index, T* out);  \
  void OMBRInsertArrayValue(OMBRarrayStruct* array, long index, T value);
// This list has to match the one that defines the functions in host_glue_values.cpp; a type listed
// only here compiles in callers but fails at link time.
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
// Takes the same long long as OMBRNewVariantCurrency, so only the function name decides which kind
// of variant results; the compiler cannot notice a mix-up. OMBRNewVariantColor and
// OMBRNewVariantInteger share long in the same way.
OMBRobjectStruct* OMBRNewVariantInt64(long long value);
OMBRobjectStruct* OMBRNewVariantUInt32(unsigned long value);
OMBRobjectStruct* OMBRNewVariantColor(long value);
OMBRobjectStruct* OMBRNewVariantBoolean(unsigned char value);
OMBRobjectStruct* OMBRNewVariantDouble(double value);
// Forwards to Int32ToVariant, so keep the value between -2147483648 and 2147483647 even where long
// is wider, and use OMBRNewVariantInt64 beyond that.
OMBRobjectStruct* OMBRNewVariantInteger(long value);
OMBRobjectStruct* OMBRNewVariantOSType(unsigned long value);
OMBRobjectStruct* OMBRNewVariantPString(const unsigned char* value);
OMBRobjectStruct* OMBRNewVariantWString(const wchar_t* value);
OMBRobjectStruct* OMBRNewVariantCString(const char* value);
OMBRobjectStruct* OMBRNewVariantPtr(void* value);
// The void pointer says nothing about the structure's extent, so size must be its sizeof.
// OMBRGetVariantStructure is the call for the way back.
OMBRobjectStruct* OMBRNewVariantStructure(const void* value, unsigned long size);
OMBRobjectStruct* OMBRNewVariantString(OMBRstringStruct* value);

// Objects and the runtime.
OMBRclassRefStruct* OMBRGetClassRef(const char* className);
// Cast the address to the routine's exact signature before calling it, and test for null first.
void* OMBRInterfaceRoutine(OMBRobjectStruct* object, const char* interfaceName,
                           const char* routineName);
void* OMBRLoadObjectMethod(OMBRobjectStruct* object, const char* name);
// Returns quietly on a host without RuntimeRaiseException, so the caller should still leave its
// own function after this call.
void OMBRRaiseException(OMBRobjectStruct* exception);
void OMBRYieldToZJ();
OMBRfolderItemStruct* OMBRGetProjectFolder();
void OMBRMessageBox(OMBRstringStruct* message);

// Memory blocks and folder items.
OMBRmemoryBlockStruct* OMBRPtrToMemoryBlock(void* pointer);
// With the default of 0, a check such as offset < size fails for every offset from 0 up, so
// guarded code does not touch the block.
long OMBRMemoryBlockGetSize(OMBRmemoryBlockStruct* block);
void* OMBRMemoryBlockGetPtr(OMBRmemoryBlockStruct* block);
OMBRmemoryBlockStruct* OMBRNewMemoryBlock(int size);
OMBRstringStruct* OMBRpathFromFolderItem(OMBRfolderItemStruct* item);
OMBRfolderItemStruct* OMBRFolderItemFromPath(const char* path);

// Pictures.
OMBRpictureStruct* OMBRNewPicture(long width, long height, long depth);
long OMBRLockPictureDescription(OMBRpictureStruct* picture, OMBRpictureDescription* description);
// The form with a format uses its own host entry, so either overload may be missing without the
// other. On a 0 from a missing entry the description has not been filled in.
// OMBRUnlockPictureDescription serves both forms.
long OMBRLockPictureDescription(OMBRpictureStruct* picture, OMBRpictureDescription* description,
                                long format);
void OMBRUnlockPictureDescription(OMBRpictureStruct* picture);
void OMBRPictureClearCache(OMBRpictureStruct* picture);

// Sounds.
void SetClassConsoleSafe(OMBRclassDefinition definition);
void OMBRLockSoundDescription(OMBRsoundStruct* sound, void* description);
void OMBRUnlockSoundDescription(OMBRsoundStruct* sound);

// Pictures built by the host and graphics.
OMBRgraphicsStruct* OMBRGetPictureGraphics(OMBRpictureStruct* picture);
OMBRpictureStruct* OMBRGetPictureMask(OMBRpictureStruct* picture, unsigned char create);
OMBRpictureStruct* OMBRBuildPictureFromPictureDescription(OMBRpictureDescription* description,
                                                         unsigned char owns);
OMBRpictureStruct* OMBRBuildPictureFromGWorld(void* world, unsigned char owns);
// rowBytes is the distance in bytes from one row to the next, which can exceed width times pixel
// size: 10 pixels of 3 bytes take 30 bytes, yet rows padded to 4 bytes need 32.
OMBRpictureStruct* OMBRBuildPictureFromBuffer(long width, long height, ZJPixelType type,
                                              void* buffer, long rowBytes);
void OMBRSetGraphicsOrigin(OMBRgraphicsStruct* g, long x, long y);
// Set x and y before the call, since they keep their old values when the host lacks the entry and
// nothing reports it. OMBRGetControlBounds needs the same care with its rectangle.
void OMBRGetGraphicsOrigin(OMBRgraphicsStruct* g, long* x, long* y);
void* OMBRGraphicsGdkDrawable(OMBRgraphicsStruct* g);
void OMBRDrawPicturePrimitive(OMBRgraphicsStruct* g, OMBRpictureStruct* picture,
                              const ZJ::Rect* rect, int flags);
void* OMBRGraphicsDC(OMBRgraphicsStruct* g);
long OMBRGraphicsTextAscent(OMBRgraphicsStruct* g);
long OMBRGraphicsTextHeight(OMBRgraphicsStruct* g);
long OMBRGraphicsStringHeight(OMBRgraphicsStruct* g, OMBRstringStruct* s, long width);
long OMBRGraphicsStringWidth(OMBRgraphicsStruct* g, OMBRstringStruct* s);
void OMBRGraphicsDrawString(OMBRgraphicsStruct* g, OMBRstringStruct* s, long x, long y, long width);
void GraphicsDrawLine(OMBRgraphicsStruct* g, int x1, int y1, int x2, int y2);
void OMBRSetGraphicsStyle(OMBRgraphicsStruct* g, OMBRfontStyle* style);
void OMBRGetGraphicsFontStyle(OMBRgraphicsStruct* g, OMBRfontStyle* style);

// Windows and controls.
void* OMBRGetWindowHandle(OMBRwindowStruct* window);
unsigned char OMBRIsHIViewWindow(OMBRwindowStruct* window);
void* OMBRGetControlHandle(OMBRcontrolInstanceStruct* control);
OMBRstringStruct* OMBRGetControlName(OMBRcontrolInstanceStruct* control);
OMBRcontrolInstanceStruct* OMBRGetControlParent(OMBRcontrolInstanceStruct* control);
OMBRwindowStruct* OMBRGetControlWindow(OMBRcontrolInstanceStruct* control);
void OMBRSetControlFocus(OMBRcontrolInstanceStruct* control, unsigned char focus);
unsigned char OMBRGetControlFocus(OMBRcontrolInstanceStruct* control);
unsigned char OMBRGetTabPanelVisible(OMBRcontrolInstanceStruct* control);
void OMBRSetAccelerator(OMBRcontrolInstanceStruct* control, OMBRstringStruct* key);
void OMBRSetControlPosition(OMBRcontrolInstanceStruct* control, long which, long value);
// Pass the same value of which as for OMBRSetControlPosition to read back what that call set.
long OMBRGetControlPosition(OMBRcontrolInstanceStruct* control, long which);
void OMBRSetControlEnabled(OMBRcontrolInstanceStruct* control, long parameter, unsigned char on);
unsigned char OMBRGetControlEnabled(OMBRcontrolInstanceStruct* control);
void OMBRSetControlVisible(OMBRcontrolInstanceStruct* control, unsigned long visible);
unsigned char OMBRGetControlVisible(OMBRcontrolInstanceStruct* control);
void OMBRGetControlBounds(OMBRcontrolInstanceStruct* control, ZJ::Rect* bounds);
OMBRgraphicsStruct* OMBRGetControlGraphics(OMBRcontrolInstanceStruct* control);
void OMBRInvalidateControl(OMBRcontrolInstanceStruct* control);
// Takes edges, not a size: an area 20 wide and 10 high at (5, 5) is passed as 5, 5, 25, 15.
void OMBRInvalidateControlRect(OMBRcontrolInstanceStruct* control, int left, int top, int right,
                               int bottom);
OMBRstringStruct* OMBRDefaultControlCaption();
OMBRstringStruct* OMBRDefaultControlFont();
long OMBRDefaultControlFontSize();

// Sockets.
void OMBRSocketListen(OMBRsocketStruct* socket);
long OMBRSocketGetEvents(OMBRsocketStruct* socket, int which);
void OMBRSocketPoll(OMBRsocketStruct* socket);
OMBRstringStruct* OMBRSocketLocalAddressGetter(OMBRsocketStruct* socket);
OMBRstringStruct* OMBRSocketLookahead(OMBRsocketStruct* socket, int encoding);
// A 0 is also the answer of a host without this entry, so it does not prove that the last
// operation succeeded.
long OMBRSocketLastErrorCode(OMBRsocketStruct* socket, int parameter);
void OMBRSocketWrite(OMBRsocketStruct* socket, OMBRstringStruct* data);
OMBRstringStruct* OMBRSocketRead(OMBRsocketStruct* socket, int count);
OMBRstringStruct* OMBRSocketReadAll(OMBRsocketStruct* socket);
void OMBRSocketClose(OMBRsocketStruct* socket);
void OMBRSocketConnect(OMBRsocketStruct* socket, OMBRstringStruct* address, int port);
void OMBRMarkSocketUsage();

// Databases.
void OMBRRegisterDataSource(const char* name, OMBRdbDatabaseStruct* (*open)(char*, int));
void OMBRRegisterDataSourceInterface(const char* name, void (*procedure)());
void OMBRDesignAddDataSource(const char* name, const char* path, char* data, int length);
dbCursor* OMBRGetCursorFromOMBRdbCursor(OMBRdbCursorStruct* cursor);
void OMBRSetDBIsConnected(OMBRdbDatabaseStruct* database, unsigned char connected);
void OMBRConstructDBDatabase(OMBRdbDatabaseStruct* database, dbDatabase* native,
                             OMBRdbEngineDefinition* engine);
dbDatabase* OMBRGetDBFromOMBRdbDatabase(OMBRdbDatabaseStruct* database);
OMBRstringStruct* OMBRGetDBUserName(OMBRdbDatabaseStruct* database);
OMBRstringStruct* OMBRGetDBPassword(OMBRdbDatabaseStruct* database);
OMBRstringStruct* OMBRGetDBDatabaseName(OMBRdbDatabaseStruct* database);
OMBRstringStruct* OMBRGetDBHost(OMBRdbDatabaseStruct* database);
// Returns a database object for the native one, whereas OMBRConstructDBDatabase works on an object
// the caller already has.
OMBRdbDatabaseStruct* OMBRdbDatabaseFromDBDatabase(dbDatabase* native, OMBRdbEngineDefinition* engine);
OMBRdbCursorStruct* OMBRdbCursorFromDBCursor(dbCursor* native, OMBRdbCursorDefinition* definition);
// Starts a dialog and returns the id that the next three calls need. Add the fields, show the
// dialog, then delete it, also when showing gave no string. An id of 0 may mean the host lacks the
// entry, so check it first.
unsigned long OMBRDBConnectionDialogCreate();
void OMBRDBConnectionDialogAddField(unsigned long dialog, OMBRstringStruct* label,
                                    OMBRstringStruct* value, unsigned char masked);
OMBRstringStruct* OMBRDBConnectionDialogShow(unsigned long dialog, OMBRstringStruct* title);
void OMBRDBConnectionDialogDelete(unsigned long dialog);
