// The colour space an image file brings with it (when the document keeps
// images in their own colour spaces): its ICC profile, the Lab values of a
// TIFF, and the spot channels of a CMYK TIFF or Photoshop document, stored
// as a DeviceN image whose tint transform mixes the spots into CMYK.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "image/image_errors.h"
#include "image/psd_decoder.h"
#include "image/tiff_codec.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_icc_header.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {

// Settles the colour space of an image from what its decoder found in the file. TakeFileColorSpace
// collects the spot channels, then tries Lab samples, the embedded profile and at last the device
// space that fits the pixel layout, and keeps the answer in ColorSpace, ColorSpaceKind and
// ICCHandle. StoreCMYKSpots reads those fields and SpotChannels, so it has to run afterwards; it
// makes a separation of each spot and a DeviceN image of the whole, with BuildSpotFunction writing
// the tint transform. Results below zero are errors, but a profile that fails without a fatal one
// only sends the image on to a device space.
bool IsFatal(std::int32_t code) noexcept {
  // Error codes are negative and carry the fatal flag as a bit of their magnitude. The sign is
  // removed in 64 bits because the lowest 32-bit value has no positive counterpart.
  return (static_cast<std::uint32_t>(-static_cast<std::int64_t>(code)) & DOCDRV::E_FATAL_ERROR) != 0;
}

} // namespace

// The channels are chained through Next, so the head goes to FreeSpotColors and not to a plain
// delete.
void CPDFImage::TSpotChannelsDeleter::operator()(DOCDRV::TSpotColor* head) const noexcept {
  DOCDRV::FreeSpotColors(head);
}

std::int32_t CPDFImage::TakeFileColorSpace(bool useFileSpace) {
  auto* tiff = dynamic_cast<DOCDRV::CTIFDecoder*>(Decoder.get());
  auto* psd = dynamic_cast<DOCDRV::CPSDDecoder*>(Decoder.get());
  if ((tiff || psd) && useFileSpace) {
    DOCDRV::TSpotColor* spots = nullptr;
    if (tiff) tiff->TakeSpotColors(spots);
    if (psd) psd->TakeSpotColors(spots);
    SpotChannels.reset(spots);
    // With the flag left set, the early return for encoded data further down would skip the choice
    // by pixel layout.
    if (SpotChannels) Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfEncoded);
  }
  const bool ignoreProfile = (Document.GetGStateFlags() & gfIgnoreICCProfiles) != 0;
  const bool profile = !ignoreProfile && Decoder->HasICCProfile();
  if (tiff && tiff->ColorKind == DOCDRV::kTIFFColorKindLab && ColorSpaceKind != esLab) {
    if (useFileSpace) {
      if (!profile) {
        // The file's own Lab values in a Lab space of their range.
        const float white[3] = {0.9642f, 1.0f, 0.8249f};
        const float range[4] = {float(tiff->LabRange[0]), float(tiff->LabRange[1]), float(tiff->LabRange[2]),
                                float(tiff->LabRange[3])};
        CLabColorSpace* lab = Document.FindOrCreateLabSpace(white, range);
        if (!lab) return ImgErr::OutOfMemory;
        ColorSpace = lab;
        ColorSpaceKind = esLab;
        return 0;
      }
    } else if (ColorSpaceKind == esICCBased) {
      // An ICC space chosen by the caller suits Lab samples only if its alternate is Lab too; the
      // samples then stay unconverted.
      auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
      if (!space || space->GetAlternateType() != esLab) return ImgErr::InvalidColorSpace;
      return 0;
    } else {
      ConvertLabToRGB(tiff->LabRange);
      return 0;
    }
  } else if (!tiff && ColorSpaceKind == esLab) {
    // Only a TIFF file says its samples are Lab values.
    return ImgErr::InvalidColorSpace;
  }
  if (!useFileSpace) return 0;
  if (profile) {
    const DOCDRV::CMemorySink& bytes = Decoder->GetICCProfile();
    DOCDRV::CStream stream;
    stream.AttachBuffer(const_cast<std::uint8_t*>(bytes.GetBuffer()), bytes.GetSize());
    CICCHeader header;
    std::int32_t handle = header.Read(stream);
    if (handle >= 0) handle = Document.CreateICCSpaceFromStream(stream, header);
    // By now handle is the index of the new space, or the error of the step that failed.
    if (handle >= 0) {
      ICCHandle = handle;
      ColorSpace = Document.ColorSpaces().At(handle);
      ColorSpaceKind = esICCBased;
      return 0;
    }
    if (IsFatal(handle)) return handle;
  }
  if (ColorSpaceKind == esLab || (Flags & DOCDRV::imfEncoded)) return 0;
  // The layout decides the device space.
  const std::uint16_t bpp = GetBitsPerPixel();
  // Kinds 0, 1 and 2 are DeviceRGB, DeviceCMYK and DeviceGray. Palette images count as RGB, and 32
  // bits reach the last branch as CMYK.
  if (bpp == 1) ColorSpaceKind = 2;
  else if (bpp == 2 || bpp == 4) ColorSpaceKind = Pixels.Palette ? 0 : 2;
  else if (bpp == 8) ColorSpaceKind = IsGrayImage() ? 2 : 0;
  else if (bpp == 16 || bpp == 24) ColorSpaceKind = 0;
  else ColorSpaceKind = 1;
  return 0;
}

// Writes a PostScript calculator function with one input per matrix row and four outputs. Each
// input pushes one term per output, even a zero one, so the next input is again n - 1 + k deep.
// With five inputs Cyan is fetched by "4 index"; once its term is pushed, Magenta has moved from
// depth 3 to 4. The matrix must not be empty.
std::string CPDFImage::BuildSpotFunction(const std::vector<std::array<double, 4>>& matrix) {
  const std::size_t n = matrix.size();
  std::string text = "{";
  char term[64];
  for (std::size_t k = 0; k < 4; ++k) {
    const unsigned long index = static_cast<unsigned long>(n - 1 + k);
    for (std::size_t j = 0; j < n; ++j) {
      const double m = matrix[j][k];
      if (m == 0) std::snprintf(term, sizeof(term), "0 ");
      else if (m == 1) std::snprintf(term, sizeof(term), "%lu index ", index);
      else std::snprintf(term, sizeof(term), "%lu index %.2f mul ", index, m);
      text += term;
    }
    for (std::size_t j = 1; j < n; ++j) text += "add ";
  }
  // The stack now holds n inputs below 4 results. For n = 5, "9 4 roll" moves the results to the
  // bottom and five pops drop the inputs.
  std::snprintf(term, sizeof(term), "%lu 4 roll", static_cast<unsigned long>(n + 4));
  text += term;
  for (std::size_t j = 0; j < n; ++j) text += " pop";
  return text + "}";
}

std::int32_t CPDFImage::StoreCMYKSpots() {
  // The process colorants over DeviceCMYK, or over the file's ICC space.
  std::int32_t alternate = esDeviceCMYK, alternateHandle = -1;
  if (ColorSpaceKind == esICCBased) {
    auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
    if (!space || space->GetNumComponents() != 4) return ImgErr::UnsupportedDepth;
    alternate = esICCBased;
    alternateHandle = ICCHandle;
  }
  std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black"};
  std::vector<std::array<double, 4>> matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::vector<std::int32_t> separations;
  for (const DOCDRV::TSpotColor* spot = SpotChannels.get(); spot; spot = spot->Next) {
    std::uint8_t cmyk[4];
    ColorConv::RGBToCMYK(nullptr, nullptr, spot->Color, cmyk);
    matrix.push_back({cmyk[0] / 255.0, cmyk[1] / 255.0, cmyk[2] / 255.0, cmyk[3] / 255.0});
    names.emplace_back(spot->Name ? spot->Name : "");
    // Cyan takes the highest byte: 16, 32, 48, 64 pack to 0x10203040.
    const std::uint32_t value = (std::uint32_t(cmyk[0]) << 24) | (std::uint32_t(cmyk[1]) << 16) |
                                (std::uint32_t(cmyk[2]) << 8) | cmyk[3];
    const std::int32_t handle = Document.CreateSeparationCS(names.back().c_str(), alternate, alternateHandle, value);
    if (handle < 0) return handle;
    separations.push_back(handle);
  }
  // Two spots need six components per pixel, and palette indexes cannot stand for colorant
  // amounts.
  if (Pixels.ComponentCount != names.size() || Pixels.Palette) return ImgErr::InvalidColorSpace;
  // The pointers refer into names, which must not change from here on.
  std::vector<const char*> all, spots;
  for (const std::string& name : names) all.push_back(name.c_str());
  spots.assign(all.begin() + 4, all.end());
  const std::string function = BuildSpotFunction(matrix);
  const std::int32_t deviceN = Document.CreateDeviceNColorSpace(
      all.data(), static_cast<std::uint32_t>(all.size()), function.c_str(), alternate, alternateHandle);
  if (deviceN < 0) return deviceN;
  const std::int32_t rc = Document.AddDeviceNSeparations(static_cast<std::uint32_t>(deviceN), spots.data(),
                                                         separations.data(),
                                                         static_cast<std::uint32_t>(separations.size()));
  if (rc < 0) return rc;
  ColorSpace = Document.ColorSpaces().At(deviceN);
  ColorSpaceKind = esDeviceN;
  Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfDownscale);
  return StoreDeviceN();
}

} // namespace Tarvoni
