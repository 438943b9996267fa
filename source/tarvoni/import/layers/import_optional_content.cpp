// Optional content of import files: the catalog's /OCProperties with its
// configurations, groups and membership dictionaries reached from page
// resources and /OC entries, and the state lists of set-OC-state actions.
// They become the document's layers; a group reached twice is one layer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

constexpr std::int32_t ERR_INVALID_REFERENCE = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 192);

// The reader nests visibility expressions at most this deep below the top
// array; deeper arrays are refused with a log entry.
constexpr int kMaxExpressionDepth = 16;
// Layer trees (/Order, /RBGroups) deeper than the engine writes and
// searches are cut with a log entry.
constexpr int kMaxOrderDepth = CPDFOCGroupArray::kMaxDepth;

CPDFParsedRef* AsRef(CPDFParsedObj* node) {
  return node && node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
}

// A name of the table as its index, or -1.
template <std::size_t N>
std::int32_t NameIndex(const char* const (&table)[N], const char* name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < N; ++i)
    if (std::strcmp(table[i], name) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

constexpr const char* kPolicies[] = {"/AllOff", "/AllOn", "/AnyOff", "/AnyOn"};
constexpr const char* kOperators[] = {"/And", "/Not", "/Or"};
// Set-OC-state codes in order: 0 OFF, 1 ON, 2 Toggle.
constexpr const char* kStates[] = {"/OFF", "/ON", "/Toggle"};

// Gives a resource the name it is listed under, when it has none yet.
void NameResource(DOCDRV::CBaseResource& resource, const char* name, std::uint32_t length) {
  if (!name || length == 0 || resource.GetOwnName()) return;
  if (resource.SetName(name, length) < 0) throw DOCDRV::CDrvException(ERR_OUT_OF_MEMORY);
}

} // namespace

// -------------------------------------------------------------- properties

bool CPDFFile::HasTypeOrNone(CPDFParsedDict* dict, const char* type) {
  // Pages and the catalog are never layers, whatever a damaged list says.
  if (IsPageTreeNode(dict)) return false;
  CPDFParsedObj* key = FindKey(dict->First, "/Type", 5);
  return !key || NameIs(Target(key, false), type);
}

void CPDFFile::ImportOCProperties() {
  if (m_OCImported) return;
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  m_OCImported = true;
  CPDFParsedDict* props = m_OCProperties;
  if (!props) return;
  ImportAllOCGs(FindKey(props->First, "/OCGs", 5));
  CPDFOCProperties& layers = m_Engine.Doc().OptionalContent;
  for (CPDFParsedObj* e = props->First; e; e = e->Next) {
    if (KeyIs(e, "/Configs")) {
      ImportOCConfigs(e);
    } else if (KeyIs(e, "/D")) {
      CPDFOCConfig* config = &layers.EnsureDefaultConfig();
      config->SetUsed();
      ImportOCConfig(config, e);
    } else if (!KeyIs(e, "/OCGs")) {
      layers.SetUsed();
      AddExtraEntry(e, layers);
    }
  }
  ApplyImportedOCStates();
}

void CPDFFile::ApplyImportedOCStates() {
  const CPDFOCConfig* config = m_Engine.Doc().OptionalContent.DefaultConfig();
  if (!config) return;
  auto listed = [](const TOCGroupList& list, const CPDFOCGroup* group) {
    if (!list) return false;
    for (const CPDFOCGroup* g : *list)
      if (g == group) return true;
    return false;
  };
  for (CPDFOCGroup* group : m_OCGroups) {
    bool on = config->BaseState != CPDFOCConfig::bsOff;
    if (listed(config->ON, group)) on = true;
    if (listed(config->OFF, group)) on = false;
    group->SetOn(on);
  }
}

void CPDFFile::ImportAllOCGs(CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  if (CPDFParsedArray* array = AsArray(value)) {
    for (CPDFParsedObj* e = array->First; e; e = e->Next) ImportOCGroup(nullptr, 0, e);
  } else if (AsDict(value)) {
    ImportOCGroup(nullptr, 0, node);
  }
}

// ---------------------------------------------------------- configurations

void CPDFFile::ImportOCConfigs(CPDFParsedObj* node) {
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array) return;
  for (CPDFParsedObj* e = array->First; e; e = e->Next) {
    if (e->Type() == potNull) continue;
    CPDFOCConfig* config = nullptr;
    ImportOCConfig(config, e);
  }
}

void CPDFFile::ImportOCConfig(CPDFOCConfig*& config, CPDFParsedObj* node) {
  CPDFParsedRef* ref = AsRef(node);
  CPDFParsedObj* value = Target(node, false);
  if (!value) return;
  if (ref) {
    if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
      // One configuration listed twice (or /D listed in /Configs too) is
      // read once.
      if (known->GetTypeCode() == 64) config = static_cast<CPDFOCConfig*>(known);
      return;
    }
  }
  CPDFParsedDict* dict = AsDict(value);
  if (!dict || !dict->First) return;
  CPDFOCProperties& layers = m_Engine.Doc().OptionalContent;
  if (!config) {
    config = layers.AddConfig();
    config->SetUsed();
  }
  if (ref) SetRefObject(ref, config);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/AS")) {
      ImportOCAppUsageArray(config->AS, e);
    } else if (KeyIs(e, "/BaseState")) {
      CPDFParsedObj* v = Target(e, false);
      config->BaseState = NameIs(v, "/OFF")         ? CPDFOCConfig::bsOff
                          : NameIs(v, "/ON")        ? CPDFOCConfig::bsOn
                          : NameIs(v, "/Unchanged") ? CPDFOCConfig::bsUnchanged
                                                    : CPDFOCConfig::bsNotSet;
    } else if (KeyIs(e, "/Creator") || KeyIs(e, "/Name")) {
      auto text = std::make_unique<DOCDRV::CString>();
      if (ReadText(e, *text)) (KeyIs(e, "/Name") ? config->Name : config->Creator) = std::move(text);
    } else if (KeyIs(e, "/Intent")) {
      ReadOCIntent(config->Intent, e);
    } else if (KeyIs(e, "/ListMode")) {
      CPDFParsedObj* v = Target(e, false);
      config->ListMode = NameIs(v, "/AllPages") ? 0 : NameIs(v, "/VisiblePages") ? 1 : 2;
    } else if (KeyIs(e, "/Locked")) {
      ImportOCGList(config->Locked, e);
    } else if (KeyIs(e, "/OFF")) {
      ImportOCGList(config->OFF, e);
    } else if (KeyIs(e, "/ON")) {
      ImportOCGList(config->ON, e);
    } else if (KeyIs(e, "/Order")) {
      ImportOCOrder(config->Order, e, 0);
    } else if (KeyIs(e, "/RBGroups")) {
      ImportOCOrder(config->RBGroups, e, 0);
    } else {
      AddExtraEntry(e, *config);
    }
  }
}

void CPDFFile::ImportOCGList(std::unique_ptr<std::vector<CPDFOCGroup*>>& list, CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  if (!AsArray(value) && !AsDict(value)) return;
  if (!list) list.reset(new std::vector<CPDFOCGroup*>());
  AddOCGs(*list, node);
}

void CPDFFile::AddOCGs(std::vector<CPDFOCGroup*>& list, CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  if (CPDFParsedArray* array = AsArray(value)) {
    for (CPDFParsedObj* e = array->First; e; e = e->Next)
      if (CPDFOCGroup* group = ImportOCGroup(nullptr, 0, e)) list.push_back(group);
  } else if (AsDict(value)) {
    if (CPDFOCGroup* group = ImportOCGroup(nullptr, 0, node)) list.push_back(group);
  }
}

void CPDFFile::ImportOCOrder(std::unique_ptr<CPDFOCGroupArray>& tree, CPDFParsedObj* node, int depth) {
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array || !array->First) return;
  if (depth > kMaxOrderDepth) {
    WarnOnce(0x100000, __LINE__, "A layer tree is nested too deeply, the deeper levels are left out!", -1);
    return;
  }
  // The arrays being read: one that contains itself would nest without end.
  for (const CPDFParsedArray* open : m_OCOrderPath) {
    if (open == array) {
      Warn(__LINE__, "A layer tree refers to itself, the loop is cut!", AsRef(node) ? AsRef(node)->ObjNum : -1);
      return;
    }
  }
  m_OCOrderPath.push_back(array);
  struct TPop {
    std::vector<const CPDFParsedArray*>& Path;
    ~TPop() { Path.pop_back(); }
  } pop{m_OCOrderPath};
  if (!tree) tree.reset(new CPDFOCGroupArray());
  for (CPDFParsedObj* e = array->First; e; e = e->Next) {
    CPDFParsedObj* value = Target(e, false);
    if (!value) continue;
    if (AsArray(value)) {
      std::unique_ptr<CPDFOCGroupArray> child;
      ImportOCOrder(child, e, depth + 1);
      if (child) tree->Children.push_back(std::move(child));
    } else if (AsDict(value)) {
      if (CPDFOCGroup* group = ImportOCGroup(nullptr, 0, e)) tree->Children.emplace_back(new CPDFOCGroupRef(group));
    } else if (value->Type() == potString) {
      auto label = std::make_unique<DOCDRV::CString>();
      if (ReadText(value, *label)) tree->Label = std::move(label);
    }
  }
}

// ----------------------------------------------------------------- groups

CPDFOCGroup* CPDFFile::ImportOCGroup(const char* name, std::uint32_t length, CPDFParsedObj* node) {
  ImportOCProperties();
  CPDFParsedRef* ref = AsRef(node);
  CPDFParsedObj* value = Target(node, false);
  if (!value) return nullptr;
  if (ref) {
    DOCDRV::CBaseObject* known = GetRefObject(ref);
    if (auto* group = dynamic_cast<CPDFOCGroup*>(known)) {
      NameResource(*group, name, length);
      group->SetUsed();
      return group;
    }
    // A plain copy made before the layers were read is replaced by the
    // group; any other object of the document is no group.
    if (known && !dynamic_cast<CPDFImportedObject*>(known)) return nullptr;
  }
  CPDFParsedDict* dict = AsDict(value);
  if (!dict || !dict->First || !HasTypeOrNone(dict, "/OCG")) return nullptr;
  CPDFOCProperties& layers = m_Engine.Doc().OptionalContent;
  if (ImportFlags2 & if2MergeLayers) {
    DOCDRV::CString title;
    if (!ReadText(FindKey(dict->First, "/Name", 5), title)) return nullptr;
    if (CPDFOCGroup* same = layers.FindOCGByName(title)) {
      if (ref) SetRefObject(ref, same);
      same->SetUsed();
      return same;
    }
  }
  // The engine's groups start visible with no intent of their own; the
  // default configuration switches them afterwards.
  CPDFOCGroup* group = layers.AddGroup(0);
  m_OCGroups.push_back(group);
  NameResource(*group, name, length);
  if (ref) SetRefObject(ref, group);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/Intent")) {
      std::int32_t intent = 0;
      ReadOCIntent(intent, e);
      group->Flags |= intent & 0x1F;
    } else if (KeyIs(e, "/Name")) {
      ReadText(e, group->Name);
    } else if (KeyIs(e, "/Usage")) {
      ImportOCUsage(*group, e);
    } else {
      AddExtraEntry(e, *group);
    }
  }
  return group;
}

CPDFOCMD* CPDFFile::ImportOCMD(const char* name, std::uint32_t length, CPDFParsedObj* node) {
  ImportOCProperties();
  CPDFParsedRef* ref = AsRef(node);
  CPDFParsedObj* value = Target(node, false);
  if (!value) return nullptr;
  if (ref) {
    DOCDRV::CBaseObject* known = GetRefObject(ref);
    if (auto* md = dynamic_cast<CPDFOCMD*>(known)) {
      NameResource(*md, name, length);
      return md;
    }
    if (known && !dynamic_cast<CPDFImportedObject*>(known)) return nullptr;
  }
  CPDFParsedDict* dict = AsDict(value);
  if (!dict || !dict->First || !HasTypeOrNone(dict, "/OCMD")) return nullptr;
  CPDFOCMD* md = m_Engine.Doc().OptionalContent.AddMembership(ovNotSet);
  NameResource(*md, name, length);
  if (ref) SetRefObject(ref, md);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/OCGs")) {
      if (!md->Groups) md->Groups.reset(new std::vector<CPDFOCGroup*>());
      AddOCGs(*md->Groups, e);
    } else if (KeyIs(e, "/P")) {
      const std::int32_t policy = NameIndex(kPolicies, AsName(Target(e, false)));
      if (policy >= 0) md->Policy = policy;
    } else if (KeyIs(e, "/VE")) {
      // A second /VE key leaves the first expression as it is.
      if (!md->Expression) {
        std::unique_ptr<CPDFOCMD::TExprLevel> expression(new CPDFOCMD::TExprLevel());
        if (ImportVisibilityExpression(*expression, e, 0)) md->Expression = std::move(expression);
      }
    } else {
      AddExtraEntry(e, *md);
    }
  }
  md->SetUsed();
  // The groups it switches by are written with it.
  md->ForEachGroup([](CPDFOCGroup* g) { g->SetUsed(); });
  return md;
}

DOCDRV::CBaseResource* CPDFFile::ImportOCGOrOCMD(const char* name, std::uint32_t length, CPDFParsedObj* node) {
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict) return nullptr;
  const char* type = AsName(Target(FindKey(dict->First, "/Type", 5), false));
  DOCDRV::CBaseResource* result = nullptr;
  if (type && std::strcmp(type, "/OCG") == 0) result = ImportOCGroup(name, length, node);
  else if (type && std::strcmp(type, "/OCMD") == 0) result = ImportOCMD(name, length, node);
  if (result) result->SetUsed();
  return result;
}

DOCDRV::CBaseResource* CPDFFile::ImportPropertiesEntry(const char* name, std::uint32_t length, CPDFParsedObj* node) {
  CPDFParsedRef* ref = AsRef(node);
  CPDFParsedObj* value = Target(node, false);
  if (!value) {
    if (ref) Raise(ERR_INVALID_REFERENCE);
    return nullptr;
  }
  if (ref) {
    if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
      if (known->GetTypeCode() == DOCDRV::otPropertyList) {
        auto* resource = static_cast<DOCDRV::CBaseResource*>(known);
        NameResource(*resource, name, length);
        resource->SetUsed();
        return resource;
      }
    }
  }
  if (CPDFParsedDict* dict = AsDict(value)) {
    const char* type = AsName(Target(FindKey(dict->First, "/Type", 5), false));
    // A layer is listed as the layer the import makes of it, or not at all:
    // merged by name, a group without /Name gives no layer.
    if (type && (std::strcmp(type, "/OCG") == 0 || std::strcmp(type, "/OCMD") == 0))
      return ImportOCGOrOCMD(name, length, node);
  }
  // Any other property list (marked-content properties of the page) is kept
  // as it is, under its name.
  DOCDRV::CBaseResource* other = ImportResource(node, DOCDRV::otPropertyList, 1);
  if (other) other->SetUsed();
  return other;
}

// ------------------------------------------------------ visibility expressions

bool CPDFFile::ImportVisibilityExpression(CPDFOCMD::TExprLevel& level, CPDFParsedObj* node,
                                          int depth) {
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array || !array->First) return false;
  if (depth > kMaxExpressionDepth) {
    WarnStreamImport(__LINE__, "Too many nested visibility expressions!", -1);
    return false;
  }
  ParseVisibilityExpression(level, array, depth + 1);
  return true;
}

void CPDFFile::ParseVisibilityExpression(CPDFOCMD::TExprLevel& level, CPDFParsedArray* array,
                                         int depth) {
  CPDFParsedObj* e = array->First;
  while (e) {
    CPDFParsedObj* value = Target(e, false);
    if (AsArray(value)) {
      // A nested array is an operand of the operator before it, in its
      // place among that operator's groups; any number of them may follow
      // each other. Ahead of every operator it stands on its own.
      if (level.empty()) level.push_back({CPDFOCMD::kNoOperator, {}, {}});
      CPDFOCMD::TNestedExpr nested;
      nested.Position = level.back().Operands.size();
      if (ImportVisibilityExpression(nested.Level, e, depth))
        level.back().Nested.push_back(std::move(nested));
      e = e->Next;
      continue;
    }
    if (AsDict(value) && !level.empty()) {
      // A group after a nested array is a further operand of the same
      // operator.
      if (CPDFOCGroup* group = ImportOCGroup(nullptr, 0, e)) level.back().Operands.push_back(group);
      e = e->Next;
      continue;
    }
    const std::int32_t op = NameIndex(kOperators, AsName(value));
    if (!AsName(value) || !e->Next || e->Next->Type() == potNull || op < 0) break;
    CPDFOCMD::TExprNode node;
    node.Operator = op;
    e = e->Next;
    // The run of groups after the operator; an element of another kind
    // (a nested expression) ends it.
    for (; e; e = e->Next) {
      if (!AsDict(Target(e, false))) break;
      if (CPDFOCGroup* group = ImportOCGroup(nullptr, 0, e)) node.Operands.push_back(group);
    }
    // An operator whose operand is the nested expression that follows is
    // kept without groups: dropping it would drop a /Not.
    const bool operandFollows = e && AsArray(Target(e, false));
    if (!node.Operands.empty() || operandFollows) level.push_back(std::move(node));
  }
  // An operator kept for the nested expression that followed it has no
  // operand when that expression was refused (too deep): it goes, as an
  // operator without groups does.
  level.erase(std::remove_if(level.begin(), level.end(),
                             [](const CPDFOCMD::TExprNode& n) { return n.Operands.empty() && n.Nested.empty(); }),
              level.end());
}

// ------------------------------------------------------- application usage

void CPDFFile::ImportOCAppUsageArray(std::unique_ptr<std::vector<CPDFOCAppUsage*>>& list, CPDFParsedObj* node) {
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array || !array->First) return;
  // Collected apart: deleting an entry without a category also takes it out
  // of every configuration's list, which may free the list being filled.
  std::vector<CPDFOCAppUsage*> read;
  for (CPDFParsedObj* e = array->First; e; e = e->Next) {
    CPDFOCAppUsage* usage = ImportOCAppUsage(e);
    if (!usage) continue;
    if (usage->Categories == 0) {
      WarnStreamImport(__LINE__, "An Application Usage dictionary must contain a non-empty Category key!", -1);
      m_Engine.Doc().OptionalContent.DeleteAppUsageEntry(usage);
      continue;
    }
    read.push_back(usage);
  }
  if (read.empty()) return;
  if (!list) list.reset(new std::vector<CPDFOCAppUsage*>());
  list->insert(list->end(), read.begin(), read.end());
}

CPDFOCAppUsage* CPDFFile::ImportOCAppUsage(CPDFParsedObj* node) {
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return nullptr;
  // Not recorded for its reference: every occurrence is an entry of its own.
  CPDFOCAppUsage* usage = m_Engine.Doc().OptionalContent.AddAppUsageEntry();
  usage->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Category")) {
      ReadOCCategory(usage->Categories, e);
    } else if (KeyIs(e, "/Event")) {
      CPDFParsedObj* v = Target(e, false);
      if (NameIs(v, "/Export")) usage->Event = aeExport;
      else if (NameIs(v, "/Print")) usage->Event = aePrint;
      else if (NameIs(v, "/View")) usage->Event = aeView;
    } else if (KeyIs(e, "/OCGs")) {
      AddOCGs(usage->Groups, e);
    } else {
      AddExtraEntry(e, *usage);
    }
  }
  return usage;
}

// ------------------------------------------------------------ state lists

void CPDFFile::ImportOCGStates(CPDFParsedObj* node, std::vector<CPDFSetOCGStateAction::TStateGroup>& states) {
  if (!states.empty()) return;
  CPDFParsedArray* array = AsArray(Target(node, false));
  if (!array) return;
  CPDFParsedObj* e = array->First;
  while (e) {
    const char* name = AsName(Target(e, false));
    if (!name || !e->Next || AsName(Target(e->Next, false))) return;
    CPDFSetOCGStateAction::TStateGroup group{1, {}};
    const std::int32_t state = NameIndex(kStates, name);
    if (state < 0) WarnStreamImport(__LINE__, "Unknown OC State in SetOCGStateAction!", -1);
    else group.State = state;
    for (e = e->Next; e && !AsName(Target(e, false)); e = e->Next) {
      if (CPDFOCGroup* g = ImportOCGroup(nullptr, 0, e)) {
        // The action switches it: the group is written with the action.
        g->SetUsed();
        group.Groups.push_back(g);
      }
    }
    states.push_back(std::move(group));
  }
}

} // namespace Tarvoni
