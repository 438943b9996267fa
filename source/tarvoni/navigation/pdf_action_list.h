#pragma once

// Additional actions of the catalog, a page, a field or an annotation: one
// chain of actions per trigger event, written as the owner's "/AA<<"
// dictionary.

#include <cstdint>
#include <vector>

#include "tarvoni/navigation/pdf_action_chain.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IAction;
class IObjectWriter;

// Trigger events (host constants oe*).
enum TObjEvent : std::int32_t {
  oeNoEvent = 0, oeOnOpen = 1, oeOnClose = 2, oeOnMouseUp = 3, oeOnMouseEnter = 4, oeOnMouseExit = 5,
  oeOnMouseDown = 6, oeOnFocus = 7, oeOnBlur = 8, oeOnKeyStroke = 9, oeOnFormat = 10, oeOnCalc = 11,
  oeOnValidate = 12, oeOnPageVisible = 13, oeOnPageInVisible = 14, oeOnPageOpen = 15, oeOnPageClose = 16,
  oeOnBeforeClosing = 17, oeOnBeforeSaving = 18, oeOnAfterSaving = 19, oeOnBeforePrinting = 20,
  oeOnAfterPrinting = 21,
};

class CPDFActionList {
 public:
  struct TNode {
    CPDFActionChain Action;
    std::int32_t Event;
  };

  // A further action for an event follows the event's actions; false when
  // the event's chain refuses it (it runs it already, or would loop).
  bool AddAction(std::int32_t event, IAction* action);
  // The first action for the event that is to be written, or null.
  IAction* FindAction(std::int32_t event) const noexcept;
  // The chain of actions the event runs (its first action to be written),
  // or null.
  CPDFActionChain* ChainOf(std::int32_t event) noexcept;
  std::int32_t CountWritable() const noexcept;
  // Removes every event whose chain starts with the action.
  void RemoveAction(const IAction* action);
  // The action leaves the document: its followers take its place, or its
  // event goes when it has none.
  void UnlinkAction(const IAction* action);
  void RemoveAt(std::int32_t index);
  bool IsEmpty() const noexcept { return m_Nodes.empty(); }
  const std::vector<TNode>& Nodes() const noexcept { return m_Nodes; }

  std::int32_t AssignObjNumbers(std::int32_t next);
  void WriteAA(DOCDRV::CStream& out) const;
  void WriteActions(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  void DropEmpty();

  std::vector<TNode> m_Nodes;  // in the order events were first added
};

} // namespace Tarvoni
