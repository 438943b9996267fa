// The role and class maps of a tagged file joining the document's: a type
// name the document maps to another standard type, or a class name that
// holds other attributes there, is renamed for this file's elements (and
// its map entry written under the new name), so that neither file's
// elements change their meaning. Names that mean the same in both are
// written once.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/structure/struct_names.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Longest chain of role map entries followed; a longer one is a loop.
constexpr int kMaxRoleChain = 64;

using TRoleMap = std::unordered_map<std::string, std::string>;

// Whether the engine writes elements of the name from their type index.
bool IsEngineType(const std::string& name) {
  for (std::int32_t type = btArt; type <= btTOCEntry; ++type)
    if (name == std::string("/") + StructTypeName(type)) return true;
  return false;
}

// The type a name stands for: its chain of role map entries followed to a
// name the map does not hold.
std::string Meaning(const TRoleMap& map, std::string name) {
  for (int step = 0; step < kMaxRoleChain; ++step) {
    const auto found = map.find(name);
    if (found == map.end()) break;
    name = found->second;
  }
  return name;
}

std::string KeyOf(const CPDFParsedObj* entry) { return std::string(entry->Key, entry->KeyLength()); }

// A name not yet taken: the name with "_1", "_2" ... appended.
std::string FreshName(const std::string& name, std::unordered_set<std::string>& taken) {
  for (std::uint32_t n = 1;; ++n) {
    std::string candidate = name + "_" + std::to_string(n);
    if (!IsEngineType(candidate) && taken.insert(candidate).second) return candidate;
  }
}

} // namespace

void CPDFFile::PlanStructNames(CPDFParsedDict& dict, CPDFStructTreeRoot& root, std::int32_t documentElements,
                               const std::vector<CPDFParsedDict*>& fileElements, TStructNames& names) {
  // ---- types
  TRoleMap fileMap, docMap;
  std::vector<std::string> fileNames;  // in the order met, for stable new names
  std::unordered_set<std::string> taken, seen;
  auto meet = [&](const std::string& name) {
    if (seen.insert(name).second) fileNames.push_back(name);
    taken.insert(name);
  };
  CPDFParsedDict* fileRoles = AsDict(Target(FindKey(dict.First, "/RoleMap", 8), false));
  for (CPDFParsedObj* e = fileRoles ? fileRoles->First : nullptr; e; e = e->Next) {
    const char* value = AsName(Target(e, false));
    if (!e->Key || !value) continue;
    fileMap.emplace(KeyOf(e), value);
    meet(KeyOf(e));
    meet(value);
  }
  for (CPDFParsedDict* element : fileElements)
    if (const char* type = AsName(Target(FindKey(element->First, "/S", 2), false))) meet(type);
  // What the document gives a name a meaning through: its map, and the
  // custom types of its elements.
  std::unordered_set<std::string> known;
  for (CPDFParsedObj* e = root.RoleMap().GetExtraKeys(); e; e = e->Next) {
    if (!e->Key) continue;
    known.insert(KeyOf(e));
    if (const char* value = AsName(e)) {
      docMap.emplace(KeyOf(e), value);
      known.insert(value);
    }
  }
  for (std::int32_t i = 0; i < documentElements && i < root.ElementCount(); ++i) {
    const CPDFStructElem* element = root.ElementAt(i);
    if (element->Type >= 0) continue;
    if (const char* type = AsName(element->FindKey("/S", 2))) known.insert(type);
  }
  taken.insert(known.begin(), known.end());
  for (const std::string& name : fileNames) {
    if (IsEngineType(name) || known.count(name) == 0 || Meaning(docMap, name) == Meaning(fileMap, name)) continue;
    names.Roles.emplace(name, FreshName(name, taken));
  }

  // ---- classes: a class of another attribute set is a class of its own
  CPDFParsedDict* fileClasses = AsDict(Target(FindKey(dict.First, "/ClassMap", 9), false));
  if (!fileClasses) return;
  std::unordered_set<std::string> classes;
  for (CPDFParsedObj* e = root.ClassMap().GetExtraKeys(); e; e = e->Next)
    if (e->Key) classes.insert(KeyOf(e));
  for (CPDFParsedObj* e = fileClasses->First; e; e = e->Next)
    if (e->Key) classes.insert(KeyOf(e));
  for (CPDFParsedObj* e = fileClasses->First; e; e = e->Next) {
    if (!e->Key) continue;
    const CPDFParsedObj* held = root.ClassMap().FindKey(e->Key, e->KeyLength());
    if (!held) continue;
    DOCDRV::CBaseObject read(DOCDRV::otUnknownObj);
    try {
      CopyValue(e, &read, nullptr, e->Key, e->KeyLength(), 1);
    } catch (const DOCDRV::CDrvException& ex) {
      if (IsFatalError(ex.Code())) throw;
      continue;  // left out when the maps are merged, with a warning
    }
    if (read.GetExtraKeys() && DOCDRV::CBaseObject::IsSameEntry(*read.GetExtraKeys(), *held)) continue;
    names.Classes.emplace(KeyOf(e), FreshName(KeyOf(e), classes));
  }
}

void CPDFFile::MergeStructMaps(CPDFParsedDict& dict, CPDFStructTreeRoot& root, const TStructNames& names) {
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  auto merge = [&](const char* key, std::uint32_t length, DOCDRV::CBaseObject& map, bool roles) {
    CPDFParsedDict* entries = AsDict(Target(FindKey(dict.First, key, length), false));
    if (!entries) return;
    for (CPDFParsedObj* e = entries->First; e; e = e->Next) {
      if (!e->Key) continue;
      const std::string name = KeyOf(e);
      const std::string written = roles ? names.RoleOf(name.c_str()) : names.ClassOf(name.c_str());
      // A name the document holds already means the same (else it was renamed).
      if (map.FindKey(written.data(), static_cast<std::uint32_t>(written.size()))) continue;
      try {
        const char* value = roles ? AsName(Target(e, false)) : nullptr;
        if (value) keys.AddName(&map, nullptr, written.c_str(), names.RoleOf(value));
        else CopyValue(e, &map, nullptr, written.data(), static_cast<std::uint32_t>(written.size()), 1);
      } catch (const DOCDRV::CDrvException& ex) {
        if (IsFatalError(ex.Code())) throw;
        Warn(__LINE__, "An entry of the structure tree's role or class map cannot be read, it is left out!", -1);
      }
    }
  };
  merge("/RoleMap", 8, root.RoleMap(), true);
  merge("/ClassMap", 9, root.ClassMap(), false);
}

void CPDFFile::CopyStructElemEntry(CPDFParsedObj* entry, CPDFStructElem& element, const TStructNames& names) {
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  CPDFParsedObj* value = Target(entry, false);
  if (KeyIs(entry, "/S") && !names.Roles.empty()) {
    if (const char* type = AsName(value)) {
      keys.AddName(&element, nullptr, "/S", names.RoleOf(type));
      return;
    }
  }
  if (KeyIs(entry, "/C") && !names.Classes.empty()) {
    // One class name, or an array of names with revision numbers.
    if (const char* name = AsName(value)) {
      keys.AddName(&element, nullptr, "/C", names.ClassOf(name));
      return;
    }
    if (CPDFParsedArray* array = AsArray(value)) {
      CPDFParsedObj* copy = keys.AddArray(&element, nullptr, "/C");
      for (CPDFParsedObj* item = array->First; item; item = item->Next) {
        if (const char* name = AsName(item)) keys.AddName(&element, copy, nullptr, names.ClassOf(name));
        else CopyValue(item, &element, copy, nullptr, 0, 2);
      }
      return;
    }
  }
  CopyValue(entry, &element, nullptr, entry->Key, entry->KeyLength(), 1);
}

} // namespace Tarvoni
