/*
 * Keeps the resources that a page, template or pattern uses, together with the names its content
 * calls them by, and writes them as its /Resources dictionary. A list is a chain of groups that
 * each tie a resource to its aliases and, when the default entry is on, to the resource's own
 * name. Names are looked up by type and by a CRC-32 key. m_Flags holds a bit for each type added,
 * and numbering and writing pass over a type whose bit is not set. Resources are added first and
 * numbered next; then the owner's dictionary takes WriteResourcesKey, and WriteResources puts out
 * the objects themselves.
 */
#include "tarvoni/document/pdf_resources.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"

namespace Tarvoni {

namespace {
// Numbering and writing order of the resource types.
constexpr std::int32_t kWriteOrder[] = {26, 37, 40, 77, 95, 108, 51, 79, 81};

// The name need not end in a zero; the copy does. It comes from malloc and must therefore be
// released with free, as the group's destructor and RemoveAlias do.
char* CopyName(const char* name, std::uint32_t length) {
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  std::memcpy(copy, name, length);
  copy[length] = 0;
  return copy;
}

std::uint32_t NameLength(const char* name) {
  return name ? static_cast<std::uint32_t>(std::strlen(name)) : 0;
}

// The name a default entry stands for: the resource's own name. Its current
// name may be an alias that another list, where the own name clashed, gave
// it; the content of this list's owner still uses the own name.
const char* OwnName(const DOCDRV::CBaseResource* resource) noexcept {
  return resource ? resource->GetOwnName() : nullptr;
}
} // namespace

// Returns 0 for a type that cannot stand in a resource list. The methods that add or merge
// resources report that as an error.
std::uint32_t ResourceTypeBit(std::int32_t typeCode) noexcept {
  switch (typeCode) {
    case 26: return rbColorSpace;
    case 37: return rbExtGState;
    case 40: return rbFont;
    case 51: return rbImage;
    case 77: return rbPattern;
    case 79: return rbPSXObject;
    case 81: return rbProperties;
    case 95: return rbShading;
    case 108: return rbTemplate;
    default: return 0;
  }
}

const char* ResourceNamePrefix(const DOCDRV::CBaseResource* resource) noexcept {
  switch (resource->GetTypeCode()) {
    case 26: return "CS";
    case 37: return "GS";
    case 40: return "FT";
    case 51: return "IM";
    case 77: return "PT";
    case 79: return "PS";
    // Property lists are told apart by GetType: 66 and 68 get their own prefix, the others share
    // PR.
    case 81: {
      const std::int32_t type = resource->GetType();
      return (type == 66 || type == 68) ? "OC" : "PR";
    }
    case 95: return "SH";
    case 108: return "TL";
    default: return nullptr;
  }
}

// Each call starts from the same state, so equal names give equal keys in different lists too. A
// null name counts as an empty one.
std::uint32_t ResourceNameKey(const char* name, std::uint32_t length) noexcept {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32Update(state, name ? name : "", name ? length : 0);
}

// ------------------------------------------------------------------- group

CPDFResGroup::~CPDFResGroup() {
  // The group owns its aliases and their text, but not the resource. Names handed on by MergeFrom
  // are null here, which free accepts.
  TAlias* alias = AliasHead;
  while (alias) {
    TAlias* next = alias->Next;
    std::free(alias->Name);
    delete alias;
    alias = next;
  }
}

// Aliases are tried before the default entry. The result is the stored name, not just a yes or no,
// so a match whose name is null reads as not found.
const char* CPDFResGroup::FindKey(std::uint32_t key) const noexcept {
  for (const TAlias* alias = AliasHead; alias; alias = alias->Next)
    if (alias->Key == key) return alias->Name;
  if (UseDefault && DefaultKey == key) return OwnName(Resource);
  return nullptr;
}

// Appending at the tail keeps AliasHead the first name given, which AddResource and
// AddContentResource hand back for a known resource. Duplicates are not looked for here;
// AddNamedResource does that before it calls.
void CPDFResGroup::AddAlias(const char* name, std::uint32_t length) {
  auto* alias = new TAlias();
  alias->Name = CopyName(name, length);
  alias->Key = ResourceNameKey(name, length);
  if (AliasTail) AliasTail->Next = alias;
  else AliasHead = alias;
  AliasTail = alias;
}

// Compares the text, not the key, and leaves the default entry alone. Returns false when no alias
// has this name.
bool CPDFResGroup::RemoveAlias(const char* name) {
  if (!name) return false;
  TAlias* before = nullptr;
  for (TAlias* alias = AliasHead; alias; before = alias, alias = alias->Next) {
    if (!alias->Name || std::strcmp(alias->Name, name) != 0) continue;
    (before ? before->Next : AliasHead) = alias->Next;
    // When the last alias goes, the tail steps back to the one before it, or to null when the list
    // is now empty.
    if (AliasTail == alias) AliasTail = before;
    std::free(alias->Name);
    delete alias;
    return true;
  }
  return false;
}

// The key is taken from the own name as it is now, so a resource must be renamed before this call
// and not after it.
void CPDFResGroup::SetDefault() {
  UseDefault = true;
  const char* name = OwnName(Resource);
  DefaultKey = ResourceNameKey(name, NameLength(name));
}

// Takes over the source's default entry and resource, then moves its aliases. These are set before
// the loop because FindKey looks at them: an alias equal to the default name is then not added
// again. The source keeps its alias records without text, so it can no longer answer for the moved
// names.
void CPDFResGroup::MergeFrom(CPDFResGroup& source) {
  UseDefault = source.UseDefault;
  DefaultKey = source.DefaultKey;
  Resource = source.Resource;
  for (TAlias* alias = source.AliasHead; alias; alias = alias->Next) {
    if (!alias->Name || FindKey(alias->Key)) continue;
    auto* copy = new TAlias();
    copy->Key = alias->Key;
    copy->Name = alias->Name;  // the text moves to this group
    alias->Name = nullptr;
    if (AliasTail) AliasTail->Next = copy;
    else AliasHead = copy;
    AliasTail = copy;
  }
}

// Returns the pointer held by the group or the resource, not the text passed in, so the result
// does not depend on the caller's buffer.
const char* FindNameInList(const CPDFResGroup* group, const char* text) {
  if (!group || !text) return nullptr;
  for (const CPDFResGroup::TAlias* alias = group->AliasHead; alias; alias = alias->Next)
    if (alias->Name && std::strcmp(alias->Name, text) == 0) return alias->Name;
  if (group->UseDefault) {
    const char* own = OwnName(group->Resource);
    if (own && std::strcmp(own, text) == 0) return own;
  }
  return nullptr;
}

const char* DefaultEntryName(const CPDFResGroup* group) noexcept {
  return group && group->UseDefault ? OwnName(group->Resource) : nullptr;
}

// ------------------------------------------------------------------- list

void CPDFResources::Clear() {
  // Deletes the groups but not the resources they point to. The flags go back to 0 as well, which
  // also ends shared mode.
  CPDFResGroup* group = m_Head;
  while (group) {
    CPDFResGroup* next = group->Next;
    delete group;
    group = next;
  }
  m_Head = m_Tail = nullptr;
  m_Flags = 0;
}

// Unlinks and deletes each group for which the callback returns true, handing the context through
// unchanged. The next pointer is read first because the group may be gone afterwards. m_Flags is
// not recomputed, so a type's bit can stay set with no group left.
void CPDFResources::RemoveGroupsIf(bool (*drop)(const CPDFResGroup& group, void* context), void* context) {
  CPDFResGroup* previous = nullptr;
  for (CPDFResGroup* group = m_Head; group;) {
    CPDFResGroup* next = group->Next;
    if (drop(*group, context)) {
      (previous ? previous->Next : m_Head) = next;
      if (m_Tail == group) m_Tail = previous;
      delete group;
    } else {
      previous = group;
    }
    group = next;
  }
}

// Sets no flag: the caller must add the type's bit to m_Flags, or the resource is neither numbered
// nor written. A null resource is allowed for a group that MergeFrom fills next.
CPDFResGroup* CPDFResources::AppendGroup(DOCDRV::CBaseResource* resource) {
  auto* group = new CPDFResGroup();
  group->Resource = resource;
  if (m_Tail) m_Tail->Next = group;
  else m_Head = group;
  m_Tail = group;
  return group;
}

CPDFResGroup* CPDFResources::FindGroupOf(const DOCDRV::CBaseResource* resource) const noexcept {
  for (CPDFResGroup* group = m_Head; group; group = group->Next)
    if (group->Resource == resource) return group;
  return nullptr;
}

// Start with null and pass the last result back in to continue. Resources not in use are skipped,
// so numbering, counting and writing, which all walk the list this way, agree on what exists.
CPDFResGroup* CPDFResources::FindNextGroup(CPDFResGroup* after, std::int32_t typeCode) const noexcept {
  for (CPDFResGroup* group = after ? after->Next : m_Head; group; group = group->Next)
    if (group->Resource && group->Resource->GetTypeCode() == typeCode && group->Resource->IsUsed()) return group;
  return nullptr;
}

// Like FindNextGroup, but also returns resources that are not in use.
CPDFResGroup* CPDFResources::FindNextOfType(CPDFResGroup* after, std::int32_t typeCode) const noexcept {
  for (CPDFResGroup* group = after ? after->Next : m_Head; group; group = group->Next)
    if (group->Resource && group->Resource->GetTypeCode() == typeCode) return group;
  return nullptr;
}

// Merging is refused when a name would stand for two different resources of one type. If F1 is
// font A here and font B in the other list, the result is false; if both mean font A, or one is a
// pattern, F1 is no obstacle.
bool CPDFResources::CanMerge(const CPDFResources& other) const noexcept {
  for (const CPDFResGroup* theirs = other.m_Head; theirs; theirs = theirs->Next) {
    if (!theirs->Resource) continue;
    const std::int32_t type = theirs->Resource->GetTypeCode();
    for (const CPDFResGroup* ours = m_Head; ours; ours = ours->Next) {
      if (!ours->Resource || ours->Resource == theirs->Resource || ours->Resource->GetTypeCode() != type) continue;
      for (const CPDFResGroup::TAlias* alias = theirs->AliasHead; alias; alias = alias->Next)
        if (ours->FindKey(alias->Key)) return false;
      if (theirs->UseDefault && ours->FindKey(theirs->DefaultKey)) return false;
    }
  }
  return true;
}

// Groups and aliases are compared in order, so lists with the same entries in another order count
// as different.
bool CPDFResources::IsSameAs(const CPDFResources& other) const noexcept {
  const CPDFResGroup* a = m_Head;
  const CPDFResGroup* b = other.m_Head;
  for (; a && b; a = a->Next, b = b->Next) {
    if (a->Resource != b->Resource || a->UseDefault != b->UseDefault || a->DefaultKey != b->DefaultKey) return false;
    const CPDFResGroup::TAlias* x = a->AliasHead;
    const CPDFResGroup::TAlias* y = b->AliasHead;
    for (; x && y; x = x->Next, y = y->Next)
      if (x->Key != y->Key || !x->Name || !y->Name || std::strcmp(x->Name, y->Name) != 0) return false;
    // A leftover on either side means the alias lists differ in length.
    if (x || y) return false;
  }
  return !a && !b;
}

// An empty target takes over the whole chain, and the source is left without groups. Otherwise the
// source keeps its groups, but the names that moved are gone from them. In both cases the source
// is not fit for lookups by name afterwards.
void MergeResourceLists(CPDFResources& target, CPDFResources& source) {
  if (!target.m_Head) {
    target.m_Flags |= source.m_Flags;
    target.m_Head = source.m_Head;
    target.m_Tail = source.m_Tail;
    source.m_Head = source.m_Tail = nullptr;
    return;
  }
  for (CPDFResGroup* group = source.m_Head; group; group = group->Next) {
    if (!group->Resource) continue;
    const std::uint32_t bit = ResourceTypeBit(group->Resource->GetTypeCode());
    if (!bit) throw DOCDRV::CDrvException(kErrEnumUndefined);
    CPDFResGroup* into = target.FindGroupOf(group->Resource);
    // The new group starts without a resource; MergeFrom sets it.
    if (!into) into = target.AppendGroup(nullptr);
    target.m_Flags |= bit;
    into->MergeFrom(*group);
  }
}

// Returns the name to write in the content, including the leading slash. A resource already listed
// keeps its first name, so repeated use adds no entry. The text belongs to the list or the
// resource and must not be freed by the caller.
const char* CPDFContentResources::AddContentResource(DOCDRV::CBaseResource* resource) {
  if (CPDFResGroup* group = FindGroupOf(resource))
    return group->AliasHead ? group->AliasHead->Name : OwnName(resource);
  // The row index also selects the counter in m_Counters, so rows and counters must stay in step.
  // Counters are raised before use: the first font is /F1, the second /F2. Types 79 and 95 can
  // both yield /S1 without a clash, because one goes into /XObject and the other into /Shading.
  static const struct {
    std::int32_t type;
    const char* format;
  } kForms[] = {{26, "/C%d"}, {40, "/F%d"}, {37, "/G%d"}, {51, "/I%d"}, {81, "/Y%d"},
                {79, "/S%d"}, {77, "/P%d"}, {95, "/S%d"}, {108, "/T%d"}};
  const std::int32_t type = resource->GetTypeCode();
  for (std::size_t i = 0; i < sizeof(kForms) / sizeof(kForms[0]); ++i) {
    if (kForms[i].type != type) continue;
    char name[32];
    const std::int32_t length =
        DOCDRV::FormatStr(name, name + sizeof(name) - 1, kForms[i].format, ++m_Counters[i]);
    CPDFResGroup* group = AppendGroup(resource);
    group->AddAlias(name, static_cast<std::uint32_t>(length));
    m_Flags |= ResourceTypeBit(type);
    return group->AliasTail->Name;
  }
  throw DOCDRV::CDrvException(kErrEnumUndefined);
}

std::int32_t CPDFResources::CountOfType(std::int32_t typeCode) const noexcept {
  std::int32_t count = 0;
  for (CPDFResGroup* group = FindNextGroup(nullptr, typeCode); group; group = FindNextGroup(group, typeCode))
    ++count;
  return count;
}

// Names need to be unique only within a type; the group passed as except is left out of the test.
bool CPDFResources::NameTaken(std::int32_t typeCode, std::uint32_t key, const CPDFResGroup* except) const noexcept {
  for (const CPDFResGroup* group = m_Head; group; group = group->Next) {
    if (group == except || !group->Resource || group->Resource->GetTypeCode() != typeCode) continue;
    if (group->FindKey(key)) return true;
  }
  return false;
}

std::int32_t CPDFResources::GiveRandomName(DOCDRV::CBaseResource* resource) {
  const char* prefix = ResourceNamePrefix(resource);
  if (!prefix) return kErrEnumUndefined;
  return resource->SetRandomName(prefix);
}

// Returns 0 or an error code; the exceptions caught below become codes too. A known resource gets
// back the name this list uses. A new one is listed under its own name if that is free; on a clash
// it gets an alias when it is in use, and a new name when it is not.
std::int32_t CPDFResources::AddResource(DOCDRV::CBaseResource* resource) {
  try {
    const std::int32_t typeCode = resource->GetTypeCode();
    const std::uint32_t bit = ResourceTypeBit(typeCode);
    if (CPDFResGroup* group = FindGroupOf(resource)) {
      // Back to the name this list knows it by.
      if (group->AliasHead) resource->SetNameRef(group->AliasHead->Name);
      else resource->UseOwnName();
      if (!CurrentName(resource)) return GiveRandomName(resource);
      return 0;
    }
    if (!bit) return kErrEnumUndefined;
    // A new list knows the resource by its own name first, whatever alias
    // another list gave it.
    if (OwnName(resource)) resource->UseOwnName();
    // The name is settled before the key is computed, since the clash test and the default entry
    // both depend on it.
    if (!CurrentName(resource)) {
      const std::int32_t result = GiveRandomName(resource);
      if (result < 0) return result;
    }
    m_Flags |= bit;
    const char* name = CurrentName(resource);
    std::uint32_t key = ResourceNameKey(name, NameLength(name));
    if (!NameTaken(typeCode, key, nullptr)) {
      AppendGroup(resource)->SetDefault();
      return 0;
    }
    if (resource->IsUsed()) {
      // A resource of the document keeps its name; this list knows it under an alias.
      char alias[32];
      // Tries the odd numbers only: /CH1, /CH3 and so on up to /CH1999, a thousand names. Only
      // names of the same type in this list count as taken.
      for (std::int32_t n = 1; n <= 1999; n += 2) {
        const std::int32_t length = DOCDRV::FormatStr(alias, alias + sizeof(alias) - 1, "/CH%d", n);
        key = ResourceNameKey(alias, static_cast<std::uint32_t>(length));
        if (NameTaken(typeCode, key, nullptr)) continue;
        CPDFResGroup* group = AppendGroup(resource);
        group->AddAlias(alias, static_cast<std::uint32_t>(length));
        // The group's copy of the alias is passed, as the local buffer ends with this function.
        resource->SetNameRef(group->AliasTail->Name);
        return 0;
      }
      return kErrNoFreeLinkName;
    }
    // A resource not yet in use is renamed until its name is free.
    char base[32];
    // The original name is copied first because SetName changes it. Cut to 20 characters, it
    // leaves room for the number: at most 20 + 4 digits and the closing zero fit the 29 bytes of
    // candidate.
    std::uint32_t baseLength = NameLength(name);
    if (baseLength > 20) baseLength = 20;
    std::memcpy(base, name, baseLength);
    base[baseLength] = 0;
    // Names of 11 characters switch to random ones. With the base Helvetica, attempts 1 to 9 try
    // Helvetica1 to Helvetica9; attempt 10 makes Helvetica10, which has 11 characters and is still
    // tested, and from attempt 11 on the names are random.
    bool useRandom = NameLength(name) == 11;
    for (std::int32_t attempt = 1; attempt <= 1999; ++attempt) {
      if (useRandom) {
        const std::int32_t result = resource->SetRandomName("CH");
        if (result < 0) return result;
      } else {
        char candidate[29];
        const std::int32_t length =
            DOCDRV::FormatStr(candidate, candidate + sizeof(candidate) - 1, "%s%d", base, attempt);
        const std::int32_t result = resource->SetName(candidate, static_cast<std::uint32_t>(length));
        if (result < 0) return result;
        if (length == 11) useRandom = true;
      }
      const char* current = CurrentName(resource);
      key = ResourceNameKey(current, NameLength(current));
      if (!NameTaken(typeCode, key, nullptr)) {
        AppendGroup(resource)->SetDefault();
        return 0;
      }
    }
    return kErrNoFreeLinkName;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

// Lists a resource under a name that is already fixed, so nothing is renamed and other groups are
// not searched for the same name. Without a name the default entry is used. Naming the same
// resource again adds a further alias to its group.
std::int32_t CPDFResources::AddNamedResource(DOCDRV::CBaseResource* resource, const char* name,
                                             std::uint32_t length) {
  try {
    CPDFResGroup* group = FindGroupOf(resource);
    if (!group) {
      const std::uint32_t bit = ResourceTypeBit(resource->GetTypeCode());
      if (!bit) return kErrEnumUndefined;
      m_Flags |= bit;
      group = AppendGroup(resource);
      if (!name || length == 0) {
        group->SetDefault();
        return 0;
      }
    } else if (!name || length == 0) {
      group->SetDefault();
      if (!CurrentName(resource)) return GiveRandomName(resource);
      return 0;
    }
    const char* own = OwnName(resource);
    // The own name becomes the default entry and not an alias; otherwise WriteEntries would put
    // the same key out twice.
    if (own && NameLength(own) == length && std::memcmp(own, name, length) == 0) {
      group->SetDefault();
      return 0;
    }
    const std::uint32_t key = ResourceNameKey(name, length);
    for (const CPDFResGroup::TAlias* alias = group->AliasHead; alias; alias = alias->Next)
      if (alias->Key == key) return 0;
    group->AddAlias(name, length);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

// The first group of the type that knows the name wins. Resources not in use are found as well,
// unlike in the walks made for writing.
DOCDRV::CBaseResource* CPDFResources::FindByName(std::int32_t typeCode, const char* name,
                                                 std::uint32_t length) const {
  if (!name) return nullptr;
  const std::uint32_t key = ResourceNameKey(name, length);
  for (const CPDFResGroup* group = m_Head; group; group = group->Next) {
    if (!group->Resource || group->Resource->GetTypeCode() != typeCode) continue;
    if (group->FindKey(key)) return group->Resource;
  }
  return nullptr;
}

DOCDRV::CBaseResource* CPDFResources::FindByNameA(std::int32_t typeCode, const char* name) const {
  return FindByName(typeCode, name, NameLength(name));
}

// Images and templates are added up because they share the /XObject dictionary: with a limit of
// 100, 60 images and 50 templates are refused although each type alone would fit. Only resources
// in use count.
std::int32_t CPDFResources::CheckDictLimits(std::int32_t limit) const noexcept {
  const std::int32_t xobjects = CountOfType(51) + CountOfType(108);
  if (xobjects > limit) return kErrDictTooLarge;
  for (std::int32_t type : {26, 37, 40, 77, 81, 95})
    if (CountOfType(type) > limit) return kErrDictTooLarge;
  return 0;
}

// Each resource takes its numbers from next and hands on the following one, so the result is the
// first number still free after this list.
std::int32_t CPDFResources::NumberResources(std::int32_t next, bool mark, bool numberPass) {
  for (std::int32_t type : kWriteOrder) {
    if (!(m_Flags & ResourceTypeBit(type))) continue;
    for (CPDFResGroup* group = FindNextGroup(nullptr, type); group; group = FindNextGroup(group, type))
      next = group->Resource->AssignObjNumbers(next, mark, numberPass);
  }
  return next;
}

// In shared mode the owner's dictionary points to m_SharedNumber, and nothing is written here.
// Otherwise the types go out in the order in which they were numbered.
void CPDFResources::WriteResources(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_Flags & rbSharedMode) return;
  for (std::int32_t type : kWriteOrder) {
    if (!(m_Flags & ResourceTypeBit(type))) continue;
    if (type == 40 && pdf.FlushingPages()) continue;  // numbered now, written at the close
    for (CPDFResGroup* group = FindNextGroup(nullptr, type); group; group = FindNextGroup(group, type))
      pdf.WriteResourceObject(out, group->Resource);
  }
}

// Each name gets an entry of its own with the same object number: a font with object number 7, one
// alias and its default entry appears twice, both times as 7 0 R.
void CPDFResources::WriteEntries(DOCDRV::CStream& out, std::int32_t typeCode) const {
  for (CPDFResGroup* group = FindNextGroup(nullptr, typeCode); group; group = FindNextGroup(group, typeCode)) {
    const std::int32_t number = group->Resource->GetObjNum();
    for (const CPDFResGroup::TAlias* alias = group->AliasHead; alias; alias = alias->Next)
      PutF(out, "%n %R", alias->Name, number, 0);
    if (group->UseDefault) PutF(out, "%n %R", OwnName(group->Resource), number, 0);
  }
}

void CPDFResources::WriteDict(DOCDRV::CStream& out) const {
  if (m_Flags & rbColorSpace) {
    Put(out, "/ColorSpace<<");
    WriteEntries(out, 26);
    Put(out, ">>");
  }
  if (m_Flags & rbExtGState) {
    Put(out, "/ExtGState<<");
    WriteEntries(out, 37);
    Put(out, ">>");
  }
  // The font bit may be set while no font of the list is in use; the count then avoids an empty
  // /Font dictionary.
  if ((m_Flags & rbFont) && CountOfType(40) > 0) {
    Put(out, "/Font<<");
    WriteEntries(out, 40);
    Put(out, ">>");
  }
  if (m_Flags & rbPattern) {
    Put(out, "/Pattern<<");
    WriteEntries(out, 77);
    Put(out, ">>");
  }
  if (m_Flags & rbShading) {
    Put(out, "/Shading<<");
    WriteEntries(out, 95);
    Put(out, ">>");
  }
  // Three types share one dictionary, so any of their bits opens it, and entries for absent types
  // add nothing.
  if (m_Flags & (rbImage | rbPSXObject | rbTemplate)) {
    Put(out, "/XObject<<");
    WriteEntries(out, 108);
    WriteEntries(out, 51);
    WriteEntries(out, 79);
    Put(out, ">>");
  }
  if (m_Flags & rbProperties) {
    Put(out, "/Properties<<");
    WriteEntries(out, 81);
    Put(out, ">>");
  }
}

void CPDFResources::WriteResourcesKey(IObjectWriter& pdf, DOCDRV::CStream& out) const {
  const std::int32_t version = pdf.PDFVersionCode();
  // Tested before shared mode and /ProcSet, so an empty list in a PDF/A file yields a bare empty
  // dictionary.
  if (!m_Head && IsPDFAVersion(version)) {
    Put(out, "/Resources<<>>");
    return;
  }
  if (m_Flags & rbSharedMode) {
    PutF(out, "/Resources %R", m_SharedNumber, 0);
    return;
  }
  // The image bit is tested first because its procedure set includes /Text: a list with both
  // images and fonts gets the full set, one with neither gets /PDF alone.
  if (PDFVersionNumber(version) < 150) {
    if (m_Flags & rbImage) Put(out, "/Resources<</ProcSet[/PDF/Text/ImageB/ImageC/ImageI]");
    else if (m_Flags & rbFont) Put(out, "/Resources<</ProcSet[/PDF/Text]");
    else Put(out, "/Resources<</ProcSet[/PDF]");
  } else {
    Put(out, "/Resources<<");
  }
  WriteDict(out);
  Put(out, ">>");
}

} // namespace Tarvoni
