/*
 * Decides whether a run of text must be put into display order and, if so, does it through
 * BidiReorderUTF16: 16-bit text goes in directly, 8-bit Hebrew text is taken to UTF-16 by its code
 * page table and back. Cheap tests come first and return 0. The output is meaningful only after a
 * result of 1, because the 16-bit variant fills it before its last test.
 */
#include "tarvoni/content/pdf_text_display_order.h"

#include <array>
#include <new>

#include "foundation/drv_codepage.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_strfunc.h"
#include "tarvoni/text/bidi/bidi_reorder.h"

namespace Tarvoni {

std::int32_t DisplayOrderW(const ITextShowFont& font, std::int32_t bidiMode, const std::uint16_t* text,
                           std::uint32_t length, std::vector<std::uint16_t>& visual) {
  // A single unit has no order to change, and the upper limit keeps length + 1, at most
  // 0x7FFFFFFF, inside a signed 32-bit count.
  if (!text || length < 2 || length > 0x7FFFFFFEu) return 0;
  const bool rtlFont = font.IsRightToLeft();
  if (!rtlFont && (bidiMode == bmNone || font.CodePage() != DOCDRV::cpUnicode)) return 0;
  try {
    visual.assign(text, text + length);
    // FindRTLChar gets no length, so the copy needs a closing zero; the resize to n sets the final
    // length.
    visual.push_back(0);
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  if (!rtlFont && DOCDRV::FindRTLChar(visual.data()) < 0) return 0;
  const std::int32_t n = BidiReorderUTF16(visual.data(), static_cast<std::int32_t>(length), bidiMode);
  if (n < 0) return n;
  visual.resize(static_cast<std::size_t>(n));
  return 1;
}

std::int32_t DisplayOrderA(const ITextShowFont& font, std::int32_t bidiMode, const char* text, std::uint32_t length,
                           std::string& visual) {
  if (!text || length < 2 || length > 0x7FFFFFFEu) return 0;
  const std::int32_t codePage = font.CodePage();
  if (codePage != DOCDRV::cp1255 && codePage != DOCDRV::cp8859_8) return 0;
  if (!font.IsRightToLeft() && bidiMode == bmNone) return 0;
  const std::uint16_t* table = DOCDRV::GetCodePageTable(codePage);
  if (!table) return 0;
  try {
    std::vector<std::uint16_t> units(length + 1, 0);
    for (std::uint32_t i = 0; i < length; ++i) units[i] = table[static_cast<unsigned char>(text[i])];
    // bmNone gets this far only with a right-to-left font; it is then reordered in mode 0.
    const std::int32_t n =
        BidiReorderUTF16(units.data(), static_cast<std::int32_t>(length), bidiMode == bmNone ? 0 : bidiMode);
    if (n < 0) return n;
    // Back through the table: every unit came from one of its bytes (a
    // mirrored one from the byte of its partner, which the Hebrew code
    // pages hold as well); a unit without a byte becomes "?".
    visual.assign(static_cast<std::size_t>(n), '?');
    for (std::int32_t i = 0; i < n; ++i) {
      for (int b = 0; b < 256; ++b) {
        // A zero unit is skipped, so it stays "?" even if the table maps a byte to zero.
        if (table[b] == units[static_cast<std::size_t>(i)] && units[static_cast<std::size_t>(i)] != 0) {
          visual[static_cast<std::size_t>(i)] = static_cast<char>(b);
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  return 1;
}

}  // namespace Tarvoni
