// The image members of TarvoniZVK (this folder): images (here); raw records,
// bitmaps and rendered appearances (main_image_extras); metafiles
// (main_metafiles).
//
// Wrappers of the image methods of the main document class: images from
// files, buffers, raw rows and host pictures, masks, image objects, probes
// of image files and the image settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "classes/main/buffer_arguments.h"
#include "classes/main/main_frame.h"
#include "classes/main/images/main_image_members.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "host/picture_editor.h"

using Tarvoni::IPDF;

namespace {

// Flags in the colour-count argument of raw rows.
constexpr std::uint16_t kByteAligned = 0x1000;
// Both flags lie above the low nine bits, which hold the number of colours, so one argument
// carries all three: 0x3010 means 16 colours with both flags set. This flag makes a palette entry
// count as 3 bytes in place of 4.
constexpr std::uint16_t kRGBData = 0x2000;

// The UTF-8 path of a folder item (null without one).
const char* PathOf(FolderItemPath& path) {
  // The result is a valid pointer even when GetPath gives none. Callers that want the engine to
  // see null for a nil file choose that themselves before they call this. The path object has to
  // outlive the use of the pointer, which is why callers keep it in a local.
  const char* native = path.GetPath();
  return native ? native : "";
}

// Shows the order the wrappers here share: open the MainCall, trace the arguments, fetch the
// engine, then check and convert. Tracing comes before the engine check, so the arguments are
// logged even when there is no engine and the method leaves with 0. The engine call is the one
// InsertImageEx uses, with the index fixed at 1.
std::int32_t InsertImageMethod(HostObject object, double posX, double posY, double scaleWidth,
                               double scaleHeight, HostFolderItem file) {
  MainCall call(object, "InsertImage");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
  call.trace.LogFolderItem(file, "File");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!file) {
    // The return has to follow the raise, so that the nil item goes no further towards the path
    // lookup and the engine.
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  return call.ResultInt(Tarvoni::InsertImageExA(pdf, posX, posY, scaleWidth, scaleHeight, PathOf(path), 1));
}

// The index is not checked here. The cast hands a negative one to the engine as a large unsigned
// number: -1 arrives as 4294967295.
std::int32_t InsertImageExMethod(HostObject object, double posX, double posY, double scaleWidth,
                                 double scaleHeight, HostFolderItem file, std::int32_t index) {
  MainCall call(object, "InsertImageEx");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
  call.trace.LogFolderItem(file, "File");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  return call.ResultInt(Tarvoni::InsertImageExA(pdf, posX, posY, scaleWidth, scaleHeight, PathOf(path),
                                                static_cast<std::uint32_t>(index)));
}

// Pointer and length are both taken through KnownBytes from the same locked data, so the two
// belong together. The data belongs to the caller and must stay locked until this returns.
std::int32_t InsertFromBytes(MainCall& call, IPDF* pdf, double posX, double posY, double scaleWidth,
                             double scaleHeight, const HostLockedData& data, std::int32_t index) {
  return call.ResultInt(Tarvoni::InsertImageFromBuffer(pdf, posX, posY, scaleWidth, scaleHeight,
                                                       KnownBytes(data).data, KnownBytes(data).size,
                                                       static_cast<std::uint32_t>(index)));
}

// The memory-block and string overloads differ only in how the buffer is
// traced and locked.
template <class Buffer>
std::int32_t InsertImageFromBufferOf(HostObject object, const char* traceName, double posX, double posY,
                                     double scaleWidth, double scaleHeight, Buffer buffer, std::int32_t index) {
  // The host sees both overloads under one name; the trace tells them apart by the M or S at the
  // end of the name passed in.
  MainCall call(object, traceName);
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
  TraceBuffer(call.trace, buffer, "Buffer");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The locked data is a local, so it lives until the engine has returned. Being declared after
  // the MainCall, it is also destroyed before it.
  HostLockedData data;
  LockBuffer(data, buffer);
  return InsertFromBytes(call, pdf, posX, posY, scaleWidth, scaleHeight, data, index);
}
std::int32_t InsertImageFromBufferMMethod(HostObject object, double posX, double posY, double scaleWidth,
                                          double scaleHeight, HostMemoryBlock buffer, std::int32_t index) {
  return InsertImageFromBufferOf(object, "InsertImageFromBufferM", posX, posY, scaleWidth, scaleHeight, buffer,
                                 index);
}
std::int32_t InsertImageFromBufferSMethod(HostObject object, double posX, double posY, double scaleWidth,
                                          double scaleHeight, HostString buffer, std::int32_t index) {
  return InsertImageFromBufferOf(object, "InsertImageFromBufferS", posX, posY, scaleWidth, scaleHeight, buffer,
                                 index);
}

// Sorts the bytes into three cases: a bitmap whose declared length fits the buffer, a bitmap that
// declares too much, and everything else. The plain bitmap call takes no length, so this sorting
// must come before it.
std::int32_t InsertBMP(MainCall& call, IPDF* pdf, double posX, double posY, double scaleWidth,
                       double scaleHeight, const HostLockedData& data) {
  // The engine takes the length from the bitmap header. A header that claims
  // more than the buffer holds would make it read past the buffer: such a
  // bitmap is read with the length the buffer really has.
  const bool bitmap = data.data && data.length >= 6 && data.data[0] == 0x42 && data.data[1] == 0x4D;
  // The test above has made sure of six bytes, so the length field in bytes 2 to 5 can be read.
  if (bitmap) {
    // The length is stored low byte first: 36 0C 00 00 gives 0x0C36, which is 3126. The last byte
    // is made unsigned before the shift, because 0x80 or more shifted by 24 would not fit a signed
    // 32-bit int.
    const std::uint32_t declared = data.data[2] | data.data[3] << 8 | data.data[4] << 16 |
                                   static_cast<std::uint32_t>(data.data[5]) << 24;
    // A header that declares 5000 bytes in a buffer of 3000 takes this path, with the buffer's own
    // length and image index 1. A buffer longer than its header says goes on to the plain bitmap
    // call.
    if (declared > data.length)
      return call.ResultInt(Tarvoni::InsertImageFromBuffer(pdf, posX, posY, scaleWidth, scaleHeight,
                                                           KnownBytes(data).data, KnownBytes(data).size, 1));
  }
  // A nil buffer reaches the engine as the null pointer it is; bytes too
  // few for the header test are shown to it as bytes that are no bitmap.
  static const unsigned char kNotABitmap[2] = {0, 0};
  // The middle case also covers long buffers that don't start with the bitmap signature: 100 bytes
  // of a PNG reach the engine as the two zero bytes. The array is static, so the pointer doesn't
  // depend on this call's stack frame.
  const void* bytes = bitmap ? static_cast<const void*>(data.data) : data.data ? kNotABitmap : nullptr;
  return call.ResultInt(Tarvoni::InsertBMPFromBuffer(pdf, posX, posY, scaleWidth, scaleHeight, bytes));
}

// Same steps as the general buffer insertion, without an index. A nil buffer raises no exception
// here; InsertBMP passes it on to the engine.
template <class Buffer>
std::int32_t InsertBMPFromBufferOf(HostObject object, const char* traceName, double posX, double posY,
                                   double scaleWidth, double scaleHeight, Buffer buffer) {
  MainCall call(object, traceName);
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
  TraceBuffer(call.trace, buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  LockBuffer(data, buffer);
  return InsertBMP(call, pdf, posX, posY, scaleWidth, scaleHeight, data);
}
std::int32_t InsertBMPFromBufferMMethod(HostObject object, double posX, double posY, double scaleWidth,
                                        double scaleHeight, HostMemoryBlock buffer) {
  return InsertBMPFromBufferOf(object, "InsertBMPFromBufferM", posX, posY, scaleWidth, scaleHeight, buffer);
}
std::int32_t InsertBMPFromBufferSMethod(HostObject object, double posX, double posY, double scaleWidth,
                                        double scaleHeight, HostString buffer) {
  return InsertBMPFromBufferOf(object, "InsertBMPFromBufferS", posX, posY, scaleWidth, scaleHeight, buffer);
}

// Rows of raw data handed on unchanged; the engine reads as many bytes as
// the layout asks, so a block shorter than that is refused here.
std::int32_t InsertRaw(MainCall& call, IPDF* pdf, const HostLockedData& data, std::int32_t bitsPerPixel,
                       std::int32_t colorCount, std::int32_t width, std::int32_t height, double posX,
                       double posY, double scaleWidth, double scaleHeight) {
  // Both values are narrowed before the size check, so the check works with what the engine will
  // be given. A depth of 257, for example, counts as 1 in both places.
  const std::uint8_t bpp = static_cast<std::uint8_t>(bitsPerPixel);
  const std::uint16_t count = static_cast<std::uint16_t>(colorCount);
  // The size is computed from the magnitudes, while the engine still gets the signed width and
  // height. llabs works in 64 bits, so even the lowest 32-bit value has a positive counterpart.
  const std::uint64_t w = static_cast<std::uint64_t>(std::llabs(width));
  const std::uint64_t h = static_cast<std::uint64_t>(std::llabs(height));
  // Rows end on a byte with the flag and on a 4-byte boundary without it. Ten pixels of 24 bits
  // are 240 bits: 30 bytes in the first case, 32 in the second.
  const std::uint64_t row = (count & kByteAligned) ? (bpp * w + 7) / 8 : ((bpp * w + 31) / 32) * 4;
  std::uint64_t palette = 0;
  // The palette counts towards the block's length, but just for depths from 2 to 15 with a colour
  // count. 256 colours take 1024 bytes, or 768 with the RGB flag; a 1-bit image adds nothing.
  if ((count & 0x1FF) && bpp >= 2 && bpp <= 15) palette = (count & 0x1FFu) * ((count & kRGBData) ? 3u : 4u);
  // An image of 10 by 10 pixels with 8 bits, 256 colours and no flags needs 1024 + 12 * 10 = 1144
  // bytes. With 1000 bytes it is refused by calling the engine with width and height 0, so the
  // caller still gets the engine's own answer instead of one made up here.
  if (bpp >= 1 && bpp <= 32 && static_cast<std::uint64_t>(data.length) < palette + row * h) {
    return call.ResultInt(Tarvoni::InsertRawImage(pdf, data.data, bpp, count, 0, 0, posX, posY, scaleWidth,
                                                  scaleHeight));
  }
  return call.ResultInt(
      Tarvoni::InsertRawImage(pdf, data.data, bpp, count, width, height, posX, posY, scaleWidth, scaleHeight));
}

// The argument lines after the data, shared by both overloads.
void TraceRawImageArguments(MainCall& call, std::int32_t bitsPerPixel, std::int32_t colorCount, std::int32_t width,
                            std::int32_t height, double posX, double posY, double scaleWidth, double scaleHeight) {
  call.trace.LogInt64(bitsPerPixel, "BitsPerPixel");
  call.trace.LogInt64(colorCount, "ColorCount");
  call.trace.LogInt64(width, "ImgWidth");
  call.trace.LogInt64(height, "ImgHeight");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
}

// A nil block raises an exception before its size is asked for. A block that exists but is too
// small is left to the length check in InsertRaw.
std::int32_t InsertRawImageMMethod(HostObject object, HostMemoryBlock memory, std::int32_t bitsPerPixel,
                                   std::int32_t colorCount, std::int32_t width, std::int32_t height,
                                   double posX, double posY, double scaleWidth, double scaleHeight) {
  MainCall call(object, "InsertRawImageM");
  call.trace.LogMemoryBlock(memory, "Memory");
  TraceRawImageArguments(call, bitsPerPixel, colorCount, width, height, posX, posY, scaleWidth, scaleHeight);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!memory) {
    RaiseNilObjectException("memoryblock is nil");
    return 0;
  }
  HostLockedData data;
  data.LockMemoryBlock(memory, 0, MemoryBlockSize(memory));
  return InsertRaw(call, pdf, data, bitsPerPixel, colorCount, width, height, posX, posY, scaleWidth, scaleHeight);
}

// Unlike the memory-block overload, this one also raises an exception for data that is present but
// has no bytes.
std::int32_t InsertRawImageSMethod(HostObject object, HostString text, std::int32_t bitsPerPixel,
                                   std::int32_t colorCount, std::int32_t width, std::int32_t height,
                                   double posX, double posY, double scaleWidth, double scaleHeight) {
  MainCall call(object, "InsertRawImageS");
  call.trace.LogString(text, "Data");
  TraceRawImageArguments(call, bitsPerPixel, colorCount, width, height, posX, posY, scaleWidth, scaleHeight);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  data.LockString(text);
  // The string has to be locked first, because its pointer and length are known from the lock
  // alone.
  if (!data.data || data.length == 0) {
    RaiseNilObjectException("String is empty");
    return 0;
  }
  return InsertRaw(call, pdf, data, bitsPerPixel, colorCount, width, height, posX, posY, scaleWidth, scaleHeight);
}

// The picture's rows as 24-bit B, G, R pixels, bottom-up and padded to 4
// bytes, for the engine's raw insertion.
std::int32_t InsertPictureMethod(HostObject object, HostPicture picture, double posX, double posY,
                                 double scaleWidth, double scaleHeight) {
  // The trace uses InsertRawImage2 for this method and InsertRawImage3 for the one with a mask, so
  // search a trace for those names and not for the wrapper names.
  MainCall call(object, "InsertRawImage2");
  call.trace.LogPicture(picture, "pic");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!picture) {
    RaiseNilObjectException("picture is nil");
    return 0;
  }
  PictureReader reader;
  // A picture that can't be opened, like one with unusable dimensions or too much data, gives 0
  // without an exception. The exception is kept for a nil picture.
  if (!reader.OpenForReading(picture)) return call.ResultInt(0);
  const std::int32_t w = reader.width, h = reader.height;
  if (w <= 0 || h < 0) return call.ResultInt(0);
  // Five pixels are 120 bits, which round up to 16 bytes: 15 of colour and one of padding. This
  // must agree with the row length the engine assumes when the byte-aligned flag is not set.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * 24 + 31) / 32) * 4;
  // One row more than the picture has is allocated, so the size is above zero even for a height of
  // 0. With a width of 5 and a height of 4 that is 16 * 5 = 80 bytes.
  const std::uint64_t bytes = stride * (static_cast<std::uint64_t>(h) + 1);
  // The product is formed in 64 bits, so this limit of 2 GB less one byte is tested against the
  // true size before the cast to size_t.
  if (bytes > 0x7FFFFFFF) return call.ResultInt(0);
  // The zeroed memory matters: padding stays 0, and a row that is missing or in a form not handled
  // below comes out black instead of holding leftover memory.
  auto* buffer = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  if (!buffer) return call.ResultInt(0);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* src = reader.row;
    // The reader runs from the top and the target from the bottom. In a picture 4 rows high, row 0
    // is written to row 3, the last one the picture uses.
    std::uint8_t* dst = buffer + static_cast<std::size_t>(h - 1 - y) * stride;
    // This layout stores red first, so the outer two bytes are swapped to give blue, green, red.
    if (src && reader.bytesPerPixel == 3 && reader.layout == kLayoutGdkRGB) {
      for (std::int32_t x = 0; x < w; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else if (src && reader.bytesPerPixel == 4) {
      // Every 4-byte layout is read as a 32-bit word with blue in its low byte, and the top byte
      // is dropped: 0x00112233 becomes 33, 22, 11. memcpy is used because the row pointer need not
      // be aligned for a 32-bit read.
      for (std::int32_t x = 0; x < w; ++x, src += 4, dst += 3) {
        std::uint32_t word;
        std::memcpy(&word, src, 4);
        dst[0] = static_cast<std::uint8_t>(word);
        dst[1] = static_cast<std::uint8_t>(word >> 8);
        dst[2] = static_cast<std::uint8_t>(word >> 16);
      }
    }
    // Must run for each row, copied or not; otherwise source and target rows would fall out of
    // step.
    reader.NextRow();
  }
  // The colour count of 0 means no palette and no byte-aligned flag, which matches the padded rows
  // built above. The result is kept in a variable so that the buffer and the reader can be
  // released before the call is finished.
  const std::int32_t result = Tarvoni::InsertRawImage(pdf, buffer, 24, 0, w, h, posX, posY, scaleWidth, scaleHeight);
  std::free(buffer);
  reader.Close();
  return call.ResultInt(result);
}

// One picture pixel as blue, green, red; layouts without a known order
// give black.
void CopyColour(const std::uint8_t* src, std::int32_t layout, std::uint8_t* dst) {
  // Writes three bytes at most and leaves the fourth to the caller. For an unknown layout nothing
  // is written at all: the black comes from the caller's zeroed buffer, so a buffer with other
  // contents would show through.
  if (layout == kLayoutGdkRGB) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  } else if (layout == kLayoutHostBitmap || layout == kLayoutCairoAlpha || layout == kLayoutCairo) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

// The opacity a mask pixel gives: black is opaque, white transparent (the
// red channel counts); layouts without a known order leave the pixel opaque.
std::uint8_t MaskOpacity(const std::uint8_t* src, std::int32_t layout) {
  // Red is the first byte in this layout and the third in the 4-byte ones below. A mask value of
  // 64 gives an opacity of 191.
  if (layout == kLayoutGdkRGB) return static_cast<std::uint8_t>(255 - src[0]);
  if (layout == kLayoutHostBitmap || layout == kLayoutCairoAlpha || layout == kLayoutCairo)
    return static_cast<std::uint8_t>(255 - src[2]);
  return 255;
}

// Bytes per pixel of the layouts read here; 0 for layouts not read.
std::int32_t PixelStep(std::int32_t layout) {
  // The step also decides whether a row is read at all: the masked insertion skips colour and mask
  // reads when it is 0. A layout added to CopyColour or MaskOpacity therefore needs its step here
  // too.
  if (layout == kLayoutGdkRGB) return 3;
  if (layout == kLayoutHostBitmap || layout == kLayoutCairoAlpha || layout == kLayoutCairo) return 4;
  return 0;
}

// The picture's rows as 32-bit blue, green, red, alpha pixels, bottom-up,
// with the alpha taken from the mask picture, for the engine's raw
// insertion (which turns the alpha into a soft mask).
std::int32_t InsertMaskedPictureMethod(HostObject object, HostPicture picture, HostPicture mask, double posX,
                                       double posY, double scaleWidth, double scaleHeight) {
  MainCall call(object, "InsertRawImage3");
  call.trace.LogPicture(picture, "pic");
  call.trace.LogPicture(mask, "mask");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(scaleWidth, "ScaleWidth");
  call.trace.LogDouble(scaleHeight, "ScaleHeight");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The mask is checked before the picture, so when both are nil the exception names the mask.
  if (!mask) {
    RaiseNilObjectException("mask is nil");
    return 0;
  }
  if (!picture) {
    RaiseNilObjectException("picture is nil");
    return 0;
  }
  PictureReader maskReader, reader;
  if (!maskReader.OpenForReading(mask) || !reader.OpenForReading(picture)) return call.ResultInt(0);
  const std::int32_t w = reader.width, h = reader.height;
  // A larger mask is accepted and its top left part is used: for a picture of 100 by 50 and a mask
  // of 120 by 60, the last 20 columns and 10 rows are ignored. The mask is not scaled. A height of
  // 0 is refused here, while the insertion without a mask lets it through.
  if (w <= 0 || h <= 0 || maskReader.width < w || maskReader.height < h) return call.ResultInt(0);
  // With 4 bytes a pixel, each row is already a multiple of 4, so no padding has to be worked out.
  const std::uint64_t stride = static_cast<std::uint64_t>(w) * 4;
  const std::uint64_t bytes = stride * static_cast<std::uint64_t>(h);
  if (bytes > 0x7FFFFFFF) return call.ResultInt(0);
  auto* buffer = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  if (!buffer) return call.ResultInt(0);
  // Picture and mask may have different layouts, so each has a step of its own, fetched once for
  // all rows.
  const std::int32_t pictureStep = PixelStep(reader.layout);
  const std::int32_t maskStep = PixelStep(maskReader.layout);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* src = reader.row;
    const std::uint8_t* alpha = maskReader.row;
    // Just the target row is turned over. Picture and mask are both read from the top, so their
    // rows stay matched.
    std::uint8_t* dst = buffer + static_cast<std::size_t>(h - 1 - y) * stride;
    for (std::int32_t x = 0; x < w; ++x, dst += 4) {
      // Without a readable picture row the colour stays black, but the opacity below is still set.
      if (src && pictureStep) {
        CopyColour(src, reader.layout, dst);
        src += pictureStep;
      }
      // The opacity is written for every pixel, as the zeroed buffer would otherwise leave it
      // fully transparent. Without a readable mask row the pixel becomes opaque.
      dst[3] = alpha && maskStep ? MaskOpacity(alpha, maskReader.layout) : 255;
      if (alpha) alpha += maskStep;
    }
    // Both readers must advance together, or the mask would slide against the picture.
    reader.NextRow();
    maskReader.NextRow();
  }
  // The depth of 32 is what tells this call from the one without a mask: the fourth byte of each
  // pixel now carries the opacity.
  const std::int32_t result = Tarvoni::InsertRawImage(pdf, buffer, 32, 0, w, h, posX, posY, scaleWidth, scaleHeight);
  std::free(buffer);
  reader.Close();
  maskReader.Close();
  return call.ResultInt(result);
}

// The stride arrives unsigned and is handed on as signed, so a caller can express a negative one:
// 4294967292 becomes -4. The buffer's length comes from the block itself.
bool AddMaskImageMMethod(HostObject object, std::int32_t baseImage, HostMemoryBlock buffer, std::uint32_t stride,
                         std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height) {
  MainCall call(object, "AddMaskImageM");
  call.trace.LogInt64(baseImage, "BaseImage");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  call.trace.LogUInt64(stride, "Stride");
  call.trace.LogUInt64(bitsPerPixel, "BitsPerPixel");
  call.trace.LogUInt64(width, "Width");
  call.trace.LogUInt64(height, "Height");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return call.ResultBool(Tarvoni::AddMaskImage(pdf, static_cast<std::uint32_t>(baseImage), KnownBytes(data).data,
                                               KnownBytes(data).size, static_cast<std::int32_t>(stride),
                                               bitsPerPixel, width, height));
}

// Nothing here can measure the memory behind a bare pointer. The caller must make sure that
// bufSize bytes can be read there, since both go to the engine as given.
bool AddMaskImagePMethod(HostObject object, std::int32_t baseImage, void* buffer, std::uint32_t bufSize,
                         std::uint32_t stride, std::uint32_t bitsPerPixel, std::uint32_t width,
                         std::uint32_t height) {
  MainCall call(object, "AddMaskImageP");
  call.trace.LogInt64(baseImage, "BaseImage");
  call.trace.LogPointer(buffer, "Buffer");
  call.trace.LogUInt64(bufSize, "BufSize");
  call.trace.LogUInt64(stride, "Stride");
  call.trace.LogUInt64(bitsPerPixel, "BitsPerPixel");
  call.trace.LogUInt64(width, "Width");
  call.trace.LogUInt64(height, "Height");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::AddMaskImage(pdf, static_cast<std::uint32_t>(baseImage), buffer, bufSize,
                                               static_cast<std::int32_t>(stride), bitsPerPixel, width, height));
}

// Count is a number of 32-bit integers, not of bytes: a count of 6 needs 24 readable bytes at the
// pointer.
bool SetColorMaskMethod(HostObject object, std::int32_t imageHandle, void* mask, std::uint32_t count) {
  MainCall call(object, "SetColorMaskP");
  call.trace.LogInt64(imageHandle, "ImageHandle");
  call.trace.LogPointer(mask, "Mask");
  call.trace.LogUInt64(count, "Count");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetColorMask(pdf, static_cast<std::uint32_t>(imageHandle),
                                               static_cast<const std::int32_t*>(mask), count));
}

bool PlaceImageMethod(HostObject object, std::int32_t handle, double posX, double posY, double width,
                      double height) {
  MainCall call(object, "PlaceImage");
  call.trace.LogInt64(handle, "ImgHandle");
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(width, "Width");
  call.trace.LogDouble(height, "Height");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::PlaceImage(pdf, handle, posX, posY, width, height));
}

std::int32_t GetImageObjCountMethod(HostObject object) {
  MainCall call(object, "GetImageObjCount");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetImageObjCount(pdf));
}

// The path goes to the engine as UTF-16, so the string must have a known encoding. One without it
// ends the method with 0 before any conversion. The converter is a local, so its text lasts
// through the engine call.
std::int32_t GetImageCountSMethod(HostObject object, HostString path) {
  MainCall call(object, "GetImageCountW");
  call.trace.LogString(path, "Path");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!call.TextsHaveEncoding({path})) return 0;
  HostStringConverter text;
  text.Attach(path);
  return call.ResultInt(Tarvoni::GetImageCountW(pdf, text.UTF16()));
}

// Unlike the string overload, this one uses the engine's UTF-8 call with the folder item's path,
// and it raises an exception for a nil item.
std::int32_t GetImageCountFMethod(HostObject object, HostFolderItem file) {
  MainCall call(object, "GetImageCountfile");
  call.trace.LogFolderItem(file, "File");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  return call.ResultInt(Tarvoni::GetImageCountA(pdf, PathOf(path)));
}

// Counts the images in memory without inserting any. The 0 returned when there is no engine
// reaches the host just like a count of 0.
template <class Buffer>
std::int32_t ImageCountOfBuffer(HostObject object, const char* traceName, Buffer buffer) {
  MainCall call(object, traceName);
  TraceBuffer(call.trace, buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostLockedData data;
  LockBuffer(data, buffer);
  return call.ResultInt(Tarvoni::GetImageCountEx(pdf, KnownBytes(data).data, KnownBytes(data).size));
}
std::int32_t GetImageCountExMMethod(HostObject object, HostMemoryBlock buffer) {
  return ImageCountOfBuffer(object, "GetImageCountExM", buffer);
}
std::int32_t GetImageCountExSMethod(HostObject object, HostString buffer) {
  return ImageCountOfBuffer(object, "GetImageCountExS", buffer);
}

// The four answers of a format query: reset first, set after the call.
struct TFormatAnswer {
  // These four point to the host's byref variables, and each may be null, so each is tested before
  // it is written. The order of use is Reset, then the engine call into the fields below, then
  // Deliver.
  std::int32_t* width;
  std::int32_t* height;
  std::int32_t* bitsPerPixel;
  bool* useZip;
  // The engine writes here and not straight into the host's variables. The compression answer is
  // why this is needed: the engine fills 32 bits, while the host's variable is a bool.
  std::int32_t w = 0, h = 0, bpp = 0, zip = 0;

  // Runs before the engine is fetched, so the host finds zeros and false instead of old values
  // when the method leaves early.
  void Reset() {
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitsPerPixel) *bitsPerPixel = 0;
    if (useZip) *useZip = false;
  }
  // The values are written whether or not the engine succeeded; on failure they hold what the
  // engine left, or 0 if it wrote nothing. The host must go by the returned boolean.
  bool Deliver(MainCall& call, std::int32_t ok) {
    if (width) *width = w;
    if (height) *height = h;
    if (bitsPerPixel) *bitsPerPixel = bpp;
    if (useZip) *useZip = zip != 0;
    call.trace.LogInt64(w, "Width");
    call.trace.LogInt64(h, "Height");
    call.trace.LogInt64(bpp, "BitsPerPixel");
    call.trace.LogBool(zip != 0, "UseZip");
    return call.ResultBool(ok);
  }
};

// ReadImageFormat asks for the first image without an Index argument of its
// own; the other callers trace the index they were given.
bool ReadFormatOfFile(HostObject object, const char* traceName, HostFolderItem file, bool indexArgument,
                      std::int32_t index, std::int32_t* width, std::int32_t* height, std::int32_t* bitsPerPixel,
                      bool* useZip) {
  MainCall call(object, traceName);
  call.trace.LogFolderItem(file, "FileName");
  if (indexArgument) call.trace.LogInt64(index, "Index");
  // The braces fill the four pointers in the order they are declared, and the other fields keep
  // their default of 0. Reordering the fields would mix up the answers without a compile error.
  TFormatAnswer answer{width, height, bitsPerPixel, useZip};
  answer.Reset();
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // A nil file raises no exception here, unlike in the insert methods. The engine gets a null path
  // and decides the answer.
  FolderItemPath path(file);
  const std::int32_t ok = Tarvoni::ReadImageFormatA(pdf, file ? PathOf(path) : nullptr, &answer.w, &answer.h,
                                                    &answer.bpp, &answer.zip, static_cast<std::uint32_t>(index));
  return answer.Deliver(call, ok);
}

bool ReadImageFormatMethod(HostObject object, HostFolderItem file, std::int32_t* width, std::int32_t* height,
                           std::int32_t* bitsPerPixel, bool* useZip) {
  return ReadFormatOfFile(object, "ReadImageFormatfile", file, false, 1, width, height, bitsPerPixel, useZip);
}

bool ReadImageFormat2Method(HostObject object, HostFolderItem file, std::int32_t index, std::int32_t* width,
                            std::int32_t* height, std::int32_t* bitsPerPixel, bool* useZip) {
  return ReadFormatOfFile(object, "ReadImageFormat2", file, true, index, width, height, bitsPerPixel, useZip);
}

// The handle comes in as a signed 32-bit integer. On a 64-bit platform the cast extends its sign,
// so a negative handle gets its upper half filled with ones.
bool ReadImageFormatExMethod(HostObject object, std::int32_t hBitmap, std::int32_t* width, std::int32_t* height,
                             std::int32_t* bitsPerPixel, bool* useZip) {
  MainCall call(object, "ReadImageFormatEx");
  call.trace.LogInt64(hBitmap, "hBitmap");
  TFormatAnswer answer{width, height, bitsPerPixel, useZip};
  answer.Reset();
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const std::int32_t ok = Tarvoni::ReadImageFormatEx(pdf, static_cast<std::uintptr_t>(hBitmap), &answer.w,
                                                     &answer.h, &answer.bpp, &answer.zip);
  return answer.Deliver(call, ok);
}

// Works on data its caller has already locked and uses the caller's MainCall, so one host call
// stays one entry in the trace.
bool ReadFormatOfBytes(HostObject object, const char* traceName, const HostLockedData& data, std::int32_t index,
                       std::int32_t* width, std::int32_t* height, std::int32_t* bitsPerPixel, bool* useZip,
                       MainCall& call) {
  (void)object;
  (void)traceName;
  TFormatAnswer answer{width, height, bitsPerPixel, useZip};
  answer.Reset();
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const std::int32_t ok =
      Tarvoni::ReadImageFormatFromBuffer(pdf, KnownBytes(data).data, KnownBytes(data).size,
                                         static_cast<std::uint32_t>(index), &answer.w, &answer.h, &answer.bpp,
                                         &answer.zip);
  return answer.Deliver(call, ok);
}

template <class Buffer>
bool ReadImageFormatOfBuffer(HostObject object, const char* traceName, Buffer buffer, std::int32_t index,
                             std::int32_t* width, std::int32_t* height, std::int32_t* bitsPerPixel, bool* useZip) {
  MainCall call(object, traceName);
  TraceBuffer(call.trace, buffer, "Buffer");
  call.trace.LogInt64(index, "Index");
  HostLockedData data;
  // Here the lock comes before the engine is fetched, which happens in ReadFormatOfBytes. The lock
  // has to be taken in this method, as the bytes must remain available until that call returns.
  LockBuffer(data, buffer);
  return ReadFormatOfBytes(object, "", data, index, width, height, bitsPerPixel, useZip, call);
}
bool ReadImageFormatFromBufferSMethod(HostObject object, HostString buffer, std::int32_t index,
                                      std::int32_t* width, std::int32_t* height, std::int32_t* bitsPerPixel,
                                      bool* useZip) {
  return ReadImageFormatOfBuffer(object, "ReadImageFormatFromBufferS", buffer, index, width, height, bitsPerPixel,
                                 useZip);
}
bool ReadImageFormatFromBufferMMethod(HostObject object, HostMemoryBlock buffer, std::int32_t index,
                                      std::int32_t* width, std::int32_t* height, std::int32_t* bitsPerPixel,
                                      bool* useZip) {
  return ReadImageFormatOfBuffer(object, "ReadImageFormatFromBufferM", buffer, index, width, height, bitsPerPixel,
                                 useZip);
}

// Does for two values what TFormatAnswer does for four: it writes them on success and failure
// alike and skips null pointers. The callers set the host's variables to 0 themselves before they
// fetch the engine.
bool DeliverResolution(MainCall& call, std::int32_t ok, std::int32_t x, std::int32_t y, std::int32_t* resX,
                       std::int32_t* resY) {
  if (resX) *resX = x;
  if (resY) *resY = y;
  call.trace.LogInt64(x, "ResX");
  call.trace.LogInt64(y, "ResY");
  return call.ResultBool(ok);
}

bool ReadImageResolutionMethod(HostObject object, HostFolderItem file, std::int32_t index, std::int32_t* resX,
                               std::int32_t* resY) {
  MainCall call(object, "ReadImageResolution");
  call.trace.LogFolderItem(file, "FileName");
  call.trace.LogInt64(index, "Index");
  if (resX) *resX = 0;
  if (resY) *resY = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  FolderItemPath path(file);
  std::int32_t x = 0, y = 0;
  // The engine fills the locals x and y, so a null byref pointer from the host never gets to it. A
  // nil file is passed on as a null path.
  const std::int32_t ok = Tarvoni::ReadImageResolutionA(pdf, file ? PathOf(path) : nullptr,
                                                        static_cast<std::uint32_t>(index), &x, &y);
  return DeliverResolution(call, ok, x, y, resX, resY);
}

// Takes the string form alone; the memory-block form of the same host name has its row in
// main_image_extras.h, as ReadImageResolutionExBlock.
bool ReadImageResolutionExMethod(HostObject object, HostString buffer, std::int32_t index, std::int32_t* resX,
                                 std::int32_t* resY) {
  MainCall call(object, "ReadImageResolutionEx");
  call.trace.LogString(buffer, "Buffer");
  call.trace.LogInt64(index, "Index");
  if (resX) *resX = 0;
  if (resY) *resY = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  data.LockString(buffer);
  std::int32_t x = 0, y = 0;
  const std::int32_t ok = Tarvoni::ReadImageResolutionEx(pdf, KnownBytes(data).data, KnownBytes(data).size,
                                                         static_cast<std::uint32_t>(index), &x, &y);
  return DeliverResolution(call, ok, x, y, resX, resY);
}

// The value goes to the engine unchecked, so any limits on it are the engine's, and the returned
// boolean is how the host learns of a refusal. The setters below work the same way.
bool SetJPEGQualityMethod(HostObject object, std::int32_t value) {
  MainCall call(object, "SetJPEGQuality");
  call.trace.LogInt64(value, "Value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetJPEGQuality(pdf, value));
}

// The cast turns a negative value into a large unsigned one, -1 into 4294967295, before the engine
// judges it.
bool SetDefBitsPerPixelMethod(HostObject object, std::int32_t value) {
  MainCall call(object, "SetDefBitsPerPixel");
  call.trace.LogInt64(value, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetDefBitsPerPixel(pdf, static_cast<std::uint32_t>(value)));
}

std::int32_t GetDefBitsPerPixelMethod(HostObject object) {
  MainCall call(object, "GetDefBitsPerPixel");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetDefBitsPerPixel(pdf));
}

bool SetSaveNewImageFormatMethod(HostObject object, bool value) {
  MainCall call(object, "SetSaveNewImageFormat");
  call.trace.LogBool(value, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetSaveNewImageFormat(pdf, value));
}

bool GetSaveNewImageFormatMethod(HostObject object) {
  MainCall call(object, "GetSaveNewImageFormat");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The engine's answer goes through ResultInt as a number first and becomes a boolean after that.
  // False is also what the host gets without an engine.
  return call.ResultInt(Tarvoni::GetSaveNewImageFormat(pdf)) != 0;
}

bool SetTransparentColorMethod(HostObject object, std::int32_t color) {
  MainCall call(object, "SetTransparentColor");
  call.trace.LogInt64(color, "ColorValue");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetTransparentColor(pdf, static_cast<std::uint32_t>(color)));
}

bool SetResolutionMethod(HostObject object, std::int32_t value) {
  MainCall call(object, "SetResolution");
  call.trace.LogInt64(value, "Value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetResolution(pdf, value));
}

bool FreeImageObjMethod(HostObject object, std::uint32_t handle) {
  MainCall call(object, "FreeImageObj");
  call.trace.LogUInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::FreeImageObj(pdf, handle));
}

// A nil file writes the image into the engine's image buffer.
bool CreateImageMethod(HostObject object, HostFolderItem file, std::int32_t format) {
  MainCall call(object, "CreateImageWfile");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogInt64(format, "format");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  FolderItemPath path(file);
  // PathOf must not be called for a nil file: it would turn the missing file into a text pointer,
  // and the engine tells the image buffer from a file by the null.
  const std::int32_t ok = Tarvoni::CreateImageA(pdf, file ? PathOf(path) : nullptr, format);
  // Without a file the call ends with Finish instead of ResultBool, but the host still gets the
  // engine's answer as the return value.
  if (!file) {
    call.Finish();
    return ok != 0;
  }
  return call.ResultBool(ok);
}

bool CloseImageMethod(HostObject object) {
  MainCall call(object, "CloseImage");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::CloseImage(pdf));
}

// Fetches the image that CreateImage wrote without a file, so it belongs before FreeImageBuffer.
// The string is built without an encoding because its bytes are image data, not text.
HostString GetImageBufferMethod(HostObject object) {
  MainCall call(object, "GetImageBuffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  std::uint32_t size = 0;
  const std::uint8_t* data = Tarvoni::GetImageBuffer(pdf, &size);
  // The size counts just when there is a pointer; without one the string is built with length 0,
  // whatever the engine left in size.
  return call.ResultString(BuildHostString(data, data ? size : 0, HostEncoding::None));
}

HostMemoryBlock GetImageBufferMemoryMethod(HostObject object) {
  MainCall call(object, "GetImageBufferMemory");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  std::uint32_t size = 0;
  const std::uint8_t* data = Tarvoni::GetImageBuffer(pdf, &size);
  HostMemoryBlock block = NewHostMemoryBlock(data, data ? size : 0);
  // The block is traced and the call finished by hand here, in that order, where the string
  // version leaves both to ResultString.
  call.trace.LogMemoryBlock(block, "Result");
  call.Finish();
  return block;
}

// There is no result to report, so Finish ends the call directly. Any host code that still needs
// the image has to fetch it beforehand.
void FreeImageBufferMethod(HostObject object) {
  MainCall call(object, "FreeImageBuffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::FreeImageBuffer(pdf);
  call.Finish();
}

}  // namespace

// Joins a row to its function by name alone: the row CloseImage yields Wrapper_CloseImage, which
// returns the entry for CloseImageMethod. The functions can stay in the unnamed namespace because
// other files reach them through these wrappers.
#define TARVONI_MAIN_DEFINE_IMAGE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// A row without a matching function stops the build here. A function without a row isn't reported
// by the macro; it is just left without a wrapper.
TARVONI_MAIN_IMAGES(TARVONI_MAIN_DEFINE_IMAGE_WRAPPER)
#undef TARVONI_MAIN_DEFINE_IMAGE_WRAPPER

void* Wrapper_InsertPicture() { return EntryFunction(&InsertPictureMethod); }
// Written by hand, since the picture methods have no row in the list. Their parameter order must
// be kept in step with their own rows in the method table.
void* Wrapper_InsertMaskedPicture() { return EntryFunction(&InsertMaskedPictureMethod); }
