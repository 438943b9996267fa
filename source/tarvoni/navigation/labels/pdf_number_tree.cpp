// Number trees: the flat entry list, the node layout and the writer.
#include "tarvoni/navigation/labels/pdf_number_tree.h"

#include <algorithm>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

// Appends without looking for the key, so duplicates can occur. Sorting waits until LayOutNodes.
void CPDFNumberTree::AddEntry(std::int32_t key, CPDFNumberTreeValue* value) { m_Entries.push_back({key, value}); }

// With duplicate keys the first one added wins, and this stays so after the layout because its
// sort is stable.
CPDFNumberTreeValue* CPDFNumberTree::FindEntry(std::int32_t key) const noexcept {
  for (const TEntry& entry : m_Entries)
    if (entry.Key == key) return entry.Value;
  return nullptr;
}

// The index is a position in m_Entries, so removing entries or laying out the nodes can make it
// stale.
std::int32_t CPDFNumberTree::FindObject(const DOCDRV::CBaseObject* object) const noexcept {
  for (std::size_t i = 0; i < m_Entries.size(); ++i)
    if (m_Entries[i].Value == object) return static_cast<std::int32_t>(i);
  return -1;
}

void CPDFNumberTree::RemoveObject(const DOCDRV::CBaseObject* object) noexcept {
  m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                 [object](const TEntry& entry) { return entry.Value == object; }),
                  m_Entries.end());
}

// One past the leaf's last entry. With 200 entries, leaf 3 starts at 192 and ends at 200 rather
// than 256.
std::size_t CPDFNumberTree::LeafEnd(std::size_t leaf) const noexcept {
  return std::min(m_Entries.size(), (leaf + 1) * static_cast<std::size_t>(kNodeSize));
}

// Fixes which entries are written and gives each node below the root an object number, advancing
// next. Leaves store no ranges of their own: WriteObject works them out again from m_Entries, so
// the entries must not change between the two.
void CPDFNumberTree::LayOutNodes(std::int32_t& next) {
  // A value that will not be written would leave a reference to nothing.
  m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                 [](const TEntry& entry) { return !entry.Value || !entry.Value->IsUsed(); }),
                  m_Entries.end());
  // Keys are compared as unsigned, so a negative key sorts after the non-negative ones. The
  // /Limits pairs are taken from the first and last entry of a range and depend on this order.
  std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const TEntry& a, const TEntry& b) {
    return static_cast<std::uint32_t>(a.Key) < static_cast<std::uint32_t>(b.Key);
  });
  m_Intermediate.clear();
  m_Leaves.clear();
  const std::size_t n = m_Entries.size();
  const std::size_t node = static_cast<std::size_t>(kNodeSize);
  // Up to 64 entries fit in the root itself, and the empty m_Leaves tells WriteObject so.
  if (n <= node) return;
  // Both divisions round up. 5000 entries give 79 leaves, the last holding 8 entries, and 2
  // intermediate nodes. From 4096 entries on there is an intermediate level; below that the root
  // lists at most 64 leaves directly.
  const std::size_t leaves = (n + node - 1) / node;
  const std::size_t intermediate = n >= node * node ? (leaves + node - 1) / node : 0;
  m_Intermediate.reserve(intermediate);
  m_Leaves.reserve(leaves);
  for (std::size_t i = 0; i < intermediate; ++i) m_Intermediate.push_back(next++);
  for (std::size_t i = 0; i < leaves; ++i) m_Leaves.push_back(next++);
}

// Numbers the tree and its nodes but not the values, which need a separate NumberValues call
// before references to them are written.
std::int32_t CPDFNumberTree::AssignTreeNumbers(std::int32_t next) {
  if (IsNumbered() || !IsUsed()) return next;
  m_Ref.ObjNum = next++;
  SetNumbered();
  LayOutNodes(next);
  return next;
}

// Values are used without a null check, so this must follow LayOutNodes, which drops null and
// unused ones.
std::int32_t CPDFNumberTree::NumberValues(std::int32_t next) {
  for (const TEntry& entry : m_Entries) next = entry.Value->AssignObjNumbers(next, false, true);
  return next;
}

// The layout belongs to the number pass alone; a mark pass returns before any node takes a number.
std::int32_t CPDFNumberTree::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (!numberPass || !IsNumbered()) return next;
  LayOutNodes(next);
  return NumberValues(next);
}

// Writes key and reference pairs for entries first up to, not including, end. The values must
// already have their object numbers.
void CPDFNumberTree::WriteEntries(DOCDRV::CStream& out, std::size_t first, std::size_t end) const {
  for (std::size_t i = first; i < end; ++i)
    PutF(out, i == first ? "%d %R" : " %d %R", m_Entries[i].Key, m_Entries[i].Value->GetObjNum(), 0);
}

void CPDFNumberTree::WriteKids(DOCDRV::CStream& out, const std::vector<std::int32_t>& numbers, std::size_t first,
                               std::size_t end) const {
  for (std::size_t i = first; i < end; ++i) PutF(out, i == first ? "%d 0 R" : " %d 0 R", numbers[i]);
}

void CPDFNumberTree::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || !IsNumbered()) return;
  SetWritten();
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  const std::size_t node = static_cast<std::size_t>(kNodeSize);
  // Small trees, including empty ones, put their pairs straight into the root.
  if (m_Leaves.empty()) {
    Put(out, "/Nums[");
    WriteEntries(out, 0, m_Entries.size());
    Put(out, "]");
    WriteDictEnd(out);
    return;
  }
  // The root carries no /Limits: only intermediate nodes and leaves do.
  Put(out, "/Kids[");
  // The root points to the highest level that exists below it.
  if (m_Intermediate.empty()) WriteKids(out, m_Leaves, 0, m_Leaves.size());
  else WriteKids(out, m_Intermediate, 0, m_Intermediate.size());
  Put(out, "]");
  WriteDictEnd(out);
  for (std::size_t k = 0; k < m_Intermediate.size(); ++k) {
    const std::size_t firstLeaf = k * node;
    const std::size_t endLeaf = std::min(m_Leaves.size(), firstLeaf + node);
    pdf.WriteObjHeader(out, m_Intermediate[k], 0);
    // The limits span all leaves below the node. With 5000 entries, the second node covers leaves
    // 64 to 78, so its keys come from entries 4096 and 4999.
    PutF(out, "/Limits[%d %d]/Kids[", m_Entries[firstLeaf * node].Key, m_Entries[LeafEnd(endLeaf - 1) - 1].Key);
    WriteKids(out, m_Leaves, firstLeaf, endLeaf);
    Put(out, "]");
    WriteDictEnd(out);
  }
  for (std::size_t leaf = 0; leaf < m_Leaves.size(); ++leaf) {
    const std::size_t first = leaf * node;
    const std::size_t end = LeafEnd(leaf);
    // A leaf laid out at numbering must still have its entries.
    if (first >= end) throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
    pdf.WriteObjHeader(out, m_Leaves[leaf], 0);
    PutF(out, "/Limits[%d %d]/Nums[", m_Entries[first].Key, m_Entries[end - 1].Key);
    WriteEntries(out, first, end);
    Put(out, "]");
    WriteDictEnd(out);
  }
}

// Needs the laid-out entry list, since null values are not checked for here.
void CPDFNumberTree::WriteValues(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (const TEntry& entry : m_Entries) entry.Value->WriteObject(pdf, out);
}

void CPDFNumberTree::WriteAll(IObjectWriter& pdf, DOCDRV::CStream& out) {
  WriteObject(pdf, out);
  WriteValues(pdf, out);
}

} // namespace Tarvoni
