/*
 * Helpers for the font tests: whole-file reading and writing, paths of installed fonts, and
 * big-endian access to the tables of an sfnt. Tests can read a font into a vector, locate a table
 * or its directory record, and patch bytes in place.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font_files.h"

namespace fonttest {

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> data;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

inline bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands first so that the file is closed even after a short write; its result also
  // reports buffered bytes that could not be written.
  return std::fclose(f) == 0 && ok;
}

inline bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Python with fontTools: Debian's interpreter, whatever else is on the PATH.
inline bool HaveFontTools() {
  return std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0;
}

inline std::string TestDir() { return std::string(TARVONI_SOURCE_DIR) + "/tests/font"; }

const char* const kDejaVuSans = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* const kDejaVuMono = test_fonts::FontFile("DejaVu Sans Mono:style=Book");
const char* const kLiberationSerif = test_fonts::FontFile("Liberation Serif:style=Regular");
const char* const kWqyZenHei = test_fonts::FontFile("WenQuanYi Zen Hei");

}  // namespace fonttest

namespace fonttest {

inline std::uint32_t BE32(const std::uint8_t* p) {
  // Widened before the shift, because a p[0] of 0x80 or more shifted by 24 as an int would reach
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void PutBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
  PutBE16(p, static_cast<std::uint16_t>(v >> 16));
  PutBE16(p + 2, static_cast<std::uint16_t>(v));
}

// Position of a table's directory record in a single-font sfnt, or -1.
inline long FindTableRecord(const std::vector<std::uint8_t>& font, const char* tag) {
  std::uint32_t n = static_cast<std::uint32_t>(font[4] << 8 | font[5]);
  for (std::uint32_t i = 0; i < n; ++i) {
    // Records of 16 bytes follow a 12-byte header, so the third one (i = 2) starts at 44.
    std::size_t at = 12 + 16 * i;
    if (at + 16 <= font.size() && std::memcmp(&font[at], tag, 4) == 0) return static_cast<long>(at);
  }
  return -1;
}

// Offset of a table's data, or -1.
inline long FindTable(const std::vector<std::uint8_t>& font, const char* tag) {
  long rec = FindTableRecord(font, tag);
  // The offset follows the record's 4-byte tag and 4-byte checksum; it is returned without a check
  // against the font's size.
  return rec < 0 ? -1 : static_cast<long>(BE32(&font[static_cast<std::size_t>(rec) + 8]));
}

}  // namespace fonttest
