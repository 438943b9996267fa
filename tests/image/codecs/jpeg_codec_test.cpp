/*
 * Checks the JPEG decoder and encoder, using libjpeg called directly as the independent reference.
 * Helpers build a smooth test picture, attach a copy of it to an image buffer and encode it into
 * memory; the tests then decode that data, or edit its segments first to exercise markers,
 * resolution and ICC profiles. Corpus files serve for exact comparison and for truncated or
 * altered input. The index passed to Decode matters for CMYK: -1 keeps the stored samples and 0
 * complements them. Pixels fetched with TakePixels belong to the test, which releases them with
 * free.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "image/image_errors.h"
#include "image/jpeg_codec.h"
#include "image_test_util.h"
#include "test_requirements.h"

namespace jpeg_codec_test {

using namespace DOCDRV;
using namespace imgtest;

namespace {

// The peer decoder: libjpeg used directly with its defaults.
struct PeerError {
  // Has to stay the first member: the error handler receives a pointer to pub and casts it to
  // PeerError to reach jump.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Returns false when libjpeg reports a fatal error; out and components may already have been
// changed by then. On success out holds the rows without padding, so it can be compared with the
// decoder's pixels in one memcmp.
bool PeerDecode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out,
                int& components) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  PeerError err;
  cinfo.err = jpeg_std_error(&err.pub);
  // libjpeg's own handler ends the process, and a replacement must not return to the library.
  // Jumping back to the setjmp below turns the error into a return value.
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<PeerError*>(c->err)->jump, 1); };
  // Silences warnings only. Data that libjpeg can repair with a warning still counts as decoded.
  err.pub.output_message = [](j_common_ptr) {};
  // Has to be set before the first library call that can fail, since the handler jumps here.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Gray and CMYK output stay as they are; other colour spaces are forced to RGB, so components
  // ends up as 1, 3 or 4.
  if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_CMYK)
    cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  components = cinfo.output_components;
  const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * components;
  out.assign(stride * cinfo.output_height, 0);
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the next
  // row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Values stay below 256 for up to four components: at most 149 from x, 59 from y and 45 from the
// component, 253 in all. The lack of wraparound keeps the picture smooth, which the PSNR bounds
// rely on.
std::vector<std::uint8_t> Gradient(std::uint32_t w, std::uint32_t h, unsigned comps) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * comps);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (unsigned c = 0; c < comps; ++c)
        px[(static_cast<std::size_t>(y) * w + x) * comps + c] =
            static_cast<std::uint8_t>(x * 150 / w + y * 60 / h + c * 15);
  return px;
}

// Takes quality before level, the reverse of EncodeImage. A failed encode is reported but not
// fatal, so the caller still gets whatever reached the sink.
std::vector<std::uint8_t> EncodeBuffer(CImageBuffer& buf, std::int32_t quality, std::int32_t level = 0) {
  CMemorySink sink;
  CJPGEncoder enc(sink);
  EXPECT_EQ(enc.EncodeImage(buf, 0, level, quality), 0);
  return std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize());
}

// The buffer gets its own malloc block, so px may be a temporary. bpp counts bits, and the stride
// w * bpp / 8 rounds down: w * bpp has to be a multiple of 8, as with 16 pixels at 1 bit giving 2
// bytes.
void AttachCopy(CImageBuffer& buf, const std::vector<std::uint8_t>& px, std::uint32_t w,
                std::uint32_t h, std::uint16_t bpp, bool cmyk) {
  std::uint8_t* data = static_cast<std::uint8_t*>(std::malloc(px.size()));
  std::memcpy(data, px.data(), px.size());
  std::uint32_t size = static_cast<std::uint32_t>(px.size());
  std::uint8_t* pal = nullptr;
  buf.AttachBits(data, size, false, w, h, static_cast<std::int32_t>(w * bpp / 8), bpp, false, cmyk,
                 0, pal, 0, false);
}

// The file without its APP14 segments (those before the first scan).
std::vector<std::uint8_t> StripAdobeMarker(const std::vector<std::uint8_t>& file) {
  // Copies the two-byte start marker unchecked, so the file must have at least 2 bytes.
  std::vector<std::uint8_t> out(file.begin(), file.begin() + 2);
  std::size_t at = 2;
  // Stops at the first scan (FF DA), because coded data follows it and can no longer be walked by
  // segment lengths.
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    // The big-endian length counts its own two bytes but not the marker, so a length of 14 means a
    // segment of 16 bytes.
    const std::size_t len = static_cast<std::size_t>(file[at + 2]) << 8 | file[at + 3];
    if (at + 2 + len > file.size()) break;
    if (file[at + 1] != 0xEE) out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                                         file.begin() + static_cast<std::ptrdiff_t>(at + 2 + len));
    at += 2 + len;
  }
  // Whatever was not walked is kept as it is: the scan data, or the rest of a file whose last
  // segment is cut short.
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return out;
}

} // namespace

TEST(JpegDecoder, CorpusFilesMatchLibjpeg) {
  const auto files = CorpusFiles("images/jpeg/");
  NEED_CORPUS(!files.empty());
  int decoded = 0;
  for (const auto& cf : files) {
    SCOPED_TRACE(cf.path);
    const std::string path = CorpusDir() + "/" + cf.path;
    ASSERT_EQ(Sha256(path), cf.sha256);
    const auto file = ReadFile(path);
    CJPGDecoder dec;
    CByteSource src(file.data(), file.size());
    CJPGDecoder probe;
    // The limit is 4194304 pixels, so 2048 by 2048 still runs. The product is taken in 64 bits, as
    // two 16-bit sides could overflow 32.
    if (probe.ReadHeader(src, 1) == 0 &&
        static_cast<std::uint64_t>(probe.GetWidth()) * probe.GetHeight() > (1u << 22)) {
      // Fuzzer seeds whose headers promise vast pictures: too slow here.
      continue;
    }
    // The probe has read from this same source, so it must be rewound before the real decode.
    src.Seek(0);
    // Index -1 leaves CMYK samples uncomplemented, which is how the reference returns them.
    const std::int32_t rc = dec.Decode(src, -1);
    std::vector<std::uint8_t> ref;
    int comps = 0;
    const bool peerOk = PeerDecode(file, ref, comps);
    if (!peerOk) {
      // 12-bit data is beyond this library build: both refuse it.
      EXPECT_EQ(rc, ImgErr::ReadingFile);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(dec.GetBitsPerPixel(), 8 * comps);
    EXPECT_EQ(dec.IsCMYK(), comps == 4);
    std::uint8_t* px = nullptr;
    std::uint32_t size = 0;
    dec.TakePixels(px, size);
    ASSERT_EQ(size, ref.size());
    EXPECT_EQ(std::memcmp(px, ref.data(), size), 0);
    std::free(px);
    // The first call handed the pixels over, so a second one must give null and not the block just
    // freed.
    dec.TakePixels(px, size);
    EXPECT_EQ(px, nullptr);
    ++decoded;
  }
  // Skipped and refused files do not count, so the test cannot pass without having compared real
  // pictures.
  EXPECT_GE(decoded, 8);
}

TEST(JpegDecoder, DamagedAndTruncatedDataFailCleanly) {
  const auto files = CorpusFiles("images/jpeg/");
  NEED_CORPUS(!files.empty());
  for (const auto& cf : files) {
    const auto file = ReadFile(CorpusDir() + "/" + cf.path);
    CJPGDecoder whole;
    CByteSource all(file.data(), file.size());
    if (whole.ReadHeader(all, 1) == 0 &&
        static_cast<std::uint64_t>(whole.GetWidth()) * whole.GetHeight() > (1u << 22))
      continue;  // vast pictures: too slow to cut into pieces here
    // Cuts are dense near the start, where the headers are, and sparse after it: 0, 7, 14 up to
    // 406, then 617, 828 and so on.
    for (std::size_t n = 0; n < file.size(); n += n < 400 ? 7 : 211) {
      std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      CJPGDecoder dec;
      CByteSource src(cut.data(), cut.size());
      const std::int32_t rc = dec.Decode(src, 1);
      // Success is allowed too, since a cut or changed byte may leave a picture that can still be
      // decoded. What matters is that no other code comes back.
      EXPECT_TRUE(rc == 0 || rc == ImgErr::ReadingFile || rc == ImgErr::ReadingImage ||
                  rc == ImgErr::UnsupportedFormat)
          << cf.path << " " << n << " " << rc;
      // Flip one byte as well.
      std::vector<std::uint8_t> bent = file;
      // The mask is not zero, so the byte really changes.
      bent[n] ^= 0x5A;
      CJPGDecoder probe;
      CByteSource head(bent.data(), bent.size());
      // A bent size field can ask for a huge (if valid) picture: not here.
      if (probe.ReadHeader(head, 1) == 0 &&
          static_cast<std::uint64_t>(probe.GetWidth()) * probe.GetHeight() > (1u << 22))
        continue;
      CJPGDecoder dec2;
      CByteSource src2(bent.data(), bent.size());
      const std::int32_t rc2 = dec2.Decode(src2, 1);
      EXPECT_TRUE(rc2 == 0 || rc2 == ImgErr::ReadingFile || rc2 == ImgErr::ReadingImage ||
                  rc2 == ImgErr::UnsupportedFormat);
    }
  }
  CJPGDecoder empty;
  CByteSource none(nullptr, 0);
  // Empty input has one definite answer, unlike the cuts above.
  EXPECT_EQ(empty.Decode(none, 1), ImgErr::ReadingFile);
}

TEST(JpegEncoder, RoundTripKeepsThePictureWithinAPsnrBound) {
  struct Case {
    std::uint16_t bpp;
    bool cmyk;
    // In dB: 30 allows a mean squared error of about 65, and 35 about 21.
    double minPsnr;
  } cases[] = {{8, false, 35}, {24, false, 30}, {32, true, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpp);
    const unsigned comps = c.bpp / 8;
    const auto px = Gradient(64, 48, comps);
    CImageBuffer buf;
    AttachCopy(buf, px, 64, 48, c.bpp, c.cmyk);
    const auto file = EncodeBuffer(buf, 90);
    // CMYK has to be read with index -1 below, or the complemented samples would fail the bound.
    CJPGDecoder dec;
    CByteSource src(file.data(), file.size());
    ASSERT_EQ(dec.Decode(src, -1), 0);
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    dec.TakePixels(out, size);
    ASSERT_EQ(size, px.size());
    EXPECT_GT(PSNR(px, std::vector<std::uint8_t>(out, out + size)), c.minPsnr);
    std::free(out);
  }
}

TEST(JpegEncoder, RgbWithFourthByteAndBgrRowsKeepTheirColours) {
  // The fourth byte is filler; bgrx below uses 9 for it, and neither value may affect the colours.
  const std::vector<std::uint8_t> red4 = {250, 0, 0, 0};
  std::vector<std::uint8_t> rgbx, bgr, bgrx;
  for (int i = 0; i < 64; ++i) {
    rgbx.insert(rgbx.end(), red4.begin(), red4.end());
    bgr.insert(bgr.end(), {0, 0, 250});
    bgrx.insert(bgrx.end(), {0, 0, 250, 9});
  }
  auto check = [](const std::vector<std::uint8_t>& file) {
    CJPGDecoder dec;
    CByteSource src(file.data(), file.size());
    ASSERT_EQ(dec.Decode(src, -1), 0);
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    dec.TakePixels(out, size);
    // Three bytes for each of the 64 pixels: the fourth byte is gone after decoding.
    ASSERT_EQ(size, 3u * 64);
    // The bounds leave room for JPEG loss, yet swapped red and blue would break both.
    EXPECT_GT(out[0], 230);
    EXPECT_LT(out[2], 25);
    std::free(out);
  };
  CImageBuffer buf;
  AttachCopy(buf, rgbx, 8, 8, 32, false);
  check(EncodeBuffer(buf, 95));
  for (auto fmt : {pxfBGR, pxfBGRA}) {
    const auto& data = fmt == pxfBGR ? bgr : bgrx;
    // Counts bytes here, not bits as in AttachCopy, so row r starts at r * 8 * bpp.
    const unsigned bpp = fmt == pxfBGR ? 3 : 4;
    std::vector<const std::uint8_t*> rows;
    for (int r = 0; r < 8; ++r) rows.push_back(data.data() + r * 8 * bpp);
    TRasterRows rr;
    rr.Rows = rows.data();
    rr.Width = 8;
    rr.Height = 8;
    rr.Stride = static_cast<std::int32_t>(8 * bpp);
    CMemorySink sink;
    CJPGEncoder enc(sink);
    ASSERT_EQ(enc.EncodeRows(rr, fmt, 0, 0, 95), 0);
    check(std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize()));
  }
}

TEST(JpegEncoder, QualityScaleAndRefusedLayouts) {
  const auto px = Gradient(16, 16, 3);
  // EncodeImage takes a non-const buffer, so each encode gets a fresh copy of the same pixels and
  // no run can influence another.
  CImageBuffer a, b, c, d, e, f;
  AttachCopy(a, px, 16, 16, 24, false);
  AttachCopy(b, px, 16, 16, 24, false);
  AttachCopy(c, px, 16, 16, 24, false);
  AttachCopy(d, px, 16, 16, 24, false);
  AttachCopy(e, px, 16, 16, 24, false);
  AttachCopy(f, px, 16, 16, 24, false);
  // Equal output shows the mapping: 750 acts as 75, and in the next check 0 acts as 100.
  EXPECT_EQ(EncodeBuffer(a, 750), EncodeBuffer(b, 75));
  EXPECT_EQ(EncodeBuffer(c, 0), EncodeBuffer(d, 100));
  // A negative quality is the lowest, not the highest.
  EXPECT_EQ(EncodeBuffer(e, -5), EncodeBuffer(f, 1));

  CImageBuffer mono;
  // One row of 16 pixels at 1 bit, 2 bytes in all.
  AttachCopy(mono, {0xFF, 0x00}, 16, 1, 1, false);
  CMemorySink sink;
  CJPGEncoder enc(sink);
  EXPECT_EQ(enc.EncodeImage(mono, 0, 0, 75), ImgErr::PixelFormatNotSupported);
  EXPECT_EQ(sink.GetSize(), 0u);
}

// CMYK files carry the library's Adobe marker (transform 0: samples as
// given), other colour spaces none.
TEST(JpegEncoder, CmykFilesCarryTheAdobeMarker) {
  struct Case {
    std::int32_t format;
    std::uint32_t bytes;
    bool marker;
  } cases[] = {{pxfCMYK, 4, true}, {pxfCMYKA, 5, true}, {pxfRGB, 3, false}, {pxfGray, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<std::uint8_t> row(8 * c.bytes, 60);
    // All eight row pointers lead to the same row, which is enough for a flat picture.
    std::vector<const std::uint8_t*> rows(8, row.data());
    TRasterRows rr;
    rr.Rows = rows.data();
    rr.Width = 8;
    rr.Height = 8;
    rr.Stride = static_cast<std::int32_t>(row.size());
    CMemorySink sink;
    CJPGEncoder enc(sink);
    ASSERT_EQ(enc.EncodeRows(rr, c.format, 1, 1, 90), 0);
    EXPECT_EQ(JpegHasAdobeMarker(sink.GetBuffer(), sink.GetSize()), c.marker);
  }
  // The cases above go through EncodeRows; this one checks that EncodeImage writes the marker as
  // well.
  const std::vector<std::uint8_t> px(8 * 8 * 4, 30);
  CImageBuffer buf;
  AttachCopy(buf, px, 8, 8, 32, true);
  const auto file = EncodeBuffer(buf, 90);
  EXPECT_TRUE(JpegHasAdobeMarker(file.data(), file.size()));
}

TEST(JpegDecoder, CmykIsComplementedUnlessAskedToKeepIt) {
  // A flat picture at quality 100 comes back without loss, so the exact values 0 and 255 can be
  // expected below.
  const std::vector<std::uint8_t> px(8 * 8 * 4, 0);
  CImageBuffer buf;
  AttachCopy(buf, px, 8, 8, 32, true);
  const auto marked = EncodeBuffer(buf, 100);
  // The encoder marks CMYK as Adobe's; the same data without the marker
  // are read the same way.
  EXPECT_TRUE(JpegHasAdobeMarker(marked.data(), marked.size()));
  const std::vector<std::uint8_t> bare = StripAdobeMarker(marked);
  // Makes sure that a segment was really removed; otherwise both loop passes would test the same
  // file.
  ASSERT_LT(bare.size(), marked.size());
  EXPECT_FALSE(JpegHasAdobeMarker(bare.data(), bare.size()));
  for (const std::vector<std::uint8_t>* file : {&marked, &bare}) {
    for (std::int32_t index : {-1, 0}) {
      SCOPED_TRACE(testing::Message() << (file == &bare ? "no marker" : "marker") << " index " << index);
      CJPGDecoder dec;
      CByteSource src(file->data(), file->size());
      ASSERT_EQ(dec.Decode(src, index), 0);
      EXPECT_TRUE(dec.IsCMYK());
      std::uint8_t* out = nullptr;
      std::uint32_t size = 0;
      dec.TakePixels(out, size);
      EXPECT_EQ(out[0], index == 0 ? 255 : 0);
      std::free(out);
    }
  }
}

// The marker probe reads only whole segments before the first scan.
TEST(JpegDecoder, TheAdobeMarkerProbeStaysInsideTheData) {
  // The segment claims 14 bytes, but the data ends after three letters of the name.
  const std::uint8_t cut[] = {0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o'};
  // A complete Adobe segment, but placed after the scan marker, where the probe must no longer
  // look.
  const std::uint8_t afterScan[] = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xEE, 0x00, 0x07, 'A', 'd', 'o', 'b', 'e'};
  // The whole name is present, but a length of 4 leaves only two of its letters inside the
  // segment.
  const std::uint8_t tooShort[] = {0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x04, 'A', 'd', 'o', 'b', 'e'};
  EXPECT_FALSE(JpegHasAdobeMarker(cut, sizeof(cut)));
  EXPECT_FALSE(JpegHasAdobeMarker(afterScan, sizeof(afterScan)));
  EXPECT_FALSE(JpegHasAdobeMarker(tooShort, sizeof(tooShort)));
  EXPECT_FALSE(JpegHasAdobeMarker(nullptr, 0));
}

TEST(JpegCodec, ResolutionFromTheJfifHeader) {
  const auto px = Gradient(8, 8, 1);
  CImageBuffer buf;
  AttachCopy(buf, px, 8, 8, 8, false);
  CMemorySink sink;
  CJPGEncoder enc(sink);
  enc.SetDPI(300, 150);
  ASSERT_EQ(enc.EncodeImage(buf, 0, 0, 80), 0);
  std::vector<std::uint8_t> file(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize());
  CJPGDecoder dec;
  CByteSource src(file.data(), file.size());
  std::int32_t x = 0, y = 0;
  ASSERT_EQ(dec.ReadResolution(src, 1, x, y), 0);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);
  // Density unit 2 (dots per centimetre), 118: 299 dpi.
  file[13] = 2;
  // Byte 13 of a JFIF file is the density unit, after the start marker (2), APP0 marker (2),
  // length (2), identifier (5) and version (2). The two big-endian densities follow, and 118 *
  // 2.54 = 299.72 is cut to 299.
  file[14] = 0, file[15] = 118, file[16] = 0, file[17] = 118;
  CByteSource src2(file.data(), file.size());
  ASSERT_EQ(dec.ReadResolution(src2, 1, x, y), 0);
  EXPECT_EQ(x, 299);
  // Unit 0 is an aspect ratio.
  file[13] = 0;
  CByteSource src3(file.data(), file.size());
  // The call succeeds although there is no resolution to report; the caller sees that from the 0.
  ASSERT_EQ(dec.ReadResolution(src3, 1, x, y), 0);
  EXPECT_EQ(x, 0);
}

TEST(JpegDecoder, IccProfileChunksAreJoinedAndTranscodingDropsThem) {
  const auto px = Gradient(16, 16, 3);
  CImageBuffer buf;
  AttachCopy(buf, px, 16, 16, 24, false);
  const auto plain = EncodeBuffer(buf, 85);
  // Insert three APP2 ICC chunks after SOI; chunk 2 optionally left out,
  // chunk 3 optionally without data.
  auto withChunks = [&](bool skipTwo, bool emptyThree = false) {
    std::vector<std::uint8_t> f(plain.begin(), plain.begin() + 2);
    for (int seq = 1; seq <= 3; ++seq) {
      if (skipTwo && seq == 2) continue;
      // The chunk header is the 12-byte identifier, the chunk's number counted from 1, and the
      // total of 3. The total stays 3 when a chunk is left out, which is what makes the gap
      // detectable.
      std::vector<std::uint8_t> data = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0,
                                        static_cast<std::uint8_t>(seq), 3};
      if (!(emptyThree && seq == 3)) data.insert(data.end(), 10, static_cast<std::uint8_t>('a' + seq));
      // The length field counts itself: 14 header bytes, 10 of data and 2 give 26, or 16 for a
      // chunk without data.
      const std::size_t len = data.size() + 2;
      f.insert(f.end(), {0xFF, 0xE2, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
      f.insert(f.end(), data.begin(), data.end());
    }
    f.insert(f.end(), plain.begin() + 2, plain.end());
    return f;
  };
  const auto full = withChunks(false);
  CJPGDecoder dec;
  CByteSource src(full.data(), full.size());
  ASSERT_EQ(dec.Decode(src, 1), 0);
  ASSERT_TRUE(dec.HasICCProfile());
  EXPECT_EQ(dec.GetICCProfile().GetSize(), 30u);
  // The chunks hold ten times 'b', 'c' and 'd', so byte 10 is the first of chunk 2 and shows that
  // they were joined in order.
  EXPECT_EQ(dec.GetICCProfile().GetBuffer()[10], 'c');

  const auto gap = withChunks(true);
  CJPGDecoder dec2;
  CByteSource src2(gap.data(), gap.size());
  // An incomplete profile is dropped without failing the picture.
  ASSERT_EQ(dec2.Decode(src2, 1), 0);
  EXPECT_FALSE(dec2.HasICCProfile());

  // A last chunk that carries no data still completes the profile.
  const auto emptyLast = withChunks(false, true);
  CJPGDecoder dec3;
  CByteSource src5(emptyLast.data(), emptyLast.size());
  ASSERT_EQ(dec3.Decode(src5, 1), 0);
  ASSERT_TRUE(dec3.HasICCProfile());
  EXPECT_EQ(dec3.GetICCProfile().GetSize(), 20u);

  CJPGDecoder tr;
  CByteSource src3(full.data(), full.size());
  CMemorySink out;
  ASSERT_EQ(tr.TranscodeWithoutICC(src3, out), 0);
  // The profile left out of the output is still collected and can be fetched from the transcoding
  // decoder.
  EXPECT_EQ(tr.GetICCProfile().GetSize(), 30u);
  std::vector<std::uint8_t> copy(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  std::vector<std::uint8_t> a, b;
  int ca = 0, cb = 0;
  // The comparison uses the file from before the chunks were inserted, so only the picture data is
  // judged.
  ASSERT_TRUE(PeerDecode(plain, a, ca));
  ASSERT_TRUE(PeerDecode(copy, b, cb));
  EXPECT_EQ(a, b);  // lossless: the same coefficients
  CJPGDecoder check;
  CByteSource src4(copy.data(), copy.size());
  ASSERT_EQ(check.Decode(src4, 1), 0);
  EXPECT_FALSE(check.HasICCProfile());
}

}  // namespace jpeg_codec_test
