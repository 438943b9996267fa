#pragma once

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class IObjectWriter;

// Resource type bits of a resource list, by the resource's type code.
enum TResourceBits : std::uint32_t {
  rbColorSpace = 1,      // 26
  rbExtGState = 2,       // 37
  rbFont = 4,            // 40
  rbImage = 8,           // 51
  rbPattern = 16,        // 77
  rbPSXObject = 32,      // 79
  rbProperties = 64,     // 81
  rbShading = 128,       // 95
  rbTemplate = 256,      // 108
  rbSharedMode = 512,    // the list is written once as its own object
};

// Type bit of a resource type code, 0 for codes that are no resources.
std::uint32_t ResourceTypeBit(std::int32_t typeCode) noexcept;
// Two-letter prefix of random names ("CS", "GS" ...), null for other codes.
const char* ResourceNamePrefix(const DOCDRV::CBaseResource* resource) noexcept;
// CRC-32 key of a name's bytes.
std::uint32_t ResourceNameKey(const char* name, std::uint32_t length) noexcept;

// One resource of a list with the names it is listed under.
struct CPDFResGroup {
  struct TAlias {
    std::uint32_t Key = 0;
    char* Name = nullptr;  // malloc'd, with the leading "/"
    TAlias* Next = nullptr;
  };

  CPDFResGroup* Next = nullptr;
  DOCDRV::CBaseResource* Resource = nullptr;  // owned by the document
  bool UseDefault = false;                    // listed under its own name
  std::uint32_t DefaultKey = 0;
  TAlias* AliasHead = nullptr;
  TAlias* AliasTail = nullptr;

  CPDFResGroup() = default;
  CPDFResGroup(const CPDFResGroup&) = delete;
  CPDFResGroup& operator=(const CPDFResGroup&) = delete;
  ~CPDFResGroup();

  // The name stored under the key, null when none.
  const char* FindKey(std::uint32_t key) const noexcept;
  void AddAlias(const char* name, std::uint32_t length);
  // Takes the alias of this text out of the group; false when it has none.
  bool RemoveAlias(const char* name);
  void SetDefault();
  // Takes the resource and default of the source and every alias this group
  // does not resolve yet; the alias texts move over.
  void MergeFrom(CPDFResGroup& source);
};

// The first alias of the group equal to the text, else the resource's own
// name when it is listed under it and equals the text; null otherwise.
const char* FindNameInList(const CPDFResGroup* group, const char* text);

// The name the group's default entry is listed and written under: the
// resource's own name (null without a default). The resource's current
// name can be an alias another list gave it, which this list does not hold.
const char* DefaultEntryName(const CPDFResGroup* group) noexcept;

// The resources of a page, template, pattern or Type 3 font, each under a
// name that is unique within its resource type.
class CPDFResources {
 public:
  CPDFResources() = default;
  CPDFResources(const CPDFResources&) = delete;
  CPDFResources& operator=(const CPDFResources&) = delete;
  ~CPDFResources() { Clear(); }

  // Adds a resource the content is drawn with; gives it a unique name.
  // Returns 0 or an error code.
  std::int32_t AddResource(DOCDRV::CBaseResource* resource);
  // Records that parsed content refers to the resource under the name.
  std::int32_t AddNamedResource(DOCDRV::CBaseResource* resource, const char* name, std::uint32_t length);

  DOCDRV::CBaseResource* FindByName(std::int32_t typeCode, const char* name, std::uint32_t length) const;
  DOCDRV::CBaseResource* FindByNameA(std::int32_t typeCode, const char* name) const;
  CPDFResGroup* FindGroupOf(const DOCDRV::CBaseResource* resource) const noexcept;
  // The next group of the type whose resource is in use.
  CPDFResGroup* FindNextGroup(CPDFResGroup* after, std::int32_t typeCode) const noexcept;
  // The same without the in-use test (content parsing).
  CPDFResGroup* FindNextOfType(CPDFResGroup* after, std::int32_t typeCode) const noexcept;
  std::int32_t CountOfType(std::int32_t typeCode) const noexcept;
  // Fails with "A dictionary contains more than 4095 elements!" when more
  // than limit in-use resources share one sub-dictionary.
  std::int32_t CheckDictLimits(std::int32_t limit) const noexcept;
  // Gives the resource a new random name of its type's prefix.
  static std::int32_t GiveRandomName(DOCDRV::CBaseResource* resource);

  // True when no group of the other list names a different resource of the
  // same type with a key of this list.
  bool CanMerge(const CPDFResources& other) const noexcept;
  // The same resources under the same names, in the same order.
  bool IsSameAs(const CPDFResources& other) const noexcept;
  // Moves the groups of the source into the target (see MergeFrom).
  friend void MergeResourceLists(CPDFResources& target, CPDFResources& source);

  // Removes the groups for which drop(group, context) is true; the
  // resources stay with the document.
  void RemoveGroupsIf(bool (*drop)(const CPDFResGroup& group, void* context), void* context);

  bool IsEmpty() const noexcept { return m_Head == nullptr; }
  CPDFResGroup* First() const noexcept { return m_Head; }
  std::uint32_t Flags() const noexcept { return m_Flags; }
  void Clear();

  // Numbers the in-use resources: colour spaces, ExtGStates, fonts,
  // patterns, shadings, templates, images, PostScript XObjects, property lists.
  std::int32_t NumberResources(std::int32_t next, bool mark, bool numberPass);
  // Writes the resource objects, in the numbering order.
  void WriteResources(IObjectWriter& pdf, DOCDRV::CStream& out);
  // The entries of the /Resources dictionary.
  void WriteDict(DOCDRV::CStream& out) const;
  // The /Resources key of the owner.
  void WriteResourcesKey(IObjectWriter& pdf, DOCDRV::CStream& out) const;

 protected:
  bool NameTaken(std::int32_t typeCode, std::uint32_t key, const CPDFResGroup* except) const noexcept;
  CPDFResGroup* AppendGroup(DOCDRV::CBaseResource* resource);
  void WriteEntries(DOCDRV::CStream& out, std::int32_t typeCode) const;

  CPDFResGroup* m_Head = nullptr;
  CPDFResGroup* m_Tail = nullptr;
  std::uint32_t m_Flags = 0;
  std::int32_t m_SharedNumber = 0;
};

void MergeResourceLists(CPDFResources& target, CPDFResources& source);

// The resource list of the content editor, which names the resources it
// adds itself: "/C1", "/C2" ... per resource type.
class CPDFContentResources : public CPDFResources {
 public:
  // The name to use for the resource in rewritten content; throws out of
  // memory and unknown types.
  const char* AddContentResource(DOCDRV::CBaseResource* resource);

 private:
  std::int32_t m_Counters[9] = {};
};

} // namespace Tarvoni
