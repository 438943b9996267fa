/*
 * Holds the method list from which both the wrapper prototypes here and the wrapper definitions in
 * the source file are generated. Each row joins an identifier to a host declaration, and the
 * identifier leads to the function that does the work. Adding a method therefore takes a row here
 * and an entry function with matching parameters there.
 */
#pragma once
// The spot-colour methods of the main document class: Separation and
// DeviceN colour spaces, their recolouring and renaming, and separation
// information of pages, with their rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

// The compiler does not compare these texts with the entry functions, so a changed parameter has
// to be changed in both places. An array such as Colorants() arrives as a HostArray, a byref
// parameter as a pointer, and UInt32 as an unsigned 32-bit integer.
#define TARVONI_MAIN_SPOT_COLORS(X)                                                                      \
  X(SetSeparationInfo, "SetSeparationInfo(Handle as integer) as boolean")                                \
  X(DeleteSeparationInfo, "DeleteSeparationInfo(AllPages as boolean) as boolean")                        \
  X(RenameSpotColor, "RenameSpotColor(Colorant as string, NewName as string) as integer")                \
  X(CreateSeparationCS, "CreateSeparationCS(Colorant as string, Alternate as integer, Handle as integer, ColorValue as integer) as Integer") \
  X(CreateSeparationCSAnsi, "CreateSeparationCSAnsi(Colorant as string, Alternate as integer, Handle as integer, ColorValue as integer) as Integer") \
  X(ChangeSeparationColor, "ChangeSeparationColor(CSHandle as UInt32, NewColor as UInt32, AlternateExtColorSpace as Integer, AltHandle as integer = -1) as boolean") \
  X(CreateDeviceNColorSpace, "CreateDeviceNColorSpace(Colorants() as string, PostScriptFunc as string, AlternateColorSpace as integer, Handle as integer) as integer") \
  X(CreateDeviceNColorSpaceAnsi, "CreateDeviceNColorSpaceAnsi(Colorants() as string, PostScriptFunc as string, AlternateColorSpace as integer, Handle as integer) as integer") \
  X(AddDeviceNProcessColorants, "AddDeviceNProcessColorants(DeviceNCS as integer, Colorants() as string, ProcessCS as integer, Handle as integer) as boolean") \
  X(AddDeviceNSeparations, "AddDeviceNSeparations(DeviceNCS as integer, Colorants() as string, SeparationCS() as integer) as boolean") \
  X(AddDeviceNSeparationsAnsi, "AddDeviceNSeparationsAnsi(DeviceNCS as integer, Colorants() as string, SeparationCS() as integer) as boolean") \
  X(GetSeparationInfo, "GetSeparationInfo(byref Colorant as string, byref ColorSpace as integer) as boolean")

// Only the identifier is used; the declaration text falls into the variadic part and is dropped.
#define TARVONI_MAIN_DECLARE_SPOT_COLOR_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_SPOT_COLORS(TARVONI_MAIN_DECLARE_SPOT_COLOR_WRAPPER)
#undef TARVONI_MAIN_DECLARE_SPOT_COLOR_WRAPPER
