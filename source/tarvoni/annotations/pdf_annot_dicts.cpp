// The dictionary entries of each annotation kind, in key order.
#include <algorithm>
#include <limits>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/appearance/pdf_stroked_bounds.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

namespace {
// /DA of an annotation: a font object is named as the appearance lists it.
void WriteAnnotDA(const CPDFBaseAnnot& annot, const CPDFDefaultAppearance& da, IObjectWriter& pdf,
                  DOCDRV::CStream& out, std::int32_t number) {
  // Without a font object, or with a remapped one, the appearance is written with the name it
  // already holds.
  if (!da.Font || da.Remapped) {
    da.Write(pdf, out, number);
    return;
  }
  // The name is changed in a copy, because it matters for this write alone and the annotation
  // itself is const here.
  CPDFDefaultAppearance named = da;
  named.FontName = annot.AppearanceResourceName(da.Font);
  // If the annotation's appearance has no resource name for the font, the stored name is used, so
  // the lookup cannot blank out a name that was there.
  if (named.FontName.empty()) named.FontName = da.FontName;
  named.Write(pdf, out, number);
}

void WriteNameKey(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}

void WriteRectDiff(DOCDRV::CStream& out, const std::vector<float>& rd) {
  // The key needs exactly four values; with any other count, including none, nothing is written.
  if (rd.size() == 4)
    PutF(out, "/RD[%f %f %f %f]", static_cast<double>(rd[0]), static_cast<double>(rd[1]),
         static_cast<double>(rd[2]), static_cast<double>(rd[3]));
}

// "%s[...]" written even without values.
void WriteArrayAlways(DOCDRV::CStream& out, const char* key, const std::vector<float>& values) {
  // The key may be empty, which gives a bare array. The ink annotation nests its strokes that way.
  PutText(out, key);
  Put(out, "[");
  for (std::size_t i = 0; i < values.size(); ++i) PutF(out, i == 0 ? "%f" : " %f", static_cast<double>(values[i]));
  Put(out, "]");
}
} // namespace

// Returns key and value in one text, ready to be written as it is. Null stands for the
// user-defined icon and tells the caller to write its own name; a value unknown here falls back to
// Note.
const char* TextIconName(std::int32_t icon) noexcept {
  switch (icon) {
    case aiComment: return "/Name/Comment";
    case aiHelp: return "/Name/Help";
    case aiInsert: return "/Name/Insert";
    case aiKey: return "/Name/Key";
    case aiNewParagraph: return "/Name/NewParagraph";
    case aiParagraph: return "/Name/Paragraph";
    case aiUserDefined: return nullptr;
    default: return "/Name/Note";
  }
}

const char* BuiltInStampName(std::int32_t stamp) noexcept {
  static const char* const kNames[] = {"Approved", "AsIs", "Confidential", "Departmental", "Draft",
                                       "Experimental", "Expired", "Final", "ForComment", "ForPublicRelease",
                                       "NotApproved", "NotForPublicRelease", "Sold", "TopSecret"};
  // The stamp value is the index, so the order of the table must follow the stamp constants. The
  // limit comes from the table's size: with 14 names, 0 gives Approved, 13 TopSecret, and -1 or 14
  // null, which writes no name.
  if (stamp < 0 || stamp >= static_cast<std::int32_t>(sizeof(kNames) / sizeof(kNames[0]))) return nullptr;
  return kNames[stamp];
}

// ---------------------------------------------------------------- text

CPDFTextAnnot::CPDFTextAnnot(std::int32_t handle, CPDFTemplate* page) : CPDFFillColorAnnot(atText, handle, page) {
  Color = TAnnotColor{0x00FFFFFF, 0};
}

void CPDFTextAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // Only the user-defined icon yields null, so IconName is ignored for the other values, even if
  // it is set.
  if (const char* icon = TextIconName(Icon)) PutText(out, icon);
  else WriteNameKey(out, "/Name", IconName);
  if (Open) Put(out, "/Open true");
  if (!State.IsEmpty()) pdf.WriteStringKey(out, "/State", State, number);
  if (!StateModel.IsEmpty()) pdf.WriteStringKey(out, "/StateModel", StateModel, number);
}

// ---------------------------------------------------------------- free text

CPDFFreeTextAnnot::CPDFFreeTextAnnot(std::int32_t handle, CPDFTemplate* page)
    : CPDFMarkupAnnot(atFreeText, handle, page) {
  DA.FontSize = 10;
  DA.TextColor = TAnnotColor{0, 2};
}

void CPDFFreeTextAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  BE.Write(out);
  WriteFloatArrayKey(out, "/CL", CL);
  WriteAnnotDA(*this, DA, pdf, out, number);
  if (!DS.IsEmpty()) pdf.WriteStringKey(out, "/DS", DS, number);
  if (!LE.empty()) WriteNameKey(out, "/LE", LE);
  // Written even when 0, unlike the rotation below, which is left out when 0.
  PutF(out, "/Q %d", Q);
  WriteRectDiff(out, RD);
  if (Rotate != 0) PutF(out, "/Rotate %d", Rotate);
}

// ---------------------------------------------------------------- line

CPDFDefaultAppearance& CPDFLineAnnot::GetDA() {
  // The default appearance is created at the first request. Asking for it has an effect on the
  // output: once it exists, WriteOwnKeys writes it. The reference stays valid while the annotation
  // keeps this object.
  if (!DA) {
    DA = std::make_unique<CPDFDefaultAppearance>();
    DA->FontSize = 9;
    DA->TextColor = TAnnotColor{0, 2};
  }
  return *DA;
}

void CPDFLineAnnot::SetLineEndStyle(std::int32_t start, std::int32_t end) {
  // Setting the same styles again returns before SetChanged, so the annotation is not marked as
  // changed for nothing.
  if (start == LEStart && end == LEEnd) return;
  SetChanged();
  LEStart = start;
  LEEnd = end;
  // One ending other than none is enough to make an empty IT "LineArrow". A different value
  // already in IT is kept.
  if (start != leNone || end != leNone) {
    if (IT.empty()) IT = "LineArrow";
  } else if (IT == "LineArrow") {
    // With both endings back to none, only "LineArrow" is taken away again. A line with an empty
    // IT thus goes to "LineArrow" and back to empty, while a line with another value keeps it
    // through both changes.
    IT.clear();
  }
}

void CPDFLineAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (Cap) Put(out, "/Cap true");
  // Written for exactly two values; an empty or incomplete vector leaves the key out.
  if (CO.size() == 2) PutF(out, "/CO[%f %f]", static_cast<double>(CO[0]), static_cast<double>(CO[1]));
  if (!CP.empty()) WriteNameKey(out, "/CP", CP);
  if (DA) WriteAnnotDA(*this, *DA, pdf, out, number);
  if (!IC.IsNone()) WriteAnnotColor(out, "/IC", IC);
  PutF(out, "/L[%f %f %f %f]", static_cast<double>(L[0]), static_cast<double>(L[1]), static_cast<double>(L[2]),
       static_cast<double>(L[3]));
  WriteLineEndings(out, LEStart, LEEnd);
  // PDF requires /LL wherever /LLE is present, so a nonzero LLE writes both, even with LL at 0.
  // LLE 5 with LL 0 gives both keys, LLE 0 with LL 12 gives /LL alone, and two zeros give neither.
  if (LLE != 0) {
    PutF(out, "/LLE %f", static_cast<double>(LLE));
    PutF(out, "/LL %f", static_cast<double>(LL));
  } else if (LL != 0) {
    PutF(out, "/LL %f", static_cast<double>(LL));
  }
  if (LLO != 0) PutF(out, "/LLO %f", static_cast<double>(LLO));
}

// ---------------------------------------------------------------- square and circle

void CPDFCircleAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  BE.Write(out);
  if (!IC.IsNone()) WriteAnnotColor(out, "/IC", IC);
  WriteRectDiff(out, RD);
}

// ---------------------------------------------------------------- polygon and polyline

void CPDFPolygonAnnot::SetLineEndStyle(std::int32_t start, std::int32_t end) {
  // As for the line, equal styles change nothing. There is no counterpart here to the line's
  // handling of IT.
  if (start == LEStart && end == LEEnd) return;
  SetChanged();
  LEStart = start;
  LEEnd = end;
}

void CPDFPolygonAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  BE.Write(out);
  if (!IC.IsNone()) WriteAnnotColor(out, "/IC", IC);
  WriteLineEndings(out, LEStart, LEEnd);
  // The array is written even without vertices, so the key is present in every polygon and
  // polyline.
  WriteArrayAlways(out, "/Vertices", Vertices);
}

// ---------------------------------------------------------------- ink

void CPDFInkAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  Put(out, "/InkList[");
  // Each stroke becomes an array of its own inside the outer one. The brackets separate them, so
  // no space is needed, and an empty stroke still leaves "[]", which keeps the number of strokes.
  for (const std::vector<float>& stroke : InkList) WriteArrayAlways(out, "", stroke);
  Put(out, "]");
}

// ---------------------------------------------------------------- stamp

void CPDFStampAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  // A name of its own takes precedence over the built-in stamp. Without one, a stamp value outside
  // the table writes no /Name at all.
  if (!IconName.empty()) {
    WriteNameKey(out, "/Name", IconName);
  } else if (const char* name = BuiltInStampName(StampName)) {
    // The names in the table carry no slash, so it is part of the text written before them.
    Put(out, "/Name/");
    PutText(out, name);
  }
}

// ---------------------------------------------------------------- text markup

const char* CPDFHighlightAnnot::SubtypeKeys() const {
  switch (Type) {
    case atHighlight: return "/Subtype/Highlight";
    case atSquiggly: return "/Subtype/Squiggly";
    case atStrikeOut: return "/Subtype/StrikeOut";
    case atUnderline: return "/Subtype/Underline";
    // One class serves four kinds of text markup. Any other type is an error that ends the write,
    // since there is no subtype to name.
    default: throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105));
  }
}

void CPDFHighlightAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  WriteFloatArrayKey(out, "/QuadPoints", QuadPoints);
}

// ---------------------------------------------------------------- caret

void CPDFCaretAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  WriteRectDiff(out, RD);
  if (Rotate != 0) PutF(out, "/Rotate %d", Rotate);
  if (Sy) Put(out, "/Sy/P");
}

// ---------------------------------------------------------------- file attachment

std::int32_t CPDFFileAttachAnnot::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // The test must precede the base call, which would otherwise leave no way to tell a first visit
  // from a repeated one, and the file specification would be visited again.
  if (!IsUsed() || IsNumbered()) return next;
  next = CPDFMarkupAnnot::AssignObjNumbers(next, mark, numberPass);
  if (FS) next = FS->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFFileAttachAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  // The key is kept without a numbered file specification too, with null in place of the
  // reference. The number must therefore be assigned before this is written.
  if (FS && FS->GetObjNum() > 0) PutF(out, "/FS %R", FS->GetObjNum(), 0);
  else Put(out, "/FS null");
  // An icon value not listed here writes no /Name, where the text annotation falls back to a
  // default name.
  switch (Icon) {
    case faiGraph: Put(out, "/Name/Graph"); break;
    case faiPaperClip: Put(out, "/Name/Paperclip"); break;
    case faiPushPin: Put(out, "/Name/PushPin"); break;
    case faiTag: Put(out, "/Name/Tag"); break;
    case faiUserDefined: WriteNameKey(out, "/Name", IconName); break;
    default: break;
  }
}

void CPDFFileAttachAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (FS) FS->WriteObject(pdf, out);
}

// ---------------------------------------------------------------- link

std::int32_t CPDFLinkAnnot::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  // The link takes its number first, then the next number passes through the actions in turn; each
  // must continue from the result of the one before.
  next = CPDFBaseAnnot::AssignObjNumbers(next, mark, numberPass);
  next = Action.AssignObjNumbers(next, mark, numberPass);
  next = PA.AssignObjNumbers(next, mark, numberPass);
  return AA.AssignObjNumbers(next);
}

bool CPDFLinkAnnot::FitRectToQuadPoints(bool stroked) {
  float box[4];
  // The box is computed aside and copied only on success, so Rect keeps its value when there is no
  // usable quadrilateral.
  if (!QuadBox(stroked, box)) return false;
  std::copy(box, box + 4, Rect);
  return true;
}

bool CPDFLinkAnnot::QuadBox(bool stroked, float out[4]) const {
  if (QuadPoints.size() < 8) return false;
  // Whole quadrilaterals only; a trailing incomplete group is ignored.
  CStrokedBounds bounds;
  // One bounds object collects every quadrilateral, so the result is a single box around all of
  // them. With 20 values the loop runs for i = 0 and 8; at 16 it would need 24 values and stops.
  for (std::size_t i = 0; i + 8 <= QuadPoints.size(); i += 8) {
    std::vector<TPoint> quad;
    // The eight values are taken as x and y in turn: j = 0, 2, 4 and 6 give the four corners.
    for (std::size_t j = 0; j < 8; j += 2) quad.push_back(TPoint{QuadPoints[i + j], QuadPoints[i + j + 1]});
    // Stroked, a quadrilateral reaches as far as its border's outline (miter
    // joins, widths below 0.1 as 0.1); unstroked, as far as its corners.
    if (stroked) bounds.AddStroked(quad, true, Border.Width);
    else bounds.AddFill({{CStrokedBounds::TSegment::Move, {quad[0], {}, {}}},
                         {CStrokedBounds::TSegment::Line, {quad[1], {}, {}}},
                         {CStrokedBounds::TSegment::Line, {quad[2], {}, {}}},
                         {CStrokedBounds::TSegment::Line, {quad[3], {}, {}}}});
  }
  // On false, out has not been filled and must not be read.
  if (bounds.Empty()) return false;
  bounds.Get(out);
  return true;
}

void CPDFLinkAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // PDF does not allow /A and /Dest together, so the destination is written only when the action
  // has no object number.
  if (Action.ObjNum() > 0) PutF(out, "/A %R", Action.ObjNum(), 0);
  else if (Dest) Dest->WriteValue("/Dest", pdf, out, number);
  AA.WriteAA(out);
  // A mode not listed writes no /H, and a reader then applies the default of the format, which is
  // to invert.
  switch (HighlightMode) {
    case hmNone: Put(out, "/H/N"); break;
    case hmOutline: Put(out, "/H/O"); break;
    case hmPush: Put(out, "/H/P"); break;
    case hmPushUpd: Put(out, "/H/T"); break;
    default: break;
  }
  WriteFloatArrayKey(out, "/QuadPoints", QuadPoints);
  if (PA.ObjNum() > 0) PutF(out, "/PA %R", PA.ObjNum(), 0);
}

// Runs after the link's dictionary is closed and writes the actions that WriteOwnKeys refers to.
void CPDFLinkAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  Action.WriteObjects(pdf, out);
  PA.WriteObjects(pdf, out);
  AA.WriteActions(pdf, out);
}

// ---------------------------------------------------------------- pop-up

void CPDFPopUpAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  if (Open) Put(out, "/Open true");
  // This is only a reference back to the parent, which is neither numbered nor written from here.
  // It must have its number by now; a parent that is unused or unnumbered leaves the key out.
  if (Parent && Parent->IsUsed() && Parent->GetObjNum() > 0) PutF(out, "/Parent %R", Parent->GetObjNum(), 0);
}

} // namespace Tarvoni
