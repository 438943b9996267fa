// The optional-content model: groups, membership dictionaries,
// configurations and the rules that switch groups on and off.
#include "tarvoni/document/pdf_optional_content.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "foundation/drv_exception.h"

namespace Tarvoni {

namespace {

// Operations return these codes to the caller, while running out of memory is reported by
// throwing.
constexpr std::int32_t kErrInvalidHandle = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);
constexpr std::int32_t kErrInvalidValue = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
constexpr std::int32_t kErrEmptyParent = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 449);
constexpr std::int32_t kErrNoContUsage = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 470);

// Compares addresses, so two groups with equal names still count as different items.
template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Removes one occurrence; an emptied list is freed.
template <class T>
void RemoveOne(std::unique_ptr<std::vector<T*>>& list, const T* item) {
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), item);
  if (it != list->end()) list->erase(it);
  if (list->empty()) list.reset();
}

// Creates the list on first use, so a list that exists through this helper holds at least one
// item. It suits lists where a repeat has no meaning, such as ON, OFF and AS.
template <class T>
void AppendUnique(std::unique_ptr<std::vector<T*>>& list, T* item) {
  if (!list) list.reset(new std::vector<T*>());
  if (!Contains(*list, item)) list->push_back(item);
}

// Unlike AppendUnique this does not look for the item first, so a repeated call stores it again.
// The result is the new length: appending to a list of 3 returns 4.
template <class T>
std::int32_t Append(std::unique_ptr<std::vector<T*>>& list, T* item) {
  if (!list) list.reset(new std::vector<T*>());
  list->push_back(item);
  return static_cast<std::int32_t>(list->size());
}

// The group goes to ON or to OFF of the configuration and leaves the other.
void StoreState(CPDFOCConfig& config, CPDFOCGroup* group, bool on) {
  // The removal comes first so that a saved state does not sit in both lists, where ApplyConfig
  // could let OFF override ON.
  if (on) {
    RemoveOne(config.OFF, group);
    AppendUnique(config.ON, group);
  } else {
    RemoveOne(config.ON, group);
    AppendUnique(config.OFF, group);
  }
}

} // namespace

// ----------------------------------------------------------- content usage

std::int32_t CPDFOCContUsage::GetFlags() const noexcept {
  // Builds the bit set from what is present, not from its value: an ExportState of 0 still sets
  // oucExport. A usage with only a Print record and a ViewState gives 4 + 16 = 20. AddToAppEvent
  // and AppEventsOf use the result to limit the categories that concern a group.
  std::int32_t flags = 0;
  if (ExportState != kOCStateNotSet) flags |= oucExport;
  if (Language) flags |= oucLanguage;
  if (Print) flags |= oucPrint;
  if (User) flags |= oucUser;
  if (ViewState != kOCStateNotSet) flags |= oucView;
  if (Zoom) flags |= oucZoom;
  return flags;
}

// --------------------------------------------------- membership dictionary

namespace {

// The value of an array of a visibility expression: its first operator over
// its operands, groups and nested arrays in the order of the file. An
// unknown operator, or none, counts as true.
bool EvaluateLevel(const CPDFOCMD::TExprLevel& level) {
  if (level.empty()) return true;
  const CPDFOCMD::TExprNode& node = level.front();
  std::vector<bool> values;
  auto nested = node.Nested.begin();
  // The loop runs one step past the last operand so that nested arrays standing after it are
  // evaluated too. With groups A and B and one nested array at Position 1, the values come out as
  // A, nested, B. This relies on Nested being sorted by Position.
  for (std::size_t i = 0; i <= node.Operands.size(); ++i) {
    for (; nested != node.Nested.end() && nested->Position <= i; ++nested)
      values.push_back(EvaluateLevel(nested->Level));
    if (i < node.Operands.size()) values.push_back(node.Operands[i]->IsOn());
  }
  switch (node.Operator) {
    // With no operands And gives true and Or gives false, as all_of and any_of do on an empty
    // range.
    case CPDFOCMD::opAnd: return std::all_of(values.begin(), values.end(), [](bool v) { return v; });
    case CPDFOCMD::opOr: return std::any_of(values.begin(), values.end(), [](bool v) { return v; });
    // Not looks at the first value alone, which is why the order built above matters; without
    // operands it gives true.
    case CPDFOCMD::opNot: return values.empty() || !values.front();
    default: return true;
  }
}

} // namespace

// An expression takes precedence, and Groups and Policy are then not consulted. Otherwise the
// policy decides: for one group on and one off, ovAllOn and ovAllOff give 0, while ovAnyOff and
// ovAnyOn give 1.
std::int32_t CPDFOCMD::IsVisible() const noexcept {
  if (Expression) {
    // Evaluating allocates vectors, and an exception must not leave this noexcept method, so a
    // lack of memory is answered with visible.
    try {
      return EvaluateLevel(*Expression) ? 1 : 0;
    } catch (const std::bad_alloc&) {
      return 1;
    }
  }
  // Tested before the policy because any_of over no groups would hide the content.
  if (!Groups || Groups->empty()) return 1;
  const auto& g = *Groups;
  auto on = [](const CPDFOCGroup* x) { return x->IsOn(); };
  switch (Policy) {
    case ovAllOn: return std::all_of(g.begin(), g.end(), on) ? 1 : 0;
    case ovAnyOff: return std::any_of(g.begin(), g.end(), [&](const CPDFOCGroup* x) { return !on(x); }) ? 1 : 0;
    case ovAllOff: return std::none_of(g.begin(), g.end(), on) ? 1 : 0;
    // Takes ovAnyOn, ovNotSet and unknown policy values alike.
    default: return std::any_of(g.begin(), g.end(), on) ? 1 : 0;
  }
}

// --------------------------------------------------------------- the tree

std::int32_t CPDFOCGroupArray::DepthOf(const void* node, std::int32_t depth) const noexcept {
  // The address is compared before the depth limit is tested, so an array exactly at kMaxDepth is
  // still found, but nothing below it is searched. The pointer passed in is not dereferenced,
  // which lets AddToDisplayTree check a handle before casting it.
  if (node == this) return depth;
  if (depth >= kMaxDepth) return -1;
  for (const auto& child : Children) {
    // Group references have no children and cannot be parents, so just the arrays are followed.
    // This also makes the cast below valid.
    if (child->Kind != nkArray) continue;
    const std::int32_t found = static_cast<const CPDFOCGroupArray*>(child.get())->DepthOf(node, depth + 1);
    if (found >= 0) return found;
  }
  return -1;
}

// ------------------------------------------------------------- properties

CPDFOCProperties::~CPDFOCProperties() {
  // Usage dictionaries, membership dictionaries, groups, configurations,
  // then the usage-application entries the configurations list.
  m_Usages.clear();
  m_MDs.clear();
  m_Groups.clear();
  // m_Default points into m_Configs, so it is cleared before the configuration it refers to is
  // destroyed.
  m_Default = nullptr;
  m_Configs.clear();
  m_AppUsage.clear();
}

// The vector holds pointers to separately allocated objects, so the address returned stays valid
// when the vector grows. m_Default and the raw pointers to groups, usages and entries depend on
// the same arrangement.
CPDFOCConfig* CPDFOCProperties::AddConfig() {
  m_Configs.emplace_back(new CPDFOCConfig());
  return m_Configs.back().get();
}

CPDFOCConfig& CPDFOCProperties::EnsureDefaultConfig() {
  if (!m_Default) m_Default = AddConfig();
  return *m_Default;
}

CPDFOCGroup* CPDFOCProperties::AddGroup(std::int32_t intent) {
  std::unique_ptr<CPDFOCGroup> group(new CPDFOCGroup());
  // Read before the push, so the index equals the position the group is about to take and
  // Group(index) finds it again.
  group->Index = GroupCount();
  // The mask keeps bits 0 to 4 and drops the rest of the caller's value; visibility is then set on
  // its own. An intent of 4 gives 4 + 32 = 36.
  group->Flags = oiVisible | (intent & 0x1F);
  m_Groups.push_back(std::move(group));
  return m_Groups.back().get();
}

CPDFOCMD* CPDFOCProperties::AddMembership(std::int32_t policy) {
  std::unique_ptr<CPDFOCMD> md(new CPDFOCMD());
  md->Index = MembershipCount();
  md->Policy = policy;
  m_MDs.push_back(std::move(md));
  return m_MDs.back().get();
}

CPDFOCContUsage* CPDFOCProperties::AddUsage(CPDFOCGroup& group) {
  m_Usages.emplace_back(new CPDFOCContUsage());
  group.Usage = m_Usages.back().get();
  return group.Usage;
}

void CPDFOCProperties::DeleteUsage(CPDFOCGroup& group) {
  CPDFOCContUsage* usage = group.Usage;
  // The group lets go of the usage before it is destroyed, so no pointer to freed memory stays in
  // it.
  group.Usage = nullptr;
  if (!usage) return;
  auto it = std::find_if(m_Usages.begin(), m_Usages.end(),
                         [usage](const std::unique_ptr<CPDFOCContUsage>& u) { return u.get() == usage; });
  if (it != m_Usages.end()) m_Usages.erase(it);
}

// An index out of range, negative ones included, gives null, and SetOCGState turns that into an
// error code. The other index accessors follow the same pattern.
CPDFOCGroup* CPDFOCProperties::Group(std::int32_t index) const noexcept {
  return (index >= 0 && index < GroupCount()) ? m_Groups[static_cast<std::size_t>(index)].get() : nullptr;
}

CPDFOCMD* CPDFOCProperties::Membership(std::int32_t index) const noexcept {
  return (index >= 0 && index < MembershipCount()) ? m_MDs[static_cast<std::size_t>(index)].get() : nullptr;
}

CPDFOCAppUsage* CPDFOCProperties::AppUsage(std::int32_t index) const noexcept {
  return (index >= 0 && index < AppUsageCount()) ? m_AppUsage[static_cast<std::size_t>(index)].get() : nullptr;
}

CPDFOCConfig* CPDFOCProperties::Config(std::int32_t index) const noexcept {
  return (index >= 0 && index < ConfigCount()) ? m_Configs[static_cast<std::size_t>(index)].get() : nullptr;
}

// Stores the state only where it differs from what BaseState already implies. With a base of OFF a
// visible group goes to ON and a hidden one needs no entry; with ON or no base state just a hidden
// group is listed. With bsUnchanged nothing is implied, so either state is written. Hiding a group
// when OFF holds 2 returns 3.
std::int32_t CPDFOCProperties::AddToOrder(CPDFOCGroup& group, bool addToTree, bool visible) {
  CPDFOCConfig& config = EnsureDefaultConfig();
  if (addToTree) {
    if (!config.Order) config.Order.reset(new CPDFOCGroupArray());
    config.Order->Children.emplace_back(new CPDFOCGroupRef(&group));
  }
  // The configuration has changed, so the next SetOCGState applies it again.
  m_Applied = false;
  group.SetOn(visible);
  switch (config.BaseState) {
    case CPDFOCConfig::bsOff:
      return visible ? Append(config.ON, &group) : 0;
    case CPDFOCConfig::bsUnchanged:
      return visible ? Append(config.ON, &group) : Append(config.OFF, &group);
    default:
      return visible ? 0 : Append(config.OFF, &group);
  }
}

// Applies in a fixed order in which later steps win: base state, ON list, OFF list, then the usage
// states of the current event. A group in both lists with bsUnchanged or bsNotSet ends up off
// unless its usage says otherwise. Does nothing while m_Applied is set, whichever configuration is
// passed.
void CPDFOCProperties::ApplyConfig(CPDFOCConfig* config) {
  if (!config || m_Applied) return;
  m_Applied = true;
  if (config->BaseState == CPDFOCConfig::bsOff)
    for (auto& group : m_Groups) group->SetOn(false);
  if (config->BaseState != CPDFOCConfig::bsOn && config->ON)
    for (CPDFOCGroup* group : *config->ON) group->SetOn(true);
  if (config->BaseState != CPDFOCConfig::bsOff && config->OFF)
    for (CPDFOCGroup* group : *config->OFF) group->SetOn(false);
  // Passes false for save, so states taken from usages affect the groups without being written to
  // the ON and OFF lists.
  ApplyAppEvent(m_CurrentEvent, false);
}

std::int32_t CPDFOCProperties::SetOCGState(std::int32_t index, bool on, bool save) {
  CPDFOCGroup* group = Group(index);
  if (!group) return kErrInvalidHandle;
  // The configuration is applied once; states set since then without
  // saving stay until a change of the configuration clears the applied bit.
  if (m_Default) ApplyConfig(m_Default);
  // Comes after the configuration was applied; the other way round, its lists could overwrite the
  // state just asked for.
  group->SetOn(on);
  if (save) StoreState(EnsureDefaultConfig(), group, on);
  // Still unapplied here only if there was no default configuration on entry. Without save
  // m_Default remains null and the call returns at once; with save it applies the configuration
  // just made.
  if (!m_Applied) ApplyConfig(m_Default);
  return 0;
}

void CPDFOCProperties::ApplyAppEvent(std::int32_t event, bool save) {
  // Remembered so that a later ApplyConfig uses the states of the same event.
  m_CurrentEvent = event;
  // Export and print must match exactly; any other value, a combination of bits included, is
  // handled as view.
  const std::int32_t category = event == aeExport ? oucExport : event == aePrint ? oucPrint : oucView;
  for (auto& entry : m_AppUsage) {
    if (!(entry->Categories & category)) continue;
    for (CPDFOCGroup* group : entry->Groups) {
      const CPDFOCContUsage* usage = group->Usage;
      if (!usage) continue;
      std::int32_t state = kOCStateNotSet;
      if (category == oucExport) state = usage->ExportState;
      else if (category == oucPrint) state = usage->Print ? usage->Print->PrintState : kOCStateNotSet;
      else state = usage->ViewState;
      // A usage silent on this category leaves the group as the configuration set it.
      if (state == kOCStateNotSet) continue;
      group->SetOn(state != 0);
      if (save && m_Default) StoreState(*m_Default, group, state != 0);
    }
  }
}

void CPDFOCProperties::RemoveFromAllAS(CPDFOCAppUsage* entry) {
  for (auto& config : m_Configs) RemoveOne(config->AS, entry);
}

// The index must be valid, as it is not checked here. The configurations drop their raw pointers
// first, because the erase destroys the entry. Entries behind it move down one place.
void CPDFOCProperties::DeleteAppUsage(std::int32_t index) {
  RemoveFromAllAS(m_AppUsage[static_cast<std::size_t>(index)].get());
  m_AppUsage.erase(m_AppUsage.begin() + index);
}

CPDFOCAppUsage* CPDFOCProperties::AddAppUsageEntry() {
  m_AppUsage.emplace_back(new CPDFOCAppUsage());
  return m_AppUsage.back().get();
}

// Finds the entry by address without reading it, so a pointer that is not in the list has no
// effect.
void CPDFOCProperties::DeleteAppUsageEntry(CPDFOCAppUsage* entry) {
  for (std::int32_t i = AppUsageCount() - 1; i >= 0; --i) {
    if (m_AppUsage[static_cast<std::size_t>(i)].get() == entry) {
      DeleteAppUsage(i);
      return;
    }
  }
}

std::int32_t CPDFOCProperties::DeleteAppEvents(bool apply, std::int32_t event) {
  if (m_AppUsage.empty()) return 0;
  // Must run before the usages are detached and the entries cleared, because it reads both. Saving
  // moves the resulting states into the default configuration's lists, if there is one, where they
  // outlast the entries.
  if (apply) ApplyAppEvent(event, true);
  for (auto& group : m_Groups) group->Usage = nullptr;
  // The AS lists hold raw pointers to the entries, so they go before the entries are destroyed.
  for (auto& config : m_Configs) config->AS.reset();
  m_AppUsage.clear();
  return 1;
}

std::int32_t CPDFOCProperties::AddToAppEvent(CPDFOCGroup& group, std::int32_t event, std::int32_t categories) {
  if (!group.Usage) return kErrNoContUsage;
  std::int32_t allowed = group.Usage->GetFlags();
  // Each mask removes the categories that do not fit the event: 0x31 is zoom, view and export, 5
  // is export and print, 0x34 is zoom, view and print. A usage with print, view and zoom has flags
  // 4 + 16 + 32 = 52, and for aePrint only 4 remains.
  if (event == aePrint) allowed &= ~0x31;
  else if (event == aeView) allowed &= ~5;
  else if (event == aeExport) allowed &= ~0x34;
  categories &= allowed;
  // Nothing the group's usage can serve is left, so no entry is made; this counts as success.
  if (!categories) return 0;
  CPDFOCAppUsage* entry = nullptr;
  for (auto& e : m_AppUsage) {
    if (e->Event == event) {
      entry = e.get();
      break;
    }
  }
  // Groups and categories are merged into the first entry found for the event, so the added
  // categories apply to every group already in that entry.
  if (entry) {
    if (!Contains(entry->Groups, &group)) entry->Groups.push_back(&group);
    entry->Categories |= categories;
  } else {
    std::unique_ptr<CPDFOCAppUsage> created(new CPDFOCAppUsage());
    created->Categories = categories;
    created->Event = event;
    created->Groups.push_back(&group);
    m_AppUsage.push_back(std::move(created));
    entry = m_AppUsage.back().get();
  }
  // An entry found above may be missing from the default configuration or already listed, hence
  // the unique append. Without a default configuration the entry belongs to none, and AppEventsOf
  // does not report it.
  if (m_Default) AppendUnique(m_Default->AS, entry);
  return 0;
}

// Treats every entry of exactly this event that lists the group. With categoriesOnly the group
// merely selects the entry: the categories are taken away for all its groups and the group stays
// listed. Otherwise the group leaves and categories is ignored. An entry left without categories
// or groups is deleted.
void CPDFOCProperties::RemoveFromAppEvent(CPDFOCGroup& group, std::int32_t event, std::int32_t categories,
                                          bool categoriesOnly) {
  std::int32_t i = 0;
  while (i < AppUsageCount()) {
    CPDFOCAppUsage* entry = m_AppUsage[static_cast<std::size_t>(i)].get();
    if (entry->Event != event || !Contains(entry->Groups, &group)) {
      ++i;
      continue;
    }
    bool drop;
    if (categoriesOnly) {
      entry->Categories &= ~categories;
      drop = entry->Categories == 0;
    } else {
      entry->Groups.erase(std::find(entry->Groups.begin(), entry->Groups.end(), &group));
      drop = entry->Groups.empty();
    }
    if (drop) DeleteAppUsage(i);  // the next entry moved into this place
    else ++i;
  }
}

// With a parent, a group is added to that array and a title then labels the parent itself; without
// a group a new nested array is added and takes the title. With no parent the root of the order is
// used, made if necessary, and a title becomes its label. The returned array can be passed back as
// parent.
CPDFOCGroupArray* CPDFOCProperties::AddToDisplayTree(void* parent, CPDFOCGroup* group, DOCDRV::CString* title,
                                                     std::int32_t& error) {
  error = 0;
  CPDFOCConfig& config = EnsureDefaultConfig();
  const bool haveTitle = title && !title->IsEmpty();
  CPDFOCGroupArray* result = nullptr;
  if (parent && config.Order) {
    // The node must be an array of this document's tree: a node of another
    // document, or one that no longer exists, is refused without being read.
    const std::int32_t depth = config.Order->DepthOf(parent);
    if (depth < 0) {
      error = kErrInvalidHandle;
      return nullptr;
    }
    auto* node = static_cast<CPDFOCGroupArray*>(parent);
    if (group) {
      node->Children.emplace_back(new CPDFOCGroupRef(group));
      result = node;
    } else {
      // An array with neither label nor children may not receive an untitled array, which would
      // stack empty levels.
      if (node->IsEmpty() && !haveTitle) {
        error = kErrEmptyParent;
        return nullptr;
      }
      // A parent at depth 63 may take an array at 64; a parent at 64 is refused. This keeps every
      // array within reach of DepthOf and bounds the recursion over the tree.
      if (depth + 1 > CPDFOCGroupArray::kMaxDepth) {
        error = kErrInvalidValue;
        return nullptr;
      }
      node->Children.emplace_back(new CPDFOCGroupArray());
      result = static_cast<CPDFOCGroupArray*>(node->Children.back().get());
    }
  } else {
    if (!config.Order) config.Order.reset(new CPDFOCGroupArray());
    result = config.Order.get();
    if (group) result->Children.emplace_back(new CPDFOCGroupRef(group));
  }
  if (group) group->SetUsed();
  if (haveTitle) {
    // The copy is completed before it replaces the old label, so a failed copy leaves that label
    // in place.
    std::unique_ptr<DOCDRV::CString> label(new DOCDRV::CString());
    if (title->CopyTo(*label) < 0) throw std::bad_alloc();
    result->Label = std::move(label);
  }
  return result;
}

// Locking twice lists the group twice, and UnlockGroup takes out one occurrence per call.
// Unlocking does not create a default configuration, since without one nothing is locked.
void CPDFOCProperties::LockGroup(CPDFOCGroup& group) { Append(EnsureDefaultConfig().Locked, &group); }

void CPDFOCProperties::UnlockGroup(CPDFOCGroup& group) {
  if (m_Default) RemoveOne(m_Default->Locked, &group);
}

void CPDFOCProperties::NameConfigs() {
  for (std::int32_t i = 0; i < ConfigCount(); ++i) {
    CPDFOCConfig* config = Config(i);
    if (!config->Name) config->Name.reset(new DOCDRV::CString());
    // An existing name is kept; only missing or empty ones are filled in.
    if (!config->Name->IsEmpty()) continue;
    char text[32];
    // The default configuration gets a fixed name and the others their position, so an unnamed one
    // at index 2 becomes "Config2". The longest such text fits easily into the 32 bytes.
    if (config == m_Default) std::snprintf(text, sizeof(text), "Default");
    else std::snprintf(text, sizeof(text), "Config%d", static_cast<int>(i));
    if (config->Name->SetValue(text, static_cast<std::uint32_t>(std::char_traits<char>::length(text)),
                               DOCDRV::CString::kWinAnsi) < 0)
      throw std::bad_alloc();
  }
  if (m_Configs.empty() && !m_Groups.empty()) {
    m_Default = AddConfig();
    m_Default->Name.reset(new DOCDRV::CString());
    if (m_Default->Name->SetValue("Default", 7, DOCDRV::CString::kWinAnsi) < 0) throw std::bad_alloc();
  }
}

// Must run once groups have been marked as used and before AssignObjNumbers, which numbers nothing
// while the flag is unset.
void CPDFOCProperties::PrepareWrite() noexcept {
  for (const auto& group : m_Groups)
    if (group->IsUsed()) m_AnyGroupToWrite = true;
}

CPDFOCGroup* CPDFOCProperties::FindOCGByName(const DOCDRV::CString& name) const {
  // From both ends towards the middle.
  std::size_t first = 0, last = m_Groups.size();
  // Five groups are tried in the order 0, 4, 1, 3, 2. With duplicate names the match nearest to
  // either end wins, so of 2 and 4 it is 4 that is returned.
  while (first < last) {
    if (m_Groups[first]->Name.Compare(name) == 0) return m_Groups[first].get();
    --last;
    // When the ends meet, the middle group has just been compared, and this test avoids comparing
    // it again.
    if (last > first && m_Groups[last]->Name.Compare(name) == 0) return m_Groups[last].get();
    ++first;
  }
  return nullptr;
}

// Looks only at entries that some configuration lists in AS. The events are combined as bits, so
// entries for print and view give 2 + 4 = 6.
std::int32_t CPDFOCProperties::AppEventsOf(const CPDFOCGroup& group) const noexcept {
  if (!group.Usage || m_AppUsage.empty()) return 0;
  const std::int32_t categories = group.Usage->GetFlags();
  std::int32_t events = 0;
  for (const auto& config : m_Configs) {
    if (!config->AS) continue;
    for (const CPDFOCAppUsage* entry : *config->AS)
      if ((entry->Categories & categories) && Contains(entry->Groups, &group)) events |= entry->Event;
  }
  return events;
}

// -------------------------------------------------------------- numbering

std::int32_t CPDFOCContUsage::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  return NumberExtraKeys(next, mark, numberPass);
}

std::int32_t CPDFOCGroup::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseResource::AssignObjNumbers(next, mark, numberPass);
  // The usage belongs to the group's own dictionary, so its extra keys are numbered straight after
  // the group.
  if (Usage) next = Usage->AssignObjNumbers(next, mark, numberPass);
  return next;
}

std::int32_t CPDFOCMD::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // The method can be reached again for the same dictionary; one already numbered, or not used,
  // hands the counter back unchanged.
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseResource::AssignObjNumbers(next, mark, numberPass);
  // The groups follow the dictionary that refers to them, those inside the visibility expression
  // included. The running number is passed through each call, so the order of the calls determines
  // the numbers.
  ForEachGroup([&](CPDFOCGroup* g) { next = g->AssignObjNumbers(next, mark, numberPass); });
  return next;
}

// Passes the counter on to its groups and takes no number for the entry itself.
std::int32_t CPDFOCAppUsage::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  for (CPDFOCGroup* group : Groups) next = group->AssignObjNumbers(next, mark, numberPass);
  return next;
}

std::int32_t CPDFOCConfig::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  if (AS)
    for (CPDFOCAppUsage* entry : *AS) next = entry->AssignObjNumbers(next, mark, numberPass);
  // The order of the lists is part of the numbering: changing it can change which object gets
  // which number. Absent lists are null and skipped.
  for (const TOCGroupList* list : {&Locked, &OFF, &ON})
    if (*list)
      for (CPDFOCGroup* group : **list) next = group->AssignObjNumbers(next, mark, numberPass);
  return next;
}

std::int32_t CPDFOCProperties::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!m_AnyGroupToWrite) return next;
  next = NumberExtraKeys(next, mark, numberPass);
  // Configurations come before the full group list, so groups they refer to are visited first and
  // the last loop reaches the remaining ones.
  for (auto& config : m_Configs) next = config->AssignObjNumbers(next, mark, numberPass);
  for (auto& group : m_Groups) next = group->AssignObjNumbers(next, mark, numberPass);
  return next;
}

} // namespace Tarvoni
