// Damaged font programs given to the TrueType font for new text: a clear
// engine error or a usable font, never a crash or an overread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "test_requirements.h"
#include "font_files.h"

namespace truetype_hostile_test {

namespace {

using Tarvoni::CPDF;
using Tarvoni::CPDFTrueType;

// An unopenable file gives an empty vector, which the test reports as a missing font package
// before any byte is indexed.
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

// Most significant byte first, as font files store numbers: 0xFFFFFF00 becomes FF FF FF 00. The
// caller guarantees four writable bytes at p.
void PutBE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Loads the program as a simple and as a CID font, writes a little text and
// the document; returns the load results.
void Exercise(const std::vector<std::uint8_t>& program, std::vector<std::int32_t>& results) {
  for (std::int32_t cp : {2, 39}) {
    CPDF pdf;
    Tarvoni::CPDFPage* page = pdf.AppendPage();
    page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 200, 200});
    // ASSERT_EQ leaves only this void function, so results can come back shorter than two entries.
    ASSERT_EQ(page->BeginContent(pdf, 1024), 0);
    // Declared after pdf, so it is destroyed before the document it points to.
    CPDFTrueType font(0, &pdf);
    const std::int32_t rc = font.LoadFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0,
                                                Tarvoni::fltSubset, DRV_FONT::fsRegular, true, cp);
    // Recorded before the early continue, so that refused loads are counted too.
    results.push_back(rc);
    if (rc < 0) continue;
    page->AddResource(&font);
    DOCDRV::CStream& out = *page->CurrentStream();
    // The last two characters lie outside code page 1252, so the simple font also meets text it
    // cannot encode. The length below must match this array.
    const std::uint16_t text[] = {'A', 'b', 0xE9, ' ', 0x416, 0x4E2D};
    std::uint32_t length = 6, spaces = 0;
    double width = 0;
    font.SetFontSize(10);
    out.Write("BT (", 4);
    font.WriteTextW(out, text, length, width, 0, 0, 100, spaces);
    out.Write(") Tj ET", 7);
    DOCDRV::CStream file(4096);
    // Damage may surface only when the font is written; an engine exception is an accepted
    // outcome, while any other exception type still fails the test.
    try {
      pdf.WriteDocument(file);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
}

} // namespace

TEST(TrueTypeHostile, DamagedProgramsGiveErrorsNotCrashes) {
  const auto good = Load(test_fonts::FontFile("DejaVu Sans Mono:style=Book"));
  ASSERT_INSTALLED(!good.empty(), "fonts-dejavu-core");
  std::vector<std::vector<std::uint8_t>> cases;
  // The 12-byte cut holds the file header without a single table record; 100 bytes end inside the
  // sixth record (12 + 5 * 16 = 92).
  for (std::size_t cut : {0ul, 4ul, 12ul, 100ul, 400ul, good.size() / 3, good.size() / 2, good.size() - 10})
    cases.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  const std::uint32_t numTables = static_cast<std::uint32_t>(good[4] << 8 | good[5]);
  for (std::uint32_t t = 0; t < numTables; ++t) {
    // Records of 16 bytes follow the 12-byte header, with the table's offset at +8 and its length
    // at +12. For t = 2 the record starts at 44, its offset at 52 and its length at 56.
    const std::size_t rec = 12 + 16 * t;
    auto offset = good, length = good;
    // Adding a length of 256 or more to this offset wraps around in 32 bits, so a bounds check on
    // the plain sum would pass.
    PutBE32(&offset[rec + 8], 0xFFFFFF00u);
    PutBE32(&length[rec + 12], 0x7FFFFFF0u);
    cases.push_back(offset);
    cases.push_back(length);
    auto zero = good;
    PutBE32(&zero[rec + 12], 0);
    cases.push_back(zero);
  }
  auto tables = good;
  // Claims 65535 tables, a directory of 12 + 16 * 65535 = 1048572 bytes.
  tables[4] = 0xFF;
  tables[5] = 0xFF;
  cases.push_back(tables);

  std::size_t failures = 0, loads = 0;
  for (const auto& program : cases) {
    std::vector<std::int32_t> results;
    Exercise(program, results);
    for (std::int32_t rc : results) {
      if (rc < 0) {
        ++failures;
        EXPECT_NE(DOCDRV::ErrCategory(rc), 0u) << std::hex << rc;
      } else {
        ++loads;
      }
    }
  }
  // Each case normally gives two results, so this asks for failures in over a quarter of them;
  // damage to a table the loader can do without may still load. With 20 tables there are 8 + 60 +
  // 1 = 69 cases, and at least 35 failures are needed.
  EXPECT_GT(failures, cases.size() / 2);
  // The truncations are refused outright.
  std::vector<std::int32_t> cut;
  // Index 2 is the 12-byte cut, so this depends on the order of the cut list.
  Exercise(cases[2], cut);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_LT(cut[0], 0);
  EXPECT_LT(cut[1], 0);
}

}  // namespace truetype_hostile_test
