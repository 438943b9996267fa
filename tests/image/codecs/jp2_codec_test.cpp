/*
 * Checks the JPEG 2000 decoder and encoder against OpenJPEG's command-line tools, and the decoder
 * as a step in a filter chain. Decoder tests read corpus files or code streams made by
 * opj_compress; encoder tests build a raster in memory, encode it into a memory sink and decode
 * the result again. The tools' raw output is planar while the buffers here are interleaved, so
 * comparisons index the two sides differently. Temporary files have fixed names, so old tool
 * output is deleted before a run. The filter tests register a decoder first and clear it again
 * before their fatal checks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "codec_test_util.h"
#include "test_requirements.h"

namespace jp2_codec_test {

using namespace DOCDRV;
using namespace img2;

namespace {

// opj_decompress's raw output: every component in turn, one byte a sample
// for 8-bit components.
// The tool chooses the format by the extension, so the input is copied to
// one it knows. CMYK comes out converted to RGB.
Bytes ReferenceRaw(const std::string& path) {
  const std::string out = TmpPath("ref.raw");
  const bool codeStream = path.size() > 4 && path.compare(path.size() - 4, 4, ".j2k") == 0;
  const std::string in = TmpPath(codeStream ? "ref-in.j2k" : "ref-in.jp2");
  imgtest::WriteFile(in, imgtest::ReadFile(path));
  // ReadFile gives an empty vector for a missing file. With the old output gone, a failed tool run
  // shows up as a size mismatch instead of being compared with the previous picture.
  std::remove(out.c_str());
  imgtest::RunCommand("opj_decompress -i '" + in + "' -o '" + out + "' >/dev/null 2>&1");
  return imgtest::ReadFile(out);
}

Bytes Sink(const CMemorySink& s) { return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize()); }

// The pointers in rows lead into data, so data may be overwritten in place but not resized. Moving
// a Raster keeps them valid; a copy would still point into the source's buffer. View hands out the
// same pointers, so the Raster must outlive it.
struct Raster {
  std::uint32_t w, h;
  Bytes data;
  std::vector<const std::uint8_t*> rows;
  TRasterRows View() const {
    TRasterRows r;
    r.Rows = rows.data();
    r.Width = w;
    r.Height = h;
    // Rows lie without gaps, so 13 rows of 135 bytes (1755 in all) give a stride of 135. A height
    // of zero would divide by zero.
    r.Stride = static_cast<std::int32_t>(data.size() / h);
    return r;
  }
};

Raster MakeRaster(std::uint32_t w, std::uint32_t h, std::size_t stride) {
  Raster r{w, h, Bytes(stride * h), {}};
  // The value depends on the position, the row and the byte's place in a group of three, so
  // swapped rows or channels show. With a stride of 21, byte 22 is 110 ^ 17 ^ 60 = 67.
  for (std::size_t i = 0; i < r.data.size(); ++i)
    r.data[i] = static_cast<std::uint8_t>((i * 5) ^ (i / stride * 17) ^ (i % 3 * 60));
  for (std::uint32_t y = 0; y < h; ++y) r.rows.push_back(r.data.data() + stride * y);
  return r;
}

} // namespace

TEST(Jp2Decoder, CorpusFilesMatchOpjDecompress) {
  auto files = imgtest::CorpusFiles("images/jp2/");
  NEED_CORPUS(!files.empty());
  ASSERT_INSTALLED(HaveTool("opj_decompress"), "libopenjp2-tools (opj_decompress)");
  for (const auto& cf : files) {
    SCOPED_TRACE(cf.path);
    const std::string path = imgtest::CorpusDir() + "/" + cf.path;
    // Ties the expectations below, which are chosen by file name, to the exact file contents
    // listed in the manifest.
    ASSERT_EQ(imgtest::Sha256(path), cf.sha256);
    const Bytes file = imgtest::ReadFile(path);
    CJP2Decoder dec(true);
    Decoded d;
    DecodeInto(dec, file, d);
    // Return codes are dropped here: the runs only require that Decode comes back from whatever
    // data Mistreat passes in.
    auto fuzz = [&file] {
      Mistreat(file, [](const Bytes& data) {
        CJP2Decoder m;
        CByteSource src(data.data(), data.size());
        m.Decode(src, 0);
      }, 20);
    };
    // RGB takes exactly three components, opacity counted; interleaved
    // CMYK samples have no place for opacity. Gray keeps it apart.
    const bool rgbWithOpacity = cf.path.find("RGB-alpha") != std::string::npos ||
                                cf.path.find("1469") != std::string::npos;
    // Refused files have no pixels to compare, but they still go through the mistreatment run
    // before the loop moves on.
    if (rgbWithOpacity || cf.path.find("CMYK-alpha") != std::string::npos) {
      EXPECT_EQ(d.rc, rgbWithOpacity ? ImgErr::UnsupportedDepth : ImgErr::ReadingImage);
      fuzz();
      continue;
    }
    ASSERT_EQ(d.rc, 0);
    const Bytes ref = ReferenceRaw(path);
    const std::size_t pixels = static_cast<std::size_t>(d.buf.Width()) * static_cast<std::uint32_t>(d.buf.Height());
    const bool cmyk = cf.path.find("CMYK") != std::string::npos;
    const std::size_t stored = d.buf.BitsPerPixel() / 8;
    // A CMYK pixel is stored in 4 bytes, but the tool's output has only 3 colour planes for it.
    // Other files have as many planes as stored bytes, plus one for opacity.
    const std::size_t colours = cmyk ? 3 : stored;
    const bool alpha = !d.alpha.empty();
    EXPECT_EQ(alpha, cf.path.find("alpha") != std::string::npos);
    ASSERT_EQ(ref.size(), pixels * (colours + (alpha ? 1 : 0)));
    EXPECT_EQ(dec.IsCMYK(), cmyk);
    for (std::size_t p = 0; p < pixels; ++p) {
      const std::uint8_t* px = d.buf.Data + p * stored;
      for (std::size_t c = 0; c < colours; ++c) {
        const int want = ref[c * pixels + p];
        // The reference is planar, so sample c of pixel p sits at c * pixels + p. CMYK is reduced
        // to RGB for the comparison: C = 55 and K = 51 give 200 * 204 / 255 = 160. One step of
        // difference is allowed there for rounding; other files must match exactly.
        const int got = cmyk ? (255 - px[c]) * (255 - px[3]) / 255 : px[c];
        ASSERT_LE(std::abs(got - want), cmyk ? 1 : 0) << p << "," << c;
      }
    }
    if (alpha) {
      ASSERT_EQ(d.alpha.size(), pixels);
      // The opacity plane follows the colour planes in the reference, so it starts at colours *
      // pixels.
      EXPECT_TRUE(std::equal(d.alpha.begin(), d.alpha.end(), ref.begin() + static_cast<std::ptrdiff_t>(colours * pixels)));
    }
    fuzz();
  }
}

TEST(Jp2Decoder, ComponentsOffsetFromTheImageOriginAreRefused) {
  ASSERT_INSTALLED(HaveTool("opj_compress"), "libopenjp2-tools (opj_compress)");
  const std::string pgm = TmpPath("offset.pgm");
  Bytes source{'P', '5', '\n', '4', ' ', '3', '\n', '2', '5', '5', '\n'};
  // Twelve samples, 0 to 220 in steps of 20, fill the 4 by 3 picture.
  for (std::uint8_t v = 0; v < 12; ++v) source.push_back(static_cast<std::uint8_t>(v * 20));
  imgtest::WriteFile(pgm, source);
  // The empty string is the control case: -d is left out and the image starts at the origin.
  for (const char* offset : {"", "2,1", "0,1"}) {
    SCOPED_TRACE(offset);
    const std::string out = TmpPath("offset.j2k");
    std::remove(out.c_str());
    imgtest::RunCommand("opj_compress -n 1 -i '" + pgm + "' -o '" + out + "'" +
                        (*offset ? std::string(" -d ") + offset : std::string()) + " >/dev/null 2>&1");
    const Bytes file = imgtest::ReadFile(out);
    ASSERT_FALSE(file.empty());
    CJP2Decoder header;
    CByteSource src(file.data(), file.size());
    ASSERT_EQ(header.ReadHeader(src, 0), 0);
    // Reading the header succeeds for shifted images too, and the width stays that of the picture,
    // without the offset added.
    EXPECT_EQ(header.GetWidth(), 4u);
    CJP2Decoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    // A page that holds such an image still draws it, as readers do.
    CJP2Decoder page;
    CByteSource pageSource(file.data(), file.size());
    EXPECT_EQ(page.Decode(pageSource, kJP2RawComponents), 0);
    if (*offset) {
      EXPECT_EQ(d.rc, ImgErr::ReadingImage);
      continue;
    }
    ASSERT_EQ(d.rc, 0);
    // Row 2 holds samples 8 to 11, hence 160 to 220.
    EXPECT_EQ(Bytes(d.buf.Row(2), d.buf.Row(2) + 4), (Bytes{160, 180, 200, 220}));
  }
}

TEST(Jp2Encoder, LosslessCodeStreamsReadBackExactlyHereAndInOpenJPEG) {
  struct Case {
    std::int32_t format;
    std::size_t bytes;  // per pixel; 0 for 1 bit
  };
  for (const Case& c : {Case{pxfGray, 1}, Case{pxfRGB, 3}, Case{pxfBGR, 3}, Case{pxfCMYK, 4}, Case{pxf1Bit, 0}}) {
    SCOPED_TRACE(c.format);
    const std::uint32_t w = 45, h = 13;
    // At 1 bit a row of 45 pixels takes (45 + 7) / 8 = 6 bytes, which leaves 3 unused bits in the
    // last one.
    const Raster r = MakeRaster(w, h, c.bytes ? w * c.bytes : (w + 7) / 8);
    CMemorySink out;
    CJP2Encoder enc(out);
    EXPECT_STREQ(enc.GetFileExt(), "jpc");
    ASSERT_EQ(enc.EncodeRows(r.View(), c.format, cfJP2K, 1, 80), 0);
    const Bytes file = Sink(out);
    ASSERT_GE(file.size(), 4u);
    // FF 4F is the start-of-codestream marker, so the encoder wrote a bare code stream with no JP2
    // boxes around it.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0x4F);
    CJP2Decoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    ASSERT_EQ(d.rc, 0);
    ASSERT_EQ(d.buf.Width(), w);
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* got = d.buf.Row(static_cast<std::int32_t>(y));
      // BGR input comes back as RGB, so the channel index is mirrored: decoded byte 0 of a pixel
      // must equal source byte 2.
      if (c.format == pxfBGR) {
        for (std::uint32_t x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k) ASSERT_EQ(got[3 * x + k], r.rows[y][3 * x + 2 - k]);
      } else if (c.bytes == 0) {
        // Compares pixel by pixel, because the raster pattern also fills the padding bits and
        // those are not part of the picture.
        for (std::uint32_t x = 0; x < w; ++x)
          ASSERT_EQ((got[x / 8] >> (7 - x % 8)) & 1, (r.rows[y][x / 8] >> (7 - x % 8)) & 1);
      } else {
        ASSERT_EQ(Bytes(got, got + w * c.bytes), Bytes(r.rows[y], r.rows[y] + w * c.bytes)) << y;
      }
    }
    // The tool shows CMYK only as RGB.
    if (c.bytes >= 1 && c.format != pxfBGR && c.format != pxfCMYK) {
      ASSERT_INSTALLED(HaveTool("opj_decompress"), "libopenjp2-tools (opj_decompress)");
      const std::string path = TmpPath("enc.j2k");
      imgtest::WriteFile(path, file);
      const Bytes ref = ReferenceRaw(path);
      ASSERT_EQ(ref.size(), static_cast<std::size_t>(w) * h * c.bytes);
      for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p)
        for (std::size_t k = 0; k < c.bytes; ++k) ASSERT_EQ(ref[k * w * h + p], r.data[p * c.bytes + k]);
    }
  }
}

// A rate of 1 caps the coded stream at the raw size of the samples; a
// larger rate leaves room for the whole lossless coding.
TEST(Jp2Encoder, RateOfOneCapsTheStreamAtTheRawSize) {
  const std::uint32_t w = 32, h = 32;
  Raster r = MakeRaster(w, h, w * 3);
  // Noise hardly compresses, so the lossless stream outgrows the raw size and the cap has
  // something to cut. The bytes are replaced in place, which keeps the row pointers valid.
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : r.data) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  auto coded = [&](std::int32_t rate) {
    CMemorySink out;
    CJP2Encoder enc(out);
    EXPECT_EQ(enc.EncodeRows(r.View(), pxfRGB, cfJP2K, 1, rate), 0);
    return Sink(out).size();
  };
  // 32 * 32 * 3 = 3072 bytes.
  const std::size_t raw = static_cast<std::size_t>(w) * h * 3;
  const std::size_t capped = coded(1), free = coded(50);
  EXPECT_LE(capped, raw);
  EXPECT_GT(free, capped);
  EXPECT_EQ(coded(0), free);  // no bytes would be no picture: no target
}

TEST(Jp2Encoder, MaximumLevelCodesIrreversiblyWithSmallLoss) {
  const std::uint32_t w = 64, h = 48;
  Raster r = MakeRaster(w, h, w * 3);
  // A smooth ramp whose largest value is 191 + 47 = 238, so no byte wraps round and creates a hard
  // edge.
  for (std::size_t i = 0; i < r.data.size(); ++i) r.data[i] = static_cast<std::uint8_t>(i % (w * 3) + i / (w * 3));
  CMemorySink lossy, lossless;
  CJP2Encoder a(lossy), b(lossless);
  ASSERT_EQ(a.EncodeRows(r.View(), pxfRGB, cfJP2K, 3, 80), 0);
  ASSERT_EQ(b.EncodeRows(r.View(), pxfRGB, cfJP2K, 1, 80), 0);
  // Without this check, a level that was ignored would still pass the PSNR bound, since identical
  // pictures score 99.
  EXPECT_NE(Sink(lossy), Sink(lossless));
  CJP2Decoder dec;
  Decoded d;
  DecodeInto(dec, Sink(lossy), d);
  ASSERT_EQ(d.rc, 0);
  // 40 dB corresponds to a mean squared error of about 6.5.
  EXPECT_GT(imgtest::PSNR(Bytes(d.buf.Data, d.buf.Data + w * h * 3), r.data), 40.0);
}

TEST(Jp2Encoder, RefusesLayoutsWithoutAComponentModel) {
  CMemorySink out;
  CJP2Encoder enc(out);
  const Raster r = MakeRaster(2, 2, 8);
  for (std::int32_t f : {std::int32_t{pxfRGBA}, std::int32_t{pxfGrayA}, std::int32_t{pxfCMYKA}, std::int32_t{11}}) EXPECT_EQ(enc.EncodeRows(r.View(), f, 7, 1, 0), ImgErr::PixelFormatNotSupported);
  std::uint8_t* data = static_cast<std::uint8_t*>(std::calloc(16, 1));
  std::uint32_t size = 16;
  std::uint8_t* pal = nullptr;
  CImageBuffer rgbx;
  rgbx.AttachBits(data, size, false, 2, 2, 8, 32, false, false, 0, pal, 0, false);
  // Four bytes a pixel without the CMYK flag is refused here, unlike in the JPEG encoder, which
  // takes such a buffer as RGB with a spare byte.
  EXPECT_EQ(enc.EncodeImage(rgbx, 7, 1, 0), ImgErr::PixelFormatNotSupported);
  // The refusals must come before any output, so the sink is still empty after all five calls.
  EXPECT_EQ(out.GetSize(), 0u);
}

TEST(Jp2Decoder, JPXImageDataDecodesThroughTheFilterChain) {
  const Raster r = MakeRaster(7, 5, 21);
  CMemorySink out;
  CJP2Encoder enc(out);
  ASSERT_EQ(enc.EncodeRows(r.View(), pxfRGB, cfJP2K, 1, 0), 0);
  Bytes coded = Sink(out);
  InstallJPXFilterDecoder();
  CFilterList chain;
  chain.Append(dfJPXDecode);
  TDecodeBuffer rec;
  rec.Data = coded.data();
  rec.Size = static_cast<std::uint32_t>(coded.size());
  bool owned = false, tableOwned = false;
  EXPECT_GE(DecodeStream(rec, kDecodeDCTAlways, owned, tableOwned, chain, false), 0);
  // Clears the registration before the first fatal check after it, so a failure cannot leave the
  // decoder installed for later tests.
  SetImageFilterDecoder(dfJPXDecode, nullptr);
  // Must be fatal: when owned is false, rec.Data is not a block for this test to release, and the
  // free at the end would be wrong.
  ASSERT_TRUE(owned);
  EXPECT_EQ(rec.StopCode, 0u);
  EXPECT_EQ(rec.Width, 7);
  EXPECT_EQ(rec.Height, 5);
  EXPECT_EQ(rec.Components, 3);
  EXPECT_EQ(rec.Bits, 24);
  // 7 * 5 pixels of 3 bytes, with no row padding.
  ASSERT_EQ(rec.Size, 105u);
  EXPECT_EQ(Bytes(rec.Data, rec.Data + rec.Size), r.data);
  std::free(rec.Data);
}

TEST(Jp2Decoder, UndecodableDataIsLeftEncodedForTheCaller) {
  // Starts with the code stream and SIZ markers but has only four more bytes, so the header cannot
  // be complete.
  Bytes junk{0xFF, 0x4F, 0xFF, 0x51, 0, 0, 1, 2};
  InstallJPXFilterDecoder();
  CFilterList chain;
  chain.Append(dfJPXDecode);
  TDecodeBuffer rec;
  rec.Data = junk.data();
  rec.Size = static_cast<std::uint32_t>(junk.size());
  bool owned = false, tableOwned = false;
  // The call itself still succeeds; the failure shows in StopCode, which names the filter that was
  // not undone. With owned false there is nothing to free.
  EXPECT_GE(DecodeStream(rec, kDecodeDCTAlways, owned, tableOwned, chain, false), 0);
  SetImageFilterDecoder(dfJPXDecode, nullptr);
  EXPECT_EQ(rec.StopCode, static_cast<std::uint32_t>(dfJPXDecode));
  EXPECT_FALSE(owned);
}

}  // namespace jp2_codec_test
