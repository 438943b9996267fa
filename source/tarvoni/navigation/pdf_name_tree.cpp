/*
 * Keeps string keys mapped to document objects and writes them out as PDF name trees. Lookups
 * compare keys as UTF-16 text through a hash index that is rebuilt lazily: a removal, a sort or a
 * changed key only marks it stale. For output, numbering comes first: it sorts the entries by
 * their written form and reserves object numbers for the root, the intermediate nodes and the
 * leaves. Writing then derives the entries of each leaf from its position, so it depends on that
 * order and layout. The tree set at the end runs these steps over its trees and writes the
 * dictionary that refers to them.
 */
#include "tarvoni/navigation/pdf_name_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kNoFreeName = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 424);  // "Cannot find a free object link name!"
constexpr std::int32_t kUnknown = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105);
// A numbered candidate keeps at most this many characters of the name.
constexpr std::uint32_t kCandidateNameLength = 506;


} // namespace

// ------------------------------------------------------------------ lookup

CPDFNameTree::TKey CPDFNameTree::KeyOf(const DOCDRV::CString& key) {
  // An 8-bit key and a UTF-16 key with the same text give the same result here, so a lookup finds
  // an entry whichever way its key is stored.
  TKey result(key.Length(), u'\0');
  if (key.IsUnicode()) {
    std::copy(key.Units(), key.Units() + key.Length(), result.begin());
    return result;
  }
  std::vector<std::uint16_t> units(static_cast<std::size_t>(key.Length()) + 1);
  const std::uint32_t n = key.ToUTF16Buffer(units.data(), key.Length());
  result.assign(units.begin(), units.begin() + n);
  return result;
}

CPDFNameTree::TKey CPDFNameTree::WrittenKeyOf(const DOCDRV::CString& key) {
  // UTF-16 units compare as their big-endian bytes; 8-bit text in the
  // Windows code page is written in PDFDocEncoding.
  if (key.IsUnicode()) return TKey(key.Units(), key.Units() + key.Length());
  // The conversion runs on a copy because the entry's own key must stay in its code page for later
  // lookups.
  DOCDRV::CString written;
  DOCDRV::ThrowIfError(key.CopyTo(written));
  written.ToAltCodePage();
  // The bytes are read as unsigned: a signed 0xE9 would widen to 0xFFE9 and sort behind keys it
  // belongs in front of.
  const auto* bytes = reinterpret_cast<const unsigned char*>(written.Bytes());
  return bytes ? TKey(bytes, bytes + written.Length()) : TKey();
}

CPDFNameTree::TKey CPDFNameTree::KeyOf(const char* text, std::uint32_t length) {
  DOCDRV::CString key;
  DOCDRV::ThrowIfError(key.SetValue(text, length, DOCDRV::CString::kWinAnsi));
  return KeyOf(key);
}

CPDFNameTree::TKey CPDFNameTree::KeyOf(const std::uint16_t* text, std::uint32_t length) {
  return TKey(text, text + length);
}

// Since emplace keeps an existing element, equal keys resolve to the entry with the lowest index.
// The stored numbers are dropped as well, because a removed or changed key may have freed a
// smaller one.
void CPDFNameTree::RebuildIndex() const {
  m_Index.clear();
  m_NextNumber.clear();
  m_NextNumberA.clear();
  for (std::size_t i = 0; i < m_Entries.size(); ++i)
    m_Index.emplace(KeyOf(m_Entries[i]->Key), static_cast<std::int32_t>(i));
  m_IndexValid = true;
}

// The index is brought up to date here and nowhere else, so the changing methods only need to
// clear the flag. A rebuild also clears the maps of next numbers, which matters to code holding a
// reference into them.
std::int32_t CPDFNameTree::Lookup(const TKey& key) const {
  if (!m_IndexValid) RebuildIndex();
  auto it = m_Index.find(key);
  return it == m_Index.end() ? -1 : it->second;
}

std::int32_t CPDFNameTree::IndexOf(const DOCDRV::CString& key) const { return Lookup(KeyOf(key)); }

DOCDRV::CBaseObject* CPDFNameTree::Find(const DOCDRV::CString& key) const {
  const std::int32_t i = IndexOf(key);
  return i < 0 ? nullptr : m_Entries[static_cast<std::size_t>(i)]->Value;
}

DOCDRV::CBaseObject* CPDFNameTree::FindName(const char* text, std::uint32_t length) const {
  const std::int32_t i = Lookup(KeyOf(text, length));
  return i < 0 ? nullptr : m_Entries[static_cast<std::size_t>(i)]->Value;
}

DOCDRV::CBaseObject* CPDFNameTree::FindNameW(const std::uint16_t* text, std::uint32_t length) const {
  const std::int32_t i = Lookup(KeyOf(text, length));
  return i < 0 ? nullptr : m_Entries[static_cast<std::size_t>(i)]->Value;
}

// ----------------------------------------------------------------- changes

CPDFNameTree::TEntry& CPDFNameTree::Append(DOCDRV::CBaseObject* value) {
  // The index is not touched here; the new entry joins it when SetKey or SetKeyW gives it a key.
  // Entries are allocated singly, so the returned reference survives growth and sorting of the
  // list.
  m_Entries.push_back(std::make_unique<TEntry>());
  m_Entries.back()->Value = value;
  return *m_Entries.back();
}

// An entry that already had a key cannot take the short path, even as the last one, because its
// old key would stay in the index. If another entry has the same key, emplace leaves the index
// pointing at the earlier one.
void CPDFNameTree::KeyChanged(TEntry& entry, bool wasEmpty) {
  // The key of the entry just appended joins the index; any other change
  // rebuilds it on the next lookup.
  if (m_IndexValid && wasEmpty && !m_Entries.empty() && m_Entries.back().get() == &entry)
    m_Index.emplace(KeyOf(entry.Key), Count() - 1);
  else
    m_IndexValid = false;
}

void CPDFNameTree::SetKey(TEntry& entry, const char* text, std::uint32_t length, std::uint32_t flags) {
  const bool wasEmpty = entry.Key.IsEmpty();
  DOCDRV::ThrowIfError(entry.Key.SetValue(text, length, flags));
  KeyChanged(entry, wasEmpty);
}

void CPDFNameTree::SetKeyW(TEntry& entry, const std::uint16_t* text, std::uint32_t length) {
  const bool wasEmpty = entry.Key.IsEmpty();
  DOCDRV::ThrowIfError(entry.Key.SetUnicode(text, length));
  KeyChanged(entry, wasEmpty);
}

// Adding "a" three times to an empty tree gives "a", "1a" and "2a". The third call finds 2 stored
// as the next number and starts there without trying "1a" again.
void CPDFNameTree::AddUniqueName(const std::uint16_t* text, std::uint32_t length, DOCDRV::CBaseObject* value) {
  if (Lookup(KeyOf(text, length)) < 0) {
    SetKeyW(Append(value), text, length);
    return;
  }
  // Names that agree in their first 506 units share one counter, since their candidates are the
  // same. The plain name above is tried and stored at full length; only numbered variants are
  // shortened.
  const std::uint32_t kept = std::min(length, kCandidateNameLength);
  // The lookup above has made the index valid, so the lookups in the loop cannot trigger a rebuild
  // that would clear the map this reference points into.
  std::int32_t& next = m_NextNumber.try_emplace(TKey(text, text + kept), 1).first->second;
  // The largest number, 65534, has five digits, so a candidate takes at most 5 + 506 = 511 units.
  std::vector<std::uint16_t> candidate(512);
  for (std::int32_t i = next; i <= kMaxUniqueNumber; ++i) {
    char digits[8];
    const int n = std::snprintf(digits, sizeof digits, "%d", i);
    for (int k = 0; k < n; ++k) candidate[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(digits[k]);
    std::copy(text, text + kept, candidate.begin() + n);
    const std::uint32_t total = static_cast<std::uint32_t>(n) + kept;
    if (Lookup(KeyOf(candidate.data(), total)) >= 0) continue;
    SetKeyW(Append(value), candidate.data(), total);
    next = i + 1;
    return;
  }
  // Storing 65535 makes the next call for this name skip the loop and fail at once instead of
  // trying every number again. No entry has been appended at this point.
  next = kMaxUniqueNumber + 1;
  throw DOCDRV::CDrvException(kNoFreeName);
}

// Works like AddUniqueName for names in the Windows code page, with a separate counter map keyed
// by the bytes. Lookups still go through UTF-16 keys, so a name stored as UTF-16 counts as taken
// here too.
void CPDFNameTree::AddUniqueNameA(const char* text, std::uint32_t length, DOCDRV::CBaseObject* value) {
  if (Lookup(KeyOf(text, length)) < 0) {
    SetKey(Append(value), text, length, DOCDRV::CString::kWinAnsi);
    return;
  }
  const std::uint32_t kept = std::min(length, kCandidateNameLength);
  std::int32_t& next = m_NextNumberA.try_emplace(std::string(text, kept), 1).first->second;
  std::vector<char> candidate(512);
  for (std::int32_t i = next; i <= kMaxUniqueNumber; ++i) {
    const int n = std::snprintf(candidate.data(), 8, "%d", i);
    // The name overwrites the terminator snprintf put behind the digits; from here on the length
    // is carried in total.
    std::memcpy(candidate.data() + n, text, kept);
    const std::uint32_t total = static_cast<std::uint32_t>(n) + kept;
    if (Lookup(KeyOf(candidate.data(), total)) >= 0) continue;
    SetKey(Append(value), candidate.data(), total, DOCDRV::CString::kWinAnsi);
    next = i + 1;
    return;
  }
  next = kMaxUniqueNumber + 1;
  throw DOCDRV::CDrvException(kNoFreeName);
}

void CPDFNameTree::RemoveObject(const DOCDRV::CBaseObject* value) {
  auto end = std::remove_if(m_Entries.begin(), m_Entries.end(),
                            [value](const std::unique_ptr<TEntry>& e) { return e->Value == value; });
  // Without a match the index and the stored next numbers stay valid, so a fruitless call costs no
  // rebuild.
  if (end == m_Entries.end()) return;
  m_Entries.erase(end, m_Entries.end());
  m_IndexValid = false;
}

void CPDFNameTree::RemoveAt(std::int32_t index) {
  if (index < 0 || index >= Count()) return;
  m_Entries.erase(m_Entries.begin() + index);
  // Entries behind the removed one have moved down, so the positions held in the index no longer
  // fit.
  m_IndexValid = false;
}

// --------------------------------------------------------------- numbering

void CPDFNameTree::PrepareNodes() {
  // A tree mixing 8-bit and UTF-16 keys is written with UTF-16 keys only.
  const bool unicode = std::any_of(m_Entries.begin(), m_Entries.end(),
                                   [](const std::unique_ptr<TEntry>& e) { return e->Key.IsUnicode(); });
  if (unicode)
    for (auto& entry : m_Entries)
      if (!entry->Key.IsUnicode()) DOCDRV::ThrowIfError(entry->Key.ToUnicode());
  // Readers search name trees by the bytes of the keys, so the entries are
  // sorted by the bytes the writer puts out.
  std::vector<std::pair<TKey, std::unique_ptr<TEntry>>> sorted;
  sorted.reserve(m_Entries.size());
  // Each key is converted once before sorting, so the comparison does not repeat the conversion.
  // After the step above all keys are of one kind, which makes their written forms comparable.
  for (auto& entry : m_Entries) {
    TKey key = WrittenKeyOf(entry->Key);
    sorted.emplace_back(std::move(key), std::move(entry));
  }
  // A stable sort keeps entries with equal keys in the order they had, so the same one is still
  // found first.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < sorted.size(); ++i) m_Entries[i] = std::move(sorted[i].second);
  m_IndexValid = false;
}

// Must run before WriteObject, which needs the order and the layout made here. A tree that is
// already numbered or not used takes no numbers and keeps its entries as they are.
std::int32_t CPDFNameTree::AssignTreeNumbers(std::int32_t next) {
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, false, true);
  PrepareNodes();
  m_Nodes.clear();
  m_Leaves.clear();
  const std::int32_t n = Count();
  // Up to 64 entries fit into the root itself, and the empty leaf list tells WriteObject so.
  if (n <= kLeafSize) return next;
  // Both divisions round up. 65 entries need (65 + 63) / 64 = 2 leaves and no nodes; 5000 entries
  // need 79 leaves and (79 + 63) / 64 = 2 nodes.
  const std::int32_t leaves = (n + kLeafSize - 1) / kLeafSize;
  const std::int32_t nodes = n >= kLeafSize * kLeafSize ? (leaves + kLeafSize - 1) / kLeafSize : 0;
  m_Nodes.resize(static_cast<std::size_t>(nodes));
  m_Leaves.resize(static_cast<std::size_t>(leaves));
  for (std::int32_t& number : m_Nodes) number = next++;
  for (std::int32_t& number : m_Leaves) number = next++;
  return next;
}

std::int32_t CPDFNameTree::NumberValues(std::int32_t next) {
  if (m_TreeType == ntPages) return next;  // the page tree numbers pages
  for (auto& entry : m_Entries)
    if (entry->Value) next = entry->Value->AssignObjNumbers(next, false, true);
  return next;
}

// Only the numbering pass lays out the tree; other passes go to the base class. The tree takes its
// numbers before its values here, while CPDFNameTrees offers the two steps separately.
std::int32_t CPDFNameTree::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!numberPass) return CBaseObject::AssignObjNumbers(next, mark, numberPass);
  next = AssignTreeNumbers(next);
  return NumberValues(next);
}

// ----------------------------------------------------------------- writing

void CPDFNameTree::WriteLeafEntries(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t first,
                                    std::int32_t end, std::int32_t number) {
  // References are taken from the values' object numbers, so the values must be numbered before
  // the tree is written, though they need not be written yet.
  Put(out, "/Names[");
  for (std::int32_t i = first; i < end; ++i) {
    TEntry& entry = At(i);
    pdf.WriteStringKey(out, nullptr, entry.Key, number);
    // A value that is not written leaves its key pointing at null.
    if (entry.Value && entry.Value->GetObjNum() > 0) PutF(out, "%R", entry.Value->GetObjNum(), 0);
    else Put(out, "null");
  }
  Put(out, "]");
}

void CPDFNameTree::WriteLimits(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t first, std::int32_t last,
                               std::int32_t number) {
  // The first and last key bound the whole range only because PrepareNodes has sorted the entries.
  Put(out, "/Limits[");
  pdf.WriteStringKey(out, nullptr, At(first).Key, number);
  pdf.WriteStringKey(out, nullptr, At(last).Key, number);
  Put(out, "]");
}

void CPDFNameTree::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t n = Count();
  const std::int32_t root = GetObjNum();
  pdf.WriteObjHeader(out, root, 0);
  // No leaves were laid out, so the root carries all entries itself.
  if (m_Leaves.empty()) {
    WriteLeafEntries(pdf, out, 0, n, root);
    WriteDictEnd(out);
    return;
  }
  // With 2 leaves at least 65 entries must remain; at 64 the second leaf would start behind the
  // last entry and have no limits to write.
  const auto leaves = static_cast<std::int32_t>(m_Leaves.size());
  // Entries removed after the layout leave leaves without entries.
  if (n <= kLeafSize * (leaves - 1)) throw DOCDRV::CDrvException(kUnknown);
  auto writeKids = [&](const std::vector<std::int32_t>& numbers, std::size_t first, std::size_t end) {
    Put(out, "/Kids[");
    for (std::size_t i = first; i < end; ++i) PutF(out, i == first ? "%d 0 R" : " %d 0 R", numbers[i]);
    Put(out, "]");
  };
  if (m_Nodes.empty()) {
    writeKids(m_Leaves, 0, m_Leaves.size());
  } else {
    WriteLimits(pdf, out, 0, n - 1, root);
    writeKids(m_Nodes, 0, m_Nodes.size());
  }
  WriteDictEnd(out);
  // Each node covers 64 leaves, thus 4096 entries. With 5000 entries and 79 leaves, node 1 covers
  // leaves 64 to 78 and entries 4096 to 4999; the minimum trims both ends.
  for (std::size_t k = 0; k < m_Nodes.size(); ++k) {
    const std::size_t firstLeaf = k * kLeafSize;
    const std::size_t endLeaf = std::min(m_Leaves.size(), firstLeaf + kLeafSize);
    const std::int32_t firstEntry = static_cast<std::int32_t>(firstLeaf) * kLeafSize;
    const std::int32_t lastEntry = std::min(n, static_cast<std::int32_t>(endLeaf) * kLeafSize) - 1;
    pdf.WriteObjHeader(out, m_Nodes[k], 0);
    WriteLimits(pdf, out, firstEntry, lastEntry, m_Nodes[k]);
    writeKids(m_Leaves, firstLeaf, endLeaf);
    WriteDictEnd(out);
  }
  // Leaf l starts at entry 64 * l, matching the ranges given to the nodes. With 5000 entries the
  // last leaf, 78, holds only entries 4992 to 4999.
  for (std::int32_t l = 0; l < leaves; ++l) {
    const std::int32_t first = l * kLeafSize;
    const std::int32_t end = std::min(n, first + kLeafSize);
    const std::int32_t number = m_Leaves[static_cast<std::size_t>(l)];
    pdf.WriteObjHeader(out, number, 0);
    WriteLimits(pdf, out, first, end - 1, number);
    WriteLeafEntries(pdf, out, first, end, number);
    WriteDictEnd(out);
  }
}

void CPDFNameTree::WriteValues(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (auto& entry : m_Entries) {
    DOCDRV::CBaseObject* value = entry->Value;
    if (!value) continue;
    // The list holds base pointers, so the type code selects the class whose WriteObject is
    // called. Types without a case of their own go through the general object writer.
    switch (value->GetTypeCode()) {
      case DOCDRV::otAction:
        static_cast<IAction*>(value)->WriteObject(pdf, out);
        break;
      case DOCDRV::otDestination:
        static_cast<IDestination*>(value)->WriteObject(pdf, out);
        break;
      case DOCDRV::otFileSpec:
        static_cast<IPDFFileSpec*>(value)->WriteObject(pdf, out);
        break;
      case DOCDRV::otPage:
        break;  // the page tree writes pages
      default:
        pdf.WriteObject(out, value);
        break;
    }
  }
}

// ------------------------------------------------------------- tree set

CPDFNameTree* CPDFNameTrees::Find(std::int32_t type, const std::string& keyName) const noexcept {
  // The key name counts only for custom trees; for the other types it is ignored, so Get creates
  // at most one tree of each.
  for (const auto& tree : m_Trees)
    if (tree->TreeType() == type && (type != ntCustom || tree->KeyName() == keyName)) return tree.get();
  return nullptr;
}

CPDFNameTree& CPDFNameTrees::Get(std::int32_t type, const std::string& keyName) {
  if (CPDFNameTree* tree = Find(type, keyName)) return *tree;
  m_Trees.push_back(std::make_unique<CPDFNameTree>(type, type == ntCustom ? keyName : std::string()));
  return *m_Trees.back();
}

// Destroys the tree with its keys but not the objects they map to. Pointers and references
// obtained from Find or Get for this tree end here; a pointer that is not in the set changes
// nothing.
void CPDFNameTrees::Delete(CPDFNameTree* tree) {
  m_Trees.erase(std::remove_if(m_Trees.begin(), m_Trees.end(),
                               [tree](const std::unique_ptr<CPDFNameTree>& t) { return t.get() == tree; }),
                m_Trees.end());
}

std::int32_t CPDFNameTrees::NumberValues(std::int32_t next) {
  for (auto& tree : m_Trees) next = tree->NumberValues(next);
  return next;
}

std::int32_t CPDFNameTrees::AssignTreeNumbers(std::int32_t next) {
  for (auto& tree : m_Trees) next = tree->AssignTreeNumbers(next);
  return next;
}

void CPDFNameTrees::WriteNamesDict(DOCDRV::CStream& out) const {
  if (m_Trees.empty()) return;
  // Indexed by TNameTreeType, so the order must follow the enum. Slot 0 belongs to ntCustom, which
  // has no fixed key and is handled apart.
  static const char* const kKeys[] = {nullptr,        "/AlternatePresentations %R", "/AP %R", "/Dests %R",
                                      "/EmbeddedFiles %R", "/IDS %R",            "/JavaScript %R",
                                      "/Pages %R",    "/Renditions %R",           "/Templates %R",
                                      "/URLS %R",     "/XFAImages %R",            "/XFAResources %R"};
  Put(out, "/Names<<");
  for (const auto& tree : m_Trees) {
    const std::int32_t type = tree->TreeType();
    // A tree without an object number is not written by WriteObject either, so a reference to it
    // would lead nowhere.
    if (tree->GetObjNum() <= 0) continue;
    if (type >= 1 && type <= ntXFAResources) {
      PutF(out, kKeys[type], tree->GetObjNum(), 0);
    } else if (type == ntCustom && !tree->KeyName().empty()) {
      PutName(out, tree->KeyName().data(), static_cast<std::uint32_t>(tree->KeyName().size()));
      PutF(out, " %R", tree->GetObjNum(), 0);
    }
  }
  Put(out, ">>");
}

void CPDFNameTrees::WriteValues(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (auto& tree : m_Trees) tree->WriteValues(pdf, out);
}

void CPDFNameTrees::WriteTrees(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (auto& tree : m_Trees) tree->WriteObject(pdf, out);
}

} // namespace Tarvoni
