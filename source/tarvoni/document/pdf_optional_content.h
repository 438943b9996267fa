#pragma once

// Optional content ("layers"): the document's groups, membership
// dictionaries, configurations, content-usage dictionaries, usage-application
// entries and the layer tree a viewer shows, the rules that switch groups on
// and off, and their PDF form (/OCProperties in the catalog, the /OCG and
// /OCMD objects).

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"

namespace Tarvoni {

class IObjectWriter;

// Intent and state flags of a group (host constants oi*).
enum TOCGIntent : std::int32_t { oiDesign = 2, oiView = 4, oiAll = 8, oiEmpty = 16, oiVisible = 32 };
// Visibility policy of a membership dictionary (host constants ov*).
enum TOCVisibility : std::int32_t { ovAllOff = 0, ovAllOn = 1, ovAnyOff = 2, ovAnyOn = 3, ovNotSet = 4 };
// Application events (host constants ae*), a bit set.
enum TOCAppEvent : std::int32_t { aeExport = 1, aePrint = 2, aeView = 4 };
// Usage categories (host constants ouc*), a bit set.
enum TOCUsageCategory : std::int32_t {
  oucNone = 0, oucExport = 1, oucLanguage = 2, oucPrint = 4, oucUser = 8, oucView = 16, oucZoom = 32,
};
// Page elements of a content usage (host constants pe*).
enum TOCPageElement : std::int32_t {
  peBackgroundImage = 0, peForegroundImage = 1, peHeaderFooter = 2, peLogo = 3, peNone = 4,
};
// A state of a content usage that is not given.
constexpr std::int32_t kOCStateNotSet = INT_MAX;
// Most layer handles a caller's list may name; a longer count is refused
// before the list is read.
constexpr std::uint32_t kMaxLayerHandles = 65536;

// The /Usage dictionary of one group. States are kOCStateNotSet when not
// given, 1 for ON and anything else for OFF; absent records are null.
class CPDFOCContUsage : public DOCDRV::CBaseObject {
 public:
  struct TCreatorInfo {
    DOCDRV::CString Creator;
    std::string Subtype;  // a name without its "/"
  };
  struct TLanguage {
    DOCDRV::CString Lang;
    std::int32_t Preferred = kOCStateNotSet;
  };
  struct TPrint {
    std::int32_t PrintState = kOCStateNotSet;
    std::string Subtype;  // empty when not given
  };
  struct TUser {
    std::vector<std::unique_ptr<DOCDRV::CString>> Names;
    std::int32_t Type = 0;  // 0 Ind, 1 Org, 2 Ttl
  };
  struct TZoom {
    float Min = -1.0f;
    float Max = -1.0f;
  };

  CPDFOCContUsage() : DOCDRV::CBaseObject(65) {}

  // The usage categories present (oucExport ... oucZoom).
  std::int32_t GetFlags() const noexcept;
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // "/Usage<<...>>" inside the dictionary of the object `holder`.
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder);

  std::unique_ptr<TCreatorInfo> CreatorInfo;
  std::int32_t ExportState = kOCStateNotSet;
  std::unique_ptr<TLanguage> Language;
  std::int32_t PageElement = peNone;
  std::unique_ptr<TPrint> Print;
  std::unique_ptr<TUser> User;
  std::int32_t ViewState = kOCStateNotSet;
  std::unique_ptr<TZoom> Zoom;
};

// An optional-content group: a /Properties resource of the pages that use it.
class CPDFOCGroup : public DOCDRV::CBaseResource {
 public:
  CPDFOCGroup() : DOCDRV::CBaseResource(81) {}

  std::int32_t GetType() const override { return 66; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

  bool IsOn() const noexcept { return (Flags & oiVisible) != 0; }
  void SetOn(bool on) noexcept { Flags = on ? (Flags | oiVisible) : (Flags & ~oiVisible); }

  std::int32_t Index = 0;       // the group's handle
  std::int32_t Flags = 0;       // intent flags (bits 0-4) and oiVisible
  DOCDRV::CString Name;
  CPDFOCContUsage* Usage = nullptr;  // owned by the properties
};

// A membership dictionary: visibility over several groups, by policy or by
// a visibility expression.
class CPDFOCMD : public DOCDRV::CBaseResource {
 public:
  enum TOperator : std::int32_t { opAnd = 0, opNot = 1, opOr = 2 };
  // The operator of the elements an array holds ahead of its first
  // operator name: written as they stand, without a name.
  static constexpr std::int32_t kNoOperator = -1;
  struct TExprNode;
  // One array of a visibility expression: its operators in order.
  using TExprLevel = std::vector<TExprNode>;
  // A nested array, an operand of the operator before it, standing after
  // the first `Position` groups of that operator.
  struct TNestedExpr {
    std::size_t Position = 0;
    TExprLevel Level;
  };
  // One operator of a visibility expression with its operands: groups and
  // nested arrays, kept in the order of the file.
  struct TExprNode {
    std::int32_t Operator = opAnd;
    std::vector<CPDFOCGroup*> Operands;
    std::vector<TNestedExpr> Nested;
  };

  CPDFOCMD() : DOCDRV::CBaseResource(81) {}

  std::int32_t GetType() const override { return 68; }
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  // 1 visible, 0 hidden, from the current states of the groups.
  std::int32_t IsVisible() const noexcept;
  // Every group the dictionary depends on, in the group list and in the
  // expression (a group may come more than once).
  template <class F>
  void ForEachGroup(F&& f) const {
    if (Groups)
      for (CPDFOCGroup* g : *Groups) f(g);
    if (Expression) ForEachGroupOf(*Expression, f);
  }

  std::int32_t Index = 0;
  std::int32_t Policy = ovNotSet;
  std::unique_ptr<std::vector<CPDFOCGroup*>> Groups;  // null: no /OCGs entry
  std::unique_ptr<TExprLevel> Expression;             // null: no /VE entry

 private:
  template <class F>
  static void ForEachGroupOf(const TExprLevel& level, F& f) {
    for (const TExprNode& node : level) {
      for (CPDFOCGroup* g : node.Operands) f(g);
      for (const TNestedExpr& nested : node.Nested) ForEachGroupOf(nested.Level, f);
    }
  }
};

// A node of the layer tree (/Order) or of the radio-button groups.
class IPDFOCGroupNode {
 public:
  enum TKind : std::int32_t { nkReference = 0, nkArray = 1 };
  explicit IPDFOCGroupNode(std::int32_t kind) noexcept : Kind(kind) {}
  IPDFOCGroupNode(const IPDFOCGroupNode&) = delete;
  IPDFOCGroupNode& operator=(const IPDFOCGroupNode&) = delete;
  virtual ~IPDFOCGroupNode() = default;
  virtual bool IsEmpty() const noexcept = 0;
  // Writes the node; `first` is true once a reference was written in the
  // current array (the next one needs a separating blank).
  virtual void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder, bool& first) = 0;

  const std::int32_t Kind;
};

class CPDFOCGroupRef : public IPDFOCGroupNode {
 public:
  explicit CPDFOCGroupRef(CPDFOCGroup* group) noexcept : IPDFOCGroupNode(nkReference), Group(group) {}
  bool IsEmpty() const noexcept override { return false; }
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder, bool& first) override;

  CPDFOCGroup* Group;  // owned by the properties
};

class CPDFOCGroupArray : public IPDFOCGroupNode {
 public:
  // How deep arrays may nest below the root: the tree is written and
  // searched recursively.
  static constexpr std::int32_t kMaxDepth = 64;

  CPDFOCGroupArray() noexcept : IPDFOCGroupNode(nkArray) {}
  bool IsEmpty() const noexcept override { return !Label && Children.empty(); }
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder, bool& first) override;
  // The nesting depth of `node` when it is this array or an array below
  // it (0 for this one), else -1. Compares addresses only.
  std::int32_t DepthOf(const void* node, std::int32_t depth = 0) const noexcept;

  std::unique_ptr<DOCDRV::CString> Label;
  std::vector<std::unique_ptr<IPDFOCGroupNode>> Children;
};

// One /AS entry: the groups whose usage an application event looks at.
class CPDFOCAppUsage : public DOCDRV::CBaseObject {
 public:
  CPDFOCAppUsage() : DOCDRV::CBaseObject(63) {}
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

  std::int32_t Categories = 0;
  std::int32_t Event = aeView;
  std::vector<CPDFOCGroup*> Groups;
};

using TOCGroupList = std::unique_ptr<std::vector<CPDFOCGroup*>>;

// An optional-content configuration (/D or an entry of /Configs).
class CPDFOCConfig : public DOCDRV::CBaseObject {
 public:
  enum TBaseState : std::int32_t { bsOff = 0, bsOn = 1, bsUnchanged = 2, bsNotSet = 3 };

  CPDFOCConfig() : DOCDRV::CBaseObject(64) {}
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder, bool isDefault);
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out, bool isDefault);
  void WriteExtraObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

  std::unique_ptr<std::vector<CPDFOCAppUsage*>> AS;  // entries owned by the properties
  std::int32_t BaseState = bsNotSet;
  std::unique_ptr<DOCDRV::CString> Creator;
  std::int32_t Intent = 0;
  std::int32_t ListMode = 2;  // 1 VisiblePages, else AllPages
  TOCGroupList Locked;
  std::unique_ptr<DOCDRV::CString> Name;
  TOCGroupList OFF;
  TOCGroupList ON;
  std::unique_ptr<CPDFOCGroupArray> Order;
  std::unique_ptr<CPDFOCGroupArray> RBGroups;
};

// The optional content of one document. Operations throw std::bad_alloc
// when memory runs out; engine error codes are returned.
class CPDFOCProperties : public DOCDRV::CBaseObject {
 public:
  CPDFOCProperties() : DOCDRV::CBaseObject(69) {}
  ~CPDFOCProperties() override;

  CPDFOCConfig* AddConfig();
  CPDFOCConfig* DefaultConfig() const noexcept { return m_Default; }
  // The default configuration, made when missing.
  CPDFOCConfig& EnsureDefaultConfig();

  // A new group (handle = its index), visible, with the intent flags given.
  CPDFOCGroup* AddGroup(std::int32_t intent);
  // A new membership dictionary over no groups yet.
  CPDFOCMD* AddMembership(std::int32_t policy);
  // A new content usage, attached to the group.
  CPDFOCContUsage* AddUsage(CPDFOCGroup& group);
  // Detaches the group's usage and deletes it.
  void DeleteUsage(CPDFOCGroup& group);

  std::int32_t GroupCount() const noexcept { return static_cast<std::int32_t>(m_Groups.size()); }
  CPDFOCGroup* Group(std::int32_t index) const noexcept;
  std::int32_t MembershipCount() const noexcept { return static_cast<std::int32_t>(m_MDs.size()); }
  CPDFOCMD* Membership(std::int32_t index) const noexcept;
  // A usage-application entry on its own (in no configuration yet), and
  // its removal from every configuration and the document.
  CPDFOCAppUsage* AddAppUsageEntry();
  void DeleteAppUsageEntry(CPDFOCAppUsage* entry);
  std::int32_t AppUsageCount() const noexcept { return static_cast<std::int32_t>(m_AppUsage.size()); }
  CPDFOCAppUsage* AppUsage(std::int32_t index) const noexcept;
  std::int32_t ConfigCount() const noexcept { return static_cast<std::int32_t>(m_Configs.size()); }
  CPDFOCConfig* Config(std::int32_t index) const noexcept;
  std::int32_t CurrentEvent() const noexcept { return m_CurrentEvent; }

  // Records a new group in the default configuration: in the layer tree
  // when addToTree, and its state by the configuration's BaseState. The new
  // count of the ON or OFF list appended to, else 0.
  std::int32_t AddToOrder(CPDFOCGroup& group, bool addToTree, bool visible);
  // 0, or "Invalid handle!" for an index outside the groups.
  std::int32_t SetOCGState(std::int32_t index, bool on, bool save);
  void ApplyConfig(CPDFOCConfig* config);
  void ApplyAppEvent(std::int32_t event, bool save);
  // 1, or 0 when there are no entries.
  std::int32_t DeleteAppEvents(bool apply, std::int32_t event);
  // 0, or "The OCG contains no Content Usage dictionary!".
  std::int32_t AddToAppEvent(CPDFOCGroup& group, std::int32_t event, std::int32_t categories);
  void RemoveFromAppEvent(CPDFOCGroup& group, std::int32_t event, std::int32_t categories,
                          bool categoriesOnly);
  // Adds to the layer tree of the default configuration (see the layer
  // operations); the array that received the node, or null with `error` set.
  CPDFOCGroupArray* AddToDisplayTree(void* parent, CPDFOCGroup* group, DOCDRV::CString* title,
                                     std::int32_t& error);
  void LockGroup(CPDFOCGroup& group);
  void UnlockGroup(CPDFOCGroup& group);
  // Gives every configuration a name; makes a default one when groups exist.
  void NameConfigs();
  void PrepareWrite() noexcept;
  bool AnyGroupToWrite() const noexcept { return m_AnyGroupToWrite; }
  CPDFOCGroup* FindOCGByName(const DOCDRV::CString& name) const;
  // The application events whose /AS entries of any configuration list
  // the group with a category of its usage.
  std::int32_t AppEventsOf(const CPDFOCGroup& group) const noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // The /OCProperties entry of the catalog `holder`.
  void WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder);
  // The indirect objects, after the catalog.
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  void RemoveFromAllAS(CPDFOCAppUsage* entry);
  void DeleteAppUsage(std::int32_t index);

  std::vector<std::unique_ptr<CPDFOCAppUsage>> m_AppUsage;
  std::vector<std::unique_ptr<CPDFOCConfig>> m_Configs;
  CPDFOCConfig* m_Default = nullptr;
  std::vector<std::unique_ptr<CPDFOCGroup>> m_Groups;
  std::vector<std::unique_ptr<CPDFOCMD>> m_MDs;
  std::vector<std::unique_ptr<CPDFOCContUsage>> m_Usages;
  bool m_AnyGroupToWrite = false;
  bool m_Applied = false;  // the default configuration has been applied
  std::int32_t m_CurrentEvent = aeView;
};

} // namespace Tarvoni
