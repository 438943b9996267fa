// The constant table of TarvoniZVK: the five complete declarations, then
// the bare rows of the constant groups in table order.
#include <array>

#include "classes/main/constants/main_constant_groups.h"

namespace {

using Groups = std::array<ConstantGroup (*)(), 10>;
// The order here decides where each group's rows land in the table. A new group needs a higher
// array size in Groups as well.
constexpr Groups kGroups = {
    &main_constants::PixelFormatConstants, &main_constants::PageScaleConstants,
    &main_constants::RenderFlagConstants,  &main_constants::RenderConstants,
    &main_constants::EngineConstants,      &main_constants::GraphicsConstants,
    &main_constants::NavigationConstants,  &main_constants::FormConstants,
    &main_constants::ImportConstants,      &main_constants::StructureConstants,
};

// 1116 - 5 = 1111 rows, the room that the groups share.
constexpr std::size_t kBareCount = kMainClassConstantCount - kMainClassDeclaredConstants;

struct Table {
  std::array<ConstantRow, kBareCount> bare{};
  std::array<OMBRconstant, kMainClassConstantCount> rows{};
  std::size_t filled = 0;

  // The first five rows carry their value inside the declaration text, so their value field stays
  // 0. The groups are then copied one after another until 1111 rows are filled, and bare row i
  // becomes table row 5 + i.
  Table() {
    rows[0] = {"kTARVONI_VERSIONSTRING = \"4.0.1.3\"", 0, 0, 0, 0};
    rows[1] = {"kTARVONI_REVISION = \"$Rev: 199 $\"", 0, 0, 0, 0};
    rows[2] = {"kPDF_LIST_FONT = \"Wingdings-Regular\"", 0, 0, 0, 0};
    rows[3] = {"kifImportAsPage = &h80000000", 0, 0, 0, 0};
    rows[4] = {"kNO_COLOR = &hFFFFFFF1", 0, 0, 0, 0};
    for (auto group : kGroups) {
      const ConstantGroup g = group();
      for (std::size_t i = 0; i < g.count && filled < kBareCount; ++i) bare[filled++] = g.rows[i];
    }
    for (std::size_t i = 0; i < filled; ++i)
      rows[kMainClassDeclaredConstants + i] = {bare[i].name, 0, HostWord(bare[i].value), 0, 0};
  }
};

Table& TheTable() {
  // Built on the first call and kept until the program ends, so the pointers handed out below stay
  // valid.
  static Table table;
  return table;
}

}  // namespace

OMBRconstant* MainClassConstants() { return TheTable().rows.data(); }

std::size_t MainClassConstantRows(const ConstantRow** rows) {
  if (rows) *rows = TheTable().bare.data();
  return TheTable().filled;
}
