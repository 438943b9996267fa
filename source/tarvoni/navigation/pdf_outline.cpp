/*
 * Builds, edits and writes the bookmark tree. Inserting or erasing in the middle of the array
 * shifts positions, so MoveBookmark and DeleteBookmark also correct the Parent and Index values of
 * the other bookmarks. For output, AssignObjNumbers has to run first, because WriteObject skips an
 * outline that has no object number. WriteObject then works out the links from the Parent values
 * alone, without ChildCount, stores them as object numbers in the bookmarks and calls
 * CPDFBookmark::Write on each.
 */
#include "tarvoni/navigation/pdf_outline.h"

#include <algorithm>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

bool CPDFBookmark::AddAction(IAction* action) {
  return Action.Append(action);
}

// ------------------------------------------------------------------ changes

CPDFBookmark& CPDFOutlines::AddBookmarkW(const std::uint16_t* title, std::uint32_t length, std::int32_t parent,
                                         bool open, IDestination* dest) {
  auto item = std::make_unique<CPDFBookmark>();
  // A failed conversion throws before the bookmark joins the array, so the outline and the
  // parent's ChildCount stay as they were.
  DOCDRV::ThrowIfError(item->Title.SetUnicode(title, length));
  item->Index = Count();
  // Any negative parent becomes -1. An index past the end is stored as given and counts no child;
  // WriteObject treats it as top level if it still names no bookmark by then.
  item->Parent = parent < 0 ? -1 : parent;
  item->Dest = dest;
  item->SetOpen(open);
  if (CPDFBookmark* owner = At(parent)) ++owner->ChildCount;
  m_Items.push_back(std::move(item));
  return *m_Items.back();
}

CPDFBookmark& CPDFOutlines::AddBookmarkA(const char* title, std::uint32_t length, std::int32_t parent, bool open,
                                         IDestination* dest) {
  auto item = std::make_unique<CPDFBookmark>();
  // Same steps as AddBookmarkW, except that the title bytes are read as WinAnsi text.
  DOCDRV::ThrowIfError(item->Title.SetValue(title, length, DOCDRV::CString::kWinAnsi));
  item->Index = Count();
  item->Parent = parent < 0 ? -1 : parent;
  item->Dest = dest;
  item->SetOpen(open);
  if (CPDFBookmark* owner = At(parent)) ++owner->ChildCount;
  m_Items.push_back(std::move(item));
  return *m_Items.back();
}

void CPDFOutlines::MoveBookmark(std::int32_t parent, bool addChildren) {
  const std::int32_t count = Count();
  if (count < 2) return;
  // The target position is one past the parent: -1 gives 0, the front of the array. With 5
  // bookmarks and parent 1, u is 2, so the bookmark at 4 goes to 2 and the old 2 and 3 become 3
  // and 4.
  const std::int32_t u = std::max(parent, -1) + 1;
  // The new bookmark is the last element: at u = count - 1 it is already in
  // place (and after taking it out, index u would lie past the array).
  if (u >= count - 1) return;
  std::unique_ptr<CPDFBookmark> moved = std::move(m_Items.back());
  m_Items.pop_back();
  // Read before the insert, while u still names the bookmark that is about to be pushed down: the
  // moved one becomes its sibling.
  const std::int32_t newParent = m_Items[static_cast<std::size_t>(u)]->Parent;
  m_Items.insert(m_Items.begin() + u, std::move(moved));
  CPDFBookmark& item = *m_Items[static_cast<std::size_t>(u)];
  // Parent indices at or after u move with their bookmarks.
  for (std::int32_t i = 0; i < count; ++i) {
    CPDFBookmark& b = *m_Items[static_cast<std::size_t>(i)];
    b.Index = i;
    // The moved bookmark is left out because its own Parent is replaced after the loop.
    if (i != u && b.Parent >= u) ++b.Parent;
  }
  item.Parent = newParent;
  if (!addChildren) return;
  // Counted afresh, since the loop below hands over the later top-level bookmarks. Those that
  // already have a parent keep it and so come along with their subtrees.
  item.ChildCount = 0;
  for (std::int32_t i = u + 1; i < count; ++i) {
    CPDFBookmark& b = *m_Items[static_cast<std::size_t>(i)];
    if (b.Parent >= 0) continue;
    b.Parent = u;
    ++item.ChildCount;
  }
}

// An index out of range changes nothing and returns the current count. Parents are corrected in
// both loops before the erase, so the comparisons work on the old positions throughout.
std::int32_t CPDFOutlines::DeleteBookmark(std::int32_t index) {
  if (index < 0 || index >= Count()) return Count();
  const std::int32_t a = m_Items[static_cast<std::size_t>(index)]->Parent;
  for (std::int32_t i = index + 1; i < Count(); ++i) {
    CPDFBookmark& b = *m_Items[static_cast<std::size_t>(i)];
    --b.Index;
    // Children go to the grandparent, whose own index drops by one if it lies behind the deleted
    // bookmark. Deleting 2 whose Parent is 5 gives its children Parent 4; with Parent 0 they get
    // 0.
    if (b.Parent == index) b.Parent = a > index ? a - 1 : a;
    else if (b.Parent > index) --b.Parent;
  }
  // Bookmarks before the deleted one may name it or later ones as parent
  // after ChangeBookmark; they follow the same rule.
  for (std::int32_t i = 0; i < index; ++i) {
    CPDFBookmark& b = *m_Items[static_cast<std::size_t>(i)];
    if (b.Parent == index) b.Parent = a > index ? a - 1 : a;
    else if (b.Parent > index) --b.Parent;
  }
  m_Items.erase(m_Items.begin() + index);
  return Count();
}

// The four fields are swapped first and the pointers after, so these values end up at their old
// positions while title, destination, action and color change places. Parent indices in other
// bookmarks stay correct because they name positions. Style is swapped whole, so the italic and
// bold bits stay with the position too, not just the open flag.
void CPDFOutlines::ExchangeBookmarks(std::int32_t first, std::int32_t second) {
  CPDFBookmark* a = At(first);
  CPDFBookmark* b = At(second);
  if (!a || !b || a == b) return;
  // The tree's shape stays with the positions.
  std::swap(a->Parent, b->Parent);
  std::swap(a->ChildCount, b->ChildCount);
  std::swap(a->Style, b->Style);
  std::swap(a->Index, b->Index);
  std::swap(m_Items[static_cast<std::size_t>(first)], m_Items[static_cast<std::size_t>(second)]);
}

void CPDFOutlines::RemoveAction(IAction* action) {
  for (auto& item : m_Items) item->Action.Remove(action);
}

// The result counts bookmarks, not actions: a chain with two refused actions adds 1, as the loop
// stops at the first refusal.
std::int32_t CPDFOutlines::DropActionsIf(bool (*refused)(const IAction& action, void* context), void* context) {
  std::int32_t changed = 0;
  for (auto& item : m_Items) {
    std::vector<IAction*> chain;
    item->Action.Collect(chain);
    for (const IAction* a : chain) {
      if (!refused(*a, context)) continue;
      item->Action = nullptr;
      ++changed;
      break;
    }
  }
  return changed;
}

std::int32_t CPDFOutlines::DropJavaScriptActions() {
  std::int32_t changed = 0;
  for (auto& item : m_Items) {
    const IAction* first = item->Action.First();
    // Only the head of the chain is tested; a bookmark without an action is passed over and not
    // counted.
    if (!first || first->Type != atJavaScript) continue;
    item->Action = nullptr;
    ++changed;
  }
  return changed;
}

// Walks up from index and compares each step. With parents 3 to 1 to 0, asking whether 0 is an
// ancestor of 3 visits 3, 1, 0 and succeeds; the reverse question visits 0, reaches -1 and fails.
// An index that names no bookmark gives false.
bool CPDFOutlines::IsAncestor(std::int32_t ancestor, std::int32_t index) const noexcept {
  // Parent chains are kept free of cycles; the step bound guards the walk anyway.
  for (std::int32_t steps = 0; index >= 0 && index < Count() && steps <= Count(); ++steps) {
    if (index == ancestor) return true;
    index = m_Items[static_cast<std::size_t>(index)]->Parent;
  }
  return false;
}

// ------------------------------------------------------------------ output

std::int32_t CPDFOutlines::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // An empty outline takes no number, matching WriteObject, which writes nothing for it.
  if (m_Items.empty()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  for (auto& item : m_Items) {
    next = item->AssignObjNumbers(next, mark, numberPass);
    next = item->Action.AssignObjNumbers(next, mark, numberPass);
  }
  return next;
}

void CPDFOutlines::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0 || m_Items.empty()) return;
  SetWritten();
  const auto n = static_cast<std::int32_t>(m_Items.size());
  auto item = [&](std::int32_t i) -> CPDFBookmark& { return *m_Items[static_cast<std::size_t>(i)]; };
  // A parent that does not name a bookmark, or whose chain never reaches the
  // top, makes the bookmark top-level: the written tree stays a tree.
  std::vector<std::int32_t> parent(static_cast<std::size_t>(n));
  std::vector<std::uint8_t> state(static_cast<std::size_t>(n), 0);  // 0 unknown, 1 on the path, 2 checked
  // The repair works on this copy; the Parent values in the bookmarks are not changed by writing.
  for (std::int32_t i = 0; i < n; ++i) parent[static_cast<std::size_t>(i)] = item(i).Parent;
  std::vector<std::int32_t> path;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t j = i;
    path.clear();
    // Follows parents until the top or a bookmark that was already checked, so each one is walked
    // only once. If 0 and 1 name each other, the walk from 0 marks 0, then 1, finds 0 on the path
    // and cuts there: 1 becomes top level and 0 stays its child.
    while (j >= 0 && state[static_cast<std::size_t>(j)] == 0) {
      state[static_cast<std::size_t>(j)] = 1;
      path.push_back(j);
      std::int32_t& p = parent[static_cast<std::size_t>(j)];
      if (p < -1 || p >= n || p == j) p = -1;
      else if (p >= 0 && state[static_cast<std::size_t>(p)] == 1) p = -1;  // a cycle is cut here
      j = p;
    }
    for (std::int32_t k : path) state[static_cast<std::size_t>(k)] = 2;
  }
  // Children in array order.
  std::vector<std::int32_t> firstChild(static_cast<std::size_t>(n), -1), lastChild(static_cast<std::size_t>(n), -1);
  std::vector<std::int32_t> nextSibling(static_cast<std::size_t>(n), -1);
  std::int32_t firstTop = -1, lastTop = -1;
  // One pass links the siblings by appending each bookmark to its parent's list. Parents -1, 0, 0,
  // -1 give the top-level list 0, 3 and the child list 1, 2 under 0.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = parent[static_cast<std::size_t>(i)];
    std::int32_t& first = p < 0 ? firstTop : firstChild[static_cast<std::size_t>(p)];
    std::int32_t& last = p < 0 ? lastTop : lastChild[static_cast<std::size_t>(p)];
    if (last >= 0) nextSibling[static_cast<std::size_t>(last)] = i;
    else first = i;
    last = i;
  }
  // Visible descendants, children before parents: an iterative walk, as the
  // tree can be as deep as it has bookmarks.
  std::vector<std::int32_t> visible(static_cast<std::size_t>(n), 0);
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(n));
  for (std::int32_t t = firstTop; t >= 0; t = nextSibling[static_cast<std::size_t>(t)]) {
    order.push_back(t);
  }
  // The list grows while it is read, hence the index and the size test on each round. Every parent
  // lands before its children, so the reverse walk below meets the children first.
  for (std::size_t k = 0; k < order.size(); ++k)
    for (std::int32_t c = firstChild[static_cast<std::size_t>(order[k])]; c >= 0; c = nextSibling[static_cast<std::size_t>(c)])
      order.push_back(c);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::int32_t i = *it;
    // Counts what shows when this bookmark is open; whether it is open matters only to its
    // parent's sum and to the sign in Write. A closed child adds 1, an open child with two leaves
    // adds 3.
    std::int32_t count = 0;
    for (std::int32_t c = firstChild[static_cast<std::size_t>(i)]; c >= 0; c = nextSibling[static_cast<std::size_t>(c)])
      count += 1 + (item(c).IsOpen() ? visible[static_cast<std::size_t>(c)] : 0);
    visible[static_cast<std::size_t>(i)] = count;
  }
  std::int32_t rootCount = 0;
  for (std::int32_t t = firstTop; t >= 0; t = nextSibling[static_cast<std::size_t>(t)])
    rootCount += 1 + (item(t).IsOpen() ? visible[static_cast<std::size_t>(t)] : 0);
  for (std::int32_t i = 0; i < n; ++i) {
    CPDFBookmark& b = item(i);
    const auto s = static_cast<std::size_t>(i);
    // An open bookmark without children is written closed.
    if (firstChild[s] < 0) b.SetOpen(false);
    // Above zero exactly when the bookmark has children, which is what Write tests before it puts
    // out /Count, /First and /Last.
    b.m_Count = visible[s];
    b.m_First = firstChild[s] >= 0 ? item(firstChild[s]).GetObjNum() : -1;
    b.m_Last = lastChild[s] >= 0 ? item(lastChild[s]).GetObjNum() : -1;
    b.m_NextSibling = nextSibling[s] >= 0 ? item(nextSibling[s]).GetObjNum() : -1;
    // Filled in by the next loop. Set here, it would be reset again, since a next sibling always
    // has a higher index.
    b.m_PrevSibling = -1;
  }
  for (std::int32_t i = 0; i < n; ++i)
    if (nextSibling[static_cast<std::size_t>(i)] >= 0) item(nextSibling[static_cast<std::size_t>(i)]).m_PrevSibling = item(i).GetObjNum();

  // With the array not empty and cycles cut, at least one bookmark is top level, so firstTop and
  // lastTop are valid indices here.
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  if (rootCount != 0) PutF(out, "/Count %d", rootCount);
  // /First names the first top-level bookmark, which need not be the first
  // of the array: a first bookmark moved below another is that one's child,
  // and a root naming it would put it at the top twice.
  PutF(out, "/First %R", item(firstTop).GetObjNum(), 0);
  PutF(out, "/Last %d 0 R", item(lastTop).GetObjNum());
  // The root's other keys (an imported outline's) are kept: left out, they
  // would be lost to the file.
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = parent[static_cast<std::size_t>(i)];
    // The repaired parent is passed on, so /Parent agrees with the /First and /Next links;
    // top-level bookmarks name the outline root.
    item(i).Write(pdf, out, p < 0 ? number : item(p).GetObjNum());
  }
}

void CPDFBookmark::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t parentNumber) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  // The action wins over the destination, as an outline item may not carry both /A and /Dest. Dest
  // is used only when the action chain has no object number.
  if (Action.ObjNum() > 0) PutF(out, "/A %R", Action.ObjNum(), 0);
  else if (Dest) Dest->WriteValue("/Dest", pdf, out, number);
  // Masks out kOpen, which is internal and reaches the file only as the sign of /Count.
  const std::uint32_t style = Style & (kItalic | kBold);
  if (style) PutF(out, "/F %d", static_cast<std::int32_t>(style));
  // The upper limit keeps kNoColor out. Red is the low byte: 0x0000FF becomes 1 0 0.
  if (Color != 0 && Color <= 0xFFFFFF)
    PutF(out, "/C[%f %f %f]", (Color & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, ((Color >> 16) & 0xFF) / 255.0);
  PutF(out, "/Parent %d 0 R", parentNumber);
  if (SE && SE->IsUsed() && SE->GetObjNum() > 0) PutF(out, "/SE %R", SE->GetObjNum(), 0);
  pdf.WriteStringKey(out, "/Title", Title, number);
  if (m_Count > 0) {
    // A negative count marks a closed item: with three entries beneath it, 3 is written when open
    // and -3 when closed.
    PutF(out, "/Count %d", IsOpen() ? m_Count : -m_Count);
    PutF(out, "/First %d 0 R/Last %d 0 R", m_First, m_Last);
  }
  if (m_NextSibling > 0) PutF(out, "/Next %d 0 R", m_NextSibling);
  if (m_PrevSibling > 0) PutF(out, "/Prev %d 0 R", m_PrevSibling);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // Must follow the end of the dictionary, because the actions are objects of their own.
  Action.WriteObjects(pdf, out);
}

} // namespace Tarvoni
