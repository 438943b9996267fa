#pragma once

#include <cstdint>
#include <cstdlib>

#include "font/drv_cmap.h"
#include "font/drv_font_errors.h"
#include "foundation/drv_base_object.h"
#include "foundation/drv_mempool.h"

namespace DRV_FONT {

class CFontStream;

// Growable array of plain records; grows by at least the step the owner
// sets, and by half its size once that is more, so that filling it costs
// linear time (a named CMap holds tens of thousands of entries).
template <class T>
struct TGrowArray {
  std::uint32_t AllocBy{10};
  std::uint32_t Capacity{0};
  std::uint32_t Count{0};
  T* Items{nullptr};

  TGrowArray() noexcept = default;
  TGrowArray(const TGrowArray&) = delete;
  TGrowArray& operator=(const TGrowArray&) = delete;
  ~TGrowArray() { std::free(Items); }
  T& Add(const T& item) {
    if (Count == Capacity) {
      const std::uint32_t step = AllocBy > Capacity / 2 ? AllocBy : Capacity / 2;
      std::uint64_t cap = static_cast<std::uint64_t>(Capacity) + (step ? step : 1);
      if (cap > 0x10000000u) Throw(DOCDRV::E_OUT_OF_MEMORY);
      void* grown = std::realloc(Items, sizeof(T) * static_cast<std::size_t>(cap));
      if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
      Items = static_cast<T*>(grown);
      Capacity = static_cast<std::uint32_t>(cap);
    }
    Items[Count] = item;
    return Items[Count++];
  }
  void Free() noexcept {
    std::free(Items);
    Items = nullptr;
    Count = Capacity = 0;
  }
  // Takes over another array's block; the other is left empty.
  void TakeFrom(TGrowArray& other) noexcept {
    Free();
    AllocBy = other.AllocBy;
    Capacity = other.Capacity;
    Count = other.Count;
    Items = other.Items;
    other.Items = nullptr;
    other.Count = other.Capacity = 0;
  }
};

// One mapping of a CMap: a single code to all its values (a CID or up to 16
// UTF-16 units), or a range first..last whose codes map to the first value
// plus their distance from the first code.
struct TCMapEntry {
  std::uint32_t FirstCode;
  std::uint32_t LastCode;
  std::uint32_t ValueCount;
  std::uint16_t* Values;  // in the parser's value pool
};

// A codespace range and the entries whose codes lie in it.
struct TCodeSpaceRange {
  std::uint32_t FirstCode;
  std::uint32_t LastCode;
  std::uint32_t CodeLength;  // bytes
  TGrowArray<TCMapEntry> Entries;
};

struct TNotDefRange {
  std::uint32_t FirstCode;
  std::uint32_t LastCode;
  std::uint32_t CodeLength;
  std::uint32_t CID;
};

// The kept program text of one parsed CMap, for embedding. Its next node is
// the node of its usecmap parent.
class CCMapNode : public DOCDRV::CBaseObject {
 public:
  static constexpr int kObjectType = 18;
  CCMapNode() noexcept : DOCDRV::CBaseObject(kObjectType) {}
  ~CCMapNode() override;

  std::uint8_t* Program{nullptr};
  std::uint32_t ProgramSize{0};
  char* CMapName{nullptr};
  char* Ordering{nullptr};
  char* Registry{nullptr};
  std::int32_t Supplement{-1};
  std::int32_t WMode{0};
  CCMapNode* Next{nullptr};
};

// Finds the CMap files of the registered CMap folders by name key.
class ICMapCatalogue {
 public:
  virtual ~ICMapCatalogue() = default;
  // The 8-bit path of the CMap file with that name key, or null.
  virtual const char* FindCMapFile(std::uint32_t nameKey) = 0;
};

// Header values a catalogue entry keeps of a CMap file.
struct TCMapHeader {
  char* UseCMapName{nullptr};
  char* CMapName{nullptr};
  char* NeededResource{nullptr};
  char* BeginResource{nullptr};
  char* Title{nullptr};
  char* Ordering{nullptr};
  char* Registry{nullptr};
  std::int32_t CIDCount{0};
  std::int32_t CMapType{1};
  float CMapVersion{1.0f};
  float Version{1.0f};
  std::int32_t Supplement{-1};
  std::int32_t WMode{0};
  std::uint32_t NameKey{0};
  std::uint32_t CollectionKey{0};

  TCMapHeader() noexcept = default;
  TCMapHeader(const TCMapHeader&) = delete;
  TCMapHeader& operator=(const TCMapHeader&) = delete;
  ~TCMapHeader();
};

// Case-insensitive name key of a CMap or collection name; a running key is
// continued over a further text when seed is the previous state.
std::uint32_t CMapNameKey(const char* text, std::uint32_t* state = nullptr) noexcept;

// A parsed PostScript CMap resource (predefined, embedded or ToUnicode).
class CCMapParser : public ICMap {
 public:
  // Flag bits.
  enum : std::uint32_t {
    cmfConsumed = 0x1, cmfBf = 0x2, cmfBeginCMap = 0x4, cmfBeginResource = 0x8, cmfCid = 0x10,
    cmfEndCMap = 0x40, cmfEndComments = 0x80, cmfEndResource = 0x100, cmfEOF = 0x200, cmfOverride = 0x400,
    cmfSyntaxWarning = 0x800, cmfAddedCodeSpace = 0x1000, cmfKeepText = 0x2000, cmfHeaderOnly = 0x4000,
    cmfIdentity = 0x8000,
  };

  CCMapParser() noexcept;
  ~CCMapParser() override;

  // Parses the whole content of a stream; every failure is thrown. The four
  // last values fill in what the program does not define (null/-1: none).
  void ParseCMap(ICMapCatalogue* catalogue, CFontStream& stream, bool headerOnly, bool keepText,
                 const char* name = nullptr, const char* registry = nullptr, const char* ordering = nullptr,
                 std::int32_t supplement = -1);
  virtual void LoadParent(ICMapCatalogue* catalogue);
  void TakeTables(CCMapParser& source) noexcept;
  void ParseOver(ICMapCatalogue* catalogue, CFontStream& stream);
  void TakeHeader(TCMapHeader& entry) noexcept;

  // ICMap
  bool IsLoaded() const override { return (m_Flags & cmfConsumed) != 0; }
  void WriteToUnicodeCMap(CFontOutput& out) override;
  std::int32_t FindSpaceCode() override;
  void Reset() override;
  CCMapNode* GetNodes() const override { return m_NodeHead; }
  std::uint32_t CodeToCID(std::uint32_t code) override;
  std::uint32_t DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) override;
  std::uint32_t DecodeCodeW(const std::uint16_t* units, std::int32_t count, std::uint32_t& cid) override;
  const char* GetCMapName() const override { return m_CMapName; }
  std::uint32_t GetCMapNameKey() const override { return m_NameKey; }
  void GetCodeRange(std::uint32_t& first, std::uint32_t& last) const override;
  std::uint32_t GetMaxCodeLength() const override { return m_MaxCodeLength; }
  std::uint32_t GetMinCodeLength() const override { return m_MinCodeLength; }
  const char* GetOrdering() const override { return m_Ordering; }
  const char* GetRegistry() const override { return m_Registry; }
  std::uint32_t GetCollectionKey() const override { return m_CollectionKey; }
  std::int32_t GetSupplement() const override { return m_Supplement; }
  int GetCMapKind() const override { return 2; }
  std::uint32_t LookupUnicode(std::uint32_t code) override;
  std::uint32_t LookupUnicodeStr(std::uint32_t code, std::uint16_t* units) override;
  // The values an entry of the map gives the code (at most 32), code 0
  // included; 0 when no entry maps it (the notdef ranges are not asked).
  std::uint32_t MappedValues(std::uint32_t code, std::uint16_t* units);
  std::int32_t GetWMode() const override { return m_WMode; }
  bool HasSyntaxWarnings() const override { return (m_Flags & cmfSyntaxWarning) != 0; }
  bool HasAddedCodeSpace() const override { return (m_Flags & cmfAddedCodeSpace) != 0; }
  bool IsIdentity() const override { return (m_Flags & cmfIdentity) != 0; }
  bool IsBuiltIn() const override { return false; }
  std::uint32_t DecodeToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                std::uint16_t* units, std::uint32_t& count) override;
  std::int32_t TextToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding, TUnicodeArray& out,
                             float& width, const float* widths, std::uint32_t widthCount, float defaultWidth,
                             float wordSpacing) override;
  // A caller forcing vertical text: kept apart from the writing mode the
  // program states, which stays what was parsed.
  void SetVertical() override { m_ForcedVertical = 1; }
  void WriteUnicodeOf(std::uint32_t code, CFontOutput& out) override;
  std::int32_t GetForcedVertical() const override { return m_ForcedVertical; }

  std::uint32_t Flags() const noexcept { return m_Flags; }
  std::uint32_t RangeCount() const noexcept { return m_Ranges.Count; }
  const TCodeSpaceRange& Range(std::uint32_t i) const noexcept { return *m_Ranges.Items[i]; }
  std::uint32_t NotDefCount() const noexcept { return m_NotDefs.Count; }
  std::int32_t CIDCount() const noexcept { return m_CIDCount; }
  const char* UseCMapName() const noexcept { return m_UseCMapName; }
  const char* Title() const noexcept { return m_Title; }

 private:
  struct TParse;  // the cursor state of one parse
  friend struct TParse;

  void FreeTables() noexcept;
  void FreeTexts() noexcept;
  void Finish(bool headerOnly, const char* name, const char* registry, const char* ordering,
              std::int32_t supplement);
  // Lookups.
  TCodeSpaceRange* FindRange(std::uint32_t code) noexcept;
  static TCMapEntry* FindEntry(TCodeSpaceRange& range, std::uint32_t code) noexcept;
  std::uint32_t NotDefCID(std::uint32_t code, std::uint32_t length, bool withLength) const noexcept;
  std::uint32_t LookupCode(std::uint32_t code, std::uint32_t length, bool& found) noexcept;
  // Building.
  TCodeSpaceRange* RangeForCode(std::uint32_t code, std::uint32_t length);
  TCodeSpaceRange* RangeForSpan(std::uint32_t lo, std::uint32_t hi, std::uint32_t length);
  void AddEntry(TCodeSpaceRange& range, std::uint32_t lo, std::uint32_t hi, const std::uint16_t* values,
                std::uint32_t count, bool isCid);
  std::uint16_t* PoolValues(const std::uint16_t* values, std::uint32_t count);

  CCMapNode* m_NodeHead{nullptr};
  CCMapNode* m_NodeTail{nullptr};
  std::int32_t m_CIDCount{0};
  TGrowArray<TCodeSpaceRange*> m_Ranges;
  char* m_CMapName{nullptr};
  std::int32_t m_CMapType{1};
  float m_CMapVersion{1.0f};
  std::uint32_t m_NameKey{0};
  char* m_NeededResource{nullptr};
  char* m_BeginResource{nullptr};
  char* m_Title{nullptr};
  float m_Version{1.0f};
  std::uint32_t m_Flags{0};
  char* m_IncludedResource{nullptr};
  TCodeSpaceRange* m_LastRange{nullptr};
  std::int32_t m_DictDepth{0};
  std::uint32_t m_MaxCodeLength{0};
  std::uint32_t m_MinCodeLength{0xFFFFFFFFu};
  DOCDRV::CMemPool m_ValuePool{1, 4096};
  TGrowArray<TNotDefRange> m_NotDefs;
  char* m_Ordering{nullptr};
  char* m_Registry{nullptr};
  std::uint32_t m_CollectionKey{0};
  std::int32_t m_BlockDepth{0};
  std::int32_t m_Supplement{-1};
  char* m_UseCMapName{nullptr};
  std::int32_t m_WMode{0};
  std::int32_t m_ForcedVertical{0};
  std::uint32_t m_ParentDepth{0};  // usecmap nesting of this parse
};

} // namespace DRV_FONT
