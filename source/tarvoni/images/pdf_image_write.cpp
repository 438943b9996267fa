// Numbering and writing of image objects created by the engine: the image
// dictionary from the pixel layout, the colour space, masks and the filter.
#include <cstdlib>

#include "foundation/drv_exception.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/jpeg_codec.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

IPDFColorSpace* CPDFImage::DocumentColorSpace() const noexcept {
  auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
  return space && space->Kind() > esDeviceGray && space->Kind() != esPattern ? space : nullptr;
}

std::int32_t CPDFImage::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  if (IsImported()) return AssignImportedNumbers(next, mark, numberPass);
  next = DOCDRV::CImage::AssignObjNumbers(next, mark, numberPass);
  if (Metadata) next = Metadata->AssignObjNumbers(next, mark, numberPass);
  if (OC) next = OC->AssignObjNumbers(next, mark, numberPass);
  next = AssociatedFiles.AssignObjNumbers(next, mark, numberPass);
  if (IPDFColorSpace* space = DocumentColorSpace()) next = space->AssignObjNumbers(next, mark, numberPass);
  // A created image refers to its mask image or, without one, its soft mask.
  if (Mask && Mask->MaskImage) next = Mask->MaskImage->AssignObjNumbers(next, mark, numberPass);
  else if (SoftMask) next = SoftMask->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFImage::WriteColorSpace(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  const bool transparent = IsTransparent();
  const std::uint32_t t = TransparentColor;
  const std::uint32_t l = GetColorKeyLimit();
  auto byte = [](std::uint32_t v, int i) { return static_cast<std::int32_t>((v >> (8 * i)) & 0xFF); };
  if (IPDFColorSpace* space = DocumentColorSpace()) {
    PutF(out, "/BitsPerComponent %d/ColorSpace", static_cast<std::int32_t>(Pixels.BitsPerComponent));
    space->WriteName(out);
    return;
  }
  if (IsGrayImage()) {
    PutF(out, "/BitsPerComponent %d/ColorSpace/DeviceGray", static_cast<std::int32_t>(Pixels.BitsPerComponent));
    if (transparent) PutF(out, "/Mask[%d %d]", byte(l, 0), byte(t, 0));
    return;
  }
  const std::uint16_t bpp = GetBitsPerPixel();
  if (bpp < 16 && Pixels.Palette) {
    if (ColorSpaceKind != 0 && ColorSpaceKind != 1) return;
    const std::int32_t last = static_cast<std::int32_t>(Pixels.PaletteCount) - 1;
    PutF(out, ColorSpaceKind == 0 ? "/BitsPerComponent %d/ColorSpace[/Indexed/DeviceRGB %d"
                                  : "/BitsPerComponent %d/ColorSpace[/Indexed/DeviceCMYK %d",
         static_cast<std::int32_t>(bpp), last);
    // A palette the image does not own is not freed here.
    const bool owned = !Pixels.PaletteNotOwned;
    std::uint8_t* palette = nullptr;
    std::uint32_t bytes = 0;
    Pixels.DetachPalette(palette, bytes);
    struct TFree {
      std::uint8_t* p;
      ~TFree() { std::free(p); }
    } release{owned ? palette : nullptr};
    pdf.WriteLiteralKey(out, nullptr, reinterpret_cast<const char*>(palette), bytes, number);
    Put(out, "]");
    if (transparent) PutF(out, "/Mask[%d %d]", static_cast<std::int32_t>(TransparentPaletteIndex),
                          static_cast<std::int32_t>(TransparentPaletteIndex));
    return;
  }
  switch (ColorSpaceKind) {
    case 1:
      Put(out, "/BitsPerComponent 8/ColorSpace/DeviceCMYK");
      // A JPEG file taken over as it is keeps its samples: Adobe's programs
      // store CMYK inverted (and say so with their marker), others do not.
      if ((Flags & DOCDRV::imfEncoded) && CompressFilter == DOCDRV::cfJPEG &&
          DOCDRV::JpegHasAdobeMarker(Stream.GetBuffer(0), Stream.GetSize()))
        Put(out, "/Decode[1 0 1 0 1 0 1 0]");
      if (transparent)
        PutF(out, "/Mask[%d %d %d %d %d %d %d %d]", byte(t, 3), byte(l, 3), byte(t, 2), byte(l, 2), byte(t, 1),
             byte(l, 1), byte(t, 0), byte(l, 0));
      break;
    case 2:
      Put(out, "/BitsPerComponent 8/ColorSpace/DeviceGray");
      if (transparent) PutF(out, "/Mask[%d %d]", byte(l, 0), byte(t, 0));
      break;
    case 0:
      Put(out, "/BitsPerComponent 8/ColorSpace/DeviceRGB");
      if (transparent)
        PutF(out, "/Mask[%d %d %d %d %d %d]", byte(l, 0), byte(t, 0), byte(l, 1), byte(t, 1), byte(l, 2),
             byte(t, 2));
      break;
    default:
      break;
  }
}

void CPDFImage::WriteDictionary(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/Type/XObject/Subtype/Image/Width %d/Height %d", static_cast<std::int32_t>(GetWidth()),
       static_cast<std::int32_t>(GetHeight()));
  AssociatedFiles.WriteKey(out);
  // A mask image or a colour key of the caller, or else a soft mask,
  // replaces the colour key that imfTransparent asks for.
  if (Mask || SoftMask) SetTransparent(false);
  const bool spot =
      ColorSpace && (ColorSpaceKind == esSeparation || ColorSpaceKind == esDeviceN || ColorSpaceKind == esNChannel);
  const bool bitmap = !IsGrayImage() && !spot && !Pixels.Palette && GetBitsPerPixel() == 1;
  // A colour space of the document is named before the masks; a device
  // space comes after them, with the colour key it may carry.
  bool colorSpaceWritten = false;
  if (spot) {
    PutF(out, "/BitsPerComponent %d/ColorSpace %R", static_cast<std::int32_t>(Pixels.BitsPerComponent),
         ColorSpace->GetObjNum(), 0);
    colorSpaceWritten = true;
    // Passed-through data is gray, not tints.
    if (Flags & DOCDRV::imfEncoded) {
      Put(out, "/Decode[1 0");
      const std::int32_t n = static_cast<IPDFColorSpace*>(ColorSpace)->GetNumComponents();
      for (std::int32_t i = 1; i < n; ++i) Put(out, " 1 0");
      Put(out, "]");
    }
  } else if (DocumentColorSpace() && !(bitmap && IsTransparent())) {
    WriteColorSpace(pdf, out, number);
    colorSpaceWritten = true;
  }
  if (Mask) {
    if (Mask->MaskImage) {
      PutF(out, "/Mask %R", Mask->MaskImage->GetObjNum(), 0);
    } else if (!Mask->ColorKey.empty()) {
      PutF(out, "/Mask[%d", static_cast<std::int32_t>(Mask->ColorKey[0]));
      for (std::size_t i = 1; i < Mask->ColorKey.size(); ++i)
        PutF(out, " %d", static_cast<std::int32_t>(Mask->ColorKey[i]));
      Put(out, "]");
    }
  } else if (SoftMask) {
    PutF(out, "/SMask %R", SoftMask->GetObjNum(), 0);
  }
  if (bitmap) {
    // 1-bit samples in a space the caller chose (CalGray) keep that space,
    // named above.
    if (IsTransparent()) Put(out, "/BitsPerComponent 1/ImageMask true");
    else if (!DocumentColorSpace()) Put(out, "/BitsPerComponent 1/ColorSpace/DeviceGray");
    colorSpaceWritten = true;
    if (Pixels.MinIsWhite) Put(out, "/Decode[1 0]");
  } else if (!IsGrayImage() && !spot && Pixels.Palette && TransparentPaletteIndex == 0xFFFF && IsTransparent()) {
    const std::int32_t index = Pixels.FindPaletteIndex(ColorSpaceKind, TransparentColor);
    if (index >= 0) TransparentPaletteIndex = static_cast<std::uint16_t>(index);
    else SetTransparent(false);
  }
  if (Metadata) PutF(out, "/Metadata %R", Metadata->GetObjNum(), 0);
  if (OC) PutF(out, "/OC %R", OC->GetObjNum(), 0);
  if (!colorSpaceWritten) WriteColorSpace(pdf, out, number);
  switch (CompressFilter) {
    case DOCDRV::cfJPEG: Put(out, "/Filter/DCTDecode"); break;
    case DOCDRV::cfCCITT3:
      PutF(out, "/Filter/CCITTFaxDecode/DecodeParms<</K 0/Columns %d/BlackIs1 true>>",
           static_cast<std::int32_t>(GetWidth()));
      break;
    case DOCDRV::cfCCITT4:
      PutF(out, "/Filter/CCITTFaxDecode/DecodeParms<</K -1/Columns %d/BlackIs1 true>>",
           static_cast<std::int32_t>(GetWidth()));
      break;
    case DOCDRV::cfJP2K: Put(out, "/Filter/JPXDecode"); break;
    default: Put(out, "/Filter/FlateDecode"); break;
  }
}

void CPDFImage::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  if (IsImported()) {
    WriteImportedObject(pdf, out);
    return;
  }
  const std::int32_t number = GetObjNum();
  // The dictionary may depend on the data (the markers of a JPEG file).
  const std::int32_t rc = ReloadSwapped();
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  WriteDictionary(pdf, out, number);
  std::uint32_t offset = 0;
  std::uint32_t size = Stream.GetSize();
  if (CompressFilter == DOCDRV::cfCCITT3 || CompressFilter == DOCDRV::cfCCITT4) {
    // The fax encoder leaves an 8-byte TIFF header in front of the data.
    if (size < 9) throw DOCDRV::CDrvException(DOCDRV::ImgErr::Compressing);
    offset = 8;
    size -= 8;
  }
  pdf.WriteStreamBytes(out, size ? static_cast<const std::uint8_t*>(Stream.GetBuffer(offset)) : nullptr, size, number,
                       TStreamUse::Ordinary);
  Put(out, "\nendstream\r\nendobj\r");
  if (Metadata) pdf.WriteStreamObject(Metadata);
  if (OC) pdf.WriteObjectIfNeeded(out, OC);
  AssociatedFiles.WriteObjects(pdf, out);
  if (IPDFColorSpace* space = DocumentColorSpace()) space->WriteObject(pdf, out);
  if (Mask && Mask->MaskImage) Mask->MaskImage->WriteObject(pdf, out);
  else if (SoftMask) SoftMask->WriteObject(pdf, out);
  Stream.FreeBuffer();
}

} // namespace Tarvoni
