// Getters and setters of the engine object that read or write one member,
// the option-flag switches, the print settings and viewer preferences of
// the catalog, the UTF-16/UTF-32 conversions and 8-bit code-page text to
// UTF-16.
#include <new>

#include "foundation/drv_codepage.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/text/bidi/bidi_reorder.h"

namespace Tarvoni {

namespace {
// Packed as four bytes, first place in the top byte: GetFontSearchOrder unpacks this value as 0,
// 2, 1, 3.
constexpr std::uint32_t kDefaultFontSearchOrder = 0x00020103;
// Counts ranges, not numbers. At the limit of 1,048,576 ranges the array holds 2,097,152 page
// numbers, so doubling an accepted count still fits a 32-bit integer.
constexpr std::int32_t kMaxPrintRanges = 1 << 20;

// Changes the given bit and leaves the rest of the word as it was. With word 0x5 and bit 0x4, off
// gives 0x1 and on gives 0x5 again, so repeating a call does no harm.
std::uint32_t SwitchFlag(std::uint32_t word, std::uint32_t bit, bool on) { return on ? (word | bit) : (word & ~bit); }
} // namespace

std::int32_t CPDF::EndContinueText() { return 0; }
std::int32_t CPDF::SortFieldsByName() { return 0; }

// Releases the buffer behind the UTF-16 results of UTF32ToUTF16Ex and ConvToUnicode, so callers
// must be done with those strings first. The UTF-32 results live in m_UTF32Result and are not
// touched here.
std::int32_t CPDF::FreeUniBuf() {
  m_UniBuf.Free();
  return 0;
}

std::int32_t CPDF::GetAnnotFlags() { return m_AnnotFlags; }
double CPDF::GetCharacterSpacing() { return m_CharSpacing; }
std::int32_t CPDF::GetCheckBoxChar() { return m_CheckBoxChar; }
std::int32_t CPDF::GetDefBitsPerPixel() { return m_DefBitsPerPixel; }
std::int32_t CPDF::GetDrawDirection() { return m_DrawDirection; }
double CPDF::GetEMFPatternDistance() { return m_EMFPatternDistance; }
std::int32_t CPDF::GetFontOrigin() { return m_FontOrigin; }
std::int32_t CPDF::GetFontSelMode() { return m_FontSelMode; }
std::int32_t CPDF::GetFontWeight() { return m_FontWeight; }
std::uint32_t CPDF::GetIconColor() { return m_IconColor; }
double CPDF::GetItalicAngle() { return m_ItalicAngle; }
double CPDF::GetLeading() { return m_Leading; }
std::int32_t CPDF::GetLineCapStyle() { return m_LineCap; }
std::int32_t CPDF::GetLineJoinStyle() { return m_LineJoin; }
std::int32_t CPDF::GetLinkHighlightMode() { return m_LinkHighlightMode; }
std::uint32_t CPDF::GetMetaConvFlags() { return m_MetaConvFlags; }
double CPDF::GetOpacity() { return m_Opacity; }
std::int32_t CPDF::GetTextDrawMode() { return m_TextDrawMode; }
double CPDF::GetTextRise() { return m_TextRise; }
std::uint32_t CPDF::GetTransparentColor() { return m_TransparentColor; }
std::int32_t CPDF::GetWMFPixelPerInch() { return m_WMFPixelPerInch; }
double CPDF::GetWordSpacing() { return m_WordSpacing; }
std::int32_t CPDF::GetBorderStyle() { return m_BorderStyle; }
// A missing document counts as one without output intents, so the caller gets 0 rather than an
// error.
std::int32_t CPDF::GetOutputIntentCount() { return HasDocument() ? Doc().OutputIntents.Count() : 0; }

std::int32_t CPDF::SetCheckBoxChar(std::int32_t checkBoxChar) {
  m_CheckBoxChar = checkBoxChar;
  return 0;
}

std::int32_t CPDF::SetBorderStyle(std::int32_t style) {
  m_BorderStyle = style;
  return 0;
}
std::int32_t CPDF::GetBidiMode() { return m_BidiMode; }
std::uint32_t CPDF::GetImportFlags2() { return m_ImportFlags2; }

// The four option getters turn the masked bit into 1 or 0, so callers do not see where the flag
// sits in m_Options.
std::int32_t CPDF::GetSaveNewImageFormat() { return (m_Options & kOptSaveNewImageFormat) ? 1 : 0; }
std::int32_t CPDF::GetUseExactPwd() { return (m_Options & kOptUseExactPwd) ? 1 : 0; }
std::int32_t CPDF::GetUseGlobalImpFiles() { return (m_Options & kOptUseGlobalImpFiles) ? 1 : 0; }
std::int32_t CPDF::GetUseTransparency() { return (m_Options & kOptUseTransparency) ? 1 : 0; }

// m_Options is shared with flags the engine sets itself, such as those CheckConformance raises
// while it runs. The option setters therefore go through SwitchFlag; assigning the word would wipe
// the other flags.
std::int32_t CPDF::SetSaveNewImageFormat(bool value) {
  m_Options = SwitchFlag(m_Options, kOptSaveNewImageFormat, value);
  return 0;
}

std::int32_t CPDF::SetUseExactPwd(bool value) {
  m_Options = SwitchFlag(m_Options, kOptUseExactPwd, value);
  return 0;
}

void CPDF::SetUseGlobalImpFiles(bool value) { m_Options = SwitchFlag(m_Options, kOptUseGlobalImpFiles, value); }

std::int32_t CPDF::SetUseTransparency(bool value) {
  m_Options = SwitchFlag(m_Options, kOptUseTransparency, value);
  return 0;
}

// The member array holds x, y, width and height in that order. A caller may pass null for a value
// it does not need.
std::int32_t CPDF::GetTextRect(double* x, double* y, double* width, double* height) {
  if (x) *x = m_TextRect[0];
  if (y) *y = m_TextRect[1];
  if (width) *width = m_TextRect[2];
  if (height) *height = m_TextRect[3];
  return 0;
}

std::int32_t CPDF::GetWMFDefExtent(std::int32_t* width, std::int32_t* height) {
  if (width) *width = m_WMFDefExtent[0];
  if (height) *height = m_WMFDefExtent[1];
  return 0;
}

std::int32_t CPDF::SetWMFDefExtent(std::int32_t width, std::int32_t height) {
  m_WMFDefExtent[0] = width;
  m_WMFDefExtent[1] = height;
  return 0;
}

std::int32_t CPDF::SetWMFPixelPerInch(std::int32_t value) {
  // Both ends belong to the range: 2000 and 3000 are accepted, 1999 and 3001 refused. A refused
  // value leaves the stored one unchanged.
  if (value < 2000 || value > 3000) return SetError(EngineErr::kInvalidValue, "SetWMFPixelPerInch");
  m_WMFPixelPerInch = value;
  return 0;
}

std::int32_t CPDF::SetEMFPatternDistance(double value) {
  // Written as a negated comparison so that NaN is refused too: a comparison with NaN is false,
  // and value <= 1 would let it through. Exactly 1 is also refused.
  if (!(value > 1)) return SetError(EngineErr::kInvalidValue, "SetEMFPatternDistance");
  m_EMFPatternDistance = value;
  return 0;
}

std::int32_t CPDF::SetIconColor(std::uint32_t color) {
  m_IconColor = color;
  return 0;
}

std::int32_t CPDF::SetLinkHighlightMode(std::int32_t mode) {
  m_LinkHighlightMode = mode;
  return 0;
}

// Replaces the whole flag word, as SetImportFlags2 does. To change a single flag, read the current
// word with the getter, alter the bit and pass the result back.
std::int32_t CPDF::SetMetaConvFlags(std::uint32_t flags) {
  m_MetaConvFlags = flags;
  return 0;
}

std::int32_t CPDF::SetTransparentColor(std::uint32_t color) {
  m_TransparentColor = color;
  return 0;
}

std::int32_t CPDF::SetImportFlags2(std::uint32_t flags) {
  m_ImportFlags2 = flags;
  return 0;
}

// Without a document the layout and mode getters answer with a default instead of calling Doc().
std::int32_t CPDF::GetPageLayout() { return HasDocument() ? Doc().Catalog.PageLayout() : plDefault; }
std::int32_t CPDF::GetPageMode() { return HasDocument() ? Doc().Catalog.PageMode() : pmUseNone; }

std::int32_t CPDF::SetPageLayout(std::int32_t layout) {
  try {
    Doc().Catalog.SetPageLayout(layout);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetPageLayout");
  }
  return 0;
}

std::int32_t CPDF::SetPageMode(std::int32_t mode) {
  try {
    Doc().Catalog.SetPageMode(mode);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetPageMode");
  }
  return 0;
}

std::int32_t CPDF::SetViewerPreferences(std::uint32_t preference, std::uint32_t addVal) {
  try {
    Doc().Catalog.SetViewerPreferences(preference, addVal);
  } catch (const std::bad_alloc&) {
    // The handlers keep exceptions of the catalog from reaching the caller: lack of memory has its
    // own code, an engine exception passes on the code it carries, and anything else becomes
    // kUnknown.
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetViewerPreferences");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetViewerPreferences");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "SetViewerPreferences");
  }
  return 0;
}

std::int32_t CPDF::GetViewerPreferences(std::uint32_t* preference, std::uint32_t* addVal) {
  // The viewer preference flags are kept in the same catalog record as the print settings. When
  // there is no record, both values read as 0.
  const CPDFPrintSettings* settings = HasDocument() ? Doc().Catalog.PrintSettings() : nullptr;
  if (preference) *preference = settings ? settings->Flags : 0;
  if (addVal) *addVal = settings ? settings->AddFlags : 0;
  return 0;
}

std::int32_t CPDF::SetPrintSettings(std::int32_t duplexMode, std::int32_t pickTrayByPDFSize, std::int32_t numCopies,
                                    std::int32_t printScaling, const std::int32_t* ranges, std::int32_t rangeCount) {
  // Each range is a pair of page numbers read from the caller's array: a
  // count past any real list is refused before anything is read.
  if (rangeCount < 0 || rangeCount > kMaxPrintRanges) return SetError(EngineErr::kInvalidValue, "SetPrintSettings");
  // A null array is an error only when the count promises ranges; null with a count of 0 means no
  // ranges.
  if (rangeCount > 0 && !ranges) return SetError(EngineErr::kNullPointer, "SetPrintSettings");
  try {
    // Pointer and count are brought into agreement: the catalog gets an array with a positive
    // count, or null with 0. An array passed with a count of 0 arrives as null and 0.
    Doc().Catalog.SetPrintSettings(duplexMode, pickTrayByPDFSize, numCopies, printScaling,
                                   rangeCount > 0 ? ranges : nullptr, ranges ? rangeCount : 0);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetPrintSettings");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetPrintSettings");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "SetPrintSettings");
  }
  return 0;
}

std::int32_t CPDF::GetPrintSettings(TPDFPrintSettingsRecord* settings) {
  if (!settings) return SetError(EngineErr::kNullPointer, "GetPrintSettings");
  const CPDFPrintSettings defaults;
  const CPDFPrintSettings* stored = HasDocument() ? Doc().Catalog.PrintSettings() : nullptr;
  // With no stored record the values come from a default-constructed one, so the caller gets the
  // same defaults the engine starts from.
  const CPDFPrintSettings& s = stored ? *stored : defaults;
  *settings = TPDFPrintSettingsRecord{};
  settings->DuplexMode = s.DuplexMode;
  settings->NumCopies = s.NumCopies;
  settings->PickTrayByPDFSize = s.PickTrayByPDFSize;
  // PageRanges is a flat list with two numbers to a range: six entries are reported as three
  // ranges.
  settings->PrintRangesCount = static_cast<std::int32_t>(s.PageRanges.size() / 2);
  // The caller gets a pointer into the document's own list, not a copy, so it holds only while
  // that list is unchanged. The test for a stored record matters: a pointer into the local
  // defaults would dangle after the return.
  settings->PrintRanges = (stored && !s.PageRanges.empty()) ? s.PageRanges.data() : nullptr;
  settings->PrintScaling = s.PrintScaling;
  return 0;
}

void CPDF::GetFontSearchOrder(std::int32_t* order) {
  if (!order) return;
  // Shifts of 24, 16, 8 and 0 bring the bytes down from the top one, so the array must have room
  // for four values. Values come back as they were set only if they lay between 0 and 255.
  for (int i = 0; i < 4; ++i) order[i] = static_cast<std::int32_t>((m_FontSearchOrder >> (24 - 8 * i)) & 0xFF);
}

void CPDF::SetFontSearchOrder(const std::int32_t* order) {
  if (!order) {
    // Null is the way back to the default order.
    m_FontSearchOrder = kDefaultFontSearchOrder;
    return;
  }
  // Each value is shifted into its byte and the four are ORed together: a
  // value wider than a byte reaches into the bytes above its own.
  m_FontSearchOrder = (static_cast<std::uint32_t>(order[0]) << 24) | (static_cast<std::uint32_t>(order[1]) << 16) |
                      (static_cast<std::uint32_t>(order[2]) << 8) | static_cast<std::uint32_t>(order[3]);
}

void CPDF::SetFontSearchOrderEx(std::int32_t order1, std::int32_t order2, std::int32_t order3,
                                std::int32_t order4) {
  // Packs as SetFontSearchOrder does. The mask on the third value removes only bits that the shift
  // by 8 would push out of the word anyway. Passing 0, 2, 1, 3 gives 0x00020103, the default.
  m_FontSearchOrder = (static_cast<std::uint32_t>(order1) << 24) | (static_cast<std::uint32_t>(order2) << 16) |
                      ((static_cast<std::uint32_t>(order3) & 0xFFFFFF) << 8) | static_cast<std::uint32_t>(order4);
}

// On entry length holds the number of UTF-16 units, on return the number of code points without
// the terminator. The result lies in m_UTF32Result, so the next call invalidates it, even one that
// fails.
const std::uint32_t* CPDF::UTF16ToUTF32Ex(const std::uint16_t* text, std::uint32_t* length) {
  m_UTF32Result.clear();
  // The count must be read before the next line clears it; clearing it early makes the early and
  // out-of-memory returns report 0. A null length counts as 0 units and gives null.
  const std::uint32_t count = length ? *length : 0;
  if (length) *length = 0;
  if (!text || count == 0) return nullptr;
  try {
    m_UTF32Result.reserve(count + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t c = text[i];
      // The bound on i keeps the look at the next unit inside the text. For the pair D83D DE00 the
      // sum below is 61 * 1024 + 512 + 65536 = 128512, which is U+1F600.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
        const std::uint32_t low = text[i + 1];
        ++i;
        // An unpaired high surrogate is dropped together with the unit after it.
        if (low >= 0xDC00 && low <= 0xDFFF) m_UTF32Result.push_back((c - 0xD800) * 1024 + (low - 0xDC00) + 0x10000);
        continue;
      }
      m_UTF32Result.push_back(c);
    }
    m_UTF32Result.push_back(0);
  } catch (const std::bad_alloc&) {
    m_UTF32Result.clear();
    return nullptr;
  }
  // The terminator just added is left out of the length. It also keeps the size at 1 or more, so
  // the subtraction cannot wrap when the text yielded no code point.
  if (length) *length = static_cast<std::uint32_t>(m_UTF32Result.size() - 1);
  return m_UTF32Result.data();
}

// Needs zero-terminated text. Null and empty text both reach the Ex form with length 0 and give
// null; text with embedded zeros must use the Ex form.
const std::uint32_t* CPDF::UTF16ToUTF32(const std::uint16_t* text) {
  std::uint32_t length = 0;
  if (text)
    while (text[length]) ++length;
  return UTF16ToUTF32Ex(text, &length);
}

const std::uint16_t* CPDF::UTF32ToUTF16Ex(const std::uint32_t* text, std::uint32_t* length) {
  const std::uint32_t count = length ? *length : 0;
  if (length) *length = 0;
  if (!text) return nullptr;
  // Surrogate code points have no place in UTF-16 text: they are dropped.
  std::vector<std::uint32_t> clean;
  // A local copy is filtered because the caller's text is const. Reserving the full count up front
  // means the loop does not reallocate.
  try {
    clean.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
      if (text[i] < 0xD800 || text[i] > 0xDFFF) clean.push_back(text[i]);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The conversion gets the filtered size, not the caller's count. A count of 0 is not refused
  // here, unlike in UTF16ToUTF32Ex: m_UniBuf decides what it gives.
  DOCDRV::TUnicodeSlot* slot = m_UniBuf.UTF32ToUTF16(clean.data(), static_cast<std::uint32_t>(clean.size()));
  if (!slot) return nullptr;
  if (length) *length = slot->Length;
  return slot->Units();
}

const std::uint16_t* CPDF::UTF32ToUTF16(const std::uint32_t* text) {
  std::uint32_t length = 0;
  if (text)
    while (text[length]) ++length;
  return UTF32ToUTF16Ex(text, &length);
}

// A conversion helper that callers probe freely: every failure is a null
// result and none is reported, so that no error callback can end the
// document over it. Only code pages with a single-byte table or a
// multi-byte decoder have a defined mapping; the others (Unicode itself
// among them) give null rather than a guess.
const std::uint16_t* CPDF::ConvToUnicode(const char* text, std::int32_t codePage) {
  // Empty text gives null just as a failure does, so callers cannot tell the two apart by the
  // result.
  if (!text || !*text) return nullptr;
  // Either a decoder or a table is enough. The test comes before the conversion, so an unsupported
  // code page does not touch m_UniBuf or the strings it holds.
  if (!DOCDRV::GetCJKDecoder(codePage) && !DOCDRV::GetCodePageTable(codePage)) return nullptr;
  return m_UniBuf.CodePageToUTF16(codePage, text, &BidiReorderCodePageText);
}

} // namespace Tarvoni
