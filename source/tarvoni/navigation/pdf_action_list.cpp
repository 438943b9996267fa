/*
 * Keeps one node per trigger event, each with the chain of actions the event runs, and writes them
 * as the owner's additional actions. Lookups and additions pass over a node whose first action is
 * no longer used. For output, AssignObjNumbers must come first, because WriteAA refers only to
 * chains that have an object number; WriteActions then writes the objects behind those references.
 * The first action is used without a null check, so a node whose chain has become empty must not
 * stay in the list.
 */
#include "tarvoni/navigation/pdf_action_list.h"

#include <algorithm>

#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"

namespace Tarvoni {

bool CPDFActionList::AddAction(std::int32_t event, IAction* action) {
  if (!action) return false;
  // Extends the event's chain if its first action is still used. Otherwise a new node is added,
  // and an older node for the same event stays where it is.
  for (TNode& node : m_Nodes)
    if (node.Event == event && node.Action->IsUsed()) return node.Action.Append(action);
  m_Nodes.push_back({CPDFActionChain(action), event});
  return true;
}

IAction* CPDFActionList::FindAction(std::int32_t event) const noexcept {
  for (const TNode& node : m_Nodes)
    if (node.Event == event && node.Action->IsUsed()) return node.Action;
  return nullptr;
}

// The pointer leads into the node vector, so adding or removing events can make it invalid; don't
// keep it.
CPDFActionChain* CPDFActionList::ChainOf(std::int32_t event) noexcept {
  for (TNode& node : m_Nodes)
    if (node.Event == event && node.Action->IsUsed()) return &node.Action;
  return nullptr;
}

std::int32_t CPDFActionList::CountWritable() const noexcept {
  return static_cast<std::int32_t>(
      std::count_if(m_Nodes.begin(), m_Nodes.end(), [](const TNode& n) { return n.Action->IsUsed(); }));
}

void CPDFActionList::DropEmpty() {
  m_Nodes.erase(std::remove_if(m_Nodes.begin(), m_Nodes.end(), [](const TNode& n) { return !n.Action.First(); }),
                m_Nodes.end());
}

// Drops the whole event, followers included, unlike UnlinkAction. An action further down a chain
// is not matched.
void CPDFActionList::RemoveAction(const IAction* action) {
  m_Nodes.erase(std::remove_if(m_Nodes.begin(), m_Nodes.end(),
                               [action](const TNode& n) { return n.Action.First() == action; }),
                m_Nodes.end());
}

void CPDFActionList::UnlinkAction(const IAction* action) {
  // Unlinking may leave a chain empty, so the empty nodes are dropped only afterwards.
  for (TNode& node : m_Nodes) node.Action.Unlink(action);
  DropEmpty();
}

void CPDFActionList::RemoveAt(std::int32_t index) {
  if (index >= 0 && index < static_cast<std::int32_t>(m_Nodes.size())) m_Nodes.erase(m_Nodes.begin() + index);
}

std::int32_t CPDFActionList::AssignObjNumbers(std::int32_t next) {
  for (TNode& node : m_Nodes) next = node.Action.AssignObjNumbers(next, false, true);
  return next;
}

void CPDFActionList::WriteAA(DOCDRV::CStream& out) const {
  if (CountWritable() == 0) return;
  // Indexed by event: oeOnFocus is 7 and gives /Fo. Some keys come twice because their meaning
  // depends on the owner, such as /C for closing a page (2) and for calculating a field (11).
  static const char* const kKeys[] = {"/U %R",  "/O %R",  "/C %R",  "/U %R",  "/E %R",  "/X %R",
                                      "/D %R",  "/Fo %R", "/Bl %R", "/K %R",  "/F %R",  "/C %R",
                                      "/V %R",  "/PV %R", "/PI %R", "/PO %R", "/PC %R", "/WC %R",
                                      "/WS %R", "/DS %R", "/WP %R", "/DP %R"};
  Put(out, "/AA<<");
  for (const TNode& node : m_Nodes) {
    const std::int32_t number = node.Action.ObjNum();
    if (number <= 0) continue;
    // An event outside 1 to 21 takes entry 0, which is /U.
    const char* key = node.Event >= 1 && node.Event <= oeOnAfterPrinting ? kKeys[node.Event] : kKeys[0];
    PutF(out, key, number, 0);
  }
  Put(out, ">>");
}

void CPDFActionList::WriteActions(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (TNode& node : m_Nodes) node.Action.WriteObjects(pdf, out);
}

} // namespace Tarvoni
