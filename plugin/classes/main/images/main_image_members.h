/*
 * Holds the list of image methods as one macro of rows, each pairing a C++ name with the method's
 * declaration in the host's language. Expanding the list with a different X gives different code
 * from the same rows: here it declares a Wrapper_ function for each row, and main_images.cpp
 * expands it again to define them. Each of those functions returns the entry made from the C++
 * function named after the row with Method appended. A new row therefore needs such a function, or
 * the build fails where the wrappers are defined. The two picture insertions stay outside the list
 * and are declared and defined by hand.
 */
#pragma once
// The image methods of the main document class: insertion from files,
// buffers, raw rows and pictures, masks, image objects, probes of image
// files and the image settings.

#include "classes/main/main_members.h"

// The first argument of a row is pasted into function names, so it must be unique even where the
// host name is overloaded: InsertImageFromBufferM and InsertImageFromBufferS both declare
// InsertImageFromBuffer, one for a memory block and one for a string. The compiler doesn't compare
// the declaration string with the C++ parameters, so both must be changed together: integer is
// std::int32_t there, UInt32 is std::uint32_t, and a byref argument is a pointer. A default such
// as index = 1 stands in the string alone.
#define TARVONI_MAIN_IMAGES(X)                                                                  \
  X(InsertImage, "InsertImage(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, File as folderitem) as integer") \
  X(InsertImageEx, "InsertImageEx(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, File as folderitem, index as integer = 1) as integer") \
  X(InsertImageFromBufferM, "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as Memoryblock, index as integer = 1) as integer") \
  X(InsertImageFromBufferS, "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as string, index as integer = 1) as integer") \
  X(InsertBMPFromBufferM, "InsertBMPFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as memoryblock) as integer") \
  X(InsertBMPFromBufferS, "InsertBMPFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as string) as integer") \
  X(InsertRawImageM, "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, ImgWidth as integer, ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer") \
  X(InsertRawImageS, "InsertRawImage(Data as String, BitsPerPixel as integer, ColorCount as integer, ImgWidth as integer, ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer") \
  X(AddMaskImageM, "AddMaskImage(BaseImage as integer, Buffer as MemoryBlock, Stride as UInt32, BitsPerPixel as UInt32, Width as UInt32, Height as UInt32) as boolean") \
  X(AddMaskImageP, "AddMaskImage(BaseImage as integer, Buffer as Ptr, BufSize as UInt32, Stride as UInt32, BitsPerPixel as UInt32, Width as UInt32, Height as UInt32) as boolean") \
  X(SetColorMask, "SetColorMask(ImageHandle as integer, Mask as Ptr, Count as UInt32) as boolean") \
  X(PlaceImage, "PlaceImage(ImgHandle as integer, PosX as double, PosY as double, Width as double, Height as double) as Boolean") \
  X(GetImageObjCount, "GetImageObjCount as Integer")                                            \
  X(GetImageCountS, "GetImageCount(Path as string) as integer")                                 \
  X(GetImageCountF, "GetImageCount(File as folderitem) as integer")                             \
  X(GetImageCountExM, "GetImageCountEx(Buffer as Memoryblock) as integer")                      \
  X(GetImageCountExS, "GetImageCountEx(Buffer as string) as integer")                           \
  X(ReadImageFormat, "ReadImageFormat(FileName as folderitem, byref Width as Integer, byref Height as Integer, byref BitsPerPixel as Integer, byref UseZip as Boolean) as Boolean") \
  X(ReadImageFormat2, "ReadImageFormat2(FileName as folderitem, Index as integer, byref Width as Integer, byref Height as Integer, byref BitsPerPixel as Integer, byref UseZip as Boolean) as Boolean") \
  X(ReadImageFormatEx, "ReadImageFormatEx(hBitmap as integer, byref Width as Integer, byref Height as Integer, byref BitsPerPixel as Integer, byref UseZip as Boolean) as Boolean") \
  X(ReadImageFormatFromBufferS, "ReadImageFormatFromBuffer(Buffer as string, Index as integer, byref Width as Integer, byref Height as Integer, byref BitsPerPixel as Integer, byref UseZip as Boolean) as Boolean") \
  X(ReadImageFormatFromBufferM, "ReadImageFormatFromBuffer(Buffer as memoryblock, Index as integer, byref Width as Integer, byref Height as Integer, byref BitsPerPixel as Integer, byref UseZip as Boolean) as Boolean") \
  X(ReadImageResolution, "ReadImageResolution(FileName as folderitem, Index as integer, byref ResX as integer, byref ResY as integer) as Boolean") \
  X(ReadImageResolutionEx, "ReadImageResolutionEx(Buffer as string, Index as integer, byref ResX as integer, byref ResY as integer) as Boolean") \
  X(SetJPEGQuality, "SetJPEGQuality(Value as integer) as Boolean")                              \
  X(SetDefBitsPerPixel, "SetDefBitsPerPixel(value as integer) as Boolean")                      \
  X(GetDefBitsPerPixel, "GetDefBitsPerPixel as integer")                                        \
  X(SetSaveNewImageFormat, "SetSaveNewImageFormat(value as Boolean) as Boolean")                \
  X(GetSaveNewImageFormat, "GetSaveNewImageFormat as boolean")                                  \
  X(SetTransparentColor, "SetTransparentColor(ColorValue as integer) as Boolean")               \
  X(SetResolution, "SetResolution(Value as integer) as Boolean")                                \
  X(FreeImageObj, "FreeImageObj(Handle as UInt32) as boolean")                                  \
  X(CreateImage, "CreateImage(file as folderitem, format as integer) as boolean")               \
  X(CloseImage, "CloseImage as boolean")                                                        \
  X(GetImageBuffer, "GetImageBuffer as string")                                                 \
  X(GetImageBufferMemory, "GetImageBufferMemory as memoryblock")                                \
  X(FreeImageBuffer, "FreeImageBuffer")

// The variadic part takes up the declaration string, which a C++ declaration has no use for. The
// CloseImage row, for example, becomes void* Wrapper_CloseImage();
#define TARVONI_MAIN_DECLARE_IMAGE_WRAPPER(name, ...) void* Wrapper_##name();
// The semicolon comes from the macro, so none follows here. The list itself stays defined
// afterwards, because the source that defines the wrappers needs it again; just the helper macro
// is removed.
TARVONI_MAIN_IMAGES(TARVONI_MAIN_DECLARE_IMAGE_WRAPPER)
#undef TARVONI_MAIN_DECLARE_IMAGE_WRAPPER

// The two InsertPicture methods carry the picture marker and have rows of
// their own: the picture alone, and the picture with a mask picture.
void* Wrapper_InsertPicture();
// The mask is a second picture argument directly after the first. It must be at least as wide and
// as high as the picture, or the method answers 0.
void* Wrapper_InsertMaskedPicture();
