/*
 * Keeps the actions one owner runs as a tree of nodes and lets it change that tree. A node without
 * Own runs its action with the followers the action itself holds, shared with whoever else runs
 * it. A node with Own has a follower list for this owner alone, and its dictionary is written as a
 * copy under the number of that copy. Nodes start shared and are split off only when an edit needs
 * it. Numbers must be assigned before ObjNum or WriteObjects, as both go by them.
 */
#include "tarvoni/navigation/pdf_action_chain.h"

#include <algorithm>
#include <iterator>

#include "tarvoni/navigation/pdf_action.h"

namespace Tarvoni {

// Dropping Own keeps followers added for the former first action from passing to the new one; null
// empties the chain.
CPDFActionChain& CPDFActionChain::operator=(IAction* first) noexcept {
  m_Root.Action = first;
  m_Root.Own.reset();
  return *this;
}

// Splits off one level: the followers are copied as they stand now and remain shared nodes
// themselves. Later changes to the action's own followers no longer reach this node.
void CPDFActionChain::MakeOwn(TNode& node) {
  if (node.Own) return;
  node.Own = std::make_unique<TOwn>();
  for (IAction* follower : node.Action->Followers()) node.Own->Nodes.push_back(TNode{follower, nullptr});
}

// Empties an own list, so the caller must discard or replace the node afterwards; a shared action
// keeps its followers.
std::vector<CPDFActionChain::TNode> CPDFActionChain::TakeFollowers(TNode& node) {
  if (node.Own) return std::move(node.Own->Nodes);
  std::vector<TNode> followers;
  for (IAction* follower : node.Action->Followers()) followers.push_back(TNode{follower, nullptr});
  return followers;
}

void CPDFActionChain::CollectNode(const TNode& node, std::vector<IAction*>& out,
                                  std::unordered_set<const IAction*>& seen) {
  if (!node.Own) {
    std::vector<IAction*> chain;
    node.Action->CollectChain(chain);
    for (IAction* a : chain)
      if (seen.insert(a).second) out.push_back(a);
    return;
  }
  if (seen.insert(node.Action).second) out.push_back(node.Action);
  for (const TNode& follower : node.Own->Nodes) CollectNode(follower, out, seen);
}

void CPDFActionChain::Collect(std::vector<IAction*>& out) const {
  if (!m_Root.Action) return;
  std::unordered_set<const IAction*> seen;
  CollectNode(m_Root, out, seen);
}

// With A followed by B, appending C gives this owner A with [B, C], while A itself keeps [B].
// Appending the first action again changes nothing yet returns true.
bool CPDFActionChain::Append(IAction* action) {
  if (!action) return false;
  if (!m_Root.Action) {
    m_Root.Action = action;
    return true;
  }
  if (action == m_Root.Action) return true;
  // The owner runs each action once, and never in a cycle.
  std::vector<IAction*> mine;
  Collect(mine);
  // Tests the new action's whole chain, so it is also refused when just one of its followers
  // already runs here.
  if (action->MeetsAny(mine)) return false;
  MakeOwn(m_Root);
  m_Root.Own->Nodes.push_back(TNode{action, nullptr});
  return true;
}

void CPDFActionChain::RemoveFirstAction() {
  std::vector<TNode> followers = TakeFollowers(m_Root);
  if (followers.empty()) {
    m_Root = TNode{};
    return;
  }
  // The first follower leads; the others follow it for this owner only.
  TNode first = std::move(followers.front());
  // A single follower stays as it is and needs no copy. With [B, C, D], where B is followed by X,
  // B comes to lead [X, C, D].
  if (followers.size() > 1) {
    MakeOwn(first);
    std::move(followers.begin() + 1, followers.end(), std::back_inserter(first.Own->Nodes));
  }
  m_Root = std::move(first);
}

// Removes the first match, depth first. The node's own action must not be the one sought:
// ChainHolds accepts it, but RemoveNext would do nothing.
bool CPDFActionChain::RemoveBelow(TNode& node, const IAction* action) {
  if (!node.Own) {
    // The action's own chain is shared with whoever runs it: the action
    // leaves it for all of them, its followers taking its place.
    if (!node.Action->ChainHolds(action)) return false;
    node.Action->RemoveNext(action);
    return true;
  }
  std::vector<TNode>& nodes = node.Own->Nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].Action == action) {
      // Taken before the erase, which destroys the node and its list.
      std::vector<TNode> followers = TakeFollowers(nodes[i]);
      nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(followers.begin()),
                   std::make_move_iterator(followers.end()));
      return true;
    }
    if (RemoveBelow(nodes[i], action)) return true;
  }
  return false;
}

bool CPDFActionChain::Remove(const IAction* action) {
  if (!action || !m_Root.Action) return false;
  if (m_Root.Action == action) {
    RemoveFirstAction();
    return true;
  }
  return RemoveBelow(m_Root, action);
}

// Unlike RemoveBelow, this takes out every match in the own lists and leaves shared chains
// untouched.
void CPDFActionChain::UnlinkBelow(TNode& node, const IAction* action) {
  if (!node.Own) return;
  std::vector<TNode>& nodes = node.Own->Nodes;
  for (std::size_t i = 0; i < nodes.size();) {
    if (nodes[i].Action != action) {
      UnlinkBelow(nodes[i], action);
      ++i;
      continue;
    }
    // The index stays put, so the followers moved in here are checked too.
    std::vector<TNode> followers = TakeFollowers(nodes[i]);
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(followers.begin()),
                 std::make_move_iterator(followers.end()));
  }
}

void CPDFActionChain::Unlink(const IAction* action) {
  if (!action) return;
  while (m_Root.Action == action) RemoveFirstAction();
  if (m_Root.Action) UnlinkBelow(m_Root, action);
}

std::int32_t CPDFActionChain::NumberNode(TNode& node, std::int32_t next, bool mark, bool numberPass) {
  if (!node.Own) return node.Action->AssignObjNumbers(next, mark, numberPass);
  next = node.Action->NumberCopy(node.Own->Copy, next, mark, numberPass);
  for (TNode& follower : node.Own->Nodes) next = NumberNode(follower, next, mark, numberPass);
  return next;
}

std::int32_t CPDFActionChain::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  return m_Root.Action ? NumberNode(m_Root, next, mark, numberPass) : next;
}

// A copy left out of the file is replaced by the references of its followers, so the chain does
// not break there.
void CPDFActionChain::AppendRefs(const TNode& node, std::vector<std::int32_t>& refs) {
  if (!node.Own) {
    IAction::AppendWrittenRefs(node.Action, refs);
  } else if (node.Action->IsUsed() && node.Own->Copy.GetObjNum() > 0) {
    refs.push_back(node.Own->Copy.GetObjNum());
  } else {
    for (const TNode& follower : node.Own->Nodes) AppendRefs(follower, refs);
  }
}

std::int32_t CPDFActionChain::ObjNum() const {
  const IAction* first = m_Root.Action;
  if (!first || !first->IsUsed()) return 0;
  const std::int32_t number = m_Root.Own ? m_Root.Own->Copy.GetObjNum() : first->GetObjNum();
  return number > 0 ? number : 0;
}

void CPDFActionChain::WriteNode(TNode& node, IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!node.Own) {
    node.Action->WriteObject(pdf, out);
    return;
  }
  // The references go into the dictionary's /Next, so they are collected before the copy is
  // written.
  std::vector<std::int32_t> next;
  for (const TNode& follower : node.Own->Nodes) AppendRefs(follower, next);
  const bool written = node.Action->WriteCopy(pdf, out, node.Own->Copy, next);
  for (TNode& follower : node.Own->Nodes) WriteNode(follower, pdf, out);
  // Skipped when the copy was not written here, though its followers are still visited.
  if (written) node.Action->WriteAfterChain(pdf, out);
}

void CPDFActionChain::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_Root.Action) WriteNode(m_Root, pdf, out);
}

} // namespace Tarvoni
