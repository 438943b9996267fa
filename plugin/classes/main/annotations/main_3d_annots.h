#pragma once
// The 3D annotation methods of the main document class: the annotation,
// its views with background and projection, activation, the instantiate
// script and go-to-3D-view actions, with their rows in the method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_3D_ANNOTS(X)                                                                          \
  X(Create3DAnnot, "Create3DAnnot(PosX as double, PosY as double, Width as double, Height as double, Author as string, Name as string, U3DFile as string, Image as string) as integer") \
  X(Create3DView, "Create3DView(Base3DAnnot as integer, Name as string, SetAsDefault as boolean, Matrix as memoryblock, CamDistance as double, RenderingMode as integer, LightingSheme as integer) as Integer") \
  X(Create3DBackground, "Create3DBackground(IView as Integer, BackColor as integer) as Boolean")           \
  X(Create3DProjection, "Create3DProjection(IView as Integer, ProjType as integer, ScaleType as integer, Diameter as double, FOV as double) as Boolean") \
  X(Create3DGotoViewAction, "Create3DGotoViewAction(Base3DAnnot as integer, IView as Integer, Named as integer) as integer") \
  X(Set3DAnnotProps, "Set3DAnnotProps(Annot as integer, ActType as integer, DeActType as integer, InstType as integer, DeInstType as integer, DisplayToolbar as boolean, DisplayModelTree as boolean) as boolean") \
  X(Set3DAnnotScriptAnsi, "Set3DAnnotScriptAnsi(Annot as integer, Value as string) as boolean")

#define TARVONI_MAIN_DECLARE_3D_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_3D_ANNOTS(TARVONI_MAIN_DECLARE_3D_WRAPPER)
#undef TARVONI_MAIN_DECLARE_3D_WRAPPER
