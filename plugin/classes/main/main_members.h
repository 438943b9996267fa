/*
 * Lists the methods of the document class once, as macros that apply a given macro X to every
 * entry, so that declarations, method table rows and simple wrapper bodies can all be generated
 * from the same text. An entry's first part is the C++ name, from which Wrapper_name is formed;
 * the second is the declaration the host reads, or only the result type in the query list. The two
 * names may differ: SetMetadataM and SetMetadataS are both declared as SetMetadata and are told
 * apart by the type of Buffer. Each Wrapper function returns the entry pointer that its table row
 * stores.
 */
#pragma once
// The wrapper functions of the main document class and their rows in the
// class's method table, by family.

#include <cstdint>

#include "host/class_definition.h"
#include "host/host_types.h"

// Document life cycle, page format, document information and settings.
#define TARVONI_MAIN_LIFECYCLE(X)                                                              \
  X(CreateNewPDF, "CreateNewPDF(OutPDF as folderitem = nil) as boolean")                      \
  X(OpenOutputFile, "OpenOutputFile(File as folderitem) as Boolean")                          \
  X(CloseFile, "CloseFile as Boolean")                                                        \
  X(FreePDF, "FreePDF as Boolean")                                                            \
  X(Append, "Append as Boolean")                                                              \
  X(EditPage, "EditPage(PageNum as integer) as Boolean")                                      \
  X(EndPage, "EndPage as Boolean")                                                            \
  X(DeletePage, "DeletePage(PageNum as integer) as Boolean")                                  \
  X(FlushPages, "FlushPages(Flags as integer = 0) as boolean")                                \
  X(HaveOpenDoc, "HaveOpenDoc as Boolean")                                                    \
  X(HaveOpenPage, "HaveOpenPage as Boolean")                                                  \
  X(GetBuffer, "GetBuffer as string")                                                         \
  X(GetBufferMemory, "GetBufferMemory as Memoryblock")                                        \
  X(SelfTest, "SelfTest as Boolean")                                                          \
  X(EnableMutex, "EnableMutex(Value as boolean)")                                             \
  X(SetPageWidth, "SetPageWidth(value as double) as Boolean")                                 \
  X(SetPageHeight, "SetPageHeight(value as double) as Boolean")                               \
  X(GetPageWidth, "GetPageWidth as double")                                                   \
  X(GetPageHeight, "GetPageHeight as double")                                                 \
  X(SetPageFormat, "SetPageFormat(Value as integer) as Boolean")                              \
  X(SetOrientation, "SetOrientation(Value as integer) as Boolean")                            \
  X(SetOrientationEx, "SetOrientationEx(Value as integer) as Boolean")                        \
  X(SetPageCoords, "SetPageCoords(PageCoords as integer) as Boolean")                         \
  X(SetBBox, "SetBBox(Boundary as integer, LeftX as double, LeftY as double, RightX as double, RightY as double) as Boolean") \
  X(GetBBox, "GetBBox(boundary as integer) as TarvoniRectZVK")                                \
  X(SetUserUnit, "SetUserUnit(value as single) as boolean")                                   \
  X(GetUserUnit, "GetUserUnit as single")                                                     \
  X(SetDocInfo, "SetDocInfo(DInfo as integer, Text as string) as Boolean")                    \
  X(SetDocInfoAnsi, "SetDocInfoAnsi(DInfo as integer, Text as string) as Boolean")            \
  X(SetDocInfoEx, "SetDocInfoEx(DInfo as integer, Key as string, Text as string) as Boolean") \
  X(SetDocInfoExAnsi, "SetDocInfoExAnsi(DInfo as integer, Key as string, Text as string) as Boolean") \
  X(GetDocInfo, "GetDocInfo(dinfo as integer) as string")                                     \
  X(SetMetadataM, "SetMetadata(ObjType as integer, Handle as Integer, Buffer as Memoryblock) as Boolean") \
  X(SetMetadataS, "SetMetadata(ObjType as integer, Handle as Integer, Buffer as String) as Boolean") \
  X(GetMetadata, "GetMetadata(ObjType as Integer, Handle as integer) as String")              \
  X(SetLanguage, "SetLanguage(ISOTag as string) as Boolean")                                  \
  X(GetLanguage, "GetLanguage as string")                                                     \
  X(SetTrapped, "SetTrapped(value as boolean)")                                               \
  X(GetTrapped, "GetTrapped as Boolean")                                                      \
  X(SetViewerPreferences, "SetViewerPreferences(Value as integer, AddVal as integer) as Boolean") \
  X(SetPageMode, "SetPageMode(Mode as integer) as Boolean")                                   \
  X(SetPageLayout, "SetPageLayout(Layout as integer) as Boolean")                             \
  X(SetPDFVersion, "SetPDFVersion(Version as integer) as Boolean")                            \
  X(SetCompressionFilter, "SetCompressionFilter(Filter as integer) as Boolean")               \
  X(SetCompressionLevel, "SetCompressionLevel(CompressLevel as integer) as Boolean")          \
  X(GetCompressionFilter, "GetCompressionFilter as integer")                                  \
  X(GetCompressionLevel, "GetCompressionLevel as integer")                                    \
  X(SetErrorMode, "SetErrorMode(ErrMode as integer) as Boolean")                              \
  X(GetErrorMessage, "GetErrorMessage as string")                                             \
  X(GetErrLogMessage, "GetErrLogMessage(index as integer) as TarvoniErrorZVK")              \
  X(GetErrLogMessageCount, "GetErrLogMessageCount as integer")                                \
  X(ClearErrorLog, "ClearErrorLog")                                                           \
  X(SetMaxErrLogMsgCount, "SetMaxErrLogMsgCount(value as integer)")                           \
  X(SetImportFlags, "SetImportFlags(Flags as integer) as Boolean")                            \
  X(SetImportFlags2, "SetImportFlags2(Flags as integer) as Boolean")                          \
  X(GetUseGlobalImpFiles, "GetUseGlobalImpFiles as Boolean")                                  \
  X(CloseImportFile, "CloseImportFile as Boolean")                                            \
  X(SetUseSwapFile, "SetUseSwapFile(SwapContents as Boolean, SwapLimit as integer) as Boolean")  \
  X(SetUseSwapFileEx, "SetUseSwapFileEx(SwapContents as Boolean, SwapLimit as integer, SwapDir as Folderitem) as Boolean") \
  X(GetViewerPreferences, "GetViewerPreferences(byref Preference as Integer, byref AddVal as Integer) as Boolean") \
  X(CalcWidthHeight, "CalcWidthHeight(OrgWidth as double, OrgHeight as double, ScaledWidth as double, ScaledHeight as double) as double") \
  X(GetInBBox, "GetInBBox(PageNum as integer, Boundary as integer) as TarvoniRectZVK")          \
  X(ImportDocInfo, "ImportDocInfo as Boolean")                                                \
  X(ImportCatalogObjects, "ImportCatalogObjects as Boolean")                                  \
  X(ImportBookmarks, "ImportBookmarks as integer")                                            \
  X(GetPrintSettings, "GetPrintSettings as TarvoniPrintSettingsZVK")                           \
  X(GetInPrintSettings, "GetInPrintSettings as TarvoniPrintSettingsZVK")                       \
  X(SetPrintSettings, "SetPrintSettings(Mode as integer, PickTrayByPDFSize as integer, NumCopies as integer, PrintScaling as integer, PrintRanges() as integer) as boolean") \
  X(GetOutputIntentCount, "GetOutputIntentCount as integer")                                  \
  X(DeleteOutputIntent, "DeleteOutputIntent(Index as integer) as integer")

// Font search folders, host font counts and CMap folders.
#define TARVONI_MAIN_FONT_SOURCES(X)                                                            \
  X(AddFontSearchPathS, "AddFontSearchPath(path as string, recursive as boolean = true) as integer") \
  X(AddFontSearchPathF, "AddFontSearchPath(path as folderitem, recursive as boolean = true) as integer") \
  X(SetCMapDirS, "SetCMapDir(path as string, flags as integer) as integer")                  \
  X(SetCMapDirF, "SetCMapDir(path as folderitem, flags as integer) as integer")              \
  X(GetCMapCount, "GetCMapCount as integer")                                                  \
  X(GetCMap, "GetCMap(index as integer) as TarvoniCMapZVK")                                   \
  X(GetSysFontInfo, "GetSysFontInfo as TarvoniSysFontZVK")                                    \
  X(GetSysFontInfos, "GetSysFontInfos as TarvoniSysFontZVK()")                                \
  X(GetGlyphOutline, "GetGlyphOutline(Index as UInt32) as TarvoniGlyphOutlineZVK")           \
  X(GetFontInfoEx, "GetFontInfoEx(index as integer) as TarvoniFontInfoZVK")                  \
  X(GetFontEx, "GetFontEx(index as integer) as TarvoniFontZVK")                              \
  X(ClearHostFonts, "ClearHostFonts as Boolean")                                              \
  X(EnumHostFonts, "EnumHostFonts as integer")                                                \
  X(EnumHostFontsCount, "EnumHostFontsCount as integer")                                      \
  X(EnumHostFontsEx, "EnumHostFontsEx as integer")                                            \
  X(EnumHostFontsExCount, "EnumHostFontsExCount as integer")                                  \
  X(EnumDocFonts, "EnumDocFonts as integer")                                                  \
  X(EnumDocFontsCount, "EnumDocFontsCount as integer")

// State and handle queries without arguments: the name, then the spelling
// of the result type in the declaration.
#define TARVONI_MAIN_QUERIES(X)                                                                 \
  X(GetFieldBackColor, integer) X(GetErrorMode, integer) X(GetFieldTextColor, integer)         \
  X(GetDocInfoCount, integer) X(GetAnnotFlags, integer) X(GetAnnotCount, integer)              \
  X(GetBidiMode, integer) X(GetActionCount, integer) X(GetBookmarkCount, integer)              \
  X(GetCheckBoxChar, integer) X(GetBorderStyle, integer) X(GetAllocBy, integer)                \
  X(GetActiveFont, integer) X(GetInEncryptionFlags, integer) X(GetInIsSigned, Integer)         \
  X(GetInIsEncrypted, Integer) X(GetInIsCollection, Integer) X(GetInFieldCount, integer)       \
  X(GetImportFlags, integer) X(GetInDocInfoCount, integer) X(GetIsFixedPitch, Integer)         \
  X(GetInRepairMode, Integer) X(GetInPDFVersion, integer) X(GetInPageCount, integer) X(CheckFieldNames, integer)           \
  X(GetInIsXFAForm, Integer) X(GetInIsTrapped, Integer) X(GetPageMode, integer)                \
  X(GetPageLayout, integer) X(GetPageLabelCount, integer) X(GetPageFieldCount, integer)        \
  X(GetPageCount, integer) X(GetPageCoords, integer) X(GetWMFPixelPerInch, integer)            \
  X(GetIconColor, integer) X(GetGStateFlags, integer) X(GetFontOrigin, integer)                \
  X(GetFontCount, integer) X(GetFillColor, integer) X(GetJavaScriptCount, integer)             \
  X(GetFontWeight, integer) X(GetFontSelMode, integer) X(GetPageAnnotCount, integer)           \
  X(GetOrientation, integer) X(GetNamedDestCount, integer) X(GetMetaConvFlags, integer)        \
  X(GetLinkHighlightMode, integer) X(GetLineJoinStyle, integer) X(GetLineCapStyle, integer)    \
  X(GetJPEGQuality, integer) X(FindNextBookmark, integer) X(GetUserRights, integer)            \
  X(GetTransparentColor, integer) X(GetTextDrawMode, integer) X(GetTemplHandle, integer)       \
  X(GetTemplCount, integer) X(GetTabLen, integer) X(GetStrokeColor, integer)                   \
  X(GetResolution, integer) X(GetPDFVersion, integer) X(GetPageNum, integer)                   \
  X(IsEmptyPage, Integer)

// Queries with arguments, passed on unchanged: name, declaration.
#define TARVONI_MAIN_QUERIES_WITH_ARGUMENTS(X)                                                  \
  X(GetFieldBorderStyle, "GetFieldBorderStyle(Field as integer) as integer")                   \
  X(GetFieldOrientation, "GetFieldOrientation(Field as integer) as integer")                   \
  X(GetFieldIndex, "GetFieldIndex(Field as integer) as integer")                               \
  X(GetFieldTextAlign, "GetFieldTextAlign(Field as integer) as integer")                       \
  X(GetFieldHighlightMode, "GetFieldHighlightMode(Field as integer) as integer")               \
  X(GetFieldGroupType, "GetFieldGroupType(Field as integer) as integer")                       \
  X(GetFieldFlags, "GetFieldFlags(Field as integer) as integer")                               \
  X(GetFieldExpValCount, "GetFieldExpValCount(Field as integer) as integer")                   \
  X(GetFieldType, "GetFieldType(Field as integer) as integer")                                 \
  X(GetMaxFieldLen, "GetMaxFieldLen(TxtField as integer) as integer")                          \
  X(GetCheckBoxDefState, "GetCheckBoxDefState(Field as integer) as integer")                   \
  X(GetAnnotType, "GetAnnotType(Handle as integer) as integer")                                \
  X(GetActionType, "GetActionType(ActHandle as integer) as integer")                           \
  X(GetActionTypeEx, "GetActionTypeEx(ObjType as integer, ObjHandle as integer, ActIndex as integer) as integer") \
  X(GetActionHandle, "GetActionHandle(ObjType as Integer, ObjHandle as UInt32, ActIndex as UInt32) as Integer") \
  X(GetInOrientation, "GetInOrientation(PageNum as integer) as integer")                       \
  X(GetImageWidth, "GetImageWidth(Handle as integer) as integer")                              \
  X(GetImageHeight, "GetImageHeight(Handle as integer) as integer")                            \
  X(IsColorPage, "IsColorPage(GrayIsColor as Boolean) as Integer")                             \
  X(SetAllocBy, "SetAllocBy(Value as integer) as integer")

// Takes the second part of an entry as variable arguments and drops it, so one macro serves both
// the lists with a quoted declaration and the query list with a bare type. X(GetPageCount,
// integer) and X(EndPage, "EndPage as Boolean") become void* Wrapper_GetPageCount(); and void*
// Wrapper_EndPage();. The semicolon is part of the expansion because the lists put nothing between
// their entries.
#define TARVONI_MAIN_DECLARE_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_LIFECYCLE(TARVONI_MAIN_DECLARE_WRAPPER)
TARVONI_MAIN_FONT_SOURCES(TARVONI_MAIN_DECLARE_WRAPPER)
TARVONI_MAIN_QUERIES(TARVONI_MAIN_DECLARE_WRAPPER)
TARVONI_MAIN_QUERIES_WITH_ARGUMENTS(TARVONI_MAIN_DECLARE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_WRAPPER

#define TARVONI_MAIN_METHOD_ROW(name, declaration) \
  {Wrapper_##name(), nullptr, declaration, kFlagConsoleSafe, 0, nullptr},
#define TARVONI_MAIN_QUERY_ROW(name, type) \
  {Wrapper_##name(), nullptr, #name " as " #type, kFlagConsoleSafe, 0, nullptr},

// The property PageCoords reads and writes through the engine.
std::int32_t PageCoordsGetter(HostObject object, HostWord index);
// Has no result, so assigning the property gives the program no success flag, unlike the method
// SetPageCoords, which is declared as Boolean.
void PageCoordsSetter(HostObject object, HostWord index, std::int32_t value);
