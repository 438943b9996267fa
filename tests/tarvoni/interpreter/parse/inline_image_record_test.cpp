// Image records of inline images report the colour space their dictionary
// names: device spaces by name, spaces of the page's resources with their
// objects, and indexed spaces (resources or in place) with their lookup
// tables in the base's device model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/images/pdf_image.h"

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
  std::int32_t NumComponents;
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
      {"ICC-based resource", names[0], 3, T::esICCBased, 3, 0, "", 0},
      {"CalRGB resource", names[1], 3, T::esCalRGB, 3, 1, "", 0},
      {"Lab resource", names[2], 3, T::esLab, 3, 2, "", 0},
      {"Separation resource", names[3], 1, T::esSeparation, 1, 3, "", 0},
      {"DeviceN resource", names[4], 2, T::esDeviceN, 2, 4, "", 0},
      {"Indexed resource over RGB", names[5], 1, T::esDeviceRGB, 1, -1, "FF00000080FF", 0},
      {"Indexed in place over RGB", "[/I /RGB 1 <FF0000 00FF00>]", 1, T::esDeviceRGB, 1, -1, "FF000000FF00", 0},
      {"Indexed in place over CMYK, a literal lookup", "[/Indexed /DeviceCMYK 0 (\\000\\377\\000a)]", 1,
       T::esDeviceCMYK, 1, -1, "00FF0061", 0},
      // sRGB entries convert to (almost) themselves.
      {"Indexed in place over an ICC-based resource", "[/I " + names[0] + " 1 <FF0000 2080C0>]", 1, T::esDeviceRGB, 1,
       -1, "FF00002080C0", 2},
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
    EXPECT_EQ(r.NumComponents, c.NumComponents);
    EXPECT_EQ(r.BitsPerPixel, 8 * c.NumComponents);
    EXPECT_EQ(r.ScanLineLength, 2 * c.NumComponents);
    EXPECT_EQ(r.ColorSpaceObj, c.SpaceHandle >= 0 ? seen.FillSpaces[static_cast<std::size_t>(c.SpaceHandle)] : nullptr);
    EXPECT_NE(r.ColorSpaceObj == nullptr, c.SpaceHandle >= 0);
    const std::string table = Hex(seen.Tables[i]);
    ASSERT_EQ(table.size(), c.Table.size()) << table;
    EXPECT_EQ(r.ColorCount, static_cast<std::int32_t>(c.Table.size() / 2 / (c.Kind == T::esDeviceCMYK ? 4 : 3)));
    for (std::size_t b = 0; b + 1 < table.size(); b += 2)
      EXPECT_LE(std::abs(std::stoi(table.substr(b, 2), nullptr, 16) - std::stoi(c.Table.substr(b, 2), nullptr, 16)),
                c.Tolerance)
          << table;
    // The samples as the dictionary gives them.
    const std::string& samples = seen.Samples[i];
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(2 * c.Components));
    EXPECT_EQ(samples[static_cast<std::size_t>(c.Components)], 1);
  }
  T::DeletePDF(pdf);
}

} // namespace inline_image_record_test
