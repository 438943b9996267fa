// Opens a PDF, walks every object and prints what it found: page count,
// object numbers, and for streams the decoded size and a checksum. Used to
// compare the reader with other tools and to time it.

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "walk_document.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--quiet] [--repeat N] file.pdf\n", argv[0]);
    return 2;
  }
  bool quiet = false;
  int repeat = 1;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0)
      quiet = true;
    else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
      repeat = std::atoi(argv[++i]);
    else
      path = argv[i];
  }
  if (repeat < 1) repeat = 1;
  auto t0 = std::chrono::steady_clock::now();
  walk_document::TWalk walk;
  for (int rep = 0; rep < repeat; ++rep) {
    const bool print = !quiet && rep == 0;
    walk = walk_document::Walk(path, [&](const walk_document::TVisit& v) {
      if (!print) return;
      if (v.Object == nullptr) {
        std::printf("obj %u error %d\n", v.Number, v.Error);
      } else if (v.IsStream) {
        const unsigned long crc =
            v.Decoded > 0 ? crc32(0, v.Data->data(), static_cast<uInt>(v.Data->size())) : 0;
        std::printf("obj %u stream %lld %08lx\n", v.Number, static_cast<long long>(v.Decoded), crc);
      } else {
        std::printf("obj %u type %u\n", v.Number, v.Object->Type());
      }
    });
    if (walk.OpenResult < 0) {
      std::printf("open-error %d\n", walk.OpenResult);
      return 1;
    }
    if (print) std::printf("pages %u\nrepair %d\nlog %d\n", walk.Pages, walk.Repaired ? 1 : 0, walk.LogCount);
  }
  auto t1 = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / repeat;
  std::fprintf(stderr, "objects %zu streams %zu decoded-bytes %zu time-ms %.3f\n", walk.Objects, walk.Streams,
               walk.Bytes, ms);
  return 0;
}
