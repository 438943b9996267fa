#pragma once

// The actions an owner runs: a bookmark, a link or screen annotation, a
// form field, the catalog's open action or one event of an additional-
// actions list. The owner names its first action; what follows is that
// action's own /Next chain, shared with every owner that runs the action:
// an action taken out below the first one leaves it for all of them (the
// engine appends shared actions in the same way, CPDF::AppendToOwner).
// Only when the owner's first action is taken out while several actions
// follow it (an imported /Next array) does the owner keep its own list of
// followers, written with a copy of the dictionary of its new first action
// that only this owner refers to.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IAction;
class IObjectWriter;

class CPDFActionChain {
 public:
  CPDFActionChain() noexcept = default;
  // Owners are given their first action by plain assignment.
  CPDFActionChain(IAction* first) noexcept { m_Root.Action = first; }  // NOLINT: implicit on purpose
  CPDFActionChain& operator=(IAction* first) noexcept;
  CPDFActionChain(CPDFActionChain&&) noexcept = default;
  CPDFActionChain& operator=(CPDFActionChain&&) noexcept = default;
  CPDFActionChain(const CPDFActionChain&) = delete;
  CPDFActionChain& operator=(const CPDFActionChain&) = delete;

  IAction* First() const noexcept { return m_Root.Action; }
  // True once the owner keeps a list of followers of its own.
  bool HasOwnFollowers() const noexcept { return m_Root.Own != nullptr; }
  operator IAction*() const noexcept { return m_Root.Action; }  // NOLINT: the first action
  IAction* operator->() const noexcept { return m_Root.Action; }

  // The actions in the order a viewer runs them, each once.
  void Collect(std::vector<IAction*>& out) const;
  // Adds an action, with the followers it has, after the owner's actions,
  // for this owner only (the engine's attaching operations share it through
  // the first action's chain instead, CPDF::AppendToOwner). The first
  // action itself changes nothing; an action that the owner runs already,
  // or whose chain holds one of them, is refused: false.
  bool Append(IAction* action);
  // Takes the action out where it stands first; its followers take its
  // place. False when the owner does not run it.
  bool Remove(const IAction* action);
  // The action leaves the document: it goes from this owner's own lists
  // (the actions' own chains are mended by IAction::SkipInChain).
  void Unlink(const IAction* action);

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass);
  // The object the owner refers to; 0 when it is not written.
  std::int32_t ObjNum() const;
  void WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  struct TOwn;
  struct TNode {
    IAction* Action = nullptr;
    std::unique_ptr<TOwn> Own;  // null: the action's own followers follow
  };
  struct TOwn {
    std::vector<TNode> Nodes;
    DOCDRV::CBaseObject Copy{DOCDRV::otAction};  // the number of the copy
  };

  static void MakeOwn(TNode& node);
  static std::vector<TNode> TakeFollowers(TNode& node);
  static void CollectNode(const TNode& node, std::vector<IAction*>& out, std::unordered_set<const IAction*>& seen);
  static bool RemoveBelow(TNode& node, const IAction* action);
  static void UnlinkBelow(TNode& node, const IAction* action);
  static std::int32_t NumberNode(TNode& node, std::int32_t next, bool mark, bool numberPass);
  static void AppendRefs(const TNode& node, std::vector<std::int32_t>& refs);
  static void WriteNode(TNode& node, IObjectWriter& pdf, DOCDRV::CStream& out);
  void RemoveFirstAction();

  TNode m_Root;
};

} // namespace Tarvoni
