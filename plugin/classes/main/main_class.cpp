// The main document class TarvoniZVK. This folder holds its registration
// record and instance data, the frame every wrapper runs in, the bridges of
// engine callbacks to its events, its shared methods and state queries; its
// members sit in one folder per area of the engine object: document,
// graphics, text, fonts, images, annotations, fields, navigation, colour,
// import, render, security, tables.
//
// The registration record of the main document class TarvoniZVK.
#include "classes/main/main_class.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "classes/class_records.h"
#include "classes/main/annotations/main_3d_annots.h"
#include "classes/main/navigation/main_action_links.h"
#include "classes/main/document/main_document_methods.h"
#include "classes/main/annotations/main_annotations.h"
#include "classes/main/navigation/main_bookmarks.h"
#include "classes/main/navigation/main_files.h"
#include "classes/main/navigation/main_scripts.h"
#include "classes/main/main_callbacks.h"
#include "classes/records/fonts/font_records.h"
#include "classes/main/colour/main_colour_arrays.h"
#include "classes/main/colour/main_colour_spaces.h"
#include "classes/main/constants/main_constant_groups.h"
#include "classes/main/document/main_conformance.h"
#include "classes/main/graphics/main_drawing.h"
#include "classes/main/main_events.h"
#include "classes/main/main_frame.h"
#include "classes/main/text/main_ftext.h"
#include "classes/main/images/main_image_members.h"
#include "classes/main/images/main_image_extras.h"
#include "classes/main/images/main_metafile_members.h"
#include "classes/main/fields/main_fields.h"
#include "classes/main/fields/main_field_members.h"
#include "classes/main/graphics/main_layers.h"
#include "classes/main/security/main_encryption_members.h"
#include "classes/main/security/main_signing_members.h"
#include "classes/main/import/main_import_members.h"
#include "classes/main/main_members.h"
#include "classes/main/render/main_rendering.h"
#include "classes/main/render/main_render_files.h"
#include "classes/main/main_shared_methods.h"
#include "classes/main/render/raster_text_bridge.h"
#include "classes/main/colour/main_spot_colors.h"
#include "classes/main/navigation/main_structure.h"
#include "classes/main/navigation/main_collections.h"
#include "classes/main/fonts/main_font_queries.h"
#include "classes/main/fonts/main_font_settings.h"
#include "classes/records/fonts/font_records.h"
#include "classes/main/document/main_record_queries.h"
#include "classes/main/text/main_text.h"
#include "classes/main/text/main_page_text.h"
#include "classes/main/text/main_content_edit.h"
#include "classes/main/text/main_content_search.h"
#include "classes/main/graphics/main_templates.h"
#include "classes/main/tables/main_tables.h"
#include "host/call_trace.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

namespace {

// Trace files are written with a 1 MiB buffer.
std::FILE* OpenTraceFile(HostFolderItem item) { return OpenFolderItemFileForWriting(item, 0); }

// Ends the tracing of one document and gives up its hold on the file item. Stream and item are
// tested separately and set to null afterwards, so calling it with no trace open, or twice in a
// row, does nothing.
void CloseTrace(DocumentInstanceData* data) {
  if (data->traceStream) {
    // The process-wide stream is a borrowed copy of some document's stream. It is cleared only if
    // it is this one, and before the fclose, so it never points to a stream closed here. If
    // document A and then B set a trace file, closing A leaves B's stream in place, while closing
    // B leaves null and does not go back to A.
    if (data->traceStream == ProcessTraceStream) ProcessTraceStream = nullptr;
    std::fclose(data->traceStream);
    data->traceStream = nullptr;
  }
  if (data->traceFile) {
    // Matches the lock taken in TraceFileSetter; each stored item holds exactly one reference.
    host::OMBRUnlockObject(data->traceFile);
    data->traceFile = nullptr;
  }
}

}  // namespace

// Setter of the TraceFile property; the getter is a plain read of the traceFile field, so that
// field has to be kept in step with the open stream. Assigning nil ends the trace, and assigning
// an item replaces the current one.
void TraceFileSetter(HostObject object, HostWord index, HostFolderItem item) {
  (void)index;
  DocumentInstanceData* data = DocumentData(object);
  if (!data) return;
  if (!item) {
    CloseTrace(data);
    return;
  }
  std::FILE* stream = OpenTraceFile(item);
  // If the new file cannot be opened, the assignment has no effect: the previous trace stays open
  // and the property still shows the previous item.
  if (!stream) return;
  // Locked before CloseTrace unlocks the old item, as both can be the same object. With one
  // reference held by this document the count then goes up by one and down by one; in the reverse
  // order the object could be released before it is stored again.
  host::OMBRLockObject(item);
  CloseTrace(data);
  data->traceFile = item;
  data->traceStream = stream;
  // The document that set its trace file last supplies the process-wide stream.
  ProcessTraceStream = stream;
}

// The document constructed last whose engine could be created, without a reference of its own. The
// destructor clears it when that object goes, so it can be null while older documents are still
// alive.
HostObject LastDocumentObject = nullptr;
// Becomes true with the first document that gets an engine; the destructor does not reset it.
bool DocumentObjectConstructed = false;

// Creates the engine for a new document object and connects its callbacks. The order matters: the
// engine pointer is stored first, the settings follow, and the object is published as the last
// document only when all of that is done.
void PDFConstructor(HostObject object) {
  if (!object) return;
  CallTrace trace;
  // Flushed at once, so the entry is handed to the trace before the engine is created.
  if (trace.Begin("PDFConstructor", object)) trace.Flush();
  DocumentInstanceData* data = DocumentData(object);
  Tarvoni::IPDF* pdf = nullptr;
  // An exception must not travel into the host that calls this constructor, so a throwing NewPDF
  // is treated like one that returns null.
  try {
    pdf = Tarvoni::NewPDF();
  } catch (...) {
    pdf = nullptr;
  }
  // Stored even when null: the object then exists without an engine, and the destructor recognises
  // this state and skips the engine calls.
  data->engine = pdf;
  if (!pdf) return;
  // Until the engine offers the transparency switch, asking for it would
  // only store a "not implemented" error before anyone listens.
  CallIfBuilt(&Tarvoni::SetUseTransparency, pdf, false);
  // Every bit is set except 0, 28, 29 and 30. The value does not fit a signed 32-bit integer,
  // hence the unsigned suffix.
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFEu);
  // Registered whether or not the class implements Error, because MyTErrorProc writes unhandled
  // errors to the standard error stream. The object is the user data that comes back as `data`, so
  // it has to outlive the engine; the destructor deletes the engine while the object still exists.
  Tarvoni::SetOnErrorProc(pdf, object, &MyTErrorProc);
  // Only classes that implement the events get their callbacks: without
  // them the engine does not even call into the host.
  if (FindEventHandler(object, kEventPageBreak)) Tarvoni::SetOnPageBreakProc(pdf, object, &MyTOnPageBreakProc);
  // The engine takes both functions in one call, so either event is enough to register the pair.
  // The bridge whose event is missing finds no handler and, for Progress, returns 0, which does
  // not cancel.
  if (FindEventHandler(object, kEventInitProgress) || FindEventHandler(object, kEventProgress))
    Tarvoni::SetProgressProc(pdf, object, &MyInitProgressProc, &MyProgressProc);
  LastDocumentObject = object;
  DocumentObjectConstructed = true;
  EnableRasterShowText();
}

// Undoes the constructor: remembered fonts are dropped first, while the engine they may come from
// still exists, then the engine goes, and the trace is closed last.
void PDFDestructor(HostObject object) {
  if (!object) return;
  CallTrace trace;
  if (trace.Begin("PDFDestructor", object)) trace.Flush();
  // The font information and font remembered last may belong to this
  // object's documents.
  ForgetFontInfo();
  ForgetFont();
  // Only this object's own entry is cleared; when a newer document has taken the place, its
  // pointer must stay.
  if (LastDocumentObject == object) LastDocumentObject = nullptr;
  DocumentInstanceData* data = DocumentData(object);
  // Null when the constructor could not create an engine; the trace still has to be closed in that
  // case, so this is no early return.
  if (auto* pdf = static_cast<Tarvoni::IPDF*>(data->engine)) {
    // The rendered or created image, then the document, then the engine.
    Tarvoni::FreeImageBuffer(pdf);
    Tarvoni::FreePDF(pdf);
    Tarvoni::DeletePDF(pdf);
    // The Handle property reads this field directly, so it must not keep the address of the
    // deleted engine.
    data->engine = nullptr;
  }
  // Comes after the engine calls, so the document's stream is still open if the engine reports an
  // error through MyTErrorProc while it is being freed.
  CloseTrace(data);
}

namespace {

// Handle and TraceHandle hold pointers: a pointer-sized type, so that a
// 64-bit host reads them whole rather than their low 32 bits.
OMBRpropertyDefinition gProperties[] = {
    {nullptr, "Handle", "Ptr", kPropertyFlags, HostAccessesField(), nullptr,
     offsetof(DocumentInstanceData, engine), nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "TraceHandle", "Ptr", kPropertyFlags, HostAccessesField(), nullptr,
     offsetof(DocumentInstanceData, traceStream), nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "ValidateTextEncodings", "Boolean", kPropertyFlags, HostAccessesField(),
     HostAccessesField(), offsetof(DocumentInstanceData, validateTextEncodings), nullptr, 0,
     nullptr, 0, nullptr},
    {nullptr, "PageCoords", "Integer", kPropertyFlags, EntryFunction(&PageCoordsGetter),
     EntryFunction(&PageCoordsSetter), 0, nullptr, 0, nullptr, 0, nullptr},
    {nullptr, "TraceFile", "Folderitem", kPropertyFlags, HostAccessesField(), EntryFunction(&TraceFileSetter),
     offsetof(DocumentInstanceData, traceFile), nullptr, 0, nullptr, 0, nullptr},
};

// Methods that take or hand out pictures carry the console marker; the two
// paramarray methods stay last (hosts older than 2008 do not get them).
OMBRmethodDefinition gMethods[] = {
    TARVONI_MAIN_LIFECYCLE(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_QUERIES(TARVONI_MAIN_QUERY_ROW)
    TARVONI_MAIN_QUERIES_WITH_ARGUMENTS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FONT_SOURCES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_DRAWING(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_IMAGES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_METAFILES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_TEXT(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_PAGE_TEXT(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_CONTENT_EDIT(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_CONTENT_SEARCH(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FTEXT(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FONT_QUERIES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_RECORD_QUERIES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_LAYERS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FIELDS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FIELD_MEMBERS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_STRUCTURE(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_COLLECTIONS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_BOOKMARKS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FILES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_ANNOTATIONS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_3D_ANNOTS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_SCRIPTS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_TEMPLATES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_TABLES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_SPOT_COLORS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_COLOUR_SPACES(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_COLOUR_ARRAYS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_IMPORT(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_IMPORT_INFO(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_CONFORMANCE(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_ENCRYPTION(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_SIGNING(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_ACTION_LINKS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_DOCUMENT_METHODS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_IMAGE_EXTRAS(TARVONI_MAIN_METHOD_ROW)
    TARVONI_MAIN_FONT_SETTINGS(TARVONI_MAIN_METHOD_ROW)
    {Wrapper_InsertPicture(), nullptr, "InsertPicture(pic as picture, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer", kFlagMarkConsoleSafe, 0, nullptr},
    {Wrapper_InsertMaskedPicture(), nullptr, "InsertPicture(pic as picture, mask as picture, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer", kFlagMarkConsoleSafe, 0, nullptr},
    {Wrapper_RenderPagePicture(), nullptr, "RenderPagePicture(PageNum as integer) as picture", kFlagMarkConsoleSafe, 0, nullptr},
    {Wrapper_RenderPagePictureSized(), nullptr, "RenderPagePicture(PageNum as integer, Width as integer, Height as Integer, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as picture", kFlagMarkConsoleSafe, 0, nullptr},
    {Wrapper_RenderPageToPicture(), nullptr, "RenderPageToPicture(PageNum as integer, pic as picture, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as boolean", kFlagMarkConsoleSafe, 0, nullptr},
    {Wrapper_RenderPDFFile(), nullptr, "RenderPDFFile(OutFile as folderitem, Resolution as UInt32, Flags as UInt32, PixFmt as UInt32, Filter as UInt32, Format as UInt32) as boolean", kFlagConsoleSafe, 0, nullptr},
    {Wrapper_RenderPageToImage(), nullptr, "RenderPageToImage(PageNumber as UInt32, OutFile as folderitem, Resolution as UInt32, Width as UInt32, Height as UInt32, Flags as UInt32, PixFmt as UInt32, Filter as UInt32, Format as UInt32) as boolean", kFlagConsoleSafe, 0, nullptr},
    {Wrapper_RenderPageToImageMT(), nullptr, "RenderPageToImageMT(PageNumber as UInt32, OutFile as folderitem, Resolution as UInt32, Width as UInt32, Height as UInt32, Flags as UInt32, PixFmt as UInt32, Filter as UInt32, Format as UInt32) as boolean", kFlagConsoleSafe, 0, nullptr},
    {Wrapper_PrintPDFFile(), nullptr, "PrintPDFFile(TmpDir as FolderItem, DocName as string, DCHandle as integer, Flags as Integer, Margin as TarvoniRectZVK) as Boolean", kFlagConsoleSafe, 0, nullptr},
    {Wrapper_ShowDifferences(), nullptr, "ShowDifferences(PageIndex1 as Integer, OtherPDF as TarvoniZVK, PageIndex2 as Integer, CheckMoving as boolean, HighlightColor as UInt32 = &hFFFF, ScaleFactor as Integer = 1, ColorTolerance as Integer = 3) as Integer", kFlagConsoleSafe, 0, nullptr},
    {Wrapper_SetFillColorExParamArray(), nullptr, "SetFillColorEx(ParamArray colorvalue as Integer) as Boolean", kFlagConsoleSafe, 0, nullptr},
    {Wrapper_SetStrokeColorExParamArray(), nullptr, "SetStrokeColorEx(ParamArray colorvalue as Integer) as Boolean", kFlagConsoleSafe, 0, nullptr},
};

// Events are looked up by the address of their entry: the order is fixed.
OMBRevent gEvents[kMainClassEventCount] = {
    {"EnumHostFont(FamilyName as string, PostScriptName as string, Style as integer) as integer", 0, {0, 0}},
    {"Error(ErrorCode as integer, ErrorMessage as string, ErrorType as integer) as integer", 0, {0, 0}},
    {"PageBreak(LastPosX as double, LastPosY as double, PageBreak as boolean) as integer", 0, {0, 0}},
    {"InitProgress(ProgType as integer, MaxCount as integer)", 0, {0, 0}},
    {"Progress(ActivePage as integer) as integer", 0, {0, 0}},
    {"EnumDocFont(Font as TarvoniFontZVK, FontInfo as TarvoniFontInfoZVK, Type as integer, BaseFont as string, Fontname as string, Embedded as boolean, IsFormFont as boolean, Flags as integer, FontRef as Integer) as integer", 0, {0, 0}},
    {"EnumHostFontEx(FamilyName as string, PostScriptName as string, Style as integer, BaseType as integer, Embeddable as boolean, Flags as integer, FilePath as string) as integer", 0, {0, 0}},
    {"OnFontNotFound(PDFFontPtr as integer, FontName as string, Style as integer, StdFontIndex as integer, IsSymbolFont as boolean) as integer", 0, {0, 0}},
    {"OnReplaceICCProfile(Type as integer, ColorSpace as integer) as integer", 0, {0, 0}},
    {"RasterShowText(MatrixBefore as TarvoniMatrixZVK, MatrixAfter as TarvoniMatrixZVK, TextBuffers() as TarvoniTextRecordAZVK, Texts() as String, Width as double, Vertical as boolean, FontRef as Integer, textScaling as double)", 0, {0, 0}},
};

// The shared property TarvoniVersion (main_shared_methods.cpp) needs no
// document object, so the process-wide trace gets the call.
OMBRpropertyDefinition gSharedProperties[] = {
    {nullptr, "TarvoniVersion", "String", kPropertyFlags, EntryFunction(&TarvoniVersionGetter), nullptr, 0,
     nullptr, 0, nullptr, 0, nullptr},
};

}  // namespace

// Filled in by a function that runs once at start-up. It stands below the tables it points to, and
// objects of one source file are initialised from top to bottom, so the method rows, which call
// the Wrapper_ functions, are complete by then. The definition keeps pointers to the tables, not
// copies, so they need static lifetime.
OMBRclassDefinition TarvoniZVKClass = [] {
  // The size given here is the room for the instance data of each object, the block that
  // DocumentData finds again. New fields in DocumentInstanceData are therefore covered without a
  // change here.
  OMBRclassDefinition d = MakeClassDefinition("TarvoniZVK", sizeof(DocumentInstanceData));
  d.constructor = EntryFunction(&PDFConstructor);
  d.destructor = EntryFunction(&PDFDestructor);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  // Taken from the array itself, so a row added to the table or to one of its macro lists is
  // counted automatically.
  d.methodCount = CountOf(gMethods);
  d.events = gEvents;
  // Always equal to kMainClassEventCount, since the array is declared with that size. An event
  // removed without lowering the constant would leave a zero-filled entry at the end, not a
  // compile error.
  d.eventCount = CountOf(gEvents);
  d.constants = MainClassConstants();
  d.constantCount = kMainClassConstantCount;
  d.sharedProperties = gSharedProperties;
  d.sharedPropertyCount = CountOf(gSharedProperties);
  d.sharedMethods = MainClassSharedMethods();
  d.sharedMethodCount = MainClassSharedMethodCount();
  return d;
}();

// Finds the instance data inside the host object: the object's address plus the class's data
// offset, in bytes, hence the cast to char*. An object at 0x1000 with an offset of 0x20 has its
// data at 0x1020. Only null is checked; any other pointer must be an object of this class, as its
// type is not tested.
DocumentInstanceData* DocumentData(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<DocumentInstanceData*>(reinterpret_cast<char*>(object) +
                                                 TarvoniZVKClass.dataOffset);
}

// The enumerator is used directly as the index, without a range check, so its value must equal the
// row's position in gEvents: Error is row 1 and PageBreak row 2. The result has to point into this
// very table, the one registered with the class, because the host compares addresses; a copy of
// the entry would not be found.
OMBRevent* MainClassEventEntry(MainClassEvent event) { return &gEvents[event]; }
