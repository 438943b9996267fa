#pragma once

// The outline (bookmark tree). All bookmarks sit in one array; the tree is
// expressed by each bookmark's parent index, children and top-level items
// in array order. /First, /Last, /Next, /Prev and /Count are computed from
// the array when the outline is written.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"
#include "tarvoni/navigation/pdf_action_chain.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IAction;
class IDestination;
class IObjectWriter;
class CPDFStructElem;

class CPDFBookmark final : public DOCDRV::CBaseObject {
 public:
  static constexpr std::uint32_t kItalic = 1;
  static constexpr std::uint32_t kBold = 2;
  static constexpr std::uint32_t kOpen = 0x10000000;
  // The host's NO_COLOR (-15): an item whose /C could not be read.
  static constexpr std::uint32_t kNoColor = 0xFFFFFFF1u;

  CPDFBookmark() noexcept : CBaseObject(DOCDRV::otBookmark) {}

  CPDFActionChain Action;  // /A with the actions that follow it
  std::uint32_t Color = 0;    // R | G << 8 | B << 16; 0 and kNoColor: no /C
  std::int32_t ChildCount = 0;  // non-zero when the bookmark has children
  IDestination* Dest = nullptr;
  std::uint32_t Style = 0;    // kItalic, kBold, kOpen
  std::int32_t Index = 0;
  std::int32_t Parent = -1;   // index of the parent, -1 at the top level
  DOCDRV::CString Title;
  // /SE: an element of the document's structure tree, which owns it; cleared
  // when the tree is dropped.
  CPDFStructElem* SE = nullptr;

  bool IsOpen() const noexcept { return (Style & kOpen) != 0; }
  void SetOpen(bool open) noexcept { Style = open ? (Style | kOpen) : (Style & ~kOpen); }
  // The first action becomes /A; later ones are chained after it. False
  // when the action is already in the chain or would close a cycle.
  bool AddAction(IAction* action);

 private:
  friend class CPDFOutlines;
  // Link numbers computed at output.
  std::int32_t m_First = -1, m_Last = -1, m_NextSibling = -1, m_PrevSibling = -1, m_Count = 0;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t parentNumber);
};

class CPDFOutlines final : public DOCDRV::CBaseObject {
 public:
  CPDFOutlines() noexcept : CBaseObject(DOCDRV::otOutlines) {}

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Items.size()); }
  CPDFBookmark* At(std::int32_t index) const noexcept {
    return index >= 0 && index < Count() ? m_Items[static_cast<std::size_t>(index)].get() : nullptr;
  }

  // Appends a bookmark under the parent (-1: top level); throws on memory.
  CPDFBookmark& AddBookmarkW(const std::uint16_t* title, std::uint32_t length, std::int32_t parent, bool open,
                             IDestination* dest);
  CPDFBookmark& AddBookmarkA(const char* title, std::uint32_t length, std::int32_t parent, bool open,
                             IDestination* dest);
  // Moves the last bookmark to the place after the parent index (-1: the
  // top); with addChildren the following top-level bookmarks become its
  // children.
  void MoveBookmark(std::int32_t parent, bool addChildren);
  // Deletes a bookmark; its children move up to its parent. The new count.
  std::int32_t DeleteBookmark(std::int32_t index);
  void ExchangeBookmarks(std::int32_t first, std::int32_t second);
  // Removes the action from every bookmark's chain.
  void RemoveAction(IAction* action);
  // Bookmarks whose action is a JavaScript action lose it with its chain;
  // their destination stays. A script later in a chain stays (conformance
  // drops those through DropActionsIf). The number of bookmarks changed.
  std::int32_t DropJavaScriptActions();
  // Bookmarks whose action chain holds an action the predicate refuses lose
  // the whole chain (an action after a refused one may depend on it).
  std::int32_t DropActionsIf(bool (*refused)(const IAction& action, void* context), void* context);
  // True when `ancestor` is the bookmark or one of its ancestors.
  bool IsAncestor(std::int32_t ancestor, std::int32_t index) const noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::vector<std::unique_ptr<CPDFBookmark>> m_Items;
};

} // namespace Tarvoni
