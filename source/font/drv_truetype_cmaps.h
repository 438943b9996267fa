#pragma once

#include <cstdint>

#include "font/drv_glyph_manager.h"

namespace DRV_FONT {

class CFontStream;

// Base of the glyph maps of sfnt fonts: widths come from the reader's hmtx
// data (longHorMetric array, big-endian), which the map points into and
// whose advances SetGlyphWidth rewrites.
class CBaseTrueType : public IGlyphManager {
 public:
  std::uint16_t GetGlyphWidth(std::uint16_t glyph) override {
    return static_cast<std::uint16_t>(GetRawGlyphWidth(glyph) * 1000u / m_UnitsPerEm);
  }
  std::uint16_t GetRawGlyphWidth(std::uint16_t glyph) override;
  void SetMetrics(const std::uint8_t* hmtx, std::uint16_t numberOfHMetrics) override {
    m_Hmtx = const_cast<std::uint8_t*>(hmtx);
    m_NumHMetrics = numberOfHMetrics;
  }
  void SetMetricsEx(const std::uint8_t* hmtx, std::uint16_t numberOfHMetrics, std::uint16_t glyphCount,
                    std::uint16_t unitsPerEm, TToUnicodeMaps* cmapPair) override {
    SetMetrics(hmtx, numberOfHMetrics);
    if (unitsPerEm) m_UnitsPerEm = unitsPerEm;
  }
  void SetLastWidth(std::uint16_t rawWidth) override { m_LastWidth = rawWidth; }
  void SetLastWidthEx(std::uint16_t rawWidth, bool fixedPitch) override {
    m_LastWidth = rawWidth;
    m_FixedPitch = fixedPitch;
  }
  bool SetGlyphWidth(std::uint16_t glyph, std::uint16_t width) override;

  // Reads the subtable at an absolute stream offset and keeps the metrics.
  // hmtx must hold at least 4 * numberOfHMetrics bytes.
  void Read(CFontStream& stream, std::uint32_t offset, std::uint8_t* hmtx, std::uint16_t numberOfHMetrics,
            std::uint16_t glyphCount, std::uint16_t unitsPerEm);

  std::uint16_t UnitsPerEm() const noexcept { return m_UnitsPerEm; }
  std::uint16_t LastWidth() const noexcept { return m_LastWidth; }
  bool FixedPitch() const noexcept { return m_FixedPitch; }

 protected:
  virtual void ReadSubtable(CFontStream& stream, std::uint32_t offset) {}
  // Glyphs that already have a record, as a bit set, so that loading all
  // glyphs of a large map costs no search per value.
  struct TSeenGlyphs {
    std::uint8_t Bits[8192];
    std::uint32_t Covered;  // glyphs below NumGlyphs that have a record
  };
  void InitSeen(TSeenGlyphs& seen) const noexcept;
  // Adds a record for a glyph not yet in the records (glyphs past the font's
  // count are skipped); code 0 from a CMap skips the value.
  void AddLoaded(ICMap* cmap, std::uint32_t value, std::uint16_t glyph, bool codeIsValue, TSeenGlyphs& seen);

  std::uint16_t m_LastWidth{0};
  std::uint8_t* m_Hmtx{nullptr};
  bool m_FixedPitch{false};
  std::uint16_t m_NumHMetrics{0};
  std::uint16_t m_UnitsPerEm{2048};
};

// Format 0 (byte encoding), keyed on Unicode through Mac Roman.
class CFormat0CMAP : public CBaseTrueType {
 public:
  int GetKind() const override { return gmkFormat0; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  void LoadGlyphs(ICMap* cmap) override;
  bool IsSymbolFont(std::uint16_t&) override { return false; }

 protected:
  void ReadSubtable(CFontStream& stream, std::uint32_t offset) override;
  std::uint8_t m_GlyphIds[256] = {};
};

// Format 0 of an embedded PDF program: codes index the array directly.
class CFormat0PDF : public CFormat0CMAP {
 public:
  int GetKind() const override { return gmkFormat0PDF; }
  std::uint16_t GetGlyph(std::uint32_t value) override { return m_GlyphIds[value & 0xFF]; }
  void LoadGlyphs(ICMap*) override {}
  bool IsSymbolFont(std::uint16_t& offset) override {
    offset = 0;
    return true;
  }
};

// Format 2 (high-byte mapping through sub-headers, CJK double-byte codes).
class CFormat2CMAP : public CBaseTrueType {
 public:
  ~CFormat2CMAP() override;
  int GetKind() const override { return gmkFormat2; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  void LoadGlyphs(ICMap*) override {}
  bool IsSymbolFont(std::uint16_t&) override { return false; }
  std::uint16_t SubHeaderCount() const noexcept { return m_SubHeaderCount; }

 protected:
  void ReadSubtable(CFontStream& stream, std::uint32_t offset) override;

 private:
  struct TSubHeader {
    std::uint16_t FirstCode, EntryCount, IdDelta, IdRangeOffset;
  };
  // The whole subtable as read: an idRangeOffset may point anywhere inside
  // it, not only into the glyph index block after the sub-headers.
  std::uint8_t* m_Subtable{nullptr};
  std::uint32_t m_SubtableLen{0};
  std::uint16_t m_Keys[256] = {};
  std::uint16_t m_SubHeaderCount{0};
  TSubHeader* m_SubHeaders{nullptr};
};

// Format 4 (segment mapping to delta values).
class CFormat4CMAP : public CBaseTrueType {
 public:
  ~CFormat4CMAP() override;
  int GetKind() const override { return gmkFormat4; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override;
  void LoadGlyphs(ICMap* cmap) override;
  bool IsSymbolFont(std::uint16_t& offset) override;
  // Replaces the segments by ones built from (code << 16 | glyph) pairs
  // sorted by code.
  void RebuildFromPairs(const std::uint32_t* pairs, std::uint32_t count);
  std::uint16_t SegCount() const noexcept { return m_SegCount; }

 protected:
  void ReadSubtable(CFontStream& stream, std::uint32_t offset) override;

 private:
  void FreeArrays() noexcept;
  // Glyph of a value in segment s (the value lies in the segment).
  bool SegmentGlyph(std::uint32_t s, std::uint32_t value, std::uint16_t& glyph) const noexcept;

  std::uint16_t* m_EndCode{nullptr};
  std::uint16_t* m_IdDelta{nullptr};
  std::uint16_t* m_IdRangeOffset{nullptr};
  std::uint16_t* m_GlyphIdArray{nullptr};
  std::uint16_t m_GlyphIdCount{0};
  std::uint16_t m_SegCount{0};
  std::uint16_t* m_StartCode{nullptr};
};

// Format 6 (trimmed table), keyed on the symbol range 0xF000-0xF0FF.
class CFormat6CMAP : public CBaseTrueType {
 public:
  ~CFormat6CMAP() override;
  int GetKind() const override { return gmkFormat6; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override;
  void LoadGlyphs(ICMap* cmap) override;
  bool IsSymbolFont(std::uint16_t& offset) override {
    offset = m_FirstCode & 0xFF00;
    return true;
  }

 protected:
  void ReadSubtable(CFontStream& stream, std::uint32_t offset) override;

 private:
  std::uint16_t m_FirstCode{0};
  std::uint16_t* m_Glyphs{nullptr};
  std::uint16_t m_EntryCount{0};
};

// Format 10 (trimmed array), keyed on the symbol range like format 6.
class CFormat10CMAP : public CBaseTrueType {
 public:
  ~CFormat10CMAP() override;
  int GetKind() const override { return gmkFormat10; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override;
  void LoadGlyphs(ICMap* cmap) override;
  bool IsSymbolFont(std::uint16_t& offset) override {
    offset = static_cast<std::uint16_t>(m_StartCharCode) & 0xFF00;
    return true;
  }

 protected:
  void ReadSubtable(CFontStream& stream, std::uint32_t offset) override;

 private:
  std::uint32_t m_StartCharCode{0};
  std::uint16_t* m_Glyphs{nullptr};
  std::uint32_t m_NumChars{0};
};

// Format 12 (segmented coverage, full Unicode).
class CFormat12CMAP : public CBaseTrueType {
 public:
  ~CFormat12CMAP() override;
  int GetKind() const override { return gmkFormat12; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  std::uint32_t GetCodeOfGlyph(std::uint16_t glyph) override;
  void LoadGlyphs(ICMap* cmap) override;
  bool IsSymbolFont(std::uint16_t& offset) override;

 protected:
  void ReadSubtable(CFontStream& stream, std::uint32_t offset) override;

 private:
  struct TGroup {
    std::uint32_t StartCharCode, EndCharCode, StartGlyphID;
  };
  std::uint32_t m_GroupCount{0};
  TGroup* m_Groups{nullptr};
};

// Identity map of a font without cmap: value = glyph index.
class CTrueTypeIdentityCMap : public CBaseTrueType {
 public:
  int GetKind() const override { return gmkIdentity; }
  std::uint16_t GetGlyph(std::uint32_t value) override {
    return value < m_NumGlyphs ? static_cast<std::uint16_t>(value) : m_DefaultGlyph;
  }
  void LoadGlyphs(ICMap* cmap) override;
  bool IsSymbolFont(std::uint16_t& offset) override {
    offset = 0;
    return false;
  }
  // Stores the metrics without reading a subtable.
  void Init(std::uint8_t* hmtx, std::uint16_t numberOfHMetrics, std::uint16_t glyphCount,
            std::uint16_t unitsPerEm) noexcept {
    m_Hmtx = hmtx;
    m_NumHMetrics = numberOfHMetrics;
    m_NumGlyphs = glyphCount;
    if (unitsPerEm) m_UnitsPerEm = unitsPerEm;
  }
};

// Glyph map of a CID-keyed embedded font: CIDs go through the CMap pair's
// Unicode map (a CIDToGID-style map) to glyphs.
class CCIDFontCMAP : public CBaseTrueType {
 public:
  int GetKind() const override { return gmkCIDFont; }
  TToUnicodeMaps* GetCMapPair() const override { return m_Pair; }
  std::uint16_t GetGlyph(std::uint32_t value) override;
  void LoadGlyphs(ICMap*) override {}
  bool IsSymbolFont(std::uint16_t& offset) override {
    offset = 0;
    return true;
  }
  void SetMetricsEx(const std::uint8_t* hmtx, std::uint16_t numberOfHMetrics, std::uint16_t glyphCount,
                    std::uint16_t unitsPerEm, TToUnicodeMaps* cmapPair) override {
    CBaseTrueType::SetMetricsEx(hmtx, numberOfHMetrics, glyphCount, unitsPerEm, cmapPair);
    m_NumGlyphs = glyphCount;
    m_Pair = cmapPair;
  }

 private:
  TToUnicodeMaps* m_Pair{nullptr};
};

// Unicode value of a Mac Roman code (codes below 128 are themselves).
std::uint16_t MacRomanToUnicode(std::uint8_t code) noexcept;
// Mac Roman code of a Unicode value above 127; false when there is none.
bool UnicodeToMacRoman(std::uint32_t value, std::uint8_t& code) noexcept;

} // namespace DRV_FONT
