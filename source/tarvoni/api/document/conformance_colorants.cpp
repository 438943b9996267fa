// Colorant names of colour spaces copied from an input file.
#include "tarvoni/api/document/conformance_colorants.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/drv_parsed_obj.h"
#include "foundation/drv_pdf_name.h"
#include "tarvoni/document/imported_value.h"

namespace Tarvoni {
namespace conformance {

namespace {

constexpr int kMaxNesting = 8;
constexpr std::size_t kMaxDeviceNColorants = 32;

// The names an invalid colorant gets: those of the engine's Separation and
// DeviceN spaces. The parsed node keeps a pointer to the text, so the
// texts live as long as the program.
const char* SeparationReplacement() { return "/UnknownColorantName"; }

const char* DeviceNReplacement(std::size_t index) {
  static const std::array<std::string, kMaxDeviceNColorants> names = [] {
    std::array<std::string, kMaxDeviceNColorants> made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = "/ChangeColorantName" + std::to_string(i + 1);
    return made;
  }();
  return index < names.size() ? names[index].c_str() : nullptr;
}

bool ValidName(const CPDFParsedName& name) {
  if (!name.Text || name.Length < 2) return true;
  return DOCDRV::IsWellFormedUTF8(reinterpret_cast<const std::uint8_t*>(name.Text) + 1, name.Length - 1);
}

// Renames one name node in place when it is not UTF-8; true when it did.
bool RenameIfInvalid(const CImportedValue& value, const char* replacement) {
  const CPDFParsedObj* node = value.Node();
  if (!node || node->Type() != potName || !replacement) return false;
  auto* name = static_cast<CPDFParsedName*>(const_cast<CPDFParsedObj*>(node));
  if (ValidName(*name)) return false;
  name->Text = replacement;
  name->Length = static_cast<std::uint32_t>(std::strlen(replacement));
  return true;
}

bool Rename(const CImportedValue& space, std::set<const void*>& done, int depth) {
  if (depth > kMaxNesting || !space.IsArray() || !done.insert(space.Identity()).second) return false;
  const CImportedValue family = space.At(0);
  if (family.IsName("/Indexed") || family.IsName("/I")) return Rename(space.At(1), done, depth + 1);
  if (family.IsName("/Separation")) return RenameIfInvalid(space.At(1), SeparationReplacement());
  if (!family.IsName("/DeviceN")) return false;
  const CImportedValue names = space.At(1);
  bool changed = false;
  for (std::uint32_t i = 0; names.IsArray() && i < names.Count(); ++i)
    changed = RenameIfInvalid(names.At(i), DeviceNReplacement(i)) || changed;
  return changed;
}

} // namespace

bool RenameCopiedColorants(const CImportedValue& space, std::set<const void*>& done) {
  return Rename(space, done, 0);
}

} // namespace conformance
} // namespace Tarvoni
