#pragma once

#include <cstdint>

#include "foundation/drv_object_types.h"
#include "foundation/drv_parsed_obj.h"

namespace DOCDRV {

using Tarvoni::CPDFParsedObj;

// Root of every PDF object class: the object number for the file being
// written, a word of state flags, the type code of the object's class and
// the extra dictionary entries it carries beyond its own keys.
//
// The extra entries are nodes of the reader's parsed-object tree; their
// pool owns them. A reference node leads to the engine object built from its
// target through its Imported field, which holds that object's CBaseObject
// pointer (null while unresolved).
class CBaseObject {
 public:
  // Flag bits; bits 0-23 belong to the derived classes.
  static constexpr std::uint32_t kClassFlags = 0x00FFFFFF;
  static constexpr std::uint32_t kNumbered = 0x01000000;
  static constexpr std::uint32_t kMarked = 0x02000000;
  static constexpr std::uint32_t kLoading = 0x04000000;
  static constexpr std::uint32_t kInUse = 0x08000000;
  static constexpr std::uint32_t kWritten = 0x10000000;
  static constexpr std::uint32_t kMetadata = 0x20000000;
  static constexpr std::uint32_t kDeferred = 0x40000000;

  // Object number and generation, printed with %R.
  struct TObjNumRef {
    std::int32_t ObjNum;
    std::int32_t Generation;
  };

  explicit CBaseObject(std::int32_t typeCode) noexcept : m_TypeCode(typeCode) {}
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  // The extra-key nodes belong to their pool: nothing is released here.
  virtual ~CBaseObject() = default;

  virtual void SetFlags(std::uint32_t mask) { m_Flags |= mask; }
  // Numbering pass: gives this object (and what it refers to) consecutive
  // object numbers; returns the next free number.
  virtual std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass);
  virtual std::int32_t AssignObjNumber(std::int32_t next, bool mark, bool numberPass);
  virtual std::int32_t NumberExtraKeys(std::int32_t next, bool mark, bool numberPass);
  virtual std::int32_t NumberKeyList(CPDFParsedObj* list, std::int32_t next, bool mark, bool numberPass);
  virtual CPDFParsedObj* RemoveKey(const char* key, std::uint32_t keyLength);
  virtual void ClearFlags(std::uint32_t mask) { m_Flags &= ~mask; }
  virtual CPDFParsedObj* FindKey(const char* key, std::uint32_t keyLength) const;
  virtual bool IsNumbered() const { return (m_Flags & kNumbered) != 0; }
  virtual bool IsMarked() const { return (m_Flags & kMarked) != 0; }
  virtual bool IsDeferred() const { return (m_Flags & kDeferred) != 0; }
  virtual TObjNumRef* GetObjNumRef() { return &m_Ref; }
  virtual std::int32_t GetObjNum() const { return m_Ref.ObjNum; }
  virtual std::int32_t GetType() const { return m_TypeCode; }
  virtual std::int32_t GetTypeCode() const { return m_TypeCode; }
  virtual std::uint32_t GetUserFlags() const { return m_Flags & kClassFlags; }
  virtual bool IsUsed() const { return (m_Flags & kInUse) != 0; }
  virtual bool IsWritten() const { return (m_Flags & kWritten) != 0; }
  virtual bool IsMetadata() const { return (m_Flags & kMetadata) != 0; }
  virtual bool IsLoading() const { return (m_Flags & kLoading) != 0; }
  virtual bool IsResource() const { return false; }
  virtual void Reset(bool keepInUse);
  virtual void ClearLoading() { m_Flags &= ~kLoading; }
  virtual void SetNumbered() { m_Flags |= kNumbered; }
  virtual void SetMarked() { m_Flags |= kMarked; }
  virtual void SetDeferred() { m_Flags |= kDeferred; }
  virtual void SetMetadata() { m_Flags |= kMetadata; }
  virtual void SetObjNum(std::int32_t number);
  virtual void CopyObjState(const CBaseObject& other);
  virtual void SetTypeCode(std::int32_t code) { m_TypeCode = code; }
  virtual void SetLoading() { m_Flags |= kLoading; }
  virtual void ClearUsed() { m_Flags &= ~kInUse; }
  virtual void SetUsed() { m_Flags |= kInUse; }
  virtual void SetWritten() { m_Flags |= kWritten; }

  std::uint32_t GetFlags() const { return m_Flags; }
  CPDFParsedObj* GetExtraKeys() const { return m_KeysHead; }
  // Appends an extra entry at the tail (the node belongs to its pool).
  void AppendKey(CPDFParsedObj* node);
  // Forgets the extra entries (the nodes stay with their pool).
  void ForgetExtraKeys() noexcept { m_KeysHead = m_KeysTail = nullptr; }
  // The same extra entries in the same order: equal values, and references
  // that lead to the same object. Values nested deeper than the writer
  // would walk count as different.
  bool HasSameExtraKeys(const CBaseObject& other) const;
  // The same for one entry each: the same key and an equal value.
  static bool IsSameEntry(const CPDFParsedObj& a, const CPDFParsedObj& b);

 protected:
  CPDFParsedObj* m_KeysHead = nullptr;
  CPDFParsedObj* m_KeysTail = nullptr;
  std::uint32_t m_Flags = kInUse;
  TObjNumRef m_Ref{0, 0};
  std::int32_t m_TypeCode;

 private:
  std::int32_t WalkKeys(CPDFParsedObj* list, std::int32_t next, bool mark, bool numberPass,
                        std::int32_t depth);
};

// A base object used as a named page resource (fonts, images, colour
// spaces, graphics states, patterns, shadings, templates, property lists).
class CBaseResource : public CBaseObject {
 public:
  explicit CBaseResource(std::int32_t typeCode) noexcept : CBaseObject(typeCode) {}
  ~CBaseResource() override;

  bool IsResource() const override { return true; }
  void Reset(bool keepInUse) override;

  // Takes a malloc'd buffer as the owned name (the caller's pointer is
  // cleared) and makes it the current name.
  virtual const char* AdoptName(char*& buffer);
  // Every use of a resource name marks the resource in use.
  virtual const char* GetName();
  virtual const char* GetOwnName() const { return m_OwnName; }
  // The name the resource is listed under, without putting it in use.
  const char* ListedName() const noexcept { return m_Name; }
  virtual void SetNameRef(const char* text) { m_Name = text; }
  virtual void UseOwnName() { m_Name = m_OwnName; }
  virtual std::int32_t SetRandomName(const char* prefix);
  // length 0 leaves no name; a null text leaves the bytes for the caller to fill.
  virtual std::int32_t SetName(const char* text, std::uint32_t length);

 protected:
  const char* m_Name = nullptr;
  char* m_OwnName = nullptr;
};

// The letters of random resource names: A to Z without V, then a to z.
extern const char ResNameLetters[52];
// Writes "/", the two prefix characters and 8 random letters (12 bytes with
// the terminator).
void MakeRandomResName(const char* prefix, char* output);
// Replaces the buffer by a new malloc'd random name; 0 or E_OUT_OF_MEMORY.
std::int32_t AllocRandomResName(const char* prefix, char*& buffer);

} // namespace DOCDRV
