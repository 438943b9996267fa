#pragma once

// The font import of an opened document: turns the font dictionaries the
// pages name into font objects that decode and measure the pages' text.
// Dispatches by /Subtype (Type 0, Type 3, simple fonts), reads and repairs
// widths, encodings, descriptors, embedded CMaps and ToUnicode streams,
// and logs every repair and every font it cannot use in the import file's
// message log. A font is imported once per object number.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {

class CCMapFileList;
class CPDFEncoding;
class CPDFFile;
class CPDFFontDescriptor;
class CPDFFontFile;

class CPDFFontImporter {
 public:
  // Font subtypes by their index in the dispatch table.
  enum TFontSubtype : std::int32_t { fsuMMType1 = 0, fsuTrueType = 1, fsuType0 = 2, fsuType1 = 3, fsuType3 = 4 };
  // Deepest chain of /UseCMap streams followed.
  static constexpr int kMaxCMapChain = 16;
  // Widths of two fonts that differ by less than this many units are equal.
  static constexpr float kWidthTolerance = 3.0f;

  CPDFFontImporter(CPDFFile& file, CCMapFileList* cmaps);
  ~CPDFFontImporter();
  CPDFFontImporter(const CPDFFontImporter&) = delete;
  CPDFFontImporter& operator=(const CPDFFontImporter&) = delete;

  // The font of a font dictionary (or a reference to one); null when the
  // value is no usable font (the reason is logged).
  DRV_FONT::IFont* ImportFont(CPDFParsedObj* node);
  // The font a resource dictionary lists under a name (with slash).
  DRV_FONT::IFont* ImportFontResource(CPDFParsedObj* resources, const char* name);
  // Whether the value is a Type 0 font dictionary whose import gave no
  // font (no descendant font it could use, or damage): a page does without
  // such a font rather than keep a font no reader can draw with.
  bool IsDroppedComposite(CPDFParsedObj* node);

  // Index of a /Subtype name in the dispatch table, -1 when not there.
  static std::int32_t SubtypeCode(const char* name) noexcept;

  // The bounding box that replaced the implausible one of the font
  // descriptor object, null when the object kept its own.
  const float* RepairedFontBox(std::uint32_t objNum) const;

 private:
  DRV_FONT::IFont* ImportSimpleFont(CPDFParsedDict* dict, std::int32_t subtype, std::int64_t objNum);
  // An imported simple font with the record's descriptor and widths (and
  // of the same kind as `made`), or null.
  DRV_FONT::IFont* FontSharingDescriptor(const TSimpleFontRecord& record, const CPDFAnsiFontBase& made) const;
  // Under the duplicate check: an imported simple font with the record's
  // embedded program (the same stream object), encoding and widths, or null.
  DRV_FONT::IFont* FontOfSameProgram(const TSimpleFontRecord& record, const CPDFAnsiFontBase& made) const;
  // Whether `other` (of the kind of `made`) draws and extracts the record's
  // codes alike.
  static bool DrawsRecordAlike(const CPDFAnsiFontBase& other, const TSimpleFontRecord& record,
                               const CPDFAnsiFontBase& made);
  // Whether the program's data is TrueType data.
  bool HoldsTrueTypeData(const CPDFFontFile* file) const;
  DRV_FONT::IFont* ImportType3Font(CPDFParsedDict* dict, std::int64_t objNum);
  DRV_FONT::IFont* ImportType0Font(CPDFParsedDict* dict, std::int64_t objNum);
  CPDFCIDFontBase* ImportCIDFont(CPDFParsedObj* descendants, std::int64_t objNum);
  // The /CIDToGIDMap stream of a CIDFontType2 font into its glyph map.
  void ImportCIDToGIDMap(CPDFParsedObj* node, CPDFCIDFontBase& font, std::int64_t objNum);
  void ImportCIDWidths(CPDFParsedObj* node, std::vector<TCIDWidthEntry>& list, bool vertical, std::int64_t objNum);
  CPDFEncoding* ImportEncoding(CPDFParsedObj* node, std::int64_t objNum);
  void ImportDifferences(CPDFParsedObj* node, CPDFEncoding& encoding, std::int64_t objNum);
  // `repairBox`: a box too small for the glyphs of a text font is replaced
  // (not for Type 3 fonts, whose glyphs may be of any size).
  CPDFFontDescriptor* ImportFontDescriptor(CPDFParsedObj* node, std::int64_t objNum, bool repairBox);
  CPDFFontFile* ImportFontFile(CPDFParsedObj* node, std::int32_t kind, std::int64_t objNum);
  CPDFCMap* ImportCMap(CPDFParsedObj* node, int depth, std::int64_t objNum);
  void ImportCIDSystemInfo(CPDFParsedObj* node, TCIDSystemInfo& info);
  // The decoded data of a stream; null when it cannot be read (logged).
  const std::vector<std::uint8_t>* ImportStreamData(CPDFParsedObj* node, std::int64_t objNum);
  // FirstChar/LastChar repair shared by simple and Type 3 fonts.
  void RepairCharRange(std::uint16_t& first, std::uint16_t& last, const char* message, std::int64_t objNum);
  // Fills the widths of a font that names one of the standard fonts
  // without giving widths.
  void ApplyStandardWidths(TSimpleFontRecord& record, std::int32_t stdIndex);

  // Typed readers that never throw for damaged values (memory exhaustion
  // still raises).
  CPDFParsedObj* Resolve(CPDFParsedObj* node);
  CPDFParsedDict* Dict(CPDFParsedObj* node);
  const char* NameText(CPDFParsedObj* node);
  void StringBytes(CPDFParsedObj* node, DOCDRV::CString& out);
  bool Number(CPDFParsedObj* node, float& value);
  void Warn(int line, const char* message, std::int64_t objNum);
  // A repair of the font resource import itself (the font dictionary, its
  // character range and base font), logged as that import's.
  void WarnOwn(int line, const char* message, std::int64_t objNum);

  CPDFFile& m_File;
  CCMapFileList* m_CMapFiles;
  std::vector<std::unique_ptr<DRV_FONT::IFont>> m_Fonts;
  std::vector<std::unique_ptr<CPDFCIDFontBase>> m_CIDFonts;
  std::vector<std::unique_ptr<CPDFFontDescriptor>> m_Descriptors;
  std::vector<std::unique_ptr<CPDFFontFile>> m_FontFiles;
  std::vector<std::unique_ptr<CPDFEncoding>> m_Encodings;
  std::vector<std::unique_ptr<CPDFCMap>> m_CMaps;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_StreamData;
  // Imported objects by object number, so that shared objects are one.
  std::unordered_map<std::uint32_t, DRV_FONT::IFont*> m_FontsByObj;
  // Font dictionaries written in place (inside /Font, not by reference) by
  // their parsed node, which lives as long as the file: content that
  // selects such a font again and again gets one font.
  std::unordered_map<const CPDFParsedObj*, DRV_FONT::IFont*> m_FontsByNode;
  std::unordered_map<std::uint32_t, CPDFCIDFontBase*> m_CIDFontsByObj;
  std::unordered_map<std::uint32_t, CPDFFontDescriptor*> m_DescriptorsByObj;
  std::unordered_set<std::uint32_t> m_RepairedBoxes;  // descriptor objects
  std::unordered_map<std::uint32_t, CPDFEncoding*> m_EncodingsByObj;
  std::unordered_map<std::uint32_t, CPDFCMap*> m_CMapsByObj;
  std::unordered_map<std::uint32_t, const std::vector<std::uint8_t>*> m_StreamsByObj;
  // What each font file's dictionary said of its program (the key it stood
  // under, its /Subtype) and the first bytes of the program, before the
  // data was looked at: the class of a descendant font follows them.
  struct TDeclaredProgram {
    std::int32_t Kind = 0;
    std::int32_t Subtype = 9;
    std::uint8_t Tag[4] = {0, 0, 0, 0};
  };
  std::unordered_map<const CPDFFontFile*, TDeclaredProgram> m_DeclaredPrograms;
  // The stream object each font file was read from.
  std::unordered_map<const CPDFFontFile*, std::uint32_t> m_FontFileObjects;
  // The font-file subtype a descendant font reports for its program.
  std::int32_t DescendantProgramSubtype(bool cidFontType2, const CPDFFontFile* file) const;
  std::unordered_map<std::uint32_t, bool> m_Failed;  // objects found unusable once
  std::unordered_set<const CPDFParsedObj*> m_DroppedComposites;  // Type 0 dictionaries that gave no font
};

} // namespace Tarvoni
