/*
 * Decodes JPEG data through libjpeg, reads its size and resolution, and copies it losslessly at
 * coefficient level. Each method sets up its own libjpeg object with an error manager whose
 * failures jump back to the method's setjmp, where the object is destroyed and an error code
 * returned. File decoding and the decoding of PDF image streams share one row loop; they differ in
 * limits and in the treatment of CMYK. ICC chunks are gathered from the saved markers, so saving
 * has to be switched on before the header is read.
 */
#include <cstdlib>
#include <cstring>

#include "foundation/drv_decode_stream.h"
#include "image/image_errors.h"
#include "image/jpeg_codec.h"
#include "image/jpeg_glue.h"

namespace DOCDRV {

namespace {

constexpr int kICCMarker = JPEG_APP0 + 2;
constexpr std::uint32_t kICCOverhead = 14;  // "ICC_PROFILE\0", sequence number, count

// The length test also makes bytes 12 and 13, the sequence number and the count, readable for the
// caller. The 12 compared bytes include the terminating zero.
bool IsICCMarker(jpeg_saved_marker_ptr m) {
  // A chunk may carry its prefix alone (no profile bytes): it still counts.
  return m->marker == kICCMarker && m->data_length >= kICCOverhead &&
         std::memcmp(m->data, "ICC_PROFILE", 12) == 0;
}

// Joins the chunks of an ICC profile in marker order. Result 0 also when the
// chunks do not make a complete profile.
std::int32_t CollectICCChunks(j_decompress_ptr cinfo, CMemorySink& profile) {
  // The first pass checks the chunks and adds up their size, the second copies them, so nothing is
  // written for an incomplete set. The first chunk fixes the count, and chunks with another count
  // are left out of both passes. With a count of 3 and only the numbers 1 and 3 present, the
  // profile stays untouched.
  int count = 0;
  bool seen[256] = {};
  std::uint64_t total = 0;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (!IsICCMarker(m)) continue;
    const int seq = m->data[12], n = m->data[13];
    if (!count) count = n;
    if (n != count) continue;
    // A sequence number comes from a single byte, so it fits the 256 entries of seen. A repeated
    // number rejects the whole profile.
    if (seq < 1 || seq > count || seen[seq]) return 0;
    seen[seq] = true;
    total += m->data_length - kICCOverhead;
  }
  if (!count || !total) return 0;
  for (int i = 1; i <= count; ++i)
    if (!seen[i]) return 0;
  if (profile.Reserve(total) < 0) return ImgErr::OutOfMemory;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (!IsICCMarker(m) || m->data[13] != count) continue;
    const std::uint32_t len = m->data_length - kICCOverhead;
    if (profile.Write(m->data + kICCOverhead, len) != len) return ImgErr::OutOfMemory;
  }
  return 0;
}

} // namespace

std::int32_t CJPGDecoder::ReadHeader(CByteSource& source, std::int32_t) {
  jpeg_decompress_struct cinfo;
  // Zeroed before setjmp, because the cleanup may run on an object that was never created, and
  // destroying it then depends on its null memory manager.
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegErrorJump err;
  cinfo.err = JpegSetErrorJump(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::ReadingFile;
  }
  jpeg_create_decompress(&cinfo);
  JpegSetStreamSource(&cinfo, source);
  // FALSE lets a stream holding only tables return without an error. Its size and component count
  // are then zero, which the check after the cleanup turns into an error.
  jpeg_read_header(&cinfo, FALSE);
  m_Height = cinfo.image_height;
  m_Width = cinfo.image_width;
  // Counts the components stored in the file; a later decode replaces this with the depth of its
  // output rows.
  m_BitsPerPixel = static_cast<std::uint16_t>(8 * cinfo.num_components);
  jpeg_destroy_decompress(&cinfo);
  if (!m_Height || !m_Width || !m_BitsPerPixel) return ImgErr::ReadingImage;
  return 0;
}

std::int32_t CJPGDecoder::ReadResolution(CByteSource& source, std::int32_t, std::int32_t& x,
                                         std::int32_t& y) {
  x = y = 0;
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegErrorJump err;
  cinfo.err = JpegSetErrorJump(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::ReadingFile;
  }
  jpeg_create_decompress(&cinfo);
  JpegSetStreamSource(&cinfo, source);
  jpeg_read_header(&cinfo, FALSE);
  std::int32_t rx = cinfo.X_density, ry = cinfo.Y_density;
  // Unit 2 is dots per centimetre, converted in whole numbers: 118 becomes 29972 / 100 = 299 dots
  // per inch.
  if (cinfo.density_unit == 2) {
    rx = rx * 254 / 100;
    ry = ry * 254 / 100;
  } else if (cinfo.density_unit != 1) {
    rx = ry = 0;  // an aspect ratio, not a resolution
  }
  jpeg_destroy_decompress(&cinfo);
  // Each axis is judged alone, and values below 72 are reported as 0, meaning no resolution. 28
  // dots per centimetre truncate to 71 and so give 0.
  x = rx < 72 ? 0 : rx;
  y = ry < 72 ? 0 : ry;
  return 0;
}

std::int32_t CJPGDecoder::Decode(CByteSource& source, std::int32_t index) {
  return DecodeRows(source, index, 0, 0, true);
}

std::int32_t CJPGDecoder::DecodeWithLimits(CByteSource& source, std::int32_t invert,
                                           std::uint32_t maxWidth, std::uint32_t maxHeight) {
  return DecodeRows(source, invert, maxWidth, maxHeight, false);
}

// Pixels go into a member buffer, so after a jump out of the row loop the object still owns them,
// and the next decode frees them. The heightLimit flag is set for files and clear for stream data,
// whose size the caller's limits cut instead.
std::int32_t CJPGDecoder::DecodeRows(CByteSource& source, std::int32_t invert, std::uint32_t maxWidth,
                                     std::uint32_t maxHeight, bool heightLimit) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegErrorJump err;
  jpeg_progress_mgr progress;
  cinfo.err = JpegSetErrorJump(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::ReadingFile;
  }
  jpeg_create_decompress(&cinfo);
  // Must follow the create call, which clears the object, and precede the header, so that the scan
  // count is watched from the start.
  JpegLimitScans(&cinfo, progress);
  JpegSetStreamSource(&cinfo, source);
  jpeg_save_markers(&cinfo, kICCMarker, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (heightLimit && cinfo.image_height > 65499) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::UnsupportedFormat;
  }
  // Done before jpeg_start_decompress, which for progressive data allocates coefficient storage
  // for the whole picture.
  if (!JpegDataCanHoldImage(cinfo, source.GetLength())) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::ReadingImage;
  }
  unsigned components;
  switch (cinfo.out_color_space) {
    case JCS_GRAYSCALE:
      components = 1;
      break;
    case JCS_CMYK:
      components = 4;
      break;
    default:
      cinfo.out_color_space = JCS_RGB;
      components = 3;
      break;
  }
  jpeg_start_decompress(&cinfo);
  if (static_cast<unsigned>(cinfo.output_components) != components ||
      cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::UnsupportedFormat;
  }
  // Limits cut the image: only the rows and columns inside them are kept.
  m_Width = maxWidth && cinfo.image_width > maxWidth ? maxWidth : cinfo.image_width;
  m_Height = maxHeight && cinfo.image_height > maxHeight ? maxHeight : cinfo.image_height;
  m_BitsPerPixel = static_cast<std::uint16_t>(8 * components);
  // Computed in 64 bits, since 30000 x 30000 CMYK pixels need 3.6 billion bytes. The bound keeps
  // the size positive as a signed 32-bit number, which DecodeDCTFilter returns as its result.
  const std::uint64_t stride = static_cast<std::uint64_t>(components) * m_Width;
  const std::uint64_t size = stride * m_Height;
  if (size > 0x7FFFFFFFu) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::OutOfMemory;
  }
  m_Stride = static_cast<std::int32_t>(stride);
  std::free(m_Pixels);
  m_Pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (!m_Pixels) {
    jpeg_destroy_decompress(&cinfo);
    return ImgErr::OutOfMemory;
  }
  m_PixelSize = static_cast<std::uint32_t>(size);
  JSAMPARRAY wide = nullptr;
  // The library delivers full rows, so a cut width needs a scratch row. For 1000 RGB pixels
  // limited to 600, it holds 3000 bytes, of which 1800 are copied. It lives in the image pool and
  // goes away with it.
  if (m_Width < cinfo.output_width)
    wide = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                      cinfo.output_width * components, 1);
  while (cinfo.output_scanline < m_Height) {
    // Taken before the read, which advances output_scanline.
    const std::size_t at = static_cast<std::size_t>(stride) * cinfo.output_scanline;
    JSAMPROW row = wide ? wide[0] : m_Pixels + at;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    if (wide) std::memcpy(m_Pixels + at, wide[0], static_cast<std::size_t>(stride));
  }
  // CMYK JPEG files hold inverted samples (Adobe's convention, which
  // readers of such files apply whether or not the Adobe marker is there);
  // -1 keeps the samples as stored, as a PDF stream takes them.
  if (components == 4 && invert != -1)
    for (std::uint32_t i = 0; i < m_PixelSize; ++i) m_Pixels[i] = static_cast<std::uint8_t>(~m_Pixels[i]);
  // Has to come before the finish or abort below, as both release the saved markers.
  const std::int32_t rc = CollectICCChunks(&cinfo, m_ICCProfile);
  // Rows beyond the limits are never read; rows missing otherwise are an
  // error of the library's finish.
  if (m_Height < cinfo.output_height && cinfo.output_scanline == m_Height) jpeg_abort_decompress(&cinfo);
  else jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  m_ResX = m_ResY = 72.0f;
  return rc;
}

// The coefficient arrays belong to din and are read while cout is being finished, so din must be
// finished last. The profile is collected before the target is set up, so a failure there leaves
// the target without output.
std::int32_t CJPGDecoder::TranscodeWithoutICC(CByteSource& source, IByteSink& target) {
  jpeg_decompress_struct din;
  jpeg_compress_struct cout;
  JpegErrorJump err;
  jpeg_progress_mgr progress;
  // One error manager and jump point serve both objects. Zeroed objects
  // can be destroyed before they were created, so one cleanup fits all.
  std::memset(&din, 0, sizeof din);
  std::memset(&cout, 0, sizeof cout);
  din.err = JpegSetErrorJump(err);
  cout.err = din.err;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return ImgErr::ReadingFile;
  }
  jpeg_create_decompress(&din);
  jpeg_create_compress(&cout);
  JpegLimitScans(&din, progress);
  JpegSetStreamSource(&din, source);
  jpeg_save_markers(&din, kICCMarker, 0xFFFF);
  jpeg_read_header(&din, TRUE);
  if (!JpegDataCanHoldImage(din, source.GetLength())) {
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return ImgErr::ReadingImage;
  }
  const std::int32_t rc = CollectICCChunks(&din, m_ICCProfile);
  if (rc < 0) {
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return rc;
  }
  JpegSetStreamDest(&cout, target);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&din);
  jpeg_copy_critical_parameters(&din, &cout);
  // The copy marks CMYK as Adobe's inverted form; only data that came with
  // the marker is.
  if (din.jpeg_color_space == JCS_CMYK) cout.write_Adobe_marker = din.saw_Adobe_marker;
  jpeg_write_coefficients(&cout, coefficients);
  jpeg_finish_compress(&cout);
  jpeg_destroy_compress(&cout);
  jpeg_finish_decompress(&din);
  jpeg_destroy_decompress(&din);
  return 0;
}

// Walks the segments after the start marker. Each has 0xFF, a marker byte and a big-endian length
// that counts its own two bytes: a length of 14 moves i on by 16. A segment reaching past the data
// ends the search with false.
bool JpegHasAdobeMarker(const std::uint8_t* data, std::size_t size) noexcept {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::size_t i = 2;
  while (i + 4 <= size) {
    if (data[i] != 0xFF) return false;
    const std::uint8_t marker = data[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // the scan starts: no more tables
    const std::size_t length = static_cast<std::size_t>(data[i + 2]) << 8 | data[i + 3];
    if (length < 2 || i + 2 + length > size) return false;
    // A length of at least 7 covers the length field and the five letters, so the comparison stays
    // inside the segment.
    if (marker == 0xEE && length >= 2 + 5 && std::memcmp(data + i + 4, "Adobe", 5) == 0) return true;
    i += 2 + length;
  }
  return false;
}

// The record is left as it was until decoding has succeeded. Limits that are zero or negative are
// passed as 0, no limit.
std::int32_t DecodeDCTFilter(TDecodeBuffer& r, const TFilterEntry&, bool& owned, bool&,
                             std::uint32_t& consumed) {
  CJPGDecoder dec(false);
  CByteSource src(r.Data, r.Size);
  const std::int32_t rc = dec.DecodeWithLimits(src, -1, r.Width > 0 ? static_cast<std::uint32_t>(r.Width) : 0,
                                               r.Height > 0 ? static_cast<std::uint32_t>(r.Height) : 0);
  if (rc < 0) return rc;
  std::uint8_t* pixels = nullptr;
  std::uint32_t size = 0;
  dec.TakePixels(pixels, size);
  if (!pixels) return ImgErr::ReadingImage;
  consumed = r.Size;
  // The old input can go only now, because the source read from it during the decode. The record
  // then takes over the pixels, and owned tells its holder to free them.
  if (owned) std::free(r.Data);
  r.Data = pixels;
  r.Size = size;
  owned = true;
  r.Bits = dec.GetBitsPerPixel();
  r.BytesPerSample = 1;
  // The record now carries the decoded size, which may be smaller than the size it asked for.
  r.Width = static_cast<std::int32_t>(dec.GetWidth());
  r.Height = static_cast<std::int32_t>(dec.GetHeight());
  r.Components = r.Bits / 8;
  r.ColorModel = r.Components == 4 ? csDeviceCMYK : (r.Components == 1 ? csDeviceGray : csDeviceRGB);
  return static_cast<std::int32_t>(size);
}

void InstallDCTFilterDecoder() { SetImageFilterDecoder(dfDCTDecode, DecodeDCTFilter); }

} // namespace DOCDRV
