#pragma once

// The formatted-text scanner: cuts text into words, separators, line
// breaks and inline tags, drives the line layout and breaks pages when the
// text rectangle is full. It works the same on 8-bit text and on UTF-16
// code units.

#include <cstdint>

#include "tarvoni/text/formatted/ftext_flags.h"
#include "tarvoni/text/formatted/ftext_layout.h"
#include "tarvoni/text/formatted/ftext_output.h"

namespace Tarvoni {

// The engine services the scanner calls between words. Font changes make
// the new font current in State(); failures are reported by the engine.
class IFTextHost : public IFTextOutput {
 public:
  virtual TFTextRect& Rect() noexcept = 0;
  // Selects a font of the document by handle, or by name (style 0, the
  // current size, embedding and code page). 0 or a negative error code;
  // the caller goes on while the document exists.
  virtual std::int32_t SelectFontByHandle(std::int32_t handle) = 0;
  virtual std::int32_t SelectFontByNameA(const char* name, std::uint32_t length) = 0;
  virtual std::int32_t SelectFontByNameW(const std::uint16_t* name, std::uint32_t length) = 0;
  // Makes the list font (or the default bullet font) current at `size`;
  // on failure the current font stays.
  virtual void SelectBulletFont(double size) = 0;
  // Makes a font current again after a bullet.
  virtual void ReselectFont(DRV_FONT::IFont* font, double size) = 0;
  // Adds a bookmark to the outline at height y of the current page; 0 or
  // a negative error code.
  virtual std::int32_t AddBookmarkA(const char* title, std::uint32_t length, double y) = 0;
  virtual std::int32_t AddBookmarkW(const std::uint16_t* title, std::uint32_t length, double y) = 0;
  // Continues on a new page (through the page-break callback when one is
  // installed) and brings the text state and the layout's box back. 0 or
  // a negative error code.
  virtual std::int32_t NewPage(CFTextLayout& layout, bool requested, bool unicode) = 0;
  // Reports the list-depth error; 0 to go on, else the code to end with.
  virtual std::int32_t ReportListDepth(std::int32_t code) = 0;
  virtual std::int32_t TabLen() const noexcept = 0;
  virtual void SetTabLen(std::int32_t length) noexcept = 0;
  // True when right-to-left text is put into display order.
  virtual bool ReorderRightToLeft() const noexcept = 0;
  // True when the document's bidirectional mode makes paragraphs run from
  // right to left.
  virtual bool RightToLeftParagraphs() const noexcept = 0;
  // The document still exists (errors so far did not end it).
  virtual bool DocumentAlive() const noexcept = 0;
};

struct TFTextRequest {
  std::int32_t Flags = 0;   // alignment and the bits above
  bool MeasureOnly = false;  // lay out without output and without page breaks
  bool ApiCall = true;       // page breaks and list errors only for public calls
  std::uint32_t Decoration = 0;  // underline 4 and strike-out 8 from the start
};

// Result of the formatting besides 0 and the negative error codes: not
// all of the text found room in the rectangle.
constexpr std::int32_t kFTextDidNotFit = 1;

// Formats `length` units of text. 0, kFTextDidNotFit or a negative error
// code; `missingGlyphFont` receives a font that lacked glyphs, or null.
std::int32_t FormatTextA(IFTextHost& host, const TFTextRequest& request, const char* text, std::uint32_t length,
                         DRV_FONT::IFont*& missingGlyphFont);
std::int32_t FormatTextW(IFTextHost& host, const TFTextRequest& request, const std::uint16_t* text,
                         std::uint32_t length, DRV_FONT::IFont*& missingGlyphFont);

} // namespace Tarvoni
