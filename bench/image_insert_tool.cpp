// Time and peak memory of inserting large images into a document written
// to memory: a 24-megapixel photo (JPEG coefficients copied, JPEG bytes
// copied, JPEG decoded and downscaled, raw rows stored with Flate) and an A4 page scanned at 300 dpi
// (1-bit fax TIFF stored as CCITT G4, 8-bit gray JPEG). Each case runs in a
// child process of its own so that its peak resident size is its own.
//
//   image_insert_tool            all cases
//   image_insert_tool CASE       one case (photo-jpeg, photo-bytes,
//                                photo-downscale, photo-raw, scan-fax,
//                                scan-gray)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/byte_sink.h"
#include "image/compression_filter.h"
#include "image/image_buffer.h"
#include "image/jpeg_codec.h"
#include "image/tiff_codec.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like RGB image: smooth gradients, soft shapes and sensor noise.
std::vector<std::uint8_t> Photo(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t seed = 7;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) & 15) - 8;
      const int dx = static_cast<int>(x % 700) - 350, dy = static_cast<int>(y % 500) - 250;
      const int blob = dx * dx + dy * dy < 40000 ? 60 : 0;
      std::uint8_t* q = &p[(static_cast<std::size_t>(y) * w + x) * 3];
      q[0] = static_cast<std::uint8_t>(std::min(255, std::max(0, static_cast<int>(x * 200 / w) + blob + noise)));
      q[1] = static_cast<std::uint8_t>(std::min(255, std::max(0, static_cast<int>(y * 180 / h) + 40 + noise)));
      q[2] = static_cast<std::uint8_t>(std::min(255, std::max(0, 160 - blob + noise)));
    }
  return p;
}

// A scanned text page: 1 bit a pixel, lines of "letters" on white.
std::vector<std::uint8_t> ScanPage(std::uint32_t w, std::uint32_t h, std::uint32_t& stride) {
  stride = (w + 7) / 8;
  std::vector<std::uint8_t> p(static_cast<std::size_t>(stride) * h, 0);
  std::uint32_t seed = 3;
  for (std::uint32_t line = 300; line + 40 < h - 300; line += 60)
    for (std::uint32_t x = 250; x + 30 < w - 250; x += 28) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 20) % 7 == 0) continue;  // a blank between words
      const std::uint32_t shape = seed >> 8;
      for (std::uint32_t y = 0; y < 36; ++y)
        for (std::uint32_t i = 0; i < 22; ++i)
          if (((shape >> ((y / 6) * 4 + i / 6)) & 1) || i < 3)
            p[static_cast<std::size_t>(line + y) * stride + (x + i) / 8] |= static_cast<std::uint8_t>(0x80 >> ((x + i) & 7));
    }
  return p;
}

std::vector<std::uint8_t> EncodeJPEG(std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h,
                                     std::uint16_t components) {
  DOCDRV::CImageBuffer buffer;
  std::uint8_t* data = pixels.data();
  std::uint32_t size = static_cast<std::uint32_t>(pixels.size());
  std::uint8_t* palette = nullptr;
  buffer.Attach(data, size, true, w, h, static_cast<std::int32_t>(w * components), 8, components, false, false, 0,
                palette, 0, false);
  DOCDRV::CMemorySink sink;
  DOCDRV::CJPGEncoder encoder(sink);
  if (encoder.EncodeImage(buffer, DOCDRV::cfJPEG, 1, 90) < 0) return {};
  return std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize());
}

std::vector<std::uint8_t> EncodeFaxTIFF(std::vector<std::uint8_t>& rows, std::uint32_t w, std::uint32_t h,
                                        std::uint32_t stride) {
  DOCDRV::CImageBuffer buffer;
  std::uint8_t* data = rows.data();
  std::uint32_t size = static_cast<std::uint32_t>(rows.size());
  std::uint8_t* palette = nullptr;
  buffer.Attach(data, size, true, w, h, static_cast<std::int32_t>(stride), 1, 1, false, false, 1, palette, 0,
                false);
  DOCDRV::CMemorySink sink;
  {
    DOCDRV::CTIFEncoder encoder(sink);
    if (encoder.EncodeImage(buffer, DOCDRV::cfCCITT4, 1, 0) < 0 || encoder.Finish() < 0) return {};
  }
  return std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize());
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Inserts the file from memory on an A4 page and writes the document to
// memory; the size of the PDF, or -1.
long InsertAndWrite(const std::vector<std::uint8_t>& file, bool downscale, bool bytes, double& seconds) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  // Without downscaling the image keeps its pixels (a JPEG its bytes).
  Tarvoni::SetSaveNewImageFormat(pdf, downscale);
  if (downscale) Tarvoni::SetResolution(pdf, 150);
  // JPEG bytes copied as they are instead of copying the coefficients.
  if (bytes) Tarvoni::SetGStateFlags(pdf, 64, false);
  Tarvoni::Append(pdf);
  const auto start = Clock::now();
  const std::int32_t handle = Tarvoni::InsertImageFromBuffer(pdf, 0, 0, 595, 0, file.data(),
                                                             static_cast<std::uint32_t>(file.size()), 1);
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::uint32_t size = 0;
  Tarvoni::GetBuffer(pdf, &size);
  Tarvoni::DeletePDF(pdf);
  return handle < 0 ? -1 : static_cast<long>(size);
}

constexpr std::uint32_t pw = 6000, ph = 4000;  // 24 megapixels
constexpr std::uint32_t sw = 2480, sh = 3508;  // A4 at 300 dpi

std::string InputPath(const std::string& name) { return "/tmp/image_insert_tool_" + name + ".bin"; }

// Makes the input of a case (done in a process of its own, so that the
// case's peak memory is not the generator's).
int MakeInput(const std::string& name) {
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> raw;
  if (name == "photo-jpeg" || name == "photo-bytes" || name == "photo-downscale") {
    auto p = Photo(pw, ph);
    file = EncodeJPEG(p, pw, ph, 3);
  } else if (name == "photo-raw") {
    raw = Photo(pw, ph);
  } else if (name == "scan-fax") {
    std::uint32_t stride = 0;
    auto rows = ScanPage(sw, sh, stride);
    file = EncodeFaxTIFF(rows, sw, sh, stride);
  } else if (name == "scan-gray") {
    std::uint32_t stride = 0;
    auto rows = ScanPage(sw, sh, stride);
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(sw) * sh);
    for (std::uint32_t y = 0; y < sh; ++y)
      for (std::uint32_t x = 0; x < sw; ++x)
        gray[static_cast<std::size_t>(y) * sw + x] = (rows[static_cast<std::size_t>(y) * stride + x / 8] & (0x80 >> (x & 7))) ? 20 : 235;
    file = EncodeJPEG(gray, sw, sh, 1);
  } else {
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    return 2;
  }
  const std::vector<std::uint8_t>& out = raw.empty() ? file : raw;
  FILE* f = std::fopen(InputPath(name).c_str(), "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok && !out.empty() ? 0 : 1;
}

std::vector<std::uint8_t> ReadInput(const std::string& name) {
  std::vector<std::uint8_t> data;
  FILE* f = std::fopen(InputPath(name).c_str(), "rb");
  if (!f) return data;
  std::fseek(f, 0, SEEK_END);
  data.resize(static_cast<std::size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
  std::fclose(f);
  return data;
}

int RunCase(const std::string& name) {
  const long before = PeakKilobytes();
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> raw;
  const std::uint32_t rawW = pw, rawH = ph;
  if (name == "photo-raw") raw = ReadInput(name);
  else file = ReadInput(name);
  if (raw.empty() && file.empty()) return 1;
  const bool downscale = name == "photo-downscale";
  double seconds = 0;
  long pdfSize = -1;
  if (!raw.empty()) {
    // Raw rows: B, G, R as the raw insertion takes them by default.
    for (std::size_t i = 0; i < raw.size(); i += 3) std::swap(raw[i], raw[i + 2]);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::CreateNewPDFA(pdf, nullptr);
    Tarvoni::SetCompressionFilter(pdf, 0);
    Tarvoni::SetSaveNewImageFormat(pdf, false);
    Tarvoni::Append(pdf);
    const auto start = Clock::now();
    const std::int32_t handle = Tarvoni::InsertRawImage(pdf, raw.data(), 24, 0x1000, static_cast<std::int32_t>(rawW),
                                                        static_cast<std::int32_t>(rawH), 0, 0, 595, 0);
    Tarvoni::EndPage(pdf);
    Tarvoni::CloseFile(pdf);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint32_t size = 0;
    Tarvoni::GetBuffer(pdf, &size);
    pdfSize = handle < 0 ? -1 : static_cast<long>(size);
    Tarvoni::DeletePDF(pdf);
  } else {
    pdfSize = InsertAndWrite(file, downscale, name == "photo-bytes", seconds);
  }
  const long input = raw.empty() ? static_cast<long>(file.size()) : static_cast<long>(raw.size());
  std::printf("%-16s input %9ld bytes  pdf %9ld bytes  %7.3f s  peak %7.1f MB (%+.1f MB over the input)\n",
              name.c_str(), input, pdfSize, seconds, PeakKilobytes() / 1024.0,
              (PeakKilobytes() - before) / 1024.0 - input / 1048576.0);
  return pdfSize < 0 ? 1 : 0;
}

// Makes the input in one child process and runs the case in another.
bool RunIsolated(const char* name) {
  std::fflush(stdout);
  const pid_t maker = fork();
  if (maker == 0) _exit(MakeInput(name));
  int status = 0;
  waitpid(maker, &status, 0);
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (ok) {
    const pid_t child = fork();
    if (child == 0) {
      const int rc = RunCase(name);
      std::fflush(stdout);
      _exit(rc);
    }
    waitpid(child, &status, 0);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::remove(InputPath(name).c_str());
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1) return RunIsolated(argv[1]) ? 0 : 1;
  int failures = 0;
  for (const char* name : {"photo-jpeg", "photo-bytes", "photo-downscale", "photo-raw", "scan-fax", "scan-gray"})
    if (!RunIsolated(name)) ++failures;
  return failures;
}
