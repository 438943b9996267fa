#include "tarvoni/fonts/pdf_std_font_substitute.h"

#include <cstdio>
#include <string>

#include "foundation/drv_exception.h"

namespace Tarvoni {

namespace {

// Where Debian installs the URW base 35 Type 1 programs (the second folder
// is the older package's).
constexpr const char* kStdSubstituteFolders[] = {"/usr/share/fonts/type1/urw-base35",
                                                 "/usr/share/fonts/urw-base35"};

const char* StdSubstituteFileName(std::int32_t stdIndex) {
  static const char* const kFiles[14] = {"NimbusMonoPS-Regular.t1", "NimbusMonoPS-Bold.t1",
                                         "NimbusMonoPS-Italic.t1",  "NimbusMonoPS-BoldItalic.t1",
                                         "NimbusSans-Regular.t1",   "NimbusSans-Bold.t1",
                                         "NimbusSans-Italic.t1",    "NimbusSans-BoldItalic.t1",
                                         "NimbusRoman-Regular.t1",  "NimbusRoman-Bold.t1",
                                         "NimbusRoman-Italic.t1",   "NimbusRoman-BoldItalic.t1",
                                         "StandardSymbolsPS.t1",    "D050000L.t1"};
  return stdIndex >= 0 && stdIndex < 14 ? kFiles[stdIndex] : nullptr;
}

}  // namespace

std::string StdFontSubstitutePath(std::int32_t stdIndex) {
  const char* fileName = StdSubstituteFileName(stdIndex);
  if (!fileName) return {};
  for (const char* folder : kStdSubstituteFolders) {
    std::string path = std::string(folder) + "/" + fileName;
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
      std::fclose(probe);
      return path;
    }
  }
  return {};
}

std::unique_ptr<DRV_FONT::CType1> OpenStdFontSubstitute(
    std::int32_t stdIndex, bool symbolic, DRV_FONT::TFontMetrics& metrics,
    std::unique_ptr<DRV_FONT::IGlyphManager>& map) {
  const char* fileName = StdSubstituteFileName(stdIndex);
  if (!fileName) return nullptr;
  for (const char* folder : kStdSubstituteFolders) {
    auto program = std::make_unique<DRV_FONT::CType1>();
    if (program->LoadFromFile((std::string(folder) + "/" + fileName).c_str()) != 0) continue;
    try {
      DRV_FONT::TType1Names names;
      std::int32_t rc = program->ReadFontNames(names);
      if (rc == 0) rc = program->SplitSections(names.Length1, names.Length2);
      if (rc == 0) rc = program->ReadFontInfo(metrics);
      if (rc == 0) rc = program->CreateGlyphMap(map, symbolic);
      if (rc != 0 || !program->GlyphCount()) return nullptr;
      program->GetFontMetrics(metrics);
      return program;
    } catch (const DOCDRV::CDrvException&) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace Tarvoni
