#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "tarvoni/fonts/pdf_font_kinds.h"

namespace DRV_FONT {
class IFont;
struct TToUnicodeMaps;
}

namespace Tarvoni {

class CPDF;
class CPDFStdFntHdlr;
struct CHostFont;

// Font selection modes: the name is a family name (the style chooses the
// face), a PostScript name or a full name.
constexpr std::int32_t smFamilyName = 0;
constexpr std::int32_t smPostScriptName = 1;
constexpr std::int32_t smFullName = 2;

// Style words: normalised form of a requested style. Without an explicit
// weight the short bold bit (2) becomes weight 700, else 400; bits 4-10 go.
std::uint32_t NormalizeFontStyle(std::uint32_t style) noexcept;

// At most eight fonts whose font files stay open while text is written
// with them; the least used one makes room for a ninth.
class CUsedFontSet {
 public:
  static constexpr std::uint32_t kCapacity = 8;
  void Add(DRV_FONT::IFont* font);
  void Clear() noexcept { m_Count = 0; }
  std::uint32_t Count() const noexcept { return m_Count; }
  DRV_FONT::IFont* At(std::uint32_t i) const noexcept { return i < m_Count ? m_Fonts[i] : nullptr; }
  bool Contains(const DRV_FONT::IFont* font) const noexcept;

 private:
  std::uint32_t m_Count = 0;
  DRV_FONT::IFont* m_Fonts[kCapacity] = {};
};

// Finds or creates the fonts new text is written with and owns the
// document's font list (a font handle is its position in the list) and the
// interactive form's font list (the fonts of fields and of default
// appearances; their handles carry kFormFontHandleBit).
//
// The search runs over the document's fonts, then over the font sources of
// the search order: the host font lists (joined by the host font list
// where it marks the seam) and the 14 standard fonts.
class CPDFFontManager {
 public:
  // What a list holds: the fonts of the document, or the host fonts that
  // stand in for imported fonts when they are drawn or measured.
  enum class EList { Document, Substitutes };

  explicit CPDFFontManager(CPDF& owner, EList list = EList::Document) noexcept : m_Owner(owner), m_List(list) {}
  ~CPDFFontManager();
  CPDFFontManager(const CPDFFontManager&) = delete;
  CPDFFontManager& operator=(const CPDFFontManager&) = delete;

  // The document's fonts: those made for new text and the fonts of
  // imported pages, each under the handle it got when it joined the list.
  std::int32_t FontCount() const noexcept { return static_cast<std::int32_t>(m_Fonts.size()); }
  DRV_FONT::IFont* FontAt(std::int32_t handle) const noexcept;
  // Lists a font of an imported page (its import owns it) under the next
  // handle, which the font takes; the handle.
  std::int32_t AddImportedFont(DRV_FONT::IFont* font);
  // Whether the font joined the list as a font of an imported page: such a
  // font is written as the dictionary it was read from and writes no new
  // text itself.
  bool IsImportedFont(const DRV_FONT::IFont* font) const noexcept { return m_Imported.count(font) != 0; }
  // The font new text is written with for a handle, made current: the
  // font itself, or for a font of an imported page the font made from its
  // program. Null with the reason in `error`.
  DRV_FONT::IFont* UseTextFontAt(std::int32_t handle, double size, std::int32_t& error);
  // Deletes every font of both lists (the document is gone) and empties
  // the used set.
  void FreeFonts() noexcept;

  // The form's fonts, each under its position in the form's list.
  std::int32_t FormFontCount() const noexcept { return static_cast<std::int32_t>(m_FormFonts.size()); }
  DRV_FONT::IFont* FormFontAt(std::int32_t index) const noexcept;
  bool IsFormFont(const DRV_FONT::IFont* font) const noexcept;
  // The form is deleted: its fonts join the document's list in their order
  // and take the handles they get there; the form's list is empty.
  void MoveFormFontsToDocument() noexcept;

  DRV_FONT::IFont* CurrentFont() const noexcept { return m_CurrentFont; }
  void SetCurrentFont(DRV_FONT::IFont* font) noexcept { m_CurrentFont = font; }

  bool StdFontsEnabled() const noexcept { return m_StdFontsEnabled; }
  void EnableStdFonts(bool on) noexcept { m_StdFontsEnabled = on; }
  // While on, searches look through the form's font list instead of the
  // document's, and fonts loaded join the form's list: the fonts of fields
  // stay apart from the subsets page content writes with.
  bool FormFontSearch() const noexcept { return m_FormFontSearch; }
  void SetFormFontSearch(bool on) noexcept { m_FormFontSearch = on; }
  bool FallbackAllowed() const noexcept { return m_FallbackAllowed; }
  void SetFallbackAllowed(bool on) noexcept { m_FallbackAllowed = on; }
  CUsedFontSet& UsedFonts() noexcept { return m_UsedFonts; }

  // A font of the document's list (fonts of imported pages left out) that
  // the name key names in the style and code page; null when none does.
  DRV_FONT::IFont* FindListedFont(std::int32_t keyVariant, std::uint32_t key, std::uint32_t style,
                                  std::int32_t codePage, std::int32_t selMode);
  // Finds or loads a font by name key (key variant 0 exact, 1 without
  // spaces, 2 case-folded, 3 both). size below 0 keeps the font's size.
  // Null when nothing matched, with the reason in `error`.
  // searchOrder: the font kinds to try, the first in the highest byte.
  DRV_FONT::IFont* SetFont(std::uint32_t searchOrder, std::int32_t loadType, std::int32_t keyVariant,
                           std::uint32_t key, std::uint32_t style, double size, bool embed, std::int32_t codePage,
                           std::int32_t selMode, std::int32_t& error);
  // SetFont by a name: the key is the name's CRC-32 in the key variant; the
  // font's size is left as it is and the reason of a failure dropped.
  DRV_FONT::IFont* SetFontByName(std::uint32_t searchOrder, std::int32_t loadType, std::int32_t keyVariant,
                                 const char* name, std::uint32_t style, bool embed, std::int32_t codePage,
                                 std::int32_t selMode);
  DRV_FONT::IFont* SetFontByNameW(std::uint32_t searchOrder, std::int32_t loadType, std::int32_t keyVariant,
                                  const std::uint16_t* name, std::uint32_t style, bool embed, std::int32_t codePage,
                                  std::int32_t selMode);
  // The host font lists keep no font identifiers: nothing is loaded for
  // one, the current font stays and the result is 0.
  std::int32_t LoadHostFontByID(std::int32_t fontID, bool embed, std::int32_t codePage) noexcept;
  // A new font for new text of the source's kind, made from the source's
  // own program (its file, or a copy of the bytes it holds), in the
  // source's style and size, made current. Null for a font kind without a
  // program of its own to load again (imported, Type 3, CID fonts bound to
  // a CMap); load failures are thrown as engine errors, the list as before.
  DRV_FONT::IFont* ReloadFont(const DRV_FONT::IFont& source, std::int32_t loadType, bool embed,
                              std::int32_t codePage);

  // Finds or loads a CID font for text encoded by a CMap: a document font
  // bound to the same CMap, else a TrueType or OpenType host font of the
  // search order loaded with the pair (cmapHandle is the pair's handle).
  // Null when nothing matched, with the reason in `error`.
  DRV_FONT::IFont* LoadCIDFont(std::uint32_t searchOrder, std::int32_t loadType, std::int32_t keyVariant,
                               std::uint32_t key, DRV_FONT::TToUnicodeMaps& pair, std::int32_t cmapHandle,
                               std::uint32_t style, double size, bool embed, std::int32_t selMode,
                               std::int32_t& error);
  // Loads a TrueType program (or a member of a collection) from a file or
  // a copy of a memory buffer as a new font of the list; a font loaded
  // from the same file for a fitting code page is reused. The font keeps
  // the style of its program, with the underline and strike-out asked for,
  // so later searches by style find it by what it is. Null with the reason
  // in `error`.
  DRV_FONT::IFont* LoadFontFile(const char* path, std::int32_t collectionIndex, std::uint32_t style, double size,
                                bool embed, std::int32_t codePage, std::int32_t& error);
  DRV_FONT::IFont* LoadFontFromBuffer(const std::uint8_t* data, std::uint32_t length, std::int32_t collectionIndex,
                                      std::uint32_t style, double size, bool embed, std::int32_t codePage,
                                      std::int32_t& error);
  // The standard-font step: a new standard font matching the key, or null.
  DRV_FONT::IFont* LoadStandardFont(std::int32_t loadType, std::int32_t keyVariant, std::uint32_t key,
                                    std::uint32_t matchStyle, std::int32_t codePage, std::int32_t selMode,
                                    std::int32_t& error);
  // A font that covers a UTF-16 text whose Unicode-range bits are masks: a
  // document font of the style that has every glyph, else a TrueType or
  // OpenType host font of the search order whose ranges hold the masks (an
  // exact style match must have every glyph), loaded for Unicode text.
  // Null when nothing fits, with the reason in `error`.
  DRV_FONT::IFont* FindFontForText(std::uint32_t searchOrder, std::uint32_t style, bool embed,
                                   const std::uint16_t* text, std::uint32_t length, const std::uint32_t masks[4],
                                   std::int32_t& error);
  // Makes a font current for output: style, an open font file, the size.
  void UseFont(DRV_FONT::IFont* font, double size, bool keepProgramStyle, std::uint32_t style);
  // Makes the font with a handle current; 0 or an error code.
  std::int32_t UseFontByIndex(std::int32_t handle, double size);
  std::int32_t ActivateFontObject(DRV_FONT::IFont* font);

 private:
  // A font of the document that matches; near matches of the family set
  // m_Best (family mode only).
  DRV_FONT::IFont* FindDocumentFont(std::int32_t keyVariant, std::uint32_t key, std::uint32_t matchStyle,
                                    std::int32_t codePage, std::int32_t selMode);
  std::int32_t RecordOpenFile(DRV_FONT::IFont* font);
  // Appends a loaded font to the list, or throws the load's error.
  DRV_FONT::IFont* AppendLoaded(std::unique_ptr<DRV_FONT::IFont> font, std::int32_t rc);
  // The host font of a kind's list that the name names: in family mode the
  // member closest to the style (exact tells whether it fits exactly).
  CHostFont* FindHostRecord(std::int32_t kind, std::int32_t keyVariant, std::uint32_t key, std::uint32_t matchStyle,
                            std::int32_t selMode, bool& exact);
  // A Type 1 program from a file (path set) or memory as a new font of the
  // list, made current; null with the reason in `error`.
  DRV_FONT::IFont* LoadType1Program(const std::uint8_t* data, std::uint32_t length, const char* path,
                                    std::uint32_t style, double size, bool embed, std::int32_t codePage,
                                    std::int32_t& error);
  // A new font of the list, loaded from a host font; null with the reason
  // in `error`.
  DRV_FONT::IFont* LoadHostFont(const CHostFont& record, std::int32_t loadType, std::uint32_t style, bool embed,
                                std::int32_t codePage, std::int32_t& error);

  // One host font list's step of LoadCIDFont: the new font, the fallback
  // or null.
  DRV_FONT::IFont* LoadCIDHostFont(std::int32_t kind, std::int32_t loadType, std::int32_t keyVariant,
                                   std::uint32_t key, DRV_FONT::TToUnicodeMaps& pair, std::int32_t cmapHandle,
                                   std::uint32_t matchStyle, bool embed, std::int32_t selMode,
                                   DRV_FONT::IFont* fallback, std::int32_t& error);

  // The fonts made for new text in the list searches use now, searched
  // when a font is asked for.
  std::vector<DRV_FONT::IFont*> OwnFonts() const;
  // The list searches use and loaded fonts join: the form's during a form
  // font search, else the document's.
  const std::vector<DRV_FONT::IFont*>& SearchedList() const noexcept {
    return m_FormFontSearch ? m_FormFonts : m_Fonts;
  }
  // The handle the next font of that list gets.
  std::int32_t NextHandle() const noexcept;
  // Adds a loaded font to that list (the list owns it from now on).
  void Append(DRV_FONT::IFont* font);
  // Takes back the font Append added last (a load that failed after it).
  void RemoveLast() noexcept;

  CPDF& m_Owner;
  EList m_List;
  std::vector<DRV_FONT::IFont*> m_Fonts;  // owned, but for those of imported pages
  std::unordered_set<const DRV_FONT::IFont*> m_Imported;  // fonts of imported pages in m_Fonts
  std::vector<DRV_FONT::IFont*> m_FormFonts;  // owned
  DRV_FONT::IFont* m_CurrentFont = nullptr;
  DRV_FONT::IFont* m_Best = nullptr;
  CUsedFontSet m_UsedFonts;
  bool m_StdFontsEnabled = true;
  bool m_FallbackAllowed = true;
  bool m_FormFontSearch = false;
};

} // namespace Tarvoni
