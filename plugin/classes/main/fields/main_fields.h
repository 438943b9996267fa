/*
 * Keeps the form-field methods in one list of rows, each a name and its host declaration, and
 * leaves it to the macro passed in to turn a row into code. Here the rows become wrapper
 * declarations; main_fields.cpp expands the same rows into the definitions, which return the
 * address of the matching Entry function. A new method needs a row and an Entry function.
 */
#pragma once
// The form-field methods of the main document class that are built so far:
// text fields and combo boxes, field fonts, choice, text and export values, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The compiler sees each declaration as a plain string, so its parameter order and types must be
// kept equal to the Entry function by hand.
#define TARVONI_MAIN_FIELDS(X)                                                                  \
  X(CreateTextField, "CreateTextField(Name as string, Parent as integer, Multiline as boolean, MaxLen as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(CreateComboBox, "CreateComboBox(Name as string, Sort as boolean, Parent as integer, PosX as double, PosY as double, Width as double, Height as double) as integer") \
  X(AddValToChoiceField, "AddValToChoiceField(Field as integer, ExpValue as string, Value as string, Selected as Boolean) as Boolean") \
  X(SetFieldFont, "SetFieldFont(Field as integer, Name as string, Style as Integer, Size as double, Embed as Boolean, CodePage as Integer) as Integer") \
  X(SetFieldFontAnsi, "SetFieldFontAnsi(Field as integer, Name as string, Style as Integer, Size as double, Embed as Boolean, CodePage as Integer) as Integer") \
  X(SetFieldFontEx, "SetFieldFontEx(Field as UInt32, Handle as UInt32, FontSize as double) as Boolean") \
  X(GetFieldChoiceValue, "GetFieldChoiceValue(Field as integer, ValIndex as integer) as TarvoniChoiceValueZVK") \
  X(GetTextFieldValue, "GetTextFieldValue(Field as integer, byref Value as string, byref DefValue as string) as Boolean") \
  X(GetFieldExpValueEx, "GetFieldExpValueEx(Field as integer, ValIndex as integer, byref Value as string, byref ExpValue as string, byref Selected as boolean) as Boolean")

// The declaration text lands in the variadic part and is unused.
#define TARVONI_MAIN_DECLARE_FIELD_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_FIELDS(TARVONI_MAIN_DECLARE_FIELD_WRAPPER)
#undef TARVONI_MAIN_DECLARE_FIELD_WRAPPER
