#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/decoder.h"
#include "image/image_buffer.h"
#include "image/codecs/image_test_util.h"

namespace img2 {

using Bytes = std::vector<std::uint8_t>;

// What a decoder handed over, as a pixel buffer plus its alpha channel.
struct Decoded {
  std::int32_t rc = 0;
  DOCDRV::CImageBuffer buf;
  Bytes alpha;
};

// Decodes with the decoder and attaches the result to a buffer (the image
// resource's way).
inline void DecodeInto(DOCDRV::IDecoder& dec, const Bytes& file, Decoded& out, std::int32_t index = 1) {
  out.rc = imgtest::DecodeToBuffer(dec, file, out.buf, index);
  if (out.rc < 0) return;
  std::uint8_t* a = nullptr;
  std::uint32_t n = 0;
  dec.TakeAlphaChannel(a, n);
  if (a) out.alpha.assign(a, a + n);
  std::free(a);
}

// The largest difference between two byte vectors of the same size (256
// when the sizes differ).
inline int MaxDiff(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    if (d > m) m = d;
  }
  return m;
}

// A file in the test folder of our own: tests run in parallel processes.
inline std::string TmpPath(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string prefix = info ? std::string(info->test_suite_name()) + "." + info->name() + "." : "";
  return imgtest::TmpDir() + "/" + prefix + name;
}

inline bool HaveTool(const std::string& name) {
  return !imgtest::RunCommand("command -v " + name + " 2>/dev/null").empty();
}

// Every prefix at `steps` cut points and a few corrupted copies are handed
// to the decode function; it must come back (the sanitizers watch reads).
template <class F>
void Mistreat(const Bytes& file, F decode, int steps = 40) {
  for (int i = 0; i < steps; ++i) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * i / steps));
    decode(cut);
  }
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20 && !file.empty(); ++i) {
    Bytes bad = file;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      bad[(seed >> 8) % bad.size()] ^= static_cast<std::uint8_t>(seed >> 24 | 1);
    }
    decode(bad);
  }
}

} // namespace img2
