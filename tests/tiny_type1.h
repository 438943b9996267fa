#pragma once
// A small Type 1 program (TinyEexec: .notdef, space and A, a filled
// 500 x 700 box on a 600 advance) assembled at test time with t1asm, split
// into its clear text, its binary eexec section and its trailer, so that
// tests can join them with any end of the eexec line.

#include <cstdint>
#include <string>

#include "font/drv_type1.h"
#include "run_tool.h"
#include "test_build.h"

namespace tiny_type1 {

struct TParts {
  std::string Clear;   // up to and including "eexec", without its line end
  std::string Binary;  // the encrypted section
  std::string Trailer;
};

inline constexpr const char* kFontName = "TinyEexec";

// A PFB file assembled with t1asm from a program in its text form (the
// charstrings written as numbers and operator names); empty when t1asm is
// missing or fails. `stem` names the files in the test output folder.
inline std::string AssemblePfb(const std::string& source, const std::string& stem) {
  const std::string folder = test_build::OutputRoot();
  const std::string text = folder + "/" + stem + ".txt", pfb = folder + "/" + stem + ".pfb";
  if (std::FILE* f = std::fopen(text.c_str(), "wb")) {
    std::fputs(source.c_str(), f);
    std::fclose(f);
  }
  int status = -1;
  test_tools::RunUncached("t1asm -b '" + text + "' '" + pfb + "'", &status);
  std::string data;
  if (std::FILE* f = status == 0 ? std::fopen(pfb.c_str(), "rb") : nullptr) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) data.append(chunk, n);
    std::fclose(f);
  }
  return data;
}

// The parts; empty when t1asm is missing or fails.
inline TParts Assemble() {
  static const char* const kSource =
      "%!PS-AdobeFont-1.0: TinyEexec 001.000\n"
      "11 dict begin\n"
      "/FontInfo 3 dict dup begin\n/FamilyName (TinyEexec) readonly def\n/FullName (TinyEexec) readonly def\n"
      "/Weight (Regular) readonly def\nend readonly def\n"
      "/FontName /TinyEexec def\n/Encoding StandardEncoding def\n/PaintType 0 def\n/FontType 1 def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 600 700} readonly def\n"
      "currentdict end\ncurrentfile eexec\n"
      "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
      "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/BlueValues [] def\n"
      "/MinFeature {16 16} def\n/password 5839 def\n"
      "/Subrs 1 array\ndup 0 {\n\treturn\n\t} NP\nND\n"
      "2 index /CharStrings 3 dict dup begin\n"
      "/.notdef {\n\t0 600 hsbw\n\tendchar\n\t} ND\n"
      "/space {\n\t0 600 hsbw\n\tendchar\n\t} ND\n"
      "/A {\n\t0 600 hsbw\n\t50 0 rmoveto\n\t500 0 rlineto\n\t0 700 rlineto\n\t-500 0 rlineto\n\tclosepath\n"
      "\tendchar\n\t} ND\n"
      "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  const std::string data = AssemblePfb(kSource, "tiny_type1");
  // Segments: 0x80, type (1 text, 2 binary, 3 end), 32-bit little-endian length.
  std::string segments[3];
  for (std::size_t at = 0, i = 0; i < 3 && at + 6 <= data.size() && static_cast<unsigned char>(data[at]) == 0x80;
       ++i) {
    std::uint32_t n = 0;
    for (int k = 3; k >= 0; --k) n = n << 8 | static_cast<unsigned char>(data[at + 2 + static_cast<std::size_t>(k)]);
    segments[i] = data.substr(at + 6, n);
    at += 6 + n;
  }
  TParts parts;
  const std::size_t eexec = segments[0].rfind("eexec");
  if (eexec == std::string::npos || segments[1].empty()) return parts;
  parts.Clear = segments[0].substr(0, eexec + 5);
  parts.Binary = segments[1];
  parts.Trailer = segments[2];
  return parts;
}

// The binary section encrypted again with random bytes chosen so that its
// first byte is `first` (a byte that looks like white space, say): the
// section decrypts to the same text.
inline std::string BinaryStartingWith(const std::string& binary, std::uint8_t first) {
  std::string plain = binary;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&plain[0]);
  DRV_FONT::CType1::Decrypt(bytes, plain.size(), 55665);
  bytes[0] = static_cast<std::uint8_t>(first ^ (55665 >> 8));
  DRV_FONT::CType1::Encrypt(bytes, plain.size(), 55665);
  return plain;
}

} // namespace tiny_type1
