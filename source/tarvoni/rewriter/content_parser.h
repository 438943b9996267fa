#pragma once

// The checking content parser: reads all content streams of a page, form,
// pattern or glyph procedure as one operator sequence, checks every
// operator and its operands, logs each defect to the document's error log
// (source "pdf_content_parser"), repairs or drops what is wrong, keeps the
// graphics state, and appends what survives to an operation list. Setting
// operators are marked pending and recorded only before an operator that
// depends on them, so repeated or overridden settings give one record.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/rewriter/content_gstate.h"
#include "tarvoni/rewriter/content_op_list.h"
#include "tarvoni/rewriter/content_rewriter.h"

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

// Whether a space found under "/DefaultRGB", "/DefaultCMYK" or
// "/DefaultGray" stands in for its device family: only a space of the
// family's component count that is no device, pattern or indexed space.
bool StandsInForDeviceSpace(const char* defaultName, const TContentColorSpace& space) noexcept;

struct TInlineDict;
class CContentColorTarget;

class CPDFContentParser {
 public:
  static constexpr int kMaxOperands = 32;
  static constexpr int kMaxMarkedContent = 128;
  // Option bits: hidden optional content is removed; PostScript XObjects
  // are not drawn (conversions that delete them).
  static constexpr std::uint8_t kRemoveOptionalContent = 2;
  static constexpr std::uint8_t kDeletePostScript = 4;
  // Inline images compressed with LZW are stored anew with Flate (the
  // archive formats allow no LZW); one that cannot be decoded ends the run.
  static constexpr std::uint8_t kRecodeLZWImages = 8;

  enum : std::uint32_t {
    pfError = 0x1,
    pfInArray = 0x2,
    pfInText = 0x4,
    pfUncoloured = 0x8,
    pfArrayClosed = 0x10,
    pfHaveMCID = 0x20,
    pfPathOpen = 0x40,
    pfTextDrawn = 0x80,
    pfNameGrown = 0x100,
    pfExtGState = 0x200,
    pfCharSpacing = 0x400,
    pfFillColor = 0x800,
    pfFillSpace = 0x1000,
    pfFillPattern = 0x2000,
    pfFont = 0x4000,
    pfLineCap = 0x8000,
    pfDash = 0x10000,
    pfLineJoin = 0x20000,
    pfMiterLimit = 0x40000,
    pfLineWidth = 0x80000,
    pfMovePending = 0x100000,
    pfStrokeColor = 0x400000,
    pfStrokeSpace = 0x800000,
    pfStrokePattern = 0x1000000,
    pfTextRender = 0x2000000,
    pfHorzScaling = 0x4000000,
    pfWordSpacing = 0x8000000,
    pfSubpathClosed = 0x10000000,
    // What Q keeps: every pending setting falls back to the state recorded before q.
    pfKeptByRestore = 0xE03001FF,
    pfInheritedSettings = pfCharSpacing | pfFillColor | pfFillSpace | pfFont | pfLineCap | pfDash |
                          pfLineJoin | pfMiterLimit | pfLineWidth | pfStrokeColor | pfStrokeSpace | pfTextRender |
                          pfHorzScaling | pfWordSpacing,
    pfTextGroup = pfExtGState | pfFont | pfTextRender | pfHorzScaling | pfCharSpacing | pfWordSpacing,
    pfFillGroup = pfFillSpace | pfFillColor | pfFillPattern,
    pfStrokeGroup = pfStrokeSpace | pfStrokeColor | pfStrokePattern | pfLineCap | pfLineJoin | pfMiterLimit |
                    pfLineWidth | pfDash,
  };

  // resources may be null (content without resources). cancel: scanning
  // stops when it becomes non-zero (may be null).
  CPDFContentParser(DOCDRV::CErrLog* log, const volatile std::int32_t* cancel, std::uint8_t options,
                    ContentOpList& list, std::shared_ptr<IContentResources> resources, TContentPieces pieces);
  ~CPDFContentParser();
  CPDFContentParser(const CPDFContentParser&) = delete;
  CPDFContentParser& operator=(const CPDFContentParser&) = delete;

  // Scans all content: 0 at the end, 2 when cancelled, or a negative
  // engine error code.
  std::int32_t ReadToken();

  // Colours are recorded converted to this target's device family (null:
  // as they are); the target must outlive the parser.
  void SetColorTarget(const CContentColorTarget* target) noexcept { m_ColorTarget = target; }

  // The content is drawn inside other content (a form XObject or a glyph
  // procedure) and inherits its graphics state: no setting is dropped as
  // equal to the initial state. Called before ReadToken.
  void InheritState() noexcept;

  std::uint32_t Flags = 0;
  float Type3Width = 0.0f;
  std::int32_t MaxMCID = -1;
  const ContentGState& GState() const noexcept { return m_GState; }
  // Forms drawn by the content (their identities, each once), for the
  // nested re-writer.
  const std::vector<TNestedContent>& Forms() const noexcept { return m_Forms; }
  // Type 3 glyphs shown, by font (each font once), for the re-writer of
  // glyph procedures.
  const std::vector<TType3Use>& Type3Glyphs() const noexcept { return m_Type3Glyphs; }
  // Graphics states whose font the content now selects with Tf (each once).
  const std::vector<std::string>& StateFonts() const noexcept { return m_StateFonts; }

 private:
  // ---- reporting and operands
  // Logs a defect of the content and marks the content repaired.
  void Report(int line, const char* message, bool withOffset = true);
  // Logs what the content does without counting it as a repair.
  void Note(int line, const char* message, bool withOffset = true);
  void DiscardOperands() noexcept;
  bool CheckOperandCount(int count);
  bool CheckRange(float value, float min, float max);
  bool CheckIntRange(float value, int min, int max, int& out);
  bool CheckName();
  void EmptyOperands() noexcept { m_OperandCount = 0; }

  // ---- streams and bytes
  bool NextStream();
  bool AtEnd() const noexcept { return m_Cur >= m_End; }
  // The byte at the cursor, opening the next stream at the end of this one;
  // throws "undefined operators" when none is left.
  std::uint8_t PeekContinued();
  // Whether a stream after this one holds more than white space.
  bool ContentLeft() const noexcept;
  // An operator that a stream end splits (the token at the cursor reaches
  // the end) is read as one, as if the streams were joined, where the next
  // stream completes it: the part before the seam is moved in front of the
  // next stream, which becomes the current one.
  void JoinSplitOperator();
  void SkipSpaces() noexcept;
  void SkipSpacesAndComments() noexcept;
  void SkipName() noexcept;
  static bool IsWhite(std::uint8_t c) noexcept { return c <= 32; }
  static bool IsDelimiter(std::uint8_t c) noexcept;
  bool NextIsDelimiterOrEnd() const noexcept { return AtEnd() || IsDelimiter(*m_Cur); }

  // ---- tokens
  // One number token at the cursor; false (reported) when the token is
  // no number.
  bool ReadNumber(float& out);
  void ReadNumbers();
  bool ReadNameInto(std::vector<char>& buf);
  void ReadNames();
  void ReadString();
  void SkipString();
  void ReadTextString();
  void ReadAngleBracket();
  // The properties dictionary of BDC or DP, collected as text in the carry
  // buffer, also over stream ends.
  void ReadInlineDict();
  // The integer after /MCID at the cursor; false when none is there.
  bool ReadMCID();
  // Passes over an array of an inline dictionary (cursor on its '['): its
  // strings, comments and nested dictionaries. False when the content ends
  // inside it.
  bool SkipInlineArray();
  // At a stream end inside an inline dictionary: carries the text read and
  // goes on in the next stream. False when none is left (reported).
  bool ContinueInlineDict(bool report);
  void SkipInlineComment();
  void CarryText(const std::uint8_t* from, const std::uint8_t* to);
  void SkipStringOperands();
  void AddGlyphRun(float adjust, bool withBytes);
  // The advance of a run's bytes with the current font and spacing.
  void MeasureRun(GlyphRun& run) const;
  void SkipUnknownOperator(const char* message = nullptr);
  void Dispatch();

  // ---- graphics state and flushes
  // Whether a setting takes effect: it changed the value, or the value it
  // set was inherited (the bit is then cleared: the value is now known).
  bool Takes(bool changed, std::uint32_t bit) noexcept;
  void FlushExtGState();
  void FlushFillState();
  void FlushStrokeState();
  void FlushTextState();
  void FlushForText();
  void RecordExtGState();
  void AddSetColor(bool stroke);
  void AddSetColorSpace(bool stroke);
  void AddSetPattern(bool stroke);
  void AddSetDash();
  void AddSetFont();
  void AddIntOp(std::uint8_t kind, std::int32_t value);
  void AddFloatOp(std::uint8_t kind, float value);

  // ---- handlers
  void OpLineWidth();
  void OpLineParam(bool join);
  void OpM();
  void OpGs();
  void OpDeviceColor(int family, bool stroke);
  void OpColorSpace(bool stroke);
  void OpSetColor(bool stroke, bool named);
  void OpSh();
  void OpSave();
  void OpC(bool upper);
  void OpG(bool stroke);
  void OpK(bool stroke);
  void OpR(bool lower);
  void OpS(bool upper);
  void OpT();
  void OpFlatness();
  // resetsColour: the space was set by cs or CS, which set the initial
  // colour also when the space stays the same.
  void SetColorSpace(bool stroke, std::int32_t kind, std::int32_t count, const char* name,
                     IPDFColorSpace* space = nullptr, bool resetsColour = false);
  // The resources' default spaces, which device colours stand for.
  void ReadDefaultSpaces();
  bool ConvertsColor(bool stroke);
  bool ConvertsPatternColor(bool stroke);
  // Whether the colour's space can be converted to the target with the
  // current intent: prepared once per space and intent; a preparation
  // that fails is reported (a fatal one thrown), and the space keeps its
  // colours.
  bool ConversionPrepared(const ContentColor& color);
  // Reports an engine error by its message text, without an offset.
  void ReportCode(int line, std::int32_t code);
  void SetComponents(bool stroke, int count);

  // paths
  void AppendPath(std::uint8_t code, int floats);
  void OpPathSegment(std::uint8_t code, int operands, int length);
  void OpMoveTo();
  void OpRect();
  void Paint(std::int32_t paint);
  void OpPaintLetter(std::uint8_t letter);
  void OpClip();
  void OpB();
  void CheckContentEnd();

  // save/restore, marked content, glyph metrics
  void RestoreGState(bool fromContent = true);
  int CheckSaveRestoreGroup(std::int32_t index);
  void BeginMarkedContent(bool optional);
  MarkedContentRecord* AddMarkedContentOp(std::int32_t type, std::int32_t value, bool props);
  void EndMarkedContent();
  void AddMarkPoint();
  void ParseE();
  void ConcatMatrix();
  void SetIntent();
  void ParseD();
  void SetDash();

  // text
  void OpBT();
  void OpTextState(std::uint8_t second);
  void OpTf();
  void OpTm();
  void OpTd(bool setLeading);
  void NextLine();
  void OpTj();
  void OpTJ();
  void OpDoubleQuote();
  void ShowRuns();
  void AddShowText();
  float FontScale() const noexcept;

  // XObjects and inline images
  void OpD();
  void OpDo();
  // Forms, transparency groups and soft masks: a form drawn by Do is
  // recorded with its placement (kind 9, or 10 with a transparency group);
  // the group of a soft mask is the same record kept in the pool.
  void DrawFormOp(const std::string& name, const TNestedContent& form, bool visible);
  void FillFormRecord(FormRecord& r, const TNestedContent& form, bool visible) const;
  // The soft mask of a graphics state, or null (logged) when it cannot be used.
  const SoftMaskRecord* SoftMaskOf(const TContentExtGState& gs);
  void OpBI();
  // The size of the samples in bytes (0 when it cannot be checked) and the
  // samples per pixel; ok false when the image is dropped.
  std::uint64_t InlineImageSize(TInlineDict& dict, bool& ok, std::int32_t& samples);
  // Where the EI after the data is looked for: behind plain samples (the
  // first E and I, whatever follows), behind what the filters read (an EI
  // token), or from the start of data of unknown length (an EI token after
  // white space).
  enum class TImageEnd { AfterSamples, AfterFilters, Unknown };
  const std::uint8_t* FindInlineImageEnd(const std::uint8_t* data, const std::uint8_t* from, TImageEnd rule) const;
  std::string InlineSpaceResourceName(const TInlineDict& dict);
  bool InlineFiltersKnown(const TInlineDict& dict);
  // Checks an inline indexed space; a short lookup table is noted in dict.
  bool InlineIndexedIntact(TInlineDict& dict);
  static bool LookupLength(const std::uint8_t* p, const std::uint8_t* end, std::size_t& length);
  // decoded receives the samples when the filters were undone.
  bool InlineImageIntact(const TInlineDict& dict, std::uint64_t expected, std::int32_t samples,
                         const std::uint8_t* data, std::uint32_t& consumed,
                         std::vector<std::uint8_t>* decoded);
  bool ConvertInlineImage(const TInlineDict& dict, std::uint64_t expected, const std::vector<std::uint8_t>& samples,
                          std::string& out);

  DOCDRV::CErrLog* m_Log;
  const CContentColorTarget* m_ColorTarget = nullptr;
  std::map<std::pair<const void*, std::int32_t>, bool> m_PreparedSpaces;  // by space and intent
  const volatile std::int32_t* m_Cancel;
  std::uint8_t m_Options;
  ContentOpList& m_List;
  std::shared_ptr<IContentResources> m_Resources;
  TContentPieces m_Pieces;
  std::size_t m_NextPiece = 0;
  const std::uint8_t* m_Start = nullptr;
  const std::uint8_t* m_Cur = nullptr;
  const std::uint8_t* m_End = nullptr;

  ContentGState m_GState;
  std::vector<ContentGState> m_GStateStack;
  std::int32_t m_CompatDepth = 0;
  std::vector<char> m_Name, m_Name2, m_Carry;
  const std::uint8_t* m_CarryStart = nullptr;  // start of the text not yet carried
  std::vector<std::uint8_t> m_Str;
  float m_Operands[kMaxOperands] = {};
  int m_OperandCount = 0;
  std::vector<float> m_PathPoints;
  std::vector<std::uint8_t> m_PathOps;
  float m_CurrentPoint[2] = {0, 0};
  double m_TextMatrix[6] = {1, 0, 0, 1, 0, 0};
  GlyphRun* m_RunsHead = nullptr;
  GlyphRun* m_RunsTail = nullptr;
  std::int32_t m_LastSaveIndex = -1;
  std::int32_t m_SaveCount = 0;
  std::int32_t m_SkippedBMC = 0;
  struct MCEntry {
    std::int32_t OpIndex;
    MarkedContentRecord* BeginRecord;
    std::int32_t VisFlags;
    bool WasVisible;
  };
  MCEntry m_MCStack[kMaxMarkedContent] = {};
  std::int32_t m_MCDepth = -1;
  bool m_Visible = true;
  std::vector<TNestedContent> m_Forms;
  std::vector<TType3Use> m_Type3Glyphs;
  std::vector<std::string> m_StateFonts;
  // The default colour spaces by device kind (RGB, CMYK, gray): the
  // space's object when the resources keep one, and the mark recorded.
  struct TDefaultSpace {
    IPDFColorSpace* Space = nullptr;
    std::int32_t Mark = 0;
  };
  TDefaultSpace m_Defaults[3];
  bool m_DefaultsRead = false;
  // Notes the glyphs of a Type 3 text; a byte without glyph procedure is
  // reported.
  void ExpandType3Text();
};

} // namespace Tarvoni
