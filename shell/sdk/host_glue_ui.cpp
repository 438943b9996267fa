// Glue functions for the host's user-interface, socket and database
// services: plain forwarders to entries of the same or the given name.
#include "shell/sdk/host_entry_call.h"

// Defines the drawing, window, control, socket and database calls as one-line forwards to host
// entries. Each line gives the function name, the host entry and the parameter list, followed by
// the arguments in the order the entry takes them. Lines with a result put the return type and the
// default before these: OMBRGraphicsTextAscent answers 0 when RuntimeGraphicsTextAscent is
// missing. No line depends on another, so their order is free, but each signature must match the
// header, or the declared function stays undefined and linking fails.
#define F OMBR_FORWARD
// For entries without a result, so there is no return type and no default to give. Both aliases
// have to stay below the include, since above it they would replace any F or V in the header's own
// text. The parameter list needs its parentheses, because they keep its commas from splitting the
// macro's arguments; the callback type in OMBRRegisterDataSource relies on this too.
#define V OMBR_FORWARD_VOID
// A typedef names the same type, not a new one, so a function defined with G* is the very one the
// header declares with OMBRgraphicsStruct*. In the drawing lines the shortened parameters follow
// the header's order; for GraphicsDrawLine a, b, c, d stand for x1, y1, x2, y2.
typedef OMBRgraphicsStruct G;
// Used for every control call, including the parent lookup, which both takes and returns a
// control. In OMBRInvalidateControlRect the letters l, t, r, b are left, top, right, bottom; all
// four are int, so swapping two of them would compile unnoticed.
typedef OMBRcontrolInstanceStruct C;
// Capital S is the socket type, while a lower-case s is just a parameter name: a socket in the
// socket lines, but a string or a font style in the drawing lines. Check its type before copying a
// line.
typedef OMBRsocketStruct S;
// Also appears in the return type of the open callback of OMBRRegisterDataSource. Lower-case d
// varies as well: it is a database in most database lines, a cursor definition in
// OMBRdbCursorFromDBCursor and a dialog id in the dialog lines.
typedef OMBRdbDatabaseStruct D;
// S already names sockets, hence the longer alias. Functions returning Str* default to null, which
// is not the same as an empty string, so callers have to check the pointer before reading the
// text.
typedef OMBRstringStruct Str;

// The record passed whole and the sound descriptions go to the entry with the
// empty name, as the host's published glue does.
V(SetClassConsoleSafe, "", (OMBRclassDefinition d), d)
V(OMBRLockSoundDescription, "", (OMBRsoundStruct* s, void* d), s, d)
V(OMBRUnlockSoundDescription, "unlockPictureDescription", (OMBRsoundStruct* s), s)

F(G*, nullptr, OMBRGetPictureGraphics, "pluginPictureGraphicsGetter", (OMBRpictureStruct* p), p)
F(OMBRpictureStruct*, nullptr, OMBRGetPictureMask, "OMBRGetPictureMask",
  (OMBRpictureStruct* p, unsigned char create), p, create)
F(OMBRpictureStruct*, nullptr, OMBRBuildPictureFromPictureDescription,
  "OMBRBuildPictureFromPictureDescription", (OMBRpictureDescription* d, unsigned char owns), d, owns)
F(OMBRpictureStruct*, nullptr, OMBRBuildPictureFromGWorld, "OMBRBuildPictureFromGWorld",
  (void* w, unsigned char owns), w, owns)
F(OMBRpictureStruct*, nullptr, OMBRBuildPictureFromBuffer, "OMBRBuildPictureFromBuffer",
  (long w, long h, ZJPixelType t, void* b, long rb), w, h, t, b, rb)
V(OMBRSetGraphicsOrigin, "OMBRSetGraphicsOrigin", (G* g, long x, long y), g, x, y)
V(OMBRGetGraphicsOrigin, "OMBRGetGraphicsOrigin", (G* g, long* x, long* y), g, x, y)
F(void*, nullptr, OMBRGraphicsGdkDrawable, "OMBRGraphicsGdkDrawable", (G* g), g)
V(OMBRDrawPicturePrimitive, "OMBRDrawPicturePrimitive",
  (G* g, OMBRpictureStruct* p, const ZJ::Rect* r, int f), g, p, r, f)
F(void*, nullptr, OMBRGraphicsDC, "OMBRGraphicsDC", (G* g), g)
F(long, 0, OMBRGraphicsTextAscent, "RuntimeGraphicsTextAscent", (G* g), g)
F(long, 0, OMBRGraphicsTextHeight, "RuntimeGraphicsTextHeight", (G* g), g)
F(long, 0, OMBRGraphicsStringHeight, "RuntimeGraphicsStringHeight", (G* g, Str* s, long w), g, s, w)
F(long, 0, OMBRGraphicsStringWidth, "RuntimeGraphicsStringWidth", (G* g, Str* s), g, s)
V(OMBRGraphicsDrawString, "RuntimeGraphicsDrawString", (G* g, Str* s, long x, long y, long w), g,
  s, x, y, w)
V(GraphicsDrawLine, "RuntimeGraphicsDrawLine", (G* g, int a, int b, int c, int d), g, a, b, c, d)
V(OMBRSetGraphicsStyle, "OMBRSetGraphicsStyle", (G* g, OMBRfontStyle* s), g, s)
V(OMBRGetGraphicsFontStyle, "OMBRGetGraphicsFontStyle", (G* g, OMBRfontStyle* s), g, s)

F(void*, nullptr, OMBRGetWindowHandle, "OMBRGetWindowHandle", (OMBRwindowStruct* w), w)
F(unsigned char, 0, OMBRIsHIViewWindow, "OMBRIsHIViewWindow", (OMBRwindowStruct* w), w)
F(void*, nullptr, OMBRGetControlHandle, "OMBRGetControlHandle", (C* c), c)
F(Str*, nullptr, OMBRGetControlName, "OMBRGetControlName", (C* c), c)
F(C*, nullptr, OMBRGetControlParent, "OMBRGetControlParent", (C* c), c)
F(OMBRwindowStruct*, nullptr, OMBRGetControlWindow, "getControlWindow", (C* c), c)
V(OMBRSetControlFocus, "OMBRSetControlFocus", (C* c, unsigned char f), c, f)
F(unsigned char, 0, OMBRGetControlFocus, "OMBRGetControlFocus", (C* c), c)
F(unsigned char, 0, OMBRGetTabPanelVisible, "GetTabPanelVisible", (C* c), c)
V(OMBRSetAccelerator, "OMBRSetAccelerator", (C* c, Str* k), c, k)
V(OMBRSetControlPosition, "ctlPosSetter", (C* c, long w, long v), c, w, v)
F(long, 0, OMBRGetControlPosition, "ctlPosGetter", (C* c, long w), c, w)
V(OMBRSetControlEnabled, "controlEnabledSetter", (C* c, long p, unsigned char on), c, p, on)
F(unsigned char, 0, OMBRGetControlEnabled, "OMBRGetControlEnabled", (C* c), c)
V(OMBRSetControlVisible, "SetControlVisible", (C* c, unsigned long v), c, v)
F(unsigned char, 0, OMBRGetControlVisible, "GetControlVisible", (C* c), c)
V(OMBRGetControlBounds, "GetControlBounds", (C* c, ZJ::Rect* r), c, r)
F(G*, nullptr, OMBRGetControlGraphics, "OMBRGetControlGraphics", (C* c), c)
V(OMBRInvalidateControl, "OMBRInvalidateControl", (C* c), c)
V(OMBRInvalidateControlRect, "OMBRInvalidateControlRect", (C* c, int l, int t, int r, int b), c,
  l, t, r, b)
F(Str*, nullptr, OMBRDefaultControlCaption, "PluginDefaultControlCaption", ())
F(Str*, nullptr, OMBRDefaultControlFont, "PluginDefaultControlFont", ())
F(long, 0, OMBRDefaultControlFontSize, "PluginDefaultControlFontSize", ())

V(OMBRSocketListen, "pluginSocketListen", (S* s), s)
F(long, 0, OMBRSocketGetEvents, "socketGetEvents", (S* s, int w), s, w)
V(OMBRSocketPoll, "socketPoll", (S* s), s)
F(Str*, nullptr, OMBRSocketLocalAddressGetter, "socketLocalAddressGetter", (S* s), s)
F(Str*, nullptr, OMBRSocketLookahead, "pluginSocketLookahead", (S* s, int e), s, e)
F(long, 0, OMBRSocketLastErrorCode, "socketLastErrorCode", (S* s, int p), s, p)
V(OMBRSocketWrite, "SocketWrite", (S* s, Str* d), s, d)
F(Str*, nullptr, OMBRSocketRead, "pluginSocketRead", (S* s, int n), s, n)
F(Str*, nullptr, OMBRSocketReadAll, "pluginSocketReadAll", (S* s), s)
V(OMBRSocketClose, "socketClose", (S* s), s)
V(OMBRSocketConnect, "socketDirectConnect", (S* s, Str* a, int p), s, a, p)
V(OMBRMarkSocketUsage, "PluginMarkSocketUsage", ())

V(OMBRRegisterDataSource, "RegisterDataSource", (const char* n, D* (*open)(char*, int)), n, open)
V(OMBRRegisterDataSourceInterface, "RegisterDataSourceInterface", (const char* n, void (*p)()), n, p)
V(OMBRDesignAddDataSource, "DesignAddDataSource", (const char* n, const char* p, char* d, int l),
  n, p, d, l)
F(dbCursor*, nullptr, OMBRGetCursorFromOMBRdbCursor, "OMBRGetCursorFromOMBRdbCursor",
  (OMBRdbCursorStruct* c), c)
V(OMBRSetDBIsConnected, "OMBRSetDBIsConnected", (D* d, unsigned char on), d, on)
V(OMBRConstructDBDatabase, "OMBRConstructDBDatabase",
  (D* d, dbDatabase* n, OMBRdbEngineDefinition* e), d, n, e)
F(dbDatabase*, nullptr, OMBRGetDBFromOMBRdbDatabase, "OMBRGetDBFromOMBRdbDatabase", (D* d), d)
F(Str*, nullptr, OMBRGetDBUserName, "OMBRGetDBUserName", (D* d), d)
F(Str*, nullptr, OMBRGetDBPassword, "OMBRGetDBPassword", (D* d), d)
F(Str*, nullptr, OMBRGetDBDatabaseName, "OMBRGetDBDatabaseName", (D* d), d)
F(Str*, nullptr, OMBRGetDBHost, "OMBRGetDBHost", (D* d), d)
F(D*, nullptr, OMBRdbDatabaseFromDBDatabase, "OMBRdbDatabaseFromDBDatabase",
  (dbDatabase* n, OMBRdbEngineDefinition* e), n, e)
F(OMBRdbCursorStruct*, nullptr, OMBRdbCursorFromDBCursor, "OMBRdbCursorFromDBCursor",
  (dbCursor* n, OMBRdbCursorDefinition* d), n, d)
F(unsigned long, 0, OMBRDBConnectionDialogCreate, "OMBRDBConnectionDialogCreate", ())
V(OMBRDBConnectionDialogAddField, "OMBRDBConnectionDialogAddField",
  (unsigned long d, Str* l, Str* v, unsigned char m), d, l, v, m)
F(Str*, nullptr, OMBRDBConnectionDialogShow, "OMBRDBConnectionDialogShow",
  (unsigned long d, Str* t), d, t)
V(OMBRDBConnectionDialogDelete, "OMBRDBConnectionDialogDelete", (unsigned long d), d)
