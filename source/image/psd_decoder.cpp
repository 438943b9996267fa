/*
 * Turns the merged image of a Photoshop file into interleaved pixels. Decode rereads the 26-byte
 * header itself, so it does not depend on an earlier ReadHeader, then walks the sections in file
 * order: mode data, image resources, layer data, compression code, planes. The planes are unpacked
 * into one zeroed block, which is either handed over as it is or woven pixel by pixel into a
 * second one. Spot planes are chosen before the output size is fixed, and their list stays with
 * the decoder until TakeSpotColors passes it on.
 */
#include "image/psd_decoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "image/image_errors.h"

namespace DOCDRV {

namespace {

std::uint32_t BE16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
std::uint32_t BE32(const std::uint8_t* p) {
  // Each byte is widened before the shift: a first byte of 0x80 or more, shifted by 24 as a signed
  // int, would not fit.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Blocks come from calloc, so they must go back through free, not delete.
struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeDeleter>;

// The 26-byte file header.
struct TPSDHeader {
  std::uint32_t Channels, Height, Width, Depth, Mode;
};

// Leaves the cursor at byte 26, where Decode goes on with the length of the mode data.
std::int32_t ReadFileHeader(CByteSource& s, TPSDHeader& h) {
  s.Seek(0);
  std::uint8_t b[26];
  // The first 6 bytes are read alone so that a short file of another kind is reported as
  // unsupported, not as damaged.
  if (s.Read(b, 6) <= 5) return ImgErr::ReadingImage;
  if (std::memcmp(b, "8BPS", 4) != 0 || b[4] != 0 || b[5] != 1) return ImgErr::UnsupportedFormat;
  if (s.Read(b + 6, 20) < 20) return ImgErr::ReadingImage;
  h.Channels = BE16(b + 12);
  h.Height = BE32(b + 14);
  h.Width = BE32(b + 18);
  h.Depth = BE16(b + 22);
  h.Mode = BE16(b + 24);
  return h.Channels ? 0 : ImgErr::ReadingImage;
}

// PackBits over all rows of all planes as one run.
void UnpackBits(CByteSource& s, std::uint8_t* out, std::size_t size) {
  std::size_t pos = 0;
  const std::uint8_t* in = s.Current();
  const std::size_t n = s.Remaining();
  std::size_t i = 0;
  while (pos < size && i < n) {
    // The control byte is signed: 0x02 copies the next 3 bytes, 0xFD (-3) repeats the next byte 4
    // times, and -128 does nothing.
    const auto h = static_cast<std::int8_t>(in[i++]);
    if (h >= 0) {
      std::size_t count = static_cast<std::size_t>(h) + 1;
      if (count > n - i) count = n - i;
      if (count > size - pos) count = size - pos;
      std::memcpy(out + pos, in + i, count);
      pos += count;
      // Steps over the full literal length, not the clamped one. On cut data this passes n, which
      // ends the loop.
      i += static_cast<std::size_t>(h) + 1;
    } else if (h != -128) {
      if (i >= n) break;
      std::size_t count = static_cast<std::size_t>(1 - h);
      if (count > size - pos) count = size - pos;
      std::memset(out + pos, in[i++], count);
      pos += count;
    }
  }
}

// Inflates the rest of the data into a block of exactly `size` bytes.
std::int32_t Inflate(CByteSource& s, std::uint8_t* out, std::size_t size, std::size_t& produced) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return ImgErr::OutOfMemory;
  z.next_in = const_cast<Bytef*>(s.Current());
  // zlib counts input in 32 bits, so longer data is capped. The output size needs no cap because
  // Decode refuses more than 0x7FFFFFFF bytes.
  z.avail_in = static_cast<uInt>(s.Remaining() > 0x7FFFFFFF ? 0x7FFFFFFF : s.Remaining());
  z.next_out = out;
  z.avail_out = static_cast<uInt>(size);
  const int rc = inflate(&z, Z_FINISH);
  produced = size - z.avail_out;
  inflateEnd(&z);
  // Z_BUF_ERROR means the output is full or the input ended early. Both keep what was inflated;
  // damaged data is an error.
  if (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) return ImgErr::Decompressing;
  return 0;
}

// Clamps before the cast, since converting an out-of-range float to a byte is undefined. The
// fraction is cut off: 0.5 gives 127.
std::uint8_t LabChannelToByte(float v) {
  v *= 255.0f;
  return static_cast<std::uint8_t>(v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v));
}

void LabToRGB(std::uint8_t l, std::uint8_t a, std::uint8_t b, std::uint8_t* rgb) {
  // Lightness 0..255 becomes 0..100, and a and b are stored with 128 as neutral.
  const float L = l / 2.55f, A = static_cast<float>(a) - 128.0f, B = static_cast<float>(b) - 128.0f;
  float X, Y, Z;
  // Dark colours use a straight line instead of the cube. The two branches meet here: at L = 8, 8
  // / 903.3 and (24 / 116) cubed are both about 0.00886.
  if (L < 7.9996f) {
    Y = L / 903.3f;
    X = Y + A / 3893.5f;
    Z = Y - B / 1557.4f;
  } else {
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = fy + A / 500.0f, fz = fy - B / 200.0f;
    X = fx * fx * fx;
    Y = fy * fy * fy;
    Z = fz * fz * fz;
  }
  // The factors of each row add up to about 1, so a neutral colour, where X, Y and Z are equal,
  // comes out as a near-equal gray.
  rgb[0] = LabChannelToByte(2.998f * X - 1.458f * Y - 0.541f * Z);
  rgb[1] = LabChannelToByte(-0.952f * X + 1.893f * Y + 0.059f * Z);
  rgb[2] = LabChannelToByte(0.099f * X - 0.198f * Y + 1.099f * Z);
}

} // namespace

CPSDDecoder::~CPSDDecoder() { FreeSpotColors(m_SpotHead); }

void CPSDDecoder::TakeSpotColors(TSpotColor*& head) {
  if (!m_SpotHead) return;
  head = m_SpotHead;
  // Clearing both pointers keeps the destructor from freeing a list the caller now owns.
  m_SpotHead = m_SpotTail = nullptr;
}

std::int32_t CPSDDecoder::ReadSpotPlanes(const std::uint8_t* resources, std::size_t size, std::uint32_t extras,
                                         bool mergedAlpha, std::vector<std::uint32_t>& planes) {
  // The channel names and display information describe the extra channels
  // after the merged transparency, in order.
  std::vector<std::pair<const std::uint8_t*, std::size_t>> names;
  const std::uint8_t* display = nullptr;
  std::uint32_t displaySize = 0;
  // The first resource of each kind wins. The names and the display block are pointers into the
  // resource data, not copies.
  ForEachPhotoshopResource(resources, size, [&](std::uint32_t id, const std::uint8_t* d, std::uint32_t len) {
    if (id == kPSResourceChannelNames && names.empty()) {
      ForEachChannelName(d, len, [&](const std::uint8_t* name, std::size_t n) {
        names.emplace_back(name, n);
        return true;
      });
    } else if (id == kPSResourceDisplayInfo && !display) {
      display = d;
      displaySize = len;
    }
    return true;
  });
  const std::uint32_t first = mergedAlpha ? 1 : 0;
  // Names and display records both start after the merged transparency, so k indexes both, while
  // the plane number adds first. With 6 channels and merged transparency, k = 0 is plane 5.
  for (std::uint32_t k = 0; first + k < extras && k < names.size(); ++k) {
    // A record counts only if it lies wholly inside the block. Without a display resource, each
    // named channel is taken as a spot.
    const std::uint8_t* info = display && (k + 1) * kPSDisplayInfoSize <= displaySize
                                   ? display + k * kPSDisplayInfoSize
                                   : nullptr;
    // Channels shown as selections (alpha channels) hold no ink.
    if (display && (!info || info[12] != kPSDisplaySpotChannel)) continue;
    if (!AppendSpotColor(m_SpotHead, m_SpotTail, names[k].first, names[k].second)) return ImgErr::OutOfMemory;
    if (info) m_SpotTail->Color[0] = info[2], m_SpotTail->Color[1] = info[4], m_SpotTail->Color[2] = info[6];
    planes.push_back(4 + first + k);
  }
  return 0;
}

std::int32_t CPSDDecoder::ReadResolution(CByteSource&, std::int32_t, std::int32_t& x, std::int32_t& y) {
  x = y = 0;
  return 0;
}

std::int32_t CPSDDecoder::ReadHeader(CByteSource& s, std::int32_t) {
  TPSDHeader h;
  std::int32_t rc = ReadFileHeader(s, h);
  if (rc < 0) return rc;
  if (h.Mode == 5 || h.Mode == 6 || h.Mode > 9) return ImgErr::UnsupportedFormat;
  m_Width = h.Width;
  m_Height = h.Height;
  // This is the depth of the file, not of the decoded pixels: 16-bit RGB gives 48 here and 24
  // after Decode.
  m_BitsPerPixel = static_cast<std::uint16_t>(h.Depth * h.Channels);
  return m_Width && m_Height && m_BitsPerPixel ? 0 : ImgErr::ReadingImage;
}

std::int32_t CPSDDecoder::Decode(CByteSource& s, std::int32_t) {
  TPSDHeader h;
  std::int32_t rc = ReadFileHeader(s, h);
  if (rc < 0) return rc;
  if (h.Width < 1 || h.Width > 30000 || h.Height < 1 || h.Height > 30000) return ImgErr::ReadingImage;
  std::uint8_t b4[4];
  if (s.Read(b4, 4) < 4) return ImgErr::ReadingImage;
  const std::uint32_t modeDataLength = BE32(b4);
  if (h.Mode > 9) return ImgErr::UnsupportedFormat;
  m_Width = h.Width;
  m_Height = h.Height;
  const std::uint64_t w = h.Width, ht = h.Height;
  const bool depthOk = h.Depth == 8 || h.Depth == 16;
  std::uint32_t out = 0;  // output channels; 0 for bitmap mode
  // One row of all planes together: 3 channels of 16 bits at width 100 take 600 bytes.
  std::uint64_t rowBytes = h.Channels * w * h.Depth / 8;
  bool lab = false;
  switch (h.Mode) {
    case 0:
      if (h.Depth != 1 || h.Channels != 1) return ImgErr::UnsupportedFormat;
      // Bitmap rows are padded to whole bytes: width 10 takes 2.
      rowBytes = (w + 7) / 8;
      m_MinIsWhite = true;
      break;
    case 1:
    case 8:
      if (!depthOk) return ImgErr::UnsupportedFormat;
      out = h.Channels == 3 ? 3 : 1;
      break;
    case 2:
      if (h.Depth != 8) return ImgErr::UnsupportedFormat;
      out = 1;
      break;
    case 3:
      if (!depthOk || h.Channels < 3) return ImgErr::UnsupportedFormat;
      out = 3;
      break;
    case 4:
      if (!depthOk || h.Channels < 4) return ImgErr::UnsupportedFormat;
      out = 4;
      m_CMYK = true;
      break;
    case 7:
      if (!depthOk) return ImgErr::UnsupportedFormat;
      // Two planes (no CMYK) are shown as gray from the first.
      out = h.Channels >= 4 ? 4 : (h.Channels == 3 ? 3 : 1);
      break;
    case 9:
      if (h.Depth != 8 || h.Channels < 3) return ImgErr::UnsupportedFormat;
      out = 3;
      lab = true;
      break;
    default: return ImgErr::UnsupportedFormat;
  }
  if (h.Mode == 2) {
    if (modeDataLength < 3 || modeDataLength > 768) return ImgErr::ReadingImage;
    // The table holds all reds, then all greens, then all blues. 768 bytes give 256 entries, and
    // the check above keeps the read inside tables.
    const std::uint32_t count = modeDataLength / 3;
    std::uint8_t tables[768];
    if (s.Read(tables, 3 * count) < 3 * count) return ImgErr::ReadingImage;
    m_Palette = static_cast<std::uint8_t*>(std::malloc(3 * count));
    if (!m_Palette) return ImgErr::OutOfMemory;
    for (std::uint32_t i = 0; i < count; ++i) {
      m_Palette[3 * i] = tables[i];
      m_Palette[3 * i + 1] = tables[count + i];
      m_Palette[3 * i + 2] = tables[2 * count + i];
    }
    m_PaletteCount = count;
  }
  // An absolute position, because only the palette case has read any of the mode data.
  s.Seek(26 + 4 + static_cast<std::size_t>(modeDataLength));
  // Spot channels of a CMYK document: the planes after the four inks that
  // its image resources name and show as spot colours.
  const bool spots = ReadSpotChannels && h.Mode == 4 && h.Channels > 4;
  const std::uint8_t* resources = nullptr;
  std::size_t resourcesSize = 0;
  bool mergedAlpha = false;
  for (int section = 0; section < 2; ++section) {
    if (s.Read(b4, 4) < 4) return ImgErr::ReadingImage;
    const std::uint32_t len = BE32(b4);
    const std::size_t start = s.Tell();
    // A length that runs past the end of the file is cut to the bytes present, so the resource
    // parser stays inside the data.
    const std::size_t kept = len < s.Remaining() ? len : s.Remaining();
    if (spots && section == 0) {
      resources = s.Current();
      resourcesSize = kept;
    } else if (spots && kept >= 6) {
      // A negative layer count says the first extra plane is the merged
      // image's transparency.
      const std::uint8_t* layers = s.Current();
      // The layer count follows a 4-byte length and is a signed 16-bit number, so its sign is the
      // top bit of byte 4.
      mergedAlpha = BE32(layers) >= 2 && (layers[4] & 0x80) != 0;
    }
    if (len) s.Seek(start + len);
  }
  std::vector<std::uint32_t> spotPlanes;
  if (spots) {
    rc = ReadSpotPlanes(resources, resourcesSize, h.Channels - 4, mergedAlpha, spotPlanes);
    if (rc < 0) return rc;
    out += static_cast<std::uint32_t>(spotPlanes.size());
  }
  std::uint8_t c2[2];
  if (s.Read(c2, 2) < 2) return ImgErr::ReadingImage;
  const std::uint32_t compression = BE16(c2);

  const std::uint64_t dataSize = rowBytes * ht;
  // What the compressed data can hold at most: 128 bytes a PackBits byte,
  // about 1032 an inflated byte.
  const std::uint64_t remaining = s.Remaining();
  const std::uint64_t reach = compression == 0 ? remaining : remaining * (compression == 1 ? 128 : 1100);
  // Checked before allocating, so a tiny file cannot claim a huge image.
  if (dataSize == 0 || dataSize > reach || dataSize > 0x7FFFFFFF) return ImgErr::ReadingImage;
  // Zeroed, because compressed data that ends early leaves the rest of the block unwritten.
  Block work(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(dataSize), 1)));
  if (!work) return ImgErr::OutOfMemory;
  std::size_t size = static_cast<std::size_t>(dataSize);
  switch (compression) {
    case 0:
      if (s.Read(work.get(), static_cast<std::uint32_t>(size)) < size) return ImgErr::ReadingImage;
      break;
    case 1:
      // Skips the table of 2-byte packed row lengths, one per row and channel: 100 rows of 3
      // channels take 600 bytes. Unpacking as one run does not need them.
      s.Seek(s.Tell() + static_cast<std::size_t>(ht * h.Channels * 2));
      UnpackBits(s, work.get(), size);
      break;
    case 2: {
      std::size_t produced = 0;
      rc = Inflate(s, work.get(), size, produced);
      if (rc < 0) return rc;
      break;
    }
    default: return ImgErr::UnsupportedFormat;
  }

  // Gray with a second channel or 16-bit samples has longer rows than w and takes the loop below,
  // which keeps only the first plane's high bytes.
  if (out == 0 || (out == 1 && rowBytes == w)) {
    // One plane that is already the pixel layout.
    m_Pixels = work.release();
    m_PixelSize = static_cast<std::uint32_t>(size);
    m_Stride = static_cast<std::int32_t>(rowBytes);
    m_BitsPerPixel = out == 0 ? 1 : 8;
    return 0;
  }
  // out never exceeds h.Channels, so this image is no larger than dataSize and its size fits 32
  // bits.
  const std::uint64_t stride = out * w;
  m_Pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(stride * ht)));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  m_PixelSize = static_cast<std::uint32_t>(stride * ht);
  m_Stride = static_cast<std::int32_t>(stride);
  m_BitsPerPixel = static_cast<std::uint16_t>(8 * out);
  const std::size_t bytes = h.Depth / 8;  // the high byte comes first
  const std::size_t plane = static_cast<std::size_t>(w * ht) * bytes;
  const std::uint8_t* src = work.get();
  const std::size_t pixels = static_cast<std::size_t>(w * ht);
  for (std::size_t p = 0; p < pixels; ++p) {
    std::uint8_t* d = m_Pixels + p * out;
    if (lab) {
      LabToRGB(src[p], src[plane + p], src[2 * plane + p], d);
    } else if (h.Mode == 4) {
      // Photoshop keeps the planes of a CMYK document as 255 minus the ink;
      // pixels carry the ink (and the spots their ink after the four).
      for (std::uint32_t c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>(255 - src[c * plane + p * bytes]);
      for (std::size_t k = 0; k < spotPlanes.size(); ++k)
        d[4 + k] = static_cast<std::uint8_t>(255 - src[spotPlanes[k] * plane + p * bytes]);
    } else {
      for (std::uint32_t c = 0; c < out; ++c) d[c] = src[c * plane + p * bytes];
    }
  }
  return 0;
}

} // namespace DOCDRV
