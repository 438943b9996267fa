// Images inserted from files and memory through the flat entries: the files
// pass qpdf, the rendered image area equals the source pixels (exactly for
// lossless storage, within a PSNR bound for JPEG), JPEG files go in without
// recompression, duplicates are found and damaged files fail cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "test_requirements.h"
#include "test_build.h"

namespace insert_image_test {

using namespace inserttest;

namespace {

constexpr std::int32_t cfFlate = 0;
constexpr std::int32_t cfJPEG = 1;
constexpr std::uint32_t gfBytePassThrough = 64;
constexpr std::uint32_t gfNoImageDuplCheck = 256;

std::string Corpus(const std::string& rel) { return imgtest::CorpusDir() + "/images/" + rel; }

bool HaveCorpus() { return FileExists(imgtest::CorpusDir() + "/images"); }

// Places the file at its pixel size on a page of that size and renders it.
struct Placed {
  std::int32_t handle = -1;
  RGBImage reference;
  RGBImage rendered;
  std::string pdf;
  std::string error;
};

Placed PlaceFile(const std::string& file, const std::string& name, std::int32_t filter,
                 std::uint32_t flags = 0) {
  Placed r;
  r.reference = Reference(file);
  PageDocument doc(name);
  r.pdf = doc.path;
  if (r.reference.width == 0 || !doc.Begin(r.reference.width, r.reference.height)) return r;
  Tarvoni::SetCompressionFilter(doc.pdf, filter);
  Tarvoni::SetUseTransparency(doc.pdf, false);
  if (flags) Tarvoni::SetGStateFlags(doc.pdf, flags, false);
  r.handle = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, file.c_str(), 1);
  if (r.handle < 0) r.error = doc.Error();
  if (!doc.Close()) r.error += " close: " + doc.Error();
  r.rendered = Render(doc.path);
  return r;
}

TEST(InsertImage, LosslessCorpusImagesRenderToTheirExactPixels) {
  NEED_CORPUS(HaveCorpus());
  // One file per decoder and layout: palette, gray, RGB, 16-bit, alpha over
  // white, interlaced, 1/4/8/24-bit bitmaps, GIF, TIFF strips and fax.
  const char* files[] = {
      "png/pngsuite/basn2c08.png", "png/pngsuite/basn0g08.png", "png/pngsuite/basn3p04.png",
      "png/pngsuite/basn2c16.png", "png/pngsuite/basn0g01.png", "png/pngsuite/basn6a08.png",
      "png/pngsuite/interlaced/ibasn3p04.png", "bmp/go-bmp_1bpp.bmp",   "bmp/go-bmp_4bpp.bmp",
      "bmp/go-bmp_8bpp.bmp",         "bmp/libtiff-rgb-3c-8b.bmp", "gif/imagers-sample_1.gif",
      "tiff/libtiff/rgb-3c-8b.tiff", "tiff/libtiff/minisblack-1c-8b.tiff",
      "tiff/libtiff/miniswhite-1c-1b.tiff",
  };
  for (const char* rel : files) {
    const std::string file = Corpus(rel);
    if (!FileExists(file)) {
      ADD_FAILURE() << "missing " << rel;
      continue;
    }
    std::string name = rel;
    for (char& c : name)
      if (c == '/') c = '_';
    Placed p = PlaceFile(file, "lossless_" + name + ".pdf", cfFlate);
    ASSERT_GE(p.handle, 0) << rel << ": " << p.error;
    std::string out;
    EXPECT_TRUE(QpdfCheck(p.pdf, &out)) << rel << "\n" << out;
    const auto expected = Crop(p.reference, p.reference.width, p.reference.height);
    const auto exact = Crop(p.rendered, p.reference.width, p.reference.height);
    ASSERT_FALSE(exact.empty()) << rel;
    // Alpha is flattened by two different compositors: allow rounding.
    const bool alpha = std::string(rel).find("6a08") != std::string::npos;
    if (alpha) EXPECT_GE(imgtest::PSNR(expected, exact), 45) << rel;
    else EXPECT_EQ(expected, exact) << rel;
  }
}

TEST(InsertImage, JPEGFilesAreStoredWithoutRecompression) {
  NEED_CORPUS(HaveCorpus());
  const std::string file = Corpus("jpeg/ljt-testorig.jpg");
  // Default: the coefficients are copied, so the decoded pixels agree with
  // the file's as closely as two JPEG decoders do.
  Placed p = PlaceFile(file, "jpeg_transcoded.pdf", 1);
  ASSERT_GE(p.handle, 0) << p.error;
  std::string out;
  EXPECT_TRUE(QpdfCheck(p.pdf, &out)) << out;
  EXPECT_GE(imgtest::PSNR(Crop(p.reference, p.reference.width, p.reference.height),
                          Crop(p.rendered, p.reference.width, p.reference.height)),
            40);
  EXPECT_NE(Shell("pdfimages -list '" + p.pdf + "'").find("jpeg"), std::string::npos);

  // Byte pass-through: the stream is the file.
  Placed b = PlaceFile(file, "jpeg_bytes.pdf", 1, gfBytePassThrough);
  ASSERT_GE(b.handle, 0) << b.error;
  EXPECT_TRUE(QpdfCheck(b.pdf, &out)) << out;
  const std::string stem = Tmp("jpeg_bytes_extract");
  Shell("pdfimages -all '" + b.pdf + "' '" + stem + "'");
  EXPECT_EQ(imgtest::ReadFile(stem + "-000.jpg"), imgtest::ReadFile(file));
}

TEST(InsertImage, PNGAndJPEGMadeHereRoundTrip) {
  // A 97 x 61 RGB pattern with sharp edges, written as PNG and as JPEG.
  const std::uint32_t w = 97, h = 61;
  std::string ppm = "P6\n97 61\n255\n";
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      ppm += static_cast<char>((x * 255) / (w - 1));
      ppm += static_cast<char>(((x / 8 + y / 8) & 1) ? 255 : 0);
      ppm += static_cast<char>((y * 255) / (h - 1));
    }
  const std::string source = Tmp("made.ppm");
  imgtest::WriteFile(source, std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
  const std::string png = Tmp("made.png"), jpg = Tmp("made.jpg");
  Shell("pnmtopng '" + source + "' > '" + png + "'");
  Shell("pnmtojpeg -quality=92 '" + source + "' > '" + jpg + "'");

  Placed p = PlaceFile(png, "made_png.pdf", cfFlate);
  ASSERT_GE(p.handle, 0) << p.error;
  EXPECT_EQ(Crop(p.rendered, w, h), Crop(p.reference, w, h));
  // Stored as JPEG at the document's quality: close, not exact.
  Placed q = PlaceFile(png, "made_png_jpeg.pdf", 1);
  ASSERT_GE(q.handle, 0) << q.error;
  // As close as libjpeg's own encoder gets at the document's quality (70).
  const std::string peer = Tmp("made_q70.jpg");
  Shell("pnmtojpeg -quality=70 '" + source + "' > '" + peer + "'");
  const double peerPSNR = imgtest::PSNR(Crop(Reference(peer), w, h), Crop(q.reference, w, h));
  EXPECT_GE(imgtest::PSNR(Crop(q.rendered, w, h), Crop(q.reference, w, h)), peerPSNR - 1.0);
  Placed j = PlaceFile(jpg, "made_jpg.pdf", 1);
  ASSERT_GE(j.handle, 0) << j.error;
  EXPECT_GE(imgtest::PSNR(Crop(j.rendered, w, h), Crop(j.reference, w, h)), 40);
  std::string out;
  for (const Placed* x : {&p, &q, &j}) EXPECT_TRUE(QpdfCheck(x->pdf, &out)) << out;
}

// A bitmap file whose rows are a whole JPEG file (compression 4): only a
// file that is itself a JPEG goes in as it came; this one is decoded and
// stored with the document's filter.
TEST(InsertImage, AJPEGInsideABitmapIsStoredWithTheDocumentsFilter) {
  const std::uint32_t w = 24, h = 16;
  std::string ppm = "P6\n24 16\n255\n";
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      ppm += static_cast<char>(x * 10);
      ppm += static_cast<char>(y < h / 2 ? 40 : 220);
      ppm += static_cast<char>(255 - y * 15);
    }
  const std::string source = Tmp("wrapped.ppm"), jpg = Tmp("wrapped.jpg"), bmp = Tmp("wrapped_jpeg.bmp");
  imgtest::WriteFile(source, std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
  Shell("pnmtojpeg -quality=95 '" + source + "' > '" + jpg + "'");
  const std::vector<std::uint8_t> jpeg = imgtest::ReadFile(jpg);
  ASSERT_FALSE(jpeg.empty());
  std::vector<std::uint8_t> file = {'B', 'M'};
  auto put32 = [&file](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&file](std::uint16_t v) {
    file.push_back(static_cast<std::uint8_t>(v));
    file.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put32(static_cast<std::uint32_t>(54 + jpeg.size()));
  put32(0);
  put32(54);
  put32(40);
  put32(w);
  put32(h);
  put16(1);
  put16(0);
  put32(4);  // BI_JPEG
  put32(static_cast<std::uint32_t>(jpeg.size()));
  for (int i = 0; i < 4; ++i) put32(0);
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  imgtest::WriteFile(bmp, file);

  PageDocument doc("wrapped_jpeg.pdf");
  ASSERT_TRUE(doc.Begin(w, h));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  ASSERT_GE(Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, bmp.c_str(), 1), 0) << doc.Error();
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  const std::string list = Shell("pdfimages -list '" + doc.path + "' | tail -n +3");
  EXPECT_EQ(list.find("jpeg"), std::string::npos) << list;
  EXPECT_NE(list.find("image"), std::string::npos) << list;
  // The decoded pixels went in losslessly.
  EXPECT_GE(imgtest::PSNR(Crop(Render(doc.path), w, h), Crop(Reference(jpg), w, h)), 45);
}

TEST(InsertImage, DuplicatesShareOneObjectUnlessSwitchedOff) {
  NEED_CORPUS(HaveCorpus());
  const std::string file = Corpus("png/pngsuite/basn2c08.png");
  for (bool noCheck : {false, true}) {
    PageDocument doc(noCheck ? "dupl_off.pdf" : "dupl_on.pdf");
    ASSERT_TRUE(doc.Begin(200, 200));
    if (noCheck) Tarvoni::SetGStateFlags(doc.pdf, gfNoImageDuplCheck, false);
    const std::int32_t a = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 32, 32, file.c_str(), 1);
    const std::int32_t b = Tarvoni::InsertImageExA(doc.pdf, 50, 50, 32, 32, file.c_str(), 1);
    const std::int32_t c = Tarvoni::InsertImageExA(doc.pdf, 100, 100, 64, 64, file.c_str(), 1);
    ASSERT_GE(a, 0);
    EXPECT_EQ(b == a, !noCheck);
    EXPECT_NE(c, a);  // another size is another key
    EXPECT_EQ(Tarvoni::GetImageObjCount(doc.pdf), noCheck ? 3 : 2);
    ASSERT_EQ(Tarvoni::PlaceImage(doc.pdf, a, 150, 0, 20, 0), 1);
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    // Four drawings of two or three image objects.
    EXPECT_EQ(Shell("pdfimages -list '" + doc.path + "' | tail -n +3 | wc -l"), "4\n");
    EXPECT_EQ(Shell("qpdf --qdf --object-streams=disable '" + doc.path + "' - | grep -c '/Subtype /Image'"),
              noCheck ? "3\n" : "2\n");
  }
}

TEST(InsertImage, DamagedAndTruncatedFilesFailWithAClearError) {
  NEED_CORPUS(HaveCorpus());
  // Truncated copies of good files of every decoder, and the damaged corpus.
  std::vector<std::string> files;
  const char* good[] = {"png/pngsuite/basn2c08.png", "jpeg/ljt-testorig.jpg", "bmp/go-bmp_8bpp.bmp",
                        "gif/imagers-sample_1.gif", "tiff/libtiff/rgb-3c-8b.tiff"};
  for (const char* rel : good) {
    const auto bytes = imgtest::ReadFile(Corpus(rel));
    for (std::size_t keep : {std::size_t(7), bytes.size() / 3}) {
      const std::string cut = Tmp("cut_" + std::to_string(keep) + "_" + std::string(rel).substr(std::string(rel).rfind('/') + 1));
      imgtest::WriteFile(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
      files.push_back(cut);
    }
  }
  for (const char* dir : {"png/damaged", "gif/damaged", "tiff/damaged"})
    for (const auto& f : imgtest::CorpusFiles(std::string("images/") + dir))
      files.push_back(imgtest::CorpusDir() + "/" + f.path);
  PageDocument doc("damaged.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  std::int32_t failures = 0;
  for (const std::string& f : files) {
    const std::int32_t before = Tarvoni::GetImageObjCount(doc.pdf);
    const std::int32_t rc = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 10, 10, f.c_str(), 1);
    if (rc < 0) {
      ++failures;
      EXPECT_EQ(Tarvoni::GetImageObjCount(doc.pdf), before) << f;
      EXPECT_FALSE(doc.Error().empty()) << f;
    }
  }
  // Every cut file fails; a damaged file may still decode to something.
  EXPECT_GE(failures, 10);
  const std::int32_t missing = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 10, 10, "/nonexistent.png", 1);
  EXPECT_LT(missing, 0);
  EXPECT_NE(doc.Error().find("Cannot open file"), std::string::npos) << doc.Error();
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
}

// A bitmap file of w x 1 pixels with a 40-byte header: depth, compression,
// colour table (4-byte entries) and the row.
std::vector<std::uint8_t> OneRowBitmap(std::uint32_t w, std::uint16_t bits, std::uint32_t compression,
                                       const std::vector<std::uint8_t>& table, const std::vector<std::uint8_t>& row) {
  std::vector<std::uint8_t> f(54, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(54 + table.size() + row.size()));
  put32(10, static_cast<std::uint32_t>(54 + table.size()));
  put32(14, 40);
  put32(18, w);
  put32(22, 1);
  f[26] = 1;
  f[28] = static_cast<std::uint8_t>(bits);
  put32(30, compression);
  put32(46, static_cast<std::uint32_t>(table.size() / 4));
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), row.begin(), row.end());
  return f;
}

// A 24-bit bitmap goes in whatever its compression field says; one of 3 bits
// a pixel is read by the decoder but refused by its depth, cleanly.
TEST(InsertImage, BitmapsGoInByTheirDepth) {
  PageDocument doc("bitmap_depths.pdf");
  ASSERT_TRUE(doc.Begin(40, 40));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  const auto red = OneRowBitmap(1, 24, 1, {}, {0, 0, 255, 0});
  EXPECT_GE(Tarvoni::InsertImageFromBuffer(doc.pdf, 0, 0, 40, 20, red.data(), static_cast<std::uint32_t>(red.size()), 1),
            0)
      << doc.Error();
  std::vector<std::uint8_t> table;
  for (std::uint8_t i = 0; i < 8; ++i) table.insert(table.end(), {i, i, i, 0});
  const auto threeBits = OneRowBitmap(8, 3, 0, table, {0x05, 0x39, 0x77, 0});
  const std::int32_t before = Tarvoni::GetImageObjCount(doc.pdf);
  EXPECT_LT(Tarvoni::InsertImageFromBuffer(doc.pdf, 0, 20, 40, 20, threeBits.data(),
                                           static_cast<std::uint32_t>(threeBits.size()), 1),
            0);
  EXPECT_NE(doc.Error().find("Unsupported color depth!"), std::string::npos) << doc.Error();
  EXPECT_EQ(Tarvoni::GetImageObjCount(doc.pdf), before);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  const RGBImage page = Render(doc.path);
  ASSERT_GT(page.width, 0u);
  // The red pixel fills the upper half of the page.
  const std::size_t at = 3 * (static_cast<std::size_t>(page.height / 4) * page.width + page.width / 2);
  EXPECT_EQ(std::vector<std::uint8_t>(page.pixels.begin() + at, page.pixels.begin() + at + 3),
            (std::vector<std::uint8_t>{255, 0, 0}));
}

TEST(InsertImage, BuffersAndProbesReadTheSameImages) {
  NEED_CORPUS(HaveCorpus());
  const auto bytes = imgtest::ReadFile(Corpus("tiff/libtiff/rgb-3c-8b.tiff"));
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  std::int32_t w = 0, h = 0, bpp = 0, zip = -1;
  EXPECT_EQ(Tarvoni::ReadImageFormatFromBuffer(pdf, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1,
                                               &w, &h, &bpp, &zip), 1);
  const RGBImage ref = Reference(Corpus("tiff/libtiff/rgb-3c-8b.tiff"));
  EXPECT_EQ(std::uint32_t(w), ref.width);
  EXPECT_EQ(std::uint32_t(h), ref.height);
  EXPECT_EQ(bpp, 24);
  EXPECT_EQ(zip, 0);
  EXPECT_EQ(Tarvoni::GetImageCountEx(pdf, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
  EXPECT_EQ(Tarvoni::GetImageCountA(pdf, "/nonexistent.tif"), -1073741930);  // Cannot open file
  const std::uint8_t junk[16] = {1, 2, 3};
  EXPECT_LT(Tarvoni::GetImageCountEx(pdf, junk, sizeof(junk)), 0);
  Tarvoni::DeletePDF(pdf);

  PageDocument doc("buffer.pdf");
  ASSERT_TRUE(doc.Begin(ref.width, ref.height));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  ASSERT_GE(Tarvoni::InsertImageFromBuffer(doc.pdf, 0, 0, 0, 0, bytes.data(),
                                           static_cast<std::uint32_t>(bytes.size()), 1), 0)
      << doc.Error();
  ASSERT_TRUE(doc.Close());
  EXPECT_EQ(Crop(Render(doc.path), ref.width, ref.height), Crop(ref, ref.width, ref.height));
}

} // namespace

namespace {

// Every image file of the corpus goes in or fails with an engine error; the
// document stays valid either way.
TEST(InsertImage, EveryCorpusImageInsertsOrFailsWithAnEngineError) {
  NEED_CORPUS(HaveCorpus());
  PageDocument doc("corpus_all.pdf");
  ASSERT_TRUE(doc.Begin(300, 300));
  std::int32_t inserted = 0, failed = 0;
  for (const auto& f : imgtest::CorpusFiles("images/")) {
    const std::string path = imgtest::CorpusDir() + "/" + f.path;
    const std::int32_t rc = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 50, 0, path.c_str(), 1);
    if (rc >= 0) {
      ++inserted;
    } else {
      ++failed;
      // An engine error code: a category bit and a message.
      EXPECT_NE(static_cast<std::uint32_t>(rc) & 0xFC000000u, 0u) << f.path;
      EXPECT_FALSE(doc.Error().empty()) << f.path;
    }
  }
  EXPECT_GT(inserted, 100);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  std::printf("corpus images: %d inserted, %d refused\n", inserted, failed);
}

// A 28 kB arithmetic-coded JPEG whose header promises 3102 x 62976 pixels
// (195 megapixels): decoding it would take minutes. It is refused at once
// with an engine error, whether it is inserted, re-encoded or probed.
TEST(InsertImage, AJPEGPromisingFarMorePixelsThanItsDataIsRefusedAtOnce) {
  NEED_CORPUS(HaveCorpus());
  const std::string path = imgtest::CorpusDir() + "/images/jpeg/qpdf-dct-seed-25297ce5.jpg";
  PageDocument doc("dense_jpeg.pdf");
  ASSERT_TRUE(doc.Begin(300, 300));
  for (const std::int32_t filter : {cfFlate, cfJPEG}) {
    Tarvoni::SetCompressionFilter(doc.pdf, filter);
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t rc = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 50, 0, path.c_str(), 1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(rc, 0) << "filter " << filter;
    EXPECT_NE(static_cast<std::uint32_t>(rc) & 0xFC000000u, 0u);
    EXPECT_FALSE(doc.Error().empty());
    EXPECT_LT(std::chrono::duration<double>(elapsed).count(), test_build::TimeLimit(1)) << "filter " << filter;
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
}

} // namespace

}  // namespace insert_image_test
