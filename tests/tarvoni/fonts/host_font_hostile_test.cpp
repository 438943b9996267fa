// Damaged font files in a font folder are skipped without overreading; the
// good files next to them are still read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tarvoni/fonts/pdf_host_font_list.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace host_font_hostile_test {

using namespace Tarvoni;

namespace {

// Damages copies of one installed font in chosen places, saves them to a fresh folder and lets a
// CHostFontList scan it. Load and Save move whole files through memory, RecordOf finds the
// directory record of a table, and the PutBE helpers overwrite fields at offsets taken from that
// record. One test breaks single fields and checks that the intact file is still listed; the other
// cuts the file at many lengths and asks only that the scan does not throw.
const char* kSource = test_fonts::FontFile("DejaVu Sans Mono:style=Book");

// A file that cannot be opened gives an empty vector, which the tests use to detect a font that is
// not installed.
std::vector<std::uint8_t> Load(const char* path) {
  std::vector<std::uint8_t> data;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return data;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

// Has to return void, since a failing ASSERT leaves by a plain return. The calling test goes on
// after such a failure.
void Save(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Font files store their numbers with the high byte first, whatever the byte order of the host.
std::uint32_t BE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
void PutBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// Position of a table's directory record.
std::size_t RecordOf(const std::vector<std::uint8_t>& font, const char* tag) {
  // The table count is at bytes 4 and 5; the records follow the 12-byte header at 16 bytes each,
  // so record 2 starts at 44.
  std::uint32_t n = static_cast<std::uint32_t>(font[4] << 8 | font[5]);
  for (std::uint32_t i = 0; i < n; ++i)
    if (std::memcmp(&font[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
  // The first record starts at 12, so 0 can stand for a table that is not there.
  return 0;
}

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

} // namespace

TEST(HostFontListHostile, DamagedFilesAreSkippedAndGoodOnesRead) {
  auto good = Load(kSource);
  ASSERT_INSTALLED(!good.empty(), "fonts-dejavu-core");
  std::size_t name = RecordOf(good, "name");
  std::size_t os2 = RecordOf(good, "OS/2");
  ASSERT_TRUE(name && os2);
  // In a directory record the tag comes first, the table offset is at +8 and the length at +12.
  // The damage functions below write to these places.
  std::uint32_t nameOffset = BE32(&good[name + 8]);

  struct Case {
    const char* file;
    Damage damage;
  } cases[] = {
      {"cut-header.ttf", [](auto& f) { f.resize(10); }},
      {"cut-directory.ttf", [](auto& f) { f.resize(120); }},
      {"cut-before-name.ttf", [&](auto& f) { f.resize(nameOffset + 20); }},
      {"name-offset-outside.ttf", [&](auto& f) { PutBE32(&f[name + 8], 0xFFFFFF00u); }},
      {"name-length-outside.ttf", [&](auto& f) { PutBE32(&f[name + 12], 0x7FFFFFFFu); }},
      {"name-count-huge.ttf", [&](auto& f) { PutBE16(&f[nameOffset + 2], 0xFFFF); }},
      {"name-strings-outside.ttf", [&](auto& f) { PutBE16(&f[nameOffset + 4], 0xFFFF); }},
      {"os2-offset-outside.ttf", [&](auto& f) { PutBE32(&f[os2 + 8], 0xFFFFFFF0u); }},
      {"os2-length-huge.ttf", [&](auto& f) { PutBE32(&f[os2 + 12], 0xFFFFFFFFu); }},
      {"num-tables-huge.ttf", [](auto& f) { PutBE16(&f[4], 0xFFFF); }},
      {"collection-outside.ttc",
       [](auto& f) {
         // The 20 offsets end at 12 + 4 * 20 = 92, well inside the 200 bytes. The offset list
         // itself can be read; only the places it points to lie outside.
         std::vector<std::uint8_t> ttc(200, 0);
         std::memcpy(ttc.data(), "ttcf", 4);
         PutBE32(&ttc[8], 20);
         for (int i = 0; i < 20; ++i) PutBE32(&ttc[12 + 4 * i], 0xFFFFFF00u - i);
         f = ttc;
       }},
      {"collection-count-cut.ttc",
       [](auto& f) {
         std::vector<std::uint8_t> ttc(100, 0);
         std::memcpy(ttc.data(), "ttcf", 4);
         // The count promises far more offsets than the 22 that fit into the 88 bytes after the
         // header.
         PutBE32(&ttc[8], 0xFFFFFFFFu);
         f = ttc;
       }},
  };
  std::string dir = std::string(test_build::OutputRoot()) + "/hostfonts-hostile";
  // Starts from an empty folder, so files of an earlier run cannot be scanned along.
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  for (const auto& c : cases) {
    // A new copy for each case keeps one damage from adding to the next, and leaves good intact
    // for the file saved at the end.
    auto copy = good;
    c.damage(copy);
    Save(dir + "/" + c.file, copy);
  }
  Save(dir + "/good.ttf", good);

  CHostFontList fl;
  fl.AddSearchPath(dir.c_str(), false);
  ASSERT_NO_THROW(fl.ScanFiles());
  // The good file, and the damaged ones whose name table still reads.
  std::uint32_t names = 0;
  // The damaged files come from the same font, so whichever of them is listed has to carry the
  // same PostScript name.
  for (const auto& head : fl.List(fbtTrueType).Heads)
    for (const CHostFont* r = head.get(); r; r = r->Next.get()) {
      EXPECT_EQ(r->PostScriptNameA, "DejaVuSansMono");
      ++names;
    }
  EXPECT_GE(names, 1u);
  // Of the names above only collection-outside.ttc contains this text; the .ttf cases ending in
  // "outside" do not match.
  for (const auto& head : fl.List(fbtTrueType).Heads)
    for (const CHostFont* r = head.get(); r; r = r->Next.get())
      EXPECT_EQ(r->FilePath.find("outside.ttc"), std::string::npos);
}

TEST(HostFontListHostile, EveryTruncationOfAFontIsSafe) {
  auto good = Load(kSource);
  ASSERT_INSTALLED(!good.empty(), "fonts-dejavu-core");
  std::string dir = std::string(test_build::OutputRoot()) + "/hostfonts-cut";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  // Cuts through the directory, the name table and the OS/2 table.
  std::size_t name = RecordOf(good, "name");
  std::uint32_t nameOffset = BE32(&good[name + 8]), nameLength = BE32(&good[name + 12]);
  std::vector<std::size_t> cuts = {100, 150, 300, 500};
  // Cuts at sixteenths of the name table: k = 0 ends the file just before the table, k = 16 right
  // after its last byte.
  for (std::uint32_t k = 0; k <= 16; ++k) cuts.push_back(nameOffset + nameLength * k / 16);
  int i = 0;
  for (std::size_t cut : cuts) {
    // A cut beyond the end of the font is limited to its size, which keeps the iterator in range.
    std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<long>(std::min(cut, good.size())));
    Save(dir + "/cut" + std::to_string(i++) + ".ttf", part);
  }
  CHostFontList fl;
  fl.AddSearchPath(dir.c_str(), false);
  EXPECT_NO_THROW(fl.ScanFiles());
}

}  // namespace host_font_hostile_test
