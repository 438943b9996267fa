#pragma once
// Rows of class constant tables, each built from the engine constant it
// names, so that a value is written once: in the engine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "host/class_definition.h"

// One bare constant: the host name and the engine value it carries.
struct ConstantRow {
  const char* name;
  std::uint32_t value;
};

// The rows of one table or part of a table.
struct ConstantGroup {
  const ConstantRow* rows;
  std::size_t count;
};

template <std::size_t N>
constexpr ConstantGroup GroupOf(const ConstantRow (&rows)[N]) {
  return {rows, N};
}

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

// A class's constant table: the complete declarations, then the bare rows
// (name and value, declared at registration).
template <std::size_t D, std::size_t B>
std::array<OMBRconstant, D + B> MakeConstantTable(const std::array<const char*, D>& declared,
                                                  const ConstantRow (&bare)[B]) {
  std::array<OMBRconstant, D + B> table{};
  for (std::size_t i = 0; i < D; ++i) table[i] = {declared[i], 0, 0, 0, 0};
  for (std::size_t i = 0; i < B; ++i) table[D + i] = {bare[i].name, 0, HostWord(bare[i].value), 0, 0};
  return table;
}

// A class's constant table of N bare rows taken from groups that another
// class's table shares.
template <std::size_t N>
std::array<OMBRconstant, N> MakeConstantTable(std::initializer_list<ConstantGroup> groups) {
  std::array<OMBRconstant, N> table{};
  std::size_t at = 0;
  for (const ConstantGroup& g : groups)
    for (std::size_t i = 0; i < g.count && at < N; ++i, ++at)
      table[at] = {g.rows[i].name, 0, HostWord(g.rows[i].value), 0, 0};
  return table;
}

// The bare rows of the constant tables of the record, rasterizer and table
// classes, in table order.
std::vector<ConstantGroup> RasterizerConstantRows();
std::vector<ConstantGroup> RasterImageConstantRows();
std::vector<ConstantGroup> PageConstantRows();
std::vector<ConstantGroup> NumberFormatConstantRows();
std::vector<ConstantGroup> SysFontConstantRows();
std::vector<ConstantGroup> TableConstantRows();
