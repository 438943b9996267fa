#pragma once

// Name trees: string keys mapped to objects (named destinations, document
// JavaScript ...). A tree is a flat list until output, where it is sorted
// and written as a balanced tree of leaves of 64 entries, with one level of
// intermediate nodes from 4096 entries on.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// Tree types and their keys in the catalog's /Names dictionary.
enum TNameTreeType : std::int32_t {
  ntCustom = 0, ntAlternatePresentations = 1, ntAP = 2, ntDests = 3, ntEmbeddedFiles = 4, ntIDS = 5,
  ntJavaScript = 6, ntPages = 7, ntRenditions = 8, ntTemplates = 9, ntURLS = 10, ntXFAImages = 11,
  ntXFAResources = 12,
};

class CPDFNameTree final : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kLeafSize = 64;
  // Unique variants of a taken name run from 1 to this number.
  static constexpr std::int32_t kMaxUniqueNumber = 65534;

  struct TEntry {
    DOCDRV::CString Key;
    DOCDRV::CBaseObject* Value = nullptr;  // owned by the document's lists
  };

  // A tree of type ntCustom is named by its key in /Names (without "/").
  explicit CPDFNameTree(std::int32_t type, std::string keyName = std::string())
      : CBaseObject(DOCDRV::otNameTree), m_TreeType(type), m_KeyName(std::move(keyName)) {}

  std::int32_t TreeType() const noexcept { return m_TreeType; }
  const std::string& KeyName() const noexcept { return m_KeyName; }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Entries.size()); }
  TEntry& At(std::int32_t index) { return *m_Entries[static_cast<std::size_t>(index)]; }

  // The value under an equal key, or null.
  DOCDRV::CBaseObject* Find(const DOCDRV::CString& key) const;
  DOCDRV::CBaseObject* FindName(const char* text, std::uint32_t length) const;
  DOCDRV::CBaseObject* FindNameW(const std::uint16_t* text, std::uint32_t length) const;
  // Index of the entry with an equal key, or -1.
  std::int32_t IndexOf(const DOCDRV::CString& key) const;
  // Appends an entry whose key the caller sets with SetKey (throws on memory).
  TEntry& Append(DOCDRV::CBaseObject* value);
  // Sets an entry's key and keeps the lookup index right.
  void SetKey(TEntry& entry, const char* text, std::uint32_t length, std::uint32_t flags);
  void SetKeyW(TEntry& entry, const std::uint16_t* text, std::uint32_t length);
  // Adds the object under the name, or under "1name", "2name" ... when it is taken.
  void AddUniqueName(const std::uint16_t* text, std::uint32_t length, DOCDRV::CBaseObject* value);
  void AddUniqueNameA(const char* text, std::uint32_t length, DOCDRV::CBaseObject* value);
  // Removes every entry whose value is the object.
  void RemoveObject(const DOCDRV::CBaseObject* value);
  void RemoveAt(std::int32_t index);

  // Sorts the entries and lays out the leaves and intermediate nodes,
  // taking the numbers of the root and its nodes.
  std::int32_t AssignTreeNumbers(std::int32_t next);
  std::int32_t NumberValues(std::int32_t next);
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteValues(IObjectWriter& pdf, DOCDRV::CStream& out);

  std::int32_t LeafCount() const noexcept { return static_cast<std::int32_t>(m_Leaves.size()); }
  std::int32_t IntermediateCount() const noexcept { return static_cast<std::int32_t>(m_Nodes.size()); }

 private:
  using TKey = std::u16string;
  static TKey KeyOf(const DOCDRV::CString& key);
  static TKey KeyOf(const char* text, std::uint32_t length);
  static TKey KeyOf(const std::uint16_t* text, std::uint32_t length);
  // The key as the writer puts it out: one unit per written byte or UTF-16 unit.
  static TKey WrittenKeyOf(const DOCDRV::CString& key);
  std::int32_t Lookup(const TKey& key) const;
  void RebuildIndex() const;
  void KeyChanged(TEntry& entry, bool wasEmpty);
  void PrepareNodes();
  void WriteLeafEntries(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t first, std::int32_t end,
                        std::int32_t number);
  void WriteLimits(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t first, std::int32_t last,
                   std::int32_t number);

  std::int32_t m_TreeType;
  std::string m_KeyName;
  std::vector<std::unique_ptr<TEntry>> m_Entries;
  std::vector<std::int32_t> m_Nodes;   // object numbers of the intermediate nodes
  std::vector<std::int32_t> m_Leaves;  // object numbers of the leaves
  // Key -> first entry index; rebuilt after removals. Lookups stay fast for
  // trees of tens of thousands of names.
  mutable std::unordered_map<TKey, std::int32_t> m_Index;
  mutable bool m_IndexValid = true;
  // By shortened name (UTF-16 units, or the bytes of an 8-bit name): the
  // first number that may be free in front of it. Every smaller number was
  // taken when it was stored, and keys are only added while the index stays
  // valid, so they are taken still; the index rebuild forgets them. Many
  // files of one name thus cost one lookup each, not one per taken number.
  mutable std::unordered_map<TKey, std::int32_t> m_NextNumber;
  mutable std::unordered_map<std::string, std::int32_t> m_NextNumberA;
};

// The document's name trees, in the order of their creation.
class CPDFNameTrees {
 public:
  // The tree of the type; one of type ntCustom by its key name.
  CPDFNameTree* Find(std::int32_t type, const std::string& keyName = std::string()) const noexcept;
  CPDFNameTree& Get(std::int32_t type, const std::string& keyName = std::string());  // creates the tree on first use
  void Delete(CPDFNameTree* tree);
  bool IsEmpty() const noexcept { return m_Trees.empty(); }

  std::int32_t NumberValues(std::int32_t next);
  std::int32_t AssignTreeNumbers(std::int32_t next);
  // The catalog's "/Names<<" entry; nothing without trees.
  void WriteNamesDict(DOCDRV::CStream& out) const;
  void WriteValues(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteTrees(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::vector<std::unique_ptr<CPDFNameTree>> m_Trees;
};

} // namespace Tarvoni
