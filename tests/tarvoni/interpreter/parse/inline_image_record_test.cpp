// Image records of inline images report the colour space their dictionary
// names: device spaces by name, spaces of the page's resources with their
// objects, and indexed spaces (resources or in place) with their lookup
// tables in the base's device model. Their samples come as image objects'
// records give them under the same flags: in device colours, turned by a
// decode array, converted as the flags ask.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <regex>
#include <utility>
#include <cmath>
#include <string>
#include <vector>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/api/engine_test_util.h"
#include "rendered_page.h"

namespace inline_image_record_test {

namespace {

namespace T = Tarvoni;
constexpr std::int32_t fmFill = 3;

// What the callbacks saw: each image record with a copy of its table, and
// the colour-space object of each fill colour.
struct TSeen {
  std::vector<T::TPDFImage> Images;
  std::vector<std::string> Tables;
  std::vector<std::string> Samples;  // records point into the parser's buffers only during the call
  std::vector<const void*> FillSpaces;
};

TSeen& Seen(const void* data) { return *static_cast<TSeen*>(const_cast<void*>(data)); }

std::string Content(T::IPDF* pdf) {
  const char* data = nullptr;
  const std::int32_t n = T::GetContent(pdf, &data);
  return n > 0 && data ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// The resource name the last fill colour space of the content took.
std::string LastSpaceName(const std::string& content) {
  static const std::regex kSpace("(/[A-Za-z0-9]+) cs");
  std::string name;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), kSpace); it != std::sregex_iterator(); ++it)
    name = (*it)[1].str();
  return name;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof(b), "%02X", c);
    out += b;
  }
  return out;
}

struct TCase {
  const char* What;
  std::string ColorSpace;  // the value of /CS
  std::int32_t Components; // samples per pixel
  std::int32_t Kind;       // the record's ColorSpace
  std::int32_t SampleComponents;  // components of the samples handed out
  std::int32_t SpaceHandle;  // the space whose object the record names, -1 none
  std::string Table;         // the record's lookup table, as hexadecimal bytes
  int Tolerance;             // largest difference of a table byte
};

} // namespace

TEST(InlineImageRecords, ReportTheSpaceTheirDictionaryNames) {
  T::IPDF* pdf = T::NewPDF();
  ASSERT_EQ(T::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(T::Append(pdf), 1);
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  const float gamma[3] = {2.2f, 2.2f, 2.2f};
  const char* inks[] = {"Leaf", "Sky"};
  const std::uint8_t palette[] = {255, 0, 0, 0, 128, 255};
  const std::int32_t icc = T::CreateICCBasedColorSpaceA(pdf, "/usr/share/color/icc/sRGB.icc");
  const std::int32_t calRGB = T::CreateCIEColorSpace(pdf, T::esCalRGB, white, nullptr, gamma, nullptr);
  const std::int32_t lab = T::CreateCIEColorSpace(pdf, T::esLab, white, nullptr, nullptr, nullptr);
  const std::int32_t berry = T::CreateSeparationCS(pdf, "Berry", T::esDeviceRGB, -1, 0x00B01060u);
  const std::int32_t leafSky = T::CreateDeviceNColorSpace(pdf, inks, 2, "{ 1 index 1 exch sub }", T::esDeviceRGB, -1);
  const std::int32_t indexed = T::CreateIndexedColorSpace(pdf, T::esDeviceRGB, -1, palette, 2);
  const std::int32_t handles[] = {icc, calRGB, lab, berry, leafSky, indexed};
  // Each space filled once, so that the page's resources name it.
  std::string names[6];
  for (int i = 0; i < 6; ++i) {
    ASSERT_GE(handles[i], 0) << i << " " << T::GetErrorMessage(pdf);
    ASSERT_EQ(T::SetExtColorSpace(pdf, handles[i]), 1) << i;
    const std::uint8_t values[4] = {0, 0, 0, 0};
    ASSERT_EQ(T::SetFillColorEx(pdf, values, i == 4 ? 2 : (i == 3 || i == 5 ? 1 : 3)), 1) << i;
    ASSERT_EQ(T::Rectangle(pdf, 10.0 * i, 10, 5, 5, fmFill), 1) << i;
    names[i] = LastSpaceName(Content(pdf));
    ASSERT_FALSE(names[i].empty()) << Content(pdf);
  }
  const TCase cases[] = {
      {"DeviceGray", "/G", 1, T::esDeviceGray, 1, -1, "", 0},
      {"DeviceRGB", "/RGB", 3, T::esDeviceRGB, 3, -1, "", 0},
      {"DeviceCMYK in an array", "[/DeviceCMYK]", 4, T::esDeviceCMYK, 4, -1, "", 0},
      // Samples of spaces that are no device spaces come in the device
      // colours of their family (the alternate's for inks).
      {"ICC-based resource", names[0], 3, T::esDeviceRGB, 3, 0, "", 0},
      {"CalRGB resource", names[1], 3, T::esDeviceRGB, 3, 1, "", 0},
      {"Lab resource", names[2], 3, T::esDeviceRGB, 3, 2, "", 0},
      {"Separation resource", names[3], 1, T::esDeviceRGB, 3, 3, "", 0},
      {"DeviceN resource", names[4], 2, T::esDeviceRGB, 3, 4, "", 0},
      {"Indexed resource over RGB", names[5], 1, T::esDeviceRGB, 1, -1, "FF00000080FF", 0},
      {"Indexed in place over RGB", "[/I /RGB 1 <FF0000 00FF00>]", 1, T::esDeviceRGB, 1, -1, "FF000000FF00", 0},
      {"Indexed in place over CMYK, a literal lookup", "[/Indexed /DeviceCMYK 0 (\\000\\377\\000a)]", 1,
       T::esDeviceCMYK, 1, -1, "00FF0061", 0},
  };
  // Appended to the page's content.
  std::string content;
  for (const TCase& c : cases) {
    // Two pixels of samples, 8 bits each.
    content += "\nq 10 0 0 10 0 50 cm BI /W 2 /H 1 /BPC 8 /CS " + c.ColorSpace + " /F /AHx ID " +
               std::string(static_cast<std::size_t>(2 * c.Components), '0') + "01" + std::string(2 * c.Components - 2, '0') +
               "> EI Q";
  }
  ASSERT_EQ(T::SetContent(pdf, content.c_str(), static_cast<std::int32_t>(content.size())), 1);

  T::TParseInterfaceOps ops{};
  ops.InsertImage = [](const void* d, T::TPDFImage* image) {
    Seen(d).Images.push_back(*image);
    const std::size_t bytes = image->ColorTable
                                  ? static_cast<std::size_t>(image->ColorCount) * (image->ColorSpace == T::esDeviceCMYK ? 4 : image->ColorSpace == T::esDeviceGray ? 1 : 3)
                                  : 0;
    Seen(d).Tables.emplace_back(reinterpret_cast<const char*>(image->ColorTable), bytes);
    Seen(d).Samples.emplace_back(static_cast<const char*>(image->Buffer), image->Buffer ? image->BufSize : 0);
    return 0;
  };
  ops.SetFillColor = [](const void* d, T::TParseObj, const double*, std::int32_t, std::int32_t, T::TParseObj space) {
    // One entry per space as the rectangles set them (cs and scn may both report).
    std::vector<const void*>& spaces = Seen(d).FillSpaces;
    if (space && (spaces.empty() || spaces.back() != space)) spaces.push_back(space);
  };
  TSeen seen;
  ASSERT_EQ(T::ParseContent(pdf, &seen, &ops, 0), 1) << T::GetErrorMessage(pdf);
  // The indexed space over DeviceRGB, like a device space, reports no object.
  ASSERT_EQ(seen.FillSpaces.size(), 5u);
  ASSERT_EQ(seen.Images.size(), sizeof(cases) / sizeof(cases[0]));
  for (std::size_t i = 0; i < seen.Images.size(); ++i) {
    const TCase& c = cases[i];
    const T::TPDFImage& r = seen.Images[i];
    SCOPED_TRACE(c.What);
    EXPECT_EQ(r.InlineImage, 1);
    EXPECT_EQ(r.ColorSpace, c.Kind);
    // NumComponents is the space's own count, whatever the samples became.
    EXPECT_EQ(r.NumComponents, c.Components);
    EXPECT_EQ(r.BitsPerPixel, 8 * c.SampleComponents);
    EXPECT_EQ(r.ScanLineLength, 2 * c.SampleComponents);
    EXPECT_EQ(r.ColorSpaceObj, c.SpaceHandle >= 0 ? seen.FillSpaces[static_cast<std::size_t>(c.SpaceHandle)] : nullptr);
    EXPECT_NE(r.ColorSpaceObj == nullptr, c.SpaceHandle >= 0);
    const std::string table = Hex(seen.Tables[i]);
    ASSERT_EQ(table.size(), c.Table.size()) << table;
    EXPECT_EQ(r.ColorCount, static_cast<std::int32_t>(c.Table.size() / 2 / (c.Kind == T::esDeviceCMYK ? 4 : 3)));
    for (std::size_t b = 0; b + 1 < table.size(); b += 2)
      EXPECT_LE(std::abs(std::stoi(table.substr(b, 2), nullptr, 16) - std::stoi(c.Table.substr(b, 2), nullptr, 16)),
                c.Tolerance)
          << table;
    // Device and indexed samples as the dictionary gives them; samples of
    // other spaces in the device colours of the space's own family.
    const std::string& samples = seen.Samples[i];
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(2 * c.SampleComponents));
    if (c.SpaceHandle < 0) {
      EXPECT_EQ(samples[static_cast<std::size_t>(c.Components)], 1);
    }
  }
  T::DeletePDF(pdf);
}

// The caller's flags convert the samples of inline images as they do those
// of image objects: each pixel of an inline image's record is the pixel of
// an image object's record of the same samples, and the colour poppler
// paints for it where the engine converts as poppler does (gray records
// its luminance).
TEST(InlineImageRecords, ConvertTheirSamplesAsTheFlagsAsk) {
  const std::string path = engineobj_test::TmpPath("inline_conversions.pdf");
  T::IPDF* pdf = T::NewPDF();
  ASSERT_EQ(T::CreateNewPDFA(pdf, path.c_str()), 1);
  T::SetCompressionFilter(pdf, 0);  // Flate: image objects keep the samples as given
  ASSERT_EQ(T::Append(pdf), 1);
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  const float gamma[3] = {2.2f, 2.2f, 2.2f};
  const std::int32_t calRGB = T::CreateCIEColorSpace(pdf, T::esCalRGB, white, nullptr, gamma, nullptr);
  const std::int32_t berry = T::CreateSeparationCS(pdf, "Berry", T::esDeviceRGB, -1, 0x00B01060u);
  std::string names[2];
  const std::int32_t handles[2] = {calRGB, berry};
  for (int i = 0; i < 2; ++i) {
    ASSERT_GE(handles[i], 0) << T::GetErrorMessage(pdf);
    ASSERT_EQ(T::SetExtColorSpace(pdf, handles[i]), 1);
    const std::uint8_t values[3] = {0, 0, 0};
    ASSERT_EQ(T::SetFillColorEx(pdf, values, i == 0 ? 3 : 1), 1);
    ASSERT_EQ(T::Rectangle(pdf, 10.0 * i, 10, 5, 5, fmFill), 1);
    names[i] = LastSpaceName(Content(pdf));
    ASSERT_FALSE(names[i].empty());
  }
  constexpr std::int32_t kNoObject = -1, kByHandle = 3;
  const struct {
    std::string Image;       // after /W 2 /H 1 /BPC 8
    std::string Samples;     // as hexadecimal text
    std::int32_t ObjectCS;   // the raw image's CS for an image object of the samples, kNoObject none
    std::int32_t Handle;     // its colour space handle (kByHandle)
    std::int32_t Components;
    bool AsPoppler;          // the engine converts as poppler does (no colour manager needed)
  } kCases[] = {
      {"/CS /G /D [1 0]", "00C0", kNoObject, -1, 1, true},
      {"/CS /CMYK", "00FF000000000080", T::esDeviceCMYK, -1, 4, false},
      {"/CS " + names[0], "2080C0FF0000", kByHandle, calRGB, 3, false},
      {"/CS " + names[1], "FF40", kNoObject, -1, 1, true},
      {"/CS [/I /RGB 1 <FF0000 0000FF>]", "0001", kNoObject, -1, 1, true},
  };
  // Two pixels each, drawn 50 points wide at y 700 to 750.
  std::string content;
  std::vector<std::int32_t> objects;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    content += "\nq 100 0 0 50 " + std::to_string(20 + 120 * i) + " 700 cm BI /W 2 /H 1 /BPC 8 " + c.Image +
               " /F /AHx ID " + c.Samples + "> EI Q";
    objects.push_back(-1);
    if (c.ObjectCS == kNoObject) continue;
    std::vector<std::uint8_t> bytes;
    for (std::size_t b = 0; b + 1 < c.Samples.size(); b += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(c.Samples.substr(b, 2), nullptr, 16)));
    T::TPDFRawImage raw{};
    raw.StructSize = sizeof(raw);
    raw.Buffer = bytes.data();
    raw.BufSize = static_cast<std::uint32_t>(bytes.size());
    raw.BitsPerComponent = 8;
    raw.NumComponents = c.Components;
    raw.CS = c.ObjectCS;
    raw.CSHandle = c.Handle;
    raw.Width = 2;
    raw.Height = 1;
    raw.Stride = 2 * c.Components;
    objects.back() = T::InsertRawImageEx(pdf, 20.0 * i, 200, 20, 10, &raw);
    ASSERT_GE(objects.back(), 0) << T::GetErrorMessage(pdf);
  }
  ASSERT_EQ(T::SetContent(pdf, content.c_str(), static_cast<std::int32_t>(content.size())), 1);
  T::TParseInterfaceOps ops{};
  ops.InsertImage = [](const void* d, T::TPDFImage* image) {
    if (!image->InlineImage) return 0;  // the image objects drawn for comparison
    Seen(d).Images.push_back(*image);
    Seen(d).Samples.emplace_back(static_cast<const char*>(image->Buffer), image->Buffer ? image->BufSize : 0);
    return 0;
  };
  TSeen rgb, gray;
  ASSERT_EQ(T::ParseContent(pdf, &rgb, &ops, T::pfConvImagesToRGB), 1) << T::GetErrorMessage(pdf);
  ASSERT_EQ(T::ParseContent(pdf, &gray, &ops, T::pfConvImagesToGray), 1) << T::GetErrorMessage(pdf);
  ASSERT_EQ(rgb.Images.size(), std::size(kCases));
  ASSERT_EQ(gray.Images.size(), std::size(kCases));
  // The records of the image objects.
  std::vector<std::string> objectRGB, objectGray;
  for (std::int32_t handle : objects) {
    for (auto [flags, out] : {std::pair{T::pfConvImagesToRGB, &objectRGB}, std::pair{T::pfConvImagesToGray, &objectGray}}) {
      T::TPDFImage r{};
      if (handle >= 0) {
        ASSERT_EQ(T::GetImageObj(pdf, static_cast<std::uint32_t>(handle), flags | T::pfDecomprAllImages, &r), 1);
      }
      out->emplace_back(static_cast<const char*>(r.Buffer), r.Buffer ? r.BufSize : 0);
    }
  }
  ASSERT_EQ(T::EndPage(pdf), 1);
  ASSERT_EQ(T::CloseFile(pdf), 1);
  T::DeletePDF(pdf);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  const rendered_page::Raster page = rendered_page::RenderFirstPageInBoth(path)[0].second;
  ASSERT_GT(page.width, 0);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    SCOPED_TRACE(c.Image);
    const T::TPDFImage& r = rgb.Images[i];
    EXPECT_EQ(r.ColorSpace, T::esDeviceRGB);
    EXPECT_EQ(r.BitsPerPixel, 24);
    EXPECT_EQ(r.ScanLineLength, 6);
    EXPECT_EQ(r.ColorTable, nullptr);
    EXPECT_EQ(gray.Images[i].ColorSpace, T::esDeviceGray);
    EXPECT_EQ(gray.Images[i].BitsPerPixel, 8);
    ASSERT_EQ(rgb.Samples[i].size(), 6u);
    ASSERT_EQ(gray.Samples[i].size(), 2u);
    if (objects[i] >= 0) {
      EXPECT_EQ(Hex(rgb.Samples[i]), Hex(objectRGB[i]));
      EXPECT_EQ(Hex(gray.Samples[i]), Hex(objectGray[i]));
    }
    if (!c.AsPoppler) continue;
    for (int x = 0; x < 2; ++x) {
      // The pixel's middle on the page, drawn at 72 dpi.
      const rendered_page::Rgb want = page.At(static_cast<int>(45 + 120 * i + 50 * x), 725);
      const auto byte = [](const std::string& b, std::size_t at) { return static_cast<int>(static_cast<unsigned char>(b[at])); };
      const rendered_page::Rgb got{byte(rgb.Samples[i], 3 * x), byte(rgb.Samples[i], 3 * x + 1),
                                   byte(rgb.Samples[i], 3 * x + 2)};
      EXPECT_TRUE(rendered_page::Near(got, want, 8)) << x << ": " << rendered_page::Str(got) << " poppler "
                                                      << rendered_page::Str(want);
      const double luminance = 0.299 * want.r + 0.587 * want.g + 0.114 * want.b;
      EXPECT_LE(std::abs(byte(gray.Samples[i], static_cast<std::size_t>(x)) - luminance), 10.0) << x;
    }
  }
}

} // namespace inline_image_record_test
