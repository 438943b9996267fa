#pragma once

// Page and template content: the content writer, text objects, colour
// values and colour spaces. Builds on the object model (resources,
// templates); the engine object drives it.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/content/pdf_text_object.h"

namespace DOCDRV {
class CBaseResource;
class CStream;
}

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDFResources;
class IPDFColorSpace;

// The text settings a save level keeps. The engine holds them itself and
// hands them to the writer's state before a save or restore; a restore
// gives back the ones saved with the level. The writer writes nothing
// from them.
struct TTextGState {
  DRV_FONT::IFont* Font = nullptr;  // the current font, none before one is chosen
  double FontSize = 0;              // the size the font had at the save
  double CharSpacing = 0;
  double WordSpacing = 0;
  double HorzScaling = 100;
  double TextRise = 0;
  std::int32_t RenderMode = 0;
  std::int32_t FontOrigin = 0;  // follows the page coordinates: restored only with them
  // Bold and italic emulated for the font (the style it lacks).
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
};

// The graphics state the drawing operations ask for. The content writer
// compares it with what the stream already establishes and writes only the
// operators of values that differ.
struct TDrawState {
  double UserMatrix[6] = {1, 0, 0, 1, 0, 0};
  double LineWidth = 1.0;  // unscaled
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double MiterLimit = 10.0;
  std::vector<float> Dash;  // already scaled; empty: solid
  std::int32_t DashPhase = 0;
  std::int32_t DrawDirection = 0;  // 0 counter-clockwise, 1 clockwise
  std::int32_t PageCoords = 0;     // 0 bottom-up, 1 top-down
  TColorValue Fill;
  TColorValue Stroke;
  // A pattern replaces the colour while it is set. An uncoloured tiling
  // pattern paints in the base space of its pattern colour space with the
  // packed colour beside it; coloured patterns have no space.
  DOCDRV::CBaseResource* FillPattern = nullptr;
  std::uint32_t FillPatternColor = 0;
  IPDFColorSpace* FillPatternSpace = nullptr;
  DOCDRV::CBaseResource* StrokePattern = nullptr;
  std::uint32_t StrokePatternColor = 0;
  IPDFColorSpace* StrokePatternSpace = nullptr;
  // The current extended graphics state (its "gs" is written when it is set).
  DOCDRV::CBaseResource* ExtGState = nullptr;
  TTextGState Text;
};

// What the content written so far establishes.
struct TWrittenState {
  double LineWidth = 1.0;  // scaled, as written
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double MiterLimit = 10.0;
  std::vector<float> Dash;
  std::int32_t DashPhase = 0;
  bool DashUnknown = false;
  TColorValue Fill;
  TColorValue Stroke;
  const DOCDRV::CBaseResource* FillPattern = nullptr;
  std::uint32_t FillPatternColor = 0;
  const DOCDRV::CBaseResource* StrokePattern = nullptr;
  std::uint32_t StrokePatternColor = 0;
  const DOCDRV::CBaseResource* ExtGState = nullptr;  // the last "gs" written
  bool ExtGStateUnknown = false;
  TWrittenTextState Text;  // written by the text objects

  TWrittenState();
  // Every value unknown, so that the next request writes it.
  void MakeUnknown() noexcept;
};

// Writes paths and graphics-state operators into one content stream.
//
// Points arrive in user space and are mapped by the writer matrix. Path
// segments collect in a path buffer and reach the stream when the path is
// painted, after the state operators whose values changed. A clipping path
// is buffered and written, after a "q" of the writer's own, only when
// something is drawn inside it; every "q" belongs to the caller's save level
// at which it was written, and restoring that level writes its "Q" (or drops
// a clip that was never written). Nothing is written for a save or restore
// alone.
class CContentWriter {
 public:
  // Starts on a stream. Content already in the stream leaves an unknown
  // state: every value is written again before it is used. The resources
  // receive the colour spaces and patterns the content uses (may be null).
  void Attach(DOCDRV::CStream* out, CPDFResources* resources = nullptr);
  // Ends the content: writes a pending painting clip, closes every writer
  // "q", brings the requested state back to what it was before the
  // outermost open save and detaches. An unpainted path is dropped.
  void Finish();
  // Brings what was drawn into the stream for a reader of it, without
  // ending the content: an open text object is closed and a clip that
  // paints is written; save levels, layers, tags and a path being built stay.
  void Flush();
  // Goes on after others read the stream or rewrote it in place: new
  // operators go at its end, and after a rewrite every value is written
  // again before it is used.
  void Resume(bool rewritten);
  // Detaches without writing anything (the stream is gone).
  void Abandon() noexcept;
  bool Attached() const noexcept { return m_Out != nullptr; }
  DOCDRV::CStream* Output() const noexcept { return m_Out; }

  // Writer matrix (PDF order a b c d e f) and whether arcs flip their y offsets.
  void SetMatrix(const double* m, bool topDown) noexcept;
  const double* Matrix() const noexcept { return m_M; }
  // The length of the image of the unit diagonal under the writer matrix.
  double LineScale() const noexcept;

  TDrawState& State() noexcept { return m_State; }
  const TWrittenState& Written() const noexcept { return m_Written; }
  std::int32_t DrawDirection = 0;  // 0 counter-clockwise, 1 clockwise

  // Path state.
  bool HasStartPoint() const noexcept { return m_HasPoint; }
  std::int32_t SegmentCount() const noexcept { return m_Segments; }
  void SetNewSubpath() noexcept { m_NewFigure = true; }

  void MoveTo(double x, double y) noexcept;
  void LineTo(double x, double y);
  void Bezier_1_2_3(double x1, double y1, double x2, double y2, double x3, double y3);
  void Bezier_1_3(double x1, double y1, double x3, double y3);
  void Bezier_2_3(double x2, double y2, double x3, double y3);
  void Rectangle(double x, double y, double w, double h);
  // Arcs from angle a0 to a1 in degrees as Bezier pieces of at most 90
  // degrees (at most four quarters and a remainder).
  void EllipticArcPath(double cx, double cy, double w, double h, double a0, double a1);
  void CircularArcPath(double cx, double cy, double r, double a0, double a1);
  // A circular arc that continues the subpath without a joining segment.
  void ContinuedArcPath(double cx, double cy, double r, double a0, double a1);
  void PaintShape(std::int32_t fillMode);
  void ClosePath(std::int32_t fillMode);
  void StrokePath();
  void ClipPath(bool evenOdd, std::int32_t fillMode);
  // Forgets the path being built without writing anything.
  void DiscardPath() noexcept;

  // Paints an image: "q", the matrix (mapped by the writer matrix) with
  // "cm", the name with "Do", "Q". A stencil image mask paints with the
  // fill colour, which is written first. In a tagged document an image
  // outside any tag is wrapped as a figure (BeginUntaggedSequence).
  void DrawXObject(const double* matrix, const char* name, bool stencil);
  // Paints a template with the writer matrix applied: "q", the matrix with
  // "cm", a neutral stroke, fill, line and text state, "Do", "Q".
  void PlaceTemplate(const double* matrix, const char* name);
  // Paints an XObject with exactly the matrix given (no writer matrix, no
  // state reset): "q", "cm", "Do", "Q".
  void PlaceXObjectRaw(const double* matrix, const char* name);

  // Makes an extended graphics state current (listed in the resources
  // first) and writes its "gs" unless it is the last one written. An open
  // text object ends and a pending start point is dropped first; the
  // segments of a path being built stay. Inside a save level the writer
  // opens a "q" of its own first, so that the restore of that level takes
  // the state back. Later fills, strokes and XObjects write the current
  // ExtGState again wherever the written state lacks it (on the next page,
  // after a "Q" that ended it).
  void ApplyExtGState(DOCDRV::CBaseResource* gstate);

  // Optional content: "/OC<name> BDC" for a group or membership
  // dictionary (listed in the resources first) and the "EMC" that ends it;
  // EndLayer without an open layer throws "No open layer in memory!".
  void BeginLayer(DOCDRV::CBaseResource* layer);
  void EndLayer();
  // Paints a shading over the current clipping area: "<name> sh", the
  // shading listed in the resources first.
  void PaintShading(DOCDRV::CBaseResource* shading);
  std::int32_t LayerCount() const noexcept { return m_LayerCount; }

  // Tagged content: a marked-content operator line ("/P<</MCID 0>>BDC\n",
  // "/Artifact\nBMC\n") opens a sequence; EndTag writes its "EMC". Both
  // end the drawing pending before them first (EndPendingDrawing). The
  // nesting level is the number of open tags of this content.
  void BeginTag(const char* line, std::size_t length);
  // False when no tag is open.
  bool EndTag();
  // Tagged documents: an image or a text object drawn outside any tag
  // becomes a structure element of its own, a figure or a paragraph. The
  // tagger records that element and gives the operator line that begins
  // its marked-content sequence ("/Figure<</MCID 3>>BDC\n"), or an empty
  // text where such content is not tagged (no structure tree, content that
  // is no part of the document's structure). It throws engine errors.
  enum class TUntagged { Image, Text };
  using TUntaggedTagger = std::string (*)(TUntagged kind, void* data);
  void SetUntaggedTagger(TUntaggedTagger tagger, void* data) noexcept {
    m_UntaggedTagger = tagger;
    m_UntaggedTaggerData = data;
  }
  // The line that begins the sequence of content of the kind drawn now; an
  // empty text when a tag is open (the content belongs to it) or no tagger
  // applies. A sequence begun must be ended with "EMC".
  std::string BeginUntaggedSequence(TUntagged kind);
  // Strokes a path still being built, writes a buffered clip and ends an
  // open text object, so that what was drawn so far belongs to the tag it
  // was drawn in and precedes an object recorded in the open tag (an
  // annotation).
  void EndPendingDrawing();
  std::int32_t TagLevel() const noexcept { return m_TagCount; }
  // Whether the content began while the document had a structure tree:
  // only such content is tagged. A tree made later leaves content already
  // begun as it is (its tags and the text before them would not match).
  void SetStructured(bool structured) noexcept { m_Structured = structured; }
  bool Structured() const noexcept { return m_Structured; }

  void SaveGraphicState();
  // A save whose "q" is written at once instead of with the first drawing
  // inside it: a template begun or edited starts its content with it.
  void SaveGraphicStateWritten();
  // False when no save level is open (nothing changes then). The page
  // coordinate mode and the font origin come back from the saved state
  // only with restorePageCoords.
  bool RestoreGraphicState(bool restorePageCoords = false);
  std::int32_t SaveDepth() const noexcept { return static_cast<std::int32_t>(m_Saved.size()); }

  // Writes a buffered clip: always when force is false; with force only a
  // clip that also paints (a pure clip with nothing drawn inside is
  // dropped). With openTx a "/Tx BMC" sequence is opened first.
  void FlushClip(bool force, bool openTx);
  // Writes the state operators a fill or a stroke depends on into the sink
  // (used by paths and by the lines drawn under text).
  void FlushFillState(std::string& sink);
  void FlushStrokeState(std::string& sink);
  // For text objects, which write their state in an order of their own and
  // their ExtGState before the object: the current ExtGState; the fill
  // paint; the stroke paint, line width, cap, join, dash and miter limit;
  // and for bold that the font lacks, the width given (already scaled) and
  // the fill colour for both fill and stroke.
  void FlushExtGState(std::string& sink) { WriteExtGState(sink); }
  void FlushTextFillState(std::string& sink);
  void FlushTextStrokeState(std::string& sink);
  void FlushTextBoldState(std::string& sink, double width);
  // Ends a dash pattern the stream has (or may have) before text that does
  // not stroke: the text object takes over the written state with a solid
  // line. Appends "[]0 d" when it did.
  void EndDashForText(std::string& sink);
  // Appends bytes to the content stream as they are.
  void WriteRaw(const char* bytes, std::size_t length);
  // Operators of the caller's own were written: every value is written
  // again before it is used.
  void ForgetWrittenState() noexcept { m_Written.MakeUnknown(); }
  // Goes on after content whose line parameters are known: no dash and the
  // values given (a negative width or miter limit: unknown). Everything
  // else the content may have set is written again before it is used.
  void AssumeLineState(double width, std::int32_t cap, std::int32_t join, double miterLimit) noexcept;

  // Binds the fill or stroke colour to a device space: 0 RGB, 1 CMYK,
  // anything else gray; black (CMYK 1, 1, 1, 1 full ink). Writes nothing.
  void SelectFillColorSpace(std::int32_t code, IPDFColorSpace* const* deviceSpaces);
  void SelectStrokeColorSpace(std::int32_t code, IPDFColorSpace* const* deviceSpaces);
  // Mode 0 fill, 1 stroke, 2 both; other modes do nothing. Writes nothing.
  void SetPattern(DOCDRV::CBaseResource* pattern, IPDFColorSpace* patternSpace, std::int32_t mode,
                  std::uint32_t packedColor) noexcept;
  // From now on no colour or pattern operator is written (content of
  // uncoloured tiling patterns).
  void SuppressColors() noexcept { m_NoColors = true; }
  // Black and white RGB are written with the gray operators unless this is set.
  void SetNoGrayShortcut(bool value) noexcept { m_NoGrayShortcut = value; }
  // The result of the last failed resource registration, 0 when none.
  std::int32_t LastResourceError() const noexcept { return m_LastError; }

  // Text objects are kept by their own component; before any graphics
  // operator the writer asks it to close an open text object.
  using TTextCloser = void (*)(CContentWriter& writer, void* data);
  void SetTextCloser(TTextCloser closer, void* data) noexcept {
    m_TextCloser = closer;
    m_TextCloserData = data;
  }
  // For the text objects: the written state they keep up to date, and a
  // writer "q" opened before a clipping text object whose "Q" brings back
  // `restoreTo` (pdf_content_text.cpp).
  TWrittenState& WrittenForText() noexcept { return m_Written; }
  void OpenTextClipLevel(const TWrittenState& restoreTo);

 private:
  struct TLevel {
    TDrawState Requested;       // the state at the save
    std::int32_t QCount = 0;    // writer "q" written at this level
  };

  void Write(const char* bytes, std::size_t length);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  void Transform(double x, double y, double& tx, double& ty) const noexcept;
  void AppendPoint(double x, double y, const char* op);
  void WritePendingMove();
  void CloseText();
  void ArcPath(double cx, double cy, double rx, double ry, double a0, double a1, bool elliptic, bool continued);
  // Writes the clip, the state and the path buffer with the operator.
  void Paint(bool fill, bool stroke, const char* op);
  void ResetPathAfterPaint() noexcept;
  void WriteColor(std::string& sink, bool stroke);
  void WriteColorValue(std::string& sink, bool stroke, const TColorValue& want);
  void WriteLineWidth(std::string& sink);
  void WriteCapAndJoin(std::string& sink);
  void WriteMiterLimit(std::string& sink);
  void WritePattern(std::string& sink, bool stroke);
  void WriteDash(std::string& sink);
  // "gs" of the current ExtGState when the written state differs.
  void WriteExtGState(std::string& sink);
  std::int32_t& LevelQCount() noexcept { return m_Saved.empty() ? m_BaseQCount : m_Saved.back().QCount; }
  void RestoreWrittenState();
  void DropClipLevel() noexcept;

  DOCDRV::CStream* m_Out = nullptr;
  CPDFResources* m_Resources = nullptr;
  double m_M[6] = {1, 0, 0, 1, 0, 0};
  bool m_TopDown = false;
  TDrawState m_State;
  TWrittenState m_Written;
  std::vector<TLevel> m_Saved;
  std::vector<TWrittenState> m_WrittenStack;  // one per open writer "q"
  std::int32_t m_BaseQCount = 0;
  std::string m_Path;
  std::string m_Clip;
  std::string m_Scratch;
  // The start point set by MoveTo: a path begun again after its segments
  // were ended without painting (ClosePath with fmNoFill, a clip) starts
  // here, where closing the subpath leaves PDF's current point, not at the
  // end of its last line.
  double m_StartX = 0, m_StartY = 0;
  bool m_HasPoint = false;
  bool m_MovePending = false;
  bool m_NewFigure = false;
  bool m_IsRect = false;
  bool m_ClipPaintPending = false;
  bool m_TxOpen = false;
  bool m_NoColors = false;
  bool m_NoGrayShortcut = false;
  std::int32_t m_Segments = 0;
  std::int32_t m_LastError = 0;
  std::int32_t m_LayerCount = 0;  // open optional-content sequences
  std::int32_t m_TagCount = 0;    // open tagged sequences
  bool m_Structured = false;      // the content belongs to a structure tree
  TTextCloser m_TextCloser = nullptr;
  void* m_TextCloserData = nullptr;
  TUntaggedTagger m_UntaggedTagger = nullptr;
  void* m_UntaggedTaggerData = nullptr;
};

} // namespace Tarvoni
