/*
 * Binds the form-field methods of the host class to C++ functions through a single list, from
 * which declarations and definitions are both generated. A row pairs an identifier with the
 * signature the host is shown. Expanding the list here declares one wrapper function for each row;
 * main_field_members.cpp expands it again and makes each wrapper return the entry for the function
 * named after the row. A row, its function and the parameter lists of both therefore have to
 * change together. Apart from the list, the header offers the engine's handle readers by pointer,
 * for which a forward declaration of their struct is enough.
 */
#pragma once
// The form-field methods of the main document class that the field family
// of main_fields.h leaves: creating fields of the other kinds, button images,
// the defaults for new fields, field properties and values, deleting, the
// queries and FDF loading, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The first part of a row is pasted into function names, so it must be a valid identifier and
// occur once. The text may name a different host method: LoadFDFDataExM and LoadFDFDataExS both
// publish LoadFDFDataEx. The compiler does not compare the text with the C++ function, so check
// order and types by hand; integer stands for std::int32_t and byref integer for a pointer to it,
// as in GetFieldColor. Rows are joined by backslashes, so a line comment after a row would swallow
// the rows that follow.
#define TARVONI_MAIN_FIELD_MEMBERS(X)                                                             \
  X(CreateCheckBox, "CreateCheckBox(Name as string, ExpValue as string, Checked as boolean, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateRadioButton, "CreateRadioButton(Name as string, ExpValue as string, Checked as boolean, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateListBox, "CreateListBox(Name as string, Sort as boolean, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateButton, "CreateButton(Name As String, Caption as string, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateButtonAnsi, "CreateButtonAnsi(Name As String, Caption as string, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateGroupField, "CreateGroupField(Name as string, Parent as integer) as integer")        \
  X(CreateSigField, "CreateSigField(Name as string, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateBarcodeField, "CreateBarcodeField(Name as string, Parent as integer, PosX as double, PosY as double, Width as double, Height as double, Barcode as TarvoniBarcodeZVK) as integer") \
  X(AddButtonImage, "AddButtonImage(BtnHandle as integer, State as integer, Caption as string, ImgFile as Folderitem) as boolean") \
  X(AddButtonImageEx, "AddButtonImageEx(BtnHandle as integer, State as integer, Caption as string, hbitmap as integer) as boolean") \
  X(PlaceSigFieldValidateIcon, "PlaceSigFieldValidateIcon(SigField as integer, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(SetFieldBackColor, "SetFieldBackColor(ColorValue as integer) as Boolean")                  \
  X(SetFieldBorderColor, "SetFieldBorderColor(ColorValue as integer) as Boolean")              \
  X(SetFieldTextColor, "SetFieldTextColor(ColorValue as integer) as Boolean")                  \
  X(GetFieldBorderColor, "GetFieldBorderColor as integer")                                     \
  X(SetCheckBoxChar, "SetCheckBoxChar(CheckBoxChar as integer) as Boolean")                    \
  X(SetListFont, "SetListFont(Handle as integer) as Boolean")                                  \
  X(SetFieldName, "SetFieldName(Field as integer, NewName as string) as Boolean")              \
  X(SetFieldNameAnsi, "SetFieldNameAnsi(Field as integer, NewName as string) as Boolean")      \
  X(SetFieldMapName, "SetFieldMapName(Field as integer, Name as string) as Boolean")           \
  X(SetFieldMapNameAnsi, "SetFieldMapNameAnsi(Field as integer, Name as string) as Boolean")   \
  X(SetFieldToolTip, "SetFieldToolTip(Field as integer, Value as string) as Boolean")          \
  X(SetFieldToolTipAnsi, "SetFieldToolTipAnsi(Field as integer, Value as string) as Boolean")  \
  X(SetFieldExpValue, "SetFieldExpValue(Field as integer, ValIndex as integer, Value as string, ExpValue as string, Selected as boolean) as Boolean") \
  X(SetFieldExpValueAnsi, "SetFieldExpValueAnsi(Field as integer, ValIndex as integer, Value as string, ExpValue as string, Selected as boolean) as Boolean") \
  X(SetTextFieldValue, "SetTextFieldValue(Field as integer, Value as string, DefValue as string, Align as integer) as Boolean") \
  X(SetTextFieldValueAnsi, "SetTextFieldValueAnsi(Field as integer, Value as string, DefValue as string, Align as integer) as Boolean") \
  X(SetTextFieldValueEx, "SetTextFieldValueEx(Field as integer, Value as string) as Boolean")  \
  X(SetTextFieldValueAnsiEx, "SetTextFieldValueAnsiEx(Field as integer, Value as string) as Boolean") \
  X(SetNumberFormat, "SetNumberFormat(TxtField as integer, Sep as integer, DecPlaces as integer, NegStyle as integer, CurrStr as string, Prepend as boolean) as Boolean") \
  X(DeleteFieldEx, "DeleteFieldEx(URL as string) as Boolean")                                  \
  X(SetFieldIndex, "SetFieldIndex(Field as integer, Index as integer) as Boolean")             \
  X(SetFieldHighlightMode, "SetFieldHighlightMode(Field as integer, HighlightMode as Integer) as Boolean") \
  X(SetFieldFlags, "SetFieldFlags(Field as integer, Flags as integer, Reset as boolean) as Boolean") \
  X(SetFieldExpValueEx, "SetFieldExpValueEx(Field as integer, ValIndex as integer, Selected as boolean, DefSelected as boolean) as Boolean") \
  X(SetFieldColor, "SetFieldColor(Field as integer, ColorType as integer, ColorSpace as integer, ColorValue as integer) as Boolean") \
  X(SetFieldBorderWidth, "SetFieldBorderWidth(Field as integer, LineWidth as double) as Boolean") \
  X(SetFieldBorderStyle, "SetFieldBorderStyle(Field as integer, Style as integer) as Boolean") \
  X(SetFieldTextAlign, "SetFieldTextAlign(Field as integer, Align as integer) as Boolean")     \
  X(SetFieldOrientation, "SetFieldOrientation(Field as integer, Value as integer) as Boolean") \
  X(SetCheckBoxState, "SetCheckBoxState(Field as integer, Checked as Boolean) as Boolean")     \
  X(SetCheckBoxDefState, "SetCheckBoxDefState(Field as integer, Checked as Boolean) as Boolean") \
  X(SetDateTimeFormat, "SetDateTimeFormat(TxtField as integer, Fmt as integer) as Boolean")    \
  X(SetMaxFieldLen, "SetMaxFieldLen(TxtField as integer, MaxLen as integer) as Boolean")       \
  X(SortFieldsByName, "SortFieldsByName as Boolean")                                           \
  X(SortFieldsByIndex, "SortFieldsByIndex as Boolean")                                         \
  X(DeleteField, "DeleteField(Field as integer) as Boolean")                                   \
  X(SetNeedAppearance, "SetNeedAppearance(value as boolean)")                                  \
  X(DeleteAcroForm, "DeleteAcroForm")                                                          \
  X(DeleteXFAForm, "DeleteXFAForm")                                                            \
  X(GetField, "GetField(index as integer) as TarvoniFieldZVK")                                 \
  X(GetPageField, "GetPageField(Index as integer) as TarvoniFieldZVK")                         \
  X(GetFieldEx, "GetFieldEx(index as integer) as TarvoniFieldExZVK")                           \
  X(GetPageFieldEx, "GetPageFieldEx(Index as integer) as TarvoniFieldExZVK")                   \
  X(GetFieldName, "GetFieldName(Field as integer) as string")                                  \
  X(GetFieldMapName, "GetFieldMapName(Field as integer) as string")                            \
  X(GetFieldToolTip, "GetFieldToolTip(Field as integer) as string")                            \
  X(GetFieldExpValue, "GetFieldExpValue(Field as integer) as string")                          \
  X(GetFieldColor, "GetFieldColor(Field as integer, ColorType as integer, byref ColorSpace as integer, byref ColorValue as integer) as integer") \
  X(GetFieldBorderWidth, "GetFieldBorderWidth(aField as integer) as double")                   \
  X(GetCheckBoxCharEx, "GetCheckBoxCharEx(Field as integer) as Integer")                       \
  X(GetFieldCount, "GetFieldCount as integer")                                                 \
  X(GetNeedAppearance, "GetNeedAppearance as boolean")                                         \
  X(FindField, "FindField(Name as string) as integer")                                         \
  X(FindFieldAnsi, "FindFieldAnsi(Name as string) as integer")                                 \
  X(LoadFDFData, "LoadFDFData(FileName as folderitem, Password as string, Flags as integer) as Boolean") \
  X(LoadFDFDataExM, "LoadFDFDataEx(Buffer as memoryblock, Password as string, Flags as integer) as Boolean") \
  X(LoadFDFDataExS, "LoadFDFDataEx(Buffer as string, Password as string, Flags as integer) as Boolean")

// Turns a row into a declaration: the row GetField becomes void* Wrapper_GetField();. The wrapper
// takes no arguments because it does not run the method; it returns the pointer through which the
// method can be reached. A declaration needs just the name, so the signature falls into the
// variadic part and is not used. Commas inside the quoted signature do not split it, since the
// preprocessor treats a string literal as one token. The macro is a helper for the next line and
// is undefined right after it, which keeps its name out of the files that include this header.
#define TARVONI_MAIN_DECLARE_FIELD_MEMBER_WRAPPER(name, ...) void* Wrapper_##name();
// No semicolon follows, as the macro supplies one for each row. The declarations stand at global
// scope and share one set of names with the wrappers of other lists, such as those in
// main_record_queries.h. An identifier used in two lists would declare the same function twice
// without complaint and then clash when both source files define it, so pick one that is free in
// the other lists too. A row added to the list is declared here at once, but linking code that
// uses its wrapper needs the definition from main_field_members.cpp.
TARVONI_MAIN_FIELD_MEMBERS(TARVONI_MAIN_DECLARE_FIELD_MEMBER_WRAPPER)
#undef TARVONI_MAIN_DECLARE_FIELD_MEMBER_WRAPPER

struct FieldExReaders;
// The readers of field, barcode, signature and font handles through the
// engine: the full field records and form actions read their handles with
// them.
const FieldExReaders* EngineFieldReaders();
