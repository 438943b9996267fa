// Opens a PDF, walks every object and prints what it found: page count,
// object numbers, and for streams the decoded size and a checksum. Used to
// compare the reader with other tools and to time it.

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tarvoni/reader/pdf_file_parser.h"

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
  auto t0 = std::chrono::steady_clock::now();
  std::size_t objects = 0, streams = 0, bytes = 0;
  for (int rep = 0; rep < repeat; ++rep) {
    DOCDRV::CErrLog log;
    Tarvoni::CPDFFileParser parser(&log);
    std::int32_t r = parser.OpenFile(path);
    if (r < 0) {
      std::printf("open-error %d\n", r);
      return 1;
    }
    if (!quiet && rep == 0) std::printf("pages %u\nrepair %d\n", parser.PageCount(), parser.InRepairMode() ? 1 : 0);
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 1; i < parser.EntryCount(); ++i) {
      std::uint32_t kind = parser.Entries()[i].KindDetail & Tarvoni::XREF_KIND_MASK;
      if (kind != Tarvoni::XREF_IN_USE && kind != Tarvoni::XREF_COMPRESSED) continue;
      if (kind == Tarvoni::XREF_IN_USE && parser.Entries()[i].Offset == 0) continue;
      std::int32_t err = 0;
      Tarvoni::CPDFParsedObj* obj = parser.GetObject(i, &err);
      ++objects;
      if (obj == nullptr) {
        if (!quiet && rep == 0) std::printf("obj %u error %d\n", i, err);
        continue;
      }
      if (obj->Type() == Tarvoni::potStream || obj->Type() == Tarvoni::potObjStream) {
        ++streams;
        std::int64_t n = -1;
        try {
          n = parser.GetStreamData(Tarvoni::TObjIdent{i, 0}, static_cast<Tarvoni::CPDFParsedDict*>(obj), data);
        } catch (const DOCDRV::CDrvException& e) {
          n = e.Code();
        }
        if (n > 0) bytes += static_cast<std::size_t>(n);
        if (!quiet && rep == 0) {
          unsigned long crc = n > 0 ? crc32(0, data.data(), static_cast<uInt>(data.size())) : 0;
          std::printf("obj %u stream %lld %08lx\n", i, static_cast<long long>(n), crc);
        }
      } else if (!quiet && rep == 0) {
        std::printf("obj %u type %u\n", i, obj->Type());
      }
    }
    if (!quiet && rep == 0) std::printf("log %d\n", log.Count());
  }
  auto t1 = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / repeat;
  std::fprintf(stderr, "objects %zu streams %zu decoded-bytes %zu time-ms %.3f\n", objects, streams, bytes, ms);
  return 0;
}
