#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_font_string.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/fonts/pdf_font_kinds.h"
#include "tarvoni/fonts/pdf_font_records.h"
#include "tarvoni/fonts/pdf_system_fonts.h"

namespace Tarvoni {

// Flags the extended font enumeration hands to its callback: how the file
// path is given (UTF-8 or UTF-16) and what the font's licence allows.
enum TEnumFontFlags : std::uint32_t { efpAnsiPath = 0, efpUnicodePath = 1, efpEmbeddable = 2, efpEditable = 4 };

// One name of a host font with its four lookup keys (exact, spaces skipped,
// case folded, both).
struct THostFontName {
  DRV_FONT::CFontString Text;
  std::uint32_t Keys[4];
};

// The names of a font in all languages found: the first name added is the
// primary one, later names are inserted right behind it; equal names are
// kept once.
class CHostNameSet {
 public:
  void AddName(const DRV_FONT::CFontString& name);
  bool ContainsKey(std::int32_t kind, std::uint32_t key) const noexcept;
  // Some name of this set and some name of the other have equal keys.
  bool SharesKey(const CHostNameSet& other, std::int32_t kind) const noexcept;
  bool IsEmpty() const noexcept { return m_Names.empty(); }
  std::size_t Count() const noexcept { return m_Names.size(); }
  const THostFontName& operator[](std::size_t i) const noexcept { return m_Names[i]; }
  // UTF-16 primary name, terminated; null when there is none.
  const std::uint16_t* PrimaryW() const noexcept;
  void Clear() noexcept { m_Names.clear(); }

 private:
  std::vector<THostFontName> m_Names;
};

// The character collection of a CID-keyed CFF font.
struct THostCIDInfo {
  std::string Ordering;
  std::string Registry;
  std::uint32_t CollectionKey{0};
  std::int32_t Supplement{0};
};

// One font face found in a font folder.
struct CHostFont {
  CHostFont() = default;
  CHostFont(const CHostFont&) = delete;
  CHostFont& operator=(const CHostFont&) = delete;
  ~CHostFont();

  CHostNameSet FamilyNames;
  std::int32_t BaseType{fbtTrueType};
  std::unique_ptr<THostCIDInfo> CIDInfo;
  std::uint32_t PostScriptKeys[4] = {};
  std::uint32_t DataOffset{0};  // for a collection member the collection's offset
  std::string FilePath;         // 8-bit (UTF-8) path
  std::uint32_t FileSize{0};
  std::int32_t FileType{-1};    // 0 TrueType, 1 collection member, 2 OpenType, 4 Type 1
  CHostNameSet FullNames;
  std::uint32_t Index{0};       // member of a collection
  std::uint8_t FixedPitch{0};
  // sfnt fonts: 1 embedding not allowed, 2 preview and print only. Type 1:
  // the length of the clear-text part.
  std::uint32_t Embedding{0};
  std::uint32_t Length2{0};
  std::unique_ptr<CHostFont> Next;  // next face of the same family
  DRV_FONT::CFontString PostScriptName;
  std::string PostScriptNameA;  // 8-bit form (characters above 255 as '?')
  std::uint32_t Style{0};
  std::uint32_t UnicodeRange[4] = {};
};

// The faces of one font kind: family heads, each with its chain of further
// faces.
struct CHostFontFamilies {
  std::vector<std::unique_ptr<CHostFont>> Heads;
  std::uint32_t ChainedCount{0};
  std::uint32_t FontCount() const noexcept { return static_cast<std::uint32_t>(Heads.size()) + ChainedCount; }
};

// The fonts of the folders the caller registers, read once per file and
// filed by kind and family; with the CMap file catalogue in front.
class CHostFontList : public CCMapFileList {
 public:
  CHostFontList() = default;
  ~CHostFontList() override = default;

  // Registers a folder (or one font file) and its font files; the files are
  // read by ScanFiles. Throws engine errors.
  void AddSearchPath(const char* path, bool recursive);
  void AddSearchPathW(const std::uint16_t* path, bool recursive);
  // Reads every registered file and files its fonts. While an enumeration
  // is calling back, the files stay registered for the next scan: the lists
  // being walked do not change under it.
  void ScanFiles();
  // Number of fonts in the lists the search order names, summed per byte of
  // the order (a list named twice counts twice).
  std::uint32_t FontCount(std::uint32_t searchOrder) const noexcept;
  std::int32_t EnumHostFonts(const void* data, std::uint32_t searchOrder, TEnumFontProc callback);
  std::int32_t EnumHostFontsEx(const void* data, std::uint32_t searchOrder, TEnumFontProcEx callback);
  // Fills the record of the font a handle names; returns the next handle,
  // 0 after the last. Throws engine errors.
  std::int32_t GetSysFontInfo(std::int32_t handle, std::uint32_t searchOrder, TSysFontInfo* info);
  // Forgets the search paths, the fonts and the pending files (not the CMaps).
  // Asked from an enumeration callback, it ends the enumeration; the fonts
  // being walked are removed once the callback has returned.
  void Clear() noexcept;
  // The font kinds' lists.
  CHostFontFamilies& List(std::int32_t kind) noexcept;
  const CHostFontFamilies& List(std::int32_t kind) const noexcept;
  std::uint32_t SearchPathCount() const noexcept { return static_cast<std::uint32_t>(m_SearchPaths.size()); }
  // The registered folders (each ending in a slash), in the order of
  // registration.
  const std::vector<std::string>& SearchPaths() const noexcept { return m_SearchPaths; }
  std::uint32_t PendingFileCount() const noexcept { return static_cast<std::uint32_t>(m_Files.size()); }

  bool GetUseSystemFonts() const noexcept { return m_UseSystemFonts; }
  void SetUseSystemFonts(bool value) noexcept { m_UseSystemFonts = value; }
  // Puts the list in use for fonts installed on the system when those are
  // allowed (GetUseSystemFonts); whether it is in use.
  bool EnsureEnabled() noexcept {
    if (m_UseSystemFonts) m_InUse = true;
    return m_InUse;
  }
  bool InUse() const noexcept { return m_InUse && m_UseSystemFonts; }
  // While the list is in use: reads the installed font fontconfig gives for
  // a request into the lists (each file once) and returns the family
  // fontconfig found; empty when the list is not in use or nothing fits.
  // Throws engine errors of reading.
  std::string AddInstalledFont(const TSystemFontRequest& request);

  // This platform has no font folder of its own: the buffer gets the empty
  // text and nothing is found.
  static std::uint32_t FindSystemFontFile(std::int32_t folder, const char* fileName, std::uint16_t* path);

  // --- matching of host records
  // mode 0: family names of the heads; 2: full names; else PostScript keys.
  static CHostFont* FindHostFamily(const CHostFontFamilies& list, std::int32_t kind, std::uint32_t key,
                                   std::int32_t mode) noexcept;
  static bool RecordStyleOK(const CHostFont& record, std::uint32_t style, std::uint32_t weight,
                            bool& inexact) noexcept;
  static CHostFont* SelectFamilyRecord(CHostFont* head, std::uint32_t style, std::uint32_t weight,
                                       bool& inexact) noexcept;
  static CHostFont* SelectFamilyRecordForRanges(CHostFont* head, std::uint32_t style, std::uint32_t weight,
                                                const std::uint32_t masks[4], bool& inexact) noexcept;

  // --- reading one font file; exposed for tests and the fuzz target
  // Reads the fonts of an sfnt file or collection into the lists.
  void ReadFontFile(std::FILE* file, const std::string& path, std::uint32_t fileSize);
  // Reads the clear text of a Type 1 program (PFA, PFB or binary) into the
  // Type 1 list; damaged files are skipped.
  void ReadType1File(const std::string& path, std::uint32_t fileSize);

 private:
  struct TFileEntry {
    std::uint32_t NameKey;
    std::int32_t Type;  // 0 ttf, 1 ttc, 2 otf, 3 tte, 4 pfb, 5 pfa, 9 found by content
    std::string Path;
  };

  void RegisterFile(const std::string& path, std::int32_t type);
  void ScanFolder(std::string folder, bool recursive);
  void ReadSfnt(std::FILE* file, const std::string& path, std::uint32_t offset, std::uint32_t fileSize);
  void ReadTableDirectory(std::FILE* file);
  void ReadNameTable(std::FILE* file, std::uint32_t offset, std::uint32_t length);
  // The character collection of a CID-keyed CFF table, into CIDInfo.
  void ReadCIDInfo(std::FILE* file, std::uint32_t offset, std::uint32_t length);
  void ReadStyle(std::FILE* file, std::uint32_t os2Offset, std::uint32_t os2Length, std::uint32_t headOffset,
                 std::uint32_t headLength);
  void FileCurrent();
  std::uint8_t* Buffer(std::size_t size);
  void ClearLists() noexcept;
  // Calls `visit` for each font of the lists the order names (each list
  // once) with its head's family name, until it returns true or a clear is
  // asked; the number of calls.
  std::int32_t Enumerate(std::uint32_t searchOrder,
                         const std::function<bool(const CHostFont&, const std::uint16_t*)>& visit);

  std::vector<std::uint8_t> m_ReadBuffer;
  std::vector<TFileEntry> m_Files;
  std::vector<std::string> m_SearchPaths;
  std::unique_ptr<CHostFont> m_Current;
  CHostFontFamilies m_Lists[3];  // by font kind: TrueType, Type 1, OpenType
  bool m_UseSystemFonts{true};
  bool m_InUse{false};
  std::uint32_t m_Enumerating{0};  // enumerations calling back now
  bool m_ClearPending{false};      // Clear asked from a callback
  std::vector<std::string> m_InstalledFiles;  // read through AddInstalledFont
};

// Two style words match exactly when they agree outside the bold request,
// most width-class bits and bit 0x2000.
inline bool StylesMatchExactly(std::uint32_t a, std::uint32_t b) noexcept {
  return (a & ~0x2D02u) == (b & ~0x2D02u);
}

} // namespace Tarvoni
