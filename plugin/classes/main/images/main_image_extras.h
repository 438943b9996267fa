#pragma once
// Image insertion from raw records and bitmaps, image resolution from
// memory and annotation or field appearances rendered into bitmaps: the
// main-class methods the image and annotation families leave, with their
// rows in the class's method table.

#include "host/class_definition.h"
#include "host/host_types.h"

#define TARVONI_MAIN_IMAGE_EXTRAS(X)                                                            \
  X(AddImage, "AddImage(Filter as integer, Flags as integer, Image as TarvoniImageZVK) as boolean") \
  X(InsertRawImageEx, "InsertRawImageEx(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Image as TarvoniRawImageZVK) as Integer") \
  X(InsertBMPFromBuffer, "InsertBMPFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, BufferAddress as integer) as integer") \
  X(InsertBMPFromHandle, "InsertBMPFromHandle(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, hBitmap as integer) as integer") \
  X(ReadImageResolutionExBlock, "ReadImageResolutionEx(Buffer as Memoryblock, Index as integer, byref ResX as integer, byref ResY as integer) as Boolean") \
  X(RenderAnnotOrField, "RenderAnnotOrField(Handle as UInt32, IsAnnot as boolean, State as Integer, Matrix as TarvoniMatrixZVK, Flags as Integer, PixFmt as Integer, Filter as Integer, byref Out as TarvoniBitmapZVK) as Integer") \
  X(GetTextHeight, "GetTextHeight(Align as integer, aText as string) as double")               \
  X(GetTextHeightAnsi, "GetTextHeightAnsi(Align as integer, aText as string) as double")       \
  X(GetTextHeightEx, "GetTextHeightEx(Width as double, Align as integer, aText as string) as double") \
  X(GetTextHeightExAnsi, "GetTextHeightExAnsi(Width as double, Align as integer, aText as string) as double")

#define TARVONI_MAIN_DECLARE_IMAGE_EXTRA_WRAPPER(name, ...) void* Wrapper_##name();
TARVONI_MAIN_IMAGE_EXTRAS(TARVONI_MAIN_DECLARE_IMAGE_EXTRA_WRAPPER)
#undef TARVONI_MAIN_DECLARE_IMAGE_EXTRA_WRAPPER
