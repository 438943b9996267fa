// Image operations of the engine object: insertion from files, memory and
// raw rows with duplicate detection, placing, masks, probes of image files
// and the image settings.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kErrBMPFormat = MakeErrCode(DOCDRV::E_FILE_ERROR, 159);
constexpr std::int32_t kErrWindowsOnly = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 267);
constexpr std::int32_t kErrBitsPerPixel = MakeErrCode(DOCDRV::E_VALUE_ERROR, 147);
constexpr std::int32_t kErrBufferNull = MakeErrCode(DOCDRV::E_VALUE_ERROR, 148);
constexpr std::int32_t kErrBufferShort = MakeErrCode(DOCDRV::E_VALUE_ERROR, 149);
constexpr std::int32_t kErrColorCount = MakeErrCode(DOCDRV::E_VALUE_ERROR, 152);
constexpr std::int32_t kErrDepth = MakeErrCode(DOCDRV::E_VALUE_ERROR, 250);
constexpr std::int32_t kErrInvalidCS = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);
constexpr std::int32_t kErrComponents = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 387);
constexpr std::int32_t kErrScanline = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 435);

// The byte runs of a duplicate key. Large data (files in memory, pixel
// rows) enters through its own digest, so that no copy of it is made.
class CDigestKey {
 public:
  // Appends the raw object bytes of the value, so a field's type counts as well as its number: a
  // 32-bit 1 adds four bytes and a 64-bit 1 adds eight. It suits plain numbers only. A pointer
  // passed here would enter as an address, not as what it points to.
  template <class T>
  void Add(const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    m_Bytes.insert(m_Bytes.end(), p, p + sizeof(T));
  }
  // Nothing marks where one run ends and the next begins. A run of variable length therefore has
  // to come last or follow its own length, otherwise two different sequences of runs could join
  // into the same bytes.
  void AddBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + size);
  }
  // However large the block is, it adds exactly 16 bytes to the key. A pixel buffer of 10 MB costs
  // one pass over its bytes and no allocation of that size.
  void AddDigestOf(const void* data, std::size_t size) {
    std::uint8_t digest[16];
    EngineMD5(data, size, digest);
    AddBytes(digest, sizeof(digest));
  }
  // Hashes the collected bytes and leaves them in place, so the key could be extended and finished
  // again. The result depends on the order of the Add calls, and both the lookup and the stored
  // checksum use it unchanged.
  void Final(std::uint8_t digest[16]) const { EngineMD5(m_Bytes.data(), m_Bytes.size(), digest); }

 private:
  std::vector<std::uint8_t> m_Bytes;
};

// Counts 16-bit units up to the terminating zero, which is not included. A surrogate pair counts
// as two units, which is what the caller needs to turn the result into bytes: "ab" gives 2 units
// and 4 bytes. The text must not be null.
std::size_t Length16(const std::uint16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

} // namespace

CPDFImageList& CPDF::Images() {
  CPDFDocument& doc = Doc();
  // The list is made on first use and belongs to the document. Methods that only look up a handle
  // test HasDocument() before they come here, so that asking for an image does not reach for a
  // document that is not there.
  if (!doc.ImageList) doc.ImageList.reset(new CPDFImageList());
  return *doc.ImageList;
}

// Takes a snapshot of the engine's settings for one new image. The two options are stored as bits
// of m_Options and are turned into plain booleans here; the other values are copied as they are.
TImageSettings CPDF::ImageSettings() const noexcept {
  TImageSettings s;
  s.CompressLevel = m_CompressionLevel;
  s.CompressFilter = m_CompressionFilter;
  s.DefBitsPerPixel = m_DefBitsPerPixel;
  s.JPEGQuality = m_JPEGQuality;
  s.TransparentColor = m_TransparentColor;
  s.GStateFlags = m_GStateFlags;
  s.SaveNewFormat = (m_Options & kOptSaveNewImageFormat) != 0;
  s.UseTransparency = (m_Options & kOptUseTransparency) != 0;
  return s;
}

float CPDF::TargetResolution() noexcept {
  // Sends a diagonal vector of length 1 through the linear part of the user matrix and multiplies
  // m_Resolution by the length that comes out. The identity matrix gives length 1 and leaves the
  // resolution alone; a uniform scale of 2 gives length 2, so 150 becomes 300. A pure rotation
  // changes nothing, and the translation in m[4] and m[5] is left out because it does not affect
  // size.
  const double* m = m_Writer.State().UserMatrix;
  const double e = m[0] * 0.7071067811865476 + m[2] * 0.7071067811865476;
  const double f = m[1] * 0.7071067811865476 + m[3] * 0.7071067811865476;
  return static_cast<float>(m_Resolution * std::sqrt(e * e + f * f));
}

std::int32_t CPDF::ImageColorKind() noexcept { return m_Writer.State().Fill.Kind; }

// The fill colour space when images are stored in a colour space of the
// document (calibrated, Lab, ICC-based, indexed, Separation, DeviceN,
// NChannel); null for device spaces and patterns.
IPDFColorSpace* CPDF::ImageColorSpace() noexcept {
  const TColorValue& fill = m_Writer.State().Fill;
  IPDFColorSpace* space = fill.ColorSpace;
  // The comparison relies on the order of the enumeration: kinds up to and including esDeviceGray
  // count as device spaces. Patterns lie above that limit and need their own test.
  if (!space || fill.Kind <= esDeviceGray || space->Kind() == esPattern) return nullptr;
  return space;
}

void CPDF::AddImageKeyPrefix(void* keyPtr, double scaleWidth, double scaleHeight) const {
  // The pointer must lead to a CDigestKey, since the cast checks nothing. Callers replace a 0 by 0
  // size with -1 by -1 before they come here, so that both ways of asking for the default size
  // produce the same key.
  auto& key = *static_cast<CDigestKey*>(keyPtr);
  // Only the two state flags that are masked out here enter the key. A change of some other bit in
  // m_GStateFlags leaves the key as it was, and an image inserted earlier is still found.
  key.Add(static_cast<std::uint32_t>(m_GStateFlags & gfUseImageColorSpace));
  key.Add(static_cast<std::uint32_t>(m_GStateFlags & gfIgnoreICCProfiles));
  // An image stored in a colour space of the document is another image in another space.
  if (const DOCDRV::CBaseResource* space = const_cast<CPDF*>(this)->ImageColorSpace())
    key.Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(space)));
  const std::uint32_t transparency = (m_Options & kOptUseTransparency) ? 1 : 0;
  key.Add(transparency);
  // The transparent colour counts only while transparency is in use. With the option off, changing
  // the colour does not alter the key, so the same image is still recognised.
  if (transparency) key.Add(m_TransparentColor);
  key.Add(scaleHeight);
  key.Add(scaleWidth);
}

// Draws an image of the document on the open page or template: registers it
// as a resource and writes the placement.
std::int32_t CPDF::DrawImageAt(CPDFImage* image, double posX, double posY, double w, double h) {
  // The image is registered with the open page or template before its name is written, because a
  // drawing operator can refer to an XObject only through the resources. Callers have checked that
  // a target is open; the pointer is followed here without a test.
  const std::int32_t rc = OpenTarget()->Resources().AddResource(image);
  if (rc < 0) return EngineErr::kOutOfMemory;
  // A size below -1 mirrors the image inside the same rectangle. With posX 50 and w -100 the
  // origin moves to 150, and the negative width then runs back to 50, so the image still covers 50
  // to 150.
  if (w < -1) posX -= w;
  if (h < -1) posY -= h;
  // An image XObject fills the unit square, so the matrix scales that square to w by h and moves
  // it to the position.
  double matrix[6] = {w, 0, 0, h, posX, posY};
  if (m_PageCoords == 1) {
    // With m_PageCoords at 1 the vertical axis is turned round, and without this the image would
    // stand on its head. For posY 50 and h 100 the matrix starts at 150 and goes back 100,
    // covering 50 to 150.
    matrix[3] = -h;
    matrix[5] = posY + h;
  }
  CContentWriter* writer = DrawingTarget();
  if (!writer) return EngineErr::kNoOpenPage;
  // Both conditions are needed: an image of one bit per pixel that is not marked as an image mask
  // is drawn as an ordinary image.
  const bool stencil = image->GetBitsPerPixel() == 1 && image->IsImageMask();
  writer->DrawXObject(matrix, image->GetName(), stencil);
  return 0;
}

// Creates a new image of the document (listed, named "IM"), fills it with
// `fill` and draws it; on failure every image made for it is removed again.
template <class F>
std::int32_t CPDF::InsertNewImage(const char* operation, const std::uint8_t* digest, double posX,
                                  double posY, F&& fill) {
  CPDFImageList& list = Images();
  // The count before the insertion is passed to the constructor and is also the mark to roll back
  // to. If it is 7 and the fill step leaves three more entries behind, TruncateTo(7) removes those
  // three and nothing older.
  const std::int32_t before = list.Count();
  const TImageSettings settings = ImageSettings();
  auto* image = new (std::nothrow) CPDFImage(before, *this, m_Swap.ImageSwap(), &settings);
  if (!image || !list.Add(image)) return SetError(EngineErr::kOutOfMemory, operation);
  // The name is set before the fill step and long before drawing, since DrawImageAt writes it into
  // the content. The fill step is skipped when naming fails, and both failures then take the same
  // way out.
  std::int32_t rc = image->SetRandomName("IM");
  if (rc >= 0) rc = fill(*image);
  // An image that brought masks along leaves them behind it in the list:
  // they go with it.
  if (rc < 0) {
    list.TruncateTo(before);
    return SetError(rc, operation);
  }
  // The checksum is attached only after the fill step has succeeded, so a later FindByDigest
  // cannot meet an image that was never completed. A null digest means that duplicate checking is
  // off, and the image is then stored without a key.
  if (digest && image->SetChecksum(digest) < 0) {
    list.TruncateTo(before);
    return SetError(EngineErr::kOutOfMemory, operation);
  }
  // The size drawn is read back from the image and not taken from the caller, because the caller's
  // values may be -1 or 0 and the fill step received them to work out the display size.
  rc = DrawImageAt(image, posX, posY, image->GetDisplayWidth(), image->GetDisplayHeight());
  if (rc < 0) return SetError(rc, operation);
  return image->GetHandle();
}

std::int32_t CPDF::PlaceFoundImage(const char* operation, CPDFImage* image, double posX,
                                   double posY, double scaleWidth, double scaleHeight,
                                   bool setDisplaySize) {
  // The requested size has to be handed over before the display size is read below. Insertions
  // from files and memory ask for this; the raw insertions pass false and reuse the size that the
  // found image already has, as their keys contain the requested scale.
  if (setDisplaySize) image->SetDisplaySize(scaleWidth, scaleHeight);
  const std::int32_t rc =
      DrawImageAt(image, posX, posY, image->GetDisplayWidth(), image->GetDisplayHeight());
  if (rc < 0) return SetError(rc, operation);
  return image->GetHandle();
}

std::int32_t CPDF::InsertImageBytes(const char* operation, const std::uint8_t* data,
                                    std::size_t size, const std::uint8_t* digest, double posX,
                                    double posY, double scaleWidth, double scaleHeight,
                                    std::uint32_t index) {
  // Callers that build a digest have already made this replacement, as the scale is part of their
  // key. Repeating it here keeps the rule in force for the image itself.
  if (scaleWidth == 0 && scaleHeight == 0) scaleWidth = scaleHeight = -1;
  if (digest && !(m_GStateFlags & gfNoImageDuplCheck))
    if (CPDFImage* found = Images().FindByDigest(digest))
      return PlaceFoundImage(operation, found, posX, posY, scaleWidth, scaleHeight, true);
  // With gfNoImageDuplCheck set, the lookup above is skipped and the new image gets no checksum
  // either. It therefore stays invisible to later lookups, even after the flag has been cleared
  // again.
  const std::uint8_t* key = (m_GStateFlags & gfNoImageDuplCheck) ? nullptr : digest;
  const float resolution = TargetResolution();
  const std::int32_t kind = ImageColorKind();
  // The lambda captures by reference, which works because InsertNewImage runs it before returning.
  // The data block has to stay valid for the length of this call.
  return InsertNewImage(operation, key, posX, posY, [&](CPDFImage& image) {
    DOCDRV::CByteSource source(data, size);
    return image.InsertFromStream(OpenTarget(), source, static_cast<std::int32_t>(index), scaleWidth,
                                  scaleHeight, resolution, kind, ImageColorSpace());
  });
}

std::int32_t CPDF::InsertImageFile(const char* operation, const char* path8,
                                   const std::uint16_t* path16, double posX, double posY,
                                   double scaleWidth, double scaleHeight, std::uint32_t index) {
  try {
    // The target is checked before the file is touched, so a call without an open page costs no
    // file access. Everything further down, including DrawImageAt, relies on this test.
    if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
    if ((path8 && !*path8) || (path16 && !*path16) || (!path8 && !path16))
      return SetError(EngineErr::kCannotOpenFile, operation);
    DOCDRV::TFileBytes bytes;
    // Exactly one of the two paths is used, and path8 wins if both are given. The whole file is
    // loaded before the duplicate lookup, so a file that cannot be read is reported even if an
    // image with the same key exists.
    const std::int32_t rc = path8 ? bytes.Load(path8) : bytes.LoadW(path16);
    if (rc < 0) return SetError(rc, operation);
    if (scaleWidth == 0 && scaleHeight == 0) scaleWidth = scaleHeight = -1;
    CDigestKey key;
    AddImageKeyPrefix(&key, scaleWidth, scaleHeight);
    key.Add(index);
    // The file enters the key by its path and not by its contents: the same picture under two
    // names gives two keys and two images. The path is added last because its length varies, while
    // the runs before it have sizes fixed by their types.
    if (path8) key.AddBytes(path8, std::strlen(path8));
    else key.AddBytes(path16, 2 * Length16(path16));
    std::uint8_t digest[16];
    key.Final(digest);
    return InsertImageBytes(operation, bytes.Data, bytes.Size, digest, posX, posY, scaleWidth,
                            scaleHeight, index);
  } catch (const DOCDRV::CDrvException& e) {
    // Exceptions of the driver layer and failed allocations end here and become error codes. The
    // public methods report failure through their return value, under the operation name that was
    // passed in.
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

// ------------------------------------------------------------- insertion

std::int32_t CPDF::InsertImage(double posX, double posY, double scaleWidth, double scaleHeight,
                               const char* fileName) {
  // The image index is fixed at 1 here; the Ex variants let the caller choose it.
  return InsertImageFile("InsertImageEx", fileName, nullptr, posX, posY, scaleWidth, scaleHeight, 1);
}

std::int32_t CPDF::InsertImageExA(double posX, double posY, double scaleWidth, double scaleHeight,
                                  const char* fileName, std::uint32_t index) {
  // A null name is replaced by an empty one, which InsertImageFile refuses with kCannotOpenFile.
  // The wide variant does the same through the 8-bit parameter, so both report a missing name
  // alike.
  if (!fileName) return InsertImageFile("InsertImageEx", "", nullptr, posX, posY, scaleWidth, scaleHeight, index);
  return InsertImageFile("InsertImageEx", fileName, nullptr, posX, posY, scaleWidth, scaleHeight, index);
}

std::int32_t CPDF::InsertImageExW(double posX, double posY, double scaleWidth, double scaleHeight,
                                  const std::uint16_t* fileName, std::uint32_t index) {
  if (!fileName) return InsertImageFile("InsertImageEx", "", nullptr, posX, posY, scaleWidth, scaleHeight, index);
  return InsertImageFile("InsertImageEx", nullptr, fileName, posX, posY, scaleWidth, scaleHeight, index);
}

std::int32_t CPDF::InsertImageFromBuffer(double posX, double posY, double scaleWidth,
                                         double scaleHeight, const void* buffer,
                                         std::uint32_t bufSize, std::uint32_t index) {
  const char* operation = "InsertImageFromBuffer";
  try {
    if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
    if (!buffer) return SetError(EngineErr::kNullPointer, operation);
    if (scaleWidth == 0 && scaleHeight == 0) scaleWidth = scaleHeight = -1;
    CDigestKey key;
    AddImageKeyPrefix(&key, scaleWidth, scaleHeight);
    // The index is part of the key because one buffer can hold several images. Pages 1 and 2 of
    // the same multi-page TIFF have the same bytes and must still become two images.
    key.Add(index);
    key.Add(bufSize);
    // Unlike the insertion from a file, the contents decide here: two buffers at different
    // addresses with equal bytes, size and settings share one image.
    key.AddDigestOf(buffer, bufSize);
    std::uint8_t digest[16];
    key.Final(digest);
    return InsertImageBytes(operation, static_cast<const std::uint8_t*>(buffer), bufSize, digest,
                            posX, posY, scaleWidth, scaleHeight, index);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

std::int32_t CPDF::InsertBMPFromBuffer(double posX, double posY, double scaleWidth,
                                       double scaleHeight, const void* buffer) {
  const char* operation = "InsertBMPFromBuffer";
  if (!buffer) return SetError(EngineErr::kNullPointer, operation);
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  if (b[0] != 0x42 || b[1] != 0x4D) return SetError(kErrBMPFormat, operation);
  // The caller vouches for the file size in the header.
  const std::uint32_t size = b[2] | b[3] << 8 | b[4] << 16 | static_cast<std::uint32_t>(b[5]) << 24;
  return InsertImageFromBuffer(posX, posY, scaleWidth, scaleHeight, buffer, size, 1);
}

// Fails on every path, and the position and size are not even named. The handle only decides which
// code is returned: zero gives kInvalidHandle, any other value gives kErrWindowsOnly.
std::int32_t CPDF::InsertBMPFromHandle(double, double, double, double, std::uintptr_t hBitmap) {
  const char* operation = "InsertBMPFromHandle";
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
  if (!hBitmap) return SetError(EngineErr::kInvalidHandle, operation);
  return SetError(kErrWindowsOnly, operation);
}

std::int32_t CPDF::InsertRawImage(const void* buffer, std::uint8_t bitsPerPixel,
                                  std::uint16_t colorCount, std::int32_t imgWidth,
                                  std::int32_t imgHeight, double posX, double posY,
                                  double scaleWidth, double scaleHeight) {
  const char* operation = "InsertRawImage";
  try {
    if (!buffer) return SetError(EngineErr::kNullPointer, operation);
    if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
    if (bitsPerPixel < 1 || bitsPerPixel > 32) return SetError(kErrBitsPerPixel, operation);
    if (imgWidth == 0 || imgHeight == 0) return SetError(EngineErr::kInvalidValue, operation);
    // The colour count and the flags share one 16-bit parameter: the lower nine bits hold the
    // count and the upper seven the flags. Nine bits are needed because 256 itself is a legal
    // count.
    const std::uint32_t count = colorCount & 0x1FFu;
    const std::uint32_t flags = colorCount & 0xFE00u;
    // Negative dimensions pass the test above, and only their magnitude counts for the size. llabs
    // works on the widened value, so even the smallest 32-bit integer has a valid magnitude.
    const std::uint64_t w = static_cast<std::uint64_t>(std::llabs(imgWidth));
    const std::uint64_t h = static_cast<std::uint64_t>(std::llabs(imgHeight));
    // Rows end on a byte boundary with rifByteAligned and on a four-byte boundary without it. For
    // 24 bits and a width of 5 a row has 120 bits, which makes 15 bytes in the first case and 16
    // in the second.
    const std::uint64_t rowBytes = (flags & rifByteAligned) ? (bitsPerPixel * w + 7) / 8
                                                            : ((bitsPerPixel * w + 31) / 32) * 4;
    std::uint64_t paletteBytes = 0;
    // A palette is expected only from 2 to 15 bits per pixel; at other depths the count is
    // ignored. Sixteen colours take 48 bytes with rifRGBData and 64 bytes without it.
    if (count && bitsPerPixel >= 2 && bitsPerPixel <= 15) {
      if (count > 256) return SetError(kErrColorCount, operation);
      paletteBytes = count * ((flags & rifRGBData) ? 3u : 4u);
    }
    if (rowBytes * h > 0x7FFFFFFF) return SetError(EngineErr::kOutOfMemory, operation);
    if (scaleWidth == 0 && scaleHeight == 0) scaleWidth = scaleHeight = -1;
    std::uint8_t digest[16];
    // The digest array is filled only when checking is on. The same variable later decides whether
    // the array or a null pointer is handed on, so uninitialised bytes never become a checksum.
    const bool check = !(m_GStateFlags & gfNoImageDuplCheck);
    if (check) {
      CDigestKey key;
      key.Add(bitsPerPixel);
      key.Add(colorCount);
      key.Add(imgWidth);
      key.Add(imgHeight);
      key.Add(scaleHeight);
      key.Add(scaleWidth);
      key.Add(static_cast<std::uint32_t>((m_Options & kOptUseTransparency) ? 1 : 0));
      // The digest covers the palette and the rows as one block. Two images with equal pixel
      // indexes but different palettes therefore do not count as duplicates.
      key.AddDigestOf(buffer, static_cast<std::size_t>(paletteBytes + rowBytes * h));
      key.Final(digest);
      if (CPDFImage* found = Images().FindByDigest(digest))
        return PlaceFoundImage(operation, found, posX, posY, scaleWidth, scaleHeight, false);
    }
    const float resolution = TargetResolution();
    const std::int32_t kind = ImageColorKind();
    return InsertNewImage(operation, check ? digest : nullptr, posX, posY, [&](CPDFImage& image) {
      return image.InsertRaw(OpenTarget(), static_cast<const std::uint8_t*>(buffer), bitsPerPixel,
                             colorCount, imgWidth, imgHeight, scaleWidth, scaleHeight, resolution,
                             kind, ImageColorSpace());
    });
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

std::int32_t CPDF::InsertRawImageEx(double posX, double posY, double scaleWidth,
                                    double scaleHeight, const TPDFRawImage* image) {
  const char* operation = "InsertRawImageEx";
  try {
    if (!image || !image->Buffer) return SetError(EngineErr::kNullPointer, operation);
    if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
    const TPDFRawImage& r = *image;
    // Alpha is accepted only with 8-bit samples and at least one further component, since the last
    // component is then taken as alpha and something has to remain as colour.
    if (r.NumComponents < 1 || r.NumComponents > 32 ||
        (r.HasAlpha && (r.BitsPerComponent != 8 || r.NumComponents == 1)))
      return SetError(kErrDepth, operation);
    if (r.Width <= 0 || r.Height <= 0 || r.Stride == 0) return SetError(EngineErr::kInvalidValue, operation);
    if (r.BitsPerComponent < 1 || r.BitsPerComponent > 16) return SetError(kErrBitsPerPixel, operation);
    // Rows are packed without gaps between samples and rounded up to whole bytes: 3 components, a
    // width of 10 and 8 bits give 30 bytes. Widening each factor first keeps the product from
    // overflowing 32 bits.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(r.NumComponents) * static_cast<std::uint64_t>(r.Width) *
             static_cast<std::uint64_t>(r.BitsPerComponent) + 7) / 8;
    // The sign of the stride does not matter for the size checks, only the distance between rows.
    // A distance smaller than one packed row would make rows overlap and is refused.
    const std::uint64_t stride = static_cast<std::uint64_t>(std::llabs(r.Stride));
    if (stride < rowBytes) return SetError(kErrScanline, operation);
    // The last row needs no padding after it. With rows of 30 bytes, a stride of 32 and a height
    // of 4, the need is 32 * 3 + 30 = 126 bytes and not 128.
    const std::uint64_t need = stride * static_cast<std::uint64_t>(r.Height - 1) + rowBytes;
    if (r.BufSize < rowBytes * static_cast<std::uint64_t>(r.Height) || r.BufSize < need)
      return SetError(kErrBufferShort, operation);
    if (need > 0x7FFFFFFF) return SetError(EngineErr::kOutOfMemory, operation);
    if (scaleWidth == 0 && scaleHeight == 0) scaleWidth = scaleHeight = -1;
    // Alpha is taken off before the comparison with the colour space. Four components with alpha
    // leave three colours and match CS 0; four components without alpha match CS 1.
    const std::int32_t colours = r.NumComponents - (r.HasAlpha ? 1 : 0);
    IPDFColorSpace* space = RawImageColorSpace(r.CS, r.CSHandle);
    const std::int32_t wanted =
        r.CS == 0 ? 3 : r.CS == 1 ? 4 : r.CS == 2 ? 1 : space ? space->GetNumComponents() : -1;
    // A space code other than 0, 1 or 2 needs a handle that leads to a colour space. Without one
    // there is no component count to compare with, so the handle is blamed before the number of
    // components is judged.
    if (wanted < 0) return SetError(EngineErr::kInvalidHandle, operation);
    if (colours != wanted) return SetError(kErrComponents, operation);
    const std::int32_t bpc = r.BitsPerComponent;
    // Samples of 2 and 4 bits belong to a space the handle names (indexes
    // of an Indexed space, tints, calibrated or ICC-based samples), not to
    // the device spaces.
    const bool packedSamples =
        (bpc == 2 || bpc == 4) && space && (space->Kind() == esIndexed || !space->IsDeviceSpace());
    // The order of these two tests decides the error: 2 or 4 bits without a fitting space report
    // the colour space, while depths such as 3 or 12 report the bit count.
    if ((bpc == 2 || bpc == 4) && !packedSamples) return SetError(kErrInvalidCS, operation);
    if (bpc != 1 && bpc != 8 && bpc != 16 && !packedSamples) return SetError(kErrBitsPerPixel, operation);
    CDigestKey key;
    key.Add(r.BitsPerComponent);
    key.Add(r.NumComponents);
    key.Add(r.CS);
    key.Add(r.Width);
    key.Add(r.Height);
    key.Add(scaleHeight);
    key.Add(scaleWidth);
    key.Add(static_cast<std::uint32_t>((m_Options & kOptUseTransparency) ? 1 : 0));
    // The whole buffer as given by BufSize enters the digest, padding between rows included. Two
    // calls with the same visible pixels but different padding bytes are treated as two images.
    key.AddDigestOf(r.Buffer, r.BufSize);
    // The same samples in another colour space are another image.
    if (space) key.Add(r.CSHandle);
    // So are the same bytes read another way: rows at another distance or
    // from the bottom, components in reversed order, inverted samples or a
    // last component that is alpha.
    key.Add(r.Stride);
    key.Add(static_cast<std::uint32_t>(r.IsBGR ? 1 : 0));
    key.Add(static_cast<std::uint32_t>(r.MinIsWhite ? 1 : 0));
    key.Add(static_cast<std::uint32_t>(r.HasAlpha ? 1 : 0));
    std::uint8_t digest[16];
    key.Final(digest);
    if (CPDFImage* found = Images().FindByDigest(digest))
      return PlaceFoundImage(operation, found, posX, posY, scaleWidth, scaleHeight, false);
    const float resolution = TargetResolution();
    // The image is stored by the family of the space the handle names.
    TPDFRawImage stored = r;
    // The change is made on a copy, because the caller's record is passed as const and must stay
    // as it was. The key above was built from the original CS value.
    if (space) stored.CS = space->Kind();
    return InsertNewImage(operation, digest, posX, posY, [&](CPDFImage& img) {
      return img.InsertRawEx(OpenTarget(), scaleWidth, scaleHeight, resolution, stored, space);
    });
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

std::int32_t CPDF::PlaceImage(std::int32_t imgHandle, double posX, double posY, double width,
                              double height) {
  const char* operation = "PlaceImage";
  try {
    if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
    CPDFImage* image = HasDocument() ? Images().At(imgHandle) : nullptr;
    if (!image) return SetError(EngineErr::kInvalidHandle, operation);
    // A size of -1 stands for the image's own size in pixels and 0 for a side to be derived from
    // the other. Two zeros leave nothing to derive from, so both become -1.
    if (width == 0 && height == 0) width = height = -1;
    const double pw = image->GetWidth(), ph = image->GetHeight();
    double w = width == -1 ? pw : width;
    double h = height == -1 ? ph : height;
    // The missing side keeps the proportions. An image of 200 by 100 pixels placed with width 50
    // and height 0 gets a height of 100 * (50 / 200) = 25. The size applies to this placement
    // only; the display size stored in the image is not changed.
    if (width == 0 && h > 0) w = pw * (h / ph);
    else if (height == 0 && w > 0) h = ph * (w / pw);
    const std::int32_t rc = DrawImageAt(image, posX, posY, w, h);
    if (rc < 0) return SetError(rc, operation);
    // Success is 0 here, while the insertion methods return the image handle, which the caller of
    // this method already has.
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

double CPDF::CalcWidthHeight(double orgWidth, double orgHeight, double scaledWidth,
                             double scaledHeight) {
  // Returns the side that was passed as 0, in proportion to the other one: 200 by 100 with a
  // scaled height of 50 gives a width of 100. The result is -1 if the original size is not
  // positive, or if both scaled sides are zero or both are set, as there is then no single side to
  // work out.
  if (orgWidth <= 0 || orgHeight <= 0) return -1;
  if (scaledWidth == 0 && scaledHeight != 0) return orgWidth * (scaledHeight / orgHeight);
  if (scaledHeight == 0 && scaledWidth != 0) return orgHeight * (scaledWidth / orgWidth);
  return -1;
}

// ---------------------------------------------------------- image objects

std::int32_t CPDF::GetImageObjCount() { return HasDocument() ? Images().Count() : 0; }

std::int32_t CPDF::GetImageWidth(std::int32_t handle) {
  CPDFImage* image = HasDocument() ? Images().At(handle) : nullptr;
  if (!image) return SetError(EngineErr::kInvalidHandle, "GetImageWidth");
  return static_cast<std::int32_t>(image->GetWidth());
}

std::int32_t CPDF::GetImageHeight(std::int32_t handle) {
  CPDFImage* image = HasDocument() ? Images().At(handle) : nullptr;
  if (!image) return SetError(EngineErr::kInvalidHandle, "GetImageHeight");
  return static_cast<std::int32_t>(image->GetHeight());
}

std::int32_t CPDF::SetColorMask(std::uint32_t imageHandle, const std::int32_t* mask,
                                std::uint32_t count) {
  const char* operation = "SetColorMask";
  CPDFImage* image = HasDocument() ? Images().At(static_cast<std::int32_t>(imageHandle)) : nullptr;
  if (!image) return SetError(EngineErr::kInvalidHandle, operation);
  if (count == 0 || !mask) {
    // Passing no values removes the colour key and leaves a mask image in place. An image without
    // a mask record is left as it is, and the call still succeeds.
    if (image->Mask) image->Mask->ColorKey.clear();
    return 0;
  }
  // Each component needs a lower and an upper bound, so an image with three components takes six
  // values and one with a single component takes two.
  if (count != 2u * static_cast<std::uint32_t>(image->GetComponentCount()))
    return SetError(kErrComponents, operation);
  try {
    if (!image->Mask) image->Mask.reset(new TImageMask());
    // A colour key and a mask image exclude each other on one image, so setting the key drops the
    // reference to the mask image.
    image->Mask->MaskImage = nullptr;
    image->Mask->ColorKey.assign(mask, mask + count);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
  return 0;
}

std::int32_t CPDF::AddMaskImage(std::uint32_t baseImage, const void* buffer, std::uint32_t bufSize,
                                std::int32_t stride, std::uint32_t bitsPerPixel, std::uint32_t width,
                                std::uint32_t height) {
  const char* operation = "AddMaskImage";
  CPDFImage* base = HasDocument() ? Images().At(static_cast<std::int32_t>(baseImage)) : nullptr;
  if (!base) return SetError(EngineErr::kInvalidHandle, operation);
  if (!buffer || bufSize == 0 || stride == 0) return SetError(kErrBufferNull, operation);
  if (bitsPerPixel != 1 && bitsPerPixel != 8) return SetError(kErrDepth, operation);
  if (width == 0 || height == 0) return SetError(EngineErr::kInvalidValue, operation);
  // The rows must lie inside the buffer: a mask is read row by row.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitsPerPixel + 7) / 8;
  // A negative stride is allowed, and its magnitude is used for the checks. A 1-bit mask 10 pixels
  // wide needs 2 bytes per row; with a stride of 4 and a height of 3 the buffer must hold at least
  // 4 * 2 + 2 = 10 bytes.
  const std::uint64_t absStride = static_cast<std::uint64_t>(std::llabs(stride));
  if (absStride < rowBytes) return SetError(kErrScanline, operation);
  if (absStride * (height - 1) + rowBytes > bufSize) return SetError(kErrBufferShort, operation);
  // The mask is encoded at once: the caller's rows are read, not kept.
  return base->AddMaskImage(static_cast<std::uint8_t*>(const_cast<void*>(buffer)), bufSize, stride,
                            false, base->GetDisplayWidth(),
                            base->GetDisplayHeight(), base->GetResolution(), width, height,
                            static_cast<std::uint16_t>(bitsPerPixel));
}

// ------------------------------------------------------------------ probes

namespace {
template <class F>
std::int32_t Probe(CPDF& pdf, const char* operation, F&& read) {
  // Each probe works on a temporary image object that is gone when the call returns, so the
  // engine's image list is not touched and no page has to be open.
  std::unique_ptr<DOCDRV::CImage> image(new (std::nothrow) DOCDRV::CImage(-1));
  if (!image) return pdf.SetError(EngineErr::kOutOfMemory, operation);
  const std::int32_t rc = read(*image);
  if (rc < 0) return pdf.SetError(rc, operation);
  // A result that is not negative is passed through unchanged, which is how the image counts reach
  // the caller.
  return rc;
}
} // namespace

std::int32_t CPDF::GetImageCountA(const char* fileName) {
  return Probe(*this, "GetImageCount", [&](DOCDRV::CImage& i) { return i.GetImageCount(fileName); });
}

std::int32_t CPDF::GetImageCountW(const std::uint16_t* fileName) {
  return Probe(*this, "GetImageCount", [&](DOCDRV::CImage& i) { return i.GetImageCountW(fileName); });
}

std::int32_t CPDF::GetImageCountEx(const void* buffer, std::uint32_t bufSize) {
  return Probe(*this, "GetImageCountEx",
               [&](DOCDRV::CImage& i) { return i.GetImageCountFromBuffer(buffer, bufSize); });
}

std::int32_t CPDF::ReadImageFormatA(const char* fileName, std::int32_t* width, std::int32_t* height,
                                    std::int32_t* bitsPerPixel, std::int32_t* useZip,
                                    std::uint32_t index) {
  // All four outputs are required, because the lambda below dereferences them to bind references.
  // A caller interested in one value still has to supply the others.
  if (!width || !height || !bitsPerPixel || !useZip)
    return SetError(EngineErr::kNullPointer, "ReadImageFormat");
  return Probe(*this, "ReadImageFormat", [&](DOCDRV::CImage& i) {
    return i.ReadFormat(fileName, static_cast<std::int32_t>(index), *width, *height, *bitsPerPixel, *useZip);
  });
}

std::int32_t CPDF::ReadImageFormatW(const std::uint16_t* fileName, std::int32_t* width,
                                    std::int32_t* height, std::int32_t* bitsPerPixel,
                                    std::int32_t* useZip, std::uint32_t index) {
  if (!width || !height || !bitsPerPixel || !useZip)
    return SetError(EngineErr::kNullPointer, "ReadImageFormat");
  return Probe(*this, "ReadImageFormat", [&](DOCDRV::CImage& i) {
    return i.ReadFormatW(fileName, static_cast<std::int32_t>(index), *width, *height, *bitsPerPixel, *useZip);
  });
}

std::int32_t CPDF::ReadImageFormatFromBuffer(const void* buffer, std::uint32_t bufSize,
                                             std::uint32_t index, std::int32_t* width,
                                             std::int32_t* height, std::int32_t* bitsPerPixel,
                                             std::int32_t* useZip) {
  if (!width || !height || !bitsPerPixel || !useZip)
    return SetError(EngineErr::kNullPointer, "ReadImageFormat");
  return Probe(*this, "ReadImageFormat", [&](DOCDRV::CImage& i) {
    return i.ReadFormatFromBuffer(buffer, bufSize, static_cast<std::int32_t>(index), *width,
                                  *height, *bitsPerPixel, *useZip);
  });
}

std::int32_t CPDF::ReadImageFormatEx(std::uintptr_t, std::int32_t*, std::int32_t*, std::int32_t*,
                                     std::int32_t*) {
  return SetError(kErrWindowsOnly, "ReadImageFormatEx");
}

std::int32_t CPDF::ReadImageResolutionA(const char* fileName, std::uint32_t index,
                                        std::int32_t* resX, std::int32_t* resY) {
  if (!resX || !resY) return SetError(EngineErr::kNullPointer, "ReadImageResolution");
  return Probe(*this, "ReadImageResolution", [&](DOCDRV::CImage& i) {
    return i.ReadResolution(fileName, static_cast<std::int32_t>(index), *resX, *resY);
  });
}

std::int32_t CPDF::ReadImageResolutionW(const std::uint16_t* fileName, std::uint32_t index,
                                        std::int32_t* resX, std::int32_t* resY) {
  if (!resX || !resY) return SetError(EngineErr::kNullPointer, "ReadImageResolution");
  return Probe(*this, "ReadImageResolution", [&](DOCDRV::CImage& i) {
    return i.ReadResolutionW(fileName, static_cast<std::int32_t>(index), *resX, *resY);
  });
}

std::int32_t CPDF::ReadImageResolutionEx(const void* buffer, std::uint32_t bufSize,
                                         std::uint32_t index, std::int32_t* resX,
                                         std::int32_t* resY) {
  if (!resX || !resY) return SetError(EngineErr::kNullPointer, "ReadImageResolutionEx");
  return Probe(*this, "ReadImageResolutionEx", [&](DOCDRV::CImage& i) {
    return i.ReadResolutionFromBuffer(buffer, bufSize, static_cast<std::int32_t>(index), *resX, *resY);
  });
}

// ---------------------------------------------------------------- settings

std::int32_t CPDF::SetJPEGQuality(std::int32_t value) {
  // Negative values down to -1000 are accepted and stored with their sign; only 0 and values
  // beyond 1000 in either direction are refused. A refused value leaves the previous quality in
  // force. The stored value reaches new document images through ImageSettings() and image output
  // through AddImage.
  if (value == 0 || value < -1000 || value > 1000) return SetError(EngineErr::kInvalidValue, "SetJPEGQuality");
  m_JPEGQuality = value;
  return 0;
}

std::int32_t CPDF::SetDefBitsPerPixel(std::uint32_t value) {
  // The parameter is unsigned, so a negative number from the caller arrives as a very large one
  // and fails the upper limit. Values from 4 to 24 are stored as given, without rounding to a
  // common depth.
  if (value < 4 || value > 24) return SetError(EngineErr::kInvalidValue, "SetDefBitsPerPixel");
  m_DefBitsPerPixel = static_cast<std::int32_t>(value);
  return 0;
}

} // namespace Tarvoni
