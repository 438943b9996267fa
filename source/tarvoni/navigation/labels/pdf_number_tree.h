#pragma once
// Number trees: integer keys mapped to objects, kept as a flat list of
// entries while the document is built and laid out in leaves of 64 entries
// when it is written. The document uses two: the page labels (keys are page
// indices) and the parent tree of tagged content (keys are structure-parent
// numbers).

#include <cstdint>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class IObjectWriter;

// An object a number tree refers to; it writes itself after the tree.
class CPDFNumberTreeValue : public DOCDRV::CBaseObject {
 public:
  using DOCDRV::CBaseObject::CBaseObject;
  virtual void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) = 0;
};

enum TNumberTreeKind : std::int32_t { ntPageLabels = 0, ntParentTree = 1 };

class CPDFNumberTree : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 62;
  // Entries per leaf and leaves per intermediate node.
  static constexpr std::int32_t kNodeSize = 64;

  struct TEntry {
    std::int32_t Key;
    CPDFNumberTreeValue* Value;  // owned elsewhere
  };

  explicit CPDFNumberTree(std::int32_t kind) noexcept : CBaseObject(kTypeCode), m_Kind(kind) {}

  std::int32_t Kind() const noexcept { return m_Kind; }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Entries.size()); }
  const TEntry& Entry(std::int32_t index) const { return m_Entries[static_cast<std::size_t>(index)]; }
  // Room for more entries, so that the next AddEntry calls cannot fail.
  void Reserve(std::size_t extra) { m_Entries.reserve(m_Entries.size() + extra); }
  // Throws std::bad_alloc.
  void AddEntry(std::int32_t key, CPDFNumberTreeValue* value);
  // The value stored under the key, or null.
  CPDFNumberTreeValue* FindEntry(std::int32_t key) const noexcept;
  // The index of the first entry holding the object, or -1.
  std::int32_t FindObject(const DOCDRV::CBaseObject* object) const noexcept;
  // Removes every entry whose value is the object.
  void RemoveObject(const DOCDRV::CBaseObject* object) noexcept;

  // The tree takes the next number, then its nodes are laid out and numbered.
  std::int32_t AssignTreeNumbers(std::int32_t next);
  // Numbers every value.
  std::int32_t NumberValues(std::int32_t next);
  // The numbering slot: the tree, its nodes, then its values.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // The tree's nodes (once); then, with WriteValues, the values.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteValues(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteAll(IObjectWriter& pdf, DOCDRV::CStream& out);

  // Node layout after numbering (for readers of the written tree).
  std::int32_t LeafCount() const noexcept { return static_cast<std::int32_t>(m_Leaves.size()); }
  std::int32_t IntermediateCount() const noexcept { return static_cast<std::int32_t>(m_Intermediate.size()); }

 private:
  void LayOutNodes(std::int32_t& next);
  void WriteEntries(DOCDRV::CStream& out, std::size_t first, std::size_t end) const;
  void WriteKids(DOCDRV::CStream& out, const std::vector<std::int32_t>& numbers, std::size_t first,
                 std::size_t end) const;
  std::size_t LeafEnd(std::size_t leaf) const noexcept;

  std::int32_t m_Kind;
  std::vector<TEntry> m_Entries;           // in insertion order until the layout sorts them
  std::vector<std::int32_t> m_Intermediate;  // object numbers of the intermediate nodes
  std::vector<std::int32_t> m_Leaves;        // object numbers of the leaves
};

} // namespace Tarvoni
