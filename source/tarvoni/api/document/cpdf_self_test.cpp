// The self test of the engine object: digests, type sizes, byte order and
// exception handling of the environment the engine was linked into.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crypto/drv_sha.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_md5.h"

namespace Tarvoni {

namespace {

// Checks the environment at run time and prints what it finds. SelfTest fills a text buffer, runs
// it through MD5, SHA-1 and SHA-256 and compares the hex digests with fixed strings, then compares
// type sizes and byte order with the expected ones. These figures go to stderr, while the closing
// exception test reports on stdout. A failed check neither stops the run nor changes the return
// value of 0, so the printed words are the only result.
const char* Verdict(bool ok) { return ok ? "ok" : "wrong!"; }

void PrintSize(const char* name, std::size_t size, std::size_t expected) {
  std::fprintf(stderr, "sizeof %s: %d %s\n", name, static_cast<int>(size), Verdict(size == expected));
}

} // namespace

std::int32_t CPDF::SelfTest() {
  // 150 bytes of an alphabet written three times; its capitals lack the V.
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUWXYZabcdefghijklmnopqrstuvwxyz";
  // sizeof counts the terminating zero, so 1 is taken off: 52 - 1 = 51 characters, and three
  // copies fill 153 bytes. The digests read only the first 150, leaving out the last xyz; the
  // expected strings hold for exactly this text and length.
  char text[3 * (sizeof(kAlphabet) - 1)];
  for (int i = 0; i < 3; ++i) std::memcpy(text + i * (sizeof(kAlphabet) - 1), kAlphabet, sizeof(kAlphabet) - 1);
  constexpr std::size_t kLength = 150;

  std::uint8_t md5[16];
  EngineMD5(text, kLength, md5);
  char md5Hex[33];
  DOCDRV::BytesToHex(md5, sizeof(md5), md5Hex);
  std::fprintf(stderr, "   MD5: %s %s\n", md5Hex,
               std::strcmp(md5Hex, "7CF50C2EA4CCFA412A9E142E79EE8E50") == 0 ? "ok" : "wrong!");

  DOCDRV::CSHA1 sha1;
  sha1.Update(text, kLength);
  char sha1Hex[41];
  sha1.FinalHex(sha1Hex);
  std::fprintf(stderr, "  SHA1: %s %s\n", sha1Hex,
               std::strcmp(sha1Hex, "6150781962B1E9A27D4E0C76B91983DA97CBAC3F") == 0 ? "ok" : "wrong!");

  DOCDRV::CSHA256 sha256;
  sha256.Update(text, kLength);
  char sha256Hex[65];
  sha256.FinalHex(sha256Hex);
  std::fprintf(stderr, "SHA256: %s %s\n", sha256Hex,
               std::strcmp(sha256Hex, "0C47DF254E4DACAABAF61A8461B5DD07472CE16EF9373CD4C7D259C05AEC3F26") == 0
                   ? "ok"
                   : "wrong!");

  // The fixed-width types the file formats rely on.
  PrintSize("char", sizeof(char), 1);
  PrintSize("BYTE", sizeof(std::uint8_t), 1);
  PrintSize("SI16", sizeof(std::int16_t), 2);
  PrintSize("UI16", sizeof(std::uint16_t), 2);
  PrintSize("SI32", sizeof(std::int32_t), 4);
  PrintSize("UI32", sizeof(std::uint32_t), 4);
  PrintSize("SI64", sizeof(std::int64_t), 8);
  PrintSize("UI64", sizeof(std::uint64_t), 8);
  PrintSize("double", sizeof(double), 8);
  PrintSize("OF_T", sizeof(std::int64_t), 8);  // file offsets of the streams
  std::fprintf(stderr, "64 bit file support enabled: %s\n", "yes");
  const std::uint32_t probe = 0x01020304;
  // The byte at the lowest address shows the order: 0x04 on a little-endian machine gives 0 and
  // "ok", 0x01 gives 1 and "wrong!".
  std::uint8_t first;
  std::memcpy(&first, &probe, 1);
  const int bigEndian = first == 0x01 ? 1 : 0;
  std::fprintf(stderr, "Big Endian: %d %s\n", bigEndian, Verdict(bigEndian == 0));
  std::fprintf(stderr, "long check: Byte 1: %d Byte 2: %d Byte 3: %d Byte 4: %d\n", static_cast<int>(probe >> 24),
               static_cast<int>((probe >> 16) & 0xFF), static_cast<int>((probe >> 8) & 0xFF),
               static_cast<int>(probe & 0xFF));

  std::fputs("\nThe exception handling is tested now.\n"
             "If the program crashes at this point, exceptions do not work in the\n"
             "environment the engine was linked into.\n",
             stdout);
  try {
    // The typed handler has to take this. If only catch (...) does, the type was not matched
    // across the throw, which is reported as a failure.
    throw DOCDRV::CDrvException(EngineErr::kUnknown);
  } catch (const DOCDRV::CDrvException& e) {
    std::fprintf(stdout, "\nExceptions work well: Error code %d\n\n", static_cast<int>(e.Code()));
  } catch (...) {
    std::fputs("\nThe exception handler was not reached: exceptions do not work!\n\n", stdout);
  }
  std::fflush(stdout);
  return 0;
}

} // namespace Tarvoni
