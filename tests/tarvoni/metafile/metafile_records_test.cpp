// Metafiles put together record by record: clipping, save levels, debug
// comments, frame measurement, damaged files drawn up to the damage and
// hostile files that must fail cleanly.
#include <gtest/gtest.h>

#include <chrono>

#include "emf_test_util.h"

namespace metafile_records_test {

using namespace emftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrSetBrushOrgEx = 13, emrSaveDC = 33,
                        emrRestoreDC = 34, emrSelectObject = 37, emrCreateBrushIndirect = 39, emrRectangle = 43,
                        emrExcludeClipRect = 29, emrIntersectClipRect = 30, emrExtSelectClipRgn = 75;
constexpr std::uint32_t kNullPen = 0x80000008u;

RecordWriter& RedBrush(RecordWriter& w) {
  return w.Record(emrCreateBrushIndirect, {1, 0, 0x0000FF, 0})
      .Record(emrSelectObject, {1})
      .Record(emrSelectObject, {kNullPen});
}

rendered_page::Raster ConvertAndRender(const std::string& name, const Bytes& emf) {
  const Converted c = Convert(name, emf, kW, kH);
  EXPECT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  return Render(c.pdf);
}

void ExpectColor(const rendered_page::Raster& page, double x, double y, const Rgb& want) {
  const Rgb got = page.At(x, kH - y);
  EXPECT_TRUE(Near(got, want, 8)) << "(" << x << ", " << y << "): " << Str(got) << " want " << Str(want);
}

} // namespace

TEST(MetafileClipping, ClipRectanglesIntersectAndExclude) {
  RecordWriter w(kW, kH);
  RedBrush(w)
      .Record(emrIntersectClipRect, {100, 100, 300, 200})
      .Record(emrExcludeClipRect, {150, 120, 250, 180})
      .Record(emrRectangle, {0, 0, 400, 300});
  const rendered_page::Raster page = ConvertAndRender("clip-rects", w.Finish());
  ExpectColor(page, 120, 150, kRed);
  ExpectColor(page, 200, 110, kRed);
  ExpectColor(page, 200, 150, kWhite);  // excluded
  ExpectColor(page, 50, 50, kWhite);    // outside the intersection
  ExpectColor(page, 350, 250, kWhite);
}

TEST(MetafileClipping, RestoreDCRemovesTheClipOfItsLevel) {
  RecordWriter w(kW, kH);
  RedBrush(w)
      .Record(emrSaveDC, {})
      .Record(emrIntersectClipRect, {0, 0, 100, 100})
      .Record(emrRectangle, {0, 0, 400, 150})
      .Record(emrRestoreDC, {static_cast<std::uint32_t>(-1)})
      .Record(emrRectangle, {0, 200, 400, 300});
  const rendered_page::Raster page = ConvertAndRender("clip-restore", w.Finish());
  ExpectColor(page, 50, 50, kRed);
  ExpectColor(page, 200, 50, kWhite);
  ExpectColor(page, 300, 250, kRed);
}

// RestoreDC with a positive level goes back to the state that the SaveDC
// of that number saved; a negative one counts back from the newest.
TEST(MetafileRecords, RestoreDCLevels) {
  const struct {
    std::int32_t level;
    Rgb want;
  } cases[] = {{1, kWhite}, {2, kRed}, {3, kGreen}, {-1, kRed}, {-2, kWhite}, {-5, kWhite}, {0, kGreen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    RecordWriter w(kW, kH);
    w.Record(emrSelectObject, {kNullPen})
        .Record(emrSaveDC, {})  // level 1: the white brush
        .Record(emrCreateBrushIndirect, {1, 0, 0x0000FF, 0})
        .Record(emrSelectObject, {1})
        .Record(emrSaveDC, {})  // level 2: red
        .Record(emrCreateBrushIndirect, {2, 0, 0x00FF00, 0})
        .Record(emrSelectObject, {2})
        .Record(emrRestoreDC, {static_cast<std::uint32_t>(c.level)})
        .Record(emrRectangle, {0, 0, 400, 300});
    ExpectColor(ConvertAndRender("restore-level", w.Finish()), 200, 150, c.want);
  }
}

TEST(MetafileClipping, SelectedRegionReplacesTheClip) {
  // RGN_COPY with one rectangle of device units, then the default region.
  RecordWriter w(kW, kH);
  RedBrush(w)
      .Record(emrIntersectClipRect, {0, 0, 50, 50})
      .Record(emrExtSelectClipRgn, {48, 5, 32, 1, 1, 16, 200, 100, 300, 200, 200, 100, 300, 200})
      .Record(emrRectangle, {0, 0, 400, 220})
      .Record(emrExtSelectClipRgn, {0, 5})
      .Record(emrRectangle, {0, 250, 400, 300});
  const rendered_page::Raster page = ConvertAndRender("clip-region", w.Finish());
  ExpectColor(page, 250, 150, kRed);
  ExpectColor(page, 25, 25, kWhite);
  ExpectColor(page, 150, 150, kWhite);
  ExpectColor(page, 100, 280, kRed);
}

TEST(MetafileRecords, SixteenBitPointsDrawLikeThirtyTwoBitOnes) {
  constexpr std::uint32_t emrPolygon16 = 86, emrPolyline16 = 87, emrPolyPolygon16 = 91, emrCreatePen = 38;
  auto pair = [](int x, int y) { return static_cast<std::uint32_t>((x & 0xFFFF) | (y << 16)); };
  RecordWriter w(kW, kH);
  RedBrush(w)
      .Record(emrPolygon16, {0, 0, 0, 0, 3, pair(20, 20), pair(120, 20), pair(70, 120)})
      .Record(emrPolyPolygon16, {0, 0, 0, 0, 2, 8, 4, 4, pair(200, 20), pair(380, 20), pair(380, 120), pair(200, 120),
                                 pair(250, 50), pair(330, 50), pair(330, 90), pair(250, 90)})
      .Record(emrCreatePen, {2, 0, 8, 0, 0})
      .Record(emrSelectObject, {2})
      .Record(emrPolyline16, {0, 0, 0, 0, 2, pair(20, 250), pair(380, 250)});
  const rendered_page::Raster page = ConvertAndRender("points16", w.Finish());
  ExpectColor(page, 70, 50, kRed);
  ExpectColor(page, 30, 100, kWhite);
  ExpectColor(page, 220, 70, kRed);
  ExpectColor(page, 290, 70, kWhite);  // the hole of the even-odd polygon
  ExpectColor(page, 200, 250, kBlack);
  ExpectColor(page, 200, 240, kWhite);
}

// A StretchDIBits record of a 4 x 2 bitmap, 24 bits a pixel, rows
// bottom-up: blue below, red above.
RecordWriter& TwoBandBitmap(RecordWriter& w, std::uint32_t x, std::uint32_t y, std::uint32_t cx, std::uint32_t cy) {
  constexpr std::uint32_t emrStretchDIBits = 81;
  std::vector<std::uint32_t> p = {0, 0, 0, 0, x, y, 0, 0, 4, 2, 80, 40, 120, 24, 0, 0xCC0020, cx, cy,
                                  40, 4, 2, 1 | (24u << 16), 0, 24, 0, 0, 0, 0};
  // Pixels in B, G, R order: 0xFF0000FF... as little-endian words.
  const std::uint8_t bytes[24] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0,
                                  0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  for (int i = 0; i < 24; i += 4)
    p.push_back(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (static_cast<std::uint32_t>(bytes[i + 3]) << 24));
  return w.Record(emrStretchDIBits, p);
}

TEST(MetafileRecords, BitmapsFillTheirDestination) {
  RecordWriter w(kW, kH);
  TwoBandBitmap(w, 100, 50, 200, 100);
  const rendered_page::Raster page = ConvertAndRender("bitmap", w.Finish());
  ExpectColor(page, 150, 70, kRed);
  ExpectColor(page, 250, 130, kBlue);
  ExpectColor(page, 95, 100, kWhite);
  ExpectColor(page, 305, 100, kWhite);
  ExpectColor(page, 200, 155, kWhite);
  // Without images only the rest of the drawing remains.
  RecordWriter none(kW, kH);
  TwoBandBitmap(none, 100, 50, 200, 100);
  const Converted c = Convert("bitmap-none", none.Finish(), kW, kH, 256);
  ASSERT_EQ(c.insert, 1) << c.error;
  ExpectColor(Render(c.pdf), 150, 70, kWhite);
}

TEST(MetafileRecords, DebugModeNamesTheRecords) {
  // Each record and the comment lines it writes, in order.
  const struct {
    std::uint32_t type;
    std::vector<std::uint32_t> params;
    const char* comments;
  } records[] = {
      {emrSetBrushOrgEx, {0, 0}, "%SetBrushOrgEx32\n"},
      {16, {0}, "%SetMapperFlags32\n"},
      {65, {}, "%FlattenPath32\n"},
      {117, {}, "%TransparentDIB\n"},
      {122, {0}, "%CreateColorSapceW32\n"},
      {69, {}, "%Unknown record!\n"},
      {123, {}, "%Unknown record!\n"},
      {17, {8}, "%SetMapMode32: 8\n"},
      {9, {1000, 500}, "%SetWindowExtEx32  : 1000 500\n"},
      {12, {7, static_cast<std::uint32_t>(-8)}, "%SetViewPortOrgEx32: 7 -8\n"},
      {emrSelectObject, {0x80000003u}, "%SelectObject32\n%Select dkgray brush\n"},
      {emrSelectObject, {0x8000000Fu}, "%SelectObject32\n%Select Default Palette\n"},
      {18, {1}, "%SetBKMode32\n%Transparent\n"},
      {63, {}, "%StrokeFillPath32\n"},
      // EMR_EXTCREATEPEN of a cosmetic pen with two user style entries,
      // selected.
      {95, {2, 0, 0, 0, 0, 7, 1, 0, 0, 0, 2, 5, 3}, ""},
      {emrSelectObject, {2}, "%SelectObject32\n%SetExtPen32\n%SetUserDefDash\n"},
      {emrRectangle, {10, 10, 50, 50}, "%Rectangle32\n"},
  };
  RecordWriter w(kW, kH);
  std::string want;
  for (const auto& r : records) {
    w.Record(r.type, r.params);
    want += r.comments;
  }
  const Converted c = Convert("debug", w.Finish(), kW, kH, 1);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  // The comment lines of the content (drawing operators left out).
  std::string got;
  const std::string content = Content(c.pdf);
  const std::size_t start = content.find("\nstream\n", content.find("Contents for page 1"));
  ASSERT_NE(start, std::string::npos);
  std::size_t at = start + 8;
  for (std::size_t end; (end = content.find('\n', at)) != std::string::npos && content.compare(at, 9, "endstream");
       at = end + 1)
    if (content[at] == '%') got += content.substr(at, end + 1 - at);
  EXPECT_EQ(got, want);
}

TEST(MetafileRecords, ObjectIndexesOutsideTheTableAreIgnored) {
  RecordWriter w(kW, kH, 2);
  w.Record(emrCreateBrushIndirect, {2, 0, 0x00FF00, 0})  // index 2 of 2 slots: rejected
      .Record(emrSelectObject, {2})
      .Record(emrSelectObject, {kNullPen})
      .Record(emrSelectObject, {0x7FFFFFFFu})
      .Record(emrRectangle, {10, 10, 100, 100});
  const rendered_page::Raster page = ConvertAndRender("bad-index", w.Finish());
  ExpectColor(page, 50, 50, kWhite);  // the default white brush
}

TEST(MetafileRecords, EmptyDrawingLeavesNoContent) {
  RecordWriter w(kW, kH);
  const Converted c = Convert("empty", w.Finish(), kW, kH);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  // Nothing drawn: the placement is taken back.
  EXPECT_EQ(PageStream(c.pdf).find(" cm"), std::string::npos) << PageStream(c.pdf);
}

TEST(MetafileRecords, FrameIsMeasuredFromTheHeader) {
  RecordWriter w(kW, kH);
  const Bytes emf = w.Finish();
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::TRectL r{};
  EXPECT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), &r), 1);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, kW);
  EXPECT_EQ(r.Bottom, kH);
  // Measuring reads the 100 bytes of the header: less data than that with
  // the type and signature is a header cut short, without them an unknown
  // format, as is a whole header that is not an enhanced metafile's. None
  // of these ends the open document.
  Bytes notEmf = emf;
  notEmf[40] = 'X';
  Bytes placeable = emf;
  const std::uint8_t key[] = {0xD7, 0xCD, 0xC6, 0x9A};
  std::copy(key, key + 4, placeable.begin());
  const struct {
    const char* name;
    const Bytes& data;
    std::uint32_t size;
    const char* message;
  } refused[] = {
      {"20 bytes", emf, 20, "Unknown metafile format!"},
      {"60 bytes with type and signature", emf, 60, "Buffer length is shorter than expected!"},
      {"99 bytes", emf, 99, "Buffer length is shorter than expected!"},
      {"no signature", notEmf, static_cast<std::uint32_t>(notEmf.size()), "Unknown metafile format!"},
      {"placeable Windows metafile key", placeable, static_cast<std::uint32_t>(placeable.size()),
       "Unknown metafile format!"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, c.data.data(), c.size, &r), 0);
    const std::string message = Tarvoni::GetErrorMessage(pdf);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  EXPECT_EQ(Tarvoni::SetEMFFrameDPI(pdf, 0, 72), 0);
  EXPECT_EQ(Tarvoni::SetEMFFrameDPI(pdf, 96, 96), 1);
  Tarvoni::DeletePDF(pdf);
}

// The record loop reads a record only while its head and one more word
// lie before the end of the data: a last record of 12 bytes that ends
// exactly there is not read.
TEST(MetafileRecords, LastRecordNeedsMoreThanTwelveBytes) {
  const struct {
    const char* name;
    std::uint32_t wordsAfter;  // words of the final record after its head
    bool read;
  } cases[] = {{"12 bytes", 1, false}, {"16 bytes", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w(kW, kH);
    w.Record(emrRectangle, {10, 10, 60, 60});
    w.Record(16, std::vector<std::uint32_t>(c.wordsAfter, 0));  // SetMapperFlags, no end-of-file record
    const Converted r = Convert("last-record", w.Unfinished(), kW, kH, 1);
    ASSERT_EQ(r.insert, 1) << r.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
    const std::string comments = CommentLines(r.pdf);
    EXPECT_NE(comments.find("%Rectangle32\n"), std::string::npos) << comments;
    EXPECT_EQ(comments.find("%SetMapperFlags32\n") != std::string::npos, c.read) << comments;
  }
}

// Old-style Windows metafiles, with or without the placeable header, are
// not enhanced metafiles: inserting one fails and writes nothing.
TEST(MetafileRecords, WindowsMetafilesAreRefused) {
  Bytes placeable;
  auto u16 = [&](std::uint16_t v) {
    placeable.push_back(static_cast<std::uint8_t>(v));
    placeable.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  };
  // Placeable header: key, handle, box 400 x 100, 1440 units an inch,
  // reserved, checksum.
  u32(0x9AC6CDD7u);
  for (std::uint16_t v : {0, 0, 0, 400, 100, 1440}) u16(v);
  u32(0);
  u16(0);
  // Standard header: type, header words, version, file words, objects,
  // largest record, parameters.
  for (std::uint16_t v : {1, 9, 0x300}) u16(v);
  u32(9 + 7 + 3);
  u16(0);
  u32(7);
  u16(0);
  // A rectangle (bottom, right, top, left) and the end record.
  u32(7);
  for (std::uint16_t v : {0x041B, 100, 400, 0, 0}) u16(v);
  u32(3);
  u16(0);
  const Bytes standard(placeable.begin() + 22, placeable.end());
  for (const Bytes* data : std::vector<const Bytes*>{&placeable, &standard}) {
    const Converted c = Convert("wmf", *data, kW, kH);
    EXPECT_EQ(c.insert, 0);
    EXPECT_NE(c.error.find("Unknown metafile format!"), std::string::npos) << c.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    EXPECT_EQ(PageStream(c.pdf).find(" re"), std::string::npos) << PageStream(c.pdf);
  }
}

// Damaged files: the records before the damage are drawn, the conversion
// succeeds without a report and the error log says where the records end
// (with the byte offset); hostile files fail
// with a clear error, quickly, and leave nothing half-drawn. Either way the
// page still passes qpdf.
TEST(MetafileRecords, DamagedFilesDrawUpToTheDamageAndHostileOnesFail) {
  // A red rectangle, then what the case adds.
  auto withRecords = [](const std::function<void(RecordWriter&)>& add, bool finish = true) {
    RecordWriter w(kW, kH);
    w.Record(emrCreateBrushIndirect, {1, 0, 0x0000FF, 0}).Record(emrSelectObject, {1});
    w.Record(emrRectangle, {10, 10, 60, 60});
    add(w);
    return finish ? w.Finish() : w.Unfinished();
  };
  Bytes badSignature = withRecords([](RecordWriter&) {});
  badSignature[40] = 'E';
  badSignature[43] = ' ';
  // Where the header and the three records before the damage end.
  constexpr int kDamageAt = 108 + 24 + 12 + 24;
  const std::string endsThere = "Metafile records end at byte " + std::to_string(kDamageAt) + " of ";
  struct Case {
    const char* name;
    Bytes emf;
    bool converts;
    std::string message;
    std::uint32_t errorType;  // category bits of a failure
  } cases[] = {
      {"record past the end", withRecords([](RecordWriter& w) { w.RawRecord(emrRectangle, 4096, {1, 2, 3, 4}); }),
       true, endsThere},
      {"zero record size", withRecords([](RecordWriter& w) { w.RawRecord(emrRectangle, 0, {1, 2, 3, 4}); }), true,
       endsThere},
      {"no end-of-file record", withRecords([](RecordWriter& w) { w.Record(emrRectangle, {1, 2, 3, 4}); }, false),
       true, "Metafile records end at byte " + std::to_string(kDamageAt + 24) + " of "},
      {"signature in the wrong order", badSignature, false, "Unknown metafile format!", 0x08000000},
      {"shorter than a header", Bytes(30, 1), false, "Unknown metafile format!", 0x08000000},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Converted r = Convert("hostile", c.emf, kW, kH);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.insert, c.converts ? 1 : 0) << c.name;
    if (c.converts) {
      EXPECT_EQ(r.errorType, 0u) << c.name << ": " << r.error;
      EXPECT_NE(r.log.find(c.message), std::string::npos) << c.name << ": " << r.log;
    } else {
      EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
      EXPECT_EQ(r.errorType, c.errorType) << c.name;
    }
    EXPECT_TRUE(r.closed) << c.name;
    EXPECT_LT(seconds, 10) << c.name;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << c.name << ": " << qpdf;
    if (c.converts) {
      // The rectangle before the damage is there.
      SCOPED_TRACE(c.name);
      ExpectColor(Render(r.pdf), 35, 35, kRed);
    } else {
      // Nothing half-drawn stays on the page.
      EXPECT_EQ(Content(r.pdf).find(" cm\n"), std::string::npos) << c.name;
    }
  }
}

}  // namespace metafile_records_test

namespace metafile_records_test {

// mfClipRclBounds: nothing is drawn outside the picture's bounds (here the
// top-left quarter of its frame, which mfUseRclFrame keeps as the frame).
TEST(MetafileRecords, ClipToBoundsFlag) {
  RecordWriter w(kW, kH);
  RedBrush(w).Record(emrRectangle, {0, 0, kW, kH});
  Bytes emf = w.Finish();
  const std::uint32_t right = kW / 2, bottom = kH / 2;
  std::memcpy(emf.data() + 16, &right, 4);
  std::memcpy(emf.data() + 20, &bottom, 4);
  for (const bool clip : {false, true}) {
    SCOPED_TRACE(clip);
    const Converted c = Convert(clip ? "clip-bounds" : "no-clip-bounds", emf, kW, kH, 0x20000 | (clip ? 0x1000000 : 0));
    ASSERT_EQ(c.insert, 1) << c.error;
    const rendered_page::Raster page = Render(c.pdf);
    ExpectColor(page, 50, 50, kRed);
    ExpectColor(page, 250, 200, clip ? kWhite : kRed);
  }
}

}  // namespace metafile_records_test

namespace metafile_records_test {

// A record is read where the one before it ends, whatever its size: an
// odd size, or one smaller than the head, neither stops the drawing nor
// shifts the records after it. The header's own size, odd or not, says
// where the records start. In each case a line from (60, 10) to (90, 90)
// comes after the unusual record and must be drawn.
TEST(MetafileRecords, RecordsOfAnySizeAreReadWhereTheyEnd) {
  constexpr std::uint32_t emrMoveToEx = 27, emrLineTo = 54, emrSetBkMode = 18, emrCreatePen = 38,
                          emrCreatePalette = 49, emrSelectPalette = 48, emrEOF = 14;
  const Bytes secondLine = LeWords({emrMoveToEx, 16, 60, 10, emrLineTo, 16, 90, 90});
  const Bytes eof = LeWords({emrEOF, 20, 0, 16, 20});
  // The header, a line from (10, 10) to (50, 50), then the case's bytes
  // and the end-of-file record.
  auto build = [&](const Bytes& unusual) {
    RecordWriter w(kW, kH);
    w.Record(emrMoveToEx, {10, 10}).Record(emrLineTo, {50, 50});
    return Joined(Joined(w.Unfinished(), unusual), eof);
  };
  Bytes bkMode14 = LeWords({emrSetBkMode, 14, 1});
  bkMode14.resize(14);
  // A record of size 4 (type 0x99): its size field is the type of the
  // next record, an EMR_POLYLINE of the same line.
  const Bytes size4 = LeWords({0x99, 4, 28 + 16, 0, 0, 100, 100, 2, 60, 10, 90, 90});
  // A palette of three entries that its 27 bytes cannot hold is not
  // selected; a pen of system colour 1 draws the line.
  Bytes palette27 = LeWords({emrCreatePalette, 27, 2, 0x300 | (3u << 16), 0xFF00, 0xFF00, 0xFF00});
  palette27.resize(27);
  palette27 = Joined(palette27, LeWords({emrSelectPalette, 12, 2, emrCreatePen, 28, 1, 0, 1, 0, 0x01000001u,
                                         emrSelectObject, 12, 1}));
  // A header record of 110 bytes: the records start after them.
  RecordWriter h(kW, kH);
  Bytes header110 = h.Unfinished();
  header110.resize(110);
  header110[4] = 110;
  header110 = Joined(Joined(header110, LeWords({emrMoveToEx, 16, 10, 10, emrLineTo, 16, 50, 50})), secondLine);
  const struct {
    const char* name;
    Bytes emf;
    const char* drawn;
  } cases[] = {
      {"size 14", build(Joined(bkMode14, secondLine)), "10 10 m 50 50 l 60 10 m 90 90 l S"},
      {"size 4", build(size4), "60 10 m 90 90 l S"},
      {"palette of size 27", build(Joined(palette27, secondLine)), ".50196 0 0 RG"},
      {"header of 110 bytes", Joined(header110, eof), "10 10 m 50 50 l 60 10 m 90 90 l S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = Convert("any-size", c.emf, kW, kH);
    ASSERT_EQ(r.insert, 1) << r.error;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
    const std::string stream = PageStream(r.pdf);
    EXPECT_NE(stream.find(c.drawn), std::string::npos) << stream;
    EXPECT_NE(stream.find("90 90 l"), std::string::npos) << stream;
  }
}

// The hatch spacing is the caller's, however wide: a horizontal hatch
// repeats every 16 spacings.
TEST(MetafileRecords, PatternDistanceIsTheCallers) {
  RecordWriter w(kW, kH);
  w.Record(emrCreateBrushIndirect, {1, 2, 0x0000FF, 0}).Record(emrSelectObject, {1}).Record(emrRectangle, {10, 10, 60, 60});
  const Converted r = Convert("pattern-distance", w.Finish(), kW, kH, 0, 0, -1, nullptr, true, 2000);
  ASSERT_EQ(r.insert, 1) << r.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(r.pdf, &qpdf)) << qpdf;
  const std::string content = Content(r.pdf);
  EXPECT_NE(content.find("/XStep 32000"), std::string::npos) << content;
}

// A region, bitmap or text record whose arrays, bits or string do not fit
// the record draws nothing, and the records after it still draw.
TEST(MetafileRecords, RecordsWhoseDataDoNotFitAreIgnored) {
  constexpr std::uint32_t emrPaintRgn = 74, emrBitBlt = 76, emrStretchDIBits = 81, emrExtTextOutW = 84;
  const struct {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint32_t> params;
  } cases[] = {
      {"region-rectangles", emrPaintRgn, {0, 0, 100, 100, 48, 32, 1, 5, 80, 0, 0, 100, 100, 10, 10, 20, 20}},
      {"clip-region-rectangles", emrExtSelectClipRgn, {48, 5, 32, 1, 5, 80, 0, 0, 100, 100, 10, 10, 20, 20}},
      {"bitblt-bits", emrBitBlt, {0, 0, 0, 0, 10, 10, 2, 2, 0xCC0020, 0, 0, 0x3F800000u, 0, 0, 0x3F800000u, 0, 0,
                                  0, 0, 100, 40, 140, 4000, 40, 2, 2, 1u | (24u << 16), 0, 16, 0, 0, 0, 0, 0, 0,
                                  0, 0}},
      {"stretchdibits-size", emrStretchDIBits, {0, 0, 0, 0, 0, 0, 0, 0, 4, 2, 80, 40, 120, 8, 0, 0xCC0020, 10, 10,
                                                40, 100000, 100000, 1 | (24u << 16), 0, 0, 0, 0, 0, 0, 0, 0}},
      {"text-string", emrExtTextOutW, {0, 0, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 1, 0,
                                       0, 10, 10, 50, 76, 0, 0, 0, static_cast<std::uint32_t>(-1),
                                       static_cast<std::uint32_t>(-1), 0, 'A' | ('B' << 16)}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    RecordWriter w(kW, kH);
    w.Record(t.type, t.params);
    RedBrush(w).Record(emrRectangle, {200, 100, 300, 200});
    const Converted c = Convert(std::string("unfit-") + t.name, w.Finish(), kW, kH);
    ASSERT_EQ(c.insert, 1) << c.error;
    EXPECT_EQ(c.log.find("Metafile records end"), std::string::npos) << c.log;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
    const rendered_page::Raster page = Render(c.pdf);
    ExpectColor(page, 250, 150, kRed);
    ExpectColor(page, 15, 15, kWhite);
  }
}

}  // namespace metafile_records_test
