#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

#include "font/drv_font_metrics.h"
#include "font/drv_font_stream.h"
#include "font/drv_font_string.h"
#include "font/drv_truetype.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace DRV_FONT {
class ICMap;
struct TToUnicodeMaps;
}

namespace Tarvoni {

class CPDF;
class IObjectWriter;
struct CHostFont;

// Load types of the font-loading operations.
enum TFontLoadType : std::int32_t {
  fltSubset = 0,         // glyph records grow as text is written
  fltFullEncoding = 1,   // every code of the encoding at once (form fields)
  fltCompleteRange = 2,  // the code range is completed
  fltImportedProgram = 8 // the program of an imported font
};

// Common base of the fonts loaded from a TrueType or OpenType program for new
// text: the program reader (which later writes the subset), the program's
// bytes, the numbers of every object the font writes, the PostScript name
// and the subset tag.
class CPDFFontBase : public DRV_FONT::IFont {
 public:
  CPDFFontBase(std::int32_t handle, std::int32_t kind, CPDF* document);
  ~CPDFFontBase() override;

  // Loading (0 or a negative engine error code).
  std::int32_t LoadFromHostFont(std::int32_t loadType, const CHostFont& record, std::uint32_t style, bool embed,
                                std::int32_t codePage);
  // A font file, or a member of a collection.
  std::int32_t LoadFromFile(const char* path, std::int32_t collectionIndex, std::int32_t loadType,
                            std::uint32_t style, bool embed, std::int32_t codePage);
  // A copy of a memory buffer.
  std::int32_t LoadFromBuffer(const std::uint8_t* data, std::uint32_t size, std::int32_t collectionIndex,
                              std::int32_t loadType, std::uint32_t style, bool embed, std::int32_t codePage);
  virtual std::int32_t LoadForCodePage(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex,
                                       bool embed, std::int32_t codePage) = 0;
  // A CID font whose text is decoded by a CMap (the pair is not owned and
  // must outlive the font; cmapHandle is reported by GetCMapIndex).
  virtual std::int32_t LoadWithCMap(std::int32_t loadType, std::uint32_t dataOffset, std::int32_t collectionIndex,
                                    bool embed, DRV_FONT::TToUnicodeMaps* pair, std::int32_t cmapHandle) = 0;
  std::int32_t LoadFromHostFontWithCMap(std::int32_t loadType, const CHostFont& record, std::uint32_t style,
                                        bool embed, DRV_FONT::TToUnicodeMaps* pair, std::int32_t cmapHandle);
  std::int32_t LoadFromFileWithCMap(const char* path, std::int32_t collectionIndex, std::int32_t loadType,
                                    std::uint32_t style, bool embed, DRV_FONT::TToUnicodeMaps* pair,
                                    std::int32_t cmapHandle);

  void SetCodePageFlags() noexcept;
  // The common end of loading a program for new text: descriptor flags,
  // subset tag, what the load type asks for and the resource name. 0 or a
  // negative engine error code; throws what its steps throw. A program
  // whose name table gives no family is refused when `nameRequired`.
  std::int32_t FinishLoad(std::int32_t loadType, bool nameRequired);
  void ComputeDescriptorFlags() noexcept;
  void CreateSubsetTag() noexcept { MakeSubsetTagInto(m_SubsetTag); }
  std::int32_t SetResourceNameFromFont();
  // The resource name of a font loaded for new text (see FinishLoad).
  std::int32_t NameLoadedFont(bool nameRequired);
  // The last step of loading a font bound to a CMap: the text mode (codes
  // through the CMap, or Unicode to glyphs or codes for an identity CMap of
  // two-byte codes), descriptor flags, subset tag and resource name.
  std::int32_t FinishCMapLoad(bool identity, std::uint32_t maxCodeLength, std::int32_t loadType, bool nameRequired);
  const char* SubsetTag() const noexcept { return m_SubsetTag; }
  const DRV_FONT::CFontString& PostScriptNameText() const noexcept { return m_PostScriptName; }
  // The program reader; after the document is written its output stream
  // holds the embedded (subset) program.
  DRV_FONT::CTrueType* Reader() const noexcept { return m_Program.get(); }
  // The bytes of the program file or buffer the font was loaded from (a
  // whole collection for a member of one); null when none is held.
  const std::uint8_t* ProgramBytes(std::uint32_t& size) const noexcept {
    size = static_cast<std::uint32_t>(m_Stream.Size());
    return m_Stream.At(0);
  }

  // CBaseObject
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  // IFont
  std::uint32_t WriteGlyphIndex(DOCDRV::CStream& out, std::uint16_t glyph) override;
  std::uint32_t WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) override;
  std::uint32_t WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) override;
  void CloseFontFile() override {}
  void UseFullEncoding() override;
  std::int32_t CompleteEncoding() override;
  std::int32_t InitSpaceWidth() override;
  void SetEmbed(bool embed) override;
  bool HasNameKey(std::int32_t variant, std::uint32_t key) const override {
    return variant >= 0 && variant < 4 && m_NameKeys[variant] == key;
  }
  const char* GetBaseFontName() const override { return m_PostScriptNameA.c_str(); }
  std::uint32_t GetBaseFontNameLength() const override;
  CPDFFontDescriptor* GetFontDescriptor() const override { return nullptr; }
  const DOCDRV::CString* GetFontFilePath() const override { return m_FontFilePath.IsEmpty() ? nullptr : &m_FontFilePath; }
  // The face of a collection file the program was read from (0 for a
  // single font).
  std::int32_t GetCollectionIndex() const override { return m_CollectionIndex; }
  const char* GetDescriptorFontName() const override { return m_PostScriptNameA.c_str(); }
  std::uint32_t GetDescriptorFlags() const override { return m_DescriptorFlags; }
  const char* GetPostScriptName() const override { return m_PostScriptNameA.c_str(); }
  void* GetCMapBinding() const override { return m_CMapPair; }
  std::int32_t GetCMapID() const override;
  std::int32_t GetCMapIndex() const override { return m_EncodingCodePage == DRV_FONT::fcpExtCMap ? m_CMapHandle : -1; }
  bool HasTwoByteCodes() const override {
    return (m_Flags2 & (DRV_FONT::ffTwoByteCodes | DRV_FONT::ffCJKCodePage)) != 0;
  }
  bool IsFontFileOpen() const override { return m_Stream.IsOpen(); }
  bool IsCIDFont() const override {
    return (m_Flags2 & (DRV_FONT::ffTwoByteCodes | DRV_FONT::ffCJKCodePage | DRV_FONT::ffLegacyDoubleByte)) != 0;
  }
  // The collection the CIDFont names when written: that of the encoding
  // CMap the font is bound to, else Adobe-Identity-0.
  bool GetCIDSystemInfo(const char*& registry, const char*& ordering, std::int32_t& supplement) const override;
  bool OpenFontFile() override { return m_Stream.IsOpen(); }
  void SetEncoding(CPDFEncoding*, bool) override {}
  void ResetRenderState() override {}
  void LoadForEditing() override {}
  // Text encoded by the CMap of a CID font loaded with LoadWithCMap.
  std::int32_t WriteTextAExt(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                             std::uint32_t& characters, std::uint32_t& spaces, double wordSpacingUnits) override;
  std::int32_t WriteTextWExt(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t& length,
                             std::uint32_t& characters, std::uint32_t& spaces, double wordSpacingUnits) override;
  std::int32_t MeasureTextAExt(const char* text, std::uint32_t& length, std::uint32_t& spaces) override;
  std::int32_t MeasureTextWExt(const std::uint16_t* text, std::uint32_t& length, std::uint32_t& spaces) override;
  // Codes of content strings: a CID font reads back the codes its new text
  // wrote (two-byte glyph ids, or CMap codes when it keeps them).
  std::int32_t MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width, std::uint32_t& unicode,
                           std::uint32_t& used, std::uint32_t& characters, double charSpacing, double wordSpacing,
                           double hScale) override;
  std::int32_t MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                           std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                           double wordSpacing, double hScale) override;
  // Width of a content string: a CID font's two-byte codes are glyph ids
  // of its records, every other font's bytes index its width table.
  double GetCodeStringWidth(const std::uint8_t* codes, std::uint32_t length, double charSpacing,
                            double wordSpacing, double hScale) const override;
  // The program glyph a code of this CID font's new text shows.
  bool ProgramGlyphOfCode(const std::uint8_t* code, std::uint32_t length, std::uint16_t& glyph);
  std::int32_t FindUnsupportedCharAExt(const char* text, std::uint32_t length) override;
  std::int32_t FindUnsupportedCharWExt(const std::uint16_t* text, std::uint32_t length) override;

  // Writes the font dictionary and everything hanging on it (TrueType or
  // CFF outlines).
  void WriteFont(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff);

 protected:
  // Where a glyph of the program lands in the embedded subset; the 16-bit
  // text writers above record and write it.
  virtual std::uint16_t SubsetGlyphFor(std::uint16_t glyph) = 0;
  // The program glyph that shows a CID of CMap-encoded text: by default the
  // glyph of its Unicode value (the CMap's collection is not the program's).
  virtual std::uint16_t GlyphOfCID(std::uint32_t cid, std::uint32_t unicode);
  // One code of CMap-encoded text: its CID, its Unicode value, the glyph
  // record it uses (added on first use). units: the code's UTF-16 units or
  // bytes; returns how many were consumed (0 at the end).
  struct TExtCode {
    std::uint32_t Consumed = 0;
    std::uint32_t CID = 0;
    std::uint32_t Unicode = 0;
    std::uint16_t Glyph = 0;
    std::uint16_t Width = 0;
    bool Missing = false;
  };
  TExtCode DecodeExt(const std::uint8_t* bytes, const std::uint16_t* units, std::uint32_t count, bool record);
  // Text of a CID font bound to a CMap and not embedded keeps the CMap's codes.
  bool KeepsCMapCodes() const noexcept;
  static void MakeSubsetTagInto(char tag[8]) noexcept;
  // Copies the reader's metrics and names into the font after opening.
  void TakeReaderResults(const DRV_FONT::CFontNameList& families, const DRV_FONT::CFontNameList& fullNames,
                         const DRV_FONT::CFontString& psName);
  bool Embedded() const noexcept { return (m_Flags2 & DRV_FONT::ffEmbed) != 0; }
  bool IsPDFA1() const noexcept;
  // The reader of the program; null before loading.
  DRV_FONT::CTrueType* Program() const noexcept { return m_Program.get(); }

  // Writers of the font's objects.
  void WriteBaseFont(DOCDRV::CStream& out, const char* key, bool cff);
  void WriteWidths(DOCDRV::CStream& out);
  void WriteCIDFont(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff);
  // The encoding CMap whose collection the CIDFont names, or null (the
  // font then names Adobe-Identity-0).
  const DRV_FONT::ICMap* CollectionCMap() const noexcept;
  void WriteFontDescriptor(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff);
  void WriteToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff);
  // A font whose codes are those of a CMap loaded for embedding writes that
  // CMap (and the CMaps it uses) as CMap streams and refers to the first.
  std::int32_t NumberEmbeddedCMaps(std::int32_t next);
  void WriteEmbeddedCMaps(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteSimpleToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteCIDToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff);
  void WriteCIDSet(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteCIDToGIDMap(IObjectWriter& pdf, DOCDRV::CStream& out);
  virtual void PrepareFontFile();
  // A subset that cannot be written costs the font its embedded program,
  // not the document: the code goes to the error log and the font is
  // written without a font file.
  void DiscardProgram(const DOCDRV::CDrvException& failure);
  virtual void WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff);
  // The /CharSet of a CFF program's descriptor: "/name" for every glyph of
  // the written subset but .notdef. Programs with TrueType outlines have
  // none (the descriptor never asks them).
  virtual void WriteCharSet(DOCDRV::CStream& names);
  void WriteDataStream(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, const char* keys,
                       const std::uint8_t* data, std::uint32_t size);

  std::uint32_t m_NameKeys[4] = {};
  DRV_FONT::CFontString m_BaseFontName;  // set on the first write
  DOCDRV::CString m_FontFilePath;
  std::int32_t m_CollectionIndex = 0;
  DRV_FONT::CFontStream m_Stream;        // the program's bytes
  DRV_FONT::TToUnicodeMaps* m_CMapPair = nullptr;  // not owned
  std::int32_t m_CMapHandle = -1;
  std::int32_t m_CIDSetRef = 0, m_CIDToGIDMapRef = 0, m_CIDFontRef = 0, m_DescriptorRef = 0, m_EncodingRef = 0,
               m_FontFileRef = 0, m_ToUnicodeRef = 0;
  std::vector<std::int32_t> m_CMapRefs;  // the CMap streams, in the order of the CMap's chain
  std::unique_ptr<DRV_FONT::CTrueType> m_Program;
  DRV_FONT::IGlyphManager* m_GlyphSlot = nullptr;  // where the reader puts the glyph map
  DRV_FONT::TFontMetrics m_ReaderMetrics;
  std::uint32_t m_DescriptorFlags = 0;
  CPDF* m_Document;
  DRV_FONT::CFontString m_PostScriptName;
  std::string m_PostScriptNameA;
  char m_SubsetTag[8] = {};
  bool m_NameAsImported = false;  // the name is written as an imported font gave it, without a tag of its own
  std::uint32_t m_RequestedStyle = DRV_FONT::fsRegular;
  // By 8-bit code, the text an imported font's ToUnicode map gives a code
  // when it is not the character of the code's encoding (empty: none); the
  // simple ToUnicode map writes it in place of the code's character.
  std::vector<std::u16string> m_KeptText;
  bool m_ProgramDiscarded = false;  // the subset failed: no font file
};

} // namespace Tarvoni
