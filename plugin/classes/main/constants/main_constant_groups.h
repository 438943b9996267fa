#pragma once
// The constant table of TarvoniZVK, built from the engine's own constants.
// Its rows sit in groups (one source file each, in table order), so that
// each group includes only the engine headers its constants come from.

#include <cstddef>
#include <cstdint>

#include "classes/constant_rows.h"
#include "host/class_definition.h"

namespace main_constants {

// The groups in table order.
ConstantGroup PixelFormatConstants();
ConstantGroup PageScaleConstants();
ConstantGroup RenderFlagConstants();
ConstantGroup RenderConstants();
ConstantGroup EngineConstants();
ConstantGroup GraphicsConstants();
ConstantGroup NavigationConstants();
ConstantGroup FormConstants();
ConstantGroup ImportConstants();
ConstantGroup StructureConstants();

}  // namespace main_constants

// The number of constants of TarvoniZVK: five complete declarations, then
// the bare rows of the groups.
constexpr std::size_t kMainClassDeclaredConstants = 5;
constexpr std::size_t kMainClassConstantCount = 1116;

// The constant table of TarvoniZVK, filled on first use (bare rows carry
// their name and value until registration declares them).
OMBRconstant* MainClassConstants();
// The bare rows in table order, as the groups give them.
std::size_t MainClassConstantRows(const ConstantRow** rows);
