// The record dispatch of the metafile converter: which handler each record
// type goes to. Records that change nothing in the output only write their
// name in debug mode.
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// Records that change nothing in the output, by type, with the name their
// debug comment gives; null for types that are not among them.
const char* RecordWithoutEffect(std::uint32_t type) noexcept {
  // Dispatch asks here only after its own cases have failed, so a type that gets a handler there
  // no longer reaches its entry here. A null result is what makes Dispatch write "Unknown
  // record!"; either way the record is passed over and the conversion goes on.
  switch (type) {
    case emrHeader: return "EMF Header32";
    case emrSetBrushOrgEx: return "SetBrushOrgEx32";
    case 16: return "SetMapperFlags32";
    case 23: return "SetColorAdjustment32";
    case 50: return "SetPaletteEntries32";
    case 51: return "ResizePalette32";
    case 52: return "RealizePalette32";
    case 53: return "ExtFloodFill32";
    case emrFlattenPath: return "FlattenPath32";
    case 73: return "InvertRgn32";
    case 96: return "PolyTextOutA";
    case 97: return "PolyTextOutW";
    case 98: return "SetICMMode32";
    case 99: return "CreateColorSapceA32";
    case 100: return "SetColorSapce32";
    case 101: return "DeleteColorSapce32";
    case 102: return "GLSRecord32";
    case 103: return "GLSBoundRecord32";
    case 104: return "SetPixelFormat32";
    case 105: return "DrawEscape32";
    case 107: return "StartDoc32";
    case 109: return "ForceUFIMapping32";
    case 110: return "NamedEscape32";
    case 111: return "ColorCorrectPalette32";
    case 112: return "SetICMProfileA32";
    case 113: return "SetICMProfileW32";
    case 115: return "SetLayout32";
    case 117: return "TransparentDIB";
    case 119: return "SetLinkEDUFIS32";
    case 120: return "SetTextJustification32";
    case 121: return "ColorMatchToTargetW32";
    case 122: return "CreateColorSapceW32";
    default: return nullptr;
  }
}

} // namespace

// The reader's offsets count from the start of the record, whose type and size take the first 8
// bytes, so parameters begin at 8. Each case handled in place checks the size before it reads: one
// 32-bit value needs 8 + 4 = 12 bytes. A shorter record leaves the state as it was, though its
// debug name may already be written.
void CEMF::Dispatch(std::uint32_t type, CEMFRecordReader& r) {
  const std::uint32_t size = r.Size();
  switch (type) {
    // PolyRecord works out the figure by subtraction, so the type values of each group of five
    // must stay consecutive and in this order, with the 16-bit group above the 32-bit one.
    // emrPolygon16 - emrPolyBezier16 gives 1, the same kind as emrPolygon - emrPolyBezier.
    case emrPolyBezier:
    case emrPolygon:
    case emrPolyline:
    case emrPolyBezierTo:
    case emrPolylineTo:
    case emrPolyBezier16:
    case emrPolygon16:
    case emrPolyline16:
    case emrPolyBezierTo16:
    case emrPolylineTo16:
      PolyRecord(r, type);
      break;
    case emrPolyPolyline: PolyPolyRecord(r, false, false); break;
    case emrPolyPolygon: PolyPolyRecord(r, false, true); break;
    case emrPolyPolyline16: PolyPolyRecord(r, true, false); break;
    case emrPolyPolygon16: PolyPolyRecord(r, true, true); break;
    case emrPolyDraw: PolyDraw(r, false); break;
    case emrPolyDraw16: PolyDraw(r, true); break;
    case emrSetWindowExtEx: SetWindowExtEx(r); break;
    case emrSetViewportExtEx: SetViewportExtEx(r); break;
    case emrSetWindowOrgEx: SetOrigin(r, m_DC.Window, "%%SetWindowOrgEx32  : %d %d\n"); break;
    case emrSetViewportOrgEx: SetOrigin(r, m_DC.Viewport, "%%SetViewPortOrgEx32: %d %d\n"); break;
    case emrScaleViewportExtEx:
      Debug("ScaleViewPortEx32");
      ScaleExt(r, m_DC.Viewport);
      break;
    case emrScaleWindowExtEx:
      Debug("ScaleWindowExtEx32");
      ScaleExt(r, m_DC.Window);
      break;
    case emrSetMapMode:
      if (size >= 12) SetMapMode(r.U32(8));
      break;
    case emrSetWorldTransform: SetWorldTransform(r); break;
    case emrModifyWorldTransform: ModifyWorldTransform(r); break;
    case emrSetPixelV:
      // Two coordinates and a colour, at 8, 12 and 16, need 20 bytes. The colour is handed on as
      // it stands in the record, without the ColorRef step that the text and background colours
      // take.
      if (size >= 20) m_OutState.SetPixel(r.I32(8), r.I32(12), r.U32(16));
      break;
    case emrSetBkMode: SetBkMode(r); break;
    case emrSetPolyFillMode:
      Debug("SetPolyFillMode32");
      if (size >= 12) {
        // Only mode 2 (winding) clears the flag; mode 1 and every other value select the alternate
        // rule.
        if (r.U32(8) == 2) m_DC.DCFlags &= ~dcAlternateFill;
        else m_DC.DCFlags |= dcAlternateFill;
      }
      break;
    case emrSetROP2:
      Debug("SetRop232");
      if (size >= 12) m_DC.ROP2 = r.I32(8);
      break;
    case emrSetStretchBltMode:
      Debug("SetStretchBltMode32");
      if (size >= 12) m_DC.StretchBltMode = r.U32(8);
      break;
    case emrSetTextAlign:
      Debug("SetTextAlign32");
      if (size >= 12) m_DC.TextAlign = r.U32(8);
      break;
    case emrSetTextColor:
      Debug("SetTextColor32");
      // ColorRef is applied when the record is read, not when text is drawn, so a palette selected
      // later does not change the stored value.
      if (size >= 12) m_DC.TextColor = ColorRef(r.U32(8));
      break;
    case emrSetBkColor:
      Debug("SetBKColor32");
      // SetBrush keeps only the hatch number and line colour in the brush pattern. The background
      // colour stays here in the device context, so setting it after a hatched brush was selected
      // still counts.
      if (size >= 12) m_DC.BkColor = ColorRef(r.U32(8));
      break;
    case emrSetMiterLimit:
      Debug("SetMiterlimit32");
      if (size >= 12) {
        const float limit = r.F32(8);
        // Limits up to 0.1, zero and negative ones included, become 1: a record with 0 stores 1,
        // while one with 10 stores 10.
        m_DC.MiterLimit = limit <= 0.1f ? 1.0f : limit;
      }
      break;
    case emrSetArcDirection:
      Debug("SetArcDirection32");
      // Only 1 (counterclockwise) gives 0; every other value counts as clockwise.
      if (size >= 12) m_DC.ArcClockwise = r.U32(8) == 1 ? 0 : 1;
      break;
    case emrMoveToEx: MoveToEx(r); break;
    case emrLineTo: LineTo(r); break;
    case emrSaveDC: SaveDC(); break;
    case emrRestoreDC: RestoreDC(r); break;
    // One handler serves both, because the kind stored in the slot at creation decides what is
    // set, not the record type. Handles with the top bit set are stock objects: 0x8000000F gives
    // number 15, which returns to the default palette.
    case emrSelectObject:
    case emrSelectPalette:
      SelectObject(r);
      break;
    // Creation only files the record's data pointer, size and kind in the slot; the contents are
    // first parsed when SelectObject picks it. The record data must therefore stay in place as
    // long as the slot can be selected.
    case emrCreatePen: CreateObject(r, okPen); break;
    case emrCreateBrushIndirect: CreateObject(r, okBrush); break;
    case emrCreatePalette: CreateObject(r, okPalette); break;
    case emrExtCreateFontIndirectW: CreateObject(r, okFont); break;
    case emrCreateMonoBrush: CreateObject(r, okMonoBrush); break;
    case emrCreateDIBPatternBrushPt: CreateObject(r, okPatternBrush); break;
    case emrExtCreatePen: CreateObject(r, okExtPen); break;
    // Deletion only marks the slot unused. What an earlier selection put into the device context
    // stays in force; a selected palette still points to its record.
    case emrDeleteObject: DeleteObject(r); break;
    case emrRectangle: Rectangle(r); break;
    case emrRoundRect: RoundRect(r); break;
    case emrEllipse: Ellipse(r); break;
    case emrArc:
    case emrArcTo:
    case emrChord:
    case emrPie:
      ArcRecord(r, type);
      break;
    case emrAngleArc: AngleArc(r); break;
    // A new bracket starts without the widening and the collected texts of the one before. The
    // painting records do not reset m_WidenPending, so leaving that out here would let an old
    // WidenPath turn a later fill into a stroke.
    case emrBeginPath:
      Debug("BeginPath32");
      m_OutState.BeginPath();
      m_InPath = true;
      m_WidenPending = false;
      m_PathTexts.clear();
      break;
    // The collected texts and the widening flag are kept, because the painting record that needs
    // them comes after the end of the bracket.
    case emrEndPath:
      Debug("EndPath32");
      m_OutState.EndPath();
      m_InPath = false;
      break;
    case emrAbortPath: AbortPathRecord(); break;
    // Figures are closed only in the path bracket: lines drawn outside one
    // stay open.
    case emrCloseFigure: m_OutState.Bracket().ClosePath(); break;
    // No geometry changes here: the flag makes a following FillPath stroke the path with the pen.
    case emrWidenPath:
      Debug("WidenPath32");
      m_WidenPending = true;
      break;
    case emrFillPath: FillPathRecord(); break;
    case emrStrokePath: StrokePathRecord(); break;
    case emrStrokeAndFillPath: StrokeAndFillPathRecord(); break;
    case emrExtEscape: ExtEscape(r); break;
    case emrIntersectClipRect: IntersectClipRect(r, false); break;
    case emrExcludeClipRect: IntersectClipRect(r, true); break;
    case emrExtSelectClipRgn: ExtSelectClipRgn(r); break;
    case emrSelectClipPath: SelectClipPath(r); break;
    // In the metafile format a FillRgn record names its own brush while PaintRgn uses the selected
    // one; the flag tells the shared handler which it has.
    case emrFillRgn: FillRegion(r, true); break;
    case emrPaintRgn: FillRegion(r, false); break;
    case emrFrameRgn: FrameRgn(r); break;
    case emrOffsetClipRgn: OffsetClipRgn(r); break;
    case emrSetMetaRgn: SetMetaRgn(); break;
    case emrExtTextOutA: ExtTextOut(r, false); break;
    case emrExtTextOutW: ExtTextOut(r, true); break;
    case emrSmallTextOut: SmallTextOut(r); break;
    case emrGdiComment: GdiComment(r); break;
    case emrStretchDIBits:
    case emrSetDIBitsToDevice:
    case emrBitBlt:
    case emrStretchBlt:
    case emrAlphaBlend:
    case emrTransparentBlt:
      // DrawMaskedPair gets the first try, and only if it returns false does StretchDIBits draw
      // the record.
      if (m_Flags & mfNoImages) Debug("Images are disabled!");
      else if (!DrawMaskedPair(r, type)) StretchDIBits(r, type);
      break;
    case emrMaskBlt: MaskBlt(r); break;
    case emrPlgBlt: PlgBlt(r); break;
    case emrGradientFill: GradientFill(r); break;
    default: {
      const char* name = RecordWithoutEffect(type);
      Debug(name ? name : "Unknown record!");
      break;
    }
  }
}

// The painting records of the path bracket. Inside the escape path the
// bracket waits for the escape's clip. A painting record ends the bracket
// (text records after it are drawn again) but leaves the path buffer that
// receives segments as it is; with a null brush or pen each hands over to
// the record that paints what is left, which writes its own comment.

void CEMF::AbortPathRecord() {
  Debug("AbortPath32");
  // Tested before anything is changed, so m_InPath and the collected texts outlast a record met
  // inside the escape path. The painting records below keep the same order.
  if (m_InEscapePath) return;
  m_OutState.AbortPath();
  m_InPath = false;
  m_PathTexts.clear();
}

void CEMF::FillPathRecord() {
  Debug("FillPath32");
  if (m_InEscapePath) return;
  m_InPath = false;
  // The brush is tested before the widening, so with a null brush even a widened path is dropped.
  if (m_DC.DCFlags & dcNullBrush) return AbortPathRecord();
  // A widened path is the band the pen draws along it: the pen strokes
  // the path instead of the brush filling it.
  if (m_WidenPending) m_OutState.StrokePath();
  else m_OutState.FillPath();
  // The texts come after the path's own painting and so lie above it. The list is then emptied, or
  // the next painting record would draw them a second time.
  if (!m_PathTexts.empty()) ReplayPathTexts(kPathTextFill);
  m_PathTexts.clear();
}

void CEMF::StrokePathRecord() {
  Debug("StrokePath32");
  if (m_InEscapePath) return;
  m_InPath = false;
  if (m_DC.DCFlags & dcNullPen) return AbortPathRecord();
  m_OutState.StrokePath();
  if (!m_PathTexts.empty()) ReplayPathTexts(kPathTextStroke);
  m_PathTexts.clear();
}

void CEMF::StrokeAndFillPathRecord() {
  Debug("StrokeFillPath32");
  if (m_InEscapePath) return;
  m_InPath = false;
  const bool noBrush = (m_DC.DCFlags & dcNullBrush) != 0, noPen = (m_DC.DCFlags & dcNullPen) != 0;
  // Both missing is tested first. Otherwise StrokePathRecord would take the record and reach the
  // same abort through its own null pen test, with one more debug comment on the way.
  if (noBrush && noPen) return AbortPathRecord();
  if (noBrush) return StrokePathRecord();
  if (noPen) return FillPathRecord();
  m_OutState.StrokeAndFillPath();
  if (!m_PathTexts.empty()) ReplayPathTexts(kPathTextFillStroke);
  m_PathTexts.clear();
}

} // namespace Tarvoni
