#pragma once

#include <cstdint>

namespace DRV_FONT {

class ICMap;
struct TToUnicodeMaps;

// One glyph a document uses or a caller asked to be loaded. The 12-byte
// layout is relied on by the writers that copy records around.
struct TGlyph {
  std::uint16_t GlyphID;     // glyph index in the font program
  std::uint16_t Width;       // advance in 1/1000 em when the record was made
  std::uint16_t Code;        // CID/glyph index (CID fonts) or 8-bit code
  std::uint16_t OrgGlyphID;  // source glyph index when GlyphID was renumbered
  std::uint32_t Unicode;     // character value of the glyph
};
static_assert(sizeof(TGlyph) == 12, "glyph record layout");

// Glyph-map kinds answered by IGlyphManager::GetKind.
enum TGlyphMapKind : int {
  gmkStdFont = 1,
  gmkType1 = 2,
  gmkFormat0 = 3,
  gmkFormat0PDF = 4,
  gmkFormat2 = 5,
  gmkFormat4 = 6,
  gmkFormat6 = 7,
  gmkFormat10 = 9,
  gmkFormat12 = 10,
  gmkCFF = 11,
  gmkCIDFont = 12,
  gmkIdentity = 13,
};

// A font's glyph map: lookups of the program's character map (value to
// glyph, widths, reverse lookup) over a growable array of glyph records that
// stay in insertion order until a caller sorts them.
class IGlyphManager {
 public:
  static constexpr std::uint32_t kDefaultAllocBy = 100;

  IGlyphManager() noexcept = default;
  IGlyphManager(const IGlyphManager&) = delete;
  IGlyphManager& operator=(const IGlyphManager&) = delete;
  virtual ~IGlyphManager();

  virtual int GetKind() const = 0;
  virtual TToUnicodeMaps* GetCMapPair() const { return nullptr; }
  virtual std::uint16_t GetGlyph(std::uint32_t value) = 0;
  virtual std::uint16_t GetGlyphWidth(std::uint16_t glyph) = 0;
  virtual std::uint16_t GetCodeWidth(std::uint16_t value) { return GetGlyphWidth(GetGlyph(value)); }
  virtual std::uint16_t GetRawGlyphWidth(std::uint16_t glyph) = 0;
  virtual std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) { return glyph; }
  virtual void LoadGlyphs(ICMap* cmap) = 0;
  virtual void SetMetrics(const std::uint8_t* hmtx, std::uint16_t numberOfHMetrics) {}
  virtual void SetMetricsEx(const std::uint8_t* hmtx, std::uint16_t numberOfHMetrics,
                            std::uint16_t glyphCount, std::uint16_t unitsPerEm,
                            TToUnicodeMaps* cmapPair) {}
  virtual void SetDefaultGlyph(std::uint16_t glyph) { m_DefaultGlyph = glyph; }
  virtual std::uint16_t SetDefaultGlyphFromCode(const std::uint16_t* value) {
    m_DefaultGlyph = GetGlyph(*value);
    return m_DefaultGlyph;
  }
  virtual void SetLastWidth(std::uint16_t rawWidth) = 0;
  virtual void SetLastWidthEx(std::uint16_t rawWidth, bool fixedPitch) = 0;
  // True for a symbol map; codeOffset receives what is added to 8-bit codes
  // to reach the map's character values.
  virtual bool IsSymbolFont(std::uint16_t& codeOffset) = 0;
  virtual bool SetGlyphWidth(std::uint16_t glyph, std::uint16_t width) = 0;

  // Record searches run from both ends at once (0, n-1, 1, n-2, ...).
  TGlyph* FindByCode(std::uint16_t code) noexcept;
  TGlyph* FindByGlyph(std::uint16_t glyph) noexcept;
  TGlyph* FindByUnicode(std::uint32_t value) noexcept;
  TGlyph* FindByOrgGlyph(std::uint16_t glyph) noexcept;

  // Appends a record; throws the out-of-memory code with the array unchanged.
  TGlyph* Add(std::uint32_t unicode, std::uint16_t glyph, std::uint16_t width, std::uint16_t code);
  TGlyph* AddEx(std::uint32_t unicode, std::uint16_t glyph, std::uint16_t width, std::uint16_t code,
                std::uint16_t orgGlyph);
  // Makes room for at least n records in total (throws on no memory).
  void Reserve(std::uint32_t n);
  void Truncate(std::uint32_t n) noexcept;
  // 0 by Unicode, 1 by glyph, 2 by code; other modes do nothing.
  void Sort(int mode) noexcept;
  void MapCodesToSymbolRange() noexcept;

  // Turns records sorted by Unicode into cmap format 4 segments. Mode 1 gives
  // the in-memory form (range offset = glyph array index, 0xFFFF for delta
  // segments), mode 0 the file form. The five arrays are malloc blocks the
  // caller owns (they may come in allocated and are reallocated). Returns 0
  // or an engine error code.
  int BuildSegments(int mode, const TGlyph* records, std::uint16_t count, std::uint16_t*& start,
                    std::uint16_t*& end, std::uint16_t*& delta, std::uint16_t*& rangeOffset,
                    std::uint16_t*& glyphs, std::uint16_t& glyphCount, std::uint16_t& segCount);
  static void GrowSegmentArrays(std::uint16_t*& start, std::uint16_t*& end, std::uint16_t*& delta,
                                std::uint16_t*& rangeOffset, std::uint16_t*& scratch, std::uint32_t n);

  std::uint32_t Count() const noexcept { return m_Count; }
  std::uint32_t Capacity() const noexcept { return m_Capacity; }
  std::uint32_t AllocBy() const noexcept { return m_AllocBy; }
  void SetAllocBy(std::uint32_t step) noexcept { m_AllocBy = step ? step : 1; }
  TGlyph* Items() const noexcept { return m_Items; }
  TGlyph& operator[](std::uint32_t i) const noexcept { return m_Items[i]; }

  std::uint16_t FirstCode() const noexcept { return m_FirstCode; }
  std::uint16_t LastCode() const noexcept { return m_LastCode; }
  std::uint16_t DefaultGlyph() const noexcept { return m_DefaultGlyph; }
  std::uint16_t NumGlyphs() const noexcept { return m_NumGlyphs; }
  void SetNumGlyphs(std::uint16_t n) noexcept { m_NumGlyphs = n; }

 protected:
  using TCompare = int (*)(const TGlyph&, const TGlyph&);
  static void QuickSort(TGlyph* items, std::int32_t lo, std::int32_t hi, TCompare cmp) noexcept;

  std::uint32_t m_AllocBy{kDefaultAllocBy};
  std::uint32_t m_Capacity{0};
  std::uint32_t m_Count{0};
  TGlyph* m_Items{nullptr};
  std::uint16_t m_FirstCode{0xFFFF};
  std::uint16_t m_LastCode{0};
  std::uint16_t m_DefaultGlyph{0};
  std::uint16_t m_NumGlyphs{0};
};

} // namespace DRV_FONT
