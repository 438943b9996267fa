#pragma once

// The structure type and class names of one tagged file as the document
// reads them. The document's role and class maps are one for all files
// merged into it: a name the document already gives another meaning is
// renamed for the elements of the later file, so each file's headings stay
// headings and its classes keep their attributes.

#include <string>
#include <unordered_map>

namespace Tarvoni {

struct TStructNames {
  // File name -> document name (with "/"), only for the names renamed.
  std::unordered_map<std::string, std::string> Roles;
  std::unordered_map<std::string, std::string> Classes;

  // The name the document gives a type or class name of the file.
  const char* RoleOf(const char* name) const { return Renamed(Roles, name); }
  const char* ClassOf(const char* name) const { return Renamed(Classes, name); }

 private:
  static const char* Renamed(const std::unordered_map<std::string, std::string>& names, const char* name) {
    if (!name || names.empty()) return name;
    const auto found = names.find(name);
    return found == names.end() ? name : found->second.c_str();
  }
};

} // namespace Tarvoni
