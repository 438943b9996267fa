#pragma once

// What a table element shows: formatted text, an image (from a file or
// memory), a template or a nested table, each in the background or the
// foreground layer. Contents measure themselves for the layout and draw
// into the rectangle the element gives them, through the engine's public
// operations.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/tables/table_props.h"

namespace Tarvoni {

class CPDF;
class CTable;

class ICellContent {
 public:
  // Content flag bits.
  static constexpr std::uint32_t kForeground = 1;
  static constexpr std::uint32_t kInMemory = 2;
  static constexpr std::uint32_t kHeightCached = 4;
  static constexpr std::uint32_t kWidthCached = 8;
  static constexpr std::uint32_t kSourceKnown = 16;

  ICellContent(TableContentType type, bool foreground) noexcept
      : m_Flags(foreground ? kForeground : 0), m_Type(type) {}
  virtual ~ICellContent() = default;
  ICellContent(const ICellContent&) = delete;
  ICellContent& operator=(const ICellContent&) = delete;

  // (x, y) is the top-left corner in bottom-up page coordinates.
  virtual void Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) = 0;
  virtual float GetHeight(CPDF& pdf, const TCellProps& props, float width, float height) = 0;
  virtual float GetWidth(CPDF& pdf, const TCellProps& props, float width, float maxHeight) = 0;

  TableContentType Type() const noexcept { return m_Type; }
  bool Foreground() const noexcept { return (m_Flags & kForeground) != 0; }
  void ForgetSizes() noexcept { m_Flags &= ~(kHeightCached | kWidthCached); }

 protected:
  std::uint32_t m_Flags;

 private:
  TableContentType m_Type;
};

// Text in the engine's formatted-text language, or one line with
// tfNoLineBreak. Kept as 8-bit or UTF-16 text, zero-terminated.
class CCellText final : public ICellContent {
 public:
  CCellText(std::int32_t hAlign, std::int32_t vAlign) noexcept
      : ICellContent(cctText, true), m_HAlign(hAlign), m_VAlign(vAlign) {}
  void SetText(const char* text, std::uint32_t length);
  void SetText(const std::uint16_t* text, std::uint32_t length);

  void Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) override;
  float GetHeight(CPDF& pdf, const TCellProps& props, float width, float height) override;
  float GetWidth(CPDF& pdf, const TCellProps& props, float width, float maxHeight) override;

 private:
  // Width and height of the text for the given line length; false when no
  // font could be selected.
  bool Measure(CPDF& pdf, const TCellProps& props, float lineLength, bool widthOnly);
  double TextWidth(CPDF& pdf) const;
  double FormattedHeight(CPDF& pdf, double width) const;
  void WriteOut(CPDF& pdf, const TCellProps& props, float x, float y, float w);

  std::int32_t m_HAlign;
  float m_Height = 0;
  std::string m_Text8;
  std::u16string m_Text16;
  bool m_Wide = false;
  std::int32_t m_VAlign;
  float m_Width = 0;
};

// Shared sizing of images and templates: the requested size, the size found
// by measuring and the aspect ratio of the source.
class CCellPicture : public ICellContent {
 protected:
  CCellPicture(TableContentType type, bool foreground, std::int32_t hAlign, std::int32_t vAlign, float width,
               float height) noexcept;

  // Reads the source size once; false when it is empty or unreadable.
  virtual bool LoadSourceSize(CPDF& pdf) = 0;
  // Source width and height as they lie on the page (swapped for 90 and 270).
  void PageSourceSize(const TCellProps& props, float& ws, float& hs) const noexcept;
  float MeasureWidth(CPDF& pdf, const TCellProps& props, float available, float maxHeight);
  float MeasureHeight(CPDF& pdf, const TCellProps& props, float available);
  // Clips to the cell rectangle (x, bottom, w, h) when the content is larger;
  // true when a graphics state was saved.
  bool ClipTo(CPDF& pdf, float x, float bottom, float w, float h) const;
  // Whether the measured size covers at least a point each way. Image and
  // template placement take a size below that as "natural size", which
  // would draw a content of a column without width outside its cell.
  bool HasArea() const noexcept { return m_Width >= 1 && m_Height >= 1; }

  std::int32_t m_HAlign;
  std::int32_t m_VAlign;
  float m_ReqWidth, m_ReqHeight;
  float m_Width = 0, m_Height = 0;
  float m_SrcWidth = 0, m_SrcHeight = 0;
};

class CCellImage final : public CCellPicture {
 public:
  CCellImage(bool foreground, std::int32_t hAlign, std::int32_t vAlign, float width, float height,
             std::uint32_t index) noexcept
      : CCellPicture(cctImage, foreground, hAlign, vAlign, width, height), m_Index(index) {}
  void SetPath(const char* path);
  void SetPath(const std::uint16_t* path);
  void SetData(const void* data, std::uint32_t length);

  void Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) override;
  float GetHeight(CPDF& pdf, const TCellProps& props, float width, float) override {
    return MeasureHeight(pdf, props, width);
  }
  float GetWidth(CPDF& pdf, const TCellProps& props, float width, float maxHeight) override {
    return MeasureWidth(pdf, props, width, maxHeight);
  }

 private:
  bool LoadSourceSize(CPDF& pdf) override;
  std::int32_t Insert(CPDF& pdf, double x, double y, double w, double h);

  std::int32_t m_BitsPerPixel = 0;
  std::uint32_t m_Index;
  std::string m_Path8;
  std::u16string m_Path16;
  std::vector<std::uint8_t> m_Data;
  bool m_Wide = false;
};

class CCellTemplate final : public CCellPicture {
 public:
  CCellTemplate(bool foreground, std::int32_t hAlign, std::int32_t vAlign, float width, float height,
                std::int32_t handle) noexcept
      : CCellPicture(cctTemplate, foreground, hAlign, vAlign, width, height), m_Handle(handle) {}

  void Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) override;
  float GetHeight(CPDF& pdf, const TCellProps& props, float width, float) override {
    return MeasureHeight(pdf, props, width);
  }
  float GetWidth(CPDF& pdf, const TCellProps& props, float width, float maxHeight) override {
    return MeasureWidth(pdf, props, width, maxHeight);
  }

 private:
  bool LoadSourceSize(CPDF& pdf) override;

  std::int32_t m_Handle;
};

// A table drawn inside a cell. The sub-table is not owned.
class CCellTable final : public ICellContent {
 public:
  CCellTable(std::int32_t hAlign, std::int32_t vAlign, CTable* table) noexcept
      : ICellContent(cctTable, true), m_Align(hAlign | (vAlign << 16)), m_Table(table) {}

  void Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) override;
  float GetHeight(CPDF& pdf, const TCellProps& props, float width, float height) override;
  float GetWidth(CPDF& pdf, const TCellProps& props, float width, float maxHeight) override;

 private:
  std::int32_t m_Align;
  float m_Height = 0;
  CTable* m_Table;
  float m_Width = 0;
};

} // namespace Tarvoni
