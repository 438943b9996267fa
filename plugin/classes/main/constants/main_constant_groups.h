#pragma once
// The constant table of TarvoniZVK, built from the engine's own constants.
// Its rows sit in groups (one source file each, in table order), so that
// each group includes only the engine headers its constants come from.

#include <cstddef>
#include <cstdint>

#include "host/class_definition.h"

// One bare constant: the host name and the engine value it carries.
struct ConstantRow {
  const char* name;
  std::uint32_t value;
};

struct ConstantGroup {
  const ConstantRow* rows;
  std::size_t count;
};

// The name of a qualified identifier: what follows its last "::".
constexpr const char* BareConstantName(const char* qualified) {
  const char* name = qualified;
  for (const char* p = qualified; *p; ++p)
    if (p[0] == ':' && p[1] == ':') name = p + 2;
  return name;
}

// A row named as the engine names the constant (namespace and class
// qualifiers dropped), and a row whose host name differs from the engine's.
#define TARVONI_CONSTANT(qualified) \
  ConstantRow { BareConstantName(#qualified), static_cast<std::uint32_t>(qualified) }
#define TARVONI_CONSTANT_AS(name, qualified) \
  ConstantRow { #name, static_cast<std::uint32_t>(qualified) }

namespace main_constants {

// The groups in table order.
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
